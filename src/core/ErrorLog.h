#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QModelIndex;
class QPrinter;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QTextEdit;
class TErrorForm;
class TFindReplaceDialog;

// The program's one error sink and the viewer of stored errors.
//
// AddError stores the text as a row of table ErrorLog (time stamp, text,
// current experiment number), lists it on the "Error detected" pop-up and
// shows the pop-up. The same window lists the stored errors of one experiment
// or of all, and can save, print, search and purge them.
class TErrorLog : public QMainWindow
{
    Q_OBJECT
public:
    explicit TErrorLog(QWidget *parent = nullptr);
    ~TErrorLog() override;

    // Stores the text as an error; the text is data, never a format.
    void AddError(const QString &text);
    // The same row without the pop-up (a stream of records, such as the
    // drive's status replies while they are logged).
    void AddRecord(const QString &text);
    // At shut-down: the current experiment's errors, when there are any, as
    // "ErrorLog.RTF" in the experiment's data folder; where that folder can't
    // be made or written, beside the machine database (logged). Never asks.
    void SaveExperimentLog();
    // Runs the viewer's query with the current selection and order and lists
    // the rows in the text area.
    void ShowErrors();
    // The errors of the start-up (the board scan, the ports), stored before
    // the program's first experiment was made, are filed under that
    // experiment. Only the first call does anything.
    void FileStartUpErrors(int experimentNumber);
    // The pop-up that shows each error as it arrives (the services' own);
    // none: the errors are stored and shown nowhere else.
    void SetForm(TErrorForm *form);
    TErrorForm *GetForm() const;

    // Ways up to the experiment record, which installs them: the current
    // experiment's number (0 when there is no experiment yet), and its data
    // folder, made when missing without asking (empty when there is none).
    static std::function<int()> CurrentExperimentNumber;
    // Told every error text as it arrives (tests watch the sink through it).
    static inline std::function<void(const QString &)> Observer;
    static std::function<QString()> ExperimentDataFolder;
    // One toggle for every column title, kept for the program's life: the
    // first click sorts ascending.
    static inline bool NextOrderDescending = false;

    // When on, a new selection is added below the text already shown.
    bool AccumulateSelections = false;
    // The experiment of the last selection; the purge deletes its rows.
    int SelectedExperiment = 0;
    // Shows the purge button.
    bool AllowPurge = false;

    // The lines of the text area (none when it is empty).
    QStringList Lines() const;
    // Whether the viewer shows all experiments rather than one.
    bool ShowsAllExperiments() const { return WhereClause.isEmpty(); }

    // Search of the text area: from the end of the selection (from the start
    // when nothing is selected); a match is selected. No match: nothing changes.
    bool FindNext(const QString &text);
    // Replaces the first occurrence in the whole text.
    bool ReplaceFirst(const QString &text, const QString &replacement);
    // Saves the text area as rich text.
    bool SaveToFile(const QString &fileName) const;
    // Replaces the text area with a rich-text file; false, with the reason, when it cannot.
    bool LoadFromFile(const QString &fileName, QString *error = nullptr);

    QTextEdit *RichEdit1 = nullptr;
    QTableView *ErrorGrid = nullptr;
    QTableView *ExperimentGrid = nullptr;
    QSqlQueryModel *NoteQuery = nullptr;
    QSqlQueryModel *SubExpQuery = nullptr;
    QPushButton *CurrentBtn = nullptr;
    QPushButton *AllExperimentsBtn = nullptr;
    QPushButton *PurgeBtn = nullptr;
    QPushButton *OKBtn = nullptr;
    QAction *AccumulateSelections1 = nullptr;

public Q_SLOTS:
    void CurrentBtnClick();
    void AllExperimentsBtnClick();
    void ExperimentGridCellClick(const QModelIndex &index);
    void ErrorGridTitleClick(int column);
    void PurgeBtnClick();
    void AccumulateSelections1Click();
    void Open1Click();
    void Save1Click();
    void Print1Click();
    void PrintSetup1Click();
    void Find1Click();
    void Replace1Click();
    void Font1Click();
    void ClearListClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void SelectExperiment(int number);
    // Lines separated by '\n' below the text shown.
    void AppendLines(const QString &lines);
    QPrinter &Printer();
    TFindReplaceDialog *FindDialog();

    // The selection and order of the viewer's query. Only this class sets
    // them, from fixed texts: the experiment number goes in as a bound value
    // and the order field is one of the error grid's own columns.
    QString WhereClause;
    QString OrderClause;

    bool FAdding = false;
    QPointer<TErrorForm> FForm;
    // The last row stored before this log's first error (-1 until then), and
    // whether the start-up's errors have been filed.
    qint64 FStartMark = -1;
    bool FStartUpFiled = false;
    void Store(const QString &text, bool popUp);
    // Appends one row; false when the database does not take it.
    bool Append(const QString &stamp, const QString &text, int experiment);
    // Errors the machine database could not take while its writes failed,
    // stored with their own stamps once it takes rows again.
    struct TKept {
        QString Stamp;
        QString Text;
        int Experiment = 0;
    };
    static constexpr int MaxKept = 1000;
    QList<TKept> FKept;
    int FKeptDropped = 0;
    std::unique_ptr<QPrinter> FPrinter;
    TFindReplaceDialog *FFindDialog = nullptr;
};

extern TErrorLog *ErrorLog;

// Stores the text as an error in the program's error log; before the log
// exists (or after it is gone) the text only goes to the console.
void AddError(const QString &text);
