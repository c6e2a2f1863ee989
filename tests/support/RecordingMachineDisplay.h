#pragma once
// A machine display that records what the machine watch has it show, one
// line a call, in order, so that a test of the watch reads what the window
// would have been asked to show without a main window.
#include "run/MachineView.h"
#include "run/MachineWatch.h"

#include <QString>
#include <QStringList>

class TRecordingMachineDisplay : public TMachineDisplay
{
public:
    // One line a call with its values: "ShowSpeed 3000|red".
    QStringList Calls;

    // The calls' names alone, in order.
    QStringList Names() const
    {
        QStringList names;
        for (const QString &call : Calls)
            names << call.section(QLatin1Char(' '), 0, 0);
        return names;
    }

    void UpdateStatusLights(const TLaserLamps &l) override { Add("UpdateStatusLights", {l.Ready, l.Status}); }
    void UpdateLamps(const QString &fluorescence, const QString &centrifuge, const QString &system) override
    {
        Add("UpdateLamps", {fluorescence, centrifuge, system});
    }
    void ShowSpeed(const QString &speed, const QString &lamp) override { Add("ShowSpeed", {speed, lamp}); }
    void ShowTemperature(const QString &temperature, const QString &lamp) override
    {
        Add("ShowTemperature", {temperature, lamp});
    }
    void ShowVacuumReading(const QString &vacuum) override { Add("ShowVacuumReading", {vacuum}); }
    void ShowMachineState(const QString &state) override { Add("ShowMachineState", {state}); }
    void ShowOmega2T(const QString &omega2t, const QString &label, const QString &runTime) override
    {
        Add("ShowOmega2T", {omega2t, label, runTime});
    }
    void ShowRequestedSettings(const QString &speed) override { Add("ShowRequestedSettings", {speed}); }
    void ClearScanDisplay() override { Calls << QStringLiteral("ClearScanDisplay"); }
    void MachineStartBegun() override { Calls << QStringLiteral("MachineStartBegun"); }

private:
    void Add(const char *name, const QStringList &values)
    {
        Calls << QString::fromLatin1(name) + QLatin1Char(' ') + values.join(QLatin1Char('|'));
    }
};
