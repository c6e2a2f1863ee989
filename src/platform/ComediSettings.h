#pragma once
#include "platform/ComediBoardLibrary.h"

#include <QList>
#include <QString>
#include <QStringList>

// The board layer's settings, in the [Comedi] section of Config.ini: the
// device files to open, board 0 first (empty: /dev/comedi0 ... /dev/comedi15),
// the table of board names with the hardware map's type ids (and the scan
// timer's clock where the driver does not round in its command test), and
// where the auxiliary output lines are. A value that is missing is written
// with its default, so that it can be edited by hand.
struct TComediSettings
{
    QStringList DeviceFiles;
    QList<TComediBoardType> BoardTypes;
    TComediAuxLines Aux;

    static TComediSettings Read(const QString &file);
    static QStringList StandardDeviceFiles();
    // Comedi's names of the instrument's boards: the fast four-channel A/D
    // board (201), the counter/timer board with analog outputs and 8255 ports
    // (202) and the 8255 digital I/O boards (203).
    static QList<TComediBoardType> DefaultBoardTypes();
};
