#pragma once
#include "instrument/TimingEnvironment.h"

#include <functional>

class ADSetting;

// The environment of the running program: the options, definitions and
// tables of the machine database, the settings store, the error log, the
// stepper axes, the drive model, the rotor set-up with its samples, the
// optics, the averaging and the information box, each where it exists; the
// values of the base elsewhere.
class TProgramTimingEnvironment : public TTimingEnvironment
{
public:
    TTimingOptions ReadOptions() override;
    void StoreBoardScan(bool testing, int adBoard, bool hasAD, int ctrBoard, bool hasCTR) override;
    QString BoardTypeName(int type) override;
    int BoardFunction(int type) override;
    int FunctionId(const QString &name) override;
    void StoreTestingRow(bool testing) override;
    bool ReadIntensityRange(int &range) override;
    double PositionerRadius(int system) override;
    double GetSimDataOffset() override;
    void SetSimDataOffset(double offset) override;
    bool GetUseFullSimulation() override;
    void SetUseFullSimulation(bool full) override;
    void AddError(const QString &text) override;

    int Averages() override;
    int DriveActualRpm() override;
    void SetDriveActualRpm(int rpm) override;
    bool RotorSpinning() override;
    void SetRotorSpinning(bool spinning) override;
    void SetRunStartNow() override;
    QList<TSimCell> SimulatorCells() override;
    double AcquisitionAngle(int cell, int channel) override;
    bool IsPMTOn(int system) override;
    bool IsLightStable(int system) override;
    void Notice(const QString &caption, const QString &text) override;
};

// What the simulator sees of the rotor set-up: each cell's type name and
// channels, the detector setting `settings` gives a cell (none when it is
// empty or gives nullptr), and the channels' samples where there are any.
QList<TSimCell> RotorSimulatorCells(const std::function<const ADSetting *(int cell)> &settings = {});
// The fluorescence acquisition angle of a channel of the rotor set-up; 0
// for one that does not exist.
double RotorAcquisitionAngle(int cell, int channel);
