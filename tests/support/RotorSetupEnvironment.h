#pragma once
// The simulator's view of a test's rotor set-up: the channels of
// TheRotorData, the positioner's radius, and the detector setting that
// CellSettings gives each cell (none by default); every other value is the
// base's, set by the test.
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "instrument/TimingEnvironment.h"
#include "run/ProgramTimingEnvironment.h"

class TRotorSetupEnvironment : public TTimingEnvironment
{
public:
    QList<TSimCell> SimulatorCells() override { return RotorSimulatorCells(CellSettings); }
    double AcquisitionAngle(int cell, int channel) override { return RotorAcquisitionAngle(cell, channel); }
    double PositionerRadius(int) override { return SteppingMotors->FloPositioner()->GetPositionInUnits(); }

    // Spinning at rpm, the timing pulse found at its middle, the
    // photomultiplier on and the light stable.
    void SpinAt(int rpm)
    {
        Settings.XformDiscriminator = 1500;
        SimDataOffset = 7.0;
        ActualRpm = rpm;
        Spinning = true;
        PMTOn = true;
        LightStable = true;
    }

    std::function<const ADSetting *(int cell)> CellSettings;
};
