#include "core/SingleInstance.h"

#include <QFile>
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
    ASSERT_TRUE(socket.waitForConnected(1000));
    socket.write(bytes);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
}

class SingleInstance : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
};

}

TEST_F(SingleInstance, SecondGuardSeesTheFirstAndActivatesIt)
{
    TSingleInstance first(QStringLiteral("ZEV"), Dir.path());
    ASSERT_TRUE(first.TryStart());
    QSignalSpy activated(&first, &TSingleInstance::Activated);

    TSingleInstance second(QStringLiteral("ZEV"), Dir.path());
    EXPECT_FALSE(second.TryStart());
    EXPECT_FALSE(second.IsPrimary());
    EXPECT_TRUE(second.ActivateRunning());
    EXPECT_TRUE(activated.wait(3000));
    EXPECT_EQ(activated.count(), 1);
}

TEST_F(SingleInstance, OnlyTheExactWordIsAccepted)
{
    TSingleInstance first(QStringLiteral("ZEV"), Dir.path());
    ASSERT_TRUE(first.TryStart());
    QSignalSpy activated(&first, &TSingleInstance::Activated);

    for (const QByteArray &junk : {QByteArray("junk text"), QByteArray("activate now"), QByteArray("activat"),
                                  QByteArray("ACTIVATE"), QByteArray(1 << 16, 'a')})
        SendRaw(first.SocketPath(), junk);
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
    const qint64 deadPid = gone.processId() ? gone.processId() : 4194000;
    TSingleInstance guard(QStringLiteral("ZEV"), Dir.path());
    {
        QFile lock(guard.LockPath());
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(deadPid) + "\nzev\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    // A socket file left behind as well.
    QFile(guard.SocketPath()).open(QIODevice::WriteOnly);

    EXPECT_TRUE(guard.TryStart());
    QSignalSpy activated(&guard, &TSingleInstance::Activated);
    TSingleInstance second(QStringLiteral("ZEV"), Dir.path());
    EXPECT_FALSE(second.TryStart());
    EXPECT_TRUE(second.ActivateRunning());
    EXPECT_TRUE(activated.wait(3000));
}

TEST_F(SingleInstance, LockIsFreedWhenTheFirstEnds)
{
    {
        TSingleInstance first(QStringLiteral("ZEV"), Dir.path());
        ASSERT_TRUE(first.TryStart());
    }
    TSingleInstance next(QStringLiteral("ZEV"), Dir.path());
    EXPECT_TRUE(next.TryStart());
    TSingleInstance none(QStringLiteral("ZEV"), Dir.path());
    EXPECT_FALSE(none.TryStart());
}

TEST_F(SingleInstance, AFolderThatCannotHoldALockDoesNotStopTheProgram)
{
    QFile blocker(Dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TSingleInstance guard(QStringLiteral("ZEV"), Dir.filePath("not-a-folder/runtime"));
    EXPECT_TRUE(guard.TryStart());
    EXPECT_TRUE(guard.IsPrimary());
    EXPECT_FALSE(guard.ActivateRunning(200));
}
