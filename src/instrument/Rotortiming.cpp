/*
 * Turns a board block into a rotor speed and uses that speed to choose the sampling rate of the
 * next block. MeasureSpeed runs GetRpm, which takes a block through TakeBlock, has Implausible
 * judge it and derives RevolutionPeriod from the samples per revolution and the rate.
 * SetSampleRate then reads RevolutionPeriod, so the period must be in place before it is called.
 * Rpm holds the latest result, while LastGoodRpm outlives failed blocks and is what the speed
 * comparisons go by.
 */
#include "instrument/Rotortiming.h"

#include "core/Utility.h"
#include "instrument/Adboard.h"
#include "instrument/BlockCheck.h"
#include "instrument/Signalsimulator.h"
#include "instrument/TimingEnvironment.h"
#include "instrument/TimingMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The speed of a board block and the rate of the next; the pulse search is in
// RotortimingPulses.cpp, its smoothing in RotortimingSmoothing.cpp, the
// angular windows in RotortimingWindows.cpp.

RotorTiming *TheRotorTiming = nullptr;

using TimingMath::ToInt;

namespace {
// The wanted range of samples per revolution; SetSampleRate moves the rate until a revolution
// falls inside it.
constexpr int BandLow = 10000;
constexpr int BandHigh = 40000;
constexpr int64_t MaxBoardRate = 10000000;
constexpr double MaxBlock = 1000020.0;
}

// The environment is held by reference, so one passed in must outlive this object; null selects
// the shared current one.
RotorTiming::RotorTiming(QObject *owner, TTimingEnvironment *environment)
    : QObject(owner), FEnvironment(environment ? *environment : TTimingEnvironment::Current())
{
    setObjectName(QStringLiteral("RotorTiming"));
    PulsePositions.assign(MaxPulses, 0);
    WindowSamples.assign(MaxWindowSamples, 0.0);
    AngleMeans.assign(MaxWindowSamples, 0.0);
    AngleStdDevs.assign(MaxWindowSamples, 0.0);
}

RotorTiming::~RotorTiming()
{
    // Another instance may own the global pointer, so it is cleared only when it points here.
    if (TheRotorTiming == this)
        TheRotorTiming = nullptr;
}

int RotorTiming::Averages() const
{
    // Block sizes divide by averages + 2; no fewer than one revolution is averaged.
    return std::max(1, FEnvironment.Averages());
}

bool RotorTiming::MeasureSpeed()
{
    // In testing mode the simulator must first produce a block. Busy is cleared so that GetRpm is
    // not skipped below, and a missing, busy or failing simulator leaves the speed invalid.
    if (FEnvironment.ReadOptions().Testing) {
        SpeedValid = false;
        Busy = false;
        if (TSignalSimulator *simulator = ProgramSignalSimulator(); !simulator || simulator->Busy || !simulator->Simulate(false))
            return false;
        SpeedValid = true;
    }
    // A call made while GetRpm is still running takes no second block and returns the SpeedValid
    // that GetRpm has already cleared.
    if (!Busy)
        GetRpm();
    return SpeedValid;
}

int RotorTiming::GetRpm()
{
    PulseCount = 0;
    SpeedValid = false;
    Busy = true;
    // Clears Busy on every return path below.
    struct Done {
        bool &busy;
        ~Done() { busy = false; }
    } done{Busy};

    int result = 0;
    if (!TakeBlock(result))
        return result;
    // A block from the board with holes would give a wrong speed: it is
    // taken again once; a second in a row is a critical interface error.
    if (!FEnvironment.ReadOptions().Testing) {
        QString why = Implausible();
        if (!why.isEmpty()) {
            FEnvironment.AddError(QStringLiteral("RotorTiming, GetRpm: the block is not plausible (") + why +
                                  QStringLiteral("); it is taken again"));
            if (!TakeBlock(result))
                return result;
            why = Implausible();
            if (!why.isEmpty()) {
                ADBoard->ReportCritical(QStringLiteral("RotorTiming, GetRpm: two blocks in a row are not plausible (") +
                                        why + QStringLiteral(")"));
                // The suspect pulses are dropped and the previous speed is returned with
                // SpeedValid still false; period and sampling rate stay as they were.
                PulseCount = 0;
                return Rpm;
            }
        }
    }
    const double oldPeriod = RevolutionPeriod;
    // For example, 20000 samples per revolution at 1000000 Hz give 0.02 s, hence 3000 rpm.
    RevolutionPeriod = static_cast<double>(SamplesPerRevolution) / Rate;
    if (RevolutionPeriod <= 0.0) {
        RevolutionPeriod = oldPeriod;
        SetSampleRate(0);
        Rpm = 0;
        return 0;
    }
    const int r = ToInt(60.0 / RevolutionPeriod);
    if (r < 0 || r > MaxRpm) {
        // An impossible speed must not steer the next rate, so the previous period is put back
        // first; Rpm and LastGoodRpm keep their values.
        RevolutionPeriod = oldPeriod;
        SetSampleRate(FEnvironment.DriveActualRpm());
        return Rpm;
    }
    SetSampleRate(FEnvironment.DriveActualRpm());
    Rpm = r;
    SpeedValid = true;
    LastGoodRpm = r;
    return r;
}

bool RotorTiming::TakeBlock(int &result)
{
    // Failures before the rate is read report the previous speed; from there on they report 0.
    result = Rpm;
    PulseCount = 0;
    if (!ADBoard || !ADBoard->ForceAcquire())
        return false;
    SamplesPerChannel = std::min(ADBoard->GetSamplesPerChannel(), TADBoard::ChannelSamples);
    if (SamplesPerChannel <= 0)
        return false;
    Rate = ADBoard->GetRate();
    result = 0;
    if (Rate == 0)
        return false;
    const TTimingOptions opt = FEnvironment.ReadOptions();
    // The pulse search reads the timing channel where it lies in the block
    // (one read of it); the edge search needs it split out.
    const TADBoard::TChannelView view = ADBoard->GetChannelView(opt.RTPChan);
    const bool inBlock = view.Samples && view.Stride == TADBoard::Channels && !opt.UseTTLRtp;
    const uint16_t *samples = inBlock ? view.Samples : ADBoard->GetChannelBuffer(opt.RTPChan);
    if (!samples) {
        if (!FNullBufferLogged) {
            FEnvironment.AddError(QStringLiteral("No valid data available for GetRpm. NULL pointer ADValues."));
            FNullBufferLogged = true;
        }
        return false;
    }
    // The stride must match the pointer chosen above: the channel count within the interleaved
    // block, 1 in the split-out buffer.
    if (!PulseSearchWithCheck(samples, inBlock ? TADBoard::Channels : 1)) {
        SetSampleRate(0);
        Rpm = 0;
        return false;
    }
    return true;
}

QString RotorTiming::Implausible() const
{
    TBlockCheck::TBlock block;
    block.SamplesPerChannel = SamplesPerChannel;
    block.Rate = Rate;
    block.ScanSeconds = ADBoard ? ADBoard->ScanSeconds : 0.0;
    block.DriveRpm = FEnvironment.DriveActualRpm();
    // The same block length in revolutions that SetSampleRate asks the board for.
    block.Revolutions = Averages() + 2;
    block.Pulses = PulsePositions.data();
    block.PulseCount = PulseCount;
    return TBlockCheck::Implausible(block);
}

void RotorTiming::SetSampleRate(int hint)
{
    if (!ADBoard)
        return;
    // The hint is only tested for zero; its size plays no part. Without a usable hint, period or
    // rate, the search restarts from 100000 Hz and 0.05 s. That is 5000 samples per revolution, so
    // one step up to 300000 Hz gives 15000, inside the band.
    if (!(hint != 0 && RevolutionPeriod > 0.0 && ADBoard->GetRate() >= 10000)) {
        ADBoard->SetRate(100000);
        RevolutionPeriod = 0.05;
    }
    // A long block can force the rate down later: 98 averages at 0.05 s per revolution last 5 s,
    // where 300000 Hz would need 1500000 samples, so 200000 Hz with 1000000 is used.
    const double period = (Averages() + 2) * RevolutionPeriod;
    ADBoard->SetPeriod(period);
    int64_t rate = ADBoard->GetRate();
    auto perRevolution = [&](int64_t r) { return std::trunc(static_cast<double>(r) * RevolutionPeriod); };
    double s = perRevolution(rate);
    // At long revolution periods the steps cycle around the band without
    // landing in it; the stepping then ends at the slowest rate that reaches it.
    for (int step = 0; (s > BandHigh || s < BandLow) && step < 10000; ++step) {
        if (s < BandLow)
            rate += 200000;
        else
            rate -= 50000;
        s = perRevolution(rate);
    }
    // Rounded up so that a revolution does not fall short of the band. At a period of 1 s the
    // steps circle through 200000, 150000, 100000, 50000 and 0 Hz, and this gives 10000 Hz.
    const int64_t least = static_cast<int64_t>(std::ceil(BandLow / RevolutionPeriod));
    if (s > BandHigh || s < BandLow)
        rate = least;
    if (rate <= 0)
        rate = 100000;
    // A block that the channel buffers cannot hold at this rate is taken at
    // the rate of the band's least samples a revolution where that fits, else
    // at the fastest rate that fits.
    if (static_cast<double>(rate) * period > MaxBlock)
        rate = static_cast<double>(least) * period <= MaxBlock
                   ? least
                   : std::max<int64_t>(1, static_cast<int64_t>(MaxBlock / period));
    // Applied last so that it bounds every choice above and the value fits 32 bits. At 0.001 s per
    // revolution, stepping from 300000 Hz ends at 10100000 and is cut to 10000000, still 10000
    // samples.
    if (rate > MaxBoardRate)
        rate = MaxBoardRate;
    ADBoard->SetRate(static_cast<int32_t>(rate));

    // Fewer samples a revolution than the band's least is said once, until
    // a block has them again.
    const double perRev = static_cast<double>(rate) * RevolutionPeriod;
    // A zero hint counts as not few, which also rearms the message for the next shortage.
    const bool few = hint != 0 && perRev < BandLow;
    if (few && !FFewSamplesLogged)
        FEnvironment.AddError(
            QStringLiteral("RotorTiming, SetSampleRate: %1 samples a revolution at %2 rpm, fewer than %3: %4")
                .arg(static_cast<int64_t>(perRev))
                .arg(ToInt(60.0 / RevolutionPeriod))
                .arg(BandLow)
                .arg(rate >= MaxBoardRate
                         ? QStringLiteral("the board's fastest rate is %1 Hz").arg(MaxBoardRate)
                         : QStringLiteral("a block of %1 revolutions holds at most %2 samples a channel")
                               .arg(Averages() + 2)
                               .arg(static_cast<int64_t>(MaxBlock))));
    FFewSamplesLogged = few;
}

bool RotorTiming::CheckPeaks(const int *positions, int count, bool starts)
{
    const QString context = starts ? QStringLiteral("CheckStarts return false") : QStringLiteral("CheckPeaks return false");
    if (count < Averages()) {
        // Too few peaks are reported only if the last good speed was at least 1000 rpm, too few
        // starts at any speed; both fail the check.
        if (starts || LastGoodRpm >= 1000)
            FEnvironment.Notice(QStringLiteral("Warning: Number of timing pulses detected less than desired."), context);
        return false;
    }
    // With 20000 samples per revolution, a spacing of 22000 passes and 22001 fails. The loop runs
    // on after a failure, so each bad spacing gives its own notice.
    const int tolerance = SamplesPerRevolution / 10;
    bool ok = true;
    for (int i = 0; i + 1 < count; ++i) {
        if (std::abs(positions[i + 1] - positions[i] - SamplesPerRevolution) > tolerance) {
            FEnvironment.Notice(starts ? QStringLiteral("Warning: Jitter detected in Start array values")
                                       : QStringLiteral("Warning: Jitter detected in Peak array values"),
                                context);
            ok = false;
        }
    }
    return ok;
}

// Searches the board's channel buffer without calling ForceAcquire. The returned pointer belongs
// to PulsePositions, has PulseCount valid entries and is overwritten by the next search.
const int *RotorTiming::CheckTiming()
{
    if (!ADBoard)
        return nullptr;
    SamplesPerChannel = std::min(ADBoard->GetSamplesPerChannel(), TADBoard::ChannelSamples);
    const uint16_t *samples = ADBoard->GetChannelBuffer(FEnvironment.ReadOptions().RTPChan);
    if (!samples || SamplesPerChannel <= 0)
        return nullptr;
    if (!PulseSearchWithCheck(samples) || PulseCount == 0)
        return nullptr;
    return PulsePositions.data();
}

int RotorTiming::AngleToSample(double angle) const
{
    // With 20000 samples per revolution, 90 degrees is sample 5000.
    return Utility::Round(SamplesPerRevolution * angle / 360.0);
}

bool RotorTiming::AtSpeed() const
{
    // GetRpm sets both speeds alike on success, so they part when a failed search zeroes Rpm:
    // after a good 3000 the difference is 3000 and the answer false.
    return std::abs(Rpm - LastGoodRpm) <= 100;
}

bool RotorTiming::NearRpm(int rpm, int tolerance) const
{
    // Compared with the last good speed, so a failed search that zeroes Rpm does not change the
    // answer.
    return std::abs(rpm - LastGoodRpm) <= tolerance;
}
