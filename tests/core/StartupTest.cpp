// Runs the built program itself: what happens before any window matters.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The XDG folders and HOME all point into a temporary folder that each test gets anew, so a start
// under test can't read or change the real user's data.
class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Program = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../zev");
        // A skip in SetUp also skips the test body, so the bodies can rely on Program and Env
        // being set.
        if (!QFileInfo(Program).isExecutable())
            GTEST_SKIP() << "the program is not built";
        ASSERT_TRUE(Home.isValid());
        for (const char *sub : {"data", "config", "runtime"})
            QDir().mkpath(Home.filePath(sub));
        // The XDG rules want the runtime folder open to its owner alone.
        QFile::setPermissions(Home.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        Env = QProcessEnvironment::systemEnvironment();
        Env.insert("XDG_DATA_HOME", Home.filePath("data"));
        Env.insert("XDG_CONFIG_HOME", Home.filePath("config"));
        Env.insert("XDG_RUNTIME_DIR", Home.filePath("runtime"));
        Env.insert("HOME", Home.path());
        Env.insert("QT_QPA_PLATFORM", "offscreen");
        Env.insert("ASAN_OPTIONS", "detect_leaks=0");
        MachineFolder = Home.filePath("data/BELTO/ZEV");
    }
    void Start(QProcess &process)
    {
        process.setProcessEnvironment(Env);
        // Error output joins normal output, so readAll sees a message whichever channel it was
        // written to.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(Program, {});
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    QString Program;
    QTemporaryDir Home;
    QProcessEnvironment Env;
    QString MachineFolder;
};

}

TEST_F(StartupTest, AFileThatIsNoDatabaseEndsTheStartWithAFailureAndIsLeftAlone)
{
    QDir().mkpath(MachineFolder);
    const QString file = MachineFolder + "/MachineDB.sqlite";
    const QByteArray contents = "these are my notes, not a database\n";
    {
        // The inner block closes the file, so its contents are on disk before the program starts.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    QProcess zev;
    Start(zev);
    ASSERT_TRUE(zev.waitForFinished(60000));
    // A crash could also give a non-zero code; NormalExit shows the program ended by itself.
    EXPECT_EQ(zev.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(zev.exitCode(), 0);
    EXPECT_TRUE(zev.readAll().contains("left unchanged"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), contents);
}

TEST_F(StartupTest, FirstStartMakesTheMachineFolderAndASecondStartEndsAtOnce)
{
    QProcess first;
    Start(first);
    const QString config = MachineFolder + "/Config.ini";
    // Up to 600 waits of 100 ms give the first start 60 seconds, and the loop ends as soon as the
    // file appears.
    for (int i = 0; i < 600 && !QFile::exists(config); ++i)
        QTest::qWait(100);
    ASSERT_TRUE(QFile::exists(config)) << first.readAll().toStdString();
    EXPECT_TRUE(QFile::exists(MachineFolder + "/MachineDB.sqlite"));
    QTest::qWait(500); // let the first copy reach its event loop

    QProcess second;
    Start(second);
    EXPECT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    // If the polite request isn't followed within 10 seconds the process is killed, and the last
    // wait collects it before its QProcess goes.
    if (!first.waitForFinished(10000))
        first.kill();
    first.waitForFinished(10000);
}
