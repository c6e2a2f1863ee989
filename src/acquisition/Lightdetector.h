#pragma once
#include <QObject>

class ADSetting;
class TPGA;
class TPMT;
class TXLStatusBar;

// The detector of one optical system: the photomultiplier and its gain
// amplifier, placed on the board channels and bits that the hardware-map
// tables give for the system.
class TLightDetector : public QObject
{
    Q_OBJECT
public:
    // Tells its set-up on the status line, where there is one.
    TLightDetector(QObject *owner, int system, TXLStatusBar *status = nullptr);

    // The item's voltage to the photomultiplier, then its gain to the amplifier.
    // The range code is not applied here.
    void ApplySettings(const ADSetting &item);

    int System;
    TPMT *PMT = nullptr;
    TPGA *PGA = nullptr;
};
