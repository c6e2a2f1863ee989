#pragma once
// The rotor timing's pulse search and window statistics as they stood before
// the search was made faster, kept here as the yardstick: the faster code must
// give the same pulses, samples per revolution and window values, bit for bit.
#include "instrument/TimingEnvironment.h"

#include <cstdint>
#include <vector>

namespace PresentTiming {

struct TPulses {
    std::vector<int> Positions; // the first PulseCount are the pulses
    int PulseCount = 0;
    int SamplesPerRevolution = 0;
    int Baseline = 2047; // carried in and out, as the search re-estimates it
    int SearchStart = 0, SearchEnd = 0, RevolutionEstimate = 0, PulseWindow = 0;
};

// The search on one channel of n samples; trace (n ints) as the signal monitor draws it.
void FindPulses(const uint16_t *x, int n, int averages, const TTimingOptions &opt, TPulses &p, int *trace = nullptr);

// The smoothing of one window of m + 1 samples, point after point: the
// forward average of the slopes, the backward average, the integral (points
// 1..m at [i - 1]), the input's mean less the integral's, and the positions
// (0..m) of the curve's extremes.
struct TSmoothing {
    std::vector<double> Forward, Backward, Integral;
    double Shift = 0.0;
    int MinIndex = 0, MaxIndex = 0;
};
TSmoothing SmoothWindow(const uint16_t *window, int m);

struct TWindow {
    bool Ok = false;
    int Revolutions = 0, WindowSamples = 0;
    std::vector<double> Means, Deviations;
    double Signal = 0.0, Noise = 0.0;
};

// Signal and noise of one angular window on a channel of n samples.
TWindow SignalAndNoise(const uint16_t *samples, int n, const TPulses &p, int averages, int rpm, double speedFactor,
                       double width, double angle);

} // namespace PresentTiming
