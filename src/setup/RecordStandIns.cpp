#include "setup/RecordStandIns.h"

#include "instrument/SpeedFactor.h"
#include "setup/Experiment.h"
#include "setup/Xlmethod.h"

#include <QMap>

namespace {
int MethodID = 1;
int ExperimentNumber = 0;
QMap<int, double> Factors;
}

namespace RecordStandIns {

// The program's records where they exist, the values kept here elsewhere.
int CurrentMethodID() { return XLMethod ? XLMethod->MethodID : MethodID; }
void SetCurrentMethodID(int id)
{
    MethodID = id;
    if (XLMethod)
        XLMethod->MethodID = id;
}
int CurrentExperimentNumber() { return Experiment ? Experiment->GetExperimentID() : ExperimentNumber; }
void SetCurrentExperimentNumber(int number) { ExperimentNumber = number; }

double SpeedFactor(int detectorType)
{
    return ::SpeedFactor ? ::SpeedFactor->GetSpeedFactor(detectorType) : Factors.value(detectorType, 0.0);
}
void SetSpeedFactor(int detectorType, double factor) { Factors[detectorType] = factor; }

void Reset()
{
    MethodID = 1;
    ExperimentNumber = 0;
    Factors.clear();
}

}
