#pragma once
#include "core/Texteditor.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

class ADSetting;
class QAction;
class QLabel;
class QModelIndex;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class TIRichEditOle;
class TMonitorForm;
class TXLTable;

// The experiment report: one experiment described in sentences, composed
// from the machine database and, for the current experiment, from the live
// run objects (gains, samples, the monitor charts). The window shows the
// current experiment's report when it opens and lets the operator pick any
// older experiment from the list; the editor base gives it editing, search,
// Open, Save As and printing.
//
// The end of a protocol and the shut-down save the report through the two
// static operations below; they compose a fresh report of their own and never
// touch an open window.
class TExptReportFrm : public TRTFfrm
{
    Q_OBJECT
public:
    explicit TExptReportFrm(QWidget *parent = nullptr);
    ~TExptReportFrm() override;

    // Composes the report of that experiment afresh, whatever a report window
    // shows, and saves it as "Report.rtf" in the experiment's data folder, or
    // as "1_Report.rtf", "2_Report.rtf" ... when that name is taken. Where
    // that folder can't be made or written it goes beside the machine
    // database as "Report of experiment <n>.rtf" (counted the same way) and
    // the error log says where; it never asks. Never throws; a failure is
    // logged and gives false. The machine conditions show the monitor's
    // charts (none without a monitor). savedName receives the file written.
    static bool SaveExperimentReport(int experimentNumber, const TMonitorForm *monitor, QString *savedName = nullptr);
    // At shut-down: the current experiment's report, when its data folder
    // holds no "Report.rtf" yet. True when the file exists afterwards.
    static bool SaveReportIfMissing(const TMonitorForm *monitor);

    // The monitor whose charts the machine conditions show.
    void SetMonitor(const TMonitorForm *monitor) { FMonitor = monitor; }

    // Reports the current experiment (button "&Current").
    void ShowCurrentClick();
    // Reports the experiment of the list row clicked.
    void DBGrid2CellClick(const QModelIndex &index);
    // Reports the given experiment into the (emptied) text.
    void ReportExperiment(int number);
    // Appends the sections, in order, to whatever the text holds.
    void MakeReport();
    // The detailed run log appended at the end; the item is disabled until
    // another experiment is picked from the list.
    void Add1Click();
    // File > New: empties the text.
    void EraseBtnClick();
    // File > Exit: ends the program through its main window.
    void Exit1Click();
    // The replace dialog's Replace: the first occurrence in the whole text,
    // letter case as typed, whatever is selected.
    bool ReplaceText(const QString &text, const QString &replacement, QTextDocument::FindFlags flags) override;

    // A new paragraph (the size is not applied: the report keeps one font).
    void AddParagraph(const QString &text, int size, bool italic, bool bold, bool underline, bool centred);
    // n empty paragraphs.
    void AddBlankLines(int n);
    // "First Last" of the user, "Unknown" when there is no such row.
    QString GetUserName(int userID);

    // The sentences, built apart from the database.
    // A step of a count of scans says the scans it took when the run's
    // record holds them (scans of 0 or more), else the method's count.
    static QString StepText(int number, int rotorSpeed, int temperature, int delay, int repetitions, int interval,
                            int scans = -1);
    static QString WaitsText(bool waitForVacuum, bool waitForTemp, int waitAfterTemp);
    // The auto-gain description of a channel; the result's figures are read
    // from its properties "Signal", "SignalToNoise", "Good", "WeakSignal",
    // "SignalTooHigh", "SNTooLow" and "GainMaxedOut" (0 or false when unset).
    static QString ChannelGainText(const ADSetting *result);
    // Numbers as the report writes them: a whole number of a "##0" pattern,
    // of a "###" pattern (empty for 0), and the general form.
    static QString Pattern0(double value);
    static QString PatternHash(double value);
    static QString GeneralNumber(double value);

    int ReportedNumber = 0;
    bool IsCurrent() const;

    QTableView *DBGrid2 = nullptr;
    QSqlQueryModel *SubExpQuery = nullptr;
    QLabel *StaticText3 = nullptr;
    QLabel *StaticText1 = nullptr;
    QPushButton *ShowCurrent = nullptr;
    QAction *Add1 = nullptr;
    QAction *FileNew1 = nullptr;
    QAction *FileExit1 = nullptr;
    std::unique_ptr<TIRichEditOle> RichEditOle;

    TXLTable *ExpTable = nullptr;
    TXLTable *MetTable = nullptr;
    TXLTable *StepTable = nullptr;
    TXLTable *SetTable = nullptr;
    TXLTable *RotTable = nullptr;
    TXLTable *CellTable = nullptr;
    TXLTable *CellTypeTable = nullptr;
    TXLTable *UserTable = nullptr;
    TXLTable *AveTable = nullptr;
    TXLTable *RadTable = nullptr;
    TXLTable *FloGTable = nullptr;
    TXLTable *FloWTable = nullptr;
    TXLTable *EmTable = nullptr;
    TXLTable *ExTable = nullptr;
    TXLTable *NoteTable = nullptr;
    TXLTable *SampleTable = nullptr;
    TXLTable *ErrTable = nullptr;
    TXLTable *LogTable = nullptr;
    TXLTable *LogTypeTable = nullptr;
    TXLTable *NoteTypeTable = nullptr;
    TXLTable *DetTable = nullptr;

    // Opens the experiment list (newest first).
    void OpenSubExpQuery();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    const TMonitorForm *FMonitor = nullptr;

    void SelectExperiment();
    // The holes the reported run scans: the current run's cells as set up,
    // an older run's as its set-up stores them.
    void FindScannedHoles();
    void WriteHeader();
    void WriteSetup();
    void WriteRotor();
    void WriteCells();
    void WriteMethod();
    void WriteExperimentInfo();
    void WriteCurrentGains();
    void WriteNotes();
    // The scans each step took (step number from 1 -> complete scans), as
    // the run log recorded them; false when it holds no event of the run.
    bool ScansPerStep(QMap<int, int> &scans);
    // The notes of the types no other section lists.
    void WriteOtherNotes(int holes);
    void WriteSampleInfo(int cell);
    void CurrentSampleInfo(int cell);
    void WriteMachineConditions();
    void WriteErrorLog();
    void WriteRunLog();
    // Filters the notes of the reported experiment of one type; true when there are any.
    bool SelectNotes(int noteType);
    bool Filter(TXLTable *table, const QString &filter);
    void Clear(TXLTable *table);
    void CloseTables();

    std::vector<std::unique_ptr<TXLTable>> FTables;
    QSet<int> FScannedHoles;
};
