// The checkpoints' thread keeps the window thread's writes from syncing: the
// journal, once copied, is held so that the next write appends to it instead
// of starting it over (which syncs its header on the writer's thread).
#include "core/WalCheckpointer.h"
#include "support/SlowSyncDisk.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class WalCheckpointerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        File = Dir.filePath(QStringLiteral("MachineDB.sqlite"));
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(File).constData(), &Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                  nullptr),
                  SQLITE_OK);
        // As the machine database is opened: the checkpoints are left to the thread.
        Exec("PRAGMA journal_mode = WAL");
        Exec("PRAGMA synchronous = NORMAL");
        sqlite3_wal_autocheckpoint(Db, 0);
        Exec("CREATE TABLE t (v INTEGER)");
    }
    void TearDown() override
    {
        Checkpointer.Stop();
        sqlite3_close(Db);
    }
    void Exec(const char *statement)
    {
        ASSERT_EQ(sqlite3_exec(Db, statement, nullptr, nullptr, nullptr), SQLITE_OK) << statement;
    }
    // A commit and the checkpoint it asks for, served.
    void CommitAndCheckpoint()
    {
        Exec("INSERT INTO t VALUES (1)");
        Checkpointer.Wait(Checkpointer.Request(File, true));
    }

    TSlowSyncDisk Disk; // made first, gone last
    QTemporaryDir Dir;
    QString File;
    sqlite3 *Db = nullptr;
    TWalCheckpointer Checkpointer;
};

TEST_F(WalCheckpointerTest, CommitsAfterACheckpointSyncNothingOnTheirThread)
{
    CommitAndCheckpoint();
    const int before = Disk.SyncsOnThisThread();
    for (int n = 0; n < 5; ++n)
        CommitAndCheckpoint();
    EXPECT_EQ(Disk.SyncsOnThisThread(), before);
    EXPECT_TRUE(Checkpointer.AllCopied());
}

// A commit made while a checkpoint sets out is copied by it; its own request,
// served next, finds nothing left to copy. The hold stays all the same.
TEST_F(WalCheckpointerTest, ARequestWithNothingLeftToCopyKeepsTheHold)
{
    CommitAndCheckpoint();
    const int before = Disk.SyncsOnThisThread();
    Checkpointer.Wait(Checkpointer.Request(File, true));
    Checkpointer.Wait(Checkpointer.Request(File, false));
    CommitAndCheckpoint();
    EXPECT_EQ(Disk.SyncsOnThisThread(), before);
    EXPECT_TRUE(Checkpointer.AllCopied());
}

// Past its length limit the journal is let start over once, and held again.
TEST_F(WalCheckpointerTest, ALongJournalStartsOverOnceAndIsHeldAgain)
{
    CommitAndCheckpoint();
    const int before = Disk.SyncsOnThisThread();
    Exec("BEGIN");
    for (int n = 0; n < 20 * TWalCheckpointer::WholeAtFrames; ++n)
        Exec("INSERT INTO t VALUES (randomblob(400))");
    Exec("COMMIT");
    Checkpointer.Wait(Checkpointer.Request(File, true));
    for (int n = 0; n < 5; ++n)
        CommitAndCheckpoint();
    EXPECT_EQ(Disk.SyncsOnThisThread(), before + 1);
}

// A reader elsewhere (a list still being read) holds the pages of its older
// snapshot: a checkpoint cannot copy the commits after it and says so; once
// the reader ends, the next one copies all.
TEST_F(WalCheckpointerTest, AReaderHoldingFramesLeavesTheCheckpointShortAndSaysSo)
{
    CommitAndCheckpoint();
    sqlite3 *reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(File).constData(), &reader, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM t", nullptr, nullptr, nullptr), SQLITE_OK);
    CommitAndCheckpoint();
    CommitAndCheckpoint();
    EXPECT_FALSE(Checkpointer.AllCopied());
    ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(reader);
    CommitAndCheckpoint();
    EXPECT_TRUE(Checkpointer.AllCopied());
}

} // namespace
