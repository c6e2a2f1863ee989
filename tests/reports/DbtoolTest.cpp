// The database tools on files in a temporary folder: compaction and repair
// with their working copies and result codes, the file put back whatever
// happens, a held lock, the machine database never recreated empty, the
// consistency check and the table-status list.
#include "core/Clock.h"
#include "core/MachineDbFixture.h"

#include "core/Prompt.h"
#include "reports/Dbstatusfrm.h"
#include "reports/Dbtoolfrm.h"
#include "setup/Experiment.h"
#include "setup/Rotordata.h"
#include "setup/Xlmethod.h"
#include "support/StagedRun.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// The real file work, with any step made to fail and the driver's names kept.
class TFailingMaintenance : public TDBMaintenance
{
public:
    // Empty by default, and then every override passes straight through to the real file work.
    QString Fail;     // the step that fails
    // Counts every call, the refused one included, and is not reset between operations on the same
    // object.
    int RenameCalls = 0;
    int FailRename = 0; // which rename fails (1 = the first), with Fail "Rename"
    // File names without their folder, in the order the driver was given them: source then target
    // for a compaction, one name for a repair.
    QStringList DriverNames;

    bool Readable(const QString &p) override { return Fail != "Readable" && TDBMaintenance::Readable(p); }
    // A size of -1 stands for one that could not be read.
    qint64 Size(const QString &p) override { return Fail == "Size" ? -1 : TDBMaintenance::Size(p); }
    qint64 FreeBytes(const QString &f) override
    {
        // Two different failures: -1 is an amount that could not be found out, which compaction
        // answers with code 12, while 10 bytes is a known amount too small for the database, which
        // gives code 2.
        return Fail == "FreeBytes" ? -1 : Fail == "Full" ? 10 : TDBMaintenance::FreeBytes(f);
    }
    bool Rename(const QString &from, const QString &to) override
    {
        // Counting before the comparison makes FailRename start from 1, so its default of 0
        // matches no call. A refused rename does not reach the real one, and the file stays under
        // its old name.
        ++RenameCalls;
        return !(Fail == "Rename" && RenameCalls == FailRename) && TDBMaintenance::Rename(from, to);
    }
    bool Copy(const QString &from, const QString &to) override { return Fail != "Copy" && TDBMaintenance::Copy(from, to); }
    bool Compact(const QString &s, const QString &t) override
    {
        // The names are noted before the failure is decided, so they are there even when the
        // driver step is made to fail.
        DriverNames << QFileInfo(s).fileName() << QFileInfo(t).fileName();
        return Fail != "Driver" && TDBMaintenance::Compact(s, t);
    }
    bool Repair(const QString &p) override
    {
        DriverNames << QFileInfo(p).fileName();
        return Fail != "Driver" && TDBMaintenance::Repair(p);
    }
};

QByteArray Bytes(const QString &file)
{
    QFile f(file);
    // A file that can't be opened gives the same empty array as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A database with free pages, so that compaction makes it smaller.
void MakeDatabase(const QString &file)
{
    {
        // The inner block ends the lives of the connection and the query before removeDatabase. Qt
        // warns and leaves queries unusable if a connection is removed while objects still refer
        // to it.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        db.setDatabaseName(file);
        // A failed ASSERT returns from this helper only; the calling test carries on with whatever
        // file there is.
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
        ASSERT_TRUE(q.exec("CREATE INDEX tv ON t (v)"));
        // One transaction for all 2000 inserts; otherwise SQLite would commit each row separately,
        // which is far slower.
        db.transaction();
        for (int i = 0; i < 2000; ++i)
            q.exec(QString("INSERT INTO t (v) VALUES ('%1')").arg(QString(100, QChar('a' + i % 26))));
        db.commit();
        // The ids run from 1 to 2000, so 1900 rows go. SQLite keeps the pages they filled in the
        // file as free pages until the file is rebuilt.
        ASSERT_TRUE(q.exec("DELETE FROM t WHERE id > 100"));
        db.close();
    }
    QSqlDatabase::removeDatabase("fixture");
}

// Reads the first column of the first row over a connection of its own. If the file can't be
// opened, the statement fails or there is no row, the result is an invalid QVariant, which callers
// see as 0 or an empty string.
QVariant ValueOf(const QString &file, const QString &sql)
{
    QVariant result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "verify");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                result = q.value(0);
            // finish releases the statement, so that nothing holds the file when the connection is
            // closed.
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase("verify");
    return result;
}

// SQLite answers a sound file with the single row "ok"; otherwise the first problem it lists is
// returned.
QString IntegrityOf(const QString &file)
{
    return ValueOf(file, "PRAGMA integrity_check").toString();
}

// Puts the table into one string, such as "1:aaa,2:bbb", so two files can be compared by content
// when their bytes differ. It is empty when the table has no rows or can't be read.
QString RowsOf(const QString &file)
{
    return ValueOf(file, "SELECT group_concat(id || ':' || v, ',') FROM t").toString();
}

// Sorted by name, so that a whole folder can be compared with a fixed list and a working copy left
// behind shows up as an extra entry.
QStringList FolderFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(DBTool, WorkingCopyNamesAndTheAttributeList)
{
    // The process id is written in hexadecimal, padded to at least four digits: 0x1a2 gives 01a2.
    // A longer id is not cut, as 1a2b3c below shows.
    EXPECT_EQ(TDBTool::TempNameFor(0x1a2), "mdb~01a2.mdb");
    EXPECT_EQ(TDBTool::BackupNameFor(0x1a2), "bak~01a2.mdb");
    EXPECT_EQ(TDBTool::TempNameFor(0x1a2b3c), "mdb~1a2b3c.mdb");
    QByteArray list = "COMPACT_DB=bak~01a2.mdb mdb~01a2.mdb General;;";
    TDBTool::MakeAttributeList(list);
    // The two semicolons have become null bytes: 44 characters of text plus 2 make 46. The length
    // has to be given, because a QByteArray built from a plain literal ends at the first null.
    EXPECT_EQ(list, QByteArray("COMPACT_DB=bak~01a2.mdb mdb~01a2.mdb General\0\0", 46));
}

// A compaction and a repair that succeed leave no working copies, and keep
// the file as it was before each, dated; the window tells the newest with
// its age.
TEST(DBTool, CompactionAndRepairSucceedAndKeepTheirBackupCopies)
{
    TVirtualClockScope clock; // 2026-01-02 03:04:05
    QTemporaryDir dir;
    const QString file = dir.filePath("MachineDB.sqlite");
    MakeDatabase(file);
    const qint64 before = QFileInfo(file).size();
    const QByteArray original = Bytes(file);
    TFailingMaintenance files;
    TDBTool tool;
    // The tool is given a plain pointer, so files is declared before it and outlives it.
    tool.Maintenance = &files;
    // A fixed id makes the names of the working copies predictable.
    tool.ProcessId = 0x1a2;
    EXPECT_TRUE(TDBTool::BackupText(file).startsWith("No backup copy of MachineDB.sqlite is kept yet"));

    EXPECT_EQ(tool.CompactDatabase(TDBTool::DriverName, file, dir.path()), 0);
    // The driver reads the original under its backup name and writes to the temporary name, so the
    // file's own name is not touched while it works.
    EXPECT_EQ(files.DriverNames, QStringList({"bak~01a2.mdb", "mdb~01a2.mdb"}));
    EXPECT_EQ(FolderFiles(dir.path()), QStringList({"MachineDB.sqlite", "MachineDB.sqlite.backup-20260102-030405"}));
    // Compaction keeps the original byte for byte, because the file itself was set aside and not
    // rewritten.
    EXPECT_EQ(Bytes(file + ".backup-20260102-030405"), original);
    EXPECT_LT(QFileInfo(file).size(), before);
    EXPECT_EQ(IntegrityOf(file), "ok");

    // A second one in the same second is kept beside the first.
    files.DriverNames.clear();
    EXPECT_EQ(tool.RepairDatabase(TDBTool::DriverName, file, dir.path()), 0);
    // A repair works in place on a single working copy, so the driver sees one name where
    // compaction uses two.
    EXPECT_EQ(files.DriverNames, QStringList{"mdb~01a2.mdb"});
    // The clock has not moved, so the second backup would get the name of the first; the suffix
    // "~2" keeps both.
    EXPECT_EQ(FolderFiles(dir.path()), QStringList({"MachineDB.sqlite", "MachineDB.sqlite.backup-20260102-030405",
                                                    "MachineDB.sqlite.backup-20260102-030405~2"}));
    EXPECT_EQ(IntegrityOf(file), "ok");
    // The repair's backup is compared by rows, not bytes, because it is a copy made through
    // SQLite.
    EXPECT_EQ(RowsOf(file + ".backup-20260102-030405~2"), RowsOf(file));

    // Advance takes milliseconds, so this is three hours and the text says "3 h old". Of two
    // backups with the same stamp, the one marked "~2" counts as the newest.
    clock.Clock.Advance(3 * 3600 * 1000);
    const QString text = TDBTool::BackupText(file);
    EXPECT_TRUE(text.contains("MachineDB.sqlite.backup-20260102-030405~2 (taken 2026-01-02 03:04, 3 h old); 2 kept."))
        << text.toStdString();
}

TEST(DBTool, EveryFailureLeavesTheOriginalBytesUnderTheirName)
{
    // Each case names the operation, the step to refuse, which rename to refuse and the code
    // expected. The same step can give different codes: a failing driver is 7 for a compaction and
    // 9 for a repair.
    struct Case {
        bool compacting;
        const char *fail;
        int failRename;
        int code;
    } cases[] = {
        {true, "Driver", 0, 7},    {false, "Driver", 0, 9},   {true, "Full", 0, 2},  {true, "FreeBytes", 0, 12},
        {true, "Size", 0, 11},     {true, "Readable", 0, 4},  {true, "Rename", 1, 13}, {false, "Copy", 0, 14},
    };
    for (const Case &c : cases) {
        // A new folder for each case, so that nothing one failure leaves can hide in the next
        // one's file list.
        QTemporaryDir dir;
        const QString file = dir.filePath("MachineDB.sqlite");
        MakeDatabase(file);
        const QByteArray original = Bytes(file);
        const QString originalRows = RowsOf(file);
        // RowsOf is empty when it can't read the file. Without this check two failed reads would
        // compare as equal.
        ASSERT_FALSE(originalRows.isEmpty());
        TFailingMaintenance files;
        files.Fail = c.fail;
        files.FailRename = c.failRename;
        TDBTool tool;
        tool.Maintenance = &files;
        const int code = c.compacting ? tool.CompactDatabase(TDBTool::DriverName, file, dir.path())
                                      : tool.RepairDatabase(TDBTool::DriverName, file, dir.path());
        EXPECT_EQ(code, c.code) << c.fail;
        // A failed repair puts back its backup, SQLite's copy: the same rows,
        // not the same bytes (its header counts the copy as a change).
        if (!c.compacting && QString(c.fail) == "Driver")
            EXPECT_EQ(RowsOf(file), originalRows) << c.fail;
        else
            EXPECT_EQ(Bytes(file), original) << c.fail;
        // After a failure no working copy stays behind, and no dated backup is kept either.
        EXPECT_EQ(FolderFiles(dir.path()), QStringList{"MachineDB.sqlite"}) << c.fail;
    }

    // Not a database at all: the driver fails, the file is put back.
    QTemporaryDir dir;
    const QString file = dir.filePath("old.mdb");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    TDBTool tool;
    EXPECT_EQ(tool.RepairDatabase(TDBTool::DriverName, file, dir.path()), 9);
    EXPECT_EQ(tool.CompactDatabase(TDBTool::DriverName, file, dir.path()), 7);
    // Two operations in a row have failed on this file, and it still has its content and its name.
    EXPECT_EQ(Bytes(file), QByteArray(4096, 'x'));
    EXPECT_EQ(FolderFiles(dir.path()), QStringList{"old.mdb"});
    // Missing file and missing folder.
    EXPECT_EQ(tool.CompactDatabase(TDBTool::DriverName, dir.filePath("none.sqlite"), dir.path()), 4);
    // The codes tell the missing things apart: 4 for the file, 5 for the folder it should be in,
    // and 6 below for the working folder when the file itself exists.
    EXPECT_EQ(tool.CompactDatabase(TDBTool::DriverName, dir.filePath("no/none.sqlite"), dir.path()), 5);
    EXPECT_EQ(tool.CompactDatabase(TDBTool::DriverName, file, dir.filePath("gone")), 6);
}

TEST(DBTool, HeldLockGivesCodeThreeAndTheFileStays)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("MachineDB.sqlite");
    MakeDatabase(file);
    // The two journal modes lock in different ways, and a WAL database also has files beside it,
    // so a held lock has to be noticed in both.
    for (const char *mode : {"DELETE", "WAL"}) {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(file);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QString("PRAGMA journal_mode = %1").arg(mode)));
        // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the
        // first write.
        ASSERT_TRUE(q.exec("BEGIN IMMEDIATE"));
        ASSERT_TRUE(q.exec("INSERT INTO t (v) VALUES ('held')"));
        TDBTool tool;
        EXPECT_EQ(tool.CompactDatabase(TDBTool::DriverName, file, dir.path()), 3) << mode;
        EXPECT_EQ(tool.RepairDatabase(TDBTool::DriverName, file, dir.path()), 3) << mode;
        EXPECT_TRUE(QFileInfo::exists(file));
        q.exec("COMMIT");
        // WAL: a connection that merely stays open keeps its journal beside the file.
        if (QString(mode) == "WAL") {
            EXPECT_EQ(tool.CompactDatabase(TDBTool::DriverName, file, dir.path()), 3);
        }
        // The query is finished, the connection closed and the handle replaced by an empty one
        // before removeDatabase, so that nothing refers to the connection any more.
        q.finish();
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("other");
        // The same call now succeeds, which shows that code 3 came from the other connection and
        // not from the file.
        EXPECT_EQ(tool.CompactDatabase(TDBTool::DriverName, file, dir.path()), 0) << mode;
        EXPECT_EQ(IntegrityOf(file), "ok");
    }
}

TEST(DBTool, TheBackupCopyHoldsWhatOnlyTheJournalHolds)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("MachineDB.sqlite");
    const QString copy = dir.filePath("bak~01a2.mdb");
    MakeDatabase(file);
    // The plain class, with no step made to fail.
    TDBMaintenance files;
    {
        // A session still open: its last rows are in the WAL journal only.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(file);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("PRAGMA journal_mode = WAL"));
        // Without automatic checkpoints the new row stays in the journal file, so a copy of the
        // main file alone would miss it.
        ASSERT_TRUE(q.exec("PRAGMA wal_autocheckpoint = 0"));
        ASSERT_TRUE(q.exec("INSERT INTO t (v) VALUES ('journal only')"));
        ASSERT_TRUE(files.Copy(file, copy));
        ASSERT_TRUE(files.Copy(file, copy)); // replaces the old copy
        q.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase("other");
    // Exactly one: the row came along from the journal, and the second copy replaced the first
    // without adding to it.
    EXPECT_EQ(ValueOf(copy, "SELECT COUNT(*) FROM t WHERE v = 'journal only'").toInt(), 1);
    EXPECT_EQ(IntegrityOf(copy), "ok");

    // SQLite creates a missing database when it opens one for writing, so both names are checked:
    // a failed copy must leave neither an empty source nor an empty target.
    EXPECT_FALSE(files.Copy(dir.filePath("none.sqlite"), dir.filePath("none copy")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("none.sqlite")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("none copy")));
}

// Adds nothing to the base fixture; it separates the tests that need the machine database from
// those that work on files of their own.
class DBToolMachineTest : public MachineDbTest
{
};

TEST_F(DBToolMachineTest, ButtonsOnTheMachineDatabase)
{
    TScriptedPromptScope prompt;
    TDBTool tool;
    const QString machine = Db->DatabaseFile();

    // Cancelled: nothing happens, the connection stays open.
    prompt.Prompt.FileAnswers = {""};
    tool.CompactBtnClick();
    EXPECT_TRUE(Db->Connected());
    EXPECT_EQ(tool.CapTxt->text(), " ");

    prompt.Prompt.FileAnswers = {machine};
    tool.CompactBtnClick();
    EXPECT_EQ(tool.CapTxt->text(), "Database compacted successfully");
    EXPECT_TRUE(Db->Connected());
    const QStringList files = FolderFiles(Dir.path());
    // Just the database and its dated backup, so the working copies are gone.
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0], "MachineDB.sqlite");
    EXPECT_TRUE(files[1].startsWith("MachineDB.sqlite.backup-")); // the file as it was before
    EXPECT_TRUE(tool.BackupTxt->text().contains(files[1])) << tool.BackupTxt->text().toStdString();
    // This row is looked up again after the repair, which therefore has to keep the data and leave
    // a working connection.
    Exec("INSERT INTO NoteType (NoteType) VALUES ('still here')");

    prompt.Prompt.FileAnswers = {machine};
    tool.RepairBtnClick();
    EXPECT_EQ(tool.CapTxt->text(), "Database links repaired successfully");
    EXPECT_EQ(Value("SELECT count(*) FROM NoteType WHERE NoteType = 'still here'").toInt(), 1);

    // While a run is going neither is done, and no file is asked for.
    TExperiment experiment;
    TStagedRun run;
    // The started flag and the current experiment together stage a run in progress.
    run.State.ExperimentStarted = true;
    Experiment = &experiment;
    prompt.Prompt.FileAnswers = {machine};
    tool.CompactBtnClick();
    // The answer is still in the queue, so the file was not asked for.
    EXPECT_EQ(prompt.Prompt.FileAnswers.size(), 1);
    EXPECT_TRUE(tool.CapTxt->text().startsWith("Not while a run is going"));
    // Cleared because experiment is a local of this test, and so that the compaction below is not
    // refused as well.
    Experiment = nullptr;

    // A file that could not be put back is not replaced by an empty database.
    TFailingMaintenance failing;
    failing.Fail = "Rename";
    failing.FailRename = 3; // after the backup copy's
    tool.Maintenance = &failing;
    prompt.Prompt.FileAnswers = {machine};
    tool.CompactBtnClick();
    // SQLite makes an empty database when it opens a path with no file. The file being absent and
    // the connection staying closed together show that this did not happen.
    EXPECT_FALSE(QFileInfo::exists(machine));
    EXPECT_FALSE(Db->Connected());
    EXPECT_TRUE(tool.CapTxt->text().startsWith("Could not restore the MDB file back to its original location"));
    // The data is not lost: it is still there under the temporary name, built from the process id
    // the tool holds.
    EXPECT_TRUE(QFileInfo::exists(Dir.filePath(TDBTool::TempNameFor(tool.ProcessId))));
}

// The whole file's check runs beside the window, its buttons held meanwhile,
// and tells what it found.
TEST_F(DBToolMachineTest, TheWholeFileIsCheckedBesideTheWindow)
{
    TDBTool tool;
    tool.CheckFileBtnClick();
    // The check is still going when the click returns, so it does not run inside the click
    // handler.
    EXPECT_TRUE(tool.FileCheckRunning());
    EXPECT_FALSE(tool.CompactBtn->isEnabled());
    // isHidden is used because the window itself is not shown here, and isVisible would be false
    // either way.
    EXPECT_FALSE(tool.CheckProgress->isHidden());
    // qWaitFor keeps the event loop turning, so the end of the check can reach the window. The
    // limit is one minute.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tool.FileCheckRunning(); }, 60000));
    EXPECT_TRUE(tool.CompactBtn->isEnabled());
    EXPECT_TRUE(tool.CheckProgress->isHidden());
    EXPECT_TRUE(tool.CapTxt->text().endsWith("was read: no damage found.")) << tool.CapTxt->text().toStdString();
}

TEST_F(DBToolMachineTest, ConsistencyCheckAsksAndSkipsTheCurrentRecords)
{
    // Emptied first, so that the counts below are of this test's own rows.
    Exec("DELETE FROM Experiment");
    Exec("DELETE FROM Method");
    Exec("DELETE FROM Setup");
    Exec("INSERT INTO RotorTypes (RotorTypeID, Type) VALUES (2, 'R4')");
    // Method 5 complete, method 6 without steps.
    for (int m : {5, 6, 7})
        Exec("INSERT INTO Method (MethodID, MethodName, WaitForTemp, WaitForVacuum, ShutDownAtEnd, UseFluorescence, "
             "UseAbsorbance, UseInterference, UseSchlieren, UseTurbidity, IsSedimentationVelocity) "
             "VALUES (?, 'm', 0, 0, 0, 1, 0, 0, 0, 0, 0)",
             {m});
    // Method 7 gets no dependent rows at all. Only its being the current method keeps it from
    // being reported.
    for (int m : {5, 6}) {
        if (m == 5)
            Exec("INSERT INTO Steps (MethodID) VALUES (5)");
        Exec("INSERT INTO FloWavelengths (MethodID) VALUES (?)", {m});
        Exec("INSERT INTO DefaultAveraging (MethodIndex) VALUES (?)", {m});
        Exec("INSERT INTO DefaultRadialIncrement (MethodIndex) VALUES (?)", {m});
    }
    // Set-up 7 complete, 8 lacks its rotor type, 9 is current and empty.
    Exec("INSERT INTO Setup (SetupID, RotorTypeID, UseAGC) VALUES (7, 2, 0), (8, 99, 0), (9, 99, 0)");
    Exec("INSERT INTO Cells (SetupID, CellNumber) VALUES (7, 0), (8, 0), (8, 1)");
    // Experiment 12 lacks its user 33; 13 is the current one, with nothing.
    Exec("INSERT INTO Experiment (ExperimentNumber, MethodIndex, SetupID, UserID) VALUES (12, 5, 7, 33), (13, 0, 0, 0)");
    Exec("INSERT INTO FloGains (ExperimentID) VALUES (12)");
    Exec("INSERT INTO ExperimentalRadialIncrement (ExperimentIndex) VALUES (12)");
    Exec("INSERT INTO ExperimentalAveraging (ExperimentIndex) VALUES (12)");

    // The globals mark experiment 13, method 7 and set-up 9 as current, and the check has to pass
    // over them.
    TExperiment current;
    current.ExperimentNumber = 13;
    Experiment = &current;
    TXLMethod method;
    method.MethodID = 7;
    XLMethod = &method;
    RotorData rotor;
    rotor.SetSetupID(9);
    TheRotorData = &rotor;

    TScriptedPromptScope prompt;
    // One answer for each incomplete record: experiment 12, method 6 and set-up 8.
    prompt.Prompt.Answers = {QMessageBox::No, QMessageBox::No, QMessageBox::No};
    TDBTool tool;
    tool.CheckDBClick();
    // The text box shows the experiment's finding; those of the method and the set-up are looked
    // for in the log below.
    EXPECT_EQ(tool.RichEdit1->toPlainText(), "Experiment 12 no entry  UserID 33,");
    ASSERT_EQ(prompt.Prompt.Messages.size(), 3);
    EXPECT_EQ(prompt.Prompt.Messages[0].text, "Delete data for experiment 12?");
    EXPECT_EQ(prompt.Prompt.Messages[0].title, "Delete records");
    EXPECT_EQ(tool.CapTxt->text(), "One or more tables have errors");
    // The log says what was found and that nothing was removed.
    EXPECT_EQ(Log.Matching("DBTool->Experiment 12 is incomplete (no entry for UserID 33): its records were kept.").size(), 1);
    EXPECT_EQ(Log.Matching("DBTool->One or more experiment records were incomplete: 0 removed, 1 kept.").size(), 1);
    EXPECT_EQ(Log.Matching("DBTool->Method 6 is incomplete (no entry for steps): its records were kept.").size(), 1);
    EXPECT_EQ(Log.Matching("DBTool->Setup 8 is incomplete (no entry for RotorTypeID 99): its records were kept.").size(), 1);
    EXPECT_TRUE(Log.Matching("had to be removed").isEmpty());
    // After three times No the tables still hold all they held: two experiments, three methods and
    // three set-ups.
    EXPECT_EQ(Value("SELECT count(*) FROM Experiment").toInt(), 2);
    EXPECT_EQ(Value("SELECT count(*) FROM Method").toInt(), 3);
    EXPECT_EQ(Value("SELECT count(*) FROM Setup").toInt(), 3);

    // Yes to all: the incomplete rows go with their dependents; the current ones stay.
    prompt.Prompt.Messages.clear();
    // The listed answers are used up, so from here the default answers each question.
    prompt.Prompt.DefaultAnswer = QMessageBox::Yes;
    tool.CheckDBClick();
    EXPECT_EQ(prompt.Prompt.Messages.size(), 3);
    EXPECT_EQ(Log.Matching("DBTool->Experiment 12 is incomplete (no entry for UserID 33): its records were removed.").size(), 1);
    EXPECT_EQ(Log.Matching("DBTool->One or more Method records were incomplete: 1 removed, 0 kept.").size(), 1);
    EXPECT_EQ(Value("SELECT group_concat(ExperimentNumber) FROM Experiment").toString(), "13");
    EXPECT_EQ(Value("SELECT count(*) FROM FloGains WHERE ExperimentID = 12").toInt(), 0);
    EXPECT_EQ(Value("SELECT group_concat(MethodID) FROM Method").toString(), "5,7");
    // Each entry holds a table and its key column, completed to, for example, "SELECT count(*)
    // FROM FloWavelengths WHERE MethodID = 6".
    for (const char *t : {"FloWavelengths WHERE MethodID", "DefaultAveraging WHERE MethodIndex",
                          "DefaultRadialIncrement WHERE MethodIndex"})
        EXPECT_EQ(Value(QString("SELECT count(*) FROM %1 = 6").arg(t)).toInt(), 0) << t;
    EXPECT_EQ(Value("SELECT group_concat(SetupID) FROM Setup").toString(), "7,9");
    EXPECT_EQ(Value("SELECT count(*) FROM Cells WHERE SetupID = 8").toInt(), 0);

    // Nothing left to find.
    prompt.Prompt.Messages.clear();
    tool.CheckDBClick();
    EXPECT_TRUE(prompt.Prompt.Messages.isEmpty());
    EXPECT_EQ(tool.CapTxt->text(), "Database entries checked!");
    // The globals point at locals of this test, so they are cleared before those are destroyed.
    Experiment = nullptr;
    XLMethod = nullptr;
    TheRotorData = nullptr;
}

TEST_F(DBToolMachineTest, StatusListShowsEveryDatasetCheckedWhenOpen)
{
    // Opened so that at least one entry has to be checked; otherwise a list with nothing checked
    // might pass.
    Db->Notes->Open();
    TDBStatus status;
    status.ShowTables();
    ASSERT_EQ(status.CLB1->count(), int(Db->AllTables().size()));
    for (int i = 0; i < status.CLB1->count(); ++i) {
        const QListWidgetItem *item = status.CLB1->item(i);
        EXPECT_EQ(item->text(), Db->AllTables()[i]->Name());
        EXPECT_EQ(item->checkState() == Qt::Checked, Db->AllTables()[i]->Active()) << item->text().toStdString();
        // The check mark only shows the state; the user can't toggle it.
        EXPECT_FALSE(item->flags() & Qt::ItemIsUserCheckable);
    }
    Db->Notes->Close();
    // The timer's handler is called directly, which avoids waiting a second for it to fire.
    status.Timer1Timer();
    EXPECT_EQ(status.CLB1->findItems(Db->Notes->Name(), Qt::MatchExactly).value(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(status.Timer1->interval(), 1000);
}
