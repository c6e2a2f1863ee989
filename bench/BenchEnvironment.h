#pragma once
// The program's objects as a benchmark's simulator sees them: the rotor
// set-up's channels, every cell at 1000 counts and gain 1, the positioner's
// radius. The testing flag is the benchmark's choice: rotor timing not in
// testing mode takes the block the simulator left in the board's buffers (or
// the fake library's, on the hardware path) instead of having one built.
#include "instrument/ADSetting.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "instrument/TimingEnvironment.h"
#include "run/ProgramTimingEnvironment.h"

class TBenchEnvironment : public TTimingEnvironment
{
public:
    explicit TBenchEnvironment(bool testing)
    {
        Settings.Testing = testing;
        Every.Voltage = 1000;
        Every.Gain = 1;
    }
    QList<TSimCell> SimulatorCells() override
    {
        return RotorSimulatorCells([this](int) { return &Every; });
    }
    double AcquisitionAngle(int cell, int channel) override { return RotorAcquisitionAngle(cell, channel); }
    double PositionerRadius(int) override { return SteppingMotors->FloPositioner()->GetPositionInUnits(); }

    ADSetting Every;
};
