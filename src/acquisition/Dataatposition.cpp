/*
 * Takes readings of an angular window of one channel without sweeping the axis. SetChannel must
 * succeed first, since it supplies the channel copy, the optical system and the window; the angles
 * can then be altered. Each reading passes through PrepareReading, which measures the speed, and
 * then asks the rotor timing for samples, for means and spreads, or for signal and noise. Results
 * go through local variables, so a failed reading does not overwrite the caller's earlier values.
 */
#include "acquisition/Dataatposition.h"

#include "instrument/Rotortiming.h"
#include "instrument/Stepper.h"
#include "setup/Channeldata.h"
#include "setup/Rotordata.h"

#include <algorithm>
#include <cmath>

namespace {
// The speed delay is applied once, in the channel's acquisition angle, so
// the rotor timing gets none: a reading here and a run's point sample the
// same angle.
constexpr double TimingDelay = 0.0;
}

TDataAtPosition::TDataAtPosition(QObject *owner) : TChannelScanner(owner) {}

bool TDataAtPosition::SetChannel(int cell, int channel, int opticalSystem, Stepper *axis)
{
    if (!SetUp(cell, channel, opticalSystem, axis))
        return false;
    StartAngle = ChannelCopy->GetAcquisitionAngle(opticalSystem);
    AngleWidth = 2.0 * ChannelCopy->GetDataAngle(opticalSystem);
    return true;
}

bool TDataAtPosition::SetStartAngle(double degrees)
{
    // Written as a negated range test so that NaN is refused as well.
    if (!(degrees >= 0.0 && degrees <= 360.0))
        return false;
    StartAngle = degrees;
    return true;
}

bool TDataAtPosition::SetAngleWidth(double degrees)
{
    // Tested against the start angle now in force, so set the start before the width. With a start
    // of 350, a width of 10 passes and 20 is refused.
    if (!(degrees >= 0.0 && StartAngle + degrees <= 360.0))
        return false;
    AngleWidth = degrees;
    return true;
}

void TDataAtPosition::CenterOnChannel()
{
    if (!ScanStepper)
        return;
    // Halfway between top and bottom, whichever of them is entered larger.
    const double centre = (ChannelCopy->GetTop() + ChannelCopy->GetBottom()) / 2.0;
    MoveToPosition(ScanStepper->ToSteps(centre));
}

double TDataAtPosition::SignalToNoiseOf(double signal, double noise)
{
    // The logarithm is the natural one: a ratio of 10 gives about 46.05, and equal signal and
    // noise give 0.
    if (signal > 0.0 && noise > 0.0)
        return 20.0 * std::log(signal / noise);
    return -20.0;
}

bool TDataAtPosition::PrepareReading()
{
    // A reading ends any armed or started state of the scan, even when the speed measurement then
    // fails.
    bAtStart = false;
    bArmed = false;
    Delay = TheRotorData ? TheRotorData->GetSpeedFactor(OpticalSystem) : 0.0;
    return TheRotorTiming && TheRotorTiming->MeasureSpeed();
}

bool TDataAtPosition::GetAverageIntensityArray(std::vector<double> &values, int &revolutions, int &points)
{
    if (!PrepareReading())
        return false;
    // The rotor timing takes at most this many samples for the window.
    const int w = std::max(1, TheRotorTiming->AngleToSample(AngleWidth));
    // Room for the window in every possible revolution, up to the timing's own limit. The product
    // is formed in size_t to avoid int overflow, and the buffer only grows, so repeated readings
    // do not allocate again.
    const size_t room = std::min<size_t>(RotorTiming::MaxWindowSamples,
                                         static_cast<size_t>(w) * RotorTiming::MaxStarts);
    if (FRead.size() < room)
        FRead.resize(room);
    int r = 0, n = 0;
    if (!TheRotorTiming->GetAverageIntensityArray(r, n, TimingDelay, OpticalSystem, AngleWidth, StartAngle,
                                                  FRead.data())) {
        // Zero points tells a window that could not be read from a missing speed, which leaves
        // points as it was.
        points = 0;
        return false;
    }
    // Only the first r x n samples belong to this reading; the rest of the buffer may hold older
    // ones.
    values.assign(FRead.begin(), FRead.begin() + static_cast<std::ptrdiff_t>(r) * n);
    revolutions = r;
    points = n;
    return true;
}

bool TDataAtPosition::MeanAndStdDev(std::vector<double> &means, std::vector<double> &spreads, int &revolutions,
                                    int &points)
{
    if (!PrepareReading())
        return false;
    const int w = std::max(1, TheRotorTiming->AngleToSample(AngleWidth));
    // Both arrays get a full window's length before the call, which writes through bare pointers.
    // They are cut to the n samples reported afterwards. Note that the spreads are passed before
    // the means.
    std::vector<double> m(static_cast<size_t>(w), 0.0), s(static_cast<size_t>(w), 0.0);
    int r = 0, n = 0;
    if (!TheRotorTiming->MeanAndStdDev(r, n, TimingDelay, OpticalSystem, AngleWidth, StartAngle, s.data(),
                                       m.data())) {
        points = 0;
        return false;
    }
    m.resize(static_cast<size_t>(n));
    s.resize(static_cast<size_t>(n));
    means.swap(m);
    spreads.swap(s);
    revolutions = r;
    points = n;
    return true;
}

bool TDataAtPosition::GetSignalAndNoise(double &signal, double &noise, double &signalToNoise)
{
    if (!PrepareReading())
        return false;
    int samples = 0;
    double s = 0.0, n = 0.0;
    if (!TheRotorTiming->GetSignalAndNoise(samples, s, TimingDelay, OpticalSystem, AngleWidth, StartAngle, n))
        return false;
    // The members change only after success, so they keep the last good reading.
    Signal = s;
    Noise = n;
    SignalToNoise = SignalToNoiseOf(s, n);
    signal = Signal;
    noise = Noise;
    signalToNoise = SignalToNoise;
    return true;
}
