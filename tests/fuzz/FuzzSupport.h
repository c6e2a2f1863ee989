#pragma once
// What the link fuzz targets share: an offscreen application, an error log
// whose texts go nowhere, and a machine folder in a temporary directory.
#include "core/ErrorLog.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

inline void FuzzQuiet(QtMsgType, const QMessageLogContext &, const QString &) {}

inline void FuzzSetUp()
{
    static QTemporaryDir *home = new QTemporaryDir();
    qputenv("XDG_DATA_HOME", (home->path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home->path() + "/config").toUtf8());
    qputenv("ZEV_PROGRAM_DIR", home->path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(FuzzQuiet);
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
    ErrorLog = new TErrorLog();
    // Whatever the first error loads (fonts and the like) is loaded here, not
    // inside an input, where it would count as a leak.
    ErrorLog->AddError(QStringLiteral("fuzz: start"));
}
