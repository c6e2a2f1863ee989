#pragma once
#include <QString>

struct TLaserLamps;

// What the machine's watches have the main window show, in the order a
// polling tick and a status dispatch use them, each handed its values
// (MachineView makes the lamps' colours and the texts).
class TMachineDisplay
{
public:
    virtual ~TMachineDisplay() = default;
    // The laser's lamps (its status read just before), the power lamps.
    virtual void UpdateStatusLights(const TLaserLamps &lamps) = 0;
    virtual void UpdateLamps(const QString &fluorescence, const QString &centrifuge, const QString &system) = 0;
    // The actual speed and temperature, each with its lamp.
    virtual void ShowSpeed(const QString &speed, const QString &lamp) = 0;
    virtual void ShowTemperature(const QString &temperature, const QString &lamp) = 0;
    virtual void ShowVacuumReading(const QString &vacuum) = 0;
    virtual void ShowMachineState(const QString &state) = 0;
    // omega squared t and the run time, counting up or down.
    virtual void ShowOmega2T(const QString &omega2t, const QString &runTimeLabel, const QString &runTime) = 0;
    // The speed just requested of the drive.
    virtual void ShowRequestedSettings(const QString &speed) = 0;
    virtual void ClearScanDisplay() = 0;
    // The drive has had its first status request: the machine start waits
    // for the answer, and File may be used meanwhile.
    virtual void MachineStartBegun() = 0;
};
