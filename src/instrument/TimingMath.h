#pragma once
// Truncation of rotor timing and the simulator. Rounding, means, deviations
// and edge searches are Utility's.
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

} // namespace TimingMath
