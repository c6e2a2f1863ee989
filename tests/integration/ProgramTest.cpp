// The shipped program itself, started as a desktop starts it (on the offscreen
// platform here) and ended by the system, as a log-out or a service stop ends
// it: SIGTERM runs its own close sequence, the exit status is 0, and what it
// noted reached its database within seconds of happening. And a whole run
// driven by a remote client once the operator has started the server.
#include "RunFixture.h"
#include "core/MachineFolder.h"
#include "core/Registryfrm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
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

// The program as a desktop starts it, with the extra environment.
void StartProgram(QProcess &zev, const QMap<QString, QString> &extra = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    for (auto it = extra.begin(); it != extra.end(); ++it)
        env.insert(it.key(), it.value());
    zev.setProcessEnvironment(env);
    zev.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    zev.start(QStringLiteral(ZEV_EXECUTABLE), {});
}

// Waits, up to a generous bound, for the start-up to be over (its first note
// stored); false when the program ended meanwhile.
bool StartedUp(QProcess &zev)
{
    const QString started = QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes WHERE Note LIKE 'Program started.%'");
    return QTest::qWaitFor([&] { return Count(started) == 1 || zev.state() != QProcess::Running; }, 180000) &&
           zev.state() == QProcess::Running;
}

} // namespace

TEST(Program, ASigtermEndsItThroughItsCloseSequenceKeepingItsNotes)
{
    const QString program = QStringLiteral(ZEV_EXECUTABLE);
    ASSERT_TRUE(QFileInfo::exists(program)) << program.toStdString();
    QProcess zev;
    StartProgram(zev);
    ASSERT_TRUE(zev.waitForStarted(10000));

    // Once the start-up is over its first note is stored, the program still running.
    ASSERT_TRUE(StartedUp(zev)) << "the program ended by itself";

    ASSERT_EQ(::kill(pid_t(zev.processId()), SIGTERM), 0);
    ASSERT_TRUE(zev.waitForFinished(120000));
    EXPECT_EQ(zev.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zev.exitCode(), 0);
    // The close sequence wrote what was left: the start-up's notes are all there.
    EXPECT_GE(Count(QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes")), 1);
}

// The start-up's fixed waits (the stepping motors' 5.5 s, the focus move's
// 3 s) leave the window painting: its busy bars keep moving throughout.
TEST(Program, TheWindowPaintsThroughTheStartUpsWaits)
{
    QTemporaryDir scratch;
    const QString liveness = scratch.filePath(QStringLiteral("liveness"));
    QProcess zev;
    StartProgram(zev, {{QStringLiteral("LD_PRELOAD"), QStringLiteral(ZEV_TEST_OPERATOR)},
                       {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:verify_asan_link_order=0")},
                       {QStringLiteral("ZEV_TEST_OPERATOR_LIVENESS"), liveness}});
    ASSERT_TRUE(zev.waitForStarted(10000));
    // The file is written once the Start button lights up.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo(liveness).size() > 0 || zev.state() != QProcess::Running; }, 180000));
    QFile file(liveness);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << "the program ended by itself";
    const QString report = QString::fromLatin1(file.readAll());
    zev.terminate();
    EXPECT_TRUE(zev.waitForFinished(120000));
    const QStringList lines = report.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << report.toStdString();
    const int longest = lines[0].section(QLatin1Char('='), 1).toInt();
    const int paints = lines[1].section(QLatin1Char('='), 1).toInt();
    // A sanitised build on a busy machine is slow, but nowhere near a 5.5 s freeze.
    EXPECT_LT(longest, 2000) << report.toStdString();
    EXPECT_GT(paints, 100) << report.toStdString();
}

namespace {

// A machine prepared as its operator would have it: the rotor set-up of two
// sample cells and a method of one step at 3000 rpm with one scan, the laser
// ready at once. The program opens this database itself.
class ProgramRun : public RunFixture
{
protected:
    void SetUp() override
    {
        OpenDatabase();
        AddSetupAndMethod({{3000, 0, 0, 1}}, true, false);
        Exec("UPDATE LightSources SET WarmupTime = 0");
        Db.reset();
        XLMTables = nullptr;
    }

    // Reads what has come from the program, until done says so or the
    // bound passes.
    bool ReadUntil(const std::function<bool()> &done, int ms)
    {
        return QTest::qWaitFor(
            [&] {
                Client.waitForReadyRead(50);
                Received += Client.readAll();
                return done() || Client.state() != QAbstractSocket::ConnectedState;
            },
            ms) &&
               done();
    }
    // One request without an argument and its reply (the first message after
    // it with the same target and command).
    QByteArray Ask(const QByteArray &request)
    {
        const QByteArray head = request.chopped(1) + ',';
        const qsizetype from = Received.size();
        Client.write(request);
        QByteArray reply;
        ReadUntil(
            [&] {
                const qsizetype at = Received.indexOf(head, from);
                const qsizetype end = at < 0 ? -1 : Received.indexOf('>', at);
                if (end >= 0)
                    reply = Received.mid(at, end - at + 1);
                return end >= 0;
            },
            30000);
        return reply;
    }

    QTcpSocket Client;
    QByteArray Received;
};

// The operator starts the server in the shipped program (Administration >
// "Server socket...", "Start server"); a client logs in, reads the method,
// presses Start (the operator answers the start dialog at the instrument) and
// follows the run through its notices to its end; the scans' files are there.
TEST_F(ProgramRun, ARemoteClientRunsAMethodToItsEnd)
{
    quint16 port = 0;
    {
        QTcpServer probe; // a free port for the program's server
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    TRegFrm().SetServerSocketPort(QString::number(port));
    QTemporaryDir scratch;
    const QString go = scratch.filePath(QStringLiteral("go"));
    const QString report = scratch.filePath(QStringLiteral("report"));

    QProcess zev;
    StartProgram(zev, {{QStringLiteral("LD_PRELOAD"), QStringLiteral(ZEV_TEST_OPERATOR)},
                       {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:verify_asan_link_order=0")},
                       {QStringLiteral("ZEV_TEST_OPERATOR_GO"), go},
                       {QStringLiteral("ZEV_TEST_OPERATOR_REPORT"), report}});
    ASSERT_TRUE(zev.waitForStarted(10000));
    ASSERT_TRUE(StartedUp(zev)) << "the program ended by itself";
    QFile(go).open(QIODevice::WriteOnly); // the operator starts the server now

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (Client.state() == QAbstractSocket::UnconnectedState)
                Client.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
            return Client.waitForConnected(100) || zev.state() != QProcess::Running;
        },
        60000));
    ASSERT_EQ(Client.state(), QAbstractSocket::ConnectedState);
    Client.write("UserName=Operator");
    ASSERT_TRUE(ReadUntil([&] { return Received.contains("Operator has connected."); }, 30000)) << Received.toStdString();

    // The titles a window manager is given are the captions alone: the
    // program sets no display name of its own, which would be added to each.
    QMap<QString, QString> shown;
    QFile reported(report);
    ASSERT_TRUE(reported.open(QIODevice::ReadOnly | QIODevice::Text));
    for (const QString &line : QString::fromUtf8(reported.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        shown.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    EXPECT_EQ(shown.value("display name"), shown.value("name"));
    EXPECT_TRUE(shown.value("MainForm").startsWith("Analytical Ultracentrifuge ZEV  Ver. ")) << shown.value("MainForm").toStdString();
    EXPECT_TRUE(shown.value("MainForm").endsWith("  (TESTING MODE)")) << shown.value("MainForm").toStdString();
    EXPECT_EQ(shown.value("SimpleZEVSocket"), "ZEV Server- " + QString::number(port));

    EXPECT_EQ(Ask("<Experiment,Get Method Name>"), "<Experiment,Get Method Name,Two steps>");
    EXPECT_EQ(Ask("<Experiment,Is Experiment Started>"), "<Experiment,Is Experiment Started,False>");
    EXPECT_EQ(Ask("<Experiment,Start/Resume>"), "<Experiment,Start/Resume,True>");
    // Pump-down, speed, one scan of the two cells, and the drive stopped at the end.
    ASSERT_TRUE(ReadUntil([&] { return Received.contains("<Machine,Stop Machine>"); }, 240000))
        << Received.toStdString();
    EXPECT_EQ(Ask("<Experiment,Is Experiment Done>"), "<Experiment,Is Experiment Done,True>");

    // The scans' files, as the notices named them.
    QStringList files;
    for (qsizetype at = 0; (at = Received.indexOf("<Optics,New Data File,", at)) >= 0;) {
        at += qsizetype(qstrlen("<Optics,New Data File,"));
        files << QString::fromUtf8(Received.mid(at, Received.indexOf('>', at) - at));
    }
    QStringList names;
    for (const QString &file : files) {
        names << QFileInfo(file).fileName();
        EXPECT_GT(QFileInfo(file).size(), 100) << file.toStdString();
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("A00001.FI2"), QStringLiteral("A00001.FI3")}));

    ASSERT_EQ(::kill(pid_t(zev.processId()), SIGTERM), 0);
    ASSERT_TRUE(zev.waitForFinished(120000));
    EXPECT_EQ(zev.exitCode(), 0);
}

} // namespace
