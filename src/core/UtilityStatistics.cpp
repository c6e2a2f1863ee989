// Statistics, smoothing and searches of Utility. The comparisons and
// tie-breaks are exact on purpose: rotor timing depends on which sample wins.
#include "core/Utility.h"

#include <cmath>
#include <vector>

namespace {
// Both ends are inclusive, so an empty span fails for any range. Checking the order of the ends
// first keeps a negative last from becoming a huge size_t in the cast.
bool RangeInside(int32_t first, int32_t last, size_t size)
{
    return first >= 0 && last >= first && static_cast<size_t>(last) < size;
}

// The deviation divides by count, not count - 1: the values 2 and 4 give mean 3 and deviation 1. A
// count below 1 leaves both outputs as they were, while a count beyond the span or a result that
// is not finite sets them to 0.
template <typename T>
bool MeanAndStdDevOf(std::span<const T> values, int32_t count, double &mean, double &deviation)
{
    if (count < 1)
        return false;
    if (static_cast<size_t>(count) > values.size()) {
        mean = 0.0;
        deviation = 0.0;
        return false;
    }
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i)
        sum += static_cast<double>(values[i]);
    const double m = sum / count;
    double squares = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double d = static_cast<double>(values[i]) - m;
        squares += d * d;
    }
    const double dev = std::sqrt(squares / count);
    if (!std::isfinite(m) || !std::isfinite(dev)) {
        mean = 0.0;
        deviation = 0.0;
        return false;
    }
    mean = m;
    deviation = dev;
    return true;
}

// Copy of samples first..last as doubles with x(k) = k, smoothed over 1..m.
bool SmoothedCopy(std::span<const double> values, std::vector<double> &x, std::vector<double> &y)
{
    const size_t n = values.size();
    x.resize(n);
    y.assign(values.begin(), values.end());
    for (size_t k = 0; k < n; ++k)
        x[k] = static_cast<double>(k);
    // Sample 0 stays raw in y, because SmoothCurve works on 1..n. It needs n >= 6, so fewer than 7
    // samples fail here.
    return Utility::SmoothCurve(x, y, static_cast<int32_t>(n) - 1);
}

// Slides two adjoining windows over the range and keeps the place where their sums differ most in
// the wanted direction. With samples 0 0 0 10 10 10, first 0, last 5 and w 2, a rising edge gives
// index 2, the last low sample. A flat range still returns true, with edgeIndex at first.
bool FindEdge(std::span<const uint16_t> s, int32_t first, int32_t last, int32_t &edgeIndex, int32_t w, bool rising)
{
    edgeIndex = first;
    if (last - first < 1 || first + static_cast<int64_t>(w) > last)
        return false;
    if (w < 1 || first < 0 || static_cast<size_t>(last) >= s.size())
        return false;
    // For an odd w the right window is one sample longer than the left, and the sums are compared
    // without scaling.
    const int32_t h = w / 2;
    // Left window: L .. L+h-1; right window: L+h .. L+w-1.
    int32_t L = first;
    int64_t left = 0, right = 0;
    for (int32_t i = L; i < L + h; ++i)
        left += s[i];
    for (int32_t i = L + h; i < L + w; ++i)
        right += s[i];
    int64_t best = rising ? right - left : left - right;
    // The bound keeps s[L + w] at or before last for even and odd widths alike.
    while (L + h + h < last) {
        if (h > 0) {
            left -= s[L];
            left += s[L + h];
        }
        right -= s[L + h];
        right += s[L + w];
        ++L;
        const int64_t d = rising ? right - left : left - right;
        // Strictly greater, so the earliest of equal steps wins. edgeIndex stays at first when no
        // later position beats the starting one.
        if (d > best) {
            best = d;
            edgeIndex = L + h - 1;
        }
    }
    return true;
}
}

// An invalid range gives 0.0, which a caller cannot tell from a true mean of zero.
double Utility::MeanOfRange(std::span<const double> values, int32_t first, int32_t last)
{
    if (!RangeInside(first, last, values.size()))
        return 0.0;
    double sum = 0.0;
    for (int32_t i = first; i <= last; ++i)
        sum += values[i];
    return sum / (static_cast<double>(last) - first + 1);
}

// first and last count strides, not samples: index i reads samples[i * stride]. Ten samples with
// stride 4 have (10 + 3) / 4 = 3 positions, at 0, 4 and 8. The division drops the fraction, so 3
// and 4 average to 3.
int32_t Utility::MeanOfSamples(std::span<const uint16_t> samples, int32_t first, int32_t last, int32_t stride)
{
    if (stride < 1 || !RangeInside(first, last, (samples.size() + static_cast<size_t>(stride) - 1) / static_cast<size_t>(stride)))
        return 0;
    int64_t sum = 0;
    for (int32_t i = first; i <= last; ++i)
        sum += samples[static_cast<size_t>(i) * static_cast<size_t>(stride)];
    return static_cast<int32_t>(sum / (static_cast<int64_t>(last) - first + 1));
}

bool Utility::MeanAndStdDev(std::span<const double> values, int32_t count, double &mean, double &deviation)
{
    return MeanAndStdDevOf(values, count, mean, deviation);
}

bool Utility::MeanAndStdDevInt(std::span<const int32_t> values, int32_t count, double &mean, double &deviation)
{
    return MeanAndStdDevOf(values, count, mean, deviation);
}

// An even window grows to the next odd one, so that it has a middle sample. The first h and the
// last h + 1 values stay raw: window 4 becomes 5, and with count 10 the indices 2..6 are replaced.
bool Utility::MovingAverage(std::span<double> values, int32_t window, int32_t count)
{
    int32_t w = window;
    if (w % 2 == 0)
        w = w + 1;
    if (count <= w || count == 0 || w < 3 || static_cast<size_t>(count) > values.size())
        return false;
    const int32_t h = w / 2;
    // The means are written back into values, so the sums need the untouched samples from a copy.
    const std::vector<double> old(values.begin(), values.begin() + count);
    // Each mean summed afresh, so no rounding drifts along the curve.
    for (int32_t j = 0; j <= count - w - 1; ++j) {
        double sum = 0.0;
        for (int32_t i = j; i < j + w; ++i)
            sum += old[i];
        values[j + h] = sum / w;
    }
    return true;
}

// Smooths the slopes of the curve and adds them up again to a curve with the old mean. Points are
// 1..n; index 0 is neither read nor changed. y is written at the very end, so a false return
// leaves it as it was.
bool Utility::SmoothCurve(std::span<const double> x, std::span<double> y, int32_t n)
{
    // The end slopes below use s[5] and s[n - 4], which must come from the loop over 2..n - 1;
    // that needs n >= 6.
    if (n < 6 || x.size() < static_cast<size_t>(n) + 1 || y.size() < static_cast<size_t>(n) + 1)
        return false;
    if (x[5] == x[3] || x[n - 2] == x[n - 4])
        return false;
    std::vector<double> s(n + 1, 0.0), c(n + 1, 0.0);
    const std::vector<double> o(y.begin(), y.begin() + n + 1);

    double total = 0.0;
    for (int32_t i = 1; i <= n; ++i)
        total += o[i];
    const double M = total / n;

    for (int32_t i = 2; i <= n - 1; ++i) {
        double sx = 0, so = 0, sxo = 0, sxx = 0;
        for (int32_t k = i - 1; k <= i + 1; ++k) {
            sx += x[k];
            so += o[k];
            sxo += x[k] * o[k];
            sxx += x[k] * x[k];
        }
        const double denominator = 3 * sxx - sx * sx;
        if (denominator == 0.0)
            return false;
        // Slope of the least-squares line through three neighbours: x 1 2 3 with o 2 4 6 gives (3
        // * 28 - 6 * 12) / (3 * 14 - 36) = 2.
        s[i] = (3 * sxo - sx * so) / denominator;
    }
    // The end points lack a neighbour on one side, so their slopes are extrapolated from the
    // change of slope nearby.
    s[1] = s[2] + (x[2] - x[1]) * (s[3] - s[5]) / (x[5] - x[3]);
    s[n] = s[n - 1] + (x[n] - x[n - 1]) * (s[n - 2] - s[n - 4]) / (x[n - 2] - x[n - 4]);

    // Each pass works in place and uses the neighbour it has just updated, so the direction and
    // order of the three passes matter. Slopes 0 8 8 become 0 4 6 in this first one.
    for (int32_t i = 2; i <= n; ++i)
        s[i] = (s[i] + s[i - 1]) * 0.5;
    for (int32_t i = n - 1; i >= 1; --i)
        s[i] = (2 * s[i + 1] + s[i]) / 3;
    for (int32_t i = 2; i <= n; ++i)
        s[i] = (s[i] + s[i - 1]) * 0.5;

    // The starting value is free, since the shift below cancels any constant offset.
    c[1] = s[1];
    for (int32_t i = 2; i <= n; ++i)
        c[i] = c[i - 1] + (x[i] - x[i - 1]) * (2 * s[i] + s[i - 1]) / 3;
    double cTotal = 0.0;
    for (int32_t i = 1; i <= n; ++i)
        cTotal += c[i];
    const double shift = M - cTotal / n;
    for (int32_t i = 1; i <= n; ++i)
        y[i] = c[i] + shift;
    return true;
}

// The maximum starts from the first sample and the minimum from the last, which settles ties: 5 9
// 9 5 gives maxIndex 1 and minIndex 3. Sample last is not tried as a maximum.
bool Utility::FindPeak(std::span<const uint16_t> samples, int32_t first, int32_t last, int32_t &minIndex,
                       int32_t &maxIndex, bool smooth)
{
    if (smooth)
        return SmoothedExtremes(samples, first, last, minIndex, maxIndex);
    if (first >= last || first < 0 || static_cast<size_t>(last) >= samples.size()) {
        minIndex = first;
        maxIndex = first;
        return false;
    }
    uint16_t largest = samples[first];
    uint16_t smallest = samples[last];
    maxIndex = first;
    minIndex = last;
    for (int32_t k = first; k <= last - 1; ++k) {
        if (samples[k] > largest) {
            largest = samples[k];
            maxIndex = k;
        }
        if (samples[k] < smallest) {
            smallest = samples[k];
            minIndex = k;
        }
    }
    return true;
}

bool Utility::SmoothedExtremes(std::span<const uint16_t> samples, int32_t first, int32_t last, int32_t &minIndex,
                               int32_t &maxIndex)
{
    minIndex = first;
    maxIndex = first;
    if (first >= last || first < 0 || static_cast<size_t>(last) >= samples.size())
        return false;
    const int32_t m = last - first;
    std::vector<double> raw(m + 1);
    for (int32_t k = 0; k <= m; ++k)
        raw[k] = samples[first + k];
    std::vector<double> x, y;
    // Too short a range to smooth: no extremes rather than a guess.
    if (!SmoothedCopy(raw, x, y))
        return false;
    // The starting values are raw samples, so a smoothed value must pass the raw end to move an
    // index. Unlike the plain search, this one also tries the last sample.
    double largest = samples[first];
    double smallest = samples[last];
    maxIndex = first;
    minIndex = last;
    for (int32_t k = 0; k <= m; ++k) {
        if (y[k] > largest) {
            largest = y[k];
            maxIndex = first + k;
        }
        if (y[k] < smallest) {
            smallest = y[k];
            minIndex = first + k;
        }
    }
    return true;
}

bool Utility::FindRisingEdge(std::span<const uint16_t> samples, int32_t first, int32_t last, int32_t &edgeIndex,
                             int32_t width)
{
    return FindEdge(samples, first, last, edgeIndex, width, true);
}

bool Utility::FindFallingEdge(std::span<const uint16_t> samples, int32_t first, int32_t last, int32_t &edgeIndex,
                              int32_t width)
{
    return FindEdge(samples, first, last, edgeIndex, width, false);
}

// A mode above 0 looks for a maximum, any other for a minimum. Both outputs stay -1 on failure.
bool Utility::PeakIndexAndWidth(std::span<const double> values, int32_t count, int32_t mode, int32_t &peakIndex,
                                int32_t &width)
{
    peakIndex = -1;
    width = -1;
    if (count < 1 || static_cast<size_t>(count) > values.size())
        return false;
    std::vector<double> x, y;
    if (!SmoothedCopy(values.first(count), x, y))
        return false;
    const bool maximum = mode > 0;
    // Starting from 0 means that a maximum must be positive and a minimum negative; otherwise p
    // stays -1 and the search fails.
    double best = 0.0;
    int32_t p = -1;
    for (int32_t k = 0; k < count; ++k) {
        if (maximum ? y[k] > best : y[k] < best) {
            best = y[k];
            p = k;
        }
    }
    if (p < 0)
        return false;
    const double half = y[p] * 0.5;
    auto beyond = [&](double v) { return maximum ? v > half : v < half; };
    int32_t left = p, right = p;
    for (int32_t j = p; j >= 0 && beyond(y[j]); --j)
        left = j;
    for (int32_t j = p; j < count && beyond(y[j]); ++j)
        right = j;
    peakIndex = p;
    // Counts the samples strictly between the outermost ones beyond half height: smoothed values 0
    // 2 6 10 6 2 0 have half 5, left 2 and right 4, so width 1.
    width = right - left - 1;
    return true;
}

bool Utility::Derivative(std::span<const double> values, int32_t count, std::span<double> derivative)
{
    if (count <= 0 || static_cast<size_t>(count) > values.size() || static_cast<size_t>(count) > derivative.size())
        return false;
    // Zeroed before values is read, so the two spans must not overlap. The first three and last
    // four entries keep this 0, as do all count entries when smoothing fails.
    for (int32_t k = 0; k < count; ++k)
        derivative[k] = 0.0;
    std::vector<double> x, y;
    if (!SmoothedCopy(values.first(count), x, y))
        return false;
    // Three samples ahead minus three behind, divided by 6: where y rises by 1 per sample, this
    // gives 12 / 6 = 2.
    for (int32_t k = 3; k <= count - 5; ++k)
        derivative[k] = ((y[k + 1] + y[k + 2] + y[k + 3]) - (y[k - 3] + y[k - 2] + y[k - 1])) / 6;
    return true;
}
