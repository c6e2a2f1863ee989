#pragma once
#include <QObject>
#include <cstdint>
#include <vector>

class TTimingEnvironment;
struct TReadAhead;

// Turns a block of board samples into rotor timing: the timing pulses, the
// samples per revolution, the speed and the rate of the next block; and for a
// channel the mean and spread of an angular window over several revolutions.
class RotorTiming : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxPulses = 1000;
    static constexpr int MaxStarts = 100;
    static constexpr int MaxWindowSamples = 1000020;
    static constexpr int MaxRpm = 60200;

    explicit RotorTiming(QObject *owner = nullptr, TTimingEnvironment *environment = nullptr);
    ~RotorTiming() override;

    // Reads a whole board block (in testing mode the simulator makes one
    // first) and finds the speed in it: the costliest call of a scan
    // position, one block per call. True when the speed is valid.
    bool MeasureSpeed();
    // Reads a board block and finds the speed in it; the speed found.
    int GetRpm();
    void SetSampleRate(int hint);
    int FindPulses(const uint16_t *samples, int *trace = nullptr);
    // The pulse positions of the newest block, or nullptr when the search failed.
    const int *CheckTiming();
    int AngleToSample(double angle) const;
    bool GetAverageIntensityArray(int &revolutions, int &windowSamples, double speedFactor, int detectorType,
                                  double width, double angle, double *values);
    bool MeanAndStdDev(int &revolutions, int &windowSamples, double speedFactor, int detectorType, double width,
                       double angle, double *deviations, double *means);
    bool GetSignalAndNoise(int &sampleCount, double &signal, double speedFactor, int detectorType, double width,
                           double angle, double &noise);
    bool AtSpeed() const;
    // The pulse search, the smoothing of its windows and the reads and
    // statistics of angular windows use 256-bit registers, the search's skip
    // through the band 512-bit ones where there are (same results to the
    // bit); on where the processor has them.
    static bool WideVectors;
    // The smoothing of the pulse search's windows in 512-bit registers by
    // blocks of points (within rounding of the point-by-point recurrences,
    // not the same to the bit); on where the processor has them.
    static bool BlockSmoothing;
    bool NearRpm(int rpm, int tolerance) const;
    int RpmDifference() const { return LastGoodRpm - Rpm; }
    int GetPulseCount() const { return PulseCount; }
    int GetSamplesPerRevolution() const { return SamplesPerRevolution; }

    std::vector<int> PulsePositions;
    int PulseCount = 0;
    int SamplesPerRevolution = 0;
    int SamplesPerChannel = 0;
    int Rate = 0;
    double RevolutionPeriod = 0.1;
    int SearchStart = 0;
    int SearchEnd = 0;
    int RevolutionEstimate = 0;
    int PulseWindow = 0;
    std::vector<double> WindowSamples;
    std::vector<double> AngleMeans;
    std::vector<double> AngleStdDevs;
    bool Busy = false;
    bool SpeedValid = false;
    int Baseline = 2047;
    int LastGoodRpm = 0;
    int Rpm = 0;
    int SearchTime = 0;

private:
    int Averages() const;
    // One block from the board and the pulse search in it; false, with the
    // result GetRpm gives, where the block or its search failed.
    bool TakeBlock(int &result);
    // What makes the block just taken implausible (TBlockCheck); empty when nothing does.
    QString Implausible() const;
    // The search over samples[k * stride], k < SamplesPerChannel.
    bool PulseSearchWithCheck(const uint16_t *samples, int stride = 1);
    template <int Stride>
    int FindPulsesIn(const uint16_t *samples, int *trace);
    bool CheckPeaks(const int *positions, int count, bool starts);
    int ChannelOf(int detectorType) const;
    // The smoothed extremes of count windows; readAhead, where given, asks
    // for its lines along the way.
    bool SmoothedExtremes(const uint16_t *samples, const int *firsts, int count, int m, int *minIndex, int *maxIndex,
                          TReadAhead *readAhead = nullptr);
    bool ExactExtremes(const uint16_t *samples, const int *firsts, int count, int m, int *minIndex, int *maxIndex,
                       TReadAhead *readAhead);

    TTimingEnvironment &FEnvironment;
    bool FNullBufferLogged = false;
    bool FFewSamplesLogged = false; // fewer samples a revolution than the rate band's least, logged
    std::vector<double> FSlopes;  // scratch of the peak search
    std::vector<int> FWindows, FMinima, FMaxima, FWindowFirsts;
    std::vector<uint16_t> FWindowSamples; // the windows' samples taken out of a board block
    std::vector<int> FUnclear, FUnclearFirsts, FUnclearMinima, FUnclearMaxima; // near ties, smoothed exactly
};

extern RotorTiming *TheRotorTiming;
