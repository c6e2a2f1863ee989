#include "instrument/Rotortiming.h"

#include "instrument/RotortimingBlocks.h"
#include "instrument/TimingVectors.h"

#include <algorithm>
#include <bit>
#include <cstring>

// The smoothing of the pulse search's windows and the search of their extremes.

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
// The same smoothing and search of extremes for one group of 4 * Q windows,
// four to a 256-bit register where the processor has them: each lane does
// the arithmetic of SmoothLanes and of the search in SmoothedExtremes, in the
// same order (no fused multiply-add), so every value is the same to the bit.
// One function without helpers: its vectors never cross a call.
using V4 = double __attribute__((vector_size(32)));
using M4 = long long __attribute__((vector_size(32)));

// The nonzero lanes of v whose size is below limit.
[[gnu::target("avx2"), gnu::always_inline]] inline M4 Tiny(V4 v, double limit)
{
    const M4 magnitude = M4{} + 0x7fffffffffffffffll;
    return (M4)(((V4)((M4)v & magnitude) < limit) & (v != 0.0));
}

//
// With Short the backward average carries twice its value, which takes a
// multiply off its chain: 2 * ((2p + v) / 3) is exactly (2p + v) * (2 / 3),
// and half of it exactly (2p + v) / 3, while (2p + v) / 3 is a normal number.
// Where 2p + v comes nearer zero than that (a window whose slopes die away
// over a thousand points of flat signal) false: smooth it without Short.
template <bool Short, int Q>
[[gnu::target("avx2")]] bool SmoothedExtremesWide(const uint16_t *x, const int *first, int m, double *s, int *minK,
                                                   int *maxK, TReadAhead &ahead)
{
    constexpr int WLanes = 4 * Q;
    const uint16_t *o[WLanes];
    double endSlope[WLanes], startSlope[WLanes];
    int64_t sum[WLanes];
    for (int k = 0; k < WLanes; ++k) {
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
    V4 previous[Q], c[Q], sumC[Q];
    for (int q = 0; q < Q; ++q) {
        previous[q] = V4{startSlope[4 * q], startSlope[4 * q + 1], startSlope[4 * q + 2], startSlope[4 * q + 3]};
        _mm256_storeu_pd(s + WLanes + 4 * q, (__m256d)previous[q]);
    }
    int i = 2;
    // With Short a round's four points of the forward average are one chain of
    // adds, each slope scaled by the power of two its point is behind: with
    // S = 2^j * p(j), p(j + 1) = (r + p(j)) / 2 is S + 2^j * r scaled back,
    // the same rounding while no value comes near the smallest normal number
    // (which a window only reaches over a thousand zero slopes: a round's last
    // point that far below the least slope, 1/4, tells it in time).
    const __m256d rowScale = Short ? _mm256_setr_pd(0.5, 1.0, 2.0, 4.0) : _mm256_set1_pd(0.5);
    const V4 unscale[4] = {V4{} + 0.5, V4{} + 0.25, V4{} + 0.125, V4{} + 0.0625};
    M4 near{0, 0, 0, 0};
    while (i + 4 <= m) {
        __m128i sums[WLanes];
        for (__m128i &lane : sums)
            lane = _mm_setzero_si128();
        for (const int end = std::min(m, i + 4 * 16384); i + 4 <= end; i += 4) {
            ahead.Step(2);
            for (int q = 0; q < Q; ++q) {
                // Four points of four windows, one window a row, turned into
                // four points of one window each.
                __m256d row[4];
                for (int w = 0; w < 4; ++w) {
                    const uint16_t *a = o[4 * q + w] + i;
                    const __m128i up = _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(a + 1)));
                    const __m128i down =
                        _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(a - 1)));
                    sums[4 * q + w] = _mm_add_epi32(sums[4 * q + w], up);
                    row[w] = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_sub_epi32(up, down)), rowScale);
                }
                const __m256d t0 = _mm256_unpacklo_pd(row[0], row[1]), t1 = _mm256_unpackhi_pd(row[0], row[1]);
                const __m256d t2 = _mm256_unpacklo_pd(row[2], row[3]), t3 = _mm256_unpackhi_pd(row[2], row[3]);
                const __m256d point[4] = {_mm256_permute2f128_pd(t0, t2, 0x20), _mm256_permute2f128_pd(t1, t3, 0x20),
                                          _mm256_permute2f128_pd(t0, t2, 0x31), _mm256_permute2f128_pd(t1, t3, 0x31)};
                if constexpr (Short) {
                    V4 scaled = previous[q];
                    for (int j = 0; j < 4; ++j) {
                        scaled = reinterpret_cast<const V4 &>(point[j]) + scaled;
                        previous[q] = scaled * unscale[j];
                        _mm256_storeu_pd(s + (i + j) * WLanes + 4 * q, (__m256d)previous[q]);
                    }
                    near |= Tiny(previous[q], 0x1p-1016);
                } else {
                    for (int j = 0; j < 4; ++j) {
                        previous[q] = (reinterpret_cast<const V4 &>(point[j]) + previous[q]) * 0.5;
                        _mm256_storeu_pd(s + (i + j) * WLanes + 4 * q, (__m256d)previous[q]);
                    }
                }
            }
        }
        for (int k = 0; k < WLanes; ++k) {
            alignas(16) uint32_t lanes[4];
            _mm_store_si128(reinterpret_cast<__m128i *>(lanes), sums[k]);
            for (const uint32_t lane : lanes)
                sum[k] += lane;
        }
    }
    for (; i < m; ++i)
        for (int q = 0; q < Q; ++q) {
            double raw[4];
            for (int w = 0; w < 4; ++w) {
                const uint16_t *a = o[4 * q + w] + i;
                sum[4 * q + w] += a[1];
                raw[w] = (static_cast<int>(a[1]) - static_cast<int>(a[-1])) * 0.5;
            }
            previous[q] = (V4{raw[0], raw[1], raw[2], raw[3]} + previous[q]) * 0.5;
            _mm256_storeu_pd(s + i * WLanes + 4 * q, (__m256d)previous[q]);
        }
    for (int q = 0; q < Q; ++q) {
        previous[q] =
            (V4{endSlope[4 * q], endSlope[4 * q + 1], endSlope[4 * q + 2], endSlope[4 * q + 3]} + previous[q]) * 0.5;
        _mm256_storeu_pd(s + m * WLanes + 4 * q, (__m256d)previous[q]);
        // The integral reads this value too: far from the smallest normal number.
        if constexpr (Short)
            near |= Tiny(previous[q], 0x1p-960);
    }
    if constexpr (Short) {
        constexpr double TwoThirds = 2.0 * Third; // exactly twice Third
        V4 twice[Q];
        for (int q = 0; q < Q; ++q)
            twice[q] = previous[q] + previous[q];
        for (int i = m - 1; i >= 1; --i) {
            ahead.Step(1);
            for (int q = 0; q < Q; ++q) {
                double *at = s + i * WLanes + 4 * q;
                const V4 y = twice[q] + (V4)_mm256_loadu_pd(at);
                twice[q] = y * TwoThirds;
                _mm256_storeu_pd(at, (__m256d)(twice[q] * 0.5));
                // Far from the smallest normal number (which also keeps the
                // integral's scaled sums below clear of it: a nonzero sum of
                // such values and a slope is at least 2^-1016).
                near |= Tiny(y, 0x1p-960);
            }
        }
        if (_mm256_movemask_pd((__m256d)near) != 0)
            return false;
    } else {
        for (int i = m - 1; i >= 1; --i)
            for (int q = 0; q < Q; ++q) {
                double *at = s + i * WLanes + 4 * q;
                const V4 v = (V4)_mm256_loadu_pd(at);
                previous[q] = (2.0 * previous[q] + v) * Third;
                _mm256_storeu_pd(at, (__m256d)previous[q]);
            }
    }
    for (int q = 0; q < Q; ++q) {
        previous[q] = (V4)_mm256_loadu_pd(s + WLanes + 4 * q);
        c[q] = sumC[q] = previous[q];
    }
    // The integral: its averaged slopes scaled in rounds of four as the
    // forward average's are (with every input 0 or far above the smallest
    // normal number, only zero inputs let a slope shrink towards it).
    int from = 2;
    if constexpr (Short) {
        const V4 scale[4] = {V4{} + 1.0, V4{} + 2.0, V4{} + 4.0, V4{} + 8.0};
        for (; from + 3 <= m; from += 4) {
            ahead.Step(2);
            for (int q = 0; q < Q; ++q) {
                V4 scaled = previous[q];
                for (int j = 0; j < 4; ++j) {
                    double *at = s + (from + j) * WLanes + 4 * q;
                    scaled = (V4)_mm256_loadu_pd(at) * scale[j] + scaled;
                    const V4 slope = scaled * unscale[j];
                    c[q] += (2.0 * slope + previous[q]) * Third;
                    previous[q] = slope;
                    _mm256_storeu_pd(at, (__m256d)c[q]);
                    sumC[q] += c[q];
                }
                near |= Tiny(previous[q], 0x1p-1016);
            }
        }
        if (_mm256_movemask_pd((__m256d)near) != 0)
            return false;
    }
    for (int i = from; i <= m; ++i)
        for (int q = 0; q < Q; ++q) {
            double *at = s + i * WLanes + 4 * q;
            const V4 v = (V4)_mm256_loadu_pd(at);
            const V4 slope = (v + previous[q]) * 0.5;
            c[q] += (2.0 * slope + previous[q]) * Third;
            previous[q] = slope;
            _mm256_storeu_pd(at, (__m256d)c[q]);
            sumC[q] += c[q];
        }
    V4 largest[Q], smallest[Q], shifts[Q];
    M4 maxIndex[Q], minIndex[Q];
    for (int q = 0; q < Q; ++q) {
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
        ahead.Step(1);
        if (i + 4 <= m + 1) {
            M4 any{0, 0, 0, 0};
            for (int j = 0; j < 4; ++j)
                for (int q = 0; q < Q; ++q) {
                    const V4 y = (V4)_mm256_loadu_pd(s + (i + j) * WLanes + 4 * q) + shifts[q];
                    any |= (y > largest[q]) | (y < smallest[q]);
                }
            if (_mm256_movemask_pd((__m256d)any) == 0) {
                i += 4;
                continue;
            }
        }
        for (const int end = std::min(i + 4, m + 1); i < end; ++i) {
            V4 y[Q];
            M4 any{0, 0, 0, 0};
            for (int q = 0; q < Q; ++q) {
                const V4 v = (V4)_mm256_loadu_pd(s + i * WLanes + 4 * q);
                y[q] = v + shifts[q];
                any |= (y[q] > largest[q]) | (y[q] < smallest[q]);
            }
            if (_mm256_movemask_pd((__m256d)any) == 0)
                continue;
            const M4 index{i, i, i, i};
            for (int q = 0; q < Q; ++q) {
                const M4 above = y[q] > largest[q], below = y[q] < smallest[q];
                largest[q] = (V4)(((M4)y[q] & above) | ((M4)largest[q] & ~above));
                maxIndex[q] = (index & above) | (maxIndex[q] & ~above);
                smallest[q] = (V4)(((M4)y[q] & below) | ((M4)smallest[q] & ~below));
                minIndex[q] = (index & below) | (minIndex[q] & ~below);
            }
        }
    }
    for (int k = 0; k < WLanes; ++k) {
        minK[k] = static_cast<int>(minIndex[k / 4][k % 4]);
        maxK[k] = static_cast<int>(maxIndex[k / 4][k % 4]);
    }
    return true;
}

// Whether this processor has the 256-bit integer and double operations used above.
bool WideVectorsAvailable()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif
}

bool RotorTiming::BlockSmoothing = RotortimingBlocks::Available();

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
                                   int *maxIndex, TReadAhead *readAhead)
{
    if (m < 6 || count < 1)
        return false;
    const size_t need = static_cast<size_t>(m + 1) * Lanes;
    if (FSlopes.size() < std::max(need, RotortimingBlocks::ScratchSize(m)))
        FSlopes.resize(std::max(need, RotortimingBlocks::ScratchSize(m)));
    if (!BlockSmoothing || !RotortimingBlocks::Available())
        return ExactExtremes(samples, firsts, count, m, minIndex, maxIndex, readAhead);
    // The windows whose extremes the blocked smoothing cannot tell from a
    // near tie are smoothed again point by point, together.
    FUnclear.clear();
    for (int w = 0; w < count; ++w) {
        RotortimingBlocks::TExtremes e;
        RotortimingBlocks::SmoothedExtremes(samples + firsts[w], m, FSlopes.data(), e, readAhead);
        minIndex[w] = firsts[w] + e.MinIndex;
        maxIndex[w] = firsts[w] + e.MaxIndex;
        if (!e.Clear)
            FUnclear.push_back(w);
    }
    if (FUnclear.empty())
        return true;
    const int unclear = static_cast<int>(FUnclear.size());
    FUnclearFirsts.resize(unclear);
    FUnclearMinima.resize(unclear);
    FUnclearMaxima.resize(unclear);
    for (int k = 0; k < unclear; ++k)
        FUnclearFirsts[k] = firsts[FUnclear[k]];
    ExactExtremes(samples, FUnclearFirsts.data(), unclear, m, FUnclearMinima.data(), FUnclearMaxima.data(),
                  readAhead);
    for (int k = 0; k < unclear; ++k) {
        minIndex[FUnclear[k]] = FUnclearMinima[k];
        maxIndex[FUnclear[k]] = FUnclearMaxima[k];
    }
    return true;
}

// The same point by point, in the same order as the recurrences: the same
// extremes to the bit.
bool RotorTiming::ExactExtremes(const uint16_t *samples, const int *firsts, int count, int m, int *minIndex,
                                int *maxIndex, TReadAhead *readAhead)
{
    double *s = FSlopes.data();
#if defined(ZEV_WIDE_VECTORS)
    TReadAhead none;
    TReadAhead &ahead = readAhead ? *readAhead : none;
#else
    (void)readAhead;
#endif
    for (int w0 = 0; w0 < count;) {
        int first[Lanes];
        for (int k = 0; k < Lanes; ++k)
            first[k] = firsts[std::min(w0 + k, count - 1)];
#if defined(ZEV_WIDE_VECTORS)
        if (WideVectors) {
            int minK[Lanes], maxK[Lanes];
            // Four windows or fewer are smoothed in one register a step: its
            // chains are as long as two registers' but there is half the work.
            const bool one = count - w0 <= 4;
            if (one ? !SmoothedExtremesWide<true, 1>(samples, first, m, s, minK, maxK, ahead)
                    : !SmoothedExtremesWide<true, 2>(samples, first, m, s, minK, maxK, ahead))
                one ? SmoothedExtremesWide<false, 1>(samples, first, m, s, minK, maxK, ahead)
                    : SmoothedExtremesWide<false, 2>(samples, first, m, s, minK, maxK, ahead);
            for (int k = 0; k < (one ? 4 : Lanes) && w0 + k < count; ++k) {
                minIndex[w0 + k] = first[k] + minK[k];
                maxIndex[w0 + k] = first[k] + maxK[k];
            }
            w0 += one ? 4 : Lanes;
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
        w0 += Lanes;
    }
    return true;
}
