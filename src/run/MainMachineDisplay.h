#pragma once
#include "run/MachineDisplay.h"

class TMainLayout;
class TRunDisplay;

// What the machine watch has the main window show of the drive, put on the
// window's widgets: the lamps, the speed, temperature and vacuum with their
// units in the status line, the drive's state, omega squared t and the run
// time, the speed requested. The scan display it clears is the run's.
class TMainMachineDisplay : public TMachineDisplay
{
public:
    TMainMachineDisplay(TMainLayout &widgets, TRunDisplay &run);

    void UpdateStatusLights(const TLaserLamps &lamps) override;
    void UpdateLamps(const QString &fluorescence, const QString &centrifuge, const QString &system) override;
    void ShowSpeed(const QString &speed, const QString &lamp) override;
    void ShowTemperature(const QString &temperature, const QString &lamp) override;
    void ShowVacuumReading(const QString &vacuum) override;
    void ShowMachineState(const QString &state) override;
    void ShowOmega2T(const QString &omega2t, const QString &runTimeLabel, const QString &runTime) override;
    void ShowRequestedSettings(const QString &speed) override;
    void ClearScanDisplay() override;
    void MachineStartBegun() override;

private:
    TMainLayout &FWidgets;
    TRunDisplay &FRun;
};
