/*
 * Turns drive and laser readings into lamp colours and short texts, keeping no state of its own.
 * An empty string stands for a lamp without a colour.
 */
#include "run/MachineView.h"

#include "acquisition/Flolaser.h"

#include <cstdlib>

TLaserLamps MachineView::LaserLamps(const TFloLaser *laser, bool hasFluorescence)
{
    // A null laser falls through to the colours below. An error outranks the on state, so with
    // fluorescence a laser that is on but in error shows red.
    if (laser && laser->bOn && !laser->ErrorInput) {
        const QString color = laser->LockedInput ? QStringLiteral("lime") : QStringLiteral("aqua");
        return {color, color};
    }
    if (hasFluorescence) {
        const QString color = laser && laser->ErrorInput ? QStringLiteral("red") : QStringLiteral("yellow");
        return {color, color};
    }
    return {QStringLiteral("white"), QStringLiteral("aqua")};
}

QString MachineView::OnLamp(bool on)
{
    return on ? QStringLiteral("lime") : QStringLiteral("white");
}

QString MachineView::SpeedLamp(int actual, int requested)
{
    // The limit itself still counts as near: for a request of 3000, 2900 gives no colour and 2899
    // gives blue.
    if (actual == 0 || std::abs(actual - requested) <= 100)
        return QString();
    return actual > requested ? QStringLiteral("red") : QStringLiteral("blue");
}

QString MachineView::TemperatureLamp(double difference)
{
    if (difference == 0.0)
        return QString();
    return difference > 0 ? QStringLiteral("red") : QStringLiteral("blue");
}

QString MachineView::MachineState(bool silent, bool communicating, const QString &stateText)
{
    // Silence is tested first, so that an old state text does not pass for a current one.
    if (silent)
        return QStringLiteral("No reply from drive");
    return communicating ? stateText : QStringLiteral("Initializing");
}

QString MachineView::RunTimeLabel(const QString &runTimeShown)
{
    return runTimeShown == QLatin1String("Hold") ? QStringLiteral("Elapsed:") : QStringLiteral("Remaining:");
}

QString MachineView::MagnetAngleLamp(bool busy, bool checked, const QString &shown)
{
    if (busy)
        return QStringLiteral("yellow");
    if (checked)
        return QStringLiteral("lime");
    return shown == QLatin1String("red") ? shown : QStringLiteral("white");
}
