#pragma once
#include "core/DatabaseCheck.h"
#include "core/WalCheckpointer.h"
#include "core/XLTable.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

class TXLStatusBar;

// The program's one data module: the connection to the machine database and
// every dataset the persistent classes share, with the few operations through
// which they all read and write.
//
// The database is the file MachineDB.sqlite in the machine folder (connection
// "MachineDB", WAL journal). A missing file is created with the schema and the
// seed rows in one transaction; an existing file that is not a machine
// database is never written: Open() fails and OpenError() holds the message
// the program shows before it ends. The check of an existing file runs
// beside the start-up (the bounded one, or the full one after an end that
// did not close the file); until it has passed, nothing is written (a write
// waits for it), and a damaged file ends the connection (CheckEnded(false),
// with the message in OpenError()).
class TXLMTables : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *ConnectionName = "MachineDB";
    static constexpr const char *FileName = "MachineDB.sqlite";

    explicit TXLMTables(QObject *parent = nullptr);
    ~TXLMTables() override;

    // Opens (or creates) the database; an empty name means the machine folder's file.
    bool Open(const QString &fileName = QString());
    bool Connected() const { return FConnected; }
    QString OpenError() const { return FOpenError; }
    // Whether the last Open() created a fresh database.
    bool CreatedNew() const { return FCreatedNew; }
    // What the last Open() did that the operator is told at the start (an
    // empty file kept aside); empty when there is nothing to tell.
    QString OpenNotice() const { return FOpenNotice; }
    // The status line that a failed or resumed write is told on (the
    // program's, by its services); none: only the error log is told.
    void SetStatusLine(TXLStatusBar *line);
    // Whether the check of the file is still under way.
    bool CheckPending() const { return FCheckPending; }
    // Which check the last Open() started: the full one after an end that
    // did not close the file, else the bounded one.
    TDatabaseCheck::TKind CheckKind() const { return FCheckKind; }
    // Waits for the end of the quick check; true when the file is sound and
    // open. Every write goes through it.
    bool WaitForCheck();
    QString DatabaseFile() const { return FFileName; }
    // Closing the connection closes every dataset; opening it again opens the
    // same file (the datasets stay closed until used).
    bool SetConnected(bool on);
    // The connection, for windows with queries or models of their own.
    QSqlDatabase Mdb() const;

    // Filter, open, and go to the first row that passes. A filter that is
    // refused is logged; the table is then open and empty. Returns whether the
    // filter was accepted.
    bool SetTableFilter(TXLTable *table, const QString &filter, bool reopen = false);
    // Removes the filter and closes the table.
    void ClearTableFilter(TXLTable *table);
    // Open on all rows, whatever filter another user left, on the first row.
    bool OpenUnfiltered(TXLTable *table);
    // Unfiltered search of the first row whose field equals the value (text
    // ignoring case). Found: open on that row; not found: closed.
    bool LocateTableEntry(TXLTable *table, const QString &field, int value);
    bool LocateTableEntry(TXLTable *table, const QString &field, const QString &value);
    // Runs one statement that returns no rows. Use fixed texts only; values go
    // in as bound values. A failure is logged and returns false.
    bool ExecSQL(const QString &statement);
    bool ExecSQL(const QString &statement, const QVariantList &binds);
    // Copies what the WAL journal holds into the main file, as far as open
    // readers allow, without waiting on them: a copy of the main file alone
    // then lacks seconds of work, not the whole session. True when all was
    // copied. It runs on the checkpoints' own thread; the window answers the
    // remote clients meanwhile, as in a fixed wait.
    bool Checkpoint();
    // How many checkpoints were asked for and waited on so far.
    int CheckpointsWaited() const { return FCheckpointsWaited; }

    // The buffered writers (notes, run log) keep what the database can't
    // take (a full disk) and try again once the retry period has passed
    // since the last failure, not at every call: no call then waits on a
    // database that can't be written. The operator is told once when
    // writing stops (the status line and the error window; the error log
    // when it can take it) and once when it resumes.
    static constexpr double WriteRetryPeriod = 5.0;
    // Whether a buffered write may be tried now.
    bool WriteRetryDue() const;
    bool WritesFailing() const { return FWriteFailedAt >= 0.0; }
    // A buffered write failed, for the reason given.
    void BufferedWriteFailed(const QString &reason);
    // A buffered write went through.
    void BufferedWriteSucceeded();
    // The next buffered write is tried at once (the close's last one).
    void RetryWritesNow();
    // Deletes the rows of a table whose field equals id; both names are
    // checked against the schema.
    bool DeleteWhere(const QString &table, const QString &field, int id);
    // Deletes every row of one experiment from every table that holds them,
    // all or none.
    bool DeleteExperiment(int experimentNumber);
    // Closes every dataset.
    void CloseAllTables();

    // Start-up version check: true when the program version differs from the
    // one stored in the database. On a change the FloFocus stepper calibration
    // is repaired when needed and the database update is run; the new version
    // is stored only once the update has been applied, so a failed update is
    // tried again at the next start.
    bool CheckDatabaseVersion();
    // Whether the last version check that found a change applied its update.
    bool UpdateApplied() const { return FUpdateApplied; }
    // The comparison: reads the stored version into PreviousSoftwareVersion and
    // returns whether the program version differs from it.
    bool UpdateSoftwareVersion();
    // Stores the version in the row "OperatingSoftware" (adding the row when missing).
    bool StoreSoftwareVersion(const QString &version);
    // The program's product version text.
    static QString ProgramVersion();

    // Runs the database update (applies the commands of every version node of
    // the update file) and returns whether it was applied. Set by the owner of
    // the database-update window; when unset the update counts as applied.
    std::function<bool()> DatabaseUpdate;

    // The version found by the last version check (empty until then).
    QString PreviousSoftwareVersion;

    // Every dataset, in declaration order.
    const std::vector<TXLTable *> &AllTables() const { return FTableList; }
    // A dataset by component name (case ignored); nullptr when unknown.
    TXLTable *TableByName(const QString &name) const;

    // The datasets, named as their components.
    TXLTable *Cells = nullptr;
    TXLTable *Channels = nullptr;
    TXLTable *COMPorts = nullptr;
    TXLTable *RotorTypes = nullptr;
    TXLTable *CellTypes = nullptr;
    TXLTable *Methods = nullptr;
    TXLTable *Steps = nullptr;
    TXLTable *Options = nullptr;
    TXLTable *DesiredSettings = nullptr;
    TXLTable *Experiments = nullptr;
    TXLTable *ErrorLogTable = nullptr;
    TXLTable *RunLog = nullptr;
    TXLTable *AllSteps = nullptr;
    TXLTable *Setup = nullptr;
    TXLTable *Users = nullptr;
    TXLTable *NoteType = nullptr;
    TXLTable *LogNotes = nullptr;
    TXLTable *Notes = nullptr;
    TXLTable *DetectorOffsets = nullptr;
    TXLTable *StepperData = nullptr;
    TXLTable *DetectorData = nullptr;
    TXLTable *MethodSteps = nullptr;
    TXLTable *AbsWavelengths = nullptr;
    TXLTable *FloWavelengths = nullptr;
    TXLTable *DetectorSteps = nullptr;
    TXLTable *AbsGains = nullptr;
    TXLTable *DefaultAveraging = nullptr;
    TXLTable *ExperimentalAveraging = nullptr;
    TXLTable *DefaultIncrements = nullptr;
    TXLTable *ExperimentalIncrements = nullptr;
    TXLTable *ExTypes = nullptr;
    TXLTable *EmTypes = nullptr;
    TXLTable *FloGains = nullptr;
    TXLTable *VacuumGauge = nullptr;
    TXLTable *SpeedFactors = nullptr;
    TXLTable *AutoGain = nullptr;
    TXLTable *Versions = nullptr;
    TXLTable *LightSources = nullptr;
    TXLTable *ADFunctions = nullptr;
    TXLTable *DAFunctions = nullptr;
    TXLTable *CTRFunctions = nullptr;
    TXLTable *DIOFunctions = nullptr;
    TXLTable *SystemDefinitions = nullptr;
    TXLTable *FunctionDefinitions = nullptr;
    TXLTable *RangeDefinitions = nullptr;
    TXLTable *PortDefinitions = nullptr;
    TXLTable *Boards = nullptr;
    TXLTable *AccessDefinitions = nullptr;

Q_SIGNALS:
    // The quick check of the opened file has ended: sound, or damaged (the
    // connection is then closed and OpenError() says what was found).
    void CheckEnded(bool sound);

private:
    TXLTable *AddTable(const QString &name, const QString &table);
    bool CreateDatabase(QSqlDatabase &db);
    bool CheckTables(QSqlDatabase &db, QString &missing, int &tables, QString &error);
    // The schema's columns that the file's tables lack, as "Table (A, B)".
    bool CheckColumns(QSqlDatabase &db, QString &missing, QString &error);
    // Whether the file takes a write: the write lock taken and given back,
    // nothing written.
    static bool CanWrite(QSqlDatabase &db, QString &error);
    // The quick check has ended (on its thread's word or on a wait).
    void FinishCheck();
    // Removes the journal files beside the file that were not among those found.
    void LeaveJournalsAsFound(const QStringList &found);
    void Fail(const QString &message);
    // The WAL journal for the connection, where the file system allows it:
    // commits then leave the syncing to the checkpoints' thread, which each
    // commit wakes. False when the journal mode could not be set.
    bool UseWalJournal(QSqlDatabase &db, QString *error);
    void RepairFloFocus();
    bool Locate(TXLTable *table, const QString &field, const QVariant &value);
    bool RunSQL(const QString &statement, const QVariantList &binds, QString *why);
    QString DeleteStatement(const QString &table, const QString &field, QString *why) const;

    std::vector<std::unique_ptr<TXLTable>> FTables;
    std::vector<TXLTable *> FTableList;
    bool FConnected = false;
    bool FCreatedNew = false;
    bool FUpdateApplied = false;
    bool FCheckPending = false;
    TDatabaseCheck::TKind FCheckKind = TDatabaseCheck::Bounded;
    TDatabaseCheck FCheck;
    TWalCheckpointer FCheckpointer;
    int FCheckpointsWaited = 0;
    QString FOpenNotice;
    QPointer<TXLStatusBar> FStatusLine;
    QStringList FJournalsFound; // beside the file when the last Open() began
    double FWriteFailedAt = -1.0; // seconds clock of the last failed buffered write
    bool FRetryNow = false;       // the next buffered write is due whatever the period
    QString FWritesFailedSince;   // stamp of the first one
    QString FWriteFailure;        // what the operator was told
    QString FOpenError;
    QString FFileName;
};

extern TXLMTables *XLMTables;
