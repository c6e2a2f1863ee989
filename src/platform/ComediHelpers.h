#pragma once
// Small helpers that the board layer over Comedi shares between its files.
#include <QString>

namespace ComediHelpers {

// Full scale in volts of the machine's range codes; 0 for any other code.
inline double FullScale(int range)
{
    switch (range) {
    case 0:
        return 5.0;
    case 1:
        return 10.0;
    case 4:
        return 1.0;
    }
    return 0.0;
}

// An 8255 subdevice: 24 lines, ports A, B, C low and C high.
constexpr int PortLines = 24;
constexpr int PortOffset[] = {0, 8, 16, 20};
constexpr int PortWidth[] = {8, 8, 4, 4};

inline QString Text(const char *text)
{
    return text ? QString::fromLocal8Bit(text) : QString();
}

} // namespace ComediHelpers
