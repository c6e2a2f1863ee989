#pragma once
#include "instrument/TimingEnvironment.h"

#include <QObject>
#include <cstdint>
#include <vector>

class QWidget;

// Testing mode's stand-in for the boards: writes into the board's channel
// buffers one timing pulse per revolution and, on the fluorescence channel, a
// window of signal for every cell channel under the positioner, on a noisy
// baseline; and ramps the simulated rotor toward the requested speed.
class TSignalSimulator : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxPoints = 1000020;

    explicit TSignalSimulator(QObject *owner = nullptr, TTimingEnvironment *environment = nullptr);
    ~TSignalSimulator() override;

    void Setup();
    bool Simulate(bool force);
    bool FillBuffers(bool force);
    void Restart(int rpm);
    // A block as a board's block scan returns it: count samples interleaved
    // over the options' channels, drawn from this model at the given rate for
    // the drive's actual speed (the timing pulses, and on the fluorescence
    // channel the windows of the cell channels under the positioner). For a
    // test board outside testing mode; uses the board's channel buffers.
    bool DrawBlock(uint16_t *block, int32_t count, int32_t rate);
    int GetReading(int cell, int channel, int system);
    void SetVoltage(int cell, int system, int value);
    void SetGain(int cell, int system, int value);
    void ShowOptions(QWidget *owner);

    int GetNoise(int channel) const { return At(Noise, channel); }
    void SetNoise(int channel, int value) { Put(Noise, channel, value); }
    int GetSignalOffset(int channel) const { return At(SignalOffset, channel); }
    void SetSignalOffset(int channel, int value) { Put(SignalOffset, channel, value); }
    int GetAmplitude(int channel) const { return At(Amplitude, channel); }
    void SetAmplitude(int channel, int value) { Put(Amplitude, channel, value); }
    int GetSlew(int channel) const { return At(Slew, channel); }
    void SetSlew(int channel, int value) { Put(Slew, channel, value); }
    double GetDataOffset() const { return DataOffset; }
    void SetDataOffset(double offset) { DataOffset = offset; }

    // The noise fill and the trapezoid profile, for tests.
    void NoiseFill(uint16_t *buffer, int level, int count, int start, int noise);
    static std::vector<double> Trapezoid(int slew, int width);
    // Uniform integer 0 <= r < n; 0 for n <= 0.
    int Random(int n);
    void Seed(uint64_t seed) { FRandom = seed; }

    const double TwoPi;
    int FirstPulse = 0;
    int SimSamplesPerRevolution = 5000;
    int SamplesPerDegree = 14;
    int Points = 30000;
    double DataOffset = 0.0;
    float PulseWidth = 14.0f;
    std::vector<int> Noise, SignalOffset, Slew, Amplitude;
    std::vector<std::vector<int>> CellSignal, CellSignalAbs;
    std::vector<std::vector<double>> ChannelRadius;
    std::vector<int> Voltage, VoltageAbs, Gain, GainAbs, RangeSet, RangeAbs;
    bool SpeedChanged = false;
    std::vector<int> PulseStarts; // every pulse drawn in the last block
    bool Busy = true;
    int TargetRpm = 0;
    int SimRate = 200000;
    double LastRampTime = 0.0;
    bool RampEnabled = false;
    bool UseFullSimulation = true;

private:
    struct Drawn {
        int Start, Width;
    };
    static int At(const std::vector<int> &v, int i) { return i >= 0 && i < int(v.size()) ? v[i] : 0; }
    static void Put(std::vector<int> &v, int i, int value)
    {
        if (i >= 0 && i < int(v.size()))
            v[i] = value;
    }
    double Now() const;
    int AveragesPlusTwo() const;
    void ClearPrevious();
    void RampStep();
    void SpeedUpdate(double now);
    void DrawPulses();
    void DrawWindows();
    void ProfileAdd(uint16_t *buffer, int start, const std::vector<int> &profile);
    uint16_t *Buffer(int channel);
    bool IsCalibration(int cell) const;

    TTimingEnvironment &FEnvironment;
    QList<TSimCell> FCells;
    // The settings of each cell as last taken from the environment: a cell
    // whose settings have not changed since keeps what SetVoltage and SetGain
    // gave it, so that a window's setting holds from one block to the next.
    struct Taken {
        bool Has = false;
        int Voltage = 0, Gain = 0, Range = 0;
        bool operator==(const Taken &) const = default;
    };
    std::vector<Taken> FTaken;
    std::vector<Drawn> FDrawnWindows;
    int FFilledPoints = -1;
    uint64_t FRandom = 0x9E3779B97F4A7C15ull;
    std::vector<int> FProfile;
};
