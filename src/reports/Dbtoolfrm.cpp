/*
 * Compacts, repairs and checks SQLite database files, and looks for incomplete records in the
 * machine database. TDBMaintenance does the file work and TDBTool drives it: PrepareFiles moves
 * the database to a working name, ConfigDataSource runs the command, and RestoreFiles puts the
 * result or the original back. These steps return codes that index ErrStrings, with 0 for success.
 * RunOnMachineDatabase closes the program's own connection before them and opens it again after.
 * The whole-file check runs beside the window and is followed by a timer, while the record check
 * walks experiments, methods and setups and asks before it deletes.
 */
#include "reports/Dbtoolfrm.h"

#include "core/Clock.h"
#include "core/DatabaseCheck.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Prompt.h"
#include "core/DbTransaction.h"
#include "setup/Experiment.h"
#include "setup/Rotordata.h"
#include "setup/Xlmethod.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStorageInfo>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace {

// The files SQLite keeps beside a database while it is in use; Probe looks for them once its own
// connection is closed.
const char *const JournalSuffixes[] = {"-wal", "-shm", "-journal"};

// A connection of its own to one file, opened only when the file exists
// (never creating one), removed when it goes out of scope.
class TFileConnection
{
public:
    TFileConnection(const QString &path, bool readOnly)
    {
        // Qt keeps connections by name, and adding one under a name in use replaces the older, so
        // a running number keeps them apart.
        static int counter = 0;
        FName = QStringLiteral("DBTool%1").arg(++counter);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        // The path becomes part of a URI, so characters such as a blank, "?" or "#" are encoded
        // while slashes stay: "/data/a b.sqlite" becomes "file:/data/a%20b.sqlite?mode=rw". The
        // mode without "c" is what keeps SQLite from creating a missing file.
        db.setDatabaseName(QStringLiteral("file:") + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") +
                           (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
        // With no waiting time a locked file answers at once, so Probe can report it without
        // holding up the window.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=0"));
        FOpen = db.open();
    }
    ~TFileConnection()
    {
        {
            // The handle lives in a block of its own because removeDatabase expects no handle to
            // the connection to be left. For the same reason a query on it has to be destroyed
            // first, as it is when declared after the connection.
            QSqlDatabase db = QSqlDatabase::database(FName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(FName);
    }
    bool IsOpen() const { return FOpen; }
    QSqlDatabase Db() const { return QSqlDatabase::database(FName, false); }
    // The first value of a statement; invalid when it fails.
    QVariant Value(const QString &statement, const QVariantList &binds = {}, QString *error = nullptr) const
    {
        // Three results are told apart: an invalid value for a failure, an empty but valid string
        // when the statement gives no row, and otherwise the first column of the first row.
        QSqlQuery q(Db());
        bool ok = q.prepare(statement);
        for (const QVariant &b : binds)
            q.addBindValue(b);
        ok = ok && q.exec();
        if (!ok) {
            // The driver's own code is handed back as text, which is why Probe compares it with
            // "5" and "6".
            if (error)
                *error = q.lastError().nativeErrorCode();
            return QVariant();
        }
        return q.next() ? q.value(0) : QVariant(QString());
    }

private:
    QString FName;
    bool FOpen = false;
};

}

// ---- file work

bool TDBMaintenance::Exists(const QString &path)
{
    return QFileInfo(path).isFile();
}

bool TDBMaintenance::FolderExists(const QString &path)
{
    return QFileInfo(path).isDir();
}

bool TDBMaintenance::Readable(const QString &path)
{
    // Opens the file in earnest instead of asking for its permissions, so the answer is what the
    // system really allows.
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

qint64 TDBMaintenance::Size(const QString &path)
{
    const QFileInfo info(path);
    // A missing file or a folder gives -1, which keeps it apart from an empty file of 0 bytes.
    return info.isFile() ? info.size() : -1;
}

qint64 TDBMaintenance::FreeBytes(const QString &folder)
{
    const QStorageInfo storage(folder);
    // A negative result means the volume could not be asked; CheckFile turns it into a code of its
    // own.
    return storage.isValid() && storage.isReady() ? storage.bytesAvailable() : -1;
}

TDBMaintenance::TProbe TDBMaintenance::Probe(const QString &path)
{
    {
        // The block closes this connection before the journal files are looked for below;
        // otherwise the probe could find its own.
        TFileConnection c(path, false);
        if (c.IsOpen()) {
            // SQLITE_BUSY (5) or SQLITE_LOCKED (6): someone holds the file.
            QString code;
            // Moves the content of the WAL journal into the database and empties the journal. The
            // statement can also succeed and still report being blocked, by a first column other
            // than 0, so both ways are tested.
            const QVariant busy = c.Value(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {}, &code);
            if (code == QLatin1String("5") || code == QLatin1String("6") || busy.toInt() != 0)
                return ProbeLocked;
            QSqlQuery q(c.Db());
            // An exclusive transaction needs the file to itself, and the commit gives it up again
            // straight away. Other errors do not count as a lock, so a damaged file can still go
            // on to be repaired.
            if (!q.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
                code = q.lastError().nativeErrorCode();
                if (code == QLatin1String("5") || code == QLatin1String("6"))
                    return ProbeLocked;
            } else {
                q.exec(QStringLiteral("COMMIT"));
            }
        }
    }
    // The last connection to close removes the journal; one that stays
    // belongs to a connection still open elsewhere, and must not be parted
    // from its database.
    for (const char *suffix : JournalSuffixes)
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            return ProbeLocked;
    return ProbeFree;
}

bool TDBMaintenance::Rename(const QString &from, const QString &to)
{
    // QFile::rename refuses to replace an existing file, so a move cannot overwrite another
    // database; it gives false instead.
    return QFile::rename(from, to);
}

bool TDBMaintenance::Copy(const QString &from, const QString &to)
{
    // An older file under the target's name is removed first, so the backup does not start from
    // its pages.
    if (!Exists(from) || (QFileInfo::exists(to) && !QFile::remove(to)))
        return false;
    // SQLite's own backup, not a copy of the file: what the WAL journal holds
    // is in the copy too. Pages go across as they are, so a damaged file still
    // gets its copy before a repair.
    sqlite3 *source = nullptr;
    sqlite3 *target = nullptr;
    int result = sqlite3_open_v2(QFile::encodeName(from).constData(), &source, SQLITE_OPEN_READWRITE, nullptr);
    if (result == SQLITE_OK)
        result = sqlite3_open_v2(QFile::encodeName(to).constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr);
    if (result == SQLITE_OK) {
        sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main");
        // A count of -1 copies all remaining pages in one call, which ends with SQLITE_DONE. When
        // the backup could not be set up, the reason is found on the target connection.
        result = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(target);
        // Finishing releases the backup and must come before the connections are closed; with a
        // null backup it does nothing. Its result replaces SQLITE_DONE, so a complete copy ends as
        // SQLITE_OK.
        const int finished = sqlite3_backup_finish(backup);
        if (result == SQLITE_DONE)
            result = finished;
    }
    // Closed whatever happened, because SQLite may hand out a handle even when opening fails;
    // closing a null one has no effect.
    sqlite3_close(target);
    sqlite3_close(source);
    if (result == SQLITE_OK)
        return true;
    // Takes away a partial copy, and also clears the name for the plain copy below, since
    // QFile::copy does not overwrite.
    QFile::remove(to);
    // A file that is no database at all has no journal either: its bytes are
    // the whole of it, and the repair then tells that it failed.
    return result == SQLITE_NOTADB && QFile::copy(from, to);
}

bool TDBMaintenance::Remove(const QString &path)
{
    // A file that is not there counts as removed, so callers need not test for it first.
    return !QFileInfo::exists(path) || QFile::remove(path);
}

bool TDBMaintenance::Compact(const QString &source, const QString &target)
{
    // The target must be new. That also makes the removal after a failure harmless to other files,
    // as only this call can have written it.
    if (!Exists(source) || QFileInfo::exists(target))
        return false;
    bool ok = false;
    {
        TFileConnection c(source, false);
        if (c.IsOpen()) {
            QSqlQuery q(c.Db());
            // Writes a fresh, packed database to the target and leaves the source as it is, so a
            // failed run costs nothing but the target.
            ok = q.prepare(QStringLiteral("VACUUM INTO ?"));
            q.addBindValue(QFileInfo(target).absoluteFilePath());
            ok = ok && q.exec();
        }
    }
    if (!ok)
        QFile::remove(target);
    return ok;
}

bool TDBMaintenance::Repair(const QString &path)
{
    // Works on the file in place, so the caller keeps a copy: PrepareFiles makes it before the
    // command runs.
    if (!Exists(path))
        return false;
    TFileConnection c(path, false);
    if (!c.IsOpen())
        return false;
    const QString check = QStringLiteral("PRAGMA integrity_check");
    // The check answers with the single row "ok" or with messages about what it found. A sound
    // file is left unwritten and counts as repaired.
    if (c.Value(check).toString() == QLatin1String("ok"))
        return true;
    QSqlQuery q(c.Db());
    // Rebuilds the indexes from the tables, so it can mend a damaged index but not damaged table
    // pages. The second check decides which it was.
    if (!q.exec(QStringLiteral("REINDEX")))
        return false;
    return c.Value(check).toString() == QLatin1String("ok");
}

bool TDBMaintenance::ConfigDataSource(const QString &driver, const QByteArray &attributes, const QString &workingFolder)
{
    Q_UNUSED(driver);
    // Only the first entry counts, up to the first zero byte. "COMPACT_DB=bak~04d2.mdb
    // mdb~04d2.mdb General" gives the keyword and three names, of which the first is the source,
    // the second the target, and the third is not used.
    const QByteArray first = attributes.left(attributes.indexOf('\0'));
    const int equals = first.indexOf('=');
    if (equals < 0)
        return false;
    const QByteArray keyword = first.left(equals);
    // Names are parted at blanks, so they may hold none themselves. The folder comes as a separate
    // argument and may.
    const QList<QByteArray> names = first.mid(equals + 1).split(' ');
    auto path = [&](const QByteArray &name) { return QDir(workingFolder).filePath(QString::fromLocal8Bit(name)); };
    if (keyword == "COMPACT_DB" && names.size() >= 2)
        return Compact(path(names[0]), path(names[1]));
    // Exactly one name: the file is repaired where it lies, unlike a compaction, which reads one
    // file and writes another.
    if (keyword == "REPAIR_DB" && names.size() == 1)
        return Repair(path(names[0]));
    return false;
}

TDBMaintenance &TDBMaintenance::Standard()
{
    // Made at the first call and kept for the rest of the program, so the reference stays valid.
    static TDBMaintenance standard;
    return standard;
}

// ---- the window

const QStringList TDBTool::ErrStrings = {
    QStringLiteral("OK"),
    QStringLiteral("Incorrect or missing command line parameters"),
    QStringLiteral("Not enough space to back up database file on target disk"),
    QStringLiteral("Could not exclusively lock file, as it is being used by another process"),
    QStringLiteral("Error opening MDB file or file not found"),
    QStringLiteral("Could not locate the directory containing the MDB file"),
    QStringLiteral("Could not locate the specified working directory"),
    QStringLiteral("Error compacting database (CompactDb):"),
    QStringLiteral("Error creating database (CreateDb):"),
    QStringLiteral("Error repairing database (RepairDb):"),
    QStringLiteral("Error creating DSN (CreateDSN):"),
    QStringLiteral("Could not get the size of the MDB file"),
    QStringLiteral("Could not get the free byte count of the target volume"),
    QStringLiteral("Could not rename database to temporary working name"),
    QStringLiteral("Could not create a backup copy of the database"),
    QStringLiteral("The Jet driver requires a pathname with no spaces"),
    QStringLiteral("Could not restore the MDB file back to its original location"),
};

TDBTool::TDBTool(QWidget *parent) : QDialog(parent), ProcessId(QCoreApplication::applicationPid())
{
    setObjectName(QStringLiteral("DBTool"));
    setWindowTitle(QStringLiteral("Database utilities"));

    CapTxt = new QLabel(QStringLiteral(" "), this);
    CapTxt->setObjectName(QStringLiteral("CapTxt"));
    CapTxt->setAlignment(Qt::AlignCenter);
    CapTxt->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Lets the label show the background colours that tell status (lime) from errors (red).
    CapTxt->setAutoFillBackground(true);
    CapTxt->setWordWrap(true);
    QFont bold = CapTxt->font();
    bold.setBold(true);
    CapTxt->setFont(bold);
    CapTxt->setMinimumHeight(CapTxt->fontMetrics().height() * 2);
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setAcceptRichText(false);
    CheckDB = new QPushButton(QStringLiteral("Check database entries"), this);
    CheckDB->setObjectName(QStringLiteral("CheckDB"));
    CompactBtn = new QPushButton(QStringLiteral("Compact a database"), this);
    CompactBtn->setObjectName(QStringLiteral("CompactBtn"));
    RepairBtn = new QPushButton(QStringLiteral("Repair database links"), this);
    RepairBtn->setObjectName(QStringLiteral("RepairBtn"));
    BitBtn2 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    CheckFileBtn = new QPushButton(QStringLiteral("Check the whole file"), this);
    CheckFileBtn->setObjectName(QStringLiteral("CheckFileBtn"));
    CheckProgress = new QProgressBar(this);
    CheckProgress->setObjectName(QStringLiteral("CheckProgress"));
    CheckProgress->setRange(0, 100);
    CheckProgress->setVisible(false);
    BackupTxt = new QLabel(this);
    BackupTxt->setObjectName(QStringLiteral("BackupTxt"));
    BackupTxt->setWordWrap(true);
    FFileCheckTimer = new QTimer(this);
    // Ten times a second the timer looks at the running check; it is started with a check and
    // stopped when that has ended.
    FFileCheckTimer->setInterval(100);
    connect(FFileCheckTimer, &QTimer::timeout, this, &TDBTool::FileCheckTick);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CheckFileBtn);
    buttons->addWidget(CheckDB);
    buttons->addWidget(CompactBtn);
    buttons->addWidget(RepairBtn);
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(CapTxt);
    layout->addWidget(RichEdit1, 1);
    layout->addWidget(CheckProgress);
    layout->addWidget(BackupTxt);
    layout->addLayout(buttons);
    resize(640, 400);

    connect(CheckFileBtn, &QPushButton::clicked, this, &TDBTool::CheckFileBtnClick);
    connect(CheckDB, &QPushButton::clicked, this, &TDBTool::CheckDBClick);
    connect(CompactBtn, &QPushButton::clicked, this, &TDBTool::CompactBtnClick);
    connect(RepairBtn, &QPushButton::clicked, this, &TDBTool::RepairBtnClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);

    // The machine database's folder is where the file dialog starts; a compaction or repair later
    // sets the folder anew.
    if (XLMTables)
        WorkingFolder = QFileInfo(XLMTables->DatabaseFile()).absolutePath();
    ShowBackup();
}

TDBTool::~TDBTool()
{
    // A check under way ends with the window (its thread is joined).
    FFileCheck.reset();
}

QStringList TDBTool::KeptBackups(const QString &databaseFile)
{
    const QFileInfo info(databaseFile);
    // The stamp in the name runs from year to second, so sorting by name backwards puts the newest
    // copy first. BackupText relies on that when it takes the first entry.
    QStringList names = QDir(info.absolutePath())
                            .entryList({info.fileName() + QStringLiteral(".backup-*")}, QDir::Files, QDir::Name | QDir::Reversed);
    // entryList gives bare names; the folder is put back so callers can use them as paths.
    for (QString &name : names)
        name = QDir(info.absolutePath()).filePath(name);
    return names;
}

QString TDBTool::BackupText(const QString &databaseFile)
{
    const QStringList kept = KeptBackups(databaseFile);
    if (kept.isEmpty())
        return QStringLiteral("No backup copy of %1 is kept yet: a compaction or repair keeps one beside it.")
            .arg(QFileInfo(databaseFile).fileName());
    // The name holds when the copy was taken ("...backup-yyyyMMdd-HHmmss").
    const QString name = QFileInfo(kept.first()).fileName();
    // Skips the 8 characters of ".backup-" and takes the 15 of the stamp: 8 digits, a hyphen and 6
    // digits. A "~2" added to a second copy of the same second is thereby left off.
    const QString stamp = name.mid(name.indexOf(QStringLiteral(".backup-")) + 8, 15);
    const QDateTime taken = QDateTime::fromString(stamp, QStringLiteral("yyyyMMdd-HHmmss"));
    QString age = QStringLiteral("of unknown age");
    if (taken.isValid()) {
        // A copy stamped later than the present clock, after the clock was set back, counts as 0
        // minutes old instead of a negative age.
        const qint64 seconds = std::max<qint64>(0, taken.secsTo(TClock::Current().Now()));
        // Whole units, rounded down: 3599 seconds are 59 min, 5400 seconds 1 h, and from 86400
        // seconds on days are counted.
        age = seconds < 3600    ? QStringLiteral("%1 min old").arg(seconds / 60)
              : seconds < 86400 ? QStringLiteral("%1 h old").arg(seconds / 3600)
                                : QStringLiteral("%1 days old").arg(seconds / 86400);
        age = QStringLiteral("taken %1, %2").arg(taken.toString(QStringLiteral("yyyy-MM-dd HH:mm")), age);
    }
    return QStringLiteral("Newest backup copy: %1 (%2); %3 kept.").arg(QDir::toNativeSeparators(kept.first()), age).arg(kept.size());
}

void TDBTool::ShowBackup()
{
    // The file picked last comes first; before one is picked, the machine database's copies are
    // shown.
    const QString file = DatabaseFile.isEmpty() && XLMTables ? XLMTables->DatabaseFile() : DatabaseFile;
    BackupTxt->setText(file.isEmpty() ? QString() : BackupText(file));
}

void TDBTool::CheckFileBtnClick()
{
    // The pointer doubles as the sign of a check under way, so a second one cannot start until
    // FileCheckTick has let go of the first.
    if (FFileCheck || !XLMTables || XLMTables->DatabaseFile().isEmpty())
        return;
    // Kept for the final message, which must name the file that was read.
    FCheckedFile = XLMTables->DatabaseFile();
    FFileCheck = std::make_unique<TDatabaseCheck>();
    FFileCheckEnded = false;
    // While the file is being read, no button may move it or delete from it; FileCheckTick enables
    // them again.
    for (QPushButton *b : {CheckFileBtn, CheckDB, CompactBtn, RepairBtn})
        b->setEnabled(false);
    CheckProgress->setValue(0);
    CheckProgress->setVisible(true);
    ShowStatus(QStringLiteral("Reading every page of %1...").arg(QDir::toNativeSeparators(FCheckedFile)));
    // The callback does no more than set the flag. Results are fetched and the window is changed
    // in FileCheckTick, which runs from the timer. The flag is cleared before the start, so an
    // early end is not lost.
    FFileCheck->Start(FCheckedFile, TDatabaseCheck::Full, [this] { FFileCheckEnded = true; });
    FFileCheckTimer->start();
}

void TDBTool::FileCheckTick()
{
    if (!FFileCheck)
        return;
    // The progress is a fraction: 0.37 shows as 37.
    CheckProgress->setValue(int(FFileCheck->Progress() * 100));
    if (!FFileCheckEnded)
        return;
    FFileCheckTimer->stop();
    // The order matters: wait for the check to finish, copy its result, then destroy it, since the
    // result is read from the object.
    FFileCheck->Wait();
    const QString damage = FFileCheck->Damage();
    FFileCheck.reset();
    CheckProgress->setVisible(false);
    for (QPushButton *b : {CheckFileBtn, CheckDB, CompactBtn, RepairBtn})
        b->setEnabled(true);
    const QString file = QDir::toNativeSeparators(FCheckedFile);
    if (damage.isEmpty()) {
        ShowStatus(QStringLiteral("Every page of %1 was read: no damage found.").arg(file));
        return;
    }
    const QString text = QStringLiteral("The machine database %1 is damaged (%2). Close the program and put the newest "
                                        "backup copy in its place, or repair it with the SQLite tools.")
                             .arg(file, damage);
    ShowErrorText(text);
    AddError(QStringLiteral("DBTool->") + text);
}

QString TDBTool::TempNameFor(qint64 pid)
{
    // The process number in hex, padded to at least four digits: 1234 gives "mdb~04d2.mdb", 70000
    // gives "mdb~11170.mdb". The name holds no blank, as ConfigDataSource parts names there.
    return QStringLiteral("mdb~%1.mdb").arg(pid, 4, 16, QLatin1Char('0'));
}

QString TDBTool::BackupNameFor(qint64 pid)
{
    return QStringLiteral("bak~%1.mdb").arg(pid, 4, 16, QLatin1Char('0'));
}

QString TDBTool::InFolder(const QString &name) const
{
    // Without a working folder the name stays relative and means the process's current folder, the
    // one whose free space CheckFile then asks for.
    return WorkingFolder.isEmpty() ? name : QDir(WorkingFolder).filePath(name);
}

bool TDBTool::PickDatabase()
{
    const QString name = TPrompt::Current().OpenFileName(this, QStringLiteral("Open"), WorkingFolder,
                                                         QStringLiteral("Databases (*.sqlite *.mdb);;All files (*)"));
    // A cancelled dialog leaves the earlier choice in place and stops the run before anything is
    // closed or moved.
    if (name.isEmpty())
        return false;
    DatabaseFile = QFileInfo(name).absoluteFilePath();
    return true;
}

void TDBTool::ShowStatus(const QString &text)
{
    CapTxt->setText(text);
    CapTxt->setStyleSheet(QStringLiteral("background-color: lime; color: black;"));
    // Painted at once, because the file work that follows keeps the event loop from running and an
    // ordinary update would wait until it is over.
    CapTxt->repaint();
}

void TDBTool::ShowErrorText(const QString &text)
{
    CapTxt->setText(text);
    CapTxt->setStyleSheet(QStringLiteral("background-color: red; color: white;"));
    CapTxt->repaint();
}

void TDBTool::ShowError(int code)
{
    // Codes outside the table and 0, the code for success, leave the text as it is.
    if (code >= 1 && code < ErrStrings.size())
        ShowErrorText(ErrStrings[code]);
}

void TDBTool::MakeAttributeList(QByteArray &attributes)
{
    // The command is written with semicolons for ease and sent with zero bytes: a closing ";;"
    // becomes the two zeros that end an ODBC attribute list.
    attributes.replace(';', '\0');
}

int TDBTool::CheckFile(const QString &fullPath)
{
    // The tests run from the plainest to the costlier, and the first that fails gives the code, so
    // a missing file is reported as such and not as a lack of space.
    if (!Maintenance->Readable(fullPath))
        return 4;
    // Comes before the size is taken, because the probe moves the journal's content into the file
    // and may make it grow.
    if (Maintenance->Probe(fullPath) == TDBMaintenance::ProbeLocked)
        return 3;
    const qint64 size = Maintenance->Size(fullPath);
    if (size < 0)
        return 11;
    const qint64 free = Maintenance->FreeBytes(WorkingFolder.isEmpty() ? QDir::currentPath() : WorkingFolder);
    if (free < 0)
        return 12;
    // Room for one more whole copy is asked for, with something to spare: a file of 100 bytes with
    // 100 bytes free is refused.
    return free <= size ? 2 : 0;
}

int TDBTool::PrepareFiles(QByteArray &attributes, const QString &databaseFile, const QString &workingFolder,
                          bool compacting)
{
    // The path is parted at its last slash. "/x.sqlite" leaves an empty folder, which is tested as
    // "/"; a name without a slash is looked for in the current folder.
    const int slash = databaseFile.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash >= 0 ? databaseFile.left(slash) : QString();
    const QString name = slash >= 0 ? databaseFile.mid(slash + 1) : databaseFile;
    if (slash >= 0 && !Maintenance->FolderExists(folder.isEmpty() ? QStringLiteral("/") : folder))
        return 5;
    // From here on the path, both working names and the folder are kept in members, because
    // RestoreFiles takes no names and works from these.
    FullPath = slash >= 0 ? databaseFile : QDir::current().filePath(name);
    TempName = TempNameFor(ProcessId);
    BackupName = BackupNameFor(ProcessId);
    WorkingFolder = workingFolder;
    if (!workingFolder.isEmpty() && !Maintenance->FolderExists(workingFolder))
        return 6;

    // The last step before a file is moved: codes returned up to here leave the database where it
    // was.
    const int check = CheckFile(FullPath);
    if (check != 0)
        return check;
    if (compacting) {
        // The original takes the backup name and serves as the source, so no separate copy is
        // needed; the compaction writes the temporary file.
        if (!Maintenance->Rename(FullPath, InFolder(BackupName)))
            return 13;
        attributes += (BackupName + QLatin1Char(' ') + TempName).toLocal8Bit();
    } else {
        // The original takes the temporary name and is repaired in place, with a copy made under
        // the backup name first. Either way the backup holds the old state and the temporary file
        // the new one, and RestoreFiles can treat both alike.
        if (!Maintenance->Rename(FullPath, InFolder(TempName)))
            return 13;
        if (!Maintenance->Copy(InFolder(TempName), InFolder(BackupName))) {
            // The file goes back under its own name rather than staying
            // under a working name nobody looks for.
            Maintenance->Rename(InFolder(TempName), FullPath);
            return 14;
        }
        attributes += TempName.toLocal8Bit();
    }
    return 0;
}

int TDBTool::RestoreFiles(bool driverSucceeded)
{
    bool moved;
    // After a success the temporary file becomes the database and the backup is kept beside it
    // under a dated name.
    if (driverSucceeded) {
        // The copy as it was before is kept, dated: a repair or compaction
        // that passed its check may still carry damage no check can see.
        QString kept = FullPath + QStringLiteral(".backup-")
                       + TClock::Current().Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        // Two runs within one second would meet under the same name, so the later copy gets "~2",
        // then "~3" and so on.
        for (int n = 2; Maintenance->Exists(kept) && n < 100; ++n)
            kept = kept.section(QLatin1Char('~'), 0, 0) + QStringLiteral("~%1").arg(n);
        if (!Maintenance->Rename(InFolder(BackupName), kept))
            Maintenance->Remove(InFolder(BackupName));
        moved = Maintenance->Rename(InFolder(TempName), FullPath);
    } else {
        // After a failure the unfinished result goes and the original takes its own name again.
        Maintenance->Remove(InFolder(TempName));
        moved = Maintenance->Rename(InFolder(BackupName), FullPath);
    }
    // 16 tells that no file could be put back under the database's name.
    return moved ? 0 : 16;
}

int TDBTool::CompactDatabase(const QString &driver, const QString &databaseFile, const QString &workingFolder)
{
    ShowStatus(QStringLiteral(" "));
    // PrepareFiles adds the two file names after the equals sign, backup first, as source and
    // target.
    QByteArray attributes = "COMPACT_DB=";
    const int prepared = PrepareFiles(attributes, databaseFile, workingFolder, true);
    if (prepared != 0)
        return prepared;
    attributes += " General;;";
    MakeAttributeList(attributes);
    ShowStatus(QStringLiteral("Beginning database compaction..."));
    const bool ok = Maintenance->ConfigDataSource(driver, attributes, WorkingFolder);
    // Runs whatever the command answered, because PrepareFiles has moved the database away from
    // its name by then.
    const int restored = RestoreFiles(ok);
    return ok ? restored : 7;
}

int TDBTool::RepairDatabase(const QString &driver, const QString &databaseFile, const QString &workingFolder)
{
    ShowStatus(QStringLiteral(" "));
    // Same course as CompactDatabase, but with a single file name, that of the temporary file to
    // be repaired in place.
    QByteArray attributes = "REPAIR_DB=";
    const int prepared = PrepareFiles(attributes, databaseFile, workingFolder, false);
    if (prepared != 0)
        return prepared;
    attributes += ";;";
    MakeAttributeList(attributes);
    ShowStatus(QStringLiteral("Beginning database repair..."));
    const bool ok = Maintenance->ConfigDataSource(driver, attributes, WorkingFolder);
    const int restored = RestoreFiles(ok);
    return ok ? restored : 9;
}

void TDBTool::RunOnMachineDatabase(bool compacting)
{
    // The run keeps writing notes and the run log; the file is not moved under it.
    if (Experiment && CurrentRun().ExperimentStarted) {
        ShowErrorText(QStringLiteral("Not while a run is going: stop the method first."));
        return;
    }
    if (!PickDatabase())
        return;
    // The program's own connection would make Probe report the file as locked, so it is closed
    // first. This comes after the dialog: a cancelled choice leaves the connection as it was.
    if (XLMTables)
        XLMTables->SetConnected(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The working copies lie beside the file: the moves are renames on one volume.
    const QString folder = QFileInfo(DatabaseFile).absolutePath();
    const int code = compacting ? CompactDatabase(QString::fromLatin1(DriverName), DatabaseFile, folder)
                                : RepairDatabase(QString::fromLatin1(DriverName), DatabaseFile, folder);
    QApplication::restoreOverrideCursor();
    // Done after the run, so that the copy RestoreFiles has just kept is counted.
    ShowBackup();
    if (code == 0)
        ShowStatus(compacting ? QStringLiteral("Database compacted successfully")
                              : QStringLiteral("Database links repaired successfully"));
    else
        ShowError(code);
    if (!XLMTables)
        return;
    // Reopened only where the file is: an empty database is never made in its place.
    const QString machine = XLMTables->DatabaseFile();
    if (!QFileInfo(machine).isFile()) {
        const QString text = QStringLiteral("The machine database %1 is missing; it has not been reopened.")
                                 .arg(QDir::toNativeSeparators(machine));
        // Puts the text for the code in front, so the reason for the run's failure is not lost
        // under the second message.
        ShowErrorText(ErrStrings[code] + QLatin1Char(' ') + text);
        AddError(QStringLiteral("DBTool->") + text);
        return;
    }
    // Opened again after failed runs too, since the rest of the program needs its tables.
    if (!XLMTables->SetConnected(true))
        ShowErrorText(XLMTables->OpenError());
}

void TDBTool::CompactBtnClick()
{
    RunOnMachineDatabase(true);
}

void TDBTool::RepairBtnClick()
{
    RunOnMachineDatabase(false);
}

// ---- the consistency check

bool TDBTool::OpenTable(const QString &table, const QString &field, int value)
{
    if (!XLMTables || !XLMTables->Connected())
        return false;
    QSqlQuery q(XLMTables->Mdb());
    // Names cannot be bound, so they go into the statement quoted; the value is bound. One row is
    // enough, hence the limit.
    q.prepare(QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"%2\" = ? LIMIT 1").arg(table, field));
    q.addBindValue(value);
    // True needs a row that was really found: no connection and a failed query give false as well.
    return q.exec() && q.next();
}

namespace {

// The rows' fields, read before anything is deleted.
QList<QList<int>> ReadKeys(const QString &statement)
{
    QList<QList<int>> rows;
    if (!XLMTables || !XLMTables->Connected())
        return rows;
    QSqlQuery q(XLMTables->Mdb());
    q.setForwardOnly(true);
    if (!q.exec(statement))
        return rows;
    while (q.next()) {
        QList<int> row;
        // Fields come in the order of the SELECT, which is what row[0], row[1] and so on in the
        // checks refer to. A NULL becomes 0.
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i).toInt();
        rows << row;
    }
    return rows;
}

}

bool TDBTool::DeleteRows(const QList<QPair<QString, QString>> &tableFields, int id)
{
    // Groups the deletes, so Commit is reached only when none of them failed.
    TDbTransaction transaction;
    bool ok = true;
    // The call stands before "&& ok", so the remaining tables are still tried after a failure; the
    // other way round the first failure would skip them.
    for (const auto &tf : tableFields)
        ok = XLMTables->DeleteWhere(tf.first, tf.second, id) && ok;
    return ok && transaction.Commit();
}

void TDBTool::Resolve(TFindings &findings, const QString &row, const QStringList &missing, const QString &question,
                      const std::function<bool()> &remove)
{
    QString outcome;
    // The deletion runs only after a yes. Each answer raises exactly one of the three counters,
    // and the totals in LogFindings and the checks' return values rest on that.
    if (!TPrompt::YesNo(question, QStringLiteral("Delete records"))) {
        ++findings.Kept;
        outcome = QStringLiteral("its records were kept");
    } else if (remove()) {
        ++findings.Removed;
        outcome = QStringLiteral("its records were removed");
        ShowErrorText(QStringLiteral("Error detected: %1 records removed.").arg(row));
    } else {
        ++findings.Failed;
        outcome = QStringLiteral("its records could not be removed");
    }
    // Logged for every outcome, so the log also names records the user chose to keep.
    AddError(QStringLiteral("DBTool->%1 is incomplete (no entry for %2): %3.")
                 .arg(row, missing.join(QStringLiteral(", ")), outcome));
}

void TDBTool::LogFindings(const QString &records, const TFindings &findings)
{
    // Three zeros mean nothing was found, and the log stays without an entry.
    if (findings.Removed + findings.Kept + findings.Failed == 0)
        return;
    // Removed and kept are always named, failures only when there are some: 2, 1 and 0 read "2
    // removed, 1 kept".
    QStringList counts{QStringLiteral("%1 removed").arg(findings.Removed), QStringLiteral("%1 kept").arg(findings.Kept)};
    if (findings.Failed > 0)
        counts << QStringLiteral("%1 could not be removed").arg(findings.Failed);
    AddError(QStringLiteral("DBTool->One or more %1 records were incomplete: %2.")
                 .arg(records, counts.join(QStringLiteral(", "))));
}

bool TDBTool::CheckExperiments()
{
    ShowStatus(QStringLiteral("Check Experiment entries"));
    // Counters start afresh, so pressing the button again does not add to the previous findings.
    ExperimentFindings = {};
    // The experiment at hand is passed over below, so the check does not offer to delete it.
    // Without one, -1 stands in.
    const int current = Experiment ? Experiment->GetExperimentID() : -1;
    // The keys are read in full first, because the loop may delete rows from the same table.
    const auto rows = ReadKeys(QStringLiteral(
        "SELECT ExperimentNumber, MethodIndex, SetupID, UserID FROM Experiment ORDER BY ExperimentNumber"));
    for (const QList<int> &row : rows) {
        const int n = row[0];
        if (n == current)
            continue;
        QStringList missing;
        // The first three lookups seek entries that belong to this experiment by its own number;
        // the next three follow the numbers in its row to the method, setup and user it refers to.
        if (!OpenTable(QStringLiteral("FloGains"), QStringLiteral("ExperimentID"), n))
            missing << QStringLiteral("Flo gains");
        if (!OpenTable(QStringLiteral("ExperimentalRadialIncrement"), QStringLiteral("ExperimentIndex"), n))
            missing << QStringLiteral("radial increments");
        if (!OpenTable(QStringLiteral("ExperimentalAveraging"), QStringLiteral("ExperimentIndex"), n))
            missing << QStringLiteral("averaging");
        if (!OpenTable(QStringLiteral("Method"), QStringLiteral("MethodID"), row[1]))
            missing << QStringLiteral("MethodID %1").arg(row[1]);
        if (!OpenTable(QStringLiteral("Setup"), QStringLiteral("SetupID"), row[2]))
            missing << QStringLiteral("SetupID %1").arg(row[2]);
        if (!OpenTable(QStringLiteral("User"), QStringLiteral("UserID"), row[3]))
            missing << QStringLiteral("UserID %1").arg(row[3]);
        if (missing.isEmpty()) {
            ShowStatus(QStringLiteral("Checked Experiment %1 OK").arg(n));
            continue;
        }
        QString line = QStringLiteral("Experiment %1 no entry ").arg(n);
        for (const QString &m : missing)
            line += QLatin1Char(' ') + m + QLatin1Char(',');
        RichEdit1->append(line);
        ShowErrorText(QStringLiteral("Error detected: Experiment %1 is incomplete.").arg(n));
        Resolve(ExperimentFindings, QStringLiteral("Experiment %1").arg(n), missing,
                QStringLiteral("Delete data for experiment %1?").arg(n), [n] {
                    // The removal is the experiment class's own work. When no experiment object
                    // exists, one is made just for the call.
                    if (Experiment)
                        return Experiment->RemoveAllRecords(n);
                    TExperiment temporary;
                    return temporary.RemoveAllRecords(n);
                });
    }
    const TFindings &f = ExperimentFindings;
    // True only when nothing incomplete was met. Records already removed count as findings too, so
    // a run that mended everything still gives false, and the next one shows the result.
    return f.Removed + f.Kept + f.Failed == 0;
}

bool TDBTool::CheckMethods()
{
    ShowStatus(QStringLiteral("Check Method entries"));
    MethodFindings = {};
    const int current = XLMethod ? XLMethod->MethodID : -1;
    const auto rows = ReadKeys(QStringLiteral("SELECT MethodID FROM Method ORDER BY MethodID"));
    for (const QList<int> &row : rows) {
        const int id = row[0];
        if (id == current)
            continue;
        QStringList missing;
        // Unlike an experiment, a method is judged just by the entries that belong to it; its row
        // refers to nothing that is looked up here.
        if (!OpenTable(QStringLiteral("Steps"), QStringLiteral("MethodID"), id))
            missing << QStringLiteral("steps");
        if (!OpenTable(QStringLiteral("FloWavelengths"), QStringLiteral("MethodID"), id))
            missing << QStringLiteral("wavelengths");
        if (!OpenTable(QStringLiteral("DefaultAveraging"), QStringLiteral("MethodIndex"), id))
            missing << QStringLiteral("default averaging");
        if (!OpenTable(QStringLiteral("DefaultRadialIncrement"), QStringLiteral("MethodIndex"), id))
            missing << QStringLiteral("default radial increments");
        if (missing.isEmpty()) {
            ShowStatus(QStringLiteral("Method %1 OK").arg(id));
            continue;
        }
        ShowErrorText(QStringLiteral("Error detected: Method %1 is incomplete.").arg(id));
        Resolve(MethodFindings, QStringLiteral("Method %1").arg(id), missing,
                QStringLiteral("Delete method %1?").arg(id), [this, id] {
                    // The dependent rows go first and the method's own row last, as one group.
                    return DeleteRows({{QStringLiteral("Steps"), QStringLiteral("MethodID")},
                                       {QStringLiteral("FloWavelengths"), QStringLiteral("MethodID")},
                                       {QStringLiteral("DefaultAveraging"), QStringLiteral("MethodIndex")},
                                       {QStringLiteral("DefaultRadialIncrement"), QStringLiteral("MethodIndex")},
                                       {QStringLiteral("Method"), QStringLiteral("MethodID")}},
                                      id);
                });
    }
    const TFindings &f = MethodFindings;
    return f.Removed + f.Kept + f.Failed == 0;
}

bool TDBTool::CheckSetups()
{
    ShowStatus(QStringLiteral("Check Setup entries"));
    SetupFindings = {};
    const int current = TheRotorData ? TheRotorData->GetSetupID() : -1;
    const auto rows = ReadKeys(QStringLiteral("SELECT SetupID, RotorTypeID FROM Setup ORDER BY SetupID"));
    for (const QList<int> &row : rows) {
        const int id = row[0];
        if (id == current)
            continue;
        QStringList missing;
        // A setup needs at least one cell of its own and an existing rotor type, whose number is
        // the second field of its row.
        if (!OpenTable(QStringLiteral("Cells"), QStringLiteral("SetupID"), id))
            missing << QStringLiteral("cells");
        if (!OpenTable(QStringLiteral("RotorTypes"), QStringLiteral("RotorTypeID"), row[1]))
            missing << QStringLiteral("RotorTypeID %1").arg(row[1]);
        if (missing.isEmpty()) {
            ShowStatus(QStringLiteral("Setup %1 OK").arg(id));
            continue;
        }
        ShowErrorText(QStringLiteral("Error detected: Setup %1 is incomplete.").arg(id));
        Resolve(SetupFindings, QStringLiteral("Setup %1").arg(id), missing, QStringLiteral("Delete setup %1?").arg(id),
                [this, id] {
                    // The cells go with the setup; the rotor type is merely referred to, so its
                    // table is left alone.
                    return DeleteRows({{QStringLiteral("Cells"), QStringLiteral("SetupID")},
                                       {QStringLiteral("Setup"), QStringLiteral("SetupID")}},
                                      id);
                });
    }
    const TFindings &f = SetupFindings;
    return f.Removed + f.Kept + f.Failed == 0;
}

void TDBTool::CheckDBClick()
{
    // The results are kept in variables so that all three checks run; joined with "&&", the first
    // failure would skip the rest. Experiments come first, so one whose method or setup is deleted
    // in this pass is noticed at the next.
    const bool experiments = CheckExperiments();
    LogFindings(QStringLiteral("experiment"), ExperimentFindings);
    const bool methods = CheckMethods();
    LogFindings(QStringLiteral("Method"), MethodFindings);
    const bool setups = CheckSetups();
    LogFindings(QStringLiteral("Setup"), SetupFindings);
    // Written last, over the messages of the single checks, so the label ends with the verdict on
    // the whole pass.
    if (experiments && methods && setups)
        ShowStatus(QStringLiteral("Database entries checked!"));
    else
        ShowErrorText(QStringLiteral("One or more tables have errors"));
}
