#pragma once
#include "core/SystemNumbers.h"

#include <QObject>
#include <QPointer>

class ADSetting;
class TFloLaser;
class TFluorescenceHardware;
class TFluorescenceSystem;
class TLightDetector;
class TMagnetAngle;
class TXLStatusBar;

// The one door to the optics: switches the photomultiplier and the laser,
// applies detector settings and answers whether the photomultiplier is on or
// the light is stable. Every operation names an optical system by number;
// only 2 (fluorescence) has hardware behind it, other numbers are accepted
// and ignored. While no fluorescence unit exists every operation does nothing.
class TOpticalSystems : public QObject
{
    Q_OBJECT
public:
    static constexpr int Fluorescence = TSystem::Fluorescence;

    // Makes the fluorescence system, whose hardware stands behind these
    // operations; withFluorescence false builds
    // none (a machine without the unit). The hardware tells its set-up on
    // the status line, where there is one.
    explicit TOpticalSystems(QObject *owner = nullptr, bool withFluorescence = true, TXLStatusBar *status = nullptr);
    ~TOpticalSystems() override;

    ADSetting *GetCellSettings(int cell, int system) const;
    bool ApplyVoltageGain(int system, int voltage, int gain);
    bool ApplySettings(int system, int voltage, int gain, int range);
    bool ApplyDetectorSettings(int system, const ADSetting *item);
    // For a scan pass: the item applied and the photomultiplier switched on, so
    // that the pass records the detector's signal. True when it is on (always
    // true for the systems without hardware).
    bool ApplyPassSettings(int system, const ADSetting *item);
    void PMTOff();
    void PMTOn();
    void LaserOff();
    void LaserOffFor(int system);
    void PMTOffFor(int system);
    void PMTOnFor(int system);
    bool IsPMTOn(int system) const;
    bool IsLightStable(int system) const;

    void SetManualOverride(bool on) { bManualOverride = on; }
    bool GetManualOverride() const { return bManualOverride; }

    // The fluorescence system and its devices, or none.
    TFluorescenceSystem *GetFluorescenceSystem() const { return FSystem; }
    TFluorescenceHardware *FluorescenceHardware() const;
    TLightDetector *FluorescenceDetector() const;
    TFloLaser *FluorescenceLaser() const;
    // The magnet-angle engine that searches with these optics (made by the
    // services after them, not owned), or none.
    void SetMagnetAngle(TMagnetAngle *engine);
    TMagnetAngle *GetMagnetAngle() const;

    bool bManualOverride = false;

private:
    TFluorescenceSystem *FSystem = nullptr; // owned
    QPointer<TMagnetAngle> FMagnetAngle;
};

extern TOpticalSystems *OpticalSystems;

// The fluorescence system and the magnet-angle engine of the program's
// optical systems, or none.
inline TFluorescenceSystem *ProgramFluorescenceSystem()
{
    return OpticalSystems ? OpticalSystems->GetFluorescenceSystem() : nullptr;
}
inline TMagnetAngle *ProgramMagnetAngle()
{
    return OpticalSystems ? OpticalSystems->GetMagnetAngle() : nullptr;
}
