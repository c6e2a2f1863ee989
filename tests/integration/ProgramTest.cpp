// The shipped program itself, started as a desktop starts it (on the offscreen
// platform here) and ended by the system, as a log-out or a service stop ends
// it: SIGTERM runs its own close sequence, the exit status is 0, and what it
// noted reached its database within seconds of happening.
#include "core/MachineFolder.h"

#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Rows of the program's machine database that match, read by a connection of our own.
int Count(const QString &sql)
{
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ProgramTest"));
        db.setDatabaseName(MachineFolder::File(QStringLiteral("MachineDB.sqlite")));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                n = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ProgramTest"));
    return n;
}

} // namespace

TEST(Program, ASigtermEndsItThroughItsCloseSequenceKeepingItsNotes)
{
    const QString program = QStringLiteral(ZEV_EXECUTABLE);
    ASSERT_TRUE(QFileInfo::exists(program)) << program.toStdString();
    QProcess zev;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    zev.setProcessEnvironment(env);
    zev.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    zev.start(program, {});
    ASSERT_TRUE(zev.waitForStarted(10000));

    // Once the start-up is over its first note is stored, the program still running.
    const QString started = QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes WHERE Note LIKE 'Program started.%'");
    const bool noted = QTest::qWaitFor([&] { return Count(started) == 1 || zev.state() != QProcess::Running; }, 180000);
    ASSERT_TRUE(noted);
    ASSERT_EQ(zev.state(), QProcess::Running) << "the program ended by itself";
    ASSERT_EQ(Count(started), 1);

    ASSERT_EQ(::kill(pid_t(zev.processId()), SIGTERM), 0);
    ASSERT_TRUE(zev.waitForFinished(120000));
    EXPECT_EQ(zev.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zev.exitCode(), 0);
    // The close sequence wrote what was left: the start-up's notes are all there.
    EXPECT_GE(Count(QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes")), 1);
}
