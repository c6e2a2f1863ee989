// The shipped program itself, started as a desktop starts it (on the offscreen
// platform here) and ended by the system, as a log-out or a service stop ends
// it: SIGTERM runs its own close sequence, the exit status is 0, and what it
// noted reached its database within seconds of happening, also when a box of
// the start-up waits for an answer. A second start on its machine folder,
// File > Exit with the graphs undocked, a whole run driven by a remote client
// once the operator has started the server, and clients that leave while
// their press waits for the operator.
#include "RunFixture.h"
#include "core/Datamod.h"
#include "core/MachineFolder.h"
#include "core/Registryfrm.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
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

// Runs one statement on the program's machine database, by a connection of our own.
bool Write(const QString &sql)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ProgramTestWrite"));
        db.setDatabaseName(MachineFolder::File(QStringLiteral("MachineDB.sqlite")));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        ok = db.open() && QSqlQuery(db).exec(sql);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ProgramTestWrite"));
    return ok;
}

// A machine folder of the test's own for the program and the test (the
// process's own may hold another test's database); the old one comes back.
class TOwnMachineFolder
{
public:
    TOwnMachineFolder()
    {
        for (const char *name : Names) {
            Saved << qgetenv(name);
            qputenv(name, QDir(Home.path()).filePath(QString::fromLatin1(name)).toUtf8());
        }
    }
    ~TOwnMachineFolder()
    {
        for (int i = 0; i < 2; ++i)
            qputenv(Names[i], Saved[i]);
    }

private:
    static constexpr const char *Names[2] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    QTemporaryDir Home;
    QList<QByteArray> Saved;
};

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
    TOwnMachineFolder folder;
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

// A second start on the same machine folder: with the same runtime folder it
// hands over to the running program and ends; with another it can't, says
// the folder is in use and ends with a failure status. The first runs on.
TEST(Program, ASecondStartOnTheSameMachineFolderEnds)
{
    TOwnMachineFolder folder;
    QProcess zev;
    StartProgram(zev);
    ASSERT_TRUE(zev.waitForStarted(10000));
    ASSERT_TRUE(StartedUp(zev)) << "the program ended by itself";

    QTemporaryDir otherRuntime;
    const struct {
        QMap<QString, QString> Extra;
        int Status;
    } starts[] = {{{}, 0}, {{{QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path()}}, 1}};
    for (const auto &start : starts) {
        QProcess second;
        StartProgram(second, start.Extra);
        second.setProcessChannelMode(QProcess::MergedChannels);
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(second.exitCode(), start.Status) << second.readAll().toStdString();
    }
    EXPECT_EQ(zev.state(), QProcess::Running);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes WHERE Note LIKE 'Program started.%'")), 1);

    ASSERT_EQ(::kill(pid_t(zev.processId()), SIGTERM), 0);
    ASSERT_TRUE(zev.waitForFinished(120000));
    EXPECT_EQ(zev.exitCode(), 0);
}

// A close signal while the box of a refused update waits for an answer (the
// first start on a fresh machine folder with a broken update file, or one
// nested deeper than any update file, which the document reader took minutes
// over): the box comes once the start is over, is dismissed as its Cancel
// would and the program closes in order.
TEST(Program, ASignalWhileAStartUpBoxIsOpenClosesItWithinSeconds)
{
    const struct {
        const char *Name;
        QByteArray Text;
    } cases[] = {{"truncated", "<ZEVUpdate><ZEVVersion"},
                 {"nested 200,000 deep", "<ZEVUpdate>" + QByteArray("<a>").repeated(200000)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TOwnMachineFolder folder;
        QTemporaryDir programFiles;
        ASSERT_TRUE(QDir(programFiles.path()).mkpath(QStringLiteral("XML")));
        {
            QFile update(programFiles.filePath(QStringLiteral("XML/ZEVUpdate.xml")));
            ASSERT_TRUE(update.open(QIODevice::WriteOnly));
            update.write(c.Text);
        }
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZEV_SOURCE_RESOURCES "/CAL_PARM.CAL"),
                                programFiles.filePath(QStringLiteral("CAL_PARM.CAL"))));
        const QString modals = programFiles.filePath(QStringLiteral("modals"));
        QProcess zev;
        StartProgram(zev, {{QStringLiteral("ZEV_PROGRAM_DIR"), programFiles.path()},
                           {QStringLiteral("LD_PRELOAD"), QStringLiteral(ZEV_TEST_OPERATOR)},
                           {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:verify_asan_link_order=0")},
                           {QStringLiteral("ZEV_TEST_OPERATOR_MODALS"), modals}});
        ASSERT_TRUE(zev.waitForStarted(10000));
        const auto seen = [&] {
            QFile file(modals);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("was not applied");
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen() || zev.state() != QProcess::Running; }, 180000));
        ASSERT_EQ(zev.state(), QProcess::Running);

        ASSERT_EQ(::kill(pid_t(zev.processId()), SIGTERM), 0);
        ASSERT_TRUE(zev.waitForFinished(60000));
        EXPECT_EQ(zev.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(zev.exitCode(), 0);
        // Closed in order: what the start-up noted was written.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes WHERE Note LIKE 'Program started.%'")), 1);
    }
}

// A machine database with a damaged page, on a real display: the check beside
// the start-up finds it and its box waits for an answer. A close signal
// dismisses it and the program ends within seconds, the file as it was.
TEST(Program, ASignalWhileTheDamagedDatabaseBoxIsOpenEndsItOnDisplay)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen") || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs a display: on the offscreen platform the program shows no box";
    TOwnMachineFolder folder;
    ASSERT_TRUE(QDir().mkpath(MachineFolder::Path()));
    const QString file = MachineFolder::File(QStringLiteral("MachineDB.sqlite"));
    {
        TXLMTables fresh;
        ASSERT_TRUE(fresh.Open(file)) << fresh.OpenError().toStdString();
    }
    // One page of a table overwritten, the schema and header intact.
    int page = 0, pageSize = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("spoil"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Options'")) && q.next());
        page = q.value(0).toInt();
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA page_size")) && q.next());
        pageSize = q.value(0).toInt();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("spoil"));
    QByteArray before;
    {
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
        ASSERT_TRUE(damaged.seek(qint64(page - 1) * pageSize));
        ASSERT_EQ(damaged.write(QByteArray(pageSize, char(0x5a))), pageSize);
        ASSERT_TRUE(damaged.seek(0));
        before = damaged.readAll();
    }
    QTemporaryDir scratch;
    const QString modals = scratch.filePath(QStringLiteral("modals"));
    QProcess zev;
    StartProgram(zev, {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
                       {QStringLiteral("LD_PRELOAD"), QStringLiteral(ZEV_TEST_OPERATOR)},
                       {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:verify_asan_link_order=0")},
                       {QStringLiteral("ZEV_TEST_OPERATOR_MODALS"), modals}});
    ASSERT_TRUE(zev.waitForStarted(10000));
    const auto open = [&] {
        QFile file(modals);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("is damaged");
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return open() || zev.state() != QProcess::Running; }, 120000));
    ASSERT_EQ(zev.state(), QProcess::Running) << "ended without its box";

    ASSERT_EQ(::kill(pid_t(zev.processId()), SIGTERM), 0);
    ASSERT_TRUE(zev.waitForFinished(60000)) << "still running with its box open";
    EXPECT_EQ(zev.exitStatus(), QProcess::NormalExit);
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_TRUE(after.readAll() == before) << "the damaged file was written";
}

// A second close signal while a dialog of the close is open (here one the
// operator opens as the main window goes) dismisses it, and the program ends.
TEST(Program, ASignalDuringTheCloseDismissesItsDialog)
{
    TOwnMachineFolder folder;
    QTemporaryDir scratch;
    const QString modals = scratch.filePath(QStringLiteral("modals"));
    QProcess zev;
    StartProgram(zev, {{QStringLiteral("LD_PRELOAD"), QStringLiteral(ZEV_TEST_OPERATOR)},
                       {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:verify_asan_link_order=0")},
                       {QStringLiteral("ZEV_TEST_OPERATOR_MODALS"), modals},
                       {QStringLiteral("ZEV_TEST_OPERATOR_CLOSE_DIALOG"), QStringLiteral("1")}});
    ASSERT_TRUE(zev.waitForStarted(10000));
    ASSERT_TRUE(StartedUp(zev)) << "the program ended by itself";

    ASSERT_EQ(::kill(pid_t(zev.processId()), SIGTERM), 0);
    const auto open = [&] {
        QFile file(modals);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("A dialog of the close");
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return open() || zev.state() != QProcess::Running; }, 120000));
    ASSERT_EQ(zev.state(), QProcess::Running);
    ASSERT_EQ(::kill(pid_t(zev.processId()), SIGTERM), 0);
    ASSERT_TRUE(zev.waitForFinished(60000)) << "still running with the dialog of the close open";
    EXPECT_EQ(zev.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zev.exitCode(), 0);
}

// The start-up's fixed waits (the focus move's 3 s; in testing mode the
// steppers have none) leave the window painting: its busy bars keep moving
// throughout.
TEST(Program, TheWindowPaintsThroughTheStartUpsWaits)
{
    TOwnMachineFolder folder;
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
    ASSERT_EQ(lines.size(), 3) << report.toStdString();
    const int longest = lines[0].section(QLatin1Char('='), 1).toInt();
    const int paints = lines[1].section(QLatin1Char('='), 1).toInt();
    const int total = lines[2].section(QLatin1Char('='), 1).toInt();
    // The focus move's 3 s wait frozen would be the most of the start-up's
    // time without a paint; painting through it, no gap comes near that,
    // however slow the machine makes the rest.
    EXPECT_LT(longest * 3, total) << report.toStdString();
    EXPECT_GE(paints, 10) << report.toStdString();
}

namespace {

// A machine prepared as its operator would have it: the rotor set-up of two
// sample cells and a method (one step at 3000 rpm with one scan unless a
// test says otherwise), the laser ready at once. The program opens this
// database itself, with the operator module loaded into it.
class ProgramRun : public RunFixture
{
protected:
    void SetUp() override { Prepare({{3000, 0, 0, 1}}); }

    void Prepare(const QList<TStep> &steps)
    {
        OpenDatabase();
        AddSetupAndMethod(steps, true, false);
        Exec("UPDATE LightSources SET WarmupTime = 0");
        Db.reset();
        XLMTables = nullptr;
    }

    // A file of the scratch folder that steers the operator.
    QString Scratch(const char *name) const { return Files.filePath(QLatin1String(name)); }
    static void Touch(const QString &file) { QFile(file).open(QIODevice::WriteOnly); }

    // The program with the operator in it and the extra environment, its
    // start-up over.
    void StartOperated(QProcess &zev, QMap<QString, QString> extra = {})
    {
        extra.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZEV_TEST_OPERATOR));
        if (!extra.contains(QStringLiteral("ASAN_OPTIONS")))
            extra.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:verify_asan_link_order=0"));
        extra.insert(QStringLiteral("ZEV_TEST_OPERATOR_REPORT"), Scratch("report"));
        StartProgram(zev, extra);
        ASSERT_TRUE(zev.waitForStarted(10000));
        ASSERT_TRUE(StartedUp(zev)) << "the program ended by itself";
    }

    // The program with its server started by the operator, and the
    // fixture's client logged in as Operator.
    void StartServing(QProcess &zev, QMap<QString, QString> extra = {})
    {
        {
            QTcpServer probe; // a free port for the program's server
            ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
            Port = probe.serverPort();
        }
        TRegFrm().WriteText(Setting::ServerSocketPort, QString::number(Port));
        extra.insert(QStringLiteral("ZEV_TEST_OPERATOR_GO"), Scratch("go"));
        StartOperated(zev, extra);
        Touch(Scratch("go")); // the operator starts the server now
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (Client.state() == QAbstractSocket::UnconnectedState)
                    Client.connectToHost(QHostAddress(QHostAddress::LocalHost), Port);
                return Client.waitForConnected(100) || zev.state() != QProcess::Running;
            },
            60000));
        ASSERT_EQ(Client.state(), QAbstractSocket::ConnectedState);
        Client.write("UserName=Operator");
        ASSERT_TRUE(ReadUntil([&] { return Received.contains("Operator has connected."); }, 30000))
            << Received.toStdString();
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
    // The number of connections the program lists.
    int Connections()
    {
        const qsizetype from = Received.size();
        Client.write("<ZEV,Get Connection List>");
        ReadUntil([] { return false; }, 300);
        return int(Received.mid(from).count("<ZEV, "));
    }

    static void Terminate(QProcess &zev)
    {
        ASSERT_EQ(::kill(pid_t(zev.processId()), SIGTERM), 0);
        ASSERT_TRUE(zev.waitForFinished(120000));
        EXPECT_EQ(zev.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(zev.exitCode(), 0);
    }

    TOwnMachineFolder Folder;
    QTemporaryDir Files;
    quint16 Port = 0;
    QTcpSocket Client;
    QByteArray Received;
};

// The operator starts the server in the shipped program (Administration >
// "Server socket...", "Start server"); a client logs in, reads the method,
// presses Start (the operator answers the start dialog at the instrument) and
// follows the run through its notices to its end; the scans' files are there.
TEST_F(ProgramRun, ARemoteClientRunsAMethodToItsEnd)
{
    QProcess zev;
    StartServing(zev);

    // The titles a window manager is given are the captions alone: the
    // program sets no display name of its own, which would be added to each.
    QMap<QString, QString> shown;
    QFile reported(Scratch("report"));
    ASSERT_TRUE(reported.open(QIODevice::ReadOnly | QIODevice::Text));
    for (const QString &line : QString::fromUtf8(reported.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        shown.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    EXPECT_EQ(shown.value("display name"), shown.value("name"));
    EXPECT_TRUE(shown.value("MainForm").startsWith("Analytical Ultracentrifuge ZEV  Ver. ")) << shown.value("MainForm").toStdString();
    EXPECT_TRUE(shown.value("MainForm").endsWith("  (TESTING MODE)")) << shown.value("MainForm").toStdString();
    EXPECT_EQ(shown.value("SimpleZEVSocket"), "ZEV Server- " + QString::number(Port));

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

    Terminate(zev);
}

// The data folder on a read-only file system: Start is refused once its boxes
// are answered (a folder is asked for and cancelled). A close signal then
// closes without asking for a folder again: the run's errors are saved beside
// the machine database, the log says where, and the program ends at once.
TEST_F(ProgramRun, ACloseWithTheDataFolderReadOnlyAsksNothing)
{
    TReadOnlyFolder data;
    if (!data.Available() || !data.MakeReadOnly())
        GTEST_SKIP() << "no right to mount a file system here";
    ASSERT_TRUE(Write("UPDATE User SET LastDataPath = '" + data.Path() + "'"));
    const QString paths = Scratch("paths");
    Touch(paths);
    QProcess zev;
    StartServing(zev, {{QStringLiteral("ZEV_TEST_OPERATOR_PATHS"), paths},
                       {QStringLiteral("ZEV_TEST_OPERATOR_MODALS"), Scratch("modals")}});
    EXPECT_EQ(Ask("<Experiment,Start/Resume>"), "<Experiment,Start/Resume,True>");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(paths); }, 60000)) << "no folder was asked for";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ask("<Experiment,Is Experiment Started>") ==
                                             "<Experiment,Is Experiment Started,False>"; }, 10000));
    const QString experiment = QStringLiteral("(SELECT MAX(ExperimentNumber) FROM Experiment)");
    ASSERT_TRUE(Write("INSERT INTO ErrorLog (ExperimentID, Error, TimeStamp) VALUES (" + experiment +
                      ", 'The drive did not answer', '2026-01-01 10:00:00')"));
    const int number = Count("SELECT MAX(ExperimentNumber) FROM Experiment");

    ASSERT_EQ(::kill(pid_t(zev.processId()), SIGTERM), 0);
    ASSERT_TRUE(zev.waitForFinished(60000)) << "still running after the close signal";
    EXPECT_EQ(zev.exitCode(), 0);
    const QString saved = MachineFolder::File(QStringLiteral("ErrorLog of experiment %1.RTF").arg(number));
    EXPECT_GT(QFileInfo(saved).size(), 0) << saved.toStdString();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ErrorLog WHERE Error LIKE 'The error log of experiment % was saved as %'"), 1);
    QFile asked(Scratch("modals"));
    EXPECT_FALSE(asked.open(QIODevice::ReadOnly) && asked.readAll().contains("Select new file output path"));
}

// A method that stays in its first step's delay for as long as a test needs.
class ProgramLongRun : public ProgramRun
{
protected:
    void SetUp() override { Prepare({{3000, 3600, 0, 1}}); }
};

// A client presses Start and Stop and leaves before the operator has
// answered the dialog that opens at the instrument: the program, which sees
// it go while the dialog is open, carries out the press once the operator
// answers and runs on, answering the clients that stayed. A Resume while the
// rotor is still pumping down is refused with its reason and opens nothing.
TEST_F(ProgramLongRun, AClientThatLeavesBeforeTheDialogIsAnsweredLeavesTheProgramRunning)
{
    QProcess zev;
    // Freed memory used again at once, as without the sanitizer: a socket
    // freed under its own read then crashes the program.
    StartServing(zev, {{QStringLiteral("ZEV_TEST_OPERATOR_ANSWER"), Scratch("answer")},
                       {QStringLiteral("ASAN_OPTIONS"),
                        QStringLiteral("detect_leaks=0:verify_asan_link_order=0:quarantine_size_mb=0")}});
    const struct {
        QByteArray Press, Check, After;
    } presses[] = {
        {"<Experiment,Start/Resume>", "<Experiment,Is Experiment Started>", "<Experiment,Is Experiment Started,True>"},
        {"<Experiment,Stop/Pause>", "<Experiment,Is Experiment Paused>", "<Experiment,Is Experiment Paused,True>"},
    };
    for (const auto &p : presses) {
        QTcpSocket leaving;
        leaving.connectToHost(QHostAddress(QHostAddress::LocalHost), Port);
        ASSERT_TRUE(leaving.waitForConnected(10000));
        leaving.write("UserName=Operator" + p.Press);
        const QByteArray pressed = p.Press.chopped(1) + ",True>";
        QByteArray got;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                leaving.waitForReadyRead(50);
                got += leaving.readAll();
                return got.contains(pressed);
            },
            30000))
            << p.Press.toStdString() << ": " << got.toStdString();
        leaving.abort();
        // The program has seen it go, its dialog still open.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Connections() == 1; }, 30000)) << p.Press.toStdString();
        Touch(Scratch("answer"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(Scratch("answer")); }, 30000));
        // Carried out once the press's last dialog is answered.
        QByteArray state;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (state = Ask(p.Check)) == p.After; }, 30000))
            << p.Press.toStdString() << ": " << state.toStdString();
        ASSERT_EQ(zev.state(), QProcess::Running) << p.Press.toStdString();
    }
    EXPECT_EQ(Ask("<Experiment,Start/Resume>"), "<Experiment,Start/Resume,False>");
    EXPECT_EQ(Ask("<Experiment,Is Experiment Paused>"), "<Experiment,Is Experiment Paused,True>");
    ASSERT_EQ(zev.state(), QProcess::Running);
    Terminate(zev);
}

// A run under way whose folder then turns read-only: a close signal saves its
// report beside the machine database, asking for no folder, and the error
// log says where it went.
TEST_F(ProgramLongRun, ACloseSavesTheReportBesideTheMachineDatabaseWhenTheRunsFolderIsReadOnly)
{
    TReadOnlyFolder data;
    if (!data.Available())
        GTEST_SKIP() << "no right to mount a file system here";
    ASSERT_TRUE(Write("UPDATE User SET LastDataPath = '" + data.Path() + "'"));
    QProcess zev;
    StartServing(zev, {{QStringLiteral("ZEV_TEST_OPERATOR_MODALS"), Scratch("modals")}});
    EXPECT_EQ(Ask("<Experiment,Start/Resume>"), "<Experiment,Start/Resume,True>");
    // The run's dated folder, named in its row.
    int number = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        number = Count("SELECT ExperimentNumber FROM Experiment WHERE DataPath LIKE '" + data.Path() + "/%'");
        return number > 0;
    }, 60000)) << "the run made no folder";
    ASSERT_TRUE(data.MakeReadOnly());

    ASSERT_EQ(::kill(pid_t(zev.processId()), SIGTERM), 0);
    ASSERT_TRUE(zev.waitForFinished(60000)) << "still running after the close signal";
    EXPECT_EQ(zev.exitCode(), 0);
    const QString saved = MachineFolder::File(QStringLiteral("Report of experiment %1.rtf").arg(number));
    EXPECT_GT(QFileInfo(saved).size(), 0) << saved.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ErrorLog WHERE Error LIKE "
                                   "'The experiment report of experiment %1 was saved as %2: it could not be written in %'")
                        .arg(number)
                        .arg(saved)),
              1);
    QFile asked(Scratch("modals"));
    EXPECT_FALSE(asked.open(QIODevice::ReadOnly) && asked.readAll().contains("Select new file output path"));
}

// File > Exit with the data graphs undocked: the close sequence runs, the
// graphs window goes with the main window and the program ends.
TEST_F(ProgramRun, FileExitWithTheGraphsUndockedEndsTheProgram)
{
    QProcess zev;
    StartOperated(zev, {{QStringLiteral("ZEV_TEST_OPERATOR_EXIT"), Scratch("exit")}});
    Touch(Scratch("exit"));
    ASSERT_TRUE(zev.waitForFinished(120000)) << "still running after File > Exit";
    EXPECT_EQ(zev.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zev.exitCode(), 0);
}

} // namespace
