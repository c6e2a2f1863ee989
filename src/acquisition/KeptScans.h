#pragma once
#include <QString>

// The scans a run keeps while their folder can't be written are written
// when it resumes; at the close they are tried once more there, and those
// that still can't be written go to a folder beside the machine database
// named after the run. The notes and the error log say where they went.
namespace KeptScans {
// At the close, once it is accepted; writes the notes it adds.
void WriteAtClose();
// The folder beside the machine database for the current run's scans.
QString CloseFolder();
}
