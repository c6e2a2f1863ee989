#pragma once
#include "acquisition/Channelscanner.h"

#include <vector>

// Readings of one channel at the axis's present position: the intensity of
// an angular window over the acquired revolutions, its mean and spread per
// angle, and the signal, noise and signal-to-noise ratio of the window.
class TDataAtPosition : public TChannelScanner
{
    Q_OBJECT
public:
    explicit TDataAtPosition(QObject *owner = nullptr);

    // SetUp, then the window from the channel's acquisition angle over twice
    // its data angle.
    bool SetChannel(int cell, int channel, int opticalSystem, Stepper *axis);
    // 0 <= degrees <= 360.
    bool SetStartAngle(double degrees);
    // degrees >= 0 and StartAngle + degrees <= 360.
    bool SetAngleWidth(double degrees);
    // Moves the axis to the channel's centre radius.
    void CenterOnChannel();

    // Each reading reads a fresh board block first (rotor timing). False
    // without a valid speed, the outputs then untouched (points 0 when the
    // window could not be read).
    //
    // values: revolutions x points samples, revolution after revolution.
    bool GetAverageIntensityArray(std::vector<double> &values, int &revolutions, int &points);
    // Per sample of the window, the mean and the spread over the revolutions.
    bool MeanAndStdDev(std::vector<double> &means, std::vector<double> &spreads, int &revolutions, int &points);
    bool GetSignalAndNoise(double &signal, double &noise, double &signalToNoise);

    // 20 ln(signal / noise), or -20 when either is not above 0.
    static double SignalToNoiseOf(double signal, double noise);

    double Signal = 0.0;
    double Noise = 0.0;
    double SignalToNoise = -20.0;
    double StartAngle = 0.0;
    double AngleWidth = 0.0;
    double Delay = 0.0;

private:
    // Common first step of the readings: flags, delay, a valid speed.
    bool PrepareReading();

    std::vector<double> FRead; // the rotor timing's room for a window, kept between readings
};
