#pragma once
#include <QObject>

class ADSetting;

// The optical systems as the drive model and the signal simulator reach them;
// only the fluorescence system (2) exists.
class TOpticalSystems : public QObject
{
    Q_OBJECT
public:
    explicit TOpticalSystems(QObject *owner = nullptr);
    ~TOpticalSystems() override;

    // Photomultiplier off, unless overridden by hand or there is no system.
    void PMTOff();
    // For 2: the fluorescence laser off, unless overridden; others nothing.
    void LaserOffFor(int system);
    // For 2: the cell's current settings item; nullptr otherwise.
    ADSetting *GetCellSettings(int cell, int system) const;
    bool IsPMTOn(int system) const;
    bool IsLightStable(int system) const;

    bool ManualOverride = false;
};

extern TOpticalSystems *OpticalSystems;
