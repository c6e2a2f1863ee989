/*
 * Keeps a scan as three parallel vectors of equal length, where the length is the capacity and
 * PointCount tells how many leading entries are real points; the rest read as 0.
 */
#include "setup/Scandata.h"

#include <algorithm>

ScanData::ScanData(QObject *owner, int opticalSystem) : QObject(owner), OpticalSystem(opticalSystem) {}

ScanData::~ScanData() = default;

void ScanData::SetSize(int n)
{
    const size_t size = static_cast<size_t>(std::max(n, 0));
    Radii.assign(size, 0.0);
    Signals.assign(size, 0.0);
    Noises.assign(size, 0.0);
    PointCount = 0;
}

void ScanData::AddPoint(double radius, double signal, double noise)
{
    if (PointCount < 0)
        return;
    if (static_cast<size_t>(PointCount) >= Radii.size()) {
        // Capacity doubles from a minimum of 64, so an empty scan grows to 64, then 128.
        const size_t n = std::max<size_t>(2 * Radii.size(), 64);
        Radii.resize(n, 0.0);
        Signals.resize(n, 0.0);
        Noises.resize(n, 0.0);
    }
    Radii[PointCount] = radius;
    Signals[PointCount] = signal;
    Noises[PointCount] = noise;
    ++PointCount;
}
