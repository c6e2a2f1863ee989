#include "instrument/TemperatureSystem.h"

#include "core/Options.h"
#include "core/RunState.h"
#include "instrument/Machine.h"

#include <cmath>

namespace {
// Temperatures are tenths of a degree on the drive link; comparisons allow for
// the error of the binary fractions so that 4.1 - 4.0 is a tenth, as 20.0 - 19.9 is.
constexpr double Slack = 1e-9;

// A method started whose protocol has not: it waits for its temperature.
bool ExperimentWaiting(const TRunFlags &run)
{
    return run.ExperimentStarted && !run.ProtocolStarted;
}
}

TTemperatureSystem::TTemperatureSystem(TMachine *machine, QObject *parent) : QObject(parent), FMachine(machine) {}

bool TTemperatureSystem::UpdateTemperature(const QString &requested)
{
    Actual = FMachine->GetActualTemperature();
    if (Options && Options->Testing && FMachine->VacuumSystem->bVacuumOK)
        SimulateTemperature(requested);
    Difference = TMachine::TextToDouble(requested) - FMachine->GetActualTemperature();
    return true;
}

bool TTemperatureSystem::IsTemperatureOK() const
{
    return std::fabs(Difference) < Tolerance - Slack;
}

void TTemperatureSystem::SimulateTemperature(const QString &requestedText)
{
    const double requested = TMachine::TextToDouble(requestedText);
    const bool accelerating = FMachine->StateText() == QLatin1String("Accelerating");
    double sim = FMachine->GetActualTemperature();
    double d = Actual - requested;
    Difference = d;
    // Held at the request: holding the reading where it entered the band
    // would leave it on the band's edge, which counts as outside, and a
    // method waiting for its temperature would wait for ever.
    if (std::fabs(d) <= Tolerance + Slack && !accelerating && ExperimentWaiting(CurrentRun())) {
        Actual = requested;
        Difference = 0.0;
        d = 0.0;
        sim = requested;
    }
    if (accelerating) {
        if (std::fabs(d) <= 0.7 + Slack && StepCounter >= 2) {
            sim += 0.1;
            StepCounter = 0;
        } else {
            ++StepCounter;
        }
    } else if (StepCounter >= 2) {
        if (d > 0)
            sim -= 0.1;
        else if (d < 0)
            sim += 0.1;
        StepCounter = 0;
    } else {
        ++StepCounter;
    }
    FMachine->Actual->SetTemperature(sim);
}
