#pragma once
#include <QObject>

// The detector settings of one acquisition.
class ADSetting : public QObject
{
    Q_OBJECT
public:
    explicit ADSetting(QObject *owner = nullptr) : QObject(owner) {}
    int Voltage = 0; // photomultiplier voltage as a board count
    int Gain = 0;    // amplifier gain code
    int Range = 4;   // input range code
};
