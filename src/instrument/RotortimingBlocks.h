#pragma once
#include <cstddef>
#include <cstdint>

struct TReadAhead;

// The smoothing of one pulse-search window in 512-bit registers: the window
// is cut into 16 stretches, one a register lane, and each pass (the forward
// average of the slopes, the backward average, the forward average again and
// its integral) runs down all of them at once, a multiply-add a row, the
// stretches then joined by their ends. Its chains are a 16th as long as the
// point-by-point recurrences'. The values agree with those to within
// rounding (far inside 1e-12 of them), not to the bit.
namespace RotortimingBlocks {

// Whether this processor has the 512-bit operations used.
bool Available();

// The passes of a window as they were made, for checking them against the
// point-by-point recurrences: points 1..m at [i - 1].
struct TPasses {
    double *Forward = nullptr;
    double *Backward = nullptr;
    double *Integral = nullptr;
    double Shift = 0.0; // the input's mean less the integral's
};

// The positions (0..m) of the largest and smallest value of the smoothed
// curve of a window (the first value of a window stays raw; the largest
// starts at the raw first sample, the smallest at the raw last; the first of
// equal values counts).
struct TExtremes {
    int MinIndex = 0, MaxIndex = 0;
    // Each extreme stands clear of every other value, and of the raw sample it
    // is held against, by more than twice the bound on this curve's distance
    // from the exact recurrences': they put it at the same point. Where it
    // does not (two extremes that tie or nearly tie), only the exact
    // recurrences tell which is taken.
    bool Clear = false;
};

// The doubles of scratch a window of m + 1 samples needs.
size_t ScratchSize(int m);

// The extremes of the smoothed curve of window[0..m]. scratch holds
// ScratchSize(m) doubles; readAhead, where given, asks for its lines along
// the way; passes, where given, gets a copy of each pass. False where m < 6
// or the processor lacks the registers.
bool SmoothedExtremes(const uint16_t *window, int m, double *scratch, TExtremes &extremes,
                      TReadAhead *readAhead = nullptr, TPasses *passes = nullptr);

} // namespace RotortimingBlocks
