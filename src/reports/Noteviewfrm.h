#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

class QAction;
class QLabel;
class QModelIndex;
class QPrinter;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QTimer;
class QToolBar;
class TFindReplaceDialog;
class TListingPane;
class TLogListing;
class TLogRows;

// What the note and run-log viewers share: an experiment list, a sortable
// grid of the listed rows, and the same rows as bulleted lines in a text pane
// that can be searched, edited, printed, saved and replaced by a rich-text
// file. Each viewer gives its query, its line format and its texts. The rows
// are read beside the window and shown as they arrive.
class TLogViewFrm : public QDialog
{
    Q_OBJECT
public:
    ~TLogViewFrm() override;

    // Lists the rows of the selection in the order chosen. Without
    // accumulation the pane is emptied first. The rows arrive while the
    // window goes on answering; Listing() tells whether some are still on
    // their way.
    void RunNoteQuery();
    bool Listing() const;
    // The listing's blocks a turn of the window takes at most.
    static constexpr int BlocksPerTurn = 8;
    // Waits (answering meanwhile) until the listing has arrived.
    void WaitForListing();
    // The lines of the pane (none when it is empty).
    QStringList Lines() const;

    // Search from the end of the selection (the start when nothing is
    // selected), case-sensitive; a match is selected.
    bool FindNext(const QString &text);
    // Replaces the first occurrence in the whole pane.
    bool ReplaceFirst(const QString &text, const QString &replacement);

    bool Accumulate = false;
    // The experiment listed ("&Current" or a click in the list); unused while all are listed.
    int SelectedExperiment = 0;
    bool ShowsAll() const { return FAll; }
    // The sort clause's column in the grid; -1 for the rows' own order.
    int SortColumn = -1;
    bool SortDescending = false;

    QTableView *DBGrid2 = nullptr;
    QTableView *DBGrid1 = nullptr;
    QSqlQueryModel *SubExpQuery = nullptr;
    TLogRows *NoteQuery = nullptr;
    QPushButton *ShowCurrent = nullptr;
    QPushButton *ShowAll = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QLabel *StaticText3 = nullptr;
    QLabel *StaticText1 = nullptr;
    QLabel *Panel3 = nullptr;
    TListingPane *RichEdit1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QAction *EraseBtn = nullptr;
    QAction *PrintBtn = nullptr;
    QAction *AccumulateItem = nullptr;
    TFindReplaceDialog *FindDialog1 = nullptr;

public Q_SLOTS:
    virtual void ShowCurrentClick() = 0;
    void ShowAllClick();
    void DBGrid2CellClick(const QModelIndex &index);
    void DBGrid1TitleClick(int column);
    void Save1Click();
    void Open1Click();
    void Printsetup1Click();
    void Print1Click();
    void Find1Click();
    void Replace1Click();
    void Font1Click();
    void ClearList();
    void AccumulateClick();

protected:
    struct TTexts
    {
        const char *Caption;
        const char *AccumulateCaption;
        const char *SaveTitle;
        const char *SaveName;
        const char *PrintTitle;
    };
    TLogViewFrm(const TTexts &texts, QWidget *parent);

    void SelectExperiment(int number);
    // The query's text: columns as the grid shows them (the grid's titles
    // from GridTitles), with the selection and order appended.
    virtual QString SelectText() const = 0;
    virtual QString FilterField() const = 0;
    // The order of the rows under any sort column.
    virtual QString RowOrder() const = 0;
    virtual QStringList OrderFields() const = 0;
    virtual QStringList GridTitles() const = 0;
    // The fields of a line, in the order the line shows them.
    virtual std::array<int, 3> LineColumns() const = 0;
    // The class's sort direction toggle, kept for the program run.
    virtual bool &DirectionToggle() const = 0;

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Takes what the listing has read, BlocksPerTurn blocks at most.
    void TakeRows();
    QPrinter &Printer();

    TTexts FTexts;
    bool FAll = false;
    std::unique_ptr<QPrinter> FPrinter;
    std::unique_ptr<TLogListing> FListing;
    QTimer *FListingTimer = nullptr;
    bool FGridSized = false;
};

// The notes of the current experiment, of a chosen one, or of all.
class TNoteView : public TLogViewFrm
{
    Q_OBJECT
public:
    explicit TNoteView(QWidget *parent = nullptr);
    // The experiment that "&Current" lists (the opener's current experiment).
    void SetExperimentNumber(int number) { FExperimentNumber = number; }
    void ShowCurrentClick() override;
    // "Update notes from database": the same selection and order again.
    void SpeedButton2Click() { RunNoteQuery(); }

    QAction *SpeedButton1 = nullptr;
    QAction *SpeedButton2 = nullptr;

    static bool Descending;

protected:
    QString SelectText() const override;
    QString FilterField() const override;
    QString RowOrder() const override;
    QStringList OrderFields() const override;
    QStringList GridTitles() const override;
    std::array<int, 3> LineColumns() const override { return {0, 2, 1}; }
    bool &DirectionToggle() const override { return Descending; }

private:
    int FExperimentNumber = 0;
};

// The run-log events of the current experiment, of a chosen one, or of all.
class TRunLogFrm : public TLogViewFrm
{
    Q_OBJECT
public:
    explicit TRunLogFrm(QWidget *parent = nullptr);
    // Lists the experiment current at the click.
    void ShowCurrentClick() override;

    static bool Descending;

protected:
    QString SelectText() const override;
    QString FilterField() const override;
    QString RowOrder() const override;
    QStringList OrderFields() const override;
    QStringList GridTitles() const override;
    std::array<int, 3> LineColumns() const override { return {1, 0, 2}; }
    bool &DirectionToggle() const override { return Descending; }
};
