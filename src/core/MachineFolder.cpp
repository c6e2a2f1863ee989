#include "core/MachineFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace MachineFolder {

QString Path()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(path);
    return path;
}

QString File(const QString &name)
{
    return QDir(Path()).filePath(name);
}

QString ProgramDir()
{
    const QString env = qEnvironmentVariable("ZEV_PROGRAM_DIR");
    if (!env.isEmpty())
        return env;
    return QCoreApplication::applicationDirPath();
}

void SetApplicationNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("BELTO"));
    QCoreApplication::setApplicationName(QStringLiteral("ZEV"));
}

}
