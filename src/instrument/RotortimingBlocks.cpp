#include "instrument/RotortimingBlocks.h"

#include "instrument/TimingVectors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

// Each pass is a linear recurrence v[i] = a v[i -/+ 1] + u[i], run on the
// window cut into 16 stretches side by side (see Smooth); the forward
// averages' a = 1/2 and its powers are exact, the backward average's a = 2/3
// (twice the rounded third, as the recurrence has it) and its powers are
// rounded.

namespace RotortimingBlocks {

#if defined(ZEV_WIDE_VECTORS)
// GCC 12's 512-bit intrinsics start some results from an undefined register
// (all of whose lanes they then set), which its checks of uninitialized use
// report where they are inlined.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
namespace {
#define ZEV_AVX512 gnu::target("avx512f,avx512vl,avx512dq,avx512bw")

constexpr double Third = 1.0 / 3.0;

// Lines of the stretch the search reads next asked for, a few a row, so that
// the memory works while the window is smoothed (asked for into the first
// level, they came in sooner than into the second).
inline void Ask(TReadAhead &ahead, int lines)
{
    for (int k = 0; k < lines && ahead.Next < ahead.End; ++k, ahead.Next += 64)
        _mm_prefetch(ahead.Next, _MM_HINT_T0);
}
constexpr double TwoThirds = 2.0 * Third;

// The 8 x 8 doubles r[0..7] turned about their diagonal: r[i][j] becomes r[j][i].
[[ZEV_AVX512, gnu::always_inline]] inline void Transpose(__m512d *r)
{
    __m512d t[8], u[8];
    for (int i = 0; i < 4; ++i) {
        t[2 * i] = _mm512_unpacklo_pd(r[2 * i], r[2 * i + 1]);
        t[2 * i + 1] = _mm512_unpackhi_pd(r[2 * i], r[2 * i + 1]);
    }
    const __m512i evens = _mm512_setr_epi64(0, 1, 8, 9, 4, 5, 12, 13), odds = _mm512_setr_epi64(2, 3, 10, 11, 6, 7, 14, 15);
    for (int i = 0; i < 2; ++i) {
        u[4 * i] = _mm512_permutex2var_pd(t[4 * i], evens, t[4 * i + 2]);
        u[4 * i + 1] = _mm512_permutex2var_pd(t[4 * i], odds, t[4 * i + 2]);
        u[4 * i + 2] = _mm512_permutex2var_pd(t[4 * i + 1], evens, t[4 * i + 3]);
        u[4 * i + 3] = _mm512_permutex2var_pd(t[4 * i + 1], odds, t[4 * i + 3]);
    }
    const __m512i low = _mm512_setr_epi64(0, 1, 2, 3, 8, 9, 10, 11), high = _mm512_setr_epi64(4, 5, 6, 7, 12, 13, 14, 15);
    // u[0]: columns 0 (low half) and 4 (high), u[1]: 2 and 6, u[2]: 1 and 5, u[3]: 3 and 7; u[4..7] the rows 4..7.
    const int column[4] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i) {
        r[column[i]] = _mm512_permutex2var_pd(u[i], low, u[i + 4]);
        r[column[i] + 4] = _mm512_permutex2var_pd(u[i], high, u[i + 4]);
    }
}

// The window is cut into 16 stretches of L points (L a multiple of 8), one a
// lane of two registers: lane k holds the points k L + 1 .. k L + L, row j
// of every stretch at s[16 j .. 16 j + 15]. Each pass runs its recurrence
// down all stretches at once from a zero start, one multiply-add a row; the
// true value where each stretch starts (ends, going backward) follows from
// the stretches' ends, and joins each point through the power of the
// recurrence's factor it is away: v = local + a^(j + 1) * carry.
constexpr int Stretches = 16;

// The powers 2^-n, and (2/3)^n from the end backward (Reversed[Count - n]),
// for stretches of up to Count rows.
struct TPowers {
    static constexpr int Count = 4096;
    double Halves[Count + 1];
    double Reversed[Count + 1];
    TPowers()
    {
        double h = 1.0, t = 1.0;
        for (int n = 0; n <= Count; ++n) {
            Halves[n] = h;
            Reversed[Count - n] = t;
            h *= 0.5;
            t *= TwoThirds;
        }
    }
    static const TPowers Of;
};
const TPowers TPowers::Of;

[[ZEV_AVX512, gnu::always_inline]] inline __mmask8 Valid(int row, __m256i limit)
{
    return _mm256_cmple_epi32_mask(_mm256_set1_epi32(row), limit);
}
[[ZEV_AVX512, gnu::always_inline]] inline void Load(__m512d *v, const double *from)
{
    v[0] = _mm512_load_pd(from);
    v[1] = _mm512_load_pd(from + 8);
}
[[ZEV_AVX512, gnu::always_inline]] inline void Store(double *to, const __m512d *v)
{
    _mm512_store_pd(to, v[0]);
    _mm512_store_pd(to + 8, v[1]);
}

int StretchLength(int m) { return 8 * ((m + 8 * Stretches - 1) / (8 * Stretches)); }

// The differences up - down of 16 points as doubles at to[0..15]; the upper
// samples added to the sums, the largest difference of the valid points kept.
[[ZEV_AVX512, gnu::always_inline]] inline void Differences(__m512i up, __m512i down, __mmask16 valid, double *to,
                                                           __m512i &sum, __m512i &widest)
{
    sum = _mm512_add_epi32(sum, up);
    const __m512i d = _mm512_sub_epi32(up, down);
    widest = _mm512_mask_max_epi32(widest, valid, widest, _mm512_abs_epi32(d));
    _mm512_storeu_pd(to, _mm512_cvtepi32_pd(_mm512_castsi512_si256(d)));
    _mm512_storeu_pd(to + 8, _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(d, 1)));
}

// The point (1..) of stretch k's rows of L that first holds value, 8 rows a look.
[[ZEV_AVX512]] int PointOf(const double *s, int k, int L, double value)
{
    const __m256i rows = _mm256_add_epi32(_mm256_setr_epi32(0, 16, 32, 48, 64, 80, 96, 112), _mm256_set1_epi32(k));
    const __m512d wanted = _mm512_set1_pd(value);
    for (int j = 0;; j += 8) {
        const __m512d values = _mm512_i32gather_pd(_mm256_add_epi32(rows, _mm256_set1_epi32(16 * j)), s, 8);
        const unsigned hit = _mm512_cmp_pd_mask(values, wanted, _CMP_EQ_OQ);
        if (hit || j + 8 >= L)
            return k * L + j + std::countr_zero(hit | 0x80u) + 1;
    }
}

// The passes run on multiples of the recurrences' values, so that each row
// takes a multiply-add and no scaling: the forward average as 4 p (the
// samples' differences o[i + 1] - o[i - 1] are 4 times the halved slopes, and
// a power of two changes no rounding), the backward average as 12 b
// (B[i] = 2/3 B[i + 1] + P[i]), the averaged slopes as 24 q
// (Q[i] = Q[i - 1] / 2 + B[i]) and the integral as 72 c
// (C[i] = C[i - 1] + 2 Q[i] + Q[i - 1]).
[[ZEV_AVX512]] void Smooth(const uint16_t *o, int m, double *s, TExtremes &extremes, TReadAhead &ahead,
                           TPasses *passes)
{
    const int L = StretchLength(m), points = Stretches * L;
    double *natural = s + points;
    const auto raw = [o](int i) { return (static_cast<int>(o[i + 1]) - static_cast<int>(o[i - 1])) * 0.5; };
    const double startSlope = raw(2) + (raw(3) - raw(5)) / 2.0;
    const double endSlope = raw(m - 1) + (raw(m - 2) - raw(m - 4)) / 2.0;

    // The differences, point i at natural[i - 1], 16 a round: 4 times the
    // start slope at point 1, twice the end slope at m, zeros past it. On the
    // way the window's sum and the largest difference, in integers.
    __m512i sum = _mm512_setzero_si512(), widest = _mm512_setzero_si512();
    int i = 1;
    for (; i + 16 <= m; i += 16) // the loads reach o[i + 16] <= o[m]
        Differences(_mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(o + i + 1))),
                    _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(o + i - 1))),
                    0xffff, natural + i - 1, sum, widest);
    if (i <= m) {
        const auto ups = static_cast<__mmask16>((1u << (m - i)) - 1u);
        const auto downs = static_cast<__mmask16>((1u << std::min(16, m - i + 2)) - 1u);
        Differences(_mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(ups, o + i + 1)),
                    _mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(downs, o + i - 1)), ups, natural + i - 1, sum,
                    widest);
    }
    for (int k = m; k < points; ++k)
        natural[k] = 0.0;
    natural[0] = 4.0 * startSlope;
    natural[m - 1] = 2.0 * endSlope;
    // Only the first m - 1 differences' upper samples were added: o[2] .. o[m].
    const int64_t samples = o[1] + static_cast<int64_t>(_mm512_reduce_add_epi32(sum));
    // No average is larger than the slopes it is made of.
    const double largestSlope =
        std::max({std::abs(startSlope), std::abs(endSlope), 0.5 * _mm512_reduce_max_epi32(widest)});

    // Lane k's points past m: rows past limit[k].
    alignas(32) int32_t limits[Stretches];
    for (int k = 0; k < Stretches; ++k)
        limits[k] = m - k * L - 1;
    const __m256i limit[2] = {_mm256_load_si256(reinterpret_cast<const __m256i *>(limits)),
                              _mm256_load_si256(reinterpret_cast<const __m256i *>(limits + 8))};
    const int lastLane = (m - 1) / L, lastRow = (m - 1) % L;

    // The forward average P[1] = 4 times the start slope, P[i] = P[i - 1] / 2 + d[i],
    // run down each 8 rows of the stretches as the differences are turned into rows.
    __m512d v[2] = {_mm512_setzero_pd(), _mm512_setzero_pd()}, carry[2];
    const __m512d halfs = _mm512_set1_pd(0.5);
    for (int j = 0; j < L; j += 8) {
        __m512d r[2][8];
        for (int h = 0; h < 2; ++h) {
            for (int l = 0; l < 8; ++l)
                r[h][l] = _mm512_loadu_pd(natural + (8 * h + l) * L + j);
            Transpose(r[h]);
        }
        for (int l = 0; l < 8; ++l) {
            Ask(ahead, 2);
            for (int h = 0; h < 2; ++h) {
                v[h] = _mm512_fmadd_pd(v[h], halfs, r[h][l]);
                _mm512_storeu_pd(s + 16 * (j + l) + 8 * h, v[h]);
            }
        }
    }
    alignas(64) double ends[Stretches], carries[Stretches];
    Store(ends, v);

    // The differences are used: their room holds, for long stretches, the powers.
    // The factors a stretch's start joins its points with: 2^-(j + 1) at row
    // j, and (2/3)^(L - j) backward.
    const double *forwardPower = TPowers::Of.Halves + 1, *backwardPower = TPowers::Of.Reversed + TPowers::Count - L;
    if (L > TPowers::Count) {
        double *halves = natural, *twoThirdsFrom = natural + L;
        double p = 1.0, q = 1.0;
        for (int j = 0; j < L; ++j) {
            halves[j] = q *= 0.5;
            twoThirdsFrom[L - 1 - j] = p *= TwoThirds;
        }
        forwardPower = halves;
        backwardPower = twoThirdsFrom;
    }
    const double forwardStretch = forwardPower[L - 1], backwardStretch = backwardPower[0];
    // The true value before each stretch from the stretches' local ends: v[k] = end[k] + a^L v[k - 1].
    const auto carryForward = [&](double factor) {
        double value = 0.0;
        for (int k = 0; k < Stretches; ++k) {
            carries[k] = value;
            value = ends[k] + factor * value;
        }
    };
    // The passes' values as the recurrences have them, for the checks.
    const auto copyPass = [&](double *to, const double *power, double scale) {
        for (int k = 0; k < Stretches; ++k)
            for (int j = 0; j <= limits[k] && j < L; ++j)
                to[k * L + j] = std::fma(power[j], carries[k], s[16 * j + k]) * scale;
    };
    carryForward(forwardStretch);
    Load(carry, carries);
    if (passes && passes->Forward)
        copyPass(passes->Forward, forwardPower, 0.25);

    // The backward average B[m] = 3 P[m], B[i] = 2/3 B[i + 1] + P[i].
    const __m512d twoThirds = _mm512_set1_pd(TwoThirds), threes = _mm512_set1_pd(3.0);
    v[0] = v[1] = _mm512_setzero_pd();
    for (int j = L - 1; j >= 0; --j) {
        Ask(ahead, 2);
        for (int h = 0; h < 2; ++h) {
            __m512d p = _mm512_fmadd_pd(_mm512_set1_pd(forwardPower[j]), carry[h], _mm512_loadu_pd(s + 16 * j + 8 * h));
            if (j == lastRow && lastLane / 8 == h)
                p = _mm512_mask_mul_pd(p, static_cast<__mmask8>(1u << (lastLane % 8)), p, threes);
            v[h] = _mm512_fmadd_pd(v[h], twoThirds, _mm512_maskz_mov_pd(Valid(j, limit[h]), p));
            _mm512_storeu_pd(s + 16 * j + 8 * h, v[h]);
        }
    }
    // Going backward, a stretch's true start joins it from the stretch after it.
    Store(ends, v);
    {
        double next = 0.0;
        for (int k = Stretches - 1; k >= 0; --k) {
            carries[k] = next;
            next = ends[k] + backwardStretch * next;
        }
    }
    Load(carry, carries);
    if (passes && passes->Backward)
        copyPass(passes->Backward, backwardPower, 1.0 / 12.0);
    const double first = std::fma(backwardPower[0], carries[0], s[0]);

    // The averaged slopes Q[1] = 2 B[1], Q[i] = Q[i - 1] / 2 + B[i].
    v[0] = v[1] = _mm512_setzero_pd();
    for (int j = 0; j < L; ++j) {
        Ask(ahead, 2);
        for (int h = 0; h < 2; ++h) {
            __m512d b = _mm512_fmadd_pd(_mm512_set1_pd(backwardPower[j]), carry[h], _mm512_loadu_pd(s + 16 * j + 8 * h));
            if (j == 0 && h == 0)
                b = _mm512_mask_add_pd(b, 1, b, b);
            v[h] = _mm512_fmadd_pd(v[h], halfs, b);
            _mm512_storeu_pd(s + 16 * j + 8 * h, v[h]);
        }
    }
    Store(ends, v);
    carryForward(forwardStretch);
    Load(carry, carries);

    // Their integral C[1] = 6 B[1], C[i] = C[i - 1] + 2 Q[i] + Q[i - 1], a
    // stretch's own sum from zero; the curve is that, the sum of the
    // stretches before and the mean shift, which are the same along a
    // stretch. So a stretch's extremes are those of its own sum, found on the
    // way with the nearest other value to each; where the largest (smallest)
    // lies is looked up afterwards in its stretch alone.
    __m512d before[2] = {carry[0], carry[1]}, rowSums[2], largest[2], nextLargest[2], smallest[2], nextSmallest[2];
    const __m512d below = _mm512_set1_pd(-std::numeric_limits<double>::infinity());
    const __m512d above = _mm512_set1_pd(std::numeric_limits<double>::infinity());
    for (int h = 0; h < 2; ++h) {
        v[h] = rowSums[h] = _mm512_setzero_pd();
        largest[h] = nextLargest[h] = below;
        smallest[h] = nextSmallest[h] = above;
    }
    const __m512d twos = _mm512_set1_pd(2.0);
    for (int j = 0; j < L; ++j) {
        Ask(ahead, 2);
        for (int h = 0; h < 2; ++h) {
            const __m512d q =
                _mm512_fmadd_pd(_mm512_set1_pd(forwardPower[j]), carry[h], _mm512_loadu_pd(s + 16 * j + 8 * h));
            __m512d step = _mm512_fmadd_pd(twos, q, before[h]);
            before[h] = q;
            if (j == 0 && h == 0)
                step = _mm512_mask_mov_pd(step, 1, _mm512_set1_pd(6.0 * first));
            // Past m a stretch's values count nowhere.
            const __mmask8 in = Valid(j, limit[h]);
            const __m512d c = v[h] = _mm512_add_pd(v[h], step);
            _mm512_storeu_pd(s + 16 * j + 8 * h, c);
            rowSums[h] = _mm512_mask_add_pd(rowSums[h], in, rowSums[h], c);
            nextLargest[h] = _mm512_mask_max_pd(nextLargest[h], in, nextLargest[h], _mm512_min_pd(c, largest[h]));
            nextSmallest[h] = _mm512_mask_min_pd(nextSmallest[h], in, nextSmallest[h], _mm512_max_pd(c, smallest[h]));
            largest[h] = _mm512_mask_max_pd(largest[h], in, largest[h], c);
            smallest[h] = _mm512_mask_min_pd(smallest[h], in, smallest[h], c);
        }
    }
    alignas(64) double own[Stretches], tops[Stretches], nextTops[Stretches], bottoms[Stretches], nextBottoms[Stretches];
    Store(ends, v);
    Store(own, rowSums);
    Store(tops, largest);
    Store(nextTops, nextLargest);
    Store(bottoms, smallest);
    Store(nextBottoms, nextSmallest);
    // The stretches' offsets, and the sum of the curve: each stretch's own
    // sum and its offset once for each of its points (a stretch's end counts
    // only where all its points do).
    double offset = 0.0, sumOfC = 0.0;
    for (int k = 0; k < Stretches; ++k) {
        carries[k] = offset;
        sumOfC += own[k] + offset * std::clamp(m - k * L, 0, L);
        offset += ends[k];
    }
    constexpr double Unscale = 1.0 / 72.0;
    const double shift = static_cast<double>(samples) / m - sumOfC * Unscale / static_cast<double>(m);
    if (passes) {
        passes->Shift = shift;
        if (passes->Integral)
            for (int k = 0; k < Stretches; ++k)
                for (int j = 0; j <= limits[k] && j < L; ++j)
                    passes->Integral[k * L + j] = (s[16 * j + k] + carries[k]) * Unscale;
    }

    // The largest (smallest) 72 c over the stretches, the first of equal
    // ones (a later stretch's points are later), and the nearest other value
    // to it.
    double topC = -std::numeric_limits<double>::infinity(), bottomC = -topC;
    double nextTopC = topC, nextBottomC = bottomC;
    int topLane = 0, bottomLane = 0;
    for (int k = 0; k < Stretches; ++k) {
        if (limits[k] < 0)
            continue;
        const double top = tops[k] + carries[k], bottom = bottoms[k] + carries[k];
        if (top > topC) {
            nextTopC = std::max(topC, nextTops[k] + carries[k]);
            topC = top;
            topLane = k;
        } else
            nextTopC = std::max(nextTopC, top);
        if (bottom < bottomC) {
            nextBottomC = std::min(bottomC, nextBottoms[k] + carries[k]);
            bottomC = bottom;
            bottomLane = k;
        } else
            nextBottomC = std::min(nextBottomC, bottom);
    }
    const double curveTop = topC * Unscale + shift, curveBottom = bottomC * Unscale + shift;
    const double nextTop = nextTopC * Unscale + shift, nextBottom = nextBottomC * Unscale + shift;
    // The raw samples' rule between themselves is exact: the largest starts
    // at the first, the smallest at the last unless the first is lower.
    const double rawTop = o[0], rawBottom = std::min(o[0], o[m]);
    extremes.MaxIndex = curveTop > rawTop ? PointOf(s, topLane, L, tops[topLane]) : 0;
    extremes.MinIndex = curveBottom < rawBottom ? PointOf(s, bottomLane, L, bottoms[bottomLane]) : o[0] < o[m] ? 0 : m;

    // A bound on how far a value of this curve can be from the exact
    // recurrences' (each's rounding errors over m points, well above what
    // either makes): an extreme closer than twice that to another value, or
    // to the raw sample it is held against, may lie elsewhere there.
    const double largestC = std::max(std::abs(curveTop - shift), std::abs(curveBottom - shift));
    const double size = largestSlope + largestC + std::abs(shift) + std::max(o[0], o[m]);
    const double margin = 32.0 * (m + 8) * std::numeric_limits<double>::epsilon() * size;
    const double top = std::max(curveTop, rawTop), bottom = std::min(curveBottom, rawBottom);
    const double topRival = curveTop > rawTop ? std::max(nextTop, rawTop) : curveTop;
    const double bottomRival = curveBottom < rawBottom ? std::min(nextBottom, rawBottom) : curveBottom;
    extremes.Clear = top - topRival > margin && bottomRival - bottom > margin;
}
} // namespace
#pragma GCC diagnostic pop
#endif

bool Available()
{
#if defined(ZEV_WIDE_VECTORS)
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
    }();
    return available;
#else
    return false;
#endif
}

size_t ScratchSize(int m)
{
#if defined(ZEV_WIDE_VECTORS)
    // The rows and the differences in their natural order, which the last round may overrun by 16.
    return 2 * static_cast<size_t>(Stretches) * StretchLength(std::max(m, 1)) + 16;
#else
    (void)m;
    return 0;
#endif
}

bool SmoothedExtremes(const uint16_t *window, int m, double *scratch, TExtremes &extremes, TReadAhead *readAhead,
                      TPasses *passes)
{
    if (m < 6 || !Available())
        return false;
#if defined(ZEV_WIDE_VECTORS)
    TReadAhead none;
    Smooth(window, m, scratch, extremes, readAhead ? *readAhead : none, passes);
    return true;
#else
    (void)window, (void)scratch, (void)extremes, (void)readAhead, (void)passes;
    return false;
#endif
}

} // namespace RotortimingBlocks
