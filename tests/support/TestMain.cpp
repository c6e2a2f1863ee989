// Test main: every test process gets its own machine folder (XDG_DATA_HOME,
// XDG_CONFIG_HOME, XDG_RUNTIME_DIR in a temporary folder), the offscreen
// platform on a 1280x800 screen and the C locale, so no test touches the real
// home folder and tests can run in parallel.
#include "core/MachineFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gmock/gmock.h>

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
    return RUN_ALL_TESTS();
}
