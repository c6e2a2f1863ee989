/*
 * Reads the detector's voltage, switch state and gain once, in the constructor, and writes the
 * same values back when Restore is called. Both look the detector up afresh, so a detector that
 * was missing at construction leaves Valid false and Restore then skips the hardware part. The
 * simulator part does not depend on Valid.
 */
#include "acquisition/DetectorRestore.h"

#include "acquisition/Lightdetector.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/Pga.h"
#include "acquisition/Pmt.h"
#include "core/Options.h"
#include "core/SystemNumbers.h"
#include "instrument/ADSetting.h"
#include "instrument/Adboard.h"
#include "instrument/Signalsimulator.h"
#include "setup/Celldata.h"
#include "setup/Rotordata.h"

namespace {
TLightDetector *Detector()
{
    return OpticalSystems ? OpticalSystems->FluorescenceDetector() : nullptr;
}
} // namespace

TDetectorRestore::TDetectorRestore()
{
    TLightDetector *d = Detector();
    if (!d)
        return;
    Valid = true;
    Volts = d->PMT->GetVolts();
    // The two bits form the exponent: low false and high true give 1 << 2, so GainCode is 4.
    On = d->PMT->bOn;
    // The amplifier's bits: (0,0) x1, (1,0) x2, (0,1) x4, (1,1) x8.
    GainCode = 1 << ((d->PGA->LowValue() ? 1 : 0) + (d->PGA->HighValue() ? 2 : 0));
}

void TDetectorRestore::Restore() const
{
    if (TLightDetector *d = Detector(); d && Valid) {
        d->PMT->SetPMTVoltage(static_cast<float>(Volts));
        if (On)
            d->PMT->On();
        else
            d->PMT->Off();
        d->PGA->SetGain(GainCode);
    }
    TSignalSimulator *const simulator = ProgramSignalSimulator();
    if (!TestingMode() || !simulator || !TheRotorData)
        return;
    // Cells without fluorescence settings are passed over, so the simulator keeps what it has for
    // them.
    for (int i = 0; i < TheRotorData->GetNumberOfCells(); ++i) {
        const CellData *cell = TheRotorData->GetCell(i);
        if (const ADSetting *item = cell ? cell->GetGainSettings(TSystem::Fluorescence) : nullptr) {
            simulator->SetVoltage(i, TSystem::Fluorescence, item->Voltage);
            simulator->SetGain(i, TSystem::Fluorescence, item->Gain);
        }
    }
}
