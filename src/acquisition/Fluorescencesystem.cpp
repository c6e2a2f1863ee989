#include "acquisition/Fluorescencesystem.h"

#include "setup/Celldata.h"
#include "setup/Rotordata.h"

TFluorescenceSystem *FluorescenceSystem = nullptr;

TFluorescenceSystem::TFluorescenceSystem(QObject *owner) : QObject(owner) {}

TFluorescenceSystem::~TFluorescenceSystem()
{
    if (FluorescenceSystem == this)
        FluorescenceSystem = nullptr;
}

void TFluorescenceSystem::SetupCells()
{
    FCellsToScan.clear();
    if (!TheRotorData)
        return;
    const QList<CellData *> &cells = TheRotorData->GetCells();
    for (int i = 0; i < cells.size(); ++i)
        if (cells[i]->DoScanFluorescence || cells[i]->CellName == QLatin1String("Calibration"))
            FCellsToScan << i;
}
