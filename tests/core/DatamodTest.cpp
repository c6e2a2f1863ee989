/*
 * Exercises TXLMTables against real SQLite files: how it opens, refuses, filters, locates, posts,
 * deletes and upgrades a machine database. Tests of ordinary use share a fixture that opens a new
 * database in a temporary folder; tests of opening build their own files, because they need bad,
 * empty or read-only ones. Changes go in through the TXLTable datasets or raw SQL and are mostly
 * checked by SQL on the same connection, so a dataset that only looks right is caught. Captured
 * log texts are part of the contract: a refusal must leave a line, while a search that merely
 * finds nothing must not. Later parts cover experiment deletion as one unit and the version check
 * with its calibration repair.
 */
#include "LogCapture.h"

#include "core/DBSchema.h"
#include "core/DBSeed.h"
#include "core/DatabaseCheck.h"
#include "core/Datamod.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

// Gives each test its own folder and database, so keys and row counts start from the seeded state
// and no test depends on the one before it.
class DatamodTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here makes the test framework skip the test body, so the tests use Db
        // without checking it again. The path does not exist yet, which is why Open creates and
        // seeds a database.
        ASSERT_TRUE(Dir.isValid());
        File = Dir.filePath("MachineDB.sqlite");
        Db = std::make_unique<TXLMTables>();
        ASSERT_TRUE(Db->Open(File)) << Db->OpenError().toStdString();
    }

    int Count(const QString &sql)
    {
        // Runs outside the datasets, so it sees what the table holds and not what a dataset
        // remembers. It returns the first column of the first row, or -1 when there is no row; a
        // failed statement is also recorded as a test failure.
        QSqlQuery q(Db->Mdb());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    }
    bool Exec(const QString &sql)
    {
        // Reports failure only through its result. Where a test depends on the statement, the call
        // is wrapped in ASSERT_TRUE.
        QSqlQuery q(Db->Mdb());
        return q.exec(sql);
    }

    // Appends one note row.
    void AddNote(int experiment, int type, const QVariant &note)
    {
        // Assertions in this helper end the helper and not the calling test, so a failed append
        // shows up both here and in the counts that follow.
        TXLTable *t = Db->Notes;
        ASSERT_TRUE(t->Open());
        ASSERT_TRUE(t->Append());
        t->FieldByName("ExperimentNumber").SetAsInteger(experiment);
        t->FieldByName("NoteType").SetAsInteger(type);
        // A null variant leaves the field unassigned, while an empty string is assigned. The
        // filter test needs both kinds of row.
        if (!note.isNull())
            t->FieldByName("Note").SetValue(note);
        ASSERT_TRUE(t->Post()) << t->LastError().toStdString();
        Db->ClearTableFilter(t);
    }

    // The Note texts of the rows that pass the filter, in table order.
    QStringList NotesPassing(const QString &filter)
    {
        // The result of SetTableFilter is ignored: a refused filter leaves the table open and
        // empty, so the list is empty just as for a filter without matches. A caller that must
        // tell the two apart looks at the log.
        QStringList out;
        Db->SetTableFilter(Db->Notes, filter);
        for (Db->Notes->First(); !Db->Notes->Eof(); Db->Notes->Next())
            out << Db->Notes->FieldByName("Note").AsString();
        Db->ClearTableFilter(Db->Notes);
        return out;
    }

    // The order of the members matters. They are destroyed from the last to the first, so Db goes
    // before Dir removes the folder its file is in, and the log capture outlives both.
    TLogCapture Log;
    QTemporaryDir Dir;
    QString File;
    std::unique_ptr<TXLMTables> Db;
};

} // namespace

TEST_F(DatamodTest, FreshDatabaseHasEveryTableAndSeedRowAndASecondOpenAddsNone)
{
    EXPECT_TRUE(Db->CreatedNew());
    for (const TTableDef &t : DBSchema::Tables())
        EXPECT_EQ(Count(QString("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '%1'").arg(t.Name)), 1)
            << t.Name.toStdString();

    // Counts the seed rows of each table. A table without seed rows is absent here, and the lookup
    // with [] below then yields 0, so such a table has to be empty.
    std::map<QString, int> seeded;
    for (const TSeedRow &r : DBSeed::Rows())
        ++seeded[r.Table];
    // Reads through the fixture's Db at the time of the call, so the same lambda works again after
    // Db has been replaced by a second object.
    auto counts = [&] {
        std::map<QString, int> have;
        for (const TTableDef &t : DBSchema::Tables())
            have[t.Name] = Count("SELECT count(*) FROM " + DBSchema::Quote(t.Name));
        return have;
    };
    const auto before = counts();
    for (const TTableDef &t : DBSchema::Tables())
        EXPECT_EQ(before.at(t.Name), seeded[t.Name]) << t.Name.toStdString();

    // Rows the program relies on.
    EXPECT_EQ(Count("SELECT count(*) FROM Options"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM Versions WHERE WhatItem = 'OperatingSoftware'"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM Versions WHERE VersionID = 10"), 1);
    for (const char *name : {"Fluorescence", "Absorbance", "Rayleigh", "Schlieren", "Turbidity", "FloFocus",
                             "FloPositioner", "AbsPositioner", "AbsWavelength", "RayleighPositioner",
                             "SchlierenBar", "Vacuum"})
        EXPECT_EQ(Count(QString("SELECT count(*) FROM SystemDefinitions WHERE String = '%1'").arg(name)), 1) << name;
    for (const char *name : {"Present", "Get_Data", "High_SpeedAD", "Counter_Timer"})
        EXPECT_EQ(Count(QString("SELECT count(*) FROM FunctionDefinitions WHERE String = '%1'").arg(name)), 1) << name;
    EXPECT_EQ(Count("SELECT count(*) FROM CellTypes WHERE CellName IN ('Calibration', 'Unknown')"), 2);
    EXPECT_EQ(Count("SELECT count(*) FROM User WHERE UserID IN (1, 3, 4, 5, 6)"), 5);
    EXPECT_EQ(Count("SELECT count(*) FROM User WHERE Password <> '!'"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM AccessLevelDefinitions"), 5);

    // A new account continues after the seeded keys.
    ASSERT_TRUE(Db->Users->Open());
    // The seeded keys are 1, 3, 4, 5 and 6. The new row must get 7: the gap at 2 is not filled.
    // The row is deleted again below, or the comparison with the earlier counts would fail.
    ASSERT_TRUE(Db->Users->Append());
    Db->Users->FieldByName("UserName").SetAsString("New");
    Db->Users->FieldByName("ReadOnly").SetAsBoolean(false);
    ASSERT_TRUE(Db->Users->Post());
    EXPECT_EQ(Db->Users->FieldByName("UserID").AsInteger(), 7);
    Db->ClearTableFilter(Db->Users);
    Exec("DELETE FROM User WHERE UserID = 7");

    // Reset first, because assigning a new object directly would build it while the old one still
    // had the file open.
    Db.reset();
    Db = std::make_unique<TXLMTables>();
    ASSERT_TRUE(Db->Open(File)) << Db->OpenError().toStdString();
    EXPECT_FALSE(Db->CreatedNew());
    // Equal counts show that opening an existing file does not seed it a second time.
    EXPECT_EQ(counts(), before);
    QSqlQuery q(Db->Mdb());
    ASSERT_TRUE(q.exec("PRAGMA journal_mode") && q.next());
    EXPECT_EQ(q.value(0).toString(), "wal");
}

TEST(DatamodOpen, FileThatIsNotAMachineDatabaseIsLeftUnchanged)
{
    TLogCapture log;
    QTemporaryDir dir;
    const QString junk = dir.filePath("junk.sqlite");
    {
        // The text is 31 bytes long, so the file has 6200 bytes. It cannot be taken for an empty
        // file, which Open handles differently.
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("This is not a database at all.\n").repeated(200));
    }
    // A SQLite file of some other program.
    const QString other = dir.filePath("other.sqlite");
    {
        // A connection name of its own keeps this apart from the connection under test. The inner
        // scope destroys db before removeDatabase is called, since Qt complains about removing a
        // connection that is still referred to.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other");
        db.setDatabaseName(other);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("CREATE TABLE Foo (x INTEGER)");
        QSqlQuery(db).exec("INSERT INTO Foo VALUES (1)");
        db.close();
    }
    QSqlDatabase::removeDatabase("other");

    for (const QString &file : {junk, other}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The whole content is kept for comparison after the attempt, because a changed header or
        // journal mode would not alter the size.
        const QByteArray before = f.readAll();
        f.close();

        TXLMTables db;
        EXPECT_FALSE(db.Open(file));
        EXPECT_FALSE(db.Connected());
        EXPECT_TRUE(db.OpenError().contains(file)) << db.OpenError().toStdString();
        EXPECT_TRUE(db.OpenError().contains("left unchanged")) << db.OpenError().toStdString();

        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        // SQLite creates these two side files in WAL mode. Finding one would mean the refused file
        // had been worked on, even if its own bytes were the same.
        EXPECT_FALSE(QFile::exists(file + "-wal"));
        EXPECT_FALSE(QFile::exists(file + "-shm"));
        // Nothing reads from the failed connection.
        db.SetTableFilter(db.Options, "");
        EXPECT_TRUE(db.Options->IsEmpty());
    }
}

// A machine database the program can't write, whose tables lack a column of
// the schema, or with a damaged page, is refused at the start and left as it
// is. The damage is found by the check beside the start-up: a write asked for
// meanwhile waits for it and is refused.
TEST(DatamodOpen, ReadOnlyIncompleteOrDamagedDatabaseIsRefused)
{
    TLogCapture log;
    QTemporaryDir dir;
    // Name serves as trace text and as file name, Expected is a piece of the message that
    // OpenError must contain, and Spoil alters a finished database on disk before it is opened
    // again.
    const struct {
        const char *Name, *Expected;
        std::function<void(const QString &)> Spoil;
    } cases[] = {
        {"read-only", "cannot be written",
         [](const QString &file) {
             // A write version above 2 in the header: SQLite itself then
             // opens the file read-only, whoever runs the program.
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.seek(18));
             ASSERT_EQ(f.write(QByteArray(1, char(3))), 1);
         }},
        {"a column missing", "Options (DwellOffset)",
         [](const QString &file) {
             QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "spoil");
             db.setDatabaseName(file);
             ASSERT_TRUE(db.open());
             ASSERT_TRUE(QSqlQuery(db).exec("ALTER TABLE Options DROP COLUMN DwellOffset"));
             db.close();
         }},
        {"a damaged page", "is damaged",
         [](const QString &file) {
             // One page of a table overwritten, the schema and header intact:
             // every check of the tables passes, reading the rows does not.
             int page = 0, pageSize = 0;
             {
                 QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "spoil");
                 db.setDatabaseName(file);
                 ASSERT_TRUE(db.open());
                 QSqlQuery q(db);
                 // The root page is the first page of the table's tree. Overwriting that one
                 // guarantees that reading Options meets the damage.
                 ASSERT_TRUE(q.exec("SELECT rootpage FROM sqlite_master WHERE name = 'Options'") && q.next());
                 page = q.value(0).toInt();
                 ASSERT_TRUE(q.exec("PRAGMA page_size") && q.next());
                 pageSize = q.value(0).toInt();
                 db.close();
             }
             // Page 1 holds the file header and the schema. Damage there would be noticed on
             // opening, which is a different case from the one wanted here.
             ASSERT_GT(page, 1);
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // SQLite numbers pages from 1, so page 5 of 4096 bytes starts at 4 * 4096 = 16384.
             // The cast keeps the product from being computed in int.
             ASSERT_TRUE(f.seek(qint64(page - 1) * pageSize));
             ASSERT_EQ(f.write(QByteArray(pageSize, char(0x5a))), pageSize);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = dir.filePath(QString::fromLatin1(c.Name) + ".sqlite");
        {
            // The scope ends this object before the file is spoiled, so the bytes are changed with
            // no connection of its own still at work on them.
            TXLMTables fresh;
            ASSERT_TRUE(fresh.Open(file)) << fresh.OpenError().toStdString();
        }
        c.Spoil(file);
        // Done here and not in Spoil, where the QSqlDatabase object still exists until the lambda
        // returns. For the read-only case no such connection was added, and the call does nothing.
        QSqlDatabase::removeDatabase("spoil");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();

        TXLMTables db;
        // Both start with the opposite of what the damaged case expects, so the test passes only
        // if the signal really arrives and carries false. The connection is made before Open, so
        // an early signal is not missed.
        bool ended = false, sound = true;
        QObject::connect(&db, &TXLMTables::CheckEnded, [&](bool passed) {
            ended = true;
            sound = passed;
        });
        const bool damaged = QLatin1String(c.Name) == QLatin1String("a damaged page");
        // Damage inside a page is the one case Open itself lets through, because the check is
        // still running. The other two are refused at once, so no check result is expected from
        // them.
        EXPECT_EQ(db.Open(file), damaged);
        if (damaged) {
            // The write must not slip in before the verdict. It returns false, and the byte
            // comparison at the end confirms that LastMethod was not changed on disk.
            EXPECT_FALSE(db.ExecSQL("UPDATE Options SET LastMethod = 7"));
            EXPECT_FALSE(db.WaitForCheck());
            EXPECT_TRUE(ended);
            EXPECT_FALSE(sound);
        }
        // From here on the three cases must look alike: disconnected, with a reason, and with the
        // file as it was. For the damaged one this holds only once WaitForCheck has returned.
        EXPECT_FALSE(db.Connected());
        EXPECT_TRUE(db.OpenError().contains(QLatin1String(c.Expected))) << db.OpenError().toStdString();
        EXPECT_TRUE(db.OpenError().contains("left unchanged")) << db.OpenError().toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
}

// The check says a file is sound only when SQLite's check says so: one that
// cannot run at all (here a check of a table the file lacks) or cannot
// open the file gives its reason, and a damaged page is named.
TEST(DatamodOpen, TheQuickCheckPassesOnlyWhatItFoundSound)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("MachineDB.sqlite");
    {
        TXLMTables fresh;
        ASSERT_TRUE(fresh.Open(file)) << fresh.OpenError().toStdString();
    }
    // An empty string is the result for a sound file; other outcomes return a text with the
    // reason.
    EXPECT_EQ(TDatabaseCheck::Run(file), QString());
    // The third argument replaces the statement that is run. The null pointer means there is no
    // stop flag to watch.
    EXPECT_TRUE(TDatabaseCheck::Run(file, nullptr, "PRAGMA quick_check(NoSuchTable)").contains("could not run"));
    EXPECT_TRUE(TDatabaseCheck::Run(dir.filePath("none.sqlite")).contains("could not open"));
    QFile junk(dir.filePath("junk.sqlite"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    // Only some reason is required here, as the test does not fix at which step 4096 bytes of 'x'
    // are rejected.
    EXPECT_FALSE(TDatabaseCheck::Run(junk.fileName()).isEmpty());
    // Stopped before its end, it has not passed.
    std::atomic<bool> stop{true};
    // The flag is set before the call, so the outcome does not depend on how fast the check runs.
    // A stopped check must return a text, or a half-read file would count as sound.
    EXPECT_FALSE(TDatabaseCheck::Run(file, &stop).isEmpty());
}

// A zero-length file is no first start: it is kept aside, renamed, a new
// database is made in its place, and the open says so.
TEST(DatamodOpen, AnEmptyFileIsKeptAsideAndSaid)
{
    TLogCapture log;
    QTemporaryDir dir;
    const QString file = dir.filePath("MachineDB.sqlite");
    {
        // Opening for writing creates the file with no bytes, and the end of the scope closes it
        // before the database is opened.
        QFile empty(file);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    TXLMTables db;
    ASSERT_TRUE(db.Open(file)) << db.OpenError().toStdString();
    EXPECT_TRUE(db.CreatedNew());
    EXPECT_TRUE(db.WaitForCheck());
    // The part of the name after "empty-" is not fixed, so the renamed file is found by pattern.
    // Exactly one may exist, and its size of 0 below shows it is the original and not a copy of
    // the new database.
    const QStringList aside = QDir(dir.path()).entryList({"MachineDB.sqlite.empty-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(dir.filePath(aside[0])).size(), 0);
    EXPECT_TRUE(db.OpenNotice().contains("was an empty file")) << db.OpenNotice().toStdString();
    EXPECT_TRUE(db.OpenNotice().contains(aside[0])) << db.OpenNotice().toStdString();
    EXPECT_GT(QFileInfo(file).size(), 0);

    // A second object opens the same file while the first is still connected. It finds a normal
    // database, so the notice belongs to the open that did the renaming and is not repeated.
    TXLMTables again;
    ASSERT_TRUE(again.Open(file));
    EXPECT_TRUE(again.OpenNotice().isEmpty());
}

// A machine database in a folder that refuses every write (a read-only
// file system) is reported as such, not as a file that is no database.
TEST(DatamodOpen, ReadOnlyFolderIsReportedAsAFolderThatCantBeWritten)
{
    TLogCapture log;
    TReadOnlyFolder folder;
    if (!folder.Available())
        GTEST_SKIP() << "no right to mount a file system here";
    const QString file = folder.Path() + "/MachineDB.sqlite";
    {
        // The database has to be made while the folder still accepts writes, and this object must
        // be gone before the folder is switched to read-only.
        TXLMTables fresh;
        ASSERT_TRUE(fresh.Open(file)) << fresh.OpenError().toStdString();
    }
    ASSERT_TRUE(folder.MakeReadOnly());

    TXLMTables db;
    EXPECT_FALSE(db.Open(file));
    EXPECT_FALSE(db.Connected());
    EXPECT_TRUE(db.OpenError().contains("is in a folder that can't be written (Read-only file system)"))
        << db.OpenError().toStdString();
    // The refusal must name the folder as the cause. Calling a sound database "not a database"
    // could lead a user to throw it away.
    EXPECT_FALSE(db.OpenError().contains("is not a database")) << db.OpenError().toStdString();
    EXPECT_TRUE(db.OpenError().contains("left unchanged")) << db.OpenError().toStdString();
}

TEST(DatamodOpen, DefaultFileIsInTheMachineFolder)
{
    TLogCapture log;
    TXLMTables db;
    ASSERT_TRUE(db.Open()) << db.OpenError().toStdString();
    EXPECT_TRUE(db.DatabaseFile().endsWith("/MachineDB.sqlite"));
    EXPECT_TRUE(QFile::exists(db.DatabaseFile()));
    EXPECT_EQ(db.Mdb().connectionName(), "MachineDB");

    // Disconnecting closes every dataset; reconnecting opens the same file.
    ASSERT_TRUE(db.LocateTableEntry(db.Users, "UserID", 1));
    EXPECT_TRUE(db.SetConnected(false));
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(db.Users->Active());
    EXPECT_TRUE(db.SetConnected(true));
    // False whether or not the first Open had to create the file, since the reconnect finds it in
    // place.
    EXPECT_FALSE(db.CreatedNew());
    EXPECT_TRUE(db.LocateTableEntry(db.Users, "UserID", 1));
}

TEST_F(DatamodTest, FilterSelectsExactlyTheMatchingRows)
{
    // The rows are near misses of each other: same text start with another experiment, another
    // note type or another case, and "100% done_now" beside "100x done" to expose wildcard
    // characters.
    AddNote(1, 8, "Channel A: first");
    AddNote(1, 8, "Channel B: second");
    AddNote(1, 9, "channel a: lower case");
    AddNote(2, 8, "Channel A: other experiment");
    AddNote(1, 7, "100% done_now");
    AddNote(1, 7, "100x done");
    AddNote(1, 7, "O'Brien's; note -- here");
    AddNote(1, 7, QVariant()); // never assigned
    AddNote(1, 7, "");
    AddNote(1, 7, "42");

    // Expected lists the texts in table order, so a filter that finds the right rows in another
    // order fails too.
    struct TCase
    {
        const char *Filter;
        QStringList Expected;
    };
    // A star at the end of a quoted value asks for a prefix, and a doubled quote stands for one
    // quote. With SQL's LIKE, '100_*' would match both "100% done_now" and "100x done"; here it
    // matches neither. The value ''' OR 1=1 --*' is just the prefix ' OR 1=1 --, which no note
    // has. Quoting does not decide the type: 42 finds the text "42" and '9' finds the number 9.
    const QList<TCase> cases = {
        {"ExperimentNumber = 2", {"Channel A: other experiment"}},
        {"ExperimentNumber = 1 AND NoteType = 8", {"Channel A: first", "Channel B: second"}},
        {"ExperimentNumber = 1 AND Note = 'Channel A*'", {"Channel A: first"}},
        {"NoteType = 8 AND Note = 'Channel A*'", {"Channel A: first", "Channel A: other experiment"}},
        // A prefix is exact: no case folding, and % and _ are plain characters.
        {"Note = 'channel a*'", {"channel a: lower case"}},
        {"Note = '100%*'", {"100% done_now"}},
        {"Note = '100_*'", {}},
        {"Note = '100% done_*'", {"100% done_now"}},
        {"Note = '%*'", {}},
        {"Note = 'O''Brien''s;*'", {"O'Brien's; note -- here"}},
        {"Note = 'O''Brien''s; note -- here'", {"O'Brien's; note -- here"}},
        {"Note = ''' OR 1=1 --*'", {}},
        // Equality is exact too.
        {"Note = 'Channel A'", {}},
        {"Note = 'CHANNEL A: FIRST'", {}},
        // An empty text matches the rows that hold none.
        {"NoteType = 7 AND Note = ''", {"", ""}},
        {"NoteType = 99", {}},
        {"notetype = 9", {"channel a: lower case"}},
        {"Note = 42", {"42"}},
        {"NoteType = '9'", {"channel a: lower case"}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(NotesPassing(c.Filter), c.Expected) << c.Filter;
    // An empty log proves that the filters with no expected rows were accepted and found nothing,
    // rather than being refused.
    EXPECT_TRUE(Log.Texts.isEmpty()) << Log.Texts.join('\n').toStdString();
}

TEST_F(DatamodTest, RefusedFilterIsLoggedAndLeavesTheTableOpenAndEmpty)
{
    AddNote(5, 7, "kept");
    // Four ways to be refused: an unknown field, a second statement, an OR, and a quote that is
    // not closed. Each would do harm or show too much if the text were passed on to SQL as it is.
    const QStringList refused = {"Bogus = 1", "ExperimentNumber = 5; DELETE FROM ExperimentNotes",
                                 "ExperimentNumber = 5 OR 1 = 1", "Note = 'unterminated"};
    for (const QString &filter : refused) {
        Log.Texts.clear();
        // A good filter first, so that stale rows would show.
        ASSERT_TRUE(Db->SetTableFilter(Db->Notes, "ExperimentNumber = 5"));
        ASSERT_FALSE(Db->Notes->IsEmpty());
        EXPECT_FALSE(Db->SetTableFilter(Db->Notes, filter));
        // The table stays open with no current row, and its fields read as "" and 0. A caller that
        // ignores the result therefore sees no rows, and not the row of the earlier filter.
        EXPECT_TRUE(Db->Notes->Active());
        EXPECT_TRUE(Db->Notes->IsEmpty());
        EXPECT_TRUE(Db->Notes->Eof());
        EXPECT_EQ(Db->Notes->FieldByName("Note").AsString(), "");
        EXPECT_EQ(Db->Notes->FieldByName("ExperimentNumber").AsInteger(), 0);
        EXPECT_EQ(Log.Matching("DataMod::SetTableFilter- Table Notes Filter " + filter).size(), 1) << filter.toStdString();
        Db->ClearTableFilter(Db->Notes);
        EXPECT_FALSE(Db->Notes->Active());
    }
    // The note is still there, so the DELETE hidden in one of the filters was not run.
    EXPECT_EQ(Count("SELECT count(*) FROM ExperimentNotes"), 1);
}

TEST_F(DatamodTest, EmptyResultReadsEmptyValuesAndSecondFilterReplacesFirst)
{
    AddNote(3, 7, "three");
    AddNote(4, 7, "four");
    EXPECT_TRUE(Db->SetTableFilter(Db->Notes, "ExperimentNumber = 3"));
    // The second filter takes the place of the first. Joined together, 3 and 4 could not both hold
    // and the count would be 0, not 1.
    EXPECT_TRUE(Db->SetTableFilter(Db->Notes, "ExperimentNumber = 4", true));
    EXPECT_EQ(Db->Notes->RecordCount(), 1);
    EXPECT_EQ(Db->Notes->FieldByName("Note").AsString(), "four");
    EXPECT_TRUE(Db->SetTableFilter(Db->Notes, "ExperimentNumber = 77"));
    EXPECT_TRUE(Db->Notes->Active());
    EXPECT_TRUE(Db->Notes->IsEmpty());
    EXPECT_EQ(Db->Notes->FieldByName("Note").AsString(), "");
    EXPECT_EQ(Db->Notes->FieldByName("NoteType").AsInteger(), 0);
    EXPECT_EQ(Db->SetTableFilter(Db->StepperData, "StepperType = 77"), true);
    // Numbers, text and flags of an empty result read as 0, "" and false, so callers can read a
    // field without testing IsEmpty first.
    EXPECT_EQ(Db->StepperData->FieldByName("Slope").AsFloat(), 0.0);
    EXPECT_TRUE(Db->SetTableFilter(Db->Setup, "SetupID = 77"));
    EXPECT_FALSE(Db->Setup->FieldByName("UseAGC").AsBoolean());
    // Editing an empty result adds a row.
    ASSERT_TRUE(Db->Setup->Edit());
    EXPECT_EQ(Db->Setup->State(), TXLTable::dsInsert);
    Db->Setup->FieldByName("UseAGC").SetAsBoolean(true);
    ASSERT_TRUE(Db->Setup->Post());
    // The posted row stays current although the test did not give it the SetupID 77 the filter
    // asks for.
    EXPECT_TRUE(Db->Setup->FieldByName("UseAGC").AsBoolean());
    EXPECT_EQ(Count("SELECT count(*) FROM Setup WHERE UseAGC = 1"), 1);
    Db->CloseAllTables();
    for (TXLTable *t : Db->AllTables())
        EXPECT_FALSE(t->Active()) << t->Name().toStdString();
}

// The last row of a growing table, or the rows of one key, read alone: the
// dataset holds those rows only, and an edit of them reaches the table.
TEST_F(DatamodTest, TheLastRowOrTheRowsOfOneKeyAreReadAlone)
{
    // Makes Run 1 to Run 500 with UserID i % 3. 500 % 3 is 2 and 499 % 3 is 1, so the last row is
    // Run 500 without a filter and Run 499 for UserID = 1.
    ASSERT_TRUE(Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                     "INSERT INTO Experiment (ExperimentName, UserID) SELECT 'Run ' || i, i % 3 FROM n"));
    TXLTable *t = Db->Experiments;
    ASSERT_TRUE(t->OpenLast());
    EXPECT_EQ(t->RecordCount(), 1);
    EXPECT_EQ(t->FieldByName("ExperimentName").AsString(), "Run 500");
    t->SetFilter("UserID = 1");
    t->SetFiltered(true);
    // OpenLast respects the active filter: it gives the last matching row, not the last row of the
    // table tested against the filter, which would be empty here.
    ASSERT_TRUE(t->OpenLast());
    EXPECT_EQ(t->RecordCount(), 1);
    EXPECT_EQ(t->FieldByName("ExperimentName").AsString(), "Run 499");
    Db->ClearTableFilter(t);

    ASSERT_TRUE(t->OpenOn("ExperimentName", "run 250")); // text ignores case
    EXPECT_EQ(t->RecordCount(), 1);
    const int number = t->FieldByName("ExperimentNumber").AsInteger();
    ASSERT_TRUE(t->Edit() && t->FieldByName("ExperimentName").SetAsString("Renamed") && t->Post());
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Experiment WHERE ExperimentName = 'Renamed' AND ExperimentNumber = %1").arg(number)), 1);
    ASSERT_TRUE(t->OpenOn("ExperimentNumber", number));
    EXPECT_EQ(t->FieldByName("ExperimentName").AsString(), "Renamed");
    // An edit that changes nothing writes nothing (a start-up's such edits
    // need not wait for the database's check).
    const int changes = Count("SELECT total_changes()");
    ASSERT_TRUE(t->Edit() && t->FieldByName("ExperimentName").SetAsString("Renamed") && t->Post());
    // total_changes() counts the rows changed on this connection since it was opened, so even an
    // update that writes back the same value would raise it. Count works only because it uses the
    // connection of the dataset.
    EXPECT_EQ(Count("SELECT total_changes()"), changes);
    // A key that is not found returns false and leaves the table closed. This differs from
    // OpenLast on an empty table below, which succeeds and leaves an open, empty dataset.
    EXPECT_FALSE(t->OpenOn("ExperimentNumber", 100000));
    EXPECT_FALSE(t->Active());
    EXPECT_FALSE(t->OpenOn("NoSuchField", 1));

    ASSERT_TRUE(Exec("DELETE FROM Experiment"));
    ASSERT_TRUE(t->OpenLast());
    EXPECT_TRUE(t->IsEmpty());
    t->Close();
}

TEST_F(DatamodTest, LocateFindsByIntegerTextAndCompositeKeys)
{
    EXPECT_TRUE(Db->LocateTableEntry(Db->Users, "UserID", 4));
    EXPECT_TRUE(Db->Users->Active());
    EXPECT_EQ(Db->Users->FieldByName("UserName").AsString(), "Service");
    // Locate ignores the case of text, while a filter on the same kind of field is exact. Swapping
    // one for the other changes which rows are found.
    EXPECT_TRUE(Db->LocateTableEntry(Db->Users, "UserName", QString("rEmOtE")));
    EXPECT_EQ(Db->Users->FieldByName("UserID").AsInteger(), 5);

    Log.Texts.clear();
    // Key 2 is missing from the seeded users. Not finding it is a normal answer, so nothing is
    // logged, but the table is left closed. An unknown field is a mistake in the call and is
    // logged.
    EXPECT_FALSE(Db->LocateTableEntry(Db->Users, "UserID", 2));
    EXPECT_FALSE(Db->Users->Active());
    EXPECT_TRUE(Log.Texts.isEmpty());
    EXPECT_FALSE(Db->LocateTableEntry(Db->Users, "NoSuchField", 1));
    EXPECT_EQ(Log.Matching("DataMod::LocateTableEntry- Table Users Field NoSuchField Value 1").size(), 1);

    // Locate ignores a filter left on the table.
    EXPECT_TRUE(Db->SetTableFilter(Db->Users, "AccessID = 3"));
    EXPECT_TRUE(Db->LocateTableEntry(Db->Users, "UserID", 6));
    Db->ClearTableFilter(Db->Users);

    TXLTable *g = Db->FloGains;
    ASSERT_TRUE(g->Open());
    // Gain is 10 * cell + w, which differs for each of the six rows. Cell 2 with index 1 gives 21,
    // so the value read below tells exactly which row was found.
    for (int cell = 0; cell < 3; ++cell)
        for (int w = 0; w < 2; ++w) {
            ASSERT_TRUE(g->Append());
            g->FieldByName("ExperimentID").SetAsInteger(9);
            g->FieldByName("CellNumber").SetAsInteger(cell);
            g->FieldByName("WavelengthIndex").SetAsInteger(w);
            g->FieldByName("Gain").SetAsInteger(10 * cell + w);
            ASSERT_TRUE(g->Post());
        }
    g->First();
    ASSERT_TRUE(g->Locate("ExperimentID;CellNumber;WavelengthIndex", {9, 2, 1}));
    EXPECT_EQ(g->FieldByName("Gain").AsInteger(), 21);
    EXPECT_FALSE(g->Locate("ExperimentID;CellNumber;WavelengthIndex", {9, 3, 0}));
    // Two fields with one value must fail. Matching on the first field alone would return a row of
    // experiment 9 that was not asked for.
    EXPECT_FALSE(g->Locate("ExperimentID;CellNumber", QVariantList{9}));
    Db->ClearTableFilter(g);
}

TEST_F(DatamodTest, PostCutsLongTextAndRefusesAnUnassignedFlag)
{
    TXLTable *e = Db->ErrorLogTable;
    ASSERT_TRUE(e->Open());
    ASSERT_TRUE(e->Append());
    e->FieldByName("Error").SetAsString(QString(300, 'x'));
    e->FieldByName("ExperimentID").SetAsInteger(1);
    ASSERT_TRUE(e->Post());
    // The dataset shows the cut text straight after Post, without being read again, and the SQL
    // count below confirms the same 240 characters in the table.
    EXPECT_EQ(e->FieldByName("Error").AsString(), QString(240, 'x'));
    EXPECT_GT(e->FieldByName("ErrorIndex").AsInteger(), 0);
    Db->ClearTableFilter(e);
    EXPECT_EQ(Count("SELECT length(Error) FROM ErrorLog"), 240);

    // The widened fields keep a long path.
    const QString path = "/home/labuser/Documents/ZEV Data/Administrator/121824/235301/and/more";
    ASSERT_TRUE(Db->Experiments->Open());
    ASSERT_TRUE(Db->Experiments->Append());
    Db->Experiments->FieldByName("DataPath").SetAsString(path);
    ASSERT_TRUE(Db->Experiments->Post());
    // The path has 69 characters and must come back whole, as a shortened path would point to
    // another folder.
    EXPECT_EQ(Db->Experiments->FieldByName("DataPath").AsString(), path);
    Db->ClearTableFilter(Db->Experiments);

    Log.Texts.clear();
    TXLTable *m = Db->Methods;
    ASSERT_TRUE(m->Open());
    ASSERT_TRUE(m->Append());
    m->FieldByName("MethodName").SetAsString("No flags");
    EXPECT_FALSE(m->Post());
    // A failed Post keeps the record in insert state, so the caller can assign what is missing and
    // post again, or give it up with Cancel as here.
    EXPECT_EQ(m->State(), TXLTable::dsInsert);
    EXPECT_EQ(Log.Matching("XLTable::Post- Table Methods").size(), 1);
    m->Cancel();
    Db->ClearTableFilter(m);
    EXPECT_EQ(Count("SELECT count(*) FROM Method"), 0);
}

TEST_F(DatamodTest, EditingEachRowOfAFilterReachesEveryRow)
{
    // Rows that leave their own filter when edited, as when a data path moves.
    for (int i = 0; i < 3; ++i)
        AddNote(11, 7, "old");
    Db->SetTableFilter(Db->Notes, "Note = 'old'");
    int edited = 0;
    // Each Post makes the row stop matching "Note = 'old'". If the dataset dropped it at once, the
    // second row would move to the first place, Next would go on to the third, and only two rows
    // would be edited. The rows must therefore stay in the dataset until the filter is set again.
    for (Db->Notes->First(); !Db->Notes->Eof(); Db->Notes->Next()) {
        ASSERT_TRUE(Db->Notes->Edit());
        Db->Notes->FieldByName("Note").SetAsString("new");
        ASSERT_TRUE(Db->Notes->Post());
        ++edited;
    }
    EXPECT_EQ(edited, 3);
    EXPECT_EQ(Count("SELECT count(*) FROM ExperimentNotes WHERE Note = 'new'"), 3);

    // Backwards, and deleting the current row.
    Db->Notes->Last();
    // RecNo counts from 0, so the last of three rows is 2.
    EXPECT_EQ(Db->Notes->RecNo(), 2);
    Db->Notes->Prior();
    EXPECT_EQ(Db->Notes->RecNo(), 1);
    ASSERT_TRUE(Db->Notes->Delete());
    EXPECT_EQ(Db->Notes->RecordCount(), 2);
    Db->ClearTableFilter(Db->Notes);
    EXPECT_EQ(Count("SELECT count(*) FROM ExperimentNotes"), 2);
}

TEST_F(DatamodTest, DeletedLastKeyIsNotReused)
{
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Db->Experiments->Open());
        ASSERT_TRUE(Db->Experiments->Append());
        Db->Experiments->FieldByName("ExperimentName").SetAsString("e");
        ASSERT_TRUE(Db->Experiments->Post());
        Db->ClearTableFilter(Db->Experiments);
    }
    // The two experiments got keys 1 and 2. After deleting 2, SQLite's plain rule of highest key
    // plus one would hand out 2 again; the expected 3 keeps leftovers of the old experiment from
    // attaching to a new one.
    ASSERT_TRUE(Db->DeleteWhere("Experiment", "ExperimentNumber", 2));
    ASSERT_TRUE(Db->Experiments->Open());
    ASSERT_TRUE(Db->Experiments->Append());
    ASSERT_TRUE(Db->Experiments->Post());
    EXPECT_EQ(Db->Experiments->FieldByName("ExperimentNumber").AsInteger(), 3);
    Db->ClearTableFilter(Db->Experiments);
}

namespace {

// One row of experiment n in each table that holds experiment rows.
void AddExperimentRows(TXLMTables &db, int n)
{
    // These are dataset names, which are not always the SQL names: Notes stands for
    // ExperimentNotes, ExperimentalIncrements for ExperimentalRadialIncrement and ErrorLogTable
    // for ErrorLog. The second entry is the field that holds the experiment number, which varies
    // too.
    const QList<QPair<QString, QString>> tables = {
        {"FloGains", "ExperimentID"},           {"AbsGains", "ExperimentID"},
        {"ExperimentalAveraging", "ExperimentIndex"}, {"ExperimentalIncrements", "ExperimentIndex"},
        {"Notes", "ExperimentNumber"},          {"RunLog", "ExperimentNumber"},
        {"ErrorLogTable", "ExperimentID"},
    };
    for (const auto &t : tables) {
        TXLTable *table = db.TableByName(t.first);
        ASSERT_NE(table, nullptr);
        ASSERT_TRUE(table->Open());
        ASSERT_TRUE(table->Append());
        table->FieldByName(t.second).SetAsInteger(n);
        ASSERT_TRUE(table->Post()) << table->LastError().toStdString();
        db.ClearTableFilter(table);
    }
    // The Experiment row is written by SQL so that its key can be set to n; the other tables take
    // n in an ordinary field.
    QSqlQuery q(db.Mdb());
    ASSERT_TRUE(q.exec(QString("INSERT INTO Experiment (ExperimentNumber, ExperimentName) VALUES (%1, 'x')").arg(n)));
}

// The same seven tables under their SQL names, plus Experiment itself. A table added to one list
// has to be added to the other, or the total of 8 below no longer fits.
const char *const ExperimentTables[][2] = {
    {"FloGains", "ExperimentID"},          {"AbsGains", "ExperimentID"},
    {"ExperimentalAveraging", "ExperimentIndex"}, {"ExperimentalRadialIncrement", "ExperimentIndex"},
    {"ExperimentNotes", "ExperimentNumber"}, {"RunLog", "ExperimentNumber"},
    {"ErrorLog", "ExperimentID"},          {"Experiment", "ExperimentNumber"},
};

} // namespace

TEST_F(DatamodTest, DeleteExperimentRemovesAllItsRowsAndNoOthers)
{
    AddExperimentRows(*Db, 4);
    AddExperimentRows(*Db, 5);
    // Checks that no table holds more than one row of the experiment. Only then does a total of 8
    // mean one row in each of the eight tables, and not two in one and none in another.
    auto rows = [&](int n) {
        int total = 0;
        for (const auto &t : ExperimentTables) {
            const int c = Count(QString("SELECT count(*) FROM %1 WHERE %2 = %3").arg(t[0], t[1]).arg(n));
            EXPECT_LE(c, 1) << t[0];
            total += c;
        }
        return total;
    };
    ASSERT_EQ(rows(4), 8);
    ASSERT_EQ(rows(5), 8);
    EXPECT_TRUE(Db->DeleteExperiment(4));
    EXPECT_EQ(rows(4), 0);
    EXPECT_EQ(rows(5), 8);
    // An experiment without rows deletes nothing and fails nothing.
    EXPECT_TRUE(Db->DeleteExperiment(4));
    EXPECT_TRUE(Log.Texts.isEmpty()) << Log.Texts.join('\n').toStdString();

    // A failure on the last table undoes the deletions before it.
    ASSERT_TRUE(Exec("CREATE TRIGGER KeepExperiment BEFORE DELETE ON Experiment BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    // The trigger refuses the deletion from Experiment after the other tables have been handled.
    // The total must still be 8, so the deletions have to run in one transaction.
    EXPECT_FALSE(Db->DeleteExperiment(5));
    EXPECT_EQ(rows(5), 8);
    EXPECT_EQ(Log.Matching("DataMod::DeleteExperiment- Experiment 5 was not deleted: Experiment").size(), 1);
    // One failure gives one log line, so the step that failed does not log it a second time beside
    // DeleteExperiment.
    EXPECT_EQ(Log.Texts.size(), 1);
}

TEST_F(DatamodTest, DeleteWhereAndExecSQLReportFailure)
{
    AddNote(6, 7, "six");
    struct TCase
    {
        const char *Table;
        const char *Field;
    };
    // An unknown field, an unknown table, and SQL placed in either name. With the last one pasted
    // into a statement, "OR 1" would delete the notes of all experiments, so names must be known
    // ones before they are used.
    for (const TCase &c : {TCase{"ExperimentNotes", "Bogus"}, TCase{"Nothing", "ExperimentNumber"},
                           TCase{"ExperimentNotes; DROP TABLE User", "ExperimentNumber"},
                           TCase{"ExperimentNotes", "ExperimentNumber = 6 OR 1"}}) {
        Log.Texts.clear();
        EXPECT_FALSE(Db->DeleteWhere(c.Table, c.Field, 6)) << c.Table << " " << c.Field;
        EXPECT_EQ(Log.Matching("DataMod::DeleteWhere- ").size(), 1);
    }
    EXPECT_EQ(Count("SELECT count(*) FROM ExperimentNotes"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM User"), 5);
    // Table and field names ignore case, as the database's do.
    EXPECT_TRUE(Db->DeleteWhere("experimentnotes", "experimentnumber", 6));
    EXPECT_EQ(Count("SELECT count(*) FROM ExperimentNotes"), 0);

    Log.Texts.clear();
    EXPECT_FALSE(Db->ExecSQL("DELETE FROM NoSuchTable"));
    EXPECT_EQ(Log.Matching("DataMod::ExecSQL- DELETE FROM NoSuchTable").size(), 1);
    // No row has ExperimentID 3. Deleting nothing still counts as success; only a statement that
    // cannot run returns false.
    EXPECT_TRUE(Db->ExecSQL("DELETE FROM ErrorLog WHERE ExperimentID = ?", {3}));
}

namespace {

void SetStoredVersion(TXLMTables &db, const QString &v)
{
    // Writes past the version check to stage an older version. If the row is missing the statement
    // changes nothing and still succeeds, so it cannot be used to create the row.
    QSqlQuery q(db.Mdb());
    q.prepare("UPDATE Versions SET Version = ? WHERE WhatItem = 'OperatingSoftware'");
    q.addBindValue(v);
    ASSERT_TRUE(q.exec());
}

QString StoredVersion(TXLMTables &db)
{
    QSqlQuery q(db.Mdb());
    if (!q.exec("SELECT Version FROM Versions WHERE WhatItem = 'OperatingSoftware'") || !q.next())
        return "<none>";
    return q.value(0).toString();
}

int FloFocusId(TXLMTables &db)
{
    QSqlQuery q(db.Mdb());
    // The key is looked up by name because it is assigned in the database. -1 means there is no
    // such definition.
    if (!q.exec("SELECT SystemID FROM SystemDefinitions WHERE String = 'FloFocus'") || !q.next())
        return -1;
    return q.value(0).toInt();
}

void AddStepper(TXLMTables &db, int type, double slope, double calibration)
{
    QSqlQuery q(db.Mdb());
    // Offset 12.5, Maximum 9000 and Minimum -100 differ from the values the repair writes, so a
    // column it failed to set would show.
    q.prepare("INSERT INTO StepperData (StepperType, Offset, Slope, UnitNumber, CalibrationPoint, StepSize, Maximum, Minimum) "
              "VALUES (?, 12.5, ?, 2, ?, 4, 9000.0, -100.0)");
    q.addBindValue(type);
    q.addBindValue(slope);
    q.addBindValue(calibration);
    ASSERT_TRUE(q.exec());
}

} // namespace

TEST_F(DatamodTest, VersionCheckIsTrueOnceThenFalse)
{
    int updates = 0;
    // The hook stands for the program's own update step. Counting its calls shows that it runs on
    // a version change and not on each start.
    Db->DatabaseUpdate = [&] { ++updates; return true; };
    EXPECT_EQ(StoredVersion(*Db), "");
    // True means the stored version differed from the program's. PreviousSoftwareVersion keeps the
    // value from before the call, here the empty text of a new database, while the table already
    // holds the new one.
    EXPECT_TRUE(Db->CheckDatabaseVersion());
    EXPECT_EQ(Db->PreviousSoftwareVersion, "");
    EXPECT_EQ(StoredVersion(*Db), TXLMTables::ProgramVersion());
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(Db->CheckDatabaseVersion());
    EXPECT_EQ(Db->PreviousSoftwareVersion, TXLMTables::ProgramVersion());
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(Count("SELECT count(*) FROM Versions"), 2);
    EXPECT_FALSE(Db->Versions->Active());
}

TEST_F(DatamodTest, FailedUpdateKeepsTheOldVersionSoItIsTriedAgain)
{
    SetStoredVersion(*Db, "0.9");
    bool succeed = false;
    int updates = 0;
    // The lambda holds succeed by reference, so setting it to true later changes what the same
    // hook returns.
    Db->DatabaseUpdate = [&] { ++updates; return succeed; };
    // The result is true although the update failed: it reports that the version differs, not that
    // the update worked. The failure shows in the log and in the stored 0.9, which makes the next
    // check try again.
    EXPECT_TRUE(Db->CheckDatabaseVersion());
    EXPECT_EQ(StoredVersion(*Db), "0.9");
    EXPECT_EQ(Log.Matching("DataMod::CheckDatabaseVersion- ").size(), 1);
    succeed = true;
    EXPECT_TRUE(Db->CheckDatabaseVersion());
    EXPECT_EQ(Db->PreviousSoftwareVersion, "0.9");
    EXPECT_EQ(StoredVersion(*Db), TXLMTables::ProgramVersion());
    EXPECT_EQ(updates, 2);
    // With no update hook the update counts as applied.
    Db->DatabaseUpdate = nullptr;
    SetStoredVersion(*Db, "0.8");
    EXPECT_TRUE(Db->CheckDatabaseVersion());
    EXPECT_FALSE(Db->CheckDatabaseVersion());
}

TEST_F(DatamodTest, MissingVersionRowIsAddedOnce)
{
    ASSERT_TRUE(Exec("DELETE FROM Versions WHERE WhatItem = 'OperatingSoftware'"));
    EXPECT_TRUE(Db->CheckDatabaseVersion());
    // False proves that the row added by the first call is found by the second. Without that, each
    // start would count as a version change and add another row.
    EXPECT_FALSE(Db->CheckDatabaseVersion());
    EXPECT_EQ(Count("SELECT count(*) FROM Versions WHERE WhatItem = 'OperatingSoftware'"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM Versions"), 2);
}

TEST_F(DatamodTest, VersionChangeRepairsTheFocusCalibration)
{
    const int focus = FloFocusId(*Db);
    ASSERT_GT(focus, 0);
    ASSERT_TRUE(Exec("DELETE FROM StepperData"));
    AddStepper(*Db, focus, -1.0, -2500.0);
    // Same slope and calibration under the next type number. A repair that picked rows by slope
    // alone would change this one as well.
    AddStepper(*Db, focus + 1, -1.0, -2500.0); // another axis: untouched
    EXPECT_TRUE(Db->CheckDatabaseVersion());

    QSqlQuery q(Db->Mdb());
    ASSERT_TRUE(q.exec(QString("SELECT Slope, Minimum, Maximum, CalibrationPoint, Offset, UnitNumber, StepSize "
                               "FROM StepperData WHERE StepperType = %1").arg(focus)));
    ASSERT_TRUE(q.next());
    // Slope -1.0 becomes 1.0 and the calibration point -2500 becomes 2500, which is also written
    // to Offset. The range becomes 0 to 8000. UnitNumber 2 and StepSize 4 are kept. The values are
    // exact in a double, so plain equality works.
    EXPECT_EQ(q.value(0).toDouble(), 1.0);
    EXPECT_EQ(q.value(1).toDouble(), 0.0);
    EXPECT_EQ(q.value(2).toDouble(), 8000.0);
    EXPECT_EQ(q.value(3).toDouble(), 2500.0);
    EXPECT_EQ(q.value(4).toDouble(), 2500.0);
    EXPECT_EQ(q.value(5).toInt(), 2);
    EXPECT_EQ(q.value(6).toInt(), 4);
    EXPECT_EQ(Count(QString("SELECT count(*) FROM StepperData WHERE StepperType = %1 AND Slope = -1.0").arg(focus + 1)), 1);

    // Slope 1.0 is left alone.
    ASSERT_TRUE(Exec(QString("UPDATE StepperData SET Offset = 7.0, Maximum = 5.0 WHERE StepperType = %1").arg(focus)));
    // The version has to be set back, or the check would find it current and not reach the repair,
    // and the test would prove nothing. Offset 7 and Maximum 5 differ from the repair's 2500 and
    // 8000, so a second repair would be seen.
    SetStoredVersion(*Db, "0.9");
    EXPECT_TRUE(Db->CheckDatabaseVersion());
    EXPECT_EQ(Count(QString("SELECT count(*) FROM StepperData WHERE StepperType = %1 AND Offset = 7.0 AND Maximum = 5.0").arg(focus)), 1);
}

TEST_F(DatamodTest, VersionChangeWithoutFocusRowAddsNoStepperRow)
{
    ASSERT_TRUE(Exec("DELETE FROM StepperData"));
    EXPECT_TRUE(Db->CheckDatabaseVersion());
    // The repair only corrects a row that exists. Having none is normal, so no row is made up and
    // nothing is logged.
    EXPECT_EQ(Count("SELECT count(*) FROM StepperData"), 0);
    EXPECT_TRUE(Log.Texts.isEmpty()) << Log.Texts.join('\n').toStdString();

    // Without the FloFocus definition the repair is skipped and logged.
    ASSERT_TRUE(Exec("DELETE FROM SystemDefinitions WHERE String = 'FloFocus'"));
    // Type 0 is what a failed lookup turns into when it is read as a number. This row would be
    // changed if the repair went on without a valid key.
    AddStepper(*Db, 0, -1.0, -2500.0);
    SetStoredVersion(*Db, "0.9");
    // The version check still completes and returns true; a missing definition costs only the
    // repair.
    EXPECT_TRUE(Db->CheckDatabaseVersion());
    EXPECT_EQ(Count("SELECT count(*) FROM StepperData WHERE Slope = -1.0"), 1);
    EXPECT_EQ(Log.Matching("FloFocus").size(), 1);
}
