#pragma once
// Number routines of rotor timing and the simulator, with the rounding and
// statistics the rest of the program uses: rounding keeps the first decimal
// digit rule, means truncate, deviations are population deviations.
#include <cmath>
#include <cstdint>
#include <limits>

namespace TimingMath {

// Truncation to int that never overflows; NaN gives 0.
inline int ToInt(double x)
{
    if (!(x == x))
        return 0;
    if (x >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (x <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

// Truncation toward zero, plus one when the first decimal digit is 5 or more
// (so negative values are truncated).
inline int Round(double x)
{
    int r = ToInt(x);
    const double d = std::trunc(std::fmod(10.0 * x, 10.0));
    if (d >= 5.0 && r < std::numeric_limits<int>::max())
        ++r;
    return r;
}

// Truncated mean of samples first..last inclusive; 0 for an empty range.
inline int MeanOfSamples(const uint16_t *samples, int first, int last)
{
    if (first < 0 || last < first)
        return 0;
    int64_t sum = 0;
    for (int i = first; i <= last; ++i)
        sum += samples[i];
    return static_cast<int>(sum / (last - first + 1));
}

// Mean and population standard deviation; false for no values.
inline bool MeanAndStdDev(const double *values, int count, double &mean, double &deviation)
{
    if (count < 1)
        return false;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += values[i];
    const double m = sum / count;
    double squares = 0.0;
    for (int i = 0; i < count; ++i)
        squares += (values[i] - m) * (values[i] - m);
    const double d = std::sqrt(squares / count);
    if (!std::isfinite(m) || !std::isfinite(d)) {
        mean = deviation = 0.0;
        return false;
    }
    mean = m;
    deviation = d;
    return true;
}

// Smooths y(1..n) in place for x(i) = i (y has n + 1 entries; y(0) is left
// alone); slopes is scratch of n + 1 entries. Needs n >= 6.
inline void SmoothUnitSpaced(double *y, double *s, int n)
{
    // Three-point least-squares slopes of the unsmoothed values; for unit
    // spacing they are half the difference of the neighbours.
    double sumY = 0.0;
    for (int i = 1; i <= n; ++i)
        sumY += y[i];
    const double mean = sumY / n;
    for (int i = 2; i <= n - 1; ++i)
        s[i] = (y[i + 1] - y[i - 1]) * 0.5;
    s[1] = s[2] + (s[3] - s[5]) / 2.0;
    s[n] = s[n - 1] + (s[n - 2] - s[n - 4]) / 2.0;
    for (int i = 2; i <= n; ++i)
        s[i] = (s[i] + s[i - 1]) * 0.5;
    for (int i = n - 1; i >= 1; --i)
        s[i] = (2.0 * s[i + 1] + s[i]) / 3.0;
    for (int i = 2; i <= n; ++i)
        s[i] = (s[i] + s[i - 1]) * 0.5;
    // Integrate the slopes (into y, which is no longer needed) and restore the mean.
    double c = s[1];
    double sumC = c;
    y[1] = c;
    for (int i = 2; i <= n; ++i) {
        c += (2.0 * s[i] + s[i - 1]) / 3.0;
        y[i] = c;
        sumC += c;
    }
    const double shift = mean - sumC / n;
    for (int i = 1; i <= n; ++i)
        y[i] += shift;
}

// Position of the steepest rise (rising) or fall of two adjacent sliding
// windows of width / 2 and the rest; the edge lies after the returned index.
inline bool FindEdge(const uint16_t *samples, int first, int last, int &edge, int width, bool rising)
{
    edge = first;
    if (last - first < 1 || first + width > last || width < 1)
        return false;
    const int h = width / 2;
    int32_t left = 0, right = 0;
    for (int i = first; i < first + h; ++i)
        left += samples[i];
    for (int i = first + h; i < first + width; ++i)
        right += samples[i];
    int32_t best = rising ? right - left : left - right;
    int rightStart = first + h;
    const int rightWidth = width - h;
    while (rightStart + h < last) {
        left += samples[rightStart] - samples[rightStart - h];
        right += samples[rightStart + rightWidth] - samples[rightStart];
        ++rightStart;
        const int32_t d = rising ? right - left : left - right;
        if (d > best) {
            best = d;
            edge = rightStart - 1;
        }
    }
    return true;
}

} // namespace TimingMath
