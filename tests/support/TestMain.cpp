// Test main: every test process gets its own folders (XDG_DATA_HOME,
// XDG_CONFIG_HOME, XDG_RUNTIME_DIR, HOME in a temporary folder), the offscreen
// platform on a 1280x800 screen and the C locale, so no test touches the real
// home folder and tests can run in parallel. Every case gets a machine folder
// and a home of its own, as when it runs alone in a process: cases run in one
// process, in any order, find no database, settings or data folder of another.
#include "core/MachineFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <memory>

namespace {

class TFoldersPerCase : public ::testing::EmptyTestEventListener
{
public:
    explicit TFoldersPerCase(const QString &root) : FRoot(root) {}

    void OnTestStart(const ::testing::TestInfo &) override
    {
        FCase = std::make_unique<QTemporaryDir>(FRoot + "/case-XXXXXX");
        for (const char *name : Names) {
            FSaved << qgetenv(name);
            const QString folder = FCase->path() + '/' + QString::fromLatin1(name);
            QDir().mkpath(folder);
            qputenv(name, folder.toUtf8());
        }
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (int i = 0; i < int(std::size(Names)); ++i)
            qputenv(Names[i], FSaved.value(i));
        FSaved.clear();
        FCase.reset();
    }

private:
    static constexpr const char *Names[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"};
    QString FRoot;
    std::unique_ptr<QTemporaryDir> FCase;
    QList<QByteArray> FSaved;
};

}

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/runtime").toUtf8());
    qputenv("HOME", (home.path() + "/home").toUtf8());
    for (const char *sub : {"/data", "/config", "/runtime", "/home"})
        QDir().mkpath(home.path() + sub);
    QFile::setPermissions(home.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The offscreen platform with the instrument PC's screen, 1280x800 and
    // windows without frames, so that windows are laid out as there.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        QFile screen(home.path() + "/screen.json");
        if (!screen.open(QIODevice::WriteOnly)
            || screen.write(R"({"windowFrameMargins": false, "screens": [{"name": "screen", "x": 0, "y": 0,)"
                            R"( "width": 1280, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   < 0)
            return 2;
        screen.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screen.fileName().toUtf8());
    }
    if (qEnvironmentVariableIsEmpty("ZEV_PROGRAM_DIR"))
        qputenv("ZEV_PROGRAM_DIR", ZEV_SOURCE_RESOURCES);
    QLocale::setDefault(QLocale::c());

    QApplication app(argc, argv);
    MachineFolder::SetApplicationNames();
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TFoldersPerCase(home.path()));
    return RUN_ALL_TESTS();
}
