/*
 * Routes requests for the optics to the fluorescence devices, found anew at each call through
 * system, hardware and device, so a gap in that chain makes a switch do nothing and a query answer
 * no. Detector settings come together in ApplyDetectorSettings, whichever form the caller hands
 * them in. The manual override holds back switching off but not switching on.
 */
#include "acquisition/Opticalsystems.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Fluorescencehardware.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Lightdetector.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Pmt.h"
#include "core/Definitions.h"
#include "instrument/ADSetting.h"
#include "setup/Celldata.h"
#include "setup/Flowavelength.h"
#include "setup/Rotordata.h"

TOpticalSystems *OpticalSystems = nullptr;

TOpticalSystems::TOpticalSystems(QObject *owner, bool withFluorescence, TXLStatusBar *status) : QObject(owner)
{
    if (withFluorescence)
        FSystem = new TFluorescenceSystem(this, status);
}

TOpticalSystems::~TOpticalSystems()
{
    // Deleted here and not left to the QObject parent, so the fluorescence system goes while this
    // object is still whole and the global pointer still set.
    delete FSystem;
    FSystem = nullptr;
    // Another instance may have become the program's one meanwhile; its pointer must stay.
    if (OpticalSystems == this)
        OpticalSystems = nullptr;
}

void TOpticalSystems::SetMagnetAngle(TMagnetAngle *engine)
{
    FMagnetAngle = engine;
}

TMagnetAngle *TOpticalSystems::GetMagnetAngle() const
{
    return FMagnetAngle;
}

TFluorescenceHardware *TOpticalSystems::FluorescenceHardware() const
{
    return FSystem ? FSystem->GetHardware() : nullptr;
}

TLightDetector *TOpticalSystems::FluorescenceDetector() const
{
    TFluorescenceHardware *hardware = FluorescenceHardware();
    return hardware ? hardware->Detector : nullptr;
}

TFloLaser *TOpticalSystems::FluorescenceLaser() const
{
    TFluorescenceHardware *hardware = FluorescenceHardware();
    return hardware ? hardware->Laser : nullptr;
}

ADSetting *TOpticalSystems::GetCellSettings(int cell, int system) const
{
    if (system != Fluorescence || !TheRotorData)
        return nullptr;
    CellData *c = TheRotorData->GetCell(cell);
    return c && c->GetWavelengths() ? c->GetWavelengths()->GetCurrent() : nullptr;
}

bool TOpticalSystems::ApplyVoltageGain(int system, int voltage, int gain)
{
    // Without the definitions the range is -1; voltage and gain are applied all the same.
    const int range = Definitions ? Definitions->GetRangeInt(QStringLiteral("BIP1VOLTS")) : -1;
    return ApplySettings(system, voltage, gain, range);
}

bool TOpticalSystems::ApplySettings(int system, int voltage, int gain, int range)
{
    ADSetting item;
    item.Voltage = voltage;
    item.Gain = gain;
    item.Range = range;
    return ApplyDetectorSettings(system, &item);
}

bool TOpticalSystems::ApplyDetectorSettings(int system, const ADSetting *item)
{
    // A system without hardware counts as done, even with no item; for fluorescence a missing
    // detector or item is a failure.
    if (system != Fluorescence)
        return true;
    TLightDetector *detector = FluorescenceDetector();
    if (!detector || !item)
        return false;
    detector->ApplySettings(*item);
    return true;
}

bool TOpticalSystems::ApplyPassSettings(int system, const ADSetting *item)
{
    if (system != Fluorescence)
        return true;
    // Settings go first, so the photomultiplier comes on with the pass's voltage and gain. The
    // result is its state read back, not merely that the call was made.
    if (!ApplyDetectorSettings(system, item))
        return false;
    PMTOnFor(system);
    return IsPMTOn(system);
}

void TOpticalSystems::PMTOff()
{
    // While the override is on, automatic switching off leaves the device as the operator set it;
    // LaserOff follows the same rule.
    if (bManualOverride)
        return;
    if (TLightDetector *d = FluorescenceDetector())
        d->PMT->Off();
}

void TOpticalSystems::PMTOn()
{
    if (TLightDetector *d = FluorescenceDetector())
        d->PMT->On();
}

void TOpticalSystems::LaserOff()
{
    if (bManualOverride)
        return;
    if (TFloLaser *laser = FluorescenceLaser())
        laser->TurnOff();
}

void TOpticalSystems::LaserOffFor(int system)
{
    if (system == Fluorescence)
        LaserOff();
}

void TOpticalSystems::PMTOffFor(int system)
{
    if (system == Fluorescence)
        PMTOff();
}

void TOpticalSystems::PMTOnFor(int system)
{
    if (system == Fluorescence)
        PMTOn();
}

bool TOpticalSystems::IsPMTOn(int system) const
{
    TLightDetector *d = FluorescenceDetector();
    return system == Fluorescence && d && d->PMT->bOn;
}

bool TOpticalSystems::IsLightStable(int system) const
{
    TFloLaser *laser = FluorescenceLaser();
    return system == Fluorescence && laser && laser->bLightStable;
}
