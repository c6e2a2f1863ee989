#pragma once
#include <QObject>

class TFloLaser;
class TLightDetector;

// The fluorescence unit's devices: the light detector, then the laser.
class TFluorescenceHardware : public QObject
{
    Q_OBJECT
public:
    TFluorescenceHardware(QObject *owner, int system);

    TLightDetector *Detector = nullptr;
    TFloLaser *Laser = nullptr;
};
