#pragma once
#include <QString>

// Stand-ins for what the set-up records need of services that are still
// being built elsewhere: the current method and experiment, and speed
// factors. Each function is replaced by the real service when it
// lands; until then it keeps a value that the owner (or a test) sets.
namespace RecordStandIns {
// The current method's MethodID (XLMethod->MethodID); 1 until set.
int CurrentMethodID();
void SetCurrentMethodID(int id);
// The current experiment's number (0 while there is none).
int CurrentExperimentNumber();
void SetCurrentExperimentNumber(int number);
// Degrees per 1,000 rpm by which the window of a detector type moves; 0.0
// (no shift) for every type until the speed factors exist.
double SpeedFactor(int detectorType);
void SetSpeedFactor(int detectorType, double factor);
// Back to the values above.
void Reset();
}
