/*
 * Synthesizes the sampled signals of a spinning rotor and writes them into the board's channel
 * buffers. Setup loads the cell tables and lowers Busy; until then FillBuffers refuses to draw.
 * Simulate then runs once per block: it wipes the last drawing, advances the speed ramp, picks a
 * sample rate and block length, and hands over to FillBuffers, which draws the timing pulses and
 * then the fluorescence windows placed relative to them. DrawBlock takes a separate path with a
 * rate given by the caller and copies the result out interleaved. Both paths share Points,
 * SamplesPerDegree, PulseStarts and FDrawnWindows, so they describe only the latest block.
 */
#include "instrument/Signalsimulator.h"

#include "core/Clock.h"
#include "core/Prompt.h"
#include "core/SystemNumbers.h"
#include "core/Utility.h"
#include "instrument/Adboard.h"
#include "instrument/Rotortiming.h"
#include "instrument/SimOpt.h"
#include "instrument/TimingMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>


using TimingMath::ToInt;

// The environment is held by reference, so one passed in must outlive the simulator. Busy is
// raised before Simulate, which therefore sets rate and size without a fill.
TSignalSimulator::TSignalSimulator(QObject *owner, TTimingEnvironment *environment)
    : QObject(owner), TwoPi(2.0 * M_PI), FEnvironment(environment ? *environment : TTimingEnvironment::Current())
{
    setObjectName(QStringLiteral("SignalSimulator"));
    const TTimingOptions opt = FEnvironment.ReadOptions();
    // Channel numbers index these tables directly, with one entry to spare: a HighChan of 3 gives
    // five entries, 0 to 4. Put ignores a channel outside them.
    const int channels = std::max(opt.HighChan, 0) + 2;
    Noise.assign(channels, 60);
    SignalOffset.assign(channels, 0);
    Amplitude.assign(channels, 1000000);
    Slew.assign(channels, 10);
    // The timing pulse swings both ways, so its baseline sits mid-range: 2047 with an amplitude of
    // 2000 spans 47 to 4047, and up to 30 counts of noise still stay below ProfileAdd's limit of
    // 4094.
    Put(SignalOffset, opt.RTPChan, 2047);
    Put(Amplitude, opt.RTPChan, 2000);
    PulseWidth = opt.UseTTLRtp ? 3.0f : 14.0f;
    PulseStarts.reserve(32);
    Busy = true;
    RampEnabled = false;
    Simulate(false);
    LastRampTime = Now();
    RampEnabled = false;
}

TSignalSimulator::~TSignalSimulator()
{
}

double TSignalSimulator::Now() const
{
    // The seconds clock: whole seconds of the tick count.
    return static_cast<double>(TClock::Current().TickCount() / 1000u);
}

int TSignalSimulator::AveragesPlusTwo() const
{
    // At least three revolutions' worth of samples, even when the environment asks for zero
    // averages.
    return std::max(1, FEnvironment.Averages()) + 2;
}

int TSignalSimulator::Random(int n)
{
    if (n <= 0)
        return 0;
    // splitmix64, mapped onto 0..n-1 by multiplication.
    uint64_t z = (FRandom += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The upper 32 bits act as a fraction of 2^32, so the product's upper half is below n: for n =
    // 60, 0x80000000 gives 30.
    return static_cast<int>(((z >> 32) * static_cast<uint64_t>(n)) >> 32);
}

uint16_t *TSignalSimulator::Buffer(int channel)
{
    return ADBoard ? ADBoard->GetChannelBuffer(channel) : nullptr;
}

// Overwrites samples with level plus a folded random term: noise 60 adds 0 to 30, noise 0 adds
// nothing. The end is inclusive, so count 5 from start 10 writes samples 10 to 15; parts outside
// the block are clipped.
void TSignalSimulator::NoiseFill(uint16_t *buffer, int level, int count, int start, int noise)
{
    if (!buffer)
        return;
    const int first = std::max(start, 0);
    const int last = std::min<int64_t>(static_cast<int64_t>(start) + count, Points - 1);
    const int half = noise / 2;
    for (int i = first; i <= last; ++i) {
        const int v = std::abs(half - Random(noise)) + level;
        buffer[i] = static_cast<uint16_t>(std::clamp(v, 0, 65535));
    }
}

// Adds to what the buffer already holds, so overlapping profiles sum and the baseline noise stays
// visible. Profile samples before 0 or past the block are dropped one by one, which lets callers
// pass a start outside the block.
void TSignalSimulator::ProfileAdd(uint16_t *buffer, int start, const std::vector<int> &profile)
{
    if (!buffer)
        return;
    const int w = static_cast<int>(profile.size());
    for (int k = 0; k < w; ++k) {
        const int64_t i = static_cast<int64_t>(start) + k;
        if (i < 0 || i >= Points)
            continue;
        // Counts stay within the 12-bit range below the top code, never wrapping.
        buffer[i] = static_cast<uint16_t>(std::clamp(buffer[i] + profile[k], 0, 4094));
    }
}

// Builds a plateau of 1.0 with edges climbing by 0.1 a sample. Slew 5 and width 10 give 0.5, 0.6,
// 0.7, 0.8, 0.9, 1.0, 0.9, 0.8, 0.7, 0.6. A slew of 10 or more ends both loops at once and leaves
// a plain rectangle.
std::vector<double> TSignalSimulator::Trapezoid(int slew, int width)
{
    std::vector<double> v(std::max(width, 0), 1.0);
    const int w = static_cast<int>(v.size());
    for (int i = 0; i < w / 2; ++i) {
        const double value = (slew + i) * 0.1;
        if (value >= 1.0)
            break;
        v[i] = value;
    }
    // The trailing edge starts one step higher than the leading one and stops short of the middle
    // sample, so the two edges never overwrite each other.
    for (int m = 0; w - 1 - m > w / 2; ++m) {
        const double value = (slew + 1 + m) * 0.1;
        if (value >= 1.0)
            break;
        v[w - 1 - m] = value;
    }
    return v;
}

bool TSignalSimulator::IsCalibration(int cell) const
{
    return cell >= 0 && cell < FCells.size() && FCells[cell].TypeName == QLatin1String("Calibration");
}

void TSignalSimulator::Setup()
{
    const TTimingOptions opt = FEnvironment.ReadOptions();
    PulseWidth = opt.UseTTLRtp ? 3.0f : 14.0f;
    FCells = FEnvironment.SimulatorCells();
    const int cells = static_cast<int>(FCells.size());
    int channels = 0;
    for (const TSimCell &cell : FCells)
        channels = std::max(channels, static_cast<int>(cell.Channels.size()));
    // Every row gets the widest cell's channel count; cells with fewer channels keep zeros in the
    // rest.
    CellSignal.assign(cells, std::vector<int>(channels, 0));
    CellSignalAbs.assign(cells, std::vector<int>(channels, 0));
    ChannelRadius.assign(cells, std::vector<double>(channels, 0.0));
    // Resized rather than assigned, so values from SetVoltage and SetGain survive a repeated
    // Setup.
    for (auto *v : {&Voltage, &VoltageAbs, &Gain, &GainAbs, &RangeSet, &RangeAbs})
        v->resize(static_cast<size_t>(cells + 2), 0);
    FTaken.resize(static_cast<size_t>(cells));
    Busy = false;

    for (int c = 0; c < cells; ++c) {
        const TSimCell &cell = FCells[c];
        // A cell without settings compares as all zeros, equal to a fresh FTaken entry, so it does
        // not overwrite values set by hand.
        const Taken now{cell.HasSettings, cell.HasSettings ? cell.Voltage : 0, cell.HasSettings ? cell.Gain : 0,
                        cell.HasSettings ? cell.Range : 0};
        if (!(now == FTaken[c])) {
            FTaken[c] = now;
            Voltage[c] = VoltageAbs[c] = now.Voltage;
            Gain[c] = GainAbs[c] = now.Gain;
            RangeSet[c] = RangeAbs[c] = now.Range;
        }
        const bool calibration = IsCalibration(c);
        for (int k = 0; k < cell.Channels.size(); ++k) {
            const TSimChannel &ch = cell.Channels[k];
            if (ch.HasSample) {
                CellSignal[c][k] = CellSignalAbs[c][k] = ToInt(ch.SampleSignal);
            } else {
                // Without a sample the signal falls with cell and channel index: from an amplitude
                // of 1000000, cell 0 channel 0 gets 1000000 and cell 0 channel 1 gets 500000.
                CellSignal[c][k] = At(Amplitude, opt.FloChan) / (c + k + 1);
                CellSignalAbs[c][k] = At(Amplitude, opt.AbsChan) / (c + k + 1);
            }
            if (calibration && k == 0)
                CellSignal[c][k] = 2000000;
            if (calibration) {
                ChannelRadius[c][k] = ch.Top;
            } else {
                // This is the inner limit that DrawWindows compares the positioner with. A Top of
                // 5.8 gives 5.83, which is raised to 5.9; a Top of 5.9 gives 5.93 and stays.
                ChannelRadius[c][k] = ch.Top + 0.03;
                if (ChannelRadius[c][k] <= 5.85)
                    ChannelRadius[c][k] = 5.9;
            }
        }
    }
    PulseStarts.clear();
    DataOffset = FEnvironment.GetSimDataOffset();
    UseFullSimulation = FEnvironment.GetUseFullSimulation();
}

bool TSignalSimulator::Simulate(bool force)
{
    // Has to come first: it uses Points and SamplesPerDegree as they were when the last block was
    // drawn, and both change below.
    ClearPrevious();
    RampStep();
    const int blocks = AveragesPlusTwo();
    const int actual = FEnvironment.DriveActualRpm();
    if (actual < 1000) {
        // Rotor at rest: a block of baseline only, so no speed is measured.
        SimRate = 200000;
        // The last good speed is zeroed only when no speed is requested; during a run-up it must
        // survive for the ramp.
        if (TargetRpm == 0) {
            if (TheRotorTiming)
                TheRotorTiming->LastGoodRpm = 0;
            FEnvironment.SetDriveActualRpm(0);
        }
        // Each average counts as 0.05 s at 200000 samples a second: three blocks make 30000
        // points. This branch returns without FillBuffers; the last pulses and windows were
        // already covered by ClearPrevious.
        Points = std::min(Utility::Round(blocks * 0.05 * 200000), MaxPoints);
        SimSamplesPerRevolution = Points - 1;
        SamplesPerDegree = Utility::Round(SimSamplesPerRevolution / 360.0);
        if (ADBoard) {
            ADBoard->SetCurrentCount(Points);
            ADBoard->SetCount(Points);
            ADBoard->SetSamplesPerChannel(Points);
            ADBoard->SetRate(200000);
        }
        return true;
    }

    // Seconds per revolution. The search starts from the previous block's rate and looks for 10000
    // to 20000 samples per revolution: at 3000 rpm, 200000 gives 4000, 400000 gives 8000, and
    // 600000 gives 12000 and is kept.
    const double p = 60.0 / actual;
    int64_t rate = SimRate;
    double s = Utility::Round(rate * p);
    // A step down changes at most 3000 samples at 1000 rpm, less than the width of the band, so it
    // cannot leap across it after an overshoot. The step count bounds the loop.
    for (int step = 0; (s > 20000 || s < 10000) && step < 10000; ++step) {
        if (s < 10000)
            rate += 200000;
        else
            rate -= 50000;
        s = std::trunc(rate * p);
    }
    // Too long a block trades resolution for length: 102 revolutions at 3000 rpm and 600000 would
    // need 1224000 points, at 100000 only 204000.
    if (rate <= 0 || rate * blocks * p > MaxPoints)
        rate = 100000;
    SimRate = static_cast<int>(rate);
    const double points = std::trunc(rate * blocks * p);
    // Slow rotors with many averages can exceed the limit even at the fallback rate; the block is
    // then cut and holds fewer revolutions.
    if (points > MaxPoints) {
        FEnvironment.AddError(QStringLiteral("Too many points in the simulated array."));
        Points = MaxPoints;
    } else {
        Points = static_cast<int>(points);
    }
    SimSamplesPerRevolution = Utility::Round(rate * p);
    SamplesPerDegree = Utility::Round(rate * p / 360.0);
    if (ADBoard) {
        ADBoard->SetCurrentCount(Points);
        ADBoard->SetCount(Points);
        ADBoard->SetSamplesPerChannel(Points);
        ADBoard->SetRate(SimRate);
    }
    return FillBuffers(force);
}

bool TSignalSimulator::FillBuffers(bool force)
{
    // Busy is both the gate held until Setup and a guard against re-entry, so each return below
    // must lower it.
    if (Busy)
        return false;
    // A full fill rewrites the baseline of every scanned channel; otherwise only the places drawn
    // last time are restored. FFilledPoints starts at -1, so the first fill is full.
    Busy = true;
    // A block that grew since the last full fill would keep old samples beyond the old end.
    if (force || SpeedChanged || UseFullSimulation || Points > FFilledPoints) {
        const TTimingOptions opt = FEnvironment.ReadOptions();
        for (int ch = std::max(opt.LowChan, 0); ch <= std::min(opt.HighChan, TADBoard::Channels - 1); ++ch)
            NoiseFill(Buffer(ch), At(SignalOffset, ch), Points, 0, At(Noise, ch));
        SpeedChanged = false;
        FFilledPoints = Points;
        FDrawnWindows.clear();
        PulseStarts.clear();
    } else {
        ClearPrevious();
    }
    if (!FEnvironment.RotorSpinning() && TargetRpm == 0) {
        Busy = false;
        return true;
    }
    // The order matters: DrawWindows positions each window from the PulseStarts that DrawPulses
    // collects.
    DrawPulses();
    DrawWindows();
    Busy = false;
    return true;
}

// Restores baseline noise where the last block drew, with a margin of five samples or so, then
// forgets those places. Windows carry their own width, while pulse width is recomputed from the
// current SamplesPerDegree.
void TSignalSimulator::ClearPrevious()
{
    const TTimingOptions opt = FEnvironment.ReadOptions();
    const int w = Utility::Round(SamplesPerDegree * static_cast<double>(PulseWidth));
    if (uint16_t *timing = Buffer(opt.RTPChan)) {
        const int level = At(SignalOffset, opt.RTPChan), noise = At(Noise, opt.RTPChan);
        NoiseFill(timing, level, w, 0, noise);
        NoiseFill(timing, level, w, Points - w, noise);
        for (int start : PulseStarts)
            if (start <= Points)
                NoiseFill(timing, level, w + 5, start - 5, noise);
    }
    if (uint16_t *flo = Buffer(opt.FloChan)) {
        const int level = At(SignalOffset, opt.FloChan), noise = At(Noise, opt.FloChan);
        for (const Drawn &d : FDrawnWindows)
            NoiseFill(flo, level, d.Width + 10, d.Start - 5, noise);
    }
    FDrawnWindows.clear();
    PulseStarts.clear();
}

void TSignalSimulator::DrawPulses()
{
    const TTimingOptions opt = FEnvironment.ReadOptions();
    const int w = std::max(0, Utility::Round(SamplesPerDegree * static_cast<double>(PulseWidth)));
    const int spr = std::max(1, SimSamplesPerRevolution);
    // A random phase from -w up to one revolution less w, so the first pulse may begin before the
    // block and be partly cut.
    FirstPulse = Random(SimSamplesPerRevolution) - w;
    FProfile.resize(w);
    const int amplitude = At(Amplitude, opt.RTPChan);
    // One full sine cycle, up then down: with w = 196 and amplitude 2000, sample 49 adds 2000 and
    // sample 147 subtracts it. The TTL form is a flat step of 2048.
    for (int i = 0; i < w; ++i)
        FProfile[i] = opt.UseTTLRtp ? 2048 : ToInt(std::sin(static_cast<double>(i) / w * TwoPi) * amplitude);
    PulseStarts.clear();
    uint16_t *timing = Buffer(opt.RTPChan);
    for (int64_t pos = FirstPulse; pos <= Points; pos += spr) {
        PulseStarts.push_back(static_cast<int>(pos));
        ProfileAdd(timing, static_cast<int>(pos), FProfile);
    }
}

void TSignalSimulator::DrawWindows()
{
    const TTimingOptions opt = FEnvironment.ReadOptions();
    uint16_t *flo = Buffer(opt.FloChan);
    if (!flo)
        return;
    const double positioner = FEnvironment.PositionerRadius(2);
    const int slew = At(Slew, opt.FloChan);
    const int cells = std::min<int>(FCells.size(), static_cast<int>(CellSignal.size()));
    for (int c = 0; c < cells; ++c) {
        const int channels = std::min<int>(FCells[c].Channels.size(), static_cast<int>(CellSignal[c].size()));
        for (int k = 0; k < channels; ++k) {
            const TSimChannel &ch = FCells[c].Channels[k];
            const int w = std::max(1, Utility::Round(SamplesPerDegree * ch.SectorWidth));
            // A positioner at 1.0 or less draws every channel; otherwise it must lie strictly
            // between the channel's inner limit and its Bottom.
            const bool under = positioner <= 1.0 || (positioner > ChannelRadius[c][k] && positioner < ch.Bottom);
            if (!under)
                continue;
            const int reading = GetReading(c, k, 2);
            const std::vector<double> shape = Trapezoid(slew, w);
            FProfile.resize(w);
            for (int i = 0; i < w; ++i)
                FProfile[i] = Utility::Round(shape[i] * reading);
            // The window's leading edge, half a sector before its centre. Acquisition angle 90,
            // DataAngle 1 and SectorWidth 2 give 90 degrees, which at 12000 samples per revolution
            // and no offset starts 3000 samples after the pulse.
            const double a = FEnvironment.AcquisitionAngle(c, k) + ch.DataAngle - ch.SectorWidth / 2.0;
            const int start = Utility::Round(SimSamplesPerRevolution * (a + DataOffset) / 360.0);
            for (int pulse : PulseStarts) {
                if (pulse > Points)
                    continue;
                ProfileAdd(flo, start + pulse, FProfile);
                FDrawnWindows.push_back({start + pulse, w});
            }
        }
    }
}

bool TSignalSimulator::DrawBlock(uint16_t *block, int32_t count, int32_t rate)
{
    const TTimingOptions opt = FEnvironment.ReadOptions();
    const int low = std::max(opt.LowChan, 0);
    const int high = std::min(opt.HighChan, TADBoard::Channels - 1);
    const int channels = high - low + 1;
    if (!block || count <= 0 || rate <= 0 || channels <= 0 || !ADBoard)
        return false;
    Setup();
    // The block is shared evenly among the channels: 40000 samples over four give 10000 each. A
    // remainder is left unwritten.
    Points = std::min<int>(count / channels, MaxPoints);
    for (int ch = low; ch <= high; ++ch)
        NoiseFill(Buffer(ch), At(SignalOffset, ch), Points, 0, At(Noise, ch));
    FDrawnWindows.clear();
    PulseStarts.clear();
    // The drive's speed is the rotor's: a rotor at rest gives the baseline only.
    const int rpm = FEnvironment.DriveActualRpm();
    if (rpm >= 1000) {
        // Sizes come from the caller's rate, and SimRate stays as it is: 200000 at 3000 rpm gives
        // 4000 samples per revolution and 11 per degree.
        const double perRevolution = rate * 60.0 / rpm;
        SimSamplesPerRevolution = std::max(1, Utility::Round(perRevolution));
        SamplesPerDegree = std::max(1, Utility::Round(perRevolution / 360.0));
        DrawPulses();
        DrawWindows();
    }
    for (int ch = low; ch <= high; ++ch) {
        const uint16_t *buffer = Buffer(ch);
        // Sample k of each channel sits together, lowest channel first: with four channels, k = 2
        // of the second channel lands at index 9.
        for (int k = 0; k < Points && buffer; ++k)
            block[static_cast<int64_t>(k) * channels + (ch - low)] = buffer[k];
    }
    return true;
}

int TSignalSimulator::GetReading(int cell, int channel, int system)
{
    if (!FEnvironment.IsPMTOn(system) || !FEnvironment.IsLightStable(system))
        return 0;
    if (cell == 2 && channel == 1)
        return 0;
    if (cell < 0 || cell >= static_cast<int>(CellSignal.size()) || channel < 0 ||
        channel >= static_cast<int>(CellSignal[cell].size()))
        return 0;
    if (system == TSystem::Fluorescence) {
        int v = ToInt(static_cast<double>(CellSignal[cell][channel]) * Gain[cell]);
        // Exponential in voltage: 4095 passes the signal unchanged, 0 scales it by e^-10, so
        // 1000000 at gain 1 reads 45. The result is capped at 4095.
        v = ToInt(std::exp(Voltage[cell] * 10.0 / 4095.0 - 10.0) * v);
        v = std::min(v, 4095);
        // Set after the cap, so a calibration cell's first channel reads 1000 whatever its voltage
        // and gain.
        if (IsCalibration(cell) && channel == 0)
            v = 1000;
        return v;
    }
    const bool abs = system == TSystem::Absorbance;
    const double signal = abs ? CellSignalAbs[cell][channel] : CellSignal[cell][channel];
    const int gain = abs ? GainAbs[cell] : Gain[cell];
    const int voltage = abs ? VoltageAbs[cell] : Voltage[cell];
    // Here gain counts in eighths, so a gain of 8 leaves the signal as it is, and no upper cap
    // applies.
    const int v = ToInt(signal * gain * 0.125);
    return ToInt(std::exp(voltage * 10.0 / 4095.0 - 10.0) * v);
}

void TSignalSimulator::SetVoltage(int cell, int system, int value)
{
    // Systems other than absorbance share one table; a cell outside it is ignored.
    Put(system == TSystem::Absorbance ? VoltageAbs : Voltage, cell, value);
}

void TSignalSimulator::SetGain(int cell, int system, int value)
{
    Put(system == TSystem::Absorbance ? GainAbs : Gain, cell, value);
}

// Jumps the rotor timing to the speed without a ramp. Simulate settles Points and rate first, then
// the forced fill renews the baseline of every scanned channel, also when Simulate returned early
// for a resting rotor.
void TSignalSimulator::Restart(int rpm)
{
    DataOffset = FEnvironment.GetSimDataOffset();
    UseFullSimulation = FEnvironment.GetUseFullSimulation();
    if (TheRotorTiming) {
        TheRotorTiming->LastGoodRpm = rpm;
        TheRotorTiming->Rpm = rpm;
    }
    TargetRpm = rpm;
    Simulate(false);
    FillBuffers(true);
}

void TSignalSimulator::RampStep()
{
    const double now = Now();
    if (!RampEnabled) {
        // Kept current while the ramp is off, so switching it on does not count the idle time as
        // elapsed.
        LastRampTime = now;
        return;
    }
    if (std::abs(FEnvironment.DriveActualRpm() - TargetRpm) < 100) {
        SpeedChanged = false;
        return;
    }
    // After a gap of more than 10 seconds the clock restarts, and the speed moves only at a later
    // call.
    if (now - LastRampTime > 10.0)
        LastRampTime = now;
    SpeedUpdate(now);
    // Makes the next FillBuffers do a full fill, even if too little time passed for a speed step.
    SpeedChanged = true;
}

void TSignalSimulator::SpeedUpdate(double now)
{
    const double elapsed = now - LastRampTime;
    // LastRampTime is left alone here, so short intervals add up across calls until they exceed
    // two seconds.
    if (elapsed <= 2.0 || !TheRotorTiming)
        return;
    RotorTiming &timing = *TheRotorTiming;
    // The clock counts whole seconds, so the shortest interval that passes is 3: 5400 exceeds 4000
    // and the step becomes 3300.
    int step = ToInt(elapsed * 1800.0);
    if (step > 4000)
        step = 3300;
    if (timing.Rpm == 0 && TargetRpm != 0)
        FEnvironment.SetRunStartNow();
    if (timing.Rpm < 60201) {
        const int d = timing.Rpm - TargetRpm;
        int reading = TargetRpm;
        // Rpm may overshoot, but the reported speed is held at the target: from 0 toward 3000, Rpm
        // becomes 3300 while LastGoodRpm and the drive read 3000.
        if (d >= 100) {
            timing.Rpm -= step;
            timing.LastGoodRpm = std::max(timing.Rpm, TargetRpm);
            reading = timing.LastGoodRpm;
        } else if (d < -99) {
            timing.Rpm += step;
            timing.LastGoodRpm = std::min(timing.Rpm, TargetRpm);
            reading = timing.LastGoodRpm;
        }
        // Measured within 100 rpm of the speed asked, the rotor is there: the
        // drive reads that speed, not the measurement, which its whole
        // hundreds would keep at the hundred beside it (29,900 for 30,000).
        FEnvironment.SetDriveActualRpm(reading);
        if (TargetRpm == 0 && timing.LastGoodRpm < 1000)
            FEnvironment.SetRotorSpinning(false);
    } else {
        // From 60201 rpm on there is no ramp: the speed goes straight to the target.
        timing.Rpm = timing.LastGoodRpm = TargetRpm;
        FEnvironment.SetDriveActualRpm(timing.LastGoodRpm);
    }
    LastRampTime = now;
}

void TSignalSimulator::ShowOptions(QWidget *owner)
{
    TSimOpt *window = new TSimOpt(owner, this, &FEnvironment);
    TPrompt::Current().Exec(window);
    delete window;
}
