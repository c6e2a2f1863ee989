#pragma once
// What the machine watch has the main window show of the drive, as values:
// the lamps' colours and the readings' texts, decided here from the drive
// model and the laser, so that a test reads them without a window.
#include <QString>

class TFloLaser;

// The laser's two lamps: its ready lamp and its status lamp.
struct TLaserLamps {
    QString Ready, Status;
    bool operator==(const TLaserLamps &) const = default;
};

namespace MachineView {
// Green once locked (aqua until then) while the laser is on; red on its
// error, yellow while off, with a fluorescence system; none without one.
TLaserLamps LaserLamps(const TFloLaser *laser, bool hasFluorescence);
// A lamp that is on ("lime") or off ("white").
QString OnLamp(bool on);
// The speed's lamp: none at rest or within 100 rpm of the request, red
// above it, blue below.
QString SpeedLamp(int actual, int requested);
// The temperature's lamp: none at the request, red above it, blue below.
QString TemperatureLamp(double difference);
QString MachineState(bool silent, bool communicating, const QString &stateText);
// The run time counts up while it is held, down otherwise.
QString RunTimeLabel(const QString &runTimeShown);
// Yellow while an angle is determined, green once known; a failure (red)
// stays shown until one is known or the speed changes.
QString MagnetAngleLamp(bool busy, bool checked, const QString &shown);
}
