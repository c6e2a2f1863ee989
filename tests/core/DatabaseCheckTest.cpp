#include "LogCapture.h"

#include "core/Clock.h"
#include "core/DatabaseCheck.h"
#include "core/DbTransaction.h"
#include "core/Datamod.h"
#include "support/SqlStatements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A machine database with 20,000 notes (many pages of the notes table) in
// a folder of its own, closed.
class DatabaseCheckTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        File = Dir.filePath("MachineDB.sqlite");
        TXLMTables fresh;
        ASSERT_TRUE(fresh.Open(File)) << fresh.OpenError().toStdString();
        QSqlDatabase db = fresh.Mdb();
        ASSERT_TRUE(db.transaction());
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare("INSERT INTO ExperimentNotes (ExperimentNumber, NoteType, Note, TimeStamp) VALUES (?, 8, ?, '2026-01-01 00:00:00')"));
        for (int n = 0; n < 20000; ++n) {
            q.addBindValue(n / 100 + 1);
            q.addBindValue(QStringLiteral("Channel A: 0.5 mg/ml protein in buffer, scan %1 done").arg(n));
            ASSERT_TRUE(q.exec());
        }
        ASSERT_TRUE(db.commit());
    }

    // The leaf pages of a table in the order of its rows.
    QList<int> Leaves(const QString &table)
    {
        QList<int> pages;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "pages");
            db.setDatabaseName(File);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = 'leaf' ORDER BY path")
                                   .arg(table)));
            while (q.next())
                pages << q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase("pages");
        return pages;
    }
    void Spoil(int page)
    {
        QFile f(File);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(qint64(page - 1) * 4096));
        ASSERT_EQ(f.write(QByteArray(4096, char(0x5a))), 4096);
    }

    QTemporaryDir Dir;
    QString File;
};

// The bounded check reads what a start reads, the full one every page: a
// damaged page among the oldest notes is the full check's alone to find.
TEST_F(DatabaseCheckTest, TheBoundedCheckFindsWhatAStartReadsAndTheFullCheckEveryPage)
{
    struct TCase {
        const char *Name;
        std::function<void(DatabaseCheckTest &)> Spoil;
        bool BoundedFinds;
    };
    const TCase cases[] = {
        {"sound", [](DatabaseCheckTest &) {}, false},
        {"a page of the options", [](DatabaseCheckTest &t) { t.Spoil(t.Leaves("Options").first()); }, true},
        {"the newest notes", [](DatabaseCheckTest &t) { t.Spoil(t.Leaves("ExperimentNotes").last()); }, true},
        {"the newest entries of the notes' index",
         [](DatabaseCheckTest &t) { t.Spoil(t.Leaves("ExperimentNotes_ExperimentNumber").last()); }, true},
        {"the oldest notes", [](DatabaseCheckTest &t) { t.Spoil(t.Leaves("ExperimentNotes").first()); }, false},
        {"the end of the file cut off",
         [](DatabaseCheckTest &t) { ASSERT_TRUE(QFile::resize(t.File, QFileInfo(t.File).size() - 8192)); }, true},
    };
    QFile::copy(File, Dir.filePath("sound.sqlite"));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(File);
        ASSERT_TRUE(QFile::copy(Dir.filePath("sound.sqlite"), File));
        c.Spoil(*this);
        const QString bounded = TDatabaseCheck::RunBounded(File);
        const QString full = TDatabaseCheck::Run(File);
        EXPECT_EQ(!bounded.isEmpty(), c.BoundedFinds) << bounded.toStdString();
        EXPECT_EQ(!full.isEmpty(), QLatin1String(c.Name) != QLatin1String("sound")) << full.toStdString();
    }
}

// A file its last program did not close (its WAL journal beside it, as a
// kill leaves it) gets the full check before anything is written; one
// closed cleanly the bounded one.
TEST_F(DatabaseCheckTest, AnEndThatDidNotCloseTheFileBringsTheFullCheck)
{
    TLogCapture log;
    {
        TXLMTables db;
        ASSERT_TRUE(db.Open(File));
        EXPECT_EQ(db.CheckKind(), TDatabaseCheck::Bounded);
        EXPECT_TRUE(db.WaitForCheck());
    }
    EXPECT_FALSE(TDatabaseCheck::EndedUncleanly(File));
    // The image of a killed program: the files as they are while a
    // connection has written and not yet closed.
    const QString crashed = Dir.filePath("crashed.sqlite");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "running");
        db.setDatabaseName(File);
        ASSERT_TRUE(db.open());
        ExecSql(db, "PRAGMA journal_mode = WAL");
        ExecSql(db, "UPDATE Options SET LastMethod = 7");
        ASSERT_TRUE(QFileInfo::exists(File + "-wal"));
        ASSERT_TRUE(QFile::copy(File, crashed));
        ASSERT_TRUE(QFile::copy(File + "-wal", crashed + "-wal"));
        db.close();
    }
    QSqlDatabase::removeDatabase("running");
    EXPECT_TRUE(TDatabaseCheck::EndedUncleanly(crashed));
    TXLMTables db;
    ASSERT_TRUE(db.Open(crashed)) << db.OpenError().toStdString();
    EXPECT_EQ(db.CheckKind(), TDatabaseCheck::Full);
    EXPECT_TRUE(db.WaitForCheck());
    EXPECT_EQ(SqlValue(db.Mdb(), "SELECT LastMethod FROM Options").toInt(), 7);
}

// While the program writes, its checkpoints (on a thread of their own) write
// the file's first page, with the header's new page count, before the pages
// that lengthen the file: a check meanwhile reads those pages through the
// journal, and finds the file sound. With no journal a short file is damaged.
TEST_F(DatabaseCheckTest, AFileBehindItsHeaderWhileTheJournalHoldsItsPagesIsSound)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "writing");
    db.setDatabaseName(File);
    ASSERT_TRUE(db.open());
    ExecSql(db, "PRAGMA journal_mode = WAL");
    ExecSql(db, "PRAGMA wal_autocheckpoint = 0");
    ExecSql(db, "INSERT INTO ExperimentNotes (ExperimentNumber, NoteType, Note, TimeStamp) SELECT ExperimentNumber, "
                "NoteType, Note, TimeStamp FROM ExperimentNotes LIMIT 5000");
    const qint64 length = QFileInfo(File).size();
    ASSERT_GT(QFileInfo(File + "-wal").size(), 32);
    // The header as the checkpoint's first write leaves it: more pages than the file has yet.
    {
        QFile f(File);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(28));
        const quint32 pages = quint32(length / 4096 + 10);
        const char count[4] = {char(pages >> 24), char(pages >> 16), char(pages >> 8), char(pages)};
        ASSERT_EQ(f.write(count, 4), 4);
    }
    EXPECT_EQ(TDatabaseCheck::CheckHeader(File).toStdString(), "");
    EXPECT_EQ(TDatabaseCheck::Run(File).toStdString(), "");
    // The file truly cut meanwhile: the pages gone are not in the journal, and reading every page finds it.
    ASSERT_TRUE(QFile::resize(File, length - 16 * 4096));
    EXPECT_FALSE(TDatabaseCheck::Run(File).isEmpty());
    db.close();
    db = {};
    QSqlDatabase::removeDatabase("writing");

    // Closed, the journal is gone into the file: cut, the file is short of its header.
    ASSERT_FALSE(QFileInfo::exists(File + "-wal"));
    ASSERT_TRUE(QFile::resize(File, QFileInfo(File).size() - 8192));
    EXPECT_TRUE(TDatabaseCheck::CheckHeader(File).startsWith("the file is shorter than its header says"));
}

// The full check tells how far it has read, up to the whole file.
TEST_F(DatabaseCheckTest, TheFullCheckTellsItsProgress)
{
    QList<double> shares;
    EXPECT_EQ(TDatabaseCheck::Run(File, nullptr, "PRAGMA quick_check(3)", [&](double s) { shares << s; }), QString());
    ASSERT_GT(shares.size(), 10);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_GT(shares.last(), 0.9);
    EXPECT_LE(shares.last(), 1.0);
}

// The file's immutable flag for the life of a scope (root can't write such
// a file either); false where the file system or the user can't set it.
class TImmutable
{
public:
    explicit TImmutable(const QString &file) : FFd(::open(QFile::encodeName(file).constData(), O_RDONLY))
    {
        int flags = 0;
        FSet = FFd >= 0 && ::ioctl(FFd, FS_IOC_GETFLAGS, &flags) == 0
               && (flags |= FS_IMMUTABLE_FL, ::ioctl(FFd, FS_IOC_SETFLAGS, &flags) == 0);
    }
    ~TImmutable()
    {
        int flags = 0;
        if (FSet && ::ioctl(FFd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(FFd, FS_IOC_SETFLAGS, &flags);
        }
        if (FFd >= 0)
            ::close(FFd);
    }
    bool Set() const { return FSet; }

private:
    int FFd;
    bool FSet = false;
};

// A machine database the system won't let the program write, in a folder
// it may write, is refused at the start with the reason, and the file and
// its folder are left as they were (no journal files made beside it).
// Each way is tried where it holds: a file of mode 444 for a user who is
// not root, an immutable file for root.
TEST_F(DatabaseCheckTest, AReadOnlyFileIsRefusedAndTheFolderLeftAsItWas)
{
    TLogCapture log;
    const QFile::Permissions writable = QFileInfo(File).permissions();
    const QString sound = Dir.filePath("sound.sqlite");
    ASSERT_TRUE(QFile::copy(File, sound));
    for (const bool immutable : {false, true}) {
        SCOPED_TRACE(immutable ? "immutable" : "mode 444");
        QFile::remove(File);
        ASSERT_TRUE(QFile::copy(sound, File));
        ASSERT_TRUE(QFile::setPermissions(File, writable));
        std::unique_ptr<TImmutable> flag;
        if (immutable)
            flag = std::make_unique<TImmutable>(File);
        else
            ASSERT_TRUE(QFile::setPermissions(File, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QFile probe(File);
        if ((immutable && !flag->Set()) || probe.open(QIODevice::ReadWrite)) {
            std::cout << "skipped: this user can write the file anyway\n";
            continue;
        }
        const QStringList before = QDir(Dir.path()).entryList(QDir::Files);
        QFile f(File);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        f.close();

        TXLMTables db;
        EXPECT_FALSE(db.Open(File));
        EXPECT_FALSE(db.Connected());
        EXPECT_TRUE(db.OpenError().contains("cannot be written")) << db.OpenError().toStdString();
        EXPECT_TRUE(db.OpenError().contains(immutable ? "Operation not permitted" : "Permission denied"))
            << db.OpenError().toStdString();
        EXPECT_TRUE(db.OpenError().contains("left unchanged")) << db.OpenError().toStdString();
        EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files).join(' ').toStdString(), before.join(' ').toStdString());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
    }
    QFile::setPermissions(File, writable);
}

} // namespace

namespace {

// A file is sound only when the check answers "ok" and nothing else.
TEST(DatabaseCheck, OnlyTheAnswerOkAloneIsSound)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("MachineDB.sqlite");
    {
        TXLMTables fresh;
        ASSERT_TRUE(fresh.Open(file));
    }
    const struct {
        const char *Statement, *Found;
    } cases[] = {
        {"SELECT 'ok'", ""},
        {"SELECT 'OK'", "OK"},
        {"SELECT 'okay'", "okay"},
        {"SELECT 'ok' UNION ALL SELECT 'row 3 missing from index Cells_SetupID'", "ok; row 3 missing from index Cells_SetupID"},
        {"SELECT '*** in database main ***' || char(10) || 'Page 5: never used'", "Page 5: never used"},
        {"SELECT 1 WHERE 0", "the check gave no answer"},
        {"SELECT ''", "the check gave no answer"},
        {"PRAGMA quick_check(NoSuchTable)", "the check could not run"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Statement);
        const QString found = TDatabaseCheck::Run(file, nullptr, c.Statement);
        if (!*c.Found)
            EXPECT_EQ(found.toStdString(), "");
        else
            EXPECT_TRUE(found.startsWith(QLatin1String(c.Found))) << found.toStdString();
    }
}

// Every write of a dataset waits for the check of the file: on a sound file
// it goes through once the check has passed, on a damaged one it is refused
// and the file is left as it was.
TEST_F(DatabaseCheckTest, ADatasetWriteWaitsForTheCheckAndIsRefusedOnADamagedFile)
{
    TLogCapture log;
    const QString sound = Dir.filePath("sound.sqlite");
    ASSERT_TRUE(QFile::copy(File, sound));
    const QString damaged = Dir.filePath("damaged.sqlite");
    ASSERT_TRUE(QFile::copy(File, damaged));
    {
        const QString kept = File;
        File = damaged;
        Spoil(Leaves("Options").first());
        File = kept;
    }
    for (const QString &file : {sound, damaged}) {
        const bool isSound = file == sound;
        SCOPED_TRACE(isSound ? "sound" : "damaged");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        TXLMTables db;
        ASSERT_TRUE(db.Open(file));
        ASSERT_TRUE(db.CheckPending());
        TXLTable *t = db.Versions;
        ASSERT_TRUE(t->Open());
        ASSERT_TRUE(t->Append());
        t->FieldByName("WhatItem").SetAsString("Probe");
        EXPECT_EQ(t->Post(), isSound);
        EXPECT_FALSE(db.CheckPending());
        EXPECT_EQ(db.Connected(), isSound);
        if (!isSound) {
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll() == before);
        }
    }
}

// What the open told of a file (an empty one kept aside) goes with it: the
// next open of a sound file tells nothing.
TEST(DatabaseCheck, TheOpenNoticeIsOfTheLastOpenOnly)
{
    TLogCapture log;
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty.sqlite");
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString sound = dir.filePath("sound.sqlite");
    {
        TXLMTables fresh;
        ASSERT_TRUE(fresh.Open(sound));
    }
    TXLMTables db;
    ASSERT_TRUE(db.Open(empty));
    EXPECT_FALSE(db.OpenNotice().isEmpty());
    ASSERT_TRUE(db.Open(sound));
    EXPECT_TRUE(db.OpenNotice().isEmpty()) << db.OpenNotice().toStdString();
}

// The buffered writers' retry wait: after a failure no write is due until
// the period has passed, or at once when the close asks for it; and while
// writes fail, a few rows go first, so that what the database still takes
// is stored and dropped from the buffer.
TEST(DatabaseCheck, BufferedWritesRetryOnRequestAndTryAFewRowsFirst)
{
    TLogCapture log;
    TVirtualClockScope clock;
    QTemporaryDir dir;
    TXLMTables db;
    ASSERT_TRUE(db.Open(dir.filePath("MachineDB.sqlite")));
    XLMTables = &db;
    EXPECT_TRUE(db.WriteRetryDue());
    db.RetryWritesNow(); // nothing failing: nothing changes
    EXPECT_FALSE(db.WritesFailing());

    // The database takes 20 notes and no more (as a disk that is full).
    const int base = SqlValue(db.Mdb(), "SELECT count(*) FROM ExperimentNotes").toInt();
    ExecSql(db.Mdb(), QStringLiteral("CREATE TRIGGER Full BEFORE INSERT ON ExperimentNotes WHEN (SELECT count(*) FROM ExperimentNotes) >= %1 "
                                     "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                          .arg(base + 20));
    QStringList buffer;
    for (int i = 0; i < 50; ++i)
        buffer << QStringLiteral("note %1").arg(i);
    const auto fill = [&](TXLTable *t, qsizetype i) {
        return t->FieldByName("ExperimentNumber").SetAsInteger(1) && t->FieldByName("NoteType").SetAsInteger(8)
               && t->FieldByName("Note").SetAsString(buffer[i]);
    };
    const auto drop = [&](qsizetype n) { buffer.erase(buffer.begin(), buffer.begin() + n); };
    const auto stored = [&] { return SqlValue(db.Mdb(), "SELECT count(*) FROM ExperimentNotes").toInt() - base; };

    EXPECT_FALSE(WriteBufferedRows(db.Notes, buffer.size(), fill, drop));
    EXPECT_TRUE(db.WritesFailing());
    EXPECT_EQ(stored(), 0); // all or none
    EXPECT_EQ(buffer.size(), 50);
    EXPECT_FALSE(db.WriteRetryDue());
    EXPECT_FALSE(WriteBufferedRows(db.Notes, buffer.size(), fill, drop)); // not tried: not due
    clock.Clock.Advance(1000);
    EXPECT_FALSE(db.WriteRetryDue());
    db.RetryWritesNow();
    ASSERT_TRUE(db.WriteRetryDue());
    EXPECT_TRUE(db.WritesFailing()); // still, until a write goes through

    EXPECT_FALSE(WriteBufferedRows(db.Notes, buffer.size(), fill, drop));
    EXPECT_TRUE(db.WritesFailing());
    EXPECT_EQ(stored(), 20);
    EXPECT_EQ(buffer.size(), 30);
    EXPECT_EQ(buffer.first(), "note 20");
    XLMTables = nullptr;
}

// The header's page count against the file's length at its edge: a page
// short is damage, and a journal beside it that holds no page (its header
// alone) does not excuse it. A rollback journal left empty is a clean end.
TEST_F(DatabaseCheckTest, AFileOnePageShortIsDamagedUnlessAJournalHoldsItsPages)
{
    const qint64 length = QFileInfo(File).size();
    ASSERT_EQ(TDatabaseCheck::RunBounded(File).toStdString(), "");
    const struct {
        const char *Name;
        qint64 Cut;
        qint64 Wal; // bytes of a journal beside it; -1: none
        bool Damaged;
    } cases[] = {
        {"whole", 0, -1, false},
        {"one page short", 4096, -1, true},
        {"one page short beside a journal's header alone", 4096, 32, true},
    };
    QFile::copy(File, Dir.filePath("sound.sqlite"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(File);
        QFile::remove(File + "-wal");
        ASSERT_TRUE(QFile::copy(Dir.filePath("sound.sqlite"), File));
        ASSERT_TRUE(QFile::resize(File, length - c.Cut));
        if (c.Wal >= 0) {
            QFile wal(File + "-wal");
            ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
            ASSERT_EQ(wal.write(QByteArray(c.Wal, '\0')), c.Wal);
        }
        EXPECT_EQ(TDatabaseCheck::CheckHeader(File).startsWith("the file is shorter than its header says"), c.Damaged);
    }
    QFile::remove(File + "-wal");

    // An empty rollback journal is what every transaction leaves: a clean end.
    QFile journal(File + "-journal");
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.close();
    EXPECT_FALSE(TDatabaseCheck::EndedUncleanly(File));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write("x", 1);
    journal.close();
    EXPECT_TRUE(TDatabaseCheck::EndedUncleanly(File));
}

} // namespace
