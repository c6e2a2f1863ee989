#pragma once
#include <QObject>

class TFloLaser;
class TLightDetector;
class TXLStatusBar;

// The fluorescence unit's devices: the light detector, then the laser.
class TFluorescenceHardware : public QObject
{
    Q_OBJECT
public:
    // Each device tells its set-up on the status line, where there is one.
    TFluorescenceHardware(QObject *owner, int system, TXLStatusBar *status = nullptr);

    TLightDetector *Detector = nullptr;
    TFloLaser *Laser = nullptr;
};
