/*
 * Finds the lowest speed limit that applies and keeps the reason with it, so a refusal can name
 * what sets it. OfCells looks at the cell ratings alone, and Current compares that result with the
 * rotor's top speed.
 */
#include "setup/SpeedLimit.h"

#include "setup/Celldata.h"
#include "setup/Rotordata.h"
#include "setup/Steps.h"

TSpeedLimit TSpeedLimit::OfCells()
{
    TSpeedLimit limit;
    if (!TheRotorData)
        return limit;
    for (const CellData *cell : TheRotorData->GetCells()) {
        // Keeps the lowest positive rating, and the first cell on a tie: 50000, 0, 44000, 44000
        // gives 44000 from the third.
        if (!cell || cell->MaximumSpeed <= 0 || (limit.Rpm > 0 && cell->MaximumSpeed >= limit.Rpm))
            continue;
        limit.Rpm = cell->MaximumSpeed;
        limit.Reason = QStringLiteral("the rating of cell type \"%1\" (hole %2), %3 rpm")
                           .arg(cell->CellName)
                           .arg(cell->GetCellNumber() + 1)
                           .arg(cell->MaximumSpeed);
    }
    return limit;
}

TSpeedLimit TSpeedLimit::Current()
{
    const int32_t top = TSteps::RotorTopSpeed();
    // An unknown top speed gives a limit of 0 whatever the cells are rated, and Refusal then turns
    // down any speed.
    if (top <= 0)
        return TSpeedLimit();
    TSpeedLimit limit = OfCells();
    if (limit.Rpm == 0 || top <= limit.Rpm) {
        limit.Rpm = top;
        limit.Reason = QStringLiteral("the rotor's top speed of %1 rpm").arg(top);
    }
    return limit;
}

QString TSpeedLimit::Refusal(int32_t rpm) const
{
    if (Rpm <= 0)
        return QStringLiteral("no rotor with a known top speed is set up");
    if (rpm > Rpm)
        return QStringLiteral("%1 rpm is above %2").arg(rpm).arg(Reason);
    return QString();
}
