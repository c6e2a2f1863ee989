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
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZEV_WIDE_VECTORS 1
#endif

RotorTiming *TheRotorTiming = nullptr;

using TimingMath::ToInt;

namespace {
constexpr int BandLow = 10000;
constexpr int BandHigh = 40000;
constexpr int64_t MaxBoardRate = 10000000;
constexpr double MaxBlock = 1000020.0;
// How far ahead of the pulse search a board block's lines are asked for, in bytes.
constexpr int ReadAhead = 8192;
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
        return 0;
    }
    if (!PulseSearchWithCheck(samples, inBlock ? TADBoard::Channels : 1)) {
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

// The three-point slopes (x steps of 1) of windows a and b side by side,
// (a[i + 1] - a[i - 1]) / 2 for i, i + 1, i + 2, i + 3 (the samples widened
// to 32 bits, where every difference fits, and converted exactly); the
// samples a[i + 1] .. a[i + 4] and b's added to the 32-bit lanes of sums.
#if defined(__SSE2__)
inline void RawSlopes4(const uint16_t *a, const uint16_t *b, int i, V2 *r, __m128i *sums)
{
    const __m128i zero = _mm_setzero_si128();
    const auto differences = [&](const uint16_t *q, __m128i &sum) {
        const __m128i up = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(q + 1)), zero);
        const __m128i down = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(q - 1)), zero);
        sum = _mm_add_epi32(sum, up);
        return _mm_sub_epi32(up, down);
    };
    const __m128i da = differences(a + i, sums[0]), db = differences(b + i, sums[1]);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d a01 = _mm_mul_pd(_mm_cvtepi32_pd(da), half);
    const __m128d a23 = _mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(da, da)), half);
    const __m128d b01 = _mm_mul_pd(_mm_cvtepi32_pd(db), half);
    const __m128d b23 = _mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(db, db)), half);
    r[0] = std::bit_cast<V2>(_mm_unpacklo_pd(a01, b01));
    r[1] = std::bit_cast<V2>(_mm_unpackhi_pd(a01, b01));
    r[2] = std::bit_cast<V2>(_mm_unpacklo_pd(a23, b23));
    r[3] = std::bit_cast<V2>(_mm_unpackhi_pd(a23, b23));
}
#endif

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
        sum[k] = static_cast<int64_t>(o[k][1]) + o[k][2];
    }
    V2 previous[Pairs], c[Pairs], sumC[Pairs];
    for (int p = 0; p < Pairs; ++p) {
        previous[p] = Pair(startSlope[2 * p], startSlope[2 * p + 1]);
        Store(s + Lanes + 2 * p, previous[p]);
    }
    // The three-point slopes as they are averaged forward.
    int i = 2;
#if defined(__SSE2__)
    {
        // The 32-bit lanes are emptied into the sums every 2^14 rounds, before
        // they could overflow.
        while (i + 4 <= m) {
            __m128i sums[Lanes];
            std::fill(std::begin(sums), std::end(sums), _mm_setzero_si128());
            for (const int end = std::min(m, i + 4 * 16384); i + 4 <= end; i += 4)
                for (int p = 0; p < Pairs; ++p) {
                    V2 r[4];
                    RawSlopes4(o[2 * p], o[2 * p + 1], i, r, sums + 2 * p);
                    for (int j = 0; j < 4; ++j) {
                        previous[p] = (r[j] + previous[p]) * 0.5;
                        Store(s + (i + j) * Lanes + 2 * p, previous[p]);
                    }
                }
            for (int k = 0; k < Lanes; ++k) {
                alignas(16) uint32_t lanes[4];
                _mm_store_si128(reinterpret_cast<__m128i *>(lanes), sums[k]);
                for (const uint32_t lane : lanes)
                    sum[k] += lane;
            }
        }
    }
#endif
    for (; i < m; ++i)
        for (int p = 0; p < Pairs; ++p) {
            const uint16_t *a = o[2 * p] + i, *b = o[2 * p + 1] + i;
            sum[2 * p] += a[1];
            sum[2 * p + 1] += b[1];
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

#if defined(ZEV_WIDE_VECTORS)
// TakeEveryFourth's first samples, 16 a round in 256-bit registers: each
// group's 64 bits masked to their low 16, packed twice and put in order. No
// round reaches the sample after the last. The samples done.
[[gnu::target("avx2")]] int TakeEveryFourthWide(const uint16_t *from, int count, uint16_t *to)
{
    const __m256i low = _mm256_set1_epi64x(0xffff);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int j = 0;
    for (; j + 17 <= count; j += 16) {
        const auto *p = reinterpret_cast<const __m256i *>(from + 4 * static_cast<ptrdiff_t>(j));
        const __m256i a = _mm256_and_si256(_mm256_loadu_si256(p), low);
        const __m256i b = _mm256_and_si256(_mm256_loadu_si256(p + 1), low);
        const __m256i c = _mm256_and_si256(_mm256_loadu_si256(p + 2), low);
        const __m256i d = _mm256_and_si256(_mm256_loadu_si256(p + 3), low);
        const __m256i packed = _mm256_packus_epi32(_mm256_packus_epi32(a, b), _mm256_packus_epi32(c, d));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + j), _mm256_permutevar8x32_epi32(packed, order));
    }
    return j;
}
#endif

// to[j] = from[4 * j] for j < count: one channel of a stretch of the board's
// block, eight samples a round (the low 16 bits of each group kept, exactly).
void TakeEveryFourth(const uint16_t *from, int count, uint16_t *to)
{
    int j = 0;
#if defined(ZEV_WIDE_VECTORS)
    if (RotorTiming::WideVectors)
        j = TakeEveryFourthWide(from, count, to);
#endif
#if defined(__SSE2__)
    // A round reads from[0 .. 31]; it stays before the stretch's last sample.
    for (; j + 9 <= count; j += 8) {
        const auto *p = reinterpret_cast<const __m128i *>(from + 4 * static_cast<ptrdiff_t>(j));
        const auto firsts = [](__m128i a, __m128i b) {
            // The 32-bit lanes 0 and 2 of each, whose low halves are the channel's samples.
            const __m128i ab = _mm_unpacklo_epi64(_mm_shuffle_epi32(a, _MM_SHUFFLE(3, 1, 2, 0)),
                                                  _mm_shuffle_epi32(b, _MM_SHUFFLE(3, 1, 2, 0)));
            return _mm_srai_epi32(_mm_slli_epi32(ab, 16), 16);
        };
        const __m128i low = firsts(_mm_loadu_si128(p), _mm_loadu_si128(p + 1));
        const __m128i high = firsts(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + j), _mm_packs_epi32(low, high));
    }
#endif
    for (; j < count; ++j)
        to[j] = from[4 * static_cast<ptrdiff_t>(j)];
}

#if defined(ZEV_WIDE_VECTORS)
// The same smoothing and search of extremes for one group of Lanes windows,
// four to a 256-bit register where the processor has them: each lane does
// the arithmetic of SmoothLanes and of the search in SmoothedExtremes, in the
// same order (no fused multiply-add), so every value is the same to the bit.
// One function without helpers: its vectors never cross a call.
using V4 = double __attribute__((vector_size(32)));
using M4 = long long __attribute__((vector_size(32)));
constexpr int Quads = Lanes / 4;

//
// With Short the backward average carries twice its value, which takes a
// multiply off its chain: 2 * ((2p + v) / 3) is exactly (2p + v) * (2 / 3),
// and half of it exactly (2p + v) / 3, while (2p + v) / 3 is a normal number.
// Where 2p + v comes nearer zero than that (a window whose slopes die away
// over a thousand points of flat signal) false: smooth it without Short.
template <bool Short>
[[gnu::target("avx2")]] bool SmoothedExtremesWide(const uint16_t *x, const int *first, int m, double *s, int *minK,
                                                   int *maxK)
{
    const uint16_t *o[Lanes];
    double endSlope[Lanes], startSlope[Lanes];
    int64_t sum[Lanes];
    for (int k = 0; k < Lanes; ++k) {
        o[k] = x + first[k];
        const uint16_t *a = o[k];
        const double raw2 = (static_cast<int>(a[3]) - static_cast<int>(a[1])) * 0.5;
        const double raw3 = (static_cast<int>(a[4]) - static_cast<int>(a[2])) * 0.5;
        const double raw5 = (static_cast<int>(a[6]) - static_cast<int>(a[4])) * 0.5;
        const double rawM1 = (static_cast<int>(a[m]) - static_cast<int>(a[m - 2])) * 0.5;
        const double rawM2 = (static_cast<int>(a[m - 1]) - static_cast<int>(a[m - 3])) * 0.5;
        const double rawM4 = (static_cast<int>(a[m - 3]) - static_cast<int>(a[m - 5])) * 0.5;
        endSlope[k] = rawM1 + (rawM2 - rawM4) / 2.0;
        startSlope[k] = raw2 + (raw3 - raw5) / 2.0;
        sum[k] = static_cast<int64_t>(a[1]) + a[2];
    }
    V4 previous[Quads], c[Quads], sumC[Quads];
    for (int q = 0; q < Quads; ++q) {
        previous[q] = V4{startSlope[4 * q], startSlope[4 * q + 1], startSlope[4 * q + 2], startSlope[4 * q + 3]};
        _mm256_storeu_pd(s + Lanes + 4 * q, (__m256d)previous[q]);
    }
    int i = 2;
    const __m256d half = _mm256_set1_pd(0.5);
    while (i + 4 <= m) {
        __m128i sums[Lanes];
        for (__m128i &lane : sums)
            lane = _mm_setzero_si128();
        for (const int end = std::min(m, i + 4 * 16384); i + 4 <= end; i += 4)
            for (int q = 0; q < Quads; ++q) {
                // Four points of four windows, one window a row, turned into
                // four points of one window each.
                __m256d row[4];
                for (int w = 0; w < 4; ++w) {
                    const uint16_t *a = o[4 * q + w] + i;
                    const __m128i up = _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(a + 1)));
                    const __m128i down =
                        _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(a - 1)));
                    sums[4 * q + w] = _mm_add_epi32(sums[4 * q + w], up);
                    row[w] = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_sub_epi32(up, down)), half);
                }
                const __m256d t0 = _mm256_unpacklo_pd(row[0], row[1]), t1 = _mm256_unpackhi_pd(row[0], row[1]);
                const __m256d t2 = _mm256_unpacklo_pd(row[2], row[3]), t3 = _mm256_unpackhi_pd(row[2], row[3]);
                const __m256d point[4] = {_mm256_permute2f128_pd(t0, t2, 0x20), _mm256_permute2f128_pd(t1, t3, 0x20),
                                          _mm256_permute2f128_pd(t0, t2, 0x31), _mm256_permute2f128_pd(t1, t3, 0x31)};
                for (int j = 0; j < 4; ++j) {
                    previous[q] = (reinterpret_cast<const V4 &>(point[j]) + previous[q]) * 0.5;
                    _mm256_storeu_pd(s + (i + j) * Lanes + 4 * q, (__m256d)previous[q]);
                }
            }
        for (int k = 0; k < Lanes; ++k) {
            alignas(16) uint32_t lanes[4];
            _mm_store_si128(reinterpret_cast<__m128i *>(lanes), sums[k]);
            for (const uint32_t lane : lanes)
                sum[k] += lane;
        }
    }
    for (; i < m; ++i)
        for (int q = 0; q < Quads; ++q) {
            double raw[4];
            for (int w = 0; w < 4; ++w) {
                const uint16_t *a = o[4 * q + w] + i;
                sum[4 * q + w] += a[1];
                raw[w] = (static_cast<int>(a[1]) - static_cast<int>(a[-1])) * 0.5;
            }
            previous[q] = (V4{raw[0], raw[1], raw[2], raw[3]} + previous[q]) * 0.5;
            _mm256_storeu_pd(s + i * Lanes + 4 * q, (__m256d)previous[q]);
        }
    for (int q = 0; q < Quads; ++q) {
        previous[q] =
            (V4{endSlope[4 * q], endSlope[4 * q + 1], endSlope[4 * q + 2], endSlope[4 * q + 3]} + previous[q]) * 0.5;
        _mm256_storeu_pd(s + m * Lanes + 4 * q, (__m256d)previous[q]);
    }
    if constexpr (Short) {
        constexpr double TwoThirds = 2.0 * Third; // exactly twice Third
        const M4 magnitude = M4{} + 0x7fffffffffffffffll;
        V4 twice[Quads];
        M4 near{0, 0, 0, 0};
        for (int q = 0; q < Quads; ++q)
            twice[q] = previous[q] + previous[q];
        for (int i = m - 1; i >= 1; --i)
            for (int q = 0; q < Quads; ++q) {
                double *at = s + i * Lanes + 4 * q;
                const V4 y = twice[q] + (V4)_mm256_loadu_pd(at);
                twice[q] = y * TwoThirds;
                _mm256_storeu_pd(at, (__m256d)(twice[q] * 0.5));
                near |= ((V4)((M4)y & magnitude) < 0x1p-1020) & (y != 0.0);
            }
        if (_mm256_movemask_pd((__m256d)near) != 0)
            return false;
    } else {
        for (int i = m - 1; i >= 1; --i)
            for (int q = 0; q < Quads; ++q) {
                double *at = s + i * Lanes + 4 * q;
                const V4 v = (V4)_mm256_loadu_pd(at);
                previous[q] = (2.0 * previous[q] + v) * Third;
                _mm256_storeu_pd(at, (__m256d)previous[q]);
            }
    }
    for (int q = 0; q < Quads; ++q) {
        previous[q] = (V4)_mm256_loadu_pd(s + Lanes + 4 * q);
        c[q] = sumC[q] = previous[q];
    }
    for (int i = 2; i <= m; ++i)
        for (int q = 0; q < Quads; ++q) {
            double *at = s + i * Lanes + 4 * q;
            const V4 v = (V4)_mm256_loadu_pd(at);
            const V4 slope = (v + previous[q]) * 0.5;
            c[q] += (2.0 * slope + previous[q]) * Third;
            previous[q] = slope;
            _mm256_storeu_pd(at, (__m256d)c[q]);
            sumC[q] += c[q];
        }
    V4 largest[Quads], smallest[Quads], shifts[Quads];
    M4 maxIndex[Quads], minIndex[Quads];
    for (int q = 0; q < Quads; ++q) {
        double mean[4], top[4], bottom[4];
        for (int w = 0; w < 4; ++w) {
            mean[w] = static_cast<double>(sum[4 * q + w]) / m;
            top[w] = o[4 * q + w][0];
            bottom[w] = o[4 * q + w][m];
        }
        shifts[q] = V4{mean[0], mean[1], mean[2], mean[3]} - sumC[q] / static_cast<double>(m);
        largest[q] = V4{top[0], top[1], top[2], top[3]};
        smallest[q] = V4{bottom[0], bottom[1], bottom[2], bottom[3]};
        maxIndex[q] = M4{0, 0, 0, 0};
        const M4 lower = largest[q] < smallest[q];
        smallest[q] = (V4)(((M4)largest[q] & lower) | ((M4)smallest[q] & ~lower));
        minIndex[q] = M4{m, m, m, m} & ~lower;
    }
    // Four points a round are tested against the extremes so far: while none
    // of them holds a new one, nothing changes; a round that holds one, and
    // the last points, are taken point by point.
    for (int i = 1; i <= m;) {
        if (i + 4 <= m + 1) {
            M4 any{0, 0, 0, 0};
            for (int j = 0; j < 4; ++j)
                for (int q = 0; q < Quads; ++q) {
                    const V4 y = (V4)_mm256_loadu_pd(s + (i + j) * Lanes + 4 * q) + shifts[q];
                    any |= (y > largest[q]) | (y < smallest[q]);
                }
            if (_mm256_movemask_pd((__m256d)any) == 0) {
                i += 4;
                continue;
            }
        }
        for (const int end = std::min(i + 4, m + 1); i < end; ++i) {
            V4 y[Quads];
            M4 any{0, 0, 0, 0};
            for (int q = 0; q < Quads; ++q) {
                const V4 v = (V4)_mm256_loadu_pd(s + i * Lanes + 4 * q);
                y[q] = v + shifts[q];
                any |= (y[q] > largest[q]) | (y[q] < smallest[q]);
            }
            if (_mm256_movemask_pd((__m256d)any) == 0)
                continue;
            const M4 index{i, i, i, i};
            for (int q = 0; q < Quads; ++q) {
                const M4 above = y[q] > largest[q], below = y[q] < smallest[q];
                largest[q] = (V4)(((M4)y[q] & above) | ((M4)largest[q] & ~above));
                maxIndex[q] = (index & above) | (maxIndex[q] & ~above);
                smallest[q] = (V4)(((M4)y[q] & below) | ((M4)smallest[q] & ~below));
                minIndex[q] = (index & below) | (minIndex[q] & ~below);
            }
        }
    }
    for (int k = 0; k < Lanes; ++k) {
        minK[k] = static_cast<int>(minIndex[k / 4][k % 4]);
        maxK[k] = static_cast<int>(maxIndex[k / 4][k % 4]);
    }
    return true;
}

// From i on, the rounds of 64 samples x[k * Stride] that lie wholly inside
// the band (the forward move's test, 16 samples to a register) skipped; the
// first round holding a sample outside it, or too few samples left, ends the
// skip. With a stride of 4 the other channels' samples in the registers are
// masked off; no register reaches past the last sample of the channel.
template <int Stride>
[[gnu::target("avx2")]] int SkipInBandWide(const uint16_t *x, int i, int n, uint16_t bandFirst, uint16_t bandSpan)
{
    static_assert(Stride == 1 || Stride == 4);
    const __m256i from = _mm256_set1_epi16(static_cast<short>(bandFirst));
    const __m256i span = _mm256_set1_epi16(static_cast<short>(bandSpan));
    const __m256i mine = Stride == 1 ? _mm256_set1_epi16(-1) : _mm256_set1_epi64x(0xffff);
    for (; i + 64 + (Stride > 1) <= n; i += 64) {
        const auto *p = reinterpret_cast<const __m256i *>(x + static_cast<ptrdiff_t>(Stride) * i);
        // The block comes from memory: its lines are asked for well ahead of the read.
        if (Stride > 1 && i + 64 + ReadAhead / (2 * Stride) < n)
            for (int r = 0; r < 4 * Stride; r += 2)
                _mm_prefetch(reinterpret_cast<const char *>(p + r) + ReadAhead, _MM_HINT_T0);
        __m256i out[4];
        for (int r = 0; r < 4; ++r)
            out[r] = _mm256_subs_epu16(_mm256_sub_epi16(_mm256_loadu_si256(p + r), from), span);
        for (int r = 4; r < 4 * Stride; ++r)
            out[r % 4] = _mm256_or_si256(
                out[r % 4], _mm256_subs_epu16(_mm256_sub_epi16(_mm256_loadu_si256(p + r), from), span));
        const __m256i any = _mm256_or_si256(_mm256_or_si256(out[0], out[1]), _mm256_or_si256(out[2], out[3]));
        if (!_mm256_testz_si256(any, mine))
            break;
    }
    return i;
}

// to[j] = from[4 * j] as doubles, four a round, from the board's block; no
// load reaches the sample after the last. The samples done.
[[gnu::target("avx2")]] int WindowFromBlockWide(const uint16_t *from, int count, double *to)
{
    const __m256i low = _mm256_set1_epi64x(0xffff);
    const __m256i evens = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    int j = 0;
    for (; j + 5 <= count; j += 4) {
        const __m256i groups = _mm256_and_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + 4 * static_cast<ptrdiff_t>(j))), low);
        _mm256_storeu_pd(to + j,
                         _mm256_cvtepi32_pd(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(groups, evens))));
    }
    return j;
}

// Per position j, four at a time, the mean and population spread over the n
// rows of w values (row r at v + r * w), as MeanAndStdDev makes them: the same
// sums in the same order, the same correctly rounded divide and root, a
// position's values zeroed where either is not finite. The positions done.
[[gnu::target("avx2")]] int PositionStatisticsWide(const double *v, int n, int w, double *means, double *deviations)
{
    const __m256d count = _mm256_set1_pd(n), infinity = _mm256_set1_pd(HUGE_VAL);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffll));
    int j = 0;
    for (; j + 4 <= w; j += 4) {
        __m256d mean = _mm256_setzero_pd();
        for (int r = 0; r < n; ++r)
            mean = _mm256_add_pd(mean, _mm256_loadu_pd(v + static_cast<size_t>(r) * w + j));
        mean = _mm256_div_pd(mean, count);
        __m256d spread = _mm256_setzero_pd();
        for (int r = 0; r < n; ++r) {
            const __m256d d = _mm256_sub_pd(_mm256_loadu_pd(v + static_cast<size_t>(r) * w + j), mean);
            spread = _mm256_add_pd(spread, _mm256_mul_pd(d, d));
        }
        const __m256d deviation = _mm256_sqrt_pd(_mm256_div_pd(spread, count));
        const __m256d finite =
            _mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(mean, magnitude), infinity, _CMP_LT_OQ),
                          _mm256_cmp_pd(_mm256_and_pd(deviation, magnitude), infinity, _CMP_LT_OQ));
        _mm256_storeu_pd(means + j, _mm256_and_pd(mean, finite));
        _mm256_storeu_pd(deviations + j, _mm256_and_pd(deviation, finite));
    }
    return j;
}

// Whether this processor has the 256-bit integer and double operations used above.
bool WideVectorsAvailable()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif
}

bool RotorTiming::WideVectors =
#if defined(ZEV_WIDE_VECTORS)
    WideVectorsAvailable();
#else
    false;
#endif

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
#if defined(ZEV_WIDE_VECTORS)
        if (WideVectors) {
            int minK[Lanes], maxK[Lanes];
            if (!SmoothedExtremesWide<true>(samples, first, m, s, minK, maxK))
                SmoothedExtremesWide<false>(samples, first, m, s, minK, maxK);
            for (int k = 0; k < Lanes && w0 + k < count; ++k) {
                minIndex[w0 + k] = first[k] + minK[k];
                maxIndex[w0 + k] = first[k] + maxK[k];
            }
            continue;
        }
#endif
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
#if defined(__SSE2__)
            if (_mm_movemask_pd(std::bit_cast<__m128d>(any)) == 0)
                continue;
#else
            if ((any[0] | any[1]) == 0)
                continue;
#endif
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
    return FindPulsesIn<1>(x, trace);
}

// The search reads sample k at x[k * Stride]: the channel split out (1), or
// where it lies in the board's interleaved block (4), which is then read
// once, front to back, the windows' samples taken out on the way.
template <int Stride>
int RotorTiming::FindPulsesIn(const uint16_t *x, int *trace)
{
    static_assert(Stride == 1 || Stride == TADBoard::Channels);
    const auto at = [x](int i) { return static_cast<int>(x[static_cast<ptrdiff_t>(i) * Stride]); };
    const TTimingOptions opt = FEnvironment.ReadOptions();
    const int avg = Averages();
    const int n = SamplesPerChannel;
    std::fill_n(PulsePositions.begin(), std::min(avg + 10, MaxPulses), 0);
    RevolutionEstimate = n / (avg + 2);
    PulseWindow = RevolutionEstimate / 25;

#if defined(__SSE2__)
    // The baseline's samples come from memory: their lines are all asked for at once.
    if constexpr (Stride > 1)
        for (int i = 0; i <= 2 * PulseWindow && i < n; i += 64 / (2 * Stride))
            _mm_prefetch(reinterpret_cast<const char *>(x + static_cast<ptrdiff_t>(Stride) * i), _MM_HINT_T0);
#endif
    SearchStart = 0;
    for (int i = 0; i <= 2 * PulseWindow && i < n; ++i) {
        if (std::abs(at(i) - Baseline) > opt.RtpDiscriminator) {
            SearchStart = RevolutionEstimate / 2;
            break;
        }
    }
    SearchEnd = SearchStart + 2 * PulseWindow;
    if (n > 0 && SearchStart < n)
        Baseline = Utility::MeanOfSamples(std::span<const uint16_t>(x, static_cast<size_t>(n - 1) * Stride + 1),
                                          SearchStart, std::min(SearchEnd, n - 1), Stride);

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
        // With a stride the other channels' samples are masked off, and no
        // register reaches past the channel's last sample.
        const __m128i mine = Stride == 1 ? _mm_set1_epi16(-1) : _mm_set1_epi64x(0xffff);
#if defined(ZEV_WIDE_VECTORS)
        if (RotorTiming::WideVectors && first <= last)
            i = SkipInBandWide<Stride>(x, i, n, bandFirst, bandSpan);
#endif
        for (; first <= last && i + 32 + (Stride > 1) <= n; i += 32) {
            const uint16_t *p = x + static_cast<ptrdiff_t>(Stride) * i;
            if (Stride > 1 && i + 32 + ReadAhead / (2 * Stride) < n)
                for (int r = 0; r < 4 * Stride; r += 4)
                    _mm_prefetch(reinterpret_cast<const char *>(p + 8 * r) + ReadAhead, _MM_HINT_T0);
            __m128i out[4];
            for (int r = 0; r < 4; ++r)
                out[r] = outside(p + 8 * r);
            for (int r = 4; r < 4 * Stride; ++r)
                out[r % 4] = _mm_or_si128(out[r % 4], outside(p + 8 * r));
            const __m128i any = _mm_and_si128(_mm_or_si128(_mm_or_si128(out[0], out[1]), _mm_or_si128(out[2], out[3])), mine);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())) != 0xffff)
                break;
        }
#else
        for (; first <= last && i + 32 <= n; i += 32) {
            uint16_t out = 0;
            for (int j = 0; j < 32; ++j) {
                const uint16_t d = static_cast<uint16_t>(at(i + j) - bandFirst);
                out |= static_cast<uint16_t>(d > bandSpan);
            }
            if (out)
                break;
        }
#endif
        while (i < n && std::abs(at(i) - base) < disc)
            ++i;
        return i;
    };
    const auto search = [&] {
        // A window of fewer than two samples per 1/25 revolution can hold no
        // pulse that the smoothing can find, and would never move the search on.
        if (PulseWindow >= 2 && !opt.UseTTLRtp) {
            // The windows follow from the forward moves alone; they are smoothed together.
            FWindows.clear();
            const int m = 4 * PulseWindow;
            if constexpr (Stride > 1) {
                // Each window moves the search on by m: no more than n / m of them.
                const size_t most = (static_cast<size_t>(n / m) + 1) * static_cast<size_t>(m + 1);
                if (FWindowSamples.size() < most)
                    FWindowSamples.resize(most);
                FWindowFirsts.clear();
            }
            while (SearchEnd < n) {
                SearchStart = forward(SearchStart);
                SearchEnd = SearchStart + m;
                if (SearchEnd >= n)
                    break;
                FWindows.push_back(SearchStart);
                if constexpr (Stride > 1) {
                    // The window's samples taken out while the read is there; they are smoothed from here.
                    const int to = static_cast<int>(FWindowFirsts.size()) * (m + 1);
                    FWindowFirsts.push_back(to);
                    TakeEveryFourth(x + static_cast<ptrdiff_t>(Stride) * SearchStart, m + 1,
                                    FWindowSamples.data() + to);
                }
                SearchStart = SearchEnd;
            }
            const int windows = static_cast<int>(FWindows.size());
            FMinima.resize(windows);
            FMaxima.resize(windows);
            if constexpr (Stride == 1) {
                SmoothedExtremes(x, FWindows.data(), windows, m, FMinima.data(), FMaxima.data());
            } else {
                SmoothedExtremes(FWindowSamples.data(), FWindowFirsts.data(), windows, m, FMinima.data(),
                                 FMaxima.data());
                for (int wi = 0; wi < windows; ++wi) {
                    FMinima[wi] += FWindows[wi] - FWindowFirsts[wi];
                    FMaxima[wi] += FWindows[wi] - FWindowFirsts[wi];
                }
            }
            for (int wi = 0; wi < windows; ++wi) {
                const int start = FWindows[wi], end = start + m;
                const int minIndex = FMinima[wi], maxIndex = FMaxima[wi];
                if (minIndex != start && minIndex != end && maxIndex != start && maxIndex != end
                    && std::abs(at(maxIndex) - base) > opt.XformDiscriminator
                    && std::abs(at(minIndex) - base) > opt.XformDiscriminator) {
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
            // Edges are searched on the channel split out (GetRpm splits it for them).
            if constexpr (Stride == 1) {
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

bool RotorTiming::PulseSearchWithCheck(const uint16_t *samples, int stride)
{
    PulseCount = stride == TADBoard::Channels ? FindPulsesIn<TADBoard::Channels>(samples, nullptr)
                                              : FindPulsesIn<1>(samples, nullptr);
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
#if defined(__SSE2__)
    // The windows' lines of the block are asked for all at once, not one revolution after the other.
    for (int i = 0, asked = 0; i < startCount && asked < wanted; ++i) {
        const int64_t first = static_cast<int64_t>(starts[i]) + delay;
        if (first < 0 || first + w > n)
            continue;
        const char *line = reinterpret_cast<const char *>(samples.Samples + first * samples.Stride);
        const char *last = reinterpret_cast<const char *>(samples.Samples + (first + w - 1) * samples.Stride);
        for (; line <= last; line += 64)
            _mm_prefetch(line, _MM_HINT_T0);
        _mm_prefetch(last, _MM_HINT_T0);
        ++asked;
    }
#endif
    int taken = 0;
    for (int i = 0; i < startCount && taken < wanted; ++i) {
        const int64_t first = static_cast<int64_t>(starts[i]) + delay;
        if (first < 0 || first + w > n)
            continue;
        double *to = values + static_cast<size_t>(taken) * w;
        // The board's stride as a constant lets the copy run in vectors.
        const uint16_t *from = samples.Samples + first * samples.Stride;
        if (samples.Stride == TADBoard::Channels) {
            int j = 0;
#if defined(ZEV_WIDE_VECTORS)
            if (WideVectors)
                j = WindowFromBlockWide(from, w, to);
#endif
            for (; j < w; ++j)
                to[j] = from[TADBoard::Channels * static_cast<int64_t>(j)];
        } else
            for (int j = 0; j < w; ++j)
                to[j] = from[samples.Stride * static_cast<int64_t>(j)];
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
    int from = 0;
#if defined(ZEV_WIDE_VECTORS)
    if (WideVectors)
        from = PositionStatisticsWide(v, n, w, means, deviations);
#endif
    for (int j = from; j < w; ++j)
        means[j] = 0.0;
    for (int r = 0; r < n; ++r)
        for (int j = from; j < w; ++j)
            means[j] += v[static_cast<size_t>(r) * w + j];
    for (int j = from; j < w; ++j) {
        means[j] /= n;
        deviations[j] = 0.0;
    }
    for (int r = 0; r < n; ++r)
        for (int j = from; j < w; ++j) {
            const double d = v[static_cast<size_t>(r) * w + j] - means[j];
            deviations[j] += d * d;
        }
    int j = from;
#if defined(__SSE2__)
    // Two positions a round: the same correctly rounded divide and root.
    const __m128d count = _mm_set1_pd(n), infinity = _mm_set1_pd(HUGE_VAL);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffll));
    for (; j + 2 <= w; j += 2) {
        const __m128d mean = _mm_loadu_pd(means + j);
        const __m128d deviation = _mm_sqrt_pd(_mm_div_pd(_mm_loadu_pd(deviations + j), count));
        const __m128d finite = _mm_and_pd(_mm_cmplt_pd(_mm_and_pd(mean, magnitude), infinity),
                                          _mm_cmplt_pd(_mm_and_pd(deviation, magnitude), infinity));
        _mm_storeu_pd(means + j, _mm_and_pd(mean, finite));
        _mm_storeu_pd(deviations + j, _mm_and_pd(deviation, finite));
    }
#endif
    for (; j < w; ++j) {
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
