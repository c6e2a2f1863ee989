#pragma once
#include <QString>

// Where the program keeps its files.
namespace MachineFolder {
// The writable machine folder (MachineDB.sqlite, Config.ini), created when missing.
QString Path();
// A file inside the machine folder.
QString File(const QString &name);
// Where a file of an experiment goes when its data folder can't take it and
// no one may be there to choose another: beside the machine database, named
// after the run ("ErrorLog of experiment 12.RTF").
QString ExperimentFile(const QString &stem, int experimentNumber, const QString &suffix);
// The error-log line that says where such a file went: what was saved, why
// not in its folder (empty folder: it could not be made), and the file
// written (saved false: that failed too).
QString ExperimentFileNote(const QString &what, int experimentNumber, const QString &folder, const QString &file,
                           bool saved);
// The folder of the read-only program files (XML/, CAL_PARM.CAL): beside the
// executable, unless ZEV_PROGRAM_DIR names another folder (tests use the sources).
QString ProgramDir();
// Sets the organisation and application names from which the folders derive.
void SetApplicationNames();
}
