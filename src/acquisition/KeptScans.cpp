/*
 * Tries to get scan data files that are still unsaved onto disk as the program closes.
 * WriteAtClose asks the fluorescence system which files it still holds and has it write them to
 * their own folder, then, if that fails, to the one CloseFolder names. Each of the three outcomes
 * ends in one Tell call; with no fluorescence system or nothing unsaved, nothing is written or
 * reported.
 */
#include "acquisition/KeptScans.h"

#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Opticalsystems.h"
#include "core/ErrorLog.h"
#include "core/MachineFolder.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

QString FileNames(const QStringList &files)
{
    QStringList names;
    for (const QString &file : files)
        names << QFileInfo(file).fileName();
    return names.join(QStringLiteral(", "));
}

// Said in the notes (written at once: the close has written them already)
// and, with the file names, in the error log (without its pop-up: the
// program is closing).
void Tell(const QString &note, const QString &files)
{
    if (Notes) {
        Notes->AddNote(note, TNotes::GeneralNote);
        Notes->WriteDB();
    }
    if (ErrorLog)
        ErrorLog->AddRecord(note + QLatin1Char(' ') + files);
}

}

QString KeptScans::CloseFolder()
{
    // Without an experiment the name is "Scans of experiment 0". Experiment 12 with a date folder
    // gives "Scans of experiment 12", a space, then the date and time folders joined by a hyphen.
    QString name = QStringLiteral("Scans of experiment ") + QString::number(Experiment ? Experiment->GetExperimentID() : 0);
    if (Experiment && !Experiment->DateFolder.isEmpty())
        name += QLatin1Char(' ') + Experiment->DateFolder + QLatin1Char('-') + Experiment->TimeFolder;
    return MachineFolder::File(name);
}

void KeptScans::WriteAtClose()
{
    TFluorescenceSystem *scans = ProgramFluorescenceSystem();
    if (!scans)
        return;
    // Taken before the first attempt, because the success messages need the count and names of
    // files that are no longer unsaved by then.
    const QStringList kept = scans->UnsavedFiles();
    if (kept.isEmpty())
        return;
    // The folder first: notes and errors are cut to their fields.
    const QString count = QString::number(kept.size());
    if (scans->WriteUnsavedFiles()) {
        Tell(QStringLiteral("Written at the close in ") + QFileInfo(kept.first()).absolutePath() + QStringLiteral(": the ") +
                 count + QStringLiteral(" kept scan data files."),
             FileNames(kept));
        return;
    }
    // Read before the second attempt, so that the message quotes why the data folder failed.
    const QString reason = scans->UnsavedReason();
    const QString folder = CloseFolder();
    QDir().mkpath(folder);
    if (scans->WriteUnsavedFiles(folder)) {
        Tell(QStringLiteral("Written at the close in ") + folder + QStringLiteral(": the ") + count +
                 QStringLiteral(" kept scan data files (their data folder can't be written: ") + reason +
                 QStringLiteral(")."),
             FileNames(kept));
        return;
    }
    // Asked afresh, so that the count and names cover what is still unsaved after both attempts,
    // not the whole list from the start.
    const QStringList lost = scans->UnsavedFiles();
    Tell(QStringLiteral("Not written at the close, neither in their data folder nor in ") + folder + QStringLiteral(": ") +
             QString::number(lost.size()) + QStringLiteral(" kept scan data files, now lost (") +
             scans->UnsavedReason() + QStringLiteral(")."),
         FileNames(lost));
}
