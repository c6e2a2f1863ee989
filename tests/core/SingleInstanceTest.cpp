/*
 * Runs several guards in one process and checks that a machine folder admits one primary, and that
 * a refused guard can wake it through a local socket. TryStart decides by the lock in the machine
 * folder; ActivateRunning then sends a word to the socket, and the primary emits Activated. The
 * signal arrives through the event loop, so each spy is made before the message is sent and then
 * waited on. The socket path depends on both folders, the lock on the machine folder alone.
 */
#include "core/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Sends raw bytes to the running copy, as any local program could.
void SendRaw(const QString &socketPath, const QByteArray &bytes)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    // ASSERT_TRUE returns from this helper only: the failure is recorded, but the calling test
    // goes on.
    ASSERT_TRUE(socket.waitForConnected(1000));
    socket.write(bytes);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
}

class SingleInstance : public ::testing::Test
{
protected:
    // Only names the folder; TryStart has to create it when it doesn't exist yet.
    QString Machine(const char *name = "machine") const { return Dir.filePath(QLatin1String(name)); }
    QString Runtime(const char *name = "runtime") const { return Dir.filePath(QLatin1String(name)); }
    // Outlives the guards, which are locals of the test bodies, so their locks are released before
    // the folder is deleted.
    QTemporaryDir Dir;
};

}

TEST_F(SingleInstance, SecondGuardSeesTheFirstAndActivatesIt)
{
    TSingleInstance first(Machine(), Runtime());
    ASSERT_TRUE(first.TryStart());
    EXPECT_EQ(QFileInfo(first.LockPath()).absolutePath(), Machine()); // beside the machine database
    QSignalSpy activated(&first, &TSingleInstance::Activated);

    TSingleInstance second(Machine(), Runtime());
    EXPECT_FALSE(second.TryStart());
    EXPECT_FALSE(second.IsPrimary());
    EXPECT_TRUE(second.ActivateRunning());
    // The first guard lives in this same thread and serves its socket while wait() runs the event
    // loop.
    EXPECT_TRUE(activated.wait(3000));
    EXPECT_EQ(activated.count(), 1);
}

// One program per machine folder, whatever the runtime folder: a start with
// another runtime folder is refused and can't reach the first; copies of
// other machine folders run beside it, even in the same runtime folder.
TEST_F(SingleInstance, TheMachineFolderIsGuardedWhateverTheRuntimeFolder)
{
    TSingleInstance first(Machine(), Runtime());
    ASSERT_TRUE(first.TryStart());
    QSignalSpy activated(&first, &TSingleInstance::Activated);

    TSingleInstance elsewhere(Machine(), Runtime("other-runtime"));
    EXPECT_FALSE(elsewhere.TryStart());
    // The shared lock refuses the start, but nobody listens in the other runtime folder, so there
    // is nothing to wake.
    EXPECT_FALSE(elsewhere.ActivateRunning(300));

    TSingleInstance otherMachine(Machine("other-machine"), Runtime());
    EXPECT_TRUE(otherMachine.TryStart());
    QSignalSpy otherActivated(&otherMachine, &TSingleInstance::Activated);
    EXPECT_NE(otherMachine.SocketPath(), first.SocketPath());

    TSingleInstance second(Machine(), Runtime());
    EXPECT_FALSE(second.TryStart());
    EXPECT_TRUE(second.ActivateRunning());
    EXPECT_TRUE(activated.wait(3000));
    EXPECT_EQ(otherActivated.count(), 0);
}

TEST_F(SingleInstance, OnlyTheExactWordIsAccepted)
{
    TSingleInstance first(Machine(), Runtime());
    ASSERT_TRUE(first.TryStart());
    QSignalSpy activated(&first, &TSingleInstance::Activated);

    // Near misses of "activate": a longer text, a shorter one, another case, and 65536 bytes to
    // try a flood.
    for (const QByteArray &junk : {QByteArray("junk text"), QByteArray("activate now"), QByteArray("activat"),
                                  QByteArray("ACTIVATE"), QByteArray(1 << 16, 'a')})
        SendRaw(first.SocketPath(), junk);
    // Gives the event loop time to deliver the junk; without this wait a count of zero would prove
    // nothing.
    QTest::qWait(300);
    EXPECT_EQ(activated.count(), 0);

    // The guard still answers after the junk.
    SendRaw(first.SocketPath(), "activate");
    EXPECT_TRUE(activated.wait(3000));
    EXPECT_EQ(activated.count(), 1);
}

TEST_F(SingleInstance, StaleLockOfADeadProcessDoesNotBlock)
{
    // A lock file left by a copy that is gone: its PID no longer runs.
    QProcess gone;
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForFinished(5000));
    // Qt reports process id 0 once a process has ended; the fixed number then stands in for it.
    const qint64 deadPid = gone.processId() ? gone.processId() : 4194000;
    TSingleInstance guard(Machine(), Runtime());
    ASSERT_TRUE(QDir().mkpath(Machine()));
    ASSERT_TRUE(QDir().mkpath(Runtime()));
    {
        QFile lock(guard.LockPath());
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        // Process number, program name and host name, one to a line. The host must be this
        // machine, since a process number can be checked only where it was issued.
        lock.write(QByteArray::number(deadPid) + "\nzev\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    // A socket file left behind as well.
    QFile(guard.SocketPath()).open(QIODevice::WriteOnly);

    EXPECT_TRUE(guard.TryStart());
    QSignalSpy activated(&guard, &TSingleInstance::Activated);
    TSingleInstance second(Machine(), Runtime());
    // Refusing a second guard shows that the stale lock was really taken over, not just ignored;
    // the activation shows that the leftover socket file was replaced too.
    EXPECT_FALSE(second.TryStart());
    EXPECT_TRUE(second.ActivateRunning());
    EXPECT_TRUE(activated.wait(3000));
}

TEST_F(SingleInstance, LockIsFreedWhenTheFirstEnds)
{
    {
        // The inner block ends the guard's life, and its destructor frees the lock.
        TSingleInstance first(Machine(), Runtime());
        ASSERT_TRUE(first.TryStart());
    }
    TSingleInstance next(Machine(), Runtime("other-runtime"));
    EXPECT_TRUE(next.TryStart());
    TSingleInstance none(Machine(), Runtime());
    EXPECT_FALSE(none.TryStart());
}

TEST_F(SingleInstance, AFolderThatCannotHoldALockDoesNotStopTheProgram)
{
    // A plain file where a folder is needed makes creating anything below it fail, even for a user
    // whom permissions wouldn't stop.
    QFile blocker(Dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TSingleInstance guard(Dir.filePath("not-a-folder/machine"), Dir.filePath("not-a-folder/runtime"));
    // Without a possible lock the guard lets the program start and counts as primary, but has no
    // socket to answer on.
    EXPECT_TRUE(guard.TryStart());
    EXPECT_TRUE(guard.IsPrimary());
    EXPECT_FALSE(guard.ActivateRunning(200));
}
