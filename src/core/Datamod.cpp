/*
 * Opens the one SQLite file that holds the machine's data and gives the program a table object for
 * each use of its tables, all on a single named Qt connection. An open first looks at the file
 * read-only, then opens it for writing, creates and seeds the tables when there are none, and
 * otherwise starts a check on another thread. Tables can be read while that check runs, but writes
 * pass a gate that waits for its end, and a damaged file closes the connection. Once the file is
 * in WAL mode, each commit asks a separate checkpointer to copy the journal back. The rest builds
 * on this: filters and lookups, deletions, the state of failing buffered writes, and the work due
 * when the program's version changes.
 */
#include "core/Datamod.h"

#include "core/Clock.h"
#include "core/DBFields.h"
#include "core/DBSeed.h"
#include "core/ErrorLog.h"
#include "core/LiveWait.h"
#include "core/MachineFolder.h"
#include "core/Utility.h"
#include "core/XLStatusBar.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QSqlDriver>
#include <cmath>
#include <sqlite3.h>

// The destructor resets this pointer only when it still points to the object going away, so a
// second instance can be destroyed without disturbing the first.
TXLMTables *XLMTables = nullptr;

namespace {

// Every row of one experiment, table by table (table, key field).
const char *const ExperimentTables[][2] = {
    {"FloGains", "ExperimentID"},
    {"AbsGains", "ExperimentID"},
    {"ExperimentalAveraging", "ExperimentIndex"},
    {"ExperimentalRadialIncrement", "ExperimentIndex"},
    {"ExperimentNotes", "ExperimentNumber"},
    {"RunLog", "ExperimentNumber"},
    {"ErrorLog", "ExperimentID"},
    {"Experiment", "ExperimentNumber"},
};

// These are appended to the full file name. Open notes which of them exist before it touches the
// file, and LeaveJournalsAsFound removes the others after a refusal.
const char *const JournalSuffixes[] = {"-wal", "-shm", "-journal"};

// Whether SQLite opened the connection's file read-only: it does so, without
// a word, where the system refuses to open it for writing (its mode, an
// immutable file), and a write then fails only once it is tried.
bool OpenedReadOnly(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The variant must really hold a sqlite3 pointer before it is cast. With another driver, or no
    // handle, the answer is false, which means "not known to be read-only", and CanWrite is then
    // left to decide.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    // The variant stores the pointer itself, so constData() gives the address of a pointer and is
    // dereferenced once. sqlite3_db_readonly answers 1 for read-only, 0 for writable and -1 for an
    // unknown database name, hence the comparison with 1.
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    return connection && sqlite3_db_readonly(connection, "main") == 1;
}

// The system's reason why nothing can be made in the folder; empty when it can.
QString FolderWriteFailure(const QString &folder)
{
    // Really creating a file tests what permission bits alone may not show, such as a full or
    // read-only file system. QTemporaryFile replaces the XXXXXX with a unique part and deletes the
    // file when probe goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".zev-XXXXXX")));
    return probe.open() ? QString() : probe.errorString();
}

} // namespace

// The first name is the one TableByName looks up, the second is the table in the database, and
// they can differ, as with Methods on Method. Several objects may share one table: Steps, AllSteps
// and MethodSteps all work on Steps, each with a filter of its own.
TXLMTables::TXLMTables(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("XLMTables"));
    Cells = AddTable("Cells", "Cells");
    Channels = AddTable("Channels", "Channels");
    COMPorts = AddTable("COMPorts", "COMPorts");
    RotorTypes = AddTable("RotorTypes", "RotorTypes");
    CellTypes = AddTable("CellTypes", "CellTypes");
    Methods = AddTable("Methods", "Method");
    Steps = AddTable("Steps", "Steps");
    Options = AddTable("Options", "Options");
    DesiredSettings = AddTable("DesiredSettings", "LastDesiredValues");
    Experiments = AddTable("Experiments", "Experiment");
    ErrorLogTable = AddTable("ErrorLogTable", "ErrorLog");
    RunLog = AddTable("RunLog", "RunLog");
    AllSteps = AddTable("AllSteps", "Steps");
    Setup = AddTable("Setup", "Setup");
    Users = AddTable("Users", "User");
    NoteType = AddTable("NoteType", "NoteType");
    LogNotes = AddTable("LogNotes", "LogNoteTypes");
    Notes = AddTable("Notes", "ExperimentNotes");
    DetectorOffsets = AddTable("DetectorOffsets", "DetectorOffsets");
    StepperData = AddTable("StepperData", "StepperData");
    DetectorData = AddTable("DetectorData", "Detectors");
    MethodSteps = AddTable("MethodSteps", "Steps");
    AbsWavelengths = AddTable("AbsWavelengths", "AbsWavelengths");
    FloWavelengths = AddTable("FloWavelengths", "FloWavelengths");
    DetectorSteps = AddTable("DetectorSteps", "DetSteps");
    AbsGains = AddTable("AbsGains", "AbsGains");
    DefaultAveraging = AddTable("DefaultAveraging", "DefaultAveraging");
    ExperimentalAveraging = AddTable("ExperimentalAveraging", "ExperimentalAveraging");
    DefaultIncrements = AddTable("DefaultIncrements", "DefaultRadialIncrement");
    ExperimentalIncrements = AddTable("ExperimentalIncrements", "ExperimentalRadialIncrement");
    ExTypes = AddTable("ExTypes", "ExTypes");
    EmTypes = AddTable("EmTypes", "EmTypes");
    FloGains = AddTable("FloGains", "FloGains");
    VacuumGauge = AddTable("VacuumGauge", "VacuumGauge");
    SpeedFactors = AddTable("SpeedFactors", "SpeedFactors");
    AutoGain = AddTable("AutoGain", "AutoGain");
    Versions = AddTable("Versions", "Versions");
    LightSources = AddTable("LightSources", "LightSources");
    ADFunctions = AddTable("ADFunctions", "ADFunctions");
    DAFunctions = AddTable("DAFunctions", "DAFunctions");
    CTRFunctions = AddTable("CTRFunctions", "CTRFunctions");
    DIOFunctions = AddTable("DIOFunctions", "DIOFunctions");
    SystemDefinitions = AddTable("SystemDefinitions", "SystemDefinitions");
    FunctionDefinitions = AddTable("FunctionDefinitions", "FunctionDefinitions");
    RangeDefinitions = AddTable("RangeDefinitions", "RangeDefinitions");
    PortDefinitions = AddTable("PortDefinitions", "PortDefinitions");
    Boards = AddTable("Boards", "Boards");
    AccessDefinitions = AddTable("AccessDefinitions", "AccessLevelDefinitions");
    // Steps starts with filtering on (an empty filter passes every row).
    Steps->SetFiltered(true);
}

TXLMTables::~TXLMTables()
{
    // The check goes first because its end callback uses this object from the check's thread. The
    // checkpointer and the tables follow while the connection still exists, and the connection is
    // removed last.
    FCheck.Stop();
    FCheckpointer.Stop();
    CloseAllTables();
    FTableList.clear();
    FTables.clear();
    if (QSqlDatabase::contains(ConnectionName)) {
        {
            // The inner block destroys this handle before removeDatabase runs. Qt warns and leaves
            // queries unusable when a connection is removed while a QSqlDatabase still refers to
            // it. The false keeps the lookup from opening the connection.
            QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(ConnectionName);
    }
    if (XLMTables == this)
        XLMTables = nullptr;
}

// FTables owns the object; FTableList and the returned pointer only borrow it, so they are valid
// as long as this object lives. The write gate lets the table ask WaitForCheck, which gives false
// when the database is not connected.
TXLTable *TXLMTables::AddTable(const QString &name, const QString &table)
{
    FTables.push_back(std::make_unique<TXLTable>(name, table, QString::fromLatin1(ConnectionName)));
    FTables.back()->SetWriteGate([this] { return WaitForCheck(); });
    FTableList.push_back(FTables.back().get());
    return FTables.back().get();
}

TXLTable *TXLMTables::TableByName(const QString &name) const
{
    for (TXLTable *t : FTableList)
        if (t->Name().compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}

// The handle is fetched without opening the connection, so it can be closed or invalid. Callers
// test isOpen() before they use it.
QSqlDatabase TXLMTables::Mdb() const
{
    return QSqlDatabase::database(ConnectionName, false);
}

QString TXLMTables::ProgramVersion()
{
    return Utility::GetProductVersion();
}

// With an empty message this is the quiet way to close the connection, as Open and SetConnected
// use it. Callers that have tables open close them first, since the tables work on the connection
// removed here.
void TXLMTables::Fail(const QString &message)
{
    // No connection of the checkpoints' outlives this one's close.
    FCheckpointer.Stop();
    FOpenError = message;
    FConnected = false;
    if (QSqlDatabase::contains(ConnectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(ConnectionName);
    }
}

// False means that the query itself failed. Absent tables still give true and are listed in
// missing, so the caller can tell an unreadable file from a foreign one. A count of 0 in tables
// marks a database with nothing in it. Names are compared in lower case because SQLite ignores
// case in them.
bool TXLMTables::CheckTables(QSqlDatabase &db, QString &missing, int &tables, QString &error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        error = q.lastError().text();
        return false;
    }
    QSet<QString> have;
    while (q.next())
        have.insert(q.value(0).toString().toLower());
    tables = int(have.size());
    missing.clear();
    for (const TTableDef &t : DBSchema::Tables())
        if (!have.contains(t.Name.toLower()))
            missing += (missing.isEmpty() ? QString() : QStringLiteral(", ")) + t.Name;
    return true;
}

bool TXLMTables::CheckColumns(QSqlDatabase &db, QString &missing, QString &error)
{
    missing.clear();
    QSqlQuery q(db);
    for (const TTableDef &t : DBSchema::Tables()) {
        if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(DBSchema::Quote(t.Name)))) {
            error = q.lastError().text();
            return false;
        }
        QSet<QString> have;
        while (q.next())
            have.insert(q.value(1).toString().toLower());
        QStringList lacking;
        for (const TFieldDef &f : t.Fields)
            if (!have.contains(f.Name.toLower()))
                lacking << f.Name;
        if (!lacking.isEmpty())
            missing += (missing.isEmpty() ? QString() : QStringLiteral(", ")) + t.Name + QStringLiteral(" (") +
                       lacking.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return true;
}

bool TXLMTables::CanWrite(QSqlDatabase &db, QString &error)
{
    // SQLite refuses the write lock on a file it opened read-only; taking it
    // writes nothing, so a file not yet checked stays as it is.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        error = q.lastError().text();
        return false;
    }
    // Gives the write lock back at once. Without it the connection would stay inside a
    // transaction, and the next attempt to begin one would fail.
    q.exec(QStringLiteral("ROLLBACK"));
    return true;
}

// The list holds suffixes, not paths: with "-wal" found, only "-shm" and "-journal" are removed.
// Call it after the connection is closed, since SQLite uses these files while the database is
// open.
void TXLMTables::LeaveJournalsAsFound(const QStringList &found)
{
    // Only what this open made goes: a journal that was there holds the
    // last program's work.
    for (const char *suffix : JournalSuffixes)
        if (!found.contains(QLatin1String(suffix)))
            QFile::remove(FFileName + QLatin1String(suffix));
}

// Two ways lead here: the queued call posted when the check ends, and WaitForCheck when a write
// comes sooner. Whichever is first does the work, and the pending flag makes the other return at
// once.
void TXLMTables::FinishCheck()
{
    if (!FCheckPending)
        return;
    FCheck.Wait();
    // Cleared before the outcome is handled, so that a slot of CheckEnded which writes, and so
    // comes back through WaitForCheck, finds nothing left to finish.
    FCheckPending = false;
    const QString damage = FCheck.Damage();
    if (damage.isEmpty()) {
        // Changing to WAL writes to the file, which is why it waits until the check has passed. A
        // failure here is only logged, as the database still works with the journal it has.
        QSqlDatabase db = Mdb();
        QString error;
        if (!UseWalJournal(db, &error))
            qWarning().noquote() << "The machine database stays in its journal mode:" << error;
        Q_EMIT CheckEnded(true);
        return;
    }
    const QFileInfo info(FFileName);
    // The shell's .dump writes what can still be read and ends in a
    // ROLLBACK when it met damage; turned into a COMMIT, that is the repair.
    CloseAllTables();
    // Fail runs twice on purpose. This call closes the connection so that the journals can be
    // removed, and the one below sets the message. The arg() with three texts fills its places in
    // one pass, so a percent sign in a path is not taken for another place.
    Fail(QString());
    LeaveJournalsAsFound(FJournalsFound);
    Fail(QStringLiteral("The machine database \"%1\" is damaged (%2). It has been left unchanged. Repair it with the SQLite tools, "
                        "which copy what can still be read into a new file: sqlite3 \"%1\" .dump | "
                        "sed '$s/^ROLLBACK;.*/COMMIT;/' | sqlite3 \"%3\"; then put the new file in its place.")
             .arg(QDir::toNativeSeparators(FFileName), damage,
                  QDir::toNativeSeparators(info.absolutePath() + QStringLiteral("/Repaired.sqlite"))));
    Q_EMIT CheckEnded(false);
}

// Blocks the calling thread until a pending check is over, then tells whether the database is
// usable. After damage it gives false, because FinishCheck has closed the connection through Fail.
bool TXLMTables::WaitForCheck()
{
    FinishCheck();
    return FConnected;
}

// Tables, seed rows and user_version go in as one transaction, so a failure part way leaves no
// half-made database. The bare reason is left in FOpenError, which Open then builds into its full
// message.
bool TXLMTables::CreateDatabase(QSqlDatabase &db)
{
    if (!db.transaction()) {
        FOpenError = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    auto failed = [&](const QString &what) {
        // The error text is read before finish() and rollback(), and the query is finished first
        // because a statement still active can stand in the way of the rollback.
        FOpenError = what + QStringLiteral(": ") + q.lastError().text();
        q.finish();
        db.rollback();
        return false;
    };
    for (const QString &statement : DBSchema::CreateStatements())
        if (!q.exec(statement))
            return failed(statement);
    for (const TSeedRow &row : DBSeed::Rows()) {
        QStringList cols;
        QStringList marks;
        for (const auto &v : row.Values) {
            cols << DBSchema::Quote(v.first);
            marks << QStringLiteral("?");
        }
        // Only names are put into the text; values are bound to the marks. A row with the values a
        // and b gives INSERT INTO T (a, b) VALUES (?, ?). Both loops run through row.Values in the
        // same order, which is what matches each value with its column.
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(DBSchema::Quote(row.Table), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        if (!q.prepare(sql))
            return failed(sql);
        for (const auto &v : row.Values)
            q.addBindValue(v.second);
        if (!q.exec())
            return failed(sql);
    }
    if (!q.exec(QStringLiteral("PRAGMA user_version = 1")))
        return failed(QStringLiteral("user_version"));
    q.finish();
    if (!db.commit()) {
        FOpenError = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

// Each refusal closes the connection, sets the message through Fail and returns false. True means
// that the file can be used, not that it is sound: for an existing database the check has only
// been started, and CheckEnded tells the result.
bool TXLMTables::Open(const QString &fileName)
{
    // A check of the file opened before must be over, and its tables and connection closed, before
    // FFileName changes below.
    FCheck.Stop();
    FCheckPending = false;
    CloseAllTables();
    Fail(QString());
    FCreatedNew = false;
    FOpenNotice.clear();
    FFileName = fileName.isEmpty() ? MachineFolder::File(QString::fromLatin1(FileName)) : fileName;
    const QString where = QStringLiteral("The machine database \"%1\"").arg(QDir::toNativeSeparators(FFileName));

    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        Fail(where + QStringLiteral(" cannot be opened: the SQLite driver of Qt is not installed."));
        return false;
    }
    QFileInfo info(FFileName);
    if (info.exists() && !info.isFile()) {
        Fail(where + QStringLiteral(" is not a file."));
        return false;
    }
    if (info.exists() && info.size() == 0) {
        // An empty file is no first start: said, and kept aside as it was.
        const QString aside = FFileName + QStringLiteral(".empty-") +
                              TClock::Current().Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (!QFile::rename(FFileName, aside)) {
            Fail(where + QStringLiteral(" is an empty file that could not be put aside as \"%1\". It has been left unchanged.")
                             .arg(QDir::toNativeSeparators(aside)));
            return false;
        }
        FOpenNotice = where + QStringLiteral(" was an empty file (0 bytes): it has been kept as \"%1\" and a new machine database has been made.")
                                  .arg(QDir::toNativeSeparators(aside));
        // QFileInfo keeps what it has read. Without the refresh, exists() would still say yes
        // after the rename, and the new file would be treated as an existing one.
        info.refresh();
    }
    const bool existed = info.exists();
    // Asked before anything opens it: the journals found now are the last
    // program's; those the open makes go again if the file is refused.
    const bool unclean = existed && TDatabaseCheck::EndedUncleanly(FFileName);
    // A reference to the member, not a copy: FinishCheck needs the same list later, when the check
    // finds damage after this method has returned.
    QStringList &journals = FJournalsFound;
    journals.clear();
    for (const char *suffix : JournalSuffixes)
        if (QFileInfo::exists(FFileName + QLatin1String(suffix)))
            journals << QLatin1String(suffix);

    // Two flags keep three cases apart. No file: existed is false and fresh true. A file without
    // tables: both true, once the look below has counted 0. A machine database: existed is true
    // and fresh false, and only this case is tested for writing and checked.
    bool fresh = !existed;
    if (existed) {
        // Look first without the right to write, so that a file that is not a
        // machine database is left exactly as it is.
        QString error;
        QString missing;
        QString columns;
        int tables = 0;
        {
            // Uses the same connection name as the real open, so it has to be closed and removed
            // before addDatabase is called again below.
            QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ConnectionName);
            probe.setDatabaseName(FFileName);
            probe.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (!probe.open())
                error = probe.lastError().text();
            else if (CheckTables(probe, missing, tables, error) && tables > 0 && missing.isEmpty() &&
                     CheckColumns(probe, columns, error)) {
                // missing now carries the column list for the message, while columns itself stays
                // filled and selects which of the two refusals is given.
                if (!columns.isEmpty())
                    missing = columns;
            }
            probe.close();
        }
        QSqlDatabase::removeDatabase(ConnectionName);
        if (!error.isEmpty() || (tables > 0 && (!columns.isEmpty() || !missing.isEmpty())))
            LeaveJournalsAsFound(journals);
        // Errors come before the table count, because tables is still 0 when the file could not be
        // read and would otherwise pass for an empty database.
        if (!error.isEmpty()) {
            // SQLite can't open a file read-only beside its journal files when
            // the folder refuses them: the folder is at fault, not the file.
            if (const QString folder = FolderWriteFailure(info.absolutePath()); !folder.isEmpty())
                Fail(where + QStringLiteral(" is in a folder that can't be written (%1). The program needs to write there; "
                                            "the database has been left unchanged.").arg(folder));
            else
                Fail(where + QStringLiteral(" is not a database that can be opened (%1). It has been left unchanged.").arg(error));
            return false;
        }
        if (tables == 0) {
            fresh = true; // an empty database holds nothing to lose
        } else if (!columns.isEmpty()) {
            Fail(where + QStringLiteral(" is not a machine database of this program (its tables lack the columns %1). It has been left unchanged.").arg(missing));
            return false;
        } else if (!missing.isEmpty()) {
            Fail(where + QStringLiteral(" is not a machine database (it lacks the tables %1). It has been left unchanged.").arg(missing));
            return false;
        }
    } else {
        QDir().mkpath(info.absolutePath());
    }

    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ConnectionName);
        db.setDatabaseName(FFileName);
        if (!db.open()) {
            // CanWrite runs only if the connection is not already known to be read-only, so an
            // empty reason below means that OpenedReadOnly gave the answer. New and empty files
            // skip this test, as creating their tables is itself a write.
            error = where + QStringLiteral(" cannot be opened (%1).").arg(db.lastError().text());
        } else if (QString reason; existed && !fresh && (OpenedReadOnly(db) || !CanWrite(db, reason))) {
            if (reason.isEmpty()) {
                // Opens the file directly to get the system's own words for the refusal. ReadWrite
                // does not truncate, so the content stays as it is.
                QFile file(FFileName);
                reason = file.open(QIODevice::ReadWrite) ? QStringLiteral("SQLite opened it read-only") : file.errorString();
            }
            // Every record of a run would be lost: refuse it at the start.
            if (const QString folder = FolderWriteFailure(info.absolutePath()); !folder.isEmpty())
                error = where + QStringLiteral(" is in a folder that can't be written (%1). The program needs to write there; "
                                               "the database has been left unchanged.").arg(folder);
            else
                error = where + QStringLiteral(" cannot be written (%1). The program needs to write it; it has been left unchanged.").arg(reason);
        } else {
            // An existing file goes over to the WAL journal once its check has passed.
            QSqlQuery q(db);
            QString why;
            // The condition is true for a new file or one without tables. The journal mode is set
            // before CreateDatabase begins its transaction, because SQLite can't change to WAL
            // inside one.
            if (!(existed && !fresh) && !UseWalJournal(db, &why))
                error = where + QStringLiteral(" cannot be opened (%1).").arg(why);
            else if (!q.exec(QStringLiteral("PRAGMA foreign_keys = OFF")))
                error = where + QStringLiteral(" cannot be opened (%1).").arg(q.lastError().text());
            q.finish();
            if (error.isEmpty() && fresh && !CreateDatabase(db))
                error = where + QStringLiteral(" could not be created (%1).").arg(FOpenError);
        }
    }
    if (!error.isEmpty()) {
        // Closing comes before removing, so nothing holds the files any more. The database file is
        // deleted only when this call made it; an empty one that was there before stays.
        Fail(error);
        if (!existed)
            QFile::remove(FFileName);
        LeaveJournalsAsFound(journals);
        return false;
    }
    FCreatedNew = fresh;
    FConnected = true;
    FOpenError.clear();
    if (existed && !fresh) {
        FCheckPending = true;
        // Whether the last end was clean was asked before the file was opened. By now this open
        // may have made journals of its own, and asking again could give the wrong answer.
        FCheckKind = unclean ? TDatabaseCheck::Full : TDatabaseCheck::Bounded;
        // The callback runs on the check's thread. The queued call moves FinishCheck to this
        // object's thread, where the connection and the tables are used, and it needs that
        // thread's event loop to be delivered.
        FCheck.Start(FFileName, FCheckKind,
                     [this] { QMetaObject::invokeMethod(this, [this] { FinishCheck(); }, Qt::QueuedConnection); });
    }
    return true;
}

// The table is left on its first matching row, and the filter stays in force until
// ClearTableFilter. A null table gives false silently, while a filter that proves invalid is also
// reported.
bool TXLMTables::SetTableFilter(TXLTable *table, const QString &filter, bool reopen)
{
    if (!table)
        return false;
    ClearTableFilter(table);
    table->Open();
    table->SetFiltered(true);
    table->SetFilter(QString());
    table->SetFilter(filter);
    table->SetFiltered(true);
    if (reopen)
        table->Open();
    table->First();
    if (!table->FilterValid()) {
        TXLTable::ReportError(QStringLiteral("DataMod::SetTableFilter- Table %1 Filter %2").arg(table->Name(), filter));
        return false;
    }
    return true;
}

// Closes the table as well, so values must be read out of the current row before this call, as
// UpdateSoftwareVersion and RepairFloFocus do.
void TXLMTables::ClearTableFilter(TXLTable *table)
{
    if (!table)
        return;
    table->Close();
    table->SetFilter(QString());
    table->SetFiltered(false);
}

// A leftover filter text counts as well as the switch, so a filter that is merely turned off is
// also cleared. A table already open without one is only moved to its first row, not read again.
// The table must not be null.
bool TXLMTables::OpenUnfiltered(TXLTable *table)
{
    if (table->Filtered() || !table->Filter().isEmpty())
        ClearTableFilter(table);
    if (!table->Active() && !table->Open())
        return false;
    table->First();
    return true;
}

// False has two meanings: the field does not exist, which is reported, or no row has the value,
// which is not. The table is closed in both cases; on true it stays open on the row found.
bool TXLMTables::LocateTableEntry(TXLTable *table, const QString &field, int value)
{
    if (!table)
        return false;
    if (!table->FindField(field)) {
        TXLTable::ReportError(QStringLiteral("DataMod::LocateTableEntry- Table %1 Field %2 Value %3")
                                  .arg(table->Name(), field).arg(value));
        table->Close();
        return false;
    }
    return Locate(table, field, QVariant(value));
}

bool TXLMTables::LocateTableEntry(TXLTable *table, const QString &field, const QString &value)
{
    if (!table)
        return false;
    if (!table->FindField(field)) {
        TXLTable::ReportError(QStringLiteral("DataMod::LocateTableEntry- Table %1 Field %2 Value %3")
                                  .arg(table->Name(), field, value));
        table->Close();
        return false;
    }
    return Locate(table, field, QVariant(value));
}

// Only the switch is turned off here; the filter's text is not cleared. A failed open or refresh
// ends like a value not found, with the table closed.
bool TXLMTables::Locate(TXLTable *table, const QString &field, const QVariant &value)
{
    // Unfiltered, and read afresh when the table was already open.
    table->SetFiltered(false);
    const bool open = table->Active() ? table->Refresh() : table->Open();
    if (open) {
        table->First();
        if (table->Locate(field, value, true))
            return true;
    }
    table->Close();
    return false;
}

// Turning it on does nothing when already connected, and otherwise opens the last file again.
// Turning it off leaves the error text empty, so a wanted close does not look like a failure.
bool TXLMTables::SetConnected(bool on)
{
    if (on)
        return FConnected || Open(FFileName);
    // The file is let go of, as for the database tools that move it: the
    // check's own connection goes too (it runs again at the next open).
    FCheck.Stop();
    FCheckPending = false;
    CloseAllTables();
    Fail(QString());
    return true;
}

bool TXLMTables::ExecSQL(const QString &statement)
{
    return ExecSQL(statement, {});
}

bool TXLMTables::ExecSQL(const QString &statement, const QVariantList &binds)
{
    QString why;
    if (RunSQL(statement, binds, &why))
        return true;
    TXLTable::ReportError(QStringLiteral("DataMod::ExecSQL- %1 %2").arg(statement, why));
    return false;
}

// Waits for the checkpoint through TLiveWait, and falls back to a plain blocking wait when
// RunUntil returns false before the ticket is done. True only when the checkpointer says that all
// was copied.
bool TXLMTables::Checkpoint()
{
    if (!Mdb().isOpen())
        return false;
    ++FCheckpointsWaited;
    const uint64_t ticket = FCheckpointer.Request(FFileName, false);
    if (!TLiveWait::RunUntil([&] { return FCheckpointer.Done(ticket); }))
        FCheckpointer.Wait(ticket);
    return FCheckpointer.AllCopied();
}

bool TXLMTables::UseWalJournal(QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    // A file system without shared memory keeps the rollback journal, whose
    // commits must sync themselves.
    if (q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return true;
    q.finish();
    // In WAL mode a commit that does not sync is still whole after a crash or
    // a power cut; what it lacks until the checkpoint is only its durability.
    if (!q.exec(QStringLiteral("PRAGMA synchronous = NORMAL"))) {
        *error = q.lastError().text();
        return false;
    }
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        if (sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData()))
            // In place of SQLite's own checkpoints, which would run (and sync) here.
            sqlite3_wal_hook(
                connection,
                [](void *self, sqlite3 *, const char *, int) {
                    auto *tables = static_cast<TXLMTables *>(self);
                    tables->FCheckpointer.Request(tables->FFileName, true);
                    return SQLITE_OK;
                },
                this);
    return true;
}

// A negative FWriteFailedAt means that nothing is failing. Otherwise a retry is due after
// WriteRetryPeriod from the latest failure, or at once when RetryWritesNow asked for it.
bool TXLMTables::WriteRetryDue() const
{
    return FWriteFailedAt < 0.0 || FRetryNow || Utility::PeriodPassed(FWriteFailedAt, WriteRetryPeriod);
}

void TXLMTables::RetryWritesNow()
{
    // Due at once, and still failing until a write goes through (a stamp
    // moved back could read as no failure at all early in the clock).
    FRetryNow = FWriteFailedAt >= 0.0;
}

void TXLMTables::SetStatusLine(TXLStatusBar *line)
{
    FStatusLine = line;
}

// Only the first failure of a series is announced and sets the start time and reason. Later ones
// just renew the time, which puts the next retry off by a full period.
void TXLMTables::BufferedWriteFailed(const QString &reason)
{
    FRetryNow = false;
    if (FWriteFailedAt >= 0.0) {
        FWriteFailedAt = Utility::GetSeconds();
        return;
    }
    FWritesFailedSince = Utility::StampText();
    FWriteFailure = reason.trimmed().isEmpty() ? QStringLiteral("no reason given") : reason.trimmed();
    const QString text = QStringLiteral("The machine database can't be written (%1): the notes and run-log events are kept "
                                        "in memory and written as soon as it can. Make room on the disk of %2.")
                             .arg(FWriteFailure, QDir::toNativeSeparators(QFileInfo(FFileName).absolutePath()));
    if (FStatusLine)
        FStatusLine->SetText(text);
    // Shown in the error window, before the failing state holds back the
    // window for what follows from it; kept for the log when it can't take it.
    AddError(text);
    FWriteFailedAt = Utility::GetSeconds();
}

void TXLMTables::BufferedWriteSucceeded()
{
    FRetryNow = false;
    if (FWriteFailedAt < 0.0)
        return;
    // Reset before the message is added, the reverse of BufferedWriteFailed, since the failing
    // state holds back the error window.
    FWriteFailedAt = -1.0;
    const QString text = QStringLiteral("The machine database is written again since %1; it could not be written from %2 (%3). "
                                        "The notes and run-log events kept meanwhile are written.")
                             .arg(Utility::StampText(), FWritesFailedSince, FWriteFailure);
    if (FStatusLine)
        FStatusLine->SetText(text);
    AddError(text);
}

// Gives the reason to the caller instead of reporting it, so that DeleteExperiment can roll back
// before anything is logged. The values in binds fill the question marks in order, and why is set
// only on failure.
bool TXLMTables::RunSQL(const QString &statement, const QVariantList &binds, QString *why)
{
    WaitForCheck();
    QSqlDatabase db = Mdb();
    if (!db.isOpen()) {
        *why = QStringLiteral("database not open");
        return false;
    }
    QSqlQuery q(db);
    bool ok = q.prepare(statement);
    if (ok) {
        for (const QVariant &b : binds)
            q.addBindValue(b);
        ok = q.exec();
    }
    if (!ok)
        *why = q.lastError().text();
    return ok;
}

// Names can't be bound as values, so they are looked up in the schema and taken from there,
// quoted. RunLog and ExperimentNumber give DELETE FROM RunLog WHERE ExperimentNumber = ?, and an
// unknown name gives an empty string with the reason in why.
QString TXLMTables::DeleteStatement(const QString &table, const QString &field, QString *why) const
{
    const TTableDef *def = DBSchema::FindTable(table);
    const int index = def ? def->FieldIndex(field) : -1;
    if (index < 0) {
        *why = QStringLiteral("Table %1 Field %2: no such table or field").arg(table, field);
        return QString();
    }
    return QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(DBSchema::Quote(def->Name), DBSchema::Quote(def->Fields[index].Name));
}

bool TXLMTables::DeleteWhere(const QString &table, const QString &field, int id)
{
    QString why;
    const QString statement = DeleteStatement(table, field, &why);
    if (statement.isEmpty()) {
        TXLTable::ReportError(QStringLiteral("DataMod::DeleteWhere- ") + why);
        return false;
    }
    return ExecSQL(statement, {QVariant(id)});
}

bool TXLMTables::DeleteExperiment(int experimentNumber)
{
    QSqlDatabase db = Mdb();
    // SQLite refuses a transaction inside another. own is then false, and commit and rollback are
    // left to whoever began the outer one.
    const bool own = db.isOpen() && db.transaction();
    QString why;
    bool ok = true;
    for (const auto &t : ExperimentTables) {
        const QString statement = DeleteStatement(QString::fromLatin1(t[0]), QString::fromLatin1(t[1]), &why);
        if (statement.isEmpty() || !RunSQL(statement, {QVariant(experimentNumber)}, &why)) {
            why = QString::fromLatin1(t[0]) + QLatin1Char(' ') + why;
            ok = false;
            break;
        }
    }
    if (ok && own && !db.commit()) {
        why = db.lastError().text();
        ok = false;
    }
    if (ok)
        return true;
    if (own)
        db.rollback();
    // Logged only after the rollback, so that the log's own row is kept.
    TXLTable::ReportError(QStringLiteral("DataMod::DeleteExperiment- Experiment %1 was not deleted: %2").arg(experimentNumber).arg(why));
    return false;
}

void TXLMTables::CloseAllTables()
{
    for (TXLTable *t : FTableList)
        t->Close();
}

// Tells whether the stored version differs from the running program's. Any difference counts, so
// going back from 1.3 to 1.2 is a change too. With no row stored the previous version is empty,
// which differs from any version text.
bool TXLMTables::UpdateSoftwareVersion()
{
    const QString current = ProgramVersion();
    Versions->Close();
    SetTableFilter(Versions, QStringLiteral("WhatItem = 'OperatingSoftware'"));
    PreviousSoftwareVersion = Versions->IsEmpty() ? QString() : Versions->FieldByName(DBField::Versions::Version).AsString();
    ClearTableFilter(Versions);
    return current != PreviousSoftwareVersion;
}

bool TXLMTables::StoreSoftwareVersion(const QString &version)
{
    SetTableFilter(Versions, QStringLiteral("WhatItem = 'OperatingSoftware'"));
    bool ok;
    if (Versions->IsEmpty()) {
        ok = Versions->Append() && Versions->FieldByName(DBField::Versions::WhatItem).SetAsString(QStringLiteral("OperatingSoftware"));
    } else {
        ok = Versions->Edit();
    }
    // The chain stops at the first step that fails, so Post runs only on a complete row. Cancel
    // then drops the unfinished append or edit before the table is closed.
    ok = ok && Versions->FieldByName(DBField::Versions::Version).SetAsString(version) && Versions->Post();
    if (!ok)
        Versions->Cancel();
    ClearTableFilter(Versions);
    return ok;
}

void TXLMTables::RepairFloFocus()
{
    SetTableFilter(SystemDefinitions, QStringLiteral("String = 'FloFocus'"));
    const bool haveSystem = !SystemDefinitions->IsEmpty();
    // Read while the filter still holds the row, because the next call closes the table. The value
    // is used only when a row was found.
    const int system = SystemDefinitions->FieldByName(DBField::SystemDefinitions::SystemID).AsInteger();
    ClearTableFilter(SystemDefinitions);
    if (!haveSystem) {
        TXLTable::ReportError(QStringLiteral("DataMod::CheckDatabaseVersion- no system definition FloFocus, focus calibration not checked"));
        return;
    }
    // A slope of 2 with a calibration point of -250 becomes slope 1, range 0 to 8000, and 250 for
    // both calibration point and offset. As 1.0 is stored exactly, a later run sees the slope as
    // already set and leaves the row alone.
    SetTableFilter(StepperData, QStringLiteral("StepperType = %1").arg(system));
    // No row yet: the stepper writes its defaults when it first reads.
    if (!StepperData->IsEmpty() && StepperData->FieldByName(DBField::StepperData::Slope).AsFloat() != 1.0) {
        const double c = std::fabs(StepperData->FieldByName(DBField::StepperData::CalibrationPoint).AsFloat());
        if (StepperData->Edit()) {
            StepperData->FieldByName(DBField::StepperData::Slope).SetAsFloat(1.0);
            StepperData->FieldByName(DBField::StepperData::Minimum).SetAsFloat(0.0);
            StepperData->FieldByName(DBField::StepperData::Maximum).SetAsFloat(8000.0);
            StepperData->FieldByName(DBField::StepperData::CalibrationPoint).SetAsFloat(c);
            StepperData->FieldByName(DBField::StepperData::Offset).SetAsFloat(c);
            if (!StepperData->Post())
                StepperData->Cancel();
        }
    }
    ClearTableFilter(StepperData);
}

// True says that the version had changed, not that the update worked; FUpdateApplied holds that.
// The new version is stored only after a successful update, so a failed one still shows as a
// change next time. With no DatabaseUpdate set, the update counts as applied.
bool TXLMTables::CheckDatabaseVersion()
{
    if (!UpdateSoftwareVersion())
        return false;
    RepairFloFocus();
    const bool applied = DatabaseUpdate ? DatabaseUpdate() : true;
    FUpdateApplied = applied;
    if (applied)
        StoreSoftwareVersion(ProgramVersion());
    else
        TXLTable::ReportError(QStringLiteral("DataMod::CheckDatabaseVersion- the database update was not applied; it is tried again at the next start"));
    return true;
}
