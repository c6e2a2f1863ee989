#pragma once
#include "instrument/MachineTimingEnvironment.h"

#include <functional>

class ADSetting;

// The environment of the running program: the machine's (the database, the
// settings store, the error log, the steppers, the drive model) and the
// averaging, the rotor set-up with its samples and the optics, each where it
// exists; the values of the base elsewhere.
class TProgramTimingEnvironment : public TMachineTimingEnvironment
{
public:
    int Averages() override;
    QList<TSimCell> SimulatorCells() override;
    double AcquisitionAngle(int cell, int channel) override;
    bool IsPMTOn(int system) override;
    bool IsLightStable(int system) override;
};

// The running program's environment; the services set it as
// TTimingEnvironment::ProgramEnvironment while they exist.
TProgramTimingEnvironment &ProgramTimingEnvironment();

// What the simulator sees of the rotor set-up: each cell's type name and
// channels, the detector setting `settings` gives a cell (none when it is
// empty or gives nullptr), and the channels' samples where there are any.
QList<TSimCell> RotorSimulatorCells(const std::function<const ADSetting *(int cell)> &settings = {});
// The fluorescence acquisition angle of a channel of the rotor set-up; 0
// for one that does not exist.
double RotorAcquisitionAngle(int cell, int channel);
