#include "instrument/BlockCheck.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// A pulse spacing may differ this much from the block's own typical spacing
// (as rotor timing's jitter check allows) and from the drive's speed.
constexpr double SpacingTolerance = 0.10;
constexpr double DriveTolerance = 0.25;
// A scan may take this much longer than its samples (the command's start,
// the last transfer, a caldac settling) before samples count as lost.
constexpr double TimeFactor = 1.25;
constexpr double TimeSlack = 0.1;
}

QString TBlockCheck::Implausible(const TBlock &b)
{
    if (b.SamplesPerChannel <= 0 || b.Rate <= 0)
        return QString();
    const double takes = double(b.SamplesPerChannel) / b.Rate;
    if (b.ScanSeconds > takes * TimeFactor + TimeSlack)
        return QStringLiteral("the scan of %1 samples a channel at %2 Hz took %3 s, where they take %4 s")
            .arg(b.SamplesPerChannel)
            .arg(b.Rate)
            .arg(b.ScanSeconds, 0, 'f', 3)
            .arg(takes, 0, 'f', 3);
    if (!b.Pulses || b.PulseCount < 3)
        return QString();

    // The spacing the block was sized for, and the drive's.
    const double sizedFor = b.Revolutions > 0 ? double(b.SamplesPerChannel) / b.Revolutions : 0.0;
    const double expected = b.DriveRpm >= LeastDriveRpm ? b.Rate * 60.0 / b.DriveRpm : 0.0;
    const auto near = [](double a, double b) { return std::abs(a - b) <= DriveTolerance * b; };
    if (sizedFor <= 0.0 || (expected > 0.0 && !near(sizedFor, expected)))
        return QString();

    std::vector<int> spacings;
    for (int i = 0; i + 1 < b.PulseCount; ++i)
        spacings.push_back(b.Pulses[i + 1] - b.Pulses[i]);
    std::vector<int> sorted = spacings;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double typical = sorted[sorted.size() / 2];
    if (expected <= 0.0 && !near(typical, sizedFor))
        return QString();
    // A pulse the search missed leaves a spacing of whole revolutions; samples
    // lost leave one short or long by the part of a revolution they took.
    const auto missed = [typical](int spacing) {
        const double revolutions = std::round(spacing / typical);
        return revolutions >= 2 && std::abs(spacing - revolutions * typical) <= SpacingTolerance * typical;
    };
    for (size_t i = 0; i < spacings.size(); ++i)
        if (std::abs(spacings[i] - typical) > SpacingTolerance * typical && !missed(spacings[i]))
            return QStringLiteral("pulses %1 and %2 lie %3 samples apart, where the others lie %4 apart")
                .arg(i + 1)
                .arg(i + 2)
                .arg(spacings[i])
                .arg(typical);

    if (expected <= 0.0)
        return QString();
    if (!near(typical, expected))
        return QStringLiteral("the pulses lie %1 samples apart, where the drive's %2 rpm at %3 Hz puts them %4 apart")
            .arg(typical)
            .arg(b.DriveRpm)
            .arg(b.Rate)
            .arg(std::lround(expected));
    // Revolutions a block holds at the drive's speed; the search finds one or
    // two fewer pulses (none at the block's ends), never more than one over.
    const double revolutions = b.SamplesPerChannel / expected;
    if (b.PulseCount > revolutions + 1.0 || b.PulseCount < revolutions - 2.5)
        return QStringLiteral("%1 pulses in %2 samples a channel, which hold %3 revolutions at the drive's %4 rpm")
            .arg(b.PulseCount)
            .arg(b.SamplesPerChannel)
            .arg(revolutions, 0, 'f', 1)
            .arg(b.DriveRpm);
    return QString();
}
