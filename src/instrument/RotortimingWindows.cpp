#include "instrument/Rotortiming.h"

#include "core/Utility.h"
#include "instrument/Adboard.h"
#include "instrument/TimingEnvironment.h"
#include "instrument/TimingVectors.h"

#include <algorithm>
#include <cmath>

// The angular windows of a block: their samples over the revolutions, and per
// position their mean and spread.

namespace {
#if defined(ZEV_WIDE_VECTORS)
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
#endif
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
