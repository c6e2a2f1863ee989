#pragma once
#include "instrument/TimingEnvironment.h"

// The environment of the running program: the options, definitions and
// tables of the machine database, the settings store, the error log and the
// stepper axes, each where it exists; the values of the base elsewhere (the
// drive, the rotor set-up, the optics, the averaging and the information box
// are reached once they are built).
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
};
