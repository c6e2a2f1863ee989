#pragma once
#include <QString>

// Where the program keeps its files.
namespace MachineFolder {
// The writable machine folder (MachineDB.sqlite, Config.ini), created when missing.
QString Path();
// A file inside the machine folder.
QString File(const QString &name);
// The folder of the read-only program files (XML/, CAL_PARM.CAL): beside the
// executable, unless ZEV_PROGRAM_DIR names another folder (tests use the sources).
QString ProgramDir();
// Sets the organisation and application names from which the folders derive.
void SetApplicationNames();
}
