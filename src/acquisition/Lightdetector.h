#pragma once
#include <QObject>

class ADSetting;
class TPGA;
class TPMT;

// The detector of one optical system: the photomultiplier and its gain
// amplifier, placed on the board channels and bits that the hardware-map
// tables give for the system.
class TLightDetector : public QObject
{
    Q_OBJECT
public:
    TLightDetector(QObject *owner, int system);

    // The item's voltage to the photomultiplier, then its gain to the amplifier.
    // The range code is not applied here.
    void ApplySettings(const ADSetting &item);

    int System;
    TPMT *PMT = nullptr;
    TPGA *PGA = nullptr;
};
