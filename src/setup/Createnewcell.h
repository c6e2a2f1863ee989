#pragma once
#include <QDialog>
#include <QImage>
#include <QList>
#include <QStringList>

class CellData;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSqlQueryModel;
class QTabBar;
class QTableView;
class QToolButton;
class QTreeWidget;
class TDrawCell;
class TNumberEdit;

// "Create new cell": the editor of cell types (centerpieces). The chosen
// type is loaded into a working cell record; its fields and the geometry of
// each channel are edited in checked number fields, drawn and shown as XML,
// and stored only on request (New, Copy, Create from XML, Save changes,
// Delete). The XML can be saved, printed and mailed, the small picture edited.
class TCreateNewCellFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TCreateNewCellFrm(QWidget *parent = nullptr);
    ~TCreateNewCellFrm() override;

    struct TLimits {
        double Min;
        double Max;
        bool IntegerOnly;
    };
    // The limits of a number field by its name; nullopt-like {0,0,false} for none.
    static bool LimitsOf(const QString &fieldName, TLimits &limits);
    // Types the program relies on: "Calibration", "Unknown" and the empty-hole types 4 and 8.
    static bool IsProtectedType(int cellTypeID, const QString &cellName);

    int CellTypeID() const { return FCellTypeID; }
    CellData *Cell() const { return FCell; }
    const QStringList &XmlLines() const { return FXml; }
    bool ChannelValuesChanged() const { return FChannelChanged; }

    // Loads the grid's current row into the working record.
    void LoadGridRow();
    // Selects the grid row of a type (and loads it).
    bool SelectType(int cellTypeID);
    void ChangeChannelCount(int n);

    QTableView *DBGrid2 = nullptr;
    QSqlQueryModel *CellTable = nullptr;
    QTableView *DBGrid1 = nullptr;
    QSqlQueryModel *ChannelTable = nullptr;
    QLineEdit *CellTypeEd = nullptr;
    QLineEdit *NumChanEd = nullptr;
    QToolButton *UpBtn = nullptr;   // the up-down's arrows
    QToolButton *DownBtn = nullptr;
    QComboBox *MatCB = nullptr;
    QLineEdit *DepthEd = nullptr;
    QLineEdit *ThickEd = nullptr;
    QLineEdit *RpmEd = nullptr;
    QLineEdit *SerEd = nullptr;
    QTabBar *ChanTabs = nullptr;
    QLineEdit *TopEd = nullptr;
    QLineEdit *BotEd = nullptr;
    QLineEdit *OffEd = nullptr;
    QLineEdit *WidEd = nullptr;
    QLineEdit *FEd = nullptr;
    QLineEdit *AEd = nullptr;
    QLineEdit *REd = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QTreeWidget *tree = nullptr;
    QPlainTextEdit *RichEdit1 = nullptr;
    QPushButton *NewBtn = nullptr;
    QPushButton *CopyBtn = nullptr;
    QPushButton *CreateFromXML = nullptr;
    QPushButton *DelBtn = nullptr;
    QPushButton *SaveBtn = nullptr;
    QPushButton *WriteBtn = nullptr;
    QPushButton *PrntBtn = nullptr;
    QPushButton *EmailBtn = nullptr;
    QPushButton *EditImageBtn = nullptr;
    QPushButton *OKBtn = nullptr;

public Q_SLOTS:
    void NewBtnClick();
    void CopyBtnClick();
    void CreateFromXMLClick();
    void DelBtnClick();
    void SaveBtnClick();
    // The saved file's name; empty when nothing was saved.
    QString WriteBtnClick();
    void PrntBtnClick();
    void EmailBtnClick();
    void EditImageBtnClick();
    void UpDown1Click(bool up);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillMaterials();
    void RefreshGrid(int selectID);
    void FillFields();
    void BuildTabs();
    void ShowChannel(int index);
    void TabChanging(int from);
    bool ApplyChannelFields(int index);
    void ApplyCellFields();
    void DrawPictures();
    void ShowXML();
    void FieldEnter(QLineEdit *edit);
    void FieldExit(QLineEdit *edit);
    int NextFreeID() const;
    QString StoredName(int cellTypeID) const;
    QList<QLineEdit *> NumberFields() const;

    CellData *FCell = nullptr;     // owned
    TDrawCell *FDraw = nullptr;    // owned
    TNumberEdit *FNumber = nullptr; // owned
    int FCellTypeID = -1;
    bool FBusy = false;
    bool FChannelChanged = false;
    QLineEdit *FEditing = nullptr;
    int FTab = 0;
    QStringList FXml;
    QImage FSmallPicture;
    bool FShown = false;
};
