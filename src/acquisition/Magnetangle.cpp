#include "acquisition/Magnetangle.h"

#include "setup/Celldata.h"
#include "setup/Rotordata.h"

TMagnetAngle *MagnetAngle = nullptr;

TMagnetAngle::TMagnetAngle(QObject *owner) : QObject(owner) {}

TMagnetAngle::~TMagnetAngle()
{
    if (MagnetAngle == this)
        MagnetAngle = nullptr;
}

int TMagnetAngle::CalibrationHole()
{
    if (!TheRotorData)
        return -1;
    int hole = -1;
    for (int i = 0; i < TheRotorData->GetCells().size(); ++i)
        if (TheRotorData->GetCells()[i]->CellName == QLatin1String("Calibration"))
            hole = i;
    return hole;
}

void TMagnetAngle::SetCalibrationOffset()
{
    const int hole = CalibrationHole();
    if (hole < 0)
        return;
    double offset = 0.0;
    switch (TheRotorData->GetNumberOfCells()) {
    case 4: {
        static constexpr double Offsets[] = {-90.0, -180.0, -270.0, 0.0};
        offset = hole < 4 ? Offsets[hole] : 0.0;
        break;
    }
    case 8:
        offset = hole < 7 ? -45.0 * (hole + 1) : 0.0;
        break;
    default:
        break;
    }
    TheRotorData->SetCalibrationOffset(offset);
}

void TMagnetAngle::SetSearchCenter()
{
    const int hole = CalibrationHole();
    if (hole < 0)
        return;
    static constexpr double Four[] = {77.5, 347.5, 257.5, 167.5};
    static constexpr double Eight[] = {100.0, 55.0, 10.0, 325.0, 280.0, 235.0, 190.0, 145.0};
    const int holes = TheRotorData->GetNumberOfCells();
    if (holes == 4 && hole < 4)
        SearchCenter = Four[hole];
    else if (holes == 8 && hole < 8)
        SearchCenter = Eight[hole];
}
