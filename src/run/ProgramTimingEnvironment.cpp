/*
 * Answers timing questions from the program's live averaging, rotor set-up and optics. Each
 * override tests for its source object at every call and falls back to the TTimingEnvironment
 * value, so answers change as those objects come and go. The two free rotor functions do the
 * lookups and have their own results for a missing rotor, an empty list and 0.
 */
#include "run/ProgramTimingEnvironment.h"

#include "acquisition/Opticalsystems.h"
#include "core/SystemNumbers.h"
#include "instrument/ADSetting.h"
#include "setup/Averaging.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Experiment.h"
#include "setup/Rotordata.h"
#include "setup/Samples.h"

int TProgramTimingEnvironment::Averages()
{
    const TAveraging *averaging = CurrentAveraging();
    // The qualified call goes straight to the base, past any override in
    // TMachineTimingEnvironment.
    return averaging ? averaging->NumberOfRevolutions : TTimingEnvironment::Averages();
}

QList<TSimCell> TProgramTimingEnvironment::SimulatorCells()
{
    if (!TheRotorData)
        return TTimingEnvironment::SimulatorCells();
    return RotorSimulatorCells(
        [](int cell) { return OpticalSystems ? OpticalSystems->GetCellSettings(cell, TSystem::Fluorescence) : nullptr; });
}

double TProgramTimingEnvironment::AcquisitionAngle(int cell, int channel)
{
    // Only a missing rotor set-up gives the base value; a missing cell or channel in an existing
    // one gives 0.
    if (!TheRotorData)
        return TTimingEnvironment::AcquisitionAngle(cell, channel);
    return RotorAcquisitionAngle(cell, channel);
}

QList<TSimCell> RotorSimulatorCells(const std::function<const ADSetting *(int cell)> &settings)
{
    QList<TSimCell> cells;
    if (!TheRotorData)
        return cells;
    const QList<CellData *> &rotorCells = TheRotorData->GetCells();
    const Samples *samples = TheRotorData->GetSamples();
    for (int c = 0; c < rotorCells.size(); ++c) {
        CellData *cell = rotorCells[c];
        TSimCell sim;
        sim.TypeName = cell->CellName;
        // Calling an empty std::function throws, so settings is tested first. Without a setting,
        // HasSettings is not set and the values keep their defaults.
        if (const ADSetting *setting = settings ? settings(c) : nullptr) {
            sim.HasSettings = true;
            sim.Voltage = setting->Voltage;
            sim.Gain = setting->Gain;
            sim.Range = setting->Range;
        }
        for (int k = 0; k < cell->GetNumberOfChannels(); ++k) {
            const ChannelData *channel = cell->GetChannel(k);
            TSimChannel ch;
            if (channel) {
                ch.Top = channel->GetTop();
                ch.Bottom = channel->GetBottom();
                ch.SectorWidth = channel->GetSectorWidth();
                ch.DataAngle = channel->GetDataAngle(TSystem::Fluorescence);
                ch.AcquisitionAngle = channel->GetAcquisitionAngle(TSystem::Fluorescence);
            }
            if (const Sample *sample = samples ? samples->Find(c, k) : nullptr) {
                ch.HasSample = true;
                ch.SampleSignal = sample->TotalSignal();
            }
            // Appended even when the channel is null, so that positions match channel numbers:
            // with channel 0 missing, channel 1 is still Channels[1].
            sim.Channels << ch;
        }
        cells << sim;
    }
    return cells;
}

double RotorAcquisitionAngle(int cell, int channel)
{
    const CellData *c = TheRotorData ? TheRotorData->GetCell(cell) : nullptr;
    const ChannelData *ch = c ? c->GetChannel(channel) : nullptr;
    return ch ? ch->GetAcquisitionAngle(TSystem::Fluorescence) : 0.0;
}

bool TProgramTimingEnvironment::IsPMTOn(int system)
{
    return OpticalSystems ? OpticalSystems->IsPMTOn(system) : TTimingEnvironment::IsPMTOn(system);
}

bool TProgramTimingEnvironment::IsLightStable(int system)
{
    return OpticalSystems ? OpticalSystems->IsLightStable(system) : TTimingEnvironment::IsLightStable(system);
}

TProgramTimingEnvironment &ProgramTimingEnvironment()
{
    // Made at the first call; later calls return the same object.
    static TProgramTimingEnvironment program;
    return program;
}
