#include "instrument/Rotortiming.h"

#include "core/Clock.h"
#include "core/Utility.h"
#include "instrument/Adboard.h"
#include "instrument/Signalsimulator.h"
#include "instrument/TimingEnvironment.h"
#include "instrument/TimingMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

RotorTiming *TheRotorTiming = nullptr;

using TimingMath::ToInt;

namespace {
constexpr int BandLow = 10000;
constexpr int BandHigh = 40000;
constexpr int64_t MaxBoardRate = 10000000;
constexpr double MaxBlock = 1000020.0;
}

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
    if (FEnvironment.ReadOptions().Testing) {
        SpeedValid = false;
        Busy = false;
        if (!SignalSimulator || SignalSimulator->Busy || !SignalSimulator->Simulate(false))
            return false;
        SpeedValid = true;
    }
    if (!Busy)
        GetRpm();
    return SpeedValid;
}

int RotorTiming::GetRpm()
{
    PulseCount = 0;
    SpeedValid = false;
    Busy = true;
    struct Done {
        bool &busy;
        ~Done() { busy = false; }
    } done{Busy};

    if (!ADBoard || !ADBoard->ForceAcquire())
        return Rpm;
    SamplesPerChannel = std::min(ADBoard->GetSamplesPerChannel(), TADBoard::ChannelSamples);
    if (SamplesPerChannel <= 0)
        return Rpm;
    Rate = ADBoard->GetRate();
    if (Rate == 0)
        return 0;
    const TTimingOptions opt = FEnvironment.ReadOptions();
    const uint16_t *samples = ADBoard->GetChannelBuffer(opt.RTPChan);
    if (!samples) {
        if (!FNullBufferLogged) {
            FEnvironment.AddError(QStringLiteral("No valid data available for GetRpm. NULL pointer ADValues."));
            FNullBufferLogged = true;
        }
        return 0;
    }
    if (!PulseSearchWithCheck(samples)) {
        SetSampleRate(0);
        Rpm = 0;
        return 0;
    }
    const double oldPeriod = RevolutionPeriod;
    RevolutionPeriod = static_cast<double>(SamplesPerRevolution) / Rate;
    if (RevolutionPeriod <= 0.0) {
        RevolutionPeriod = oldPeriod;
        SetSampleRate(0);
        Rpm = 0;
        return 0;
    }
    const int r = ToInt(60.0 / RevolutionPeriod);
    if (r < 0 || r > MaxRpm) {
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

void RotorTiming::SetSampleRate(int hint)
{
    if (!ADBoard)
        return;
    if (!(hint != 0 && RevolutionPeriod > 0.0 && ADBoard->GetRate() >= 10000)) {
        ADBoard->SetRate(100000);
        RevolutionPeriod = 0.05;
    }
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
    if (s > BandHigh || s < BandLow)
        rate = static_cast<int64_t>(std::ceil(BandLow / RevolutionPeriod));
    if (rate <= 0 || static_cast<double>(rate) * period > MaxBlock)
        rate = 100000;
    // Keep the block within the channel buffers even at very long periods.
    if (static_cast<double>(rate) * period > MaxBlock)
        rate = std::max<int64_t>(1, static_cast<int64_t>(MaxBlock / period));
    if (rate > MaxBoardRate)
        rate = MaxBoardRate;
    ADBoard->SetRate(static_cast<int32_t>(rate));
}

namespace {
// Eight windows are smoothed side by side, two to a vector register, so that
// their dependency chains overlap; each lane does exactly the arithmetic of
// its window alone, in the same order, so the curve is the same to the bit.
using V2 = double __attribute__((vector_size(16)));
using M2 = decltype(V2{} < V2{}); // lane masks (all bits set or none), and lane indices
constexpr int Lanes = 8;
constexpr int Pairs = Lanes / 2;
constexpr double Third = 1.0 / 3.0;

inline V2 Load(const double *p)
{
    V2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store(double *p, V2 v) { std::memcpy(p, &v, sizeof v); }
inline V2 Pair(double a, double b) { return V2{a, b}; }
// a where mask is set, else b.
inline V2 Select(M2 mask, V2 a, V2 b)
{
    return std::bit_cast<V2>((std::bit_cast<M2>(a) & mask) | (std::bit_cast<M2>(b) & ~mask));
}

// Smooths Lanes windows of m + 1 samples each (starting at first[k]) as one
// curve y(x) with x(k) = k over the points 1..m: least-squares slopes of three
// points, extrapolated end slopes, forward, backward and forward averages of
// the slopes, their integral, and the input's mean restored. s holds
// (m + 1) * Lanes values, point i of lane k at i * Lanes + k, and ends as the
// curve without its mean shift.
void SmoothLanes(const uint16_t *x, const int *first, int m, double *s, double *shift)
{
    const uint16_t *o[Lanes];
    double endSlope[Lanes], startSlope[Lanes];
    int64_t sum[Lanes];
    for (int k = 0; k < Lanes; ++k) {
        o[k] = x + first[k];
        auto raw = [&](int i) { return (static_cast<int>(o[k][i + 1]) - static_cast<int>(o[k][i - 1])) * 0.5; };
        endSlope[k] = raw(m - 1) + (raw(m - 2) - raw(m - 4)) / 2.0;
        startSlope[k] = raw(2) + (raw(3) - raw(5)) / 2.0;
        // The window's sum in integers, exact in any order.
        sum[k] = static_cast<int64_t>(o[k][1]) + o[k][m];
    }
    V2 previous[Pairs], c[Pairs], sumC[Pairs];
    for (int p = 0; p < Pairs; ++p) {
        previous[p] = Pair(startSlope[2 * p], startSlope[2 * p + 1]);
        Store(s + Lanes + 2 * p, previous[p]);
    }
    // The three-point slopes (x steps of 1) as they are averaged forward.
    for (int i = 2; i < m; ++i)
        for (int p = 0; p < Pairs; ++p) {
            const uint16_t *a = o[2 * p] + i, *b = o[2 * p + 1] + i;
            sum[2 * p] += a[0];
            sum[2 * p + 1] += b[0];
            const V2 raw = Pair(static_cast<int>(a[1]) - static_cast<int>(a[-1]),
                                static_cast<int>(b[1]) - static_cast<int>(b[-1])) *
                           0.5;
            previous[p] = (raw + previous[p]) * 0.5;
            Store(s + i * Lanes + 2 * p, previous[p]);
        }
    for (int p = 0; p < Pairs; ++p) {
        previous[p] = (Pair(endSlope[2 * p], endSlope[2 * p + 1]) + previous[p]) * 0.5;
        Store(s + m * Lanes + 2 * p, previous[p]);
    }
    for (int i = m - 1; i >= 1; --i)
        for (int p = 0; p < Pairs; ++p) {
            double *at = s + i * Lanes + 2 * p;
            previous[p] = (2.0 * previous[p] + Load(at)) * Third;
            Store(at, previous[p]);
        }
    for (int p = 0; p < Pairs; ++p) {
        previous[p] = Load(s + Lanes + 2 * p);
        c[p] = sumC[p] = previous[p];
    }
    for (int i = 2; i <= m; ++i)
        for (int p = 0; p < Pairs; ++p) {
            double *at = s + i * Lanes + 2 * p;
            const V2 slope = (Load(at) + previous[p]) * 0.5;
            c[p] += (2.0 * slope + previous[p]) * Third;
            previous[p] = slope;
            Store(at, c[p]);
            sumC[p] += c[p];
        }
    for (int p = 0; p < Pairs; ++p)
        Store(shift + 2 * p, Pair(static_cast<double>(sum[2 * p]) / m, static_cast<double>(sum[2 * p + 1]) / m) -
                                 sumC[p] / static_cast<double>(m));
}
}

// The positions of the largest and smallest value of the smoothed curve of
// each window first[w] .. first[w] + m (the first value of a window stays raw;
// the largest starts at the raw first sample, the smallest at the raw last;
// the first of equal values counts).
bool RotorTiming::SmoothedExtremes(const uint16_t *samples, const int *firsts, int count, int m, int *minIndex,
                                   int *maxIndex)
{
    if (m < 6 || count < 1)
        return false;
    const size_t need = static_cast<size_t>(m + 1) * Lanes;
    if (FSlopes.size() < need)
        FSlopes.resize(need);
    double *s = FSlopes.data();
    for (int w0 = 0; w0 < count; w0 += Lanes) {
        int first[Lanes];
        for (int k = 0; k < Lanes; ++k)
            first[k] = firsts[std::min(w0 + k, count - 1)];
        double shift[Lanes];
        SmoothLanes(samples, first, m, s, shift);
        V2 largest[Pairs], smallest[Pairs], shifts[Pairs];
        M2 maxK[Pairs], minK[Pairs];
        for (int p = 0; p < Pairs; ++p) {
            const uint16_t *a = samples + first[2 * p], *b = samples + first[2 * p + 1];
            largest[p] = Pair(a[0], b[0]);
            smallest[p] = Pair(a[m], b[m]);
            maxK[p] = M2{0, 0};
            minK[p] = M2{m, m};
            const M2 lower = largest[p] < smallest[p];
            smallest[p] = Select(lower, largest[p], smallest[p]);
            minK[p] = (M2{0, 0} & lower) | (minK[p] & ~lower);
            shifts[p] = Load(shift + 2 * p);
        }
        for (int i = 1; i <= m; ++i) {
            // Most points of a window hold no new extreme in any lane: test them all first.
            V2 y[Pairs];
            M2 any{0, 0};
            for (int p = 0; p < Pairs; ++p) {
                y[p] = Load(s + i * Lanes + 2 * p) + shifts[p];
                any |= (y[p] > largest[p]) | (y[p] < smallest[p]);
            }
            if ((any[0] | any[1]) == 0)
                continue;
            const M2 index{i, i};
            for (int p = 0; p < Pairs; ++p) {
                const M2 above = y[p] > largest[p], below = y[p] < smallest[p];
                largest[p] = Select(above, y[p], largest[p]);
                maxK[p] = (index & above) | (maxK[p] & ~above);
                smallest[p] = Select(below, y[p], smallest[p]);
                minK[p] = (index & below) | (minK[p] & ~below);
            }
        }
        for (int k = 0; k < Lanes && w0 + k < count; ++k) {
            minIndex[w0 + k] = first[k] + static_cast<int>(minK[k / 2][k % 2]);
            maxIndex[w0 + k] = first[k] + static_cast<int>(maxK[k / 2][k % 2]);
        }
    }
    return true;
}

int RotorTiming::FindPulses(const uint16_t *x, int *trace)
{
    const TTimingOptions opt = FEnvironment.ReadOptions();
    const int avg = Averages();
    const int n = SamplesPerChannel;
    std::fill_n(PulsePositions.begin(), std::min(avg + 10, MaxPulses), 0);
    RevolutionEstimate = n / (avg + 2);
    PulseWindow = RevolutionEstimate / 25;

    SearchStart = 0;
    for (int i = 0; i <= 2 * PulseWindow && i < n; ++i) {
        if (std::abs(x[i] - Baseline) > opt.RtpDiscriminator) {
            SearchStart = RevolutionEstimate / 2;
            break;
        }
    }
    SearchEnd = SearchStart + 2 * PulseWindow;
    if (n > 0 && SearchStart < n)
        Baseline = Utility::MeanOfSamples(std::span<const uint16_t>(x, n), SearchStart, std::min(SearchEnd, n - 1));

    TClock &clock = TClock::Current();
    const uint32_t started = clock.TickCount();
    if (trace)
        std::fill_n(trace, std::max(n, 0), Baseline);
    auto traceAdd = [&](int i, int value) {
        if (trace && i >= 0 && i < n)
            trace[i] += value;
    };
    auto traceSet = [&](int i, int value) {
        if (trace && i >= 0 && i < n)
            trace[i] = value;
    };

    const int firstStart = SearchStart;
    int count = 0;
    const int base = Baseline;
    const int disc = opt.RtpDiscriminator;
    // Inside the band: first <= sample <= first + span, tested as one unsigned
    // 16-bit comparison, (sample - first) mod 2^16 <= span.
    const int first = std::max(base - disc + 1, 0), last = std::min(base + disc - 1, 65535);
    const auto bandFirst = static_cast<uint16_t>(first), bandSpan = static_cast<uint16_t>(last - first);
    auto forward = [&](int i) {
        // Whole runs of samples inside the band are skipped at once.
#if defined(__SSE2__)
        // A sample is outside when its distance above the band's first value
        // exceeds the span: the saturating difference with the span is not zero.
        const __m128i from = _mm_set1_epi16(static_cast<short>(bandFirst));
        const __m128i span = _mm_set1_epi16(static_cast<short>(bandSpan));
        const auto outside = [&](const uint16_t *p) {
            return _mm_subs_epu16(_mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), from), span);
        };
        for (; first <= last && i + 32 <= n; i += 32) {
            const uint16_t *p = x + i;
            const __m128i out = _mm_or_si128(_mm_or_si128(outside(p), outside(p + 8)),
                                             _mm_or_si128(outside(p + 16), outside(p + 24)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(out, _mm_setzero_si128())) != 0xffff)
                break;
        }
#else
        for (; first <= last && i + 32 <= n; i += 32) {
            uint16_t out = 0;
            for (int j = 0; j < 32; ++j) {
                const uint16_t d = static_cast<uint16_t>(x[i + j] - bandFirst);
                out |= static_cast<uint16_t>(d > bandSpan);
            }
            if (out)
                break;
        }
#endif
        while (i < n && std::abs(x[i] - base) < disc)
            ++i;
        return i;
    };
    const auto search = [&] {
        // A window of fewer than two samples per 1/25 revolution can hold no
        // pulse that the smoothing can find, and would never move the search on.
        if (PulseWindow >= 2 && !opt.UseTTLRtp) {
            // The windows follow from the forward moves alone; they are smoothed together.
            FWindows.clear();
            while (SearchEnd < n) {
                SearchStart = forward(SearchStart);
                SearchEnd = SearchStart + 4 * PulseWindow;
                if (SearchEnd >= n)
                    break;
                FWindows.push_back(SearchStart);
                SearchStart = SearchEnd;
            }
            const int windows = static_cast<int>(FWindows.size());
            FMinima.resize(windows);
            FMaxima.resize(windows);
            const int m = 4 * PulseWindow;
            SmoothedExtremes(x, FWindows.data(), windows, m, FMinima.data(), FMaxima.data());
            for (int wi = 0; wi < windows; ++wi) {
                const int start = FWindows[wi], end = start + m;
                const int minIndex = FMinima[wi], maxIndex = FMaxima[wi];
                if (minIndex != start && minIndex != end && maxIndex != start && maxIndex != end
                    && std::abs(x[maxIndex] - base) > opt.XformDiscriminator
                    && std::abs(x[minIndex] - base) > opt.XformDiscriminator) {
                    const int position = Utility::Round((maxIndex + minIndex) * 0.5);
                    if (count < MaxPulses)
                        PulsePositions[count++] = position;
                    if (trace) {
                        for (int t = std::min(minIndex, maxIndex); t < std::max(minIndex, maxIndex); ++t)
                            traceAdd(t, disc);
                        for (int t = position - 20; t < position + 20; ++t)
                            traceAdd(t, opt.XformDiscriminator);
                        traceSet(position, 4090);
                    }
                }
            }
        } else if (PulseWindow >= 2) {
            while (SearchEnd < n) {
                SearchStart = std::max(0, forward(SearchStart) - PulseWindow);
                SearchEnd = SearchStart + 4 * PulseWindow;
                if (SearchEnd >= n)
                    break;
                int edge = SearchStart;
                const std::span<const uint16_t> block(x, static_cast<size_t>(n));
                const bool found =
                    opt.UsePlusEdgeRtp
                        ? Utility::FindRisingEdge(block, SearchStart, SearchEnd, edge, opt.PointsInTransform)
                        : Utility::FindFallingEdge(block, SearchStart, SearchEnd, edge, opt.PointsInTransform);
                if (!found) {
                    FEnvironment.Notice(QStringLiteral("Unable to find pulses using FindMinMax"),
                                        QStringLiteral("Error in Xform"));
                } else if (edge != SearchStart) {
                    if (count < MaxPulses)
                        PulsePositions[count++] = edge;
                    if (trace) {
                        for (int t = SearchStart; t < SearchEnd; ++t)
                            traceAdd(t, disc);
                        traceSet(edge, 4090);
                    }
                }
                SearchStart = SearchEnd;
            }
        }
    };
    // The mean spacing of the first pulses found.
    const auto spacingOf = [&](int pulses) {
        return pulses < 2 ? 0
                          : Utility::Round(static_cast<double>(PulsePositions[pulses - 1] - PulsePositions[0])
                                           / (pulses - 1));
    };
    search();
    // The window is a 25th of the revolution the block was sized for. A rotor
    // turning much faster than that puts several pulses in one window, of
    // which one is counted: the spacing found is a multiple of the revolution
    // and the speed a fraction of the true one. Search again with the window
    // of the spacing found until the window is well inside a revolution.
    for (;;) {
        const int spacing = spacingOf(count);
        if (spacing <= 0 || spacing >= 16 * PulseWindow || spacing / 25 < 2)
            break;
        RevolutionEstimate = spacing;
        PulseWindow = spacing / 25;
        SearchStart = firstStart;
        SearchEnd = SearchStart + 2 * PulseWindow;
        count = 0;
        if (trace)
            std::fill_n(trace, std::max(n, 0), Baseline);
        search();
    }
    PulseCount = count < avg + 1 ? 0 : count;
    SearchTime = static_cast<int>(clock.TickCount() - started);
    SamplesPerRevolution = spacingOf(PulseCount);
    return PulseCount;
}

bool RotorTiming::PulseSearchWithCheck(const uint16_t *samples)
{
    PulseCount = FindPulses(samples, nullptr);
    if (FEnvironment.ReadOptions().Testing && LastGoodRpm != 0)
        return CheckPeaks(PulsePositions.data(), PulseCount, false);
    return true;
}

bool RotorTiming::CheckPeaks(const int *positions, int count, bool starts)
{
    const QString context = starts ? QStringLiteral("CheckStarts return false") : QStringLiteral("CheckPeaks return false");
    if (count < Averages()) {
        if (starts || LastGoodRpm >= 1000)
            FEnvironment.Notice(QStringLiteral("Warning: Number of timing pulses detected less than desired."), context);
        return false;
    }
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
    return Utility::Round(SamplesPerRevolution * angle / 360.0);
}

int RotorTiming::ChannelOf(int detectorType) const
{
    const TTimingOptions opt = FEnvironment.ReadOptions();
    switch (detectorType) {
    case 1:
        return opt.AbsChan;
    case 2:
        return opt.FloChan;
    case 5:
    case 7:
        return opt.RefChan;
    default:
        return -1;
    }
}

bool RotorTiming::GetAverageIntensityArray(int &revolutions, int &windowSamples, double speedFactor, int detectorType,
                                           double width, double angle, double *values)
{
    if (Rpm <= 0 || SamplesPerChannel <= 0 || Rate <= 0 || !ADBoard)
        return false;
    const int w = std::max(1, AngleToSample(width));
    const int delay = AngleToSample(Rpm * speedFactor * 0.001);
    const int channel = ChannelOf(detectorType);
    if (channel < 0)
        return false;
    // A window reads a few samples per revolution: the channel needs no split for them.
    const TADBoard::TChannelView samples = ADBoard->GetChannelView(channel);
    if (!samples.Samples)
        return false;
    const int n = SamplesPerChannel;
    const int offset = Utility::Round(SamplesPerRevolution * angle / 360.0);
    int starts[MaxStarts];
    const int startCount = std::min(PulseCount, MaxStarts);
    int below = 0;
    for (int i = 0; i < startCount; ++i) {
        starts[i] = PulsePositions[i] + offset;
        if (starts[i] < n)
            ++below;
    }
    if (FEnvironment.ReadOptions().Testing && LastGoodRpm != 0)
        CheckPeaks(starts, below, true);

    // Only revolutions whose whole window lies in the block are taken, so that
    // position j of every revolution is the same angle.
    const int wanted = std::min({below, Averages(), MaxWindowSamples / w});
    int taken = 0;
    for (int i = 0; i < startCount && taken < wanted; ++i) {
        const int64_t first = static_cast<int64_t>(starts[i]) + delay;
        if (first < 0 || first + w > n)
            continue;
        double *to = values + static_cast<size_t>(taken) * w;
        for (int j = 0; j < w; ++j)
            to[j] = samples[first + j];
        ++taken;
    }
    revolutions = taken;
    windowSamples = w;
    return true;
}

bool RotorTiming::MeanAndStdDev(int &revolutions, int &windowSamples, double speedFactor, int detectorType,
                                double width, double angle, double *deviations, double *means)
{
    if (!GetAverageIntensityArray(revolutions, windowSamples, speedFactor, detectorType, width, angle,
                                  WindowSamples.data()))
        return false;
    // No revolution, no data point: an earlier call's means must not pass for this one's.
    if (revolutions < 1) {
        FEnvironment.AddError(QStringLiteral("RotorTiming, MeanAndStdDev, GetAverageIntensityArray"));
        return false;
    }
    // Per position the mean and population spread over the revolutions, as
    // Utility::MeanAndStdDev makes them one position at a time (the same sums
    // in the same order), here for all positions side by side.
    const int w = windowSamples, n = revolutions;
    const double *v = WindowSamples.data();
    for (int j = 0; j < w; ++j)
        means[j] = 0.0;
    for (int r = 0; r < n; ++r)
        for (int j = 0; j < w; ++j)
            means[j] += v[static_cast<size_t>(r) * w + j];
    for (int j = 0; j < w; ++j) {
        means[j] /= n;
        deviations[j] = 0.0;
    }
    for (int r = 0; r < n; ++r)
        for (int j = 0; j < w; ++j) {
            const double d = v[static_cast<size_t>(r) * w + j] - means[j];
            deviations[j] += d * d;
        }
    for (int j = 0; j < w; ++j) {
        deviations[j] = std::sqrt(deviations[j] / n);
        if (!std::isfinite(means[j]) || !std::isfinite(deviations[j]))
            means[j] = deviations[j] = 0.0;
    }
    return true;
}

bool RotorTiming::GetSignalAndNoise(int &sampleCount, double &signal, double speedFactor, int detectorType,
                                    double width, double angle, double &noise)
{
    sampleCount = 0;
    int revolutions = 0, w = 0;
    if (!MeanAndStdDev(revolutions, w, speedFactor, detectorType, width, angle, AngleStdDevs.data(),
                       AngleMeans.data()))
        return false;
    if (!Utility::MeanAndStdDev(AngleMeans, w, signal, noise)) {
        FEnvironment.AddError(QStringLiteral("RotorTiming, GetSignalAndNoise, MeanAndStdDev"));
        return false;
    }
    sampleCount = revolutions * w;
    return true;
}

bool RotorTiming::AtSpeed() const
{
    return std::abs(Rpm - LastGoodRpm) <= 100;
}

bool RotorTiming::NearRpm(int rpm, int tolerance) const
{
    return std::abs(rpm - LastGoodRpm) <= tolerance;
}
