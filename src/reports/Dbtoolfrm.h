#pragma once
#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TDatabaseCheck;
class QTextEdit;

// The file work of compaction and repair, one operation each, so that a
// test can make any step fail. The default works on real files: SQLite's
// backup copies, VACUUM INTO compacts, integrity_check (with REINDEX when it
// fails) repairs.
class TDBMaintenance
{
public:
    enum TProbe { ProbeFree, ProbeLocked };

    virtual ~TDBMaintenance() = default;
    virtual bool Exists(const QString &path);
    virtual bool FolderExists(const QString &path);
    // Whether the file can be opened for reading.
    virtual bool Readable(const QString &path);
    // -1 when the size cannot be read.
    virtual qint64 Size(const QString &path);
    // Bytes free on the folder's volume; -1 when they cannot be read.
    virtual qint64 FreeBytes(const QString &folder);
    // Locked when another connection holds the database (a transaction, or a
    // journal that a checkpoint cannot empty), or journal files stay beside it.
    virtual TProbe Probe(const QString &path);
    // Moves on the same volume; never overwrites.
    virtual bool Rename(const QString &from, const QString &to);
    // Copies a database through SQLite's backup, replacing the target.
    virtual bool Copy(const QString &from, const QString &to);
    virtual bool Remove(const QString &path);
    // The compacted copy of source, written as target (which must not exist).
    virtual bool Compact(const QString &source, const QString &target);
    // Checks the file and rebuilds its indexes when the check fails; true
    // when it passes in the end.
    virtual bool Repair(const QString &path);

    // The driver call: the attribute list ("COMPACT_DB=<source> <target>
    // General" or "REPAIR_DB=<file>", NUL-separated, two NULs at the end)
    // names files of the working folder.
    bool ConfigDataSource(const QString &driver, const QByteArray &attributes, const QString &workingFolder);

    static TDBMaintenance &Standard();
};

// "Database utilities": compaction and repair of a chosen database file
// with a backup copy and the file always put back under its own name, and a
// check of the Experiment, Method and Setup rows of the machine database.
// The backup copy of a compaction or repair that succeeded is kept beside
// the file under a dated name (what no check can see, bytes changed inside
// a row, only an older copy mends), and the newest one is shown with its
// age. The whole machine database can be checked on demand, with progress.
class TDBTool : public QDialog
{
    Q_OBJECT
public:
    explicit TDBTool(QWidget *parent = nullptr);
    ~TDBTool() override;

    // The texts of the result codes, index = code.
    static const QStringList ErrStrings;
    static constexpr const char *DriverName = "SQLite";

    bool PickDatabase();
    int CompactDatabase(const QString &driver, const QString &databaseFile, const QString &workingFolder);
    int RepairDatabase(const QString &driver, const QString &databaseFile, const QString &workingFolder);
    int PrepareFiles(QByteArray &attributes, const QString &databaseFile, const QString &workingFolder, bool compacting);
    int CheckFile(const QString &fullPath);
    static void MakeAttributeList(QByteArray &attributes);
    int RestoreFiles(bool driverSucceeded);
    void ShowError(int code);
    void ShowStatus(const QString &text);
    void ShowErrorText(const QString &text);
    // Whether a row of the table has the field equal to the value.
    bool OpenTable(const QString &table, const QString &field, int value);
    bool CheckExperiments();
    bool CheckMethods();
    bool CheckSetups();
    // The kept backup copies of a database, newest first.
    static QStringList KeptBackups(const QString &databaseFile);
    // What the window says of the newest kept backup of a database, with its age.
    static QString BackupText(const QString &databaseFile);
    // Reads every page of the machine database beside the program, showing
    // how far it has read; the result in the caption and, when damaged, the
    // error log.
    void CheckFileBtnClick();
    bool FileCheckRunning() const { return FFileCheck != nullptr; }

    // The working copies' names, made from the process id ("mdb~01a2.mdb").
    static QString TempNameFor(qint64 pid);
    static QString BackupNameFor(qint64 pid);

    // The file work; the standard one unless a test sets another.
    TDBMaintenance *Maintenance = &TDBMaintenance::Standard();
    qint64 ProcessId;

    QString DatabaseFile;
    QString WorkingFolder;
    QString TempName;
    QString BackupName;
    QString FullPath;

    QPushButton *CheckDB = nullptr;
    QPushButton *CompactBtn = nullptr;
    QPushButton *RepairBtn = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QPushButton *CheckFileBtn = nullptr;
    QProgressBar *CheckProgress = nullptr;
    QLabel *BackupTxt = nullptr;
    QLabel *CapTxt = nullptr;
    QTextEdit *RichEdit1 = nullptr;

public Q_SLOTS:
    void CheckDBClick();
    void CompactBtnClick();
    void RepairBtnClick();

private:
    // What one check found: the incomplete rows, and what became of them.
    struct TFindings {
        int Removed = 0;
        int Kept = 0;
        int Failed = 0;
    };
    void RunOnMachineDatabase(bool compacting);
    QString InFolder(const QString &name) const;
    bool DeleteRows(const QList<QPair<QString, QString>> &tableFields, int id);
    // Asks whether the incomplete row goes, removes it when told to and logs
    // what was found and what became of it.
    void Resolve(TFindings &findings, const QString &row, const QStringList &missing, const QString &question,
                 const std::function<bool()> &remove);
    static void LogFindings(const QString &records, const TFindings &findings);

    void ShowBackup();
    void FileCheckTick();

    std::unique_ptr<TDatabaseCheck> FFileCheck;
    std::atomic<bool> FFileCheckEnded{false};
    QTimer *FFileCheckTimer = nullptr;
    QString FCheckedFile;

    TFindings ExperimentFindings;
    TFindings MethodFindings;
    TFindings SetupFindings;
};
