#pragma once
// A machine display that records what the machine watch has it show, one
// line a call, in order, so that a test of the watch reads what the window
// would have been asked to show without a main window.
#include "run/MachineWatch.h"

#include <QString>
#include <QStringList>

class TRecordingMachineDisplay : public TMachineDisplay
{
public:
    QStringList Calls;

    void UpdateStatusLights() override { Calls << QStringLiteral("UpdateStatusLights"); }
    void UpdateLamps() override { Calls << QStringLiteral("UpdateLamps"); }
    void ShowSpeed() override { Calls << QStringLiteral("ShowSpeed"); }
    void ShowTemperature() override { Calls << QStringLiteral("ShowTemperature"); }
    void ShowVacuumReading() override { Calls << QStringLiteral("ShowVacuumReading"); }
    void ShowMachineState() override { Calls << QStringLiteral("ShowMachineState"); }
    void ShowOmega2T() override { Calls << QStringLiteral("ShowOmega2T"); }
    void ShowRequestedSettings() override { Calls << QStringLiteral("ShowRequestedSettings"); }
    void UpdateMagnetAngleLamp() override { Calls << QStringLiteral("UpdateMagnetAngleLamp"); }
    void ClearScanDisplay() override { Calls << QStringLiteral("ClearScanDisplay"); }
    void MachineStartBegun() override { Calls << QStringLiteral("MachineStartBegun"); }
};
