/*
 * Works out the program's folders and the names of files in them. Path derives the machine folder
 * from the application names, so SetApplicationNames has to run before the first call, or the
 * files would land in a different folder. File and ExperimentFile build on Path and therefore
 * create the folder as well.
 */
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

QString ExperimentFile(const QString &stem, int experimentNumber, const QString &suffix)
{
    return File(QStringLiteral("%1 of experiment %2.%3").arg(stem).arg(experimentNumber).arg(suffix));
}

QString ExperimentFileNote(const QString &what, int experimentNumber, const QString &folder, const QString &file,
                           bool saved)
{
    const QString where = folder.isEmpty() ? QStringLiteral("its data folder could not be made")
                                           : QStringLiteral("it could not be written in ") + folder;
    // File and reason are filled in by one arg call, so a "%4" inside a file name is not taken for
    // a placeholder.
    if (saved)
        return QStringLiteral("%1 of experiment %2 was saved as %3: %4").arg(what).arg(experimentNumber).arg(file, where);
    return QStringLiteral("%1 of experiment %2 was not saved (%3, nor as %4)").arg(what).arg(experimentNumber).arg(where, file);
}

QString ProgramDir()
{
    // A variable set to an empty text counts as not set.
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
