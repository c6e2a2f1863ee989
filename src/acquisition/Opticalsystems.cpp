#include "acquisition/Opticalsystems.h"

#include "acquisition/Flowavelength.h"
#include "acquisition/Fluorescencesystem.h"
#include "setup/Celldata.h"
#include "setup/Rotordata.h"

TOpticalSystems *OpticalSystems = nullptr;

TOpticalSystems::TOpticalSystems(QObject *owner) : QObject(owner) {}

TOpticalSystems::~TOpticalSystems()
{
    if (OpticalSystems == this)
        OpticalSystems = nullptr;
}

void TOpticalSystems::PMTOff()
{
    if (!ManualOverride && FluorescenceSystem)
        FluorescenceSystem->PMTOn = false;
}

void TOpticalSystems::LaserOffFor(int system)
{
    if (system == 2 && !ManualOverride && FluorescenceSystem) {
        FluorescenceSystem->LaserOn = false;
        FluorescenceSystem->LightStable = false;
    }
}

ADSetting *TOpticalSystems::GetCellSettings(int cell, int system) const
{
    if (system != 2 || !TheRotorData)
        return nullptr;
    CellData *c = TheRotorData->GetCell(cell);
    return c ? c->GetWavelengths()->GetCurrent() : nullptr;
}

bool TOpticalSystems::IsPMTOn(int system) const
{
    return system == 2 && FluorescenceSystem && FluorescenceSystem->PMTOn;
}

bool TOpticalSystems::IsLightStable(int system) const
{
    return system == 2 && FluorescenceSystem && FluorescenceSystem->LightStable;
}
