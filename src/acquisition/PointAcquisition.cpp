/*
 * Measures signal and noise at one radius through the rotor timing and stores them as a point, for
 * a single channel or for the channels of a cell that takes points for the system.
 */
#include "acquisition/PointAcquisition.h"

#include "core/SystemNumbers.h"
#include "instrument/Rotortiming.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"

void PointAcquisition::AcquirePoint(CellData &cell, int system, double radius, RotorTiming *timing)
{
    if (!cell.TakesPoints(system))
        return;
    // The result is ignored on purpose: a channel that doesn't contain the radius, or has no
    // window, must not keep the others from their points.
    for (ChannelData *channel : cell.GetChannelList())
        AcquirePoint(*channel, radius, timing);
}

bool PointAcquisition::AcquirePoint(ChannelData &channel, double radius, RotorTiming *timing)
{
    if (!channel.Contains(radius) || !timing)
        return false;
    // The speed delay is in the acquisition angle already; the rotor timing
    // must not shift the window a second time.
    const double noShift = 0.0;
    double signal = 0.0;
    double noise = 0.0;
    int samples = 0;
    if (!timing->GetSignalAndNoise(samples, signal, noShift, TSystem::Fluorescence,
                                   2.0 * channel.GetDataAngle(TSystem::Fluorescence),
                                   channel.GetAcquisitionAngle(TSystem::Fluorescence), noise))
        return false;
    return channel.StorePoint(radius, signal, noise, samples);
}
