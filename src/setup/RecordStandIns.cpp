/*
 * Holds the method, experiment and speed factors in variables of this unit, shared by all callers
 * and kept only while the program runs.
 */
#include "setup/RecordStandIns.h"

#include <QMap>

namespace {
int MethodID = 1;
int ExperimentNumber = 0;
QMap<int, double> Factors;
}

namespace RecordStandIns {

int CurrentMethodID() { return MethodID; }
void SetCurrentMethodID(int id) { MethodID = id; }
int CurrentExperimentNumber() { return ExperimentNumber; }
void SetCurrentExperimentNumber(int number) { ExperimentNumber = number; }

double SpeedFactor(int detectorType) { return Factors.value(detectorType, 0.0); }
void SetSpeedFactor(int detectorType, double factor) { Factors[detectorType] = factor; }

void Reset()
{
    // These repeat the starting values above; change both together.
    MethodID = 1;
    ExperimentNumber = 0;
    Factors.clear();
}

}
