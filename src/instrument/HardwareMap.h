#pragma once
#include "platform/BoardLibrary.h"

#include <QList>
#include <QString>

// One row of the hardware map (ADFunctions, DAFunctions, DIOFunctions): the
// board, channel or port and bit, and range that serve a system's function.
struct THardwareMapRow
{
    TBoardLibrary::TUse Use = TBoardLibrary::AnalogInput;
    QString System;   // its name, or its number when it has none
    QString Function; // likewise
    int Board = 0;
    int ChannelOrPort = 0;
    int RangeOrBit = 0;
};

// The rows of the machine database's hardware map; none without a database.
QList<THardwareMapRow> ReadHardwareMap();
