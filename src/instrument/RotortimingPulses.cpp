#include "instrument/Rotortiming.h"

#include "core/Clock.h"
#include "core/Utility.h"
#include "instrument/Adboard.h"
#include "instrument/TimingEnvironment.h"
#include "instrument/RotortimingBlocks.h"
#include "instrument/TimingVectors.h"

#include <algorithm>
#include <cstdlib>
#include <span>

// The search of the timing pulses in a block.

namespace {
// How far ahead of the pulse search a board block's lines are asked for, in bytes.
constexpr int ReadAhead = 8192;
// How much of the block is asked for while a group of windows is smoothed,
// in bytes: about what the memory gives in that time.
constexpr ptrdiff_t EarlyReadAhead = 256 * 1024;
// With the smoothing by blocks a window takes about 2 us: each is smoothed
// as it is taken, with about what the memory gives in that time asked for.
constexpr ptrdiff_t BlockReadAhead = 128 * 1024;

#if defined(ZEV_WIDE_VECTORS)
// TakeEveryFourth's first samples, 16 a round in 256-bit registers: each
// group's 64 bits masked to their low 16, packed twice and put in order. No
// round reaches the sample after the last; the window's lines 4 KB ahead are
// asked for, as the skip through the band does. The samples done.
[[gnu::target("avx2")]] int TakeEveryFourthWide(const uint16_t *from, int count, uint16_t *to)
{
    const __m256i low = _mm256_set1_epi64x(0xffff);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int j = 0;
    for (; j + 17 <= count; j += 16) {
        const auto *p = reinterpret_cast<const __m256i *>(from + 4 * static_cast<ptrdiff_t>(j));
        if (j + 16 + 4096 / 8 <= count)
            for (int line = 0; line < 2; ++line)
                _mm_prefetch(reinterpret_cast<const char *>(p) + 64 * line + 4096, _MM_HINT_T0);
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
        // No lines are asked for ahead: the processor's own prefetch follows
        // this front-to-back read, and asking as well made it slower.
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

// The same in 512-bit registers; here the lines 4 KB ahead are asked for,
// which brought the block in faster than the processor's prefetch alone.
template <int Stride>
[[gnu::target("avx512f,avx512bw")]] int SkipInBandWider(const uint16_t *x, int i, int n, uint16_t bandFirst,
                                                         uint16_t bandSpan)
{
    static_assert(Stride == 1 || Stride == 4);
    constexpr int Ahead = 4096;
    const __m512i from = _mm512_set1_epi16(static_cast<short>(bandFirst));
    const __m512i span = _mm512_set1_epi16(static_cast<short>(bandSpan));
    const __m512i mine = Stride == 1 ? _mm512_set1_epi16(-1) : _mm512_set1_epi64(0xffff);
    for (; i + 64 + (Stride > 1) <= n; i += 64) {
        const auto *p = reinterpret_cast<const __m512i *>(x + static_cast<ptrdiff_t>(Stride) * i);
        if (i + 64 + Ahead / (2 * Stride) < n)
            for (int r = 0; r < 2 * Stride; ++r)
                _mm_prefetch(reinterpret_cast<const char *>(p + r) + Ahead, _MM_HINT_T0);
        __m512i out[2];
        for (int r = 0; r < 2; ++r)
            out[r] = _mm512_subs_epu16(_mm512_sub_epi16(_mm512_loadu_si512(p + r), from), span);
        for (int r = 2; r < 2 * Stride; ++r)
            out[r % 2] = _mm512_or_si512(
                out[r % 2], _mm512_subs_epu16(_mm512_sub_epi16(_mm512_loadu_si512(p + r), from), span));
        if (_mm512_test_epi16_mask(_mm512_or_si512(out[0], out[1]), mine))
            break;
    }
    return i;
}
#endif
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
#if defined(ZEV_WIDE_VECTORS)
    const bool wider = RotorTiming::WideVectors && RotortimingBlocks::Available();
#endif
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
        if (RotorTiming::WideVectors && first <= last) {
            if (wider)
                i = SkipInBandWider<Stride>(x, i, n, bandFirst, bandSpan);
            i = SkipInBandWide<Stride>(x, i, n, bandFirst, bandSpan);
        }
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
                FMinima.clear();
                FMaxima.clear();
            }
            // With 256-bit registers the windows of the block are smoothed four
            // at a time as soon as they are taken (with the smoothing by blocks
            // each one), the block's next lines asked for meanwhile: the
            // smoothing's work overlaps the memory's, and only the last windows
            // are smoothed after the read.
            const bool blocked = BlockSmoothing && RotortimingBlocks::Available();
            const bool early = Stride > 1 && (RotorTiming::WideVectors || blocked);
            const size_t every = blocked ? 1 : 4;
            int smoothed = 0;
            const auto smoothTaken = [&](TReadAhead *ahead) {
                const int taken = static_cast<int>(FWindowFirsts.size());
                if (taken == smoothed)
                    return;
                FMinima.resize(taken);
                FMaxima.resize(taken);
                SmoothedExtremes(FWindowSamples.data(), FWindowFirsts.data() + smoothed, taken - smoothed, m,
                                 FMinima.data() + smoothed, FMaxima.data() + smoothed, ahead);
                smoothed = taken;
            };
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
                if (early && FWindows.size() % every == 0) {
                    // The stretch the search reads while the smoothing runs.
                    const ptrdiff_t left = static_cast<ptrdiff_t>(Stride) * (n - SearchStart);
                    const auto *from = reinterpret_cast<const char *>(x + static_cast<ptrdiff_t>(Stride) * SearchStart);
                    const ptrdiff_t stretch = blocked ? BlockReadAhead : EarlyReadAhead;
                    TReadAhead ahead{from, from + std::min<ptrdiff_t>(stretch, left * 2)};
                    smoothTaken(&ahead);
                }
            }
            const int windows = static_cast<int>(FWindows.size());
            if constexpr (Stride == 1) {
                FMinima.resize(windows);
                FMaxima.resize(windows);
                SmoothedExtremes(x, FWindows.data(), windows, m, FMinima.data(), FMaxima.data());
            } else {
                smoothTaken(nullptr);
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
