#pragma once
#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>

class CellData;
class QAction;
class QLabel;
class QPrinter;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QTextEdit;
class QToolBar;
class QTreeWidget;
class QVBoxLayout;
class TDrawCell;
class TExperiment;

// What the four XML browsers share: a grid of stored records with a
// navigator, the XML of the record in the current row as a tree, and saving
// that XML as a file or sending it by e-mail.
class TXMLBrowserFrm : public QDialog
{
    Q_OBJECT
public:
    ~TXMLBrowserFrm() override;

    // Shows the XML of the current row (nothing when there is no record).
    void Rebuild();
    // The key of the current row; -1 when there is none.
    int CurrentKey() const;
    // The file name proposed for the current record ("MethodType5.XML").
    QString ProposedName() const;
    // Asks for a file name and writes the lines as UTF-8; true when written.
    bool WriteBtnClick();
    // Saves, then opens the e-mail window with the file attached.
    void EmailBtnClick();
    void MoveTo(int row);

    // The XML lines of the record shown.
    QStringList Lines() const;
    // The file of the last save, or the proposed name when it was cancelled.
    QString SavedName;

    QTableView *DBGrid2 = nullptr;
    QSqlQueryModel *RecordTable = nullptr;
    QToolBar *DBNavigator1 = nullptr;
    QTreeWidget *tree = nullptr;
    QTextEdit *RichEdit1 = nullptr;
    QPushButton *EmailBtn = nullptr;
    QPushButton *WriteBtn = nullptr;
    QPushButton *BitBtn1 = nullptr;

protected:
    struct TTexts
    {
        const char *ObjectName;
        const char *Caption;
        const char *Select;
        const char *WriteCaption;
        const char *FilePrefix;
        const char *Subject;
    };
    TXMLBrowserFrm(const TTexts &texts, QWidget *parent);
    // Fills the record grid and shows its first row; called by each browser
    // once it is made.
    void Init(const QString &recordQuery, const QStringList &titles);
    // The record's XML lines; false when the record cannot be shown.
    virtual bool BuildXML(int key, QStringList &lines) = 0;
    // Detail grids of the current record.
    virtual void ShowDetails(int key) { Q_UNUSED(key); }
    // Whether the saved file starts with the XML header line.
    virtual bool WithHeader() const { return false; }
    // A grid on a query with one bound key.
    static void ShowRows(QSqlQueryModel *model, const QString &sql, int key, const QStringList &titles);
    QTableView *AddDetailGrid(const QString &name, const QString &title, QSqlQueryModel **model);

    QVBoxLayout *FDetails = nullptr;

private:
    void Print();
    void PrintSetup();
    QPrinter &Printer();

    TTexts FTexts;
    std::unique_ptr<QPrinter> FPrinter;
};

class TExpXMLFrm : public TXMLBrowserFrm
{
    Q_OBJECT
public:
    explicit TExpXMLFrm(QWidget *parent = nullptr);
    ~TExpXMLFrm() override;

protected:
    bool BuildXML(int key, QStringList &lines) override;

private:
    std::unique_ptr<TExperiment> FExperiment;
};

class TMethodXMLFrm : public TXMLBrowserFrm
{
    Q_OBJECT
public:
    explicit TMethodXMLFrm(QWidget *parent = nullptr);
    QTableView *DBGrid1 = nullptr;

protected:
    bool BuildXML(int key, QStringList &lines) override;
    void ShowDetails(int key) override;

private:
    QSqlQueryModel *FSteps = nullptr;
};

class TSetupXMLForm : public TXMLBrowserFrm
{
    Q_OBJECT
public:
    explicit TSetupXMLForm(QWidget *parent = nullptr);
    QTableView *DBGrid1 = nullptr;
    QTableView *DBGrid3 = nullptr;

protected:
    bool BuildXML(int key, QStringList &lines) override;
    void ShowDetails(int key) override;

private:
    QSqlQueryModel *FRotor = nullptr;
    QSqlQueryModel *FCells = nullptr;
};

class TXMLCellDataFrm : public TXMLBrowserFrm
{
    Q_OBJECT
public:
    explicit TXMLCellDataFrm(QWidget *parent = nullptr);
    ~TXMLCellDataFrm() override;
    QTableView *DBGrid1 = nullptr;
    QLabel *Image1 = nullptr;
    QImage Drawing;
    int SelectedCellTypeID = -1;

protected:
    bool BuildXML(int key, QStringList &lines) override;
    void ShowDetails(int key) override;
    bool WithHeader() const override { return true; }
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<CellData> FCell;
    std::unique_ptr<TDrawCell> FDrawCell;
    QSqlQueryModel *FChannels = nullptr;
    bool FClosing = false;
};
