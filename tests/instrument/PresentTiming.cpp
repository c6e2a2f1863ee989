/*
 * Locates the pulses in a block of samples and reduces an angular window after each pulse to one
 * signal and one noise value. FindPulses skips quiet stretches, opens a window where the samples
 * leave the baseline, and takes a position from the smoothed curve's extremes or from a TTL edge.
 * It leaves positions, count and samples per revolution in TPulses, which SignalAndNoise reads, so
 * these must be filled first. The baseline is read on entry and replaced, so reusing one TPulses
 * carries the level from block to block.
 */
#include "PresentTiming.h"

#include "core/Utility.h"

#include <algorithm>
#include <cstdlib>
#include <span>

namespace PresentTiming {

namespace {
constexpr int MaxPulses = 1000;
constexpr int MaxStarts = 100;
constexpr int MaxWindowSamples = 1000020;

// A window spans m + 1 samples, both ends included. With m below 6 the outputs stay untouched,
// because the end slopes in SmoothWindow read o[6] and o[m - 5].
void SmoothedExtremes(const uint16_t *samples, const int *firsts, int count, int m, int *minIndex, int *maxIndex)
{
    if (m < 6 || count < 1)
        return;
    for (int w = 0; w < count; ++w) {
        const TSmoothing s = SmoothWindow(samples + firsts[w], m);
        minIndex[w] = firsts[w] + s.MinIndex;
        maxIndex[w] = firsts[w] + s.MaxIndex;
    }
}
} // namespace

TSmoothing SmoothWindow(const uint16_t *o, int m)
{
    constexpr double Third = 1.0 / 3.0;
    TSmoothing r;
    r.Forward.resize(m);
    r.Backward.resize(m);
    r.Integral.resize(m);
    int64_t sum = 0;
    for (int i = 1; i <= m; ++i)
        sum += o[i];
    const double mean = static_cast<double>(sum) / m;
    auto raw = [&](int i) { return (static_cast<int>(o[i + 1]) - static_cast<int>(o[i - 1])) * 0.5; };
    const double endSlope = raw(m - 1) + (raw(m - 2) - raw(m - 4)) / 2.0;
    // Point i at [i - 1].
    double *p = r.Forward.data() - 1, *b = r.Backward.data() - 1, *c = r.Integral.data() - 1;
    // Extends the slopes one point back in a straight line: with raw(i) = 10 i this gives 20 + (30
    // - 50) / 2 = 10, which is raw(1).
    p[1] = raw(2) + (raw(3) - raw(5)) / 2.0;
    for (int i = 2; i < m; ++i)
        p[i] = (raw(i) + p[i - 1]) * 0.5;
    p[m] = (endSlope + p[m - 1]) * 0.5;
    b[m] = p[m];
    // Runs from the end backwards over the finished forward pass, so the lag of one pass counters
    // that of the other. The forward pass must be complete first.
    for (int i = m - 1; i >= 1; --i)
        b[i] = (2.0 * b[i + 1] + p[i]) * Third;
    double previous = b[1], sumC = b[1];
    c[1] = b[1];
    for (int i = 2; i <= m; ++i) {
        const double slope = (b[i] + previous) * 0.5;
        // The averaged slope, not b[i], becomes the next previous. With b[1] = 6 and b[2] = 12 the
        // slope is 9 and c[2] = 6 + (18 + 6) / 3 = 14.
        c[i] = c[i - 1] + (2.0 * slope + previous) * Third;
        previous = slope;
        sumC += c[i];
    }
    // The integral has no absolute level; the shift gives it the mean of samples 1..m. Sample 0 is
    // in neither mean.
    r.Shift = mean - sumC / m;
    // The extremes start from the raw end samples and move only on a strict gain, so a flat window
    // reports 0 and m, which the pulse search rejects as edges.
    double largest = o[0], smallest = o[m];
    r.MaxIndex = 0;
    r.MinIndex = m;
    if (o[0] < smallest) {
        smallest = o[0];
        r.MinIndex = 0;
    }
    for (int i = 1; i <= m; ++i) {
        const double y = c[i] + r.Shift;
        if (y > largest) {
            largest = y;
            r.MaxIndex = i;
        }
        if (y < smallest) {
            smallest = y;
            r.MinIndex = i;
        }
    }
    return r;
}

void FindPulses(const uint16_t *x, int n, int averages, const TTimingOptions &opt, TPulses &p, int *trace)
{
    const int avg = std::max(1, averages);
    p.Positions.assign(MaxPulses, 0);
    // With 70,000 samples and 5 averages this is 10,000, the pulse window 400 and each search
    // window 1,600 samples.
    p.RevolutionEstimate = n / (avg + 2);
    p.PulseWindow = p.RevolutionEstimate / 25;
    int &SearchStart = p.SearchStart;
    int &SearchEnd = p.SearchEnd;
    const int PulseWindow = p.PulseWindow;

    SearchStart = 0;
    // A pulse at the start of the block would spoil the baseline mean, so the estimate then moves
    // half a revolution on.
    for (int i = 0; i <= 2 * PulseWindow && i < n; ++i) {
        if (std::abs(x[i] - p.Baseline) > opt.RtpDiscriminator) {
            SearchStart = p.RevolutionEstimate / 2;
            break;
        }
    }
    SearchEnd = SearchStart + 2 * PulseWindow;
    if (n > 0 && SearchStart < n)
        p.Baseline = Utility::MeanOfSamples(std::span<const uint16_t>(x, n), SearchStart, std::min(SearchEnd, n - 1));

    if (trace)
        std::fill_n(trace, std::max(n, 0), p.Baseline);
    auto traceAdd = [&](int i, int value) {
        if (trace && i >= 0 && i < n)
            trace[i] += value;
    };
    auto traceSet = [&](int i, int value) {
        if (trace && i >= 0 && i < n)
            trace[i] = value;
    };

    int count = 0;
    const int base = p.Baseline;
    const int disc = opt.RtpDiscriminator;
    // Returns the first position at least disc away from the baseline, or n. Blocks of 32 are only
    // tested as a whole; the single steps then find the exact sample and cover a tail shorter than
    // 32.
    auto forward = [&](int i) {
        const int low = base - disc, high = base + disc;
        for (; i + 32 <= n; i += 32) {
            int out = 0;
            for (int j = 0; j < 32; ++j) {
                const int v = x[i + j];
                out |= (v <= low) | (v >= high);
            }
            if (out)
                break;
        }
        while (i < n && std::abs(x[i] - base) < disc)
            ++i;
        return i;
    };
    if (PulseWindow >= 2 && !opt.UseTTLRtp) {
        std::vector<int> windows;
        // Jumping a whole window keeps one pulse from being counted twice. A window whose end
        // sample would fall outside the block is dropped. The width of at least 2 guarantees
        // progress and m >= 8.
        while (SearchEnd < n) {
            SearchStart = forward(SearchStart);
            SearchEnd = SearchStart + 4 * PulseWindow;
            if (SearchEnd >= n)
                break;
            windows.push_back(SearchStart);
            SearchStart = SearchEnd;
        }
        const int count0 = static_cast<int>(windows.size());
        std::vector<int> minima(count0), maxima(count0);
        const int m = 4 * PulseWindow;
        SmoothedExtremes(x, windows.data(), count0, m, minima.data(), maxima.data());
        for (int wi = 0; wi < count0; ++wi) {
            const int start = windows[wi], end = start + m;
            const int minIndex = minima[wi], maxIndex = maxima[wi];
            // An extreme on either end may belong to a swing cut off by the window, so both must
            // lie inside and stand clear of the baseline.
            if (minIndex != start && minIndex != end && maxIndex != start && maxIndex != end &&
                std::abs(x[maxIndex] - base) > opt.XformDiscriminator &&
                std::abs(x[minIndex] - base) > opt.XformDiscriminator) {
                const int position = Utility::Round((maxIndex + minIndex) * 0.5);
                if (count < MaxPulses)
                    p.Positions[count++] = position;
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
            // Steps back so that the edge that ended the quiet stretch lies inside the window.
            // Each round still advances by at least three pulse widths.
            SearchStart = std::max(0, forward(SearchStart) - PulseWindow);
            SearchEnd = SearchStart + 4 * PulseWindow;
            if (SearchEnd >= n)
                break;
            int edge = SearchStart;
            const std::span<const uint16_t> block(x, static_cast<size_t>(n));
            const bool found = opt.UsePlusEdgeRtp
                                   ? Utility::FindRisingEdge(block, SearchStart, SearchEnd, edge, opt.PointsInTransform)
                                   : Utility::FindFallingEdge(block, SearchStart, SearchEnd, edge, opt.PointsInTransform);
            if (found && edge != SearchStart) {
                if (count < MaxPulses)
                    p.Positions[count++] = edge;
                if (trace) {
                    for (int t = SearchStart; t < SearchEnd; ++t)
                        traceAdd(t, disc);
                    traceSet(edge, 4090);
                }
            }
            SearchStart = SearchEnd;
        }
    }
    // Measuring avg revolutions takes avg + 1 pulses; with fewer the whole block counts as having
    // none.
    p.PulseCount = count < avg + 1 ? 0 : count;
    p.SamplesPerRevolution =
        p.PulseCount < 2 ? 0
                         : Utility::Round(static_cast<double>(p.Positions[p.PulseCount - 1] - p.Positions[0]) /
                                          (p.PulseCount - 1));
}

TWindow SignalAndNoise(const uint16_t *samples, int n, const TPulses &p, int averages, int rpm, double speedFactor,
                       double width, double angle)
{
    TWindow out;
    if (rpm <= 0 || n <= 0)
        return out;
    const int avg = std::max(1, averages);
    auto angleToSample = [&](double a) { return Utility::Round(p.SamplesPerRevolution * a / 360.0); };
    const int w = std::max(1, angleToSample(width));
    // The speed factor is in degrees per 1,000 rpm: 1.5 at 6,000 rpm is 9 degrees, or 90 samples
    // at 3,600 per revolution.
    const int delay = angleToSample(rpm * speedFactor * 0.001);
    const int offset = Utility::Round(p.SamplesPerRevolution * angle / 360.0);
    int starts[MaxStarts];
    const int startCount = std::min(p.PulseCount, MaxStarts);
    int below = 0;
    for (int i = 0; i < startCount; ++i) {
        starts[i] = p.Positions[i] + offset;
        if (starts[i] < n)
            ++below;
    }
    const int wanted = std::min({below, avg, MaxWindowSamples / w});
    std::vector<double> values;
    int taken = 0;
    for (int i = 0; i < startCount && taken < wanted; ++i) {
        const int64_t first = static_cast<int64_t>(starts[i]) + delay;
        // A window partly outside the block is skipped whole, and a later revolution can take its
        // place, as the loop runs over all starts until enough are taken.
        if (first < 0 || first + w > n)
            continue;
        for (int j = 0; j < w; ++j)
            values.push_back(samples[first + j]);
        ++taken;
    }
    out.Revolutions = taken;
    out.WindowSamples = w;
    if (taken < 1)
        return out;
    out.Means.resize(w);
    out.Deviations.resize(w);
    std::vector<double> column(taken);
    for (int j = 0; j < w; ++j) {
        for (int r = 0; r < taken; ++r)
            column[r] = values[static_cast<size_t>(r) * w + j];
        Utility::MeanAndStdDev(column, taken, out.Means[j], out.Deviations[j]);
    }
    // Noise is the spread between the position means, not between revolutions; the latter is in
    // Deviations.
    out.Ok = Utility::MeanAndStdDev(out.Means, w, out.Signal, out.Noise);
    return out;
}

} // namespace PresentTiming
