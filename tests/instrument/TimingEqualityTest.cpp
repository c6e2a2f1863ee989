// The faster rotor timing against the yardstick (PresentTiming): on blocks drawn
// by the simulator at every speed the pulses, the samples per revolution, the
// speed and every window's means, deviations, signal and noise agree bit for bit.
#include "PresentTiming.h"
#include "TimingFixture.h"

#include "instrument/RotortimingBlocks.h"
#include "instrument/TimingMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct BlockCase {
    const char *name;
    int rpm;
    int revolutions;
    bool testing;      // the simulator's block in testing mode, else the fake board's
    int missingPulse;  // index of a pulse wiped from the timing channel; -1 for none
    bool clipped = false; // timing pulses driven into the converter's limits: flat tops, near-equal smoothed values
};

struct WindowCase {
    int detectorType;
    double speedFactor, width, angle;
};

// The 24 windows of the 8-hole set-up on the fluorescence channel, and a few on
// the other channels: a delay past the block's end, an earlier window, a 1-sample one.
std::vector<WindowCase> Windows()
{
    std::vector<WindowCase> w;
    for (int c = 0; c < 8; ++c)
        for (int k = 0; k < 3; ++k)
            w.push_back({2, 0.0, 1.0, 20.0 + 45.0 * c + 15.0 * k});
    w.push_back({1, 0.2, 3.0, 100.0});
    w.push_back({5, -0.5, 2.0, 0.0});
    w.push_back({7, 0.0, 0.001, 359.0});
    w.push_back({2, 0.3, 40.0, 300.0});
    return w;
}

std::vector<uint16_t> Channel(const std::vector<uint16_t> &block, int channel, int n)
{
    std::vector<uint16_t> c(n);
    for (int k = 0; k < n; ++k)
        c[k] = block[4 * static_cast<size_t>(k) + channel];
    return c;
}

::testing::AssertionResult SameBits(const double *a, const double *b, int n)
{
    for (int i = 0; i < n; ++i)
        if (std::bit_cast<uint64_t>(a[i]) != std::bit_cast<uint64_t>(b[i]))
            return ::testing::AssertionFailure() << "at " << i << ": " << a[i] << " against " << b[i];
    return ::testing::AssertionSuccess();
}

} // namespace

class TimingEquality : public TimingFixture, public ::testing::WithParamInterface<BlockCase>
{
protected:
    void SetUp() override
    {
        const BlockCase &c = GetParam();
        E.Revolutions = c.revolutions;
        E.Settings.XformDiscriminator = 1500;
        E.ActualRpm = c.rpm;
        E.Spinning = true;
        E.Cells = EightHoles(2000, 1);
        E.PMTOn = E.LightStable = true;
        Create(!c.testing);
        CreateSimulator();
        Simulator->Seed(0x5EED0000u + c.rpm + c.revolutions);
    }

    // Wipes pulse i of the timing channel back to the baseline.
    void WipePulse(uint16_t *block, int n, int i, int stride)
    {
        if (i < 0 || i >= static_cast<int>(Simulator->PulseStarts.size()))
            return;
        const int start = Simulator->PulseStarts[i];
        for (int k = std::max(start - 5, 0); k < std::min(start + Simulator->SimSamplesPerRevolution / 10, n); ++k)
            block[static_cast<size_t>(k) * stride] = 2047;
    }

    // One block measured; Block holds it interleaved as the board gave it.
    void Measure()
    {
        const BlockCase &c = GetParam();
        if (c.testing) {
            Simulator->Setup();
            Simulator->Restart(c.rpm);
            ASSERT_TRUE(Timing->MeasureSpeed());
            const int n = Board->GetSamplesPerChannel();
            // The simulator writes the channels; wipe and measure again for a missing pulse
            // (the first: a gap inside the block would fail the pulse check of testing mode).
            if (c.missingPulse >= 0) {
                WipePulse(Board->GetChannelBuffer(0), n, c.missingPulse, 1);
                Timing->Baseline = 2047;
                Timing->GetRpm();
            }
            Block.assign(4 * static_cast<size_t>(n), 0);
            for (int ch = 0; ch < 4; ++ch)
                for (int k = 0; k < n; ++k)
                    Block[4 * static_cast<size_t>(k) + ch] = Board->GetChannelBuffer(ch)[k];
            return;
        }
        Simulator->Setup();
        Fake.Generator = [this, c](uint16_t *s, int32_t count, int32_t &rate) {
            ASSERT_TRUE(Simulator->DrawBlock(s, count, rate));
            WipePulse(s, count / 4, c.missingPulse, 4);
            for (int32_t i = 0; c.clipped && i < count; i += 4)
                s[i] = static_cast<uint16_t>(std::clamp(2047 + (s[i] - 2047) * 3, 0, 4095));
            Block.assign(s, s + count);
        };
        ASSERT_TRUE(Board->StartADBoard());
        // The rate rotor timing settles on for this speed.
        Timing->RevolutionPeriod = 60.0 / c.rpm;
        Board->SetRate(100000);
        Timing->SetSampleRate(c.rpm);
        Timing->MeasureSpeed();
    }

    // The digests of the block and of every result against the recorded ones.
    void ExpectResultsAsRecorded();

    std::vector<uint16_t> Block;
};

TEST_P(TimingEquality, PulsesSpeedAndWindowsAsBefore)
{
    const BlockCase &c = GetParam();
    Measure();
    if (HasFatalFailure())
        return;
    const int n = Board->GetSamplesPerChannel();
    ASSERT_GT(n, 0);
    const TTimingOptions opt = E.ReadOptions();
    const std::vector<uint16_t> timing = Channel(Block, opt.RTPChan, n);

    PresentTiming::TPulses p;
    PresentTiming::FindPulses(timing.data(), n, c.revolutions, opt, p);
    ASSERT_GE(p.PulseCount, c.revolutions + 1) << "the block must hold a measurable speed";
    EXPECT_EQ(Timing->PulseCount, p.PulseCount);
    EXPECT_EQ(std::vector<int>(Timing->PulsePositions.begin(), Timing->PulsePositions.begin() + p.PulseCount + 10),
              std::vector<int>(p.Positions.begin(), p.Positions.begin() + p.PulseCount + 10));
    EXPECT_EQ(Timing->SamplesPerRevolution, p.SamplesPerRevolution);
    EXPECT_EQ(Timing->Baseline, p.Baseline);
    EXPECT_EQ(Timing->SearchStart, p.SearchStart);
    EXPECT_EQ(Timing->SearchEnd, p.SearchEnd);
    EXPECT_EQ(Timing->RevolutionEstimate, p.RevolutionEstimate);
    EXPECT_EQ(Timing->PulseWindow, p.PulseWindow);
    const int rate = Board->GetRate();
    const int rpm = TimingMath::ToInt(60.0 / (static_cast<double>(p.SamplesPerRevolution) / Timing->Rate));
    EXPECT_EQ(Timing->Rpm, rpm);
    // A gap inside the block stretches the mean spacing (outside testing mode nothing checks it).
    if (c.missingPulse < 0) {
        EXPECT_NEAR(Timing->Rpm, c.rpm, c.rpm / 50);
    }
    if (!c.testing) {
        EXPECT_EQ(Timing->Rate, rate);
    }

    for (const WindowCase &w : Windows()) {
        const int channel = w.detectorType == 1 ? opt.AbsChan : w.detectorType == 2 ? opt.FloChan : opt.RefChan;
        const std::vector<uint16_t> samples = Channel(Block, channel, n);
        const PresentTiming::TWindow want = PresentTiming::SignalAndNoise(
            samples.data(), n, p, c.revolutions, Timing->Rpm, w.speedFactor, w.width, w.angle);
        SCOPED_TRACE(::testing::Message() << "window at " << w.angle << " degrees, type " << w.detectorType);
        int count = -1;
        double signal = -1, noise = -1;
        const bool ok = Timing->GetSignalAndNoise(count, signal, w.speedFactor, w.detectorType, w.width, w.angle, noise);
        ASSERT_EQ(ok, want.Ok);
        if (!ok)
            continue;
        EXPECT_EQ(count, want.Revolutions * want.WindowSamples);
        EXPECT_TRUE(SameBits(&signal, &want.Signal, 1));
        EXPECT_TRUE(SameBits(&noise, &want.Noise, 1));
        EXPECT_TRUE(SameBits(Timing->AngleMeans.data(), want.Means.data(), want.WindowSamples));
        EXPECT_TRUE(SameBits(Timing->AngleStdDevs.data(), want.Deviations.data(), want.WindowSamples));
    }

    // The signal monitor's search with its trace, on the same channel.
    std::vector<int> trace(n), wantTrace(n);
    Timing->SamplesPerChannel = n;
    PresentTiming::TPulses q;
    q.Baseline = Timing->Baseline;
    PresentTiming::FindPulses(timing.data(), n, c.revolutions, opt, q, wantTrace.data());
    EXPECT_EQ(Timing->FindPulses(timing.data(), trace.data()), q.PulseCount);
    EXPECT_EQ(trace, wantTrace);
}

namespace {
// FNV-1a over bytes: a block's samples, or the results' bits.
struct TDigest {
    uint64_t Value = 0xcbf29ce484222325ull;
    template <typename T>
    void Add(const T *p, size_t n)
    {
        const auto *b = reinterpret_cast<const unsigned char *>(p);
        for (size_t i = 0; i < n * sizeof(T); ++i)
            Value = (Value ^ b[i]) * 0x100000001b3ull;
    }
    template <typename T>
    void Add(T v) { Add(&v, 1); }
};

struct TRecorded {
    const char *Name;
    uint64_t Block, Results;
};

// Each block's digest and the digest of what rotor timing made of it (the
// speed, the pulses and every window's count, signal, noise, means and
// spreads), as recorded before the split, the smoothing and the windows were
// made faster.
const TRecorded Recorded[] = {
    {"Board3000x5", 0x984be7ae4665d069ull, 0x87666b84b6035bf2ull},
    {"Board3000x10", 0xfa4c2439509b756eull, 0x88e01abd7cc7ab20ull},
    {"Board20000x5", 0xd32080c36aeb1a5aull, 0x856fc08b741ebbcdull},
    {"Board20000x10", 0x8b3eb10e857350d0ull, 0xe2d4e77174c55e54ull},
    {"Board60000x5", 0xcb8c842a0c33dd1cull, 0x56d1c6038e7d783dull},
    {"Board60000x10", 0x987fb2faf2a6dce3ull, 0xbbc5f5633bfa86cull},
    {"BoardMissingPulse", 0xb1a157d0676e6febull, 0xbf155c197f68bc0aull},
    {"BoardClippedPulses", 0x2b61a72dac0e5187ull, 0xe2ce03dad8fa0343ull},
    {"BoardClippedPulses3000", 0x3e9cbc225c649992ull, 0x7902f76da529456eull},
    {"Simulated3000x5", 0x836bcc3ba1397656ull, 0xe39acc8de9020ca1ull},
    {"Simulated20000x10", 0x1141d26d8392437dull, 0x496bb4a718d9a400ull},
    {"Simulated60000x5", 0x7569502f8354e5fcull, 0xecc0c969ab6d1e00ull},
    {"SimulatedMissingPulse", 0x8dab6b58d7f96871ull, 0x21a063c26579195full},
};
}

TEST_P(TimingEquality, ResultsAsRecordedOnTheSameBlocks)
{
    Measure();
    if (HasFatalFailure())
        return;
    ExpectResultsAsRecorded();
}

// The same with the pulse search and smoothing in 128-bit registers, as on a
// processor without 256-bit ones.
TEST_P(TimingEquality, ResultsAsRecordedWithNarrowVectors)
{
    const bool wide = RotorTiming::WideVectors, blocked = RotorTiming::BlockSmoothing;
    RotorTiming::WideVectors = RotorTiming::BlockSmoothing = false;
    Measure();
    if (!HasFatalFailure())
        ExpectResultsAsRecorded();
    RotorTiming::WideVectors = wide;
    RotorTiming::BlockSmoothing = blocked;
}

// The same with the smoothing point by point in 256-bit registers, as on a
// processor without 512-bit ones.
TEST_P(TimingEquality, ResultsAsRecordedWithoutBlockedSmoothing)
{
    const bool blocked = RotorTiming::BlockSmoothing;
    RotorTiming::BlockSmoothing = false;
    Measure();
    if (!HasFatalFailure())
        ExpectResultsAsRecorded();
    RotorTiming::BlockSmoothing = blocked;
}

void TimingEquality::ExpectResultsAsRecorded()
{
    const BlockCase &c = GetParam();
    TDigest block, results;
    block.Add(Block.data(), Block.size());
    results.Add(Timing->Rpm);
    results.Add(Timing->SamplesPerRevolution);
    results.Add(Timing->PulseCount);
    results.Add(Timing->PulsePositions.data(), static_cast<size_t>(Timing->PulseCount));
    for (const WindowCase &w : Windows()) {
        int count = -1;
        double signal = -1, noise = -1;
        const bool ok = Timing->GetSignalAndNoise(count, signal, w.speedFactor, w.detectorType, w.width, w.angle, noise);
        results.Add(ok);
        if (!ok)
            continue;
        results.Add(count);
        results.Add(signal);
        results.Add(noise);
        const int samples = Timing->AngleToSample(w.width);
        results.Add(Timing->AngleMeans.data(), static_cast<size_t>(std::max(1, samples)));
        results.Add(Timing->AngleStdDevs.data(), static_cast<size_t>(std::max(1, samples)));
    }
    const auto *recorded = std::find_if(std::begin(Recorded), std::end(Recorded),
                                        [&](const TRecorded &r) { return std::string(r.Name) == c.name; });
    ASSERT_NE(recorded, std::end(Recorded)) << "{\"" << c.name << "\", 0x" << std::hex << block.Value << "ull, 0x"
                                            << results.Value << "ull},";
    EXPECT_EQ(block.Value, recorded->Block) << "not the recorded block";
    EXPECT_EQ(results.Value, recorded->Results);
}

INSTANTIATE_TEST_SUITE_P(Blocks, TimingEquality,
                         ::testing::Values(BlockCase{"Board3000x5", 3000, 5, false, -1},
                                           BlockCase{"Board3000x10", 3000, 10, false, -1},
                                           BlockCase{"Board20000x5", 20000, 5, false, -1},
                                           BlockCase{"Board20000x10", 20000, 10, false, -1},
                                           BlockCase{"Board60000x5", 60000, 5, false, -1},
                                           BlockCase{"Board60000x10", 60000, 10, false, -1},
                                           BlockCase{"BoardMissingPulse", 20000, 5, false, 3},
                                           BlockCase{"BoardClippedPulses", 60000, 10, false, -1, true},
                                           BlockCase{"BoardClippedPulses3000", 3000, 5, false, -1, true},
                                           BlockCase{"Simulated3000x5", 3000, 5, true, -1},
                                           BlockCase{"Simulated20000x10", 20000, 10, true, -1},
                                           BlockCase{"Simulated60000x5", 60000, 5, true, -1},
                                           BlockCase{"SimulatedMissingPulse", 60000, 10, true, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {
struct BandCase {
    int level, amplitude, discriminator;
};
}

// The forward move's band test at the edges of the sample range and of the
// discriminator: a band below 0 or above the top code, a band holding every
// code, an empty one.
TEST_F(TimingFixture, PulseSearchBandEdgesAsBefore)
{
    Create(false);
    const int n = 60000, spacing = 8000, width = 300;
    for (const BandCase b : {BandCase{2047, 2000, 1000}, BandCase{100, 3000, 500}, BandCase{65300, 3000, 1000},
                             BandCase{2047, 2000, 0}, BandCase{2047, 2000, -5}, BandCase{30000, 20000, 40000},
                             BandCase{2047, 2000, 1}, BandCase{0, 0, 1}, BandCase{65535, 0, 1}}) {
        SCOPED_TRACE(::testing::Message() << "level " << b.level << ", discriminator " << b.discriminator);
        std::vector<uint16_t> x(n);
        for (int k = 0; k < n; ++k) {
            const int phase = (k + 1234) % spacing;
            const double pulse = phase < width ? std::sin(phase * 2.0 * M_PI / width) * b.amplitude : 0.0;
            x[k] = static_cast<uint16_t>(std::clamp(b.level + static_cast<int>(pulse) + k % 7, 0, 65535));
        }
        E.Settings.RtpDiscriminator = b.discriminator;
        E.Settings.XformDiscriminator = b.amplitude / 2;
        // Lone samples exactly on the band's edges shortly before a pulse: a
        // window starts there and ends in the middle of the pulse.
        PresentTiming::TPulses start;
        start.Baseline = b.level;
        PresentTiming::FindPulses(x.data(), n, E.Revolutions, E.ReadOptions(), start);
        for (int j = 1; spacing - 1234 + j * spacing < n; ++j) {
            const int edge = start.Baseline + (j % 2 ? b.discriminator : -b.discriminator);
            x[spacing - 1234 + j * spacing - (4 * start.PulseWindow - width / 2)] =
                static_cast<uint16_t>(std::clamp(edge, 0, 65535));
        }
        PresentTiming::TPulses p;
        p.Baseline = Timing->Baseline = b.level;
        PresentTiming::FindPulses(x.data(), n, E.Revolutions, E.ReadOptions(), p);
        Timing->SamplesPerChannel = n;
        EXPECT_EQ(Timing->FindPulses(x.data()), p.PulseCount);
        EXPECT_EQ(std::vector<int>(Timing->PulsePositions.begin(), Timing->PulsePositions.begin() + 20),
                  std::vector<int>(p.Positions.begin(), p.Positions.begin() + 20));
        EXPECT_EQ(Timing->Baseline, p.Baseline);
        EXPECT_EQ(Timing->SearchStart, p.SearchStart);
        EXPECT_EQ(Timing->SearchEnd, p.SearchEnd);
    }
}

namespace {
struct InBlockCase {
    int channel;   // the timing channel
    int perChannel;
    double first;  // the first pulse's start
    bool noise;    // without it the baseline is flat: the smoothed slopes die away to nothing
};
}

// The pulse search reads the timing channel where it lies in the board's
// block, every fourth sample: it finds what the search on the channel split
// out finds, whichever channel times, with a pulse's window ending just short
// of the block's end, and on a baseline flat for a thousand points and more.
TEST_F(TimingFixture, PulseSearchInTheBlockAsOnTheChannel)
{
    const bool wide = RotorTiming::WideVectors;
    E.Settings.XformDiscriminator = 1500;
    Create(true);
    ASSERT_TRUE(Board->StartADBoard());
    const double spacing = 10000;
    const int width = 390;
    for (const InBlockCase c : {InBlockCase{0, 70000, 3000.5, true}, InBlockCase{3, 70001, 3000.5, true},
                                InBlockCase{1, 69999, 8389, true}, InBlockCase{3, 70003, 4123, false},
                                InBlockCase{2, 70000, 100, false}}) {
        E.Settings.RTPChan = c.channel;
        Deliver(10000000, c.perChannel, [&](int ch, int k) -> uint16_t {
            if (ch != c.channel)
                return static_cast<uint16_t>(2047 + (k * 31 + ch) % 5); // in the band: only the timing lane may stop the skip
            return static_cast<uint16_t>(PulseSample(k, c.first, spacing, width) + (c.noise ? k % 7 : 0));
        });
        for (const bool wideVectors : {true, false}) {
            if (wideVectors && !wide)
                continue;
            RotorTiming::WideVectors = wideVectors;
            SCOPED_TRACE(::testing::Message() << "timing channel " << c.channel << ", " << c.perChannel
                                              << " samples, wide " << wideVectors);
            Timing->Baseline = 2047;
            Timing->GetRpm();
            const int n = Board->GetSamplesPerChannel();
            PresentTiming::TPulses p;
            PresentTiming::FindPulses(Board->GetChannelBuffer(c.channel), n, E.Revolutions, E.ReadOptions(), p);
            EXPECT_GE(p.PulseCount, E.Revolutions + 1);
            EXPECT_EQ(Timing->PulseCount, p.PulseCount);
            EXPECT_EQ(std::vector<int>(Timing->PulsePositions.begin(), Timing->PulsePositions.begin() + 20),
                      std::vector<int>(p.Positions.begin(), p.Positions.begin() + 20));
            EXPECT_EQ(Timing->SamplesPerRevolution, p.SamplesPerRevolution);
            EXPECT_EQ(Timing->Baseline, p.Baseline);
            EXPECT_EQ(Timing->SearchStart, p.SearchStart);
            EXPECT_EQ(Timing->SearchEnd, p.SearchEnd);
        }
    }
    RotorTiming::WideVectors = wide;
}

// Pulses of two bumps of nearly the same height: the smoothed curve's
// extremes move between the bumps on a hair, wherever they fall among the
// points the search tests together, and the search still finds the points
// the yardstick finds.
namespace {
// The search on a block whose baseline is 2047 finds the exact search's pulse
// count and its first ten pulses where it found them.
void ExpectFirstPulsesAsExact(RotorTiming &timing, uint16_t *x, int n, const PresentTiming::TPulses &p)
{
    timing.Baseline = 2047;
    timing.SamplesPerChannel = n;
    EXPECT_EQ(timing.FindPulses(x), p.PulseCount);
    EXPECT_EQ(std::vector<int>(timing.PulsePositions.begin(), timing.PulsePositions.begin() + 10),
              std::vector<int>(p.Positions.begin(), p.Positions.begin() + 10));
}
} // namespace

TEST_F(TimingFixture, PulseSearchFindsExtremesOnAHair)
{
    const bool wide = RotorTiming::WideVectors;
    Create(false);
    E.Settings.XformDiscriminator = 1500;
    const int n = 70000, spacing = 10000, width = 200;
    std::vector<uint16_t> x(n);
    uint32_t seed = 12345;
    const auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
    };
    for (int block = 0; block < 40; ++block) {
        std::fill(x.begin(), x.end(), uint16_t(2047));
        for (int p = 0; p * spacing + 3000 + 4 * width < n; ++p) {
            // Two bumps up and two down; the second of each a few counts higher or lower.
            const int at = p * spacing + 3000, gap = width + next(200);
            const int up = 1800 + next(100), down = 1800 + next(100);
            for (int k = 0; k < width; ++k) {
                const double shape = std::sin(k * M_PI / width);
                x[at + k] = static_cast<uint16_t>(2047 + up * shape);
                x[at + gap + k] = static_cast<uint16_t>(2047 + (up + next(7) - 3) * shape);
                x[at + 2 * gap + k] = static_cast<uint16_t>(2047 - down * shape);
                x[at + 3 * gap + k] = static_cast<uint16_t>(2047 - (down + next(7) - 3) * shape);
            }
        }
        PresentTiming::TPulses p;
        PresentTiming::FindPulses(x.data(), n, E.Revolutions, E.ReadOptions(), p);
        for (const bool wideVectors : {true, false}) {
            if (wideVectors && !wide)
                continue;
            RotorTiming::WideVectors = wideVectors;
            SCOPED_TRACE(::testing::Message() << "block " << block << ", wide " << wideVectors);
            ExpectFirstPulsesAsExact(*Timing, x.data(), n, p);
        }
    }
    RotorTiming::WideVectors = wide;
}

namespace {
struct GroupCase {
    int revolutions; // the block holds revolutions + 2 of them: about as many windows
    double first;    // the first pulse's start
    unsigned flat;   // bit r set: revolution r's baseline is flat, its window smoothed the long way
};
}

// The windows of the board's block are smoothed in groups as the search
// takes them: whatever their number (a last group of one to four, or none),
// with the long way taken by some groups and not others, the pulses are the
// ones the search on the channel split out finds, in wide and in narrow
// registers.
TEST_F(TimingFixture, PulseSearchInTheBlockWithAnyNumberOfWindows)
{
    const bool wide = RotorTiming::WideVectors;
    E.Settings.XformDiscriminator = 1500;
    Create(true);
    ASSERT_TRUE(Board->StartADBoard());
    const double spacing = 10000;
    const int width = 390;
    for (const GroupCase c : {GroupCase{1, 3000.5, 0}, GroupCase{2, 3000.5, 0b10}, GroupCase{3, 100, 0},
                              GroupCase{4, 4123, 0b1111}, GroupCase{5, 3000.5, 0b0100000}, GroupCase{6, 8389, 0b1},
                              GroupCase{7, 3000.5, 0b11110000}, GroupCase{8, 9990, 0}, GroupCase{9, 100, 0b1010101010},
                              GroupCase{10, 3000.5, 0b111100001111}, GroupCase{11, 5000, 0}}) {
        E.Revolutions = c.revolutions;
        const int perChannel = static_cast<int>((c.revolutions + 2) * spacing) + c.revolutions % 3;
        Deliver(10000000, perChannel, [&](int ch, int k) -> uint16_t {
            if (ch != E.Settings.RTPChan)
                return static_cast<uint16_t>(2047 + (k * 31 + ch) % 5);
            const bool flat = (c.flat >> static_cast<int>(k / spacing)) & 1u;
            return static_cast<uint16_t>(PulseSample(k, c.first, spacing, width) + (flat ? 0 : k % 7));
        });
        PresentTiming::TPulses p;
        for (const bool wideVectors : {true, false}) {
            if (wideVectors && !wide)
                continue;
            RotorTiming::WideVectors = wideVectors;
            SCOPED_TRACE(::testing::Message() << c.revolutions << " revolutions, first pulse at " << c.first
                                              << ", wide " << wideVectors);
            Timing->Baseline = 2047;
            Timing->GetRpm();
            const int n = Board->GetSamplesPerChannel();
            p = PresentTiming::TPulses{};
            PresentTiming::FindPulses(Board->GetChannelBuffer(E.Settings.RTPChan), n, E.Revolutions, E.ReadOptions(),
                                      p);
            EXPECT_GE(p.PulseCount, E.Revolutions + 1);
            EXPECT_EQ(Timing->PulseCount, p.PulseCount);
            EXPECT_EQ(std::vector<int>(Timing->PulsePositions.begin(), Timing->PulsePositions.begin() + 20),
                      std::vector<int>(p.Positions.begin(), p.Positions.begin() + 20));
            EXPECT_EQ(Timing->SamplesPerRevolution, p.SamplesPerRevolution);
            EXPECT_EQ(Timing->SearchStart, p.SearchStart);
        }
    }
    RotorTiming::WideVectors = wide;
}

namespace {
// Each value of a pass within 1e-12 of the exact recurrence's, relative to
// the larger of its own size and the pass's largest over the window (a
// value that passes through zero carries the rounding of the values it is
// made of, whatever the order of operations).
::testing::AssertionResult WithinOfExact(const char *pass, const double *fast, const std::vector<double> &exact)
{
    double size = 0.0;
    for (const double v : exact)
        size = std::max(size, std::abs(v));
    for (size_t i = 0; i < exact.size(); ++i)
        if (!(std::abs(fast[i] - exact[i]) <= 1e-12 * std::max(std::abs(exact[i]), size)))
            return ::testing::AssertionFailure() << pass << " at point " << i + 1 << ": " << fast[i] << " against "
                                                 << exact[i] << " (largest " << size << ")";
    return ::testing::AssertionSuccess();
}

// The blocked smoothing of one window against the exact recurrences: every
// pass and the curve (the integral and its shift) within 1e-12, and where it
// calls its extremes clear, the exact ones.
void ExpectSmoothingAsExact(const uint16_t *window, int m, bool *clear = nullptr)
{
    const PresentTiming::TSmoothing exact = PresentTiming::SmoothWindow(window, m);
    std::vector<double> scratch(RotortimingBlocks::ScratchSize(m)), forward(m), backward(m), integral(m);
    RotortimingBlocks::TPasses passes{forward.data(), backward.data(), integral.data()};
    RotortimingBlocks::TExtremes e;
    ASSERT_TRUE(RotortimingBlocks::SmoothedExtremes(window, m, scratch.data(), e, nullptr, &passes));
    EXPECT_TRUE(WithinOfExact("forward average", forward.data(), exact.Forward));
    EXPECT_TRUE(WithinOfExact("backward average", backward.data(), exact.Backward));
    EXPECT_TRUE(WithinOfExact("integral", integral.data(), exact.Integral));
    std::vector<double> curve(m), exactCurve(m);
    for (int i = 0; i < m; ++i) {
        curve[i] = integral[i] + passes.Shift;
        exactCurve[i] = exact.Integral[i] + exact.Shift;
    }
    EXPECT_TRUE(WithinOfExact("curve", curve.data(), exactCurve));
    if (e.Clear) {
        EXPECT_EQ(e.MinIndex, exact.MinIndex);
        EXPECT_EQ(e.MaxIndex, exact.MaxIndex);
    }
    if (clear)
        *clear = e.Clear;
}
}

// The windows of every recorded block, cut a third of a window apart.
TEST_P(TimingEquality, BlockedSmoothingWithinTheExactOne)
{
    if (!RotortimingBlocks::Available())
        GTEST_SKIP() << "no 512-bit registers";
    Measure();
    if (HasFatalFailure())
        return;
    const int n = Board->GetSamplesPerChannel();
    const std::vector<uint16_t> timing = Channel(Block, E.ReadOptions().RTPChan, n);
    const int m = 4 * Timing->PulseWindow;
    for (int first = 0; first + m < n && !HasFailure(); first += m / 3 + 1) {
        SCOPED_TRACE(::testing::Message() << "window at " << first);
        ExpectSmoothingAsExact(timing.data() + first, m);
    }
}

// Windows of every length near the smallest and around the register's 8 and
// the stretches' 128 points, whatever their last rows hold.
TEST(BlockedSmoothing, EveryWindowLength)
{
    if (!RotortimingBlocks::Available())
        GTEST_SKIP() << "no 512-bit registers";
    std::vector<uint16_t> x(4200);
    for (size_t k = 0; k < x.size(); ++k)
        x[k] = static_cast<uint16_t>(2047 + 1800 * std::sin(k * 0.013) + (k * 7919) % 23);
    for (const int m : {6, 7, 8, 9, 15, 16, 17, 100, 127, 128, 129, 135, 1600, 1601, 1607, 4095}) {
        SCOPED_TRACE(::testing::Message() << "m " << m);
        // The window ends at the buffer's last sample: no load may reach past it.
        ExpectSmoothingAsExact(x.data() + x.size() - 1 - m, m);
    }
}

namespace {
struct TieCase {
    const char *name;
    int second;    // the second bump's height over the first's, in counts (no second: -1)
    int plateau;   // samples of a flat top clipped at the converter's limit
    bool clear;    // the blocked smoothing tells its extremes apart
    int taken;     // the bump whose top is taken as the largest value: 1 or 2
};
}

// Pulses whose smoothed extremes tie or nearly tie: two bumps of the same
// height, one a count higher or lower (the higher is taken), tops clipped
// flat (the first of equal values counts). Where two values lie within the blocked
// smoothing's error of each other it calls the window unclear, and the
// search smooths it again point by point: the pulses are always the exact
// recurrences' ones, the first of equal values, in wide and narrow registers.
TEST_F(TimingFixture, TiesAndNearTiesOfExtremes)
{
    if (!RotortimingBlocks::Available())
        GTEST_SKIP() << "no 512-bit registers";
    const bool wide = RotorTiming::WideVectors;
    Create(false);
    E.Settings.XformDiscriminator = 1500;
    const int n = 70000, spacing = 10000, width = 200, gap = 500;
    const TieCase cases[] = {{"one bump", -1, 0, true, 1},
                             // The second's smoothed top is a hair higher (the memory of the
                             // dip between), within the blocked smoothing's error.
                             {"two bumps of the same height", 0, 0, false, 2},
                             {"the second bump a count higher", 1, 0, true, 2},
                             {"the second bump a count lower", -2, 0, true, 1},
                             {"a top clipped flat", -1, 60, false, 1},
                             {"two tops clipped flat", 0, 60, false, 1}};
    for (const TieCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> x(n, 2047);
        for (int p = 0; p * spacing + 3000 + 2 * (width + gap) < n; ++p) {
            const int at = p * spacing + 3000;
            for (int k = 0; k < width + c.plateau; ++k) {
                // A half sine, flat in its middle for the plateau's samples.
                const int s = k < width / 2 ? k : k < width / 2 + c.plateau ? width / 2 : k - c.plateau;
                const double shape = std::sin(s * M_PI / width);
                x[at + k] = static_cast<uint16_t>(std::min(2047 + 2000 * shape, c.plateau ? 3900.0 : 4095.0));
                x[at + gap + width / 2 + k] = static_cast<uint16_t>(2047 - 2000 * shape);
                if (c.second != -1 && c.second != -2)
                    x[at + 2 * gap + k] = static_cast<uint16_t>(x[at + k] + (k == width / 2 ? c.second : 0));
                else if (c.second == -2)
                    x[at + 2 * gap + k] = static_cast<uint16_t>(x[at + k] - (k == width / 2 ? 1 : 0));
            }
        }
        PresentTiming::TPulses p;
        PresentTiming::FindPulses(x.data(), n, E.Revolutions, E.ReadOptions(), p);
        ASSERT_GE(p.PulseCount, E.Revolutions + 1);
        // The first window as the search takes it: from the first sample outside the band.
        const int first = static_cast<int>(std::find_if(x.begin(), x.end(), [&](uint16_t v) {
                                               return std::abs(v - 2047) >= E.Settings.RtpDiscriminator;
                                           }) - x.begin());
        bool clear = false;
        ExpectSmoothingAsExact(x.data() + first, 4 * p.PulseWindow, &clear);
        EXPECT_EQ(clear, c.clear);
        // The bump whose top is taken.
        const PresentTiming::TSmoothing exact = PresentTiming::SmoothWindow(x.data() + first, 4 * p.PulseWindow);
        EXPECT_EQ(exact.MaxIndex > 2 * gap - width ? 2 : 1, c.taken);
        for (const bool wideVectors : {true, false}) {
            RotorTiming::WideVectors = wideVectors && wide;
            ExpectFirstPulsesAsExact(*Timing, x.data(), n, p);
        }
    }
    RotorTiming::WideVectors = wide;
}
