#pragma once
// Shared set-up of the instrument tests: an environment of their own, the
// virtual clock, a board library (none, or the fake with three known boards)
// and the board, rotor timing and simulator globals.
#include "core/Clock.h"
#include "instrument/Adboard.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "instrument/TimingEnvironment.h"
#include "platform/FakeBoardLibrary.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>

// An 8-hole set-up: three channels per cell, each 2 degrees wide, cell i at 45 i degrees.
inline QList<TSimCell> EightHoles(int voltage, int gain)
{
    QList<TSimCell> cells;
    for (int c = 0; c < 8; ++c) {
        TSimCell cell;
        cell.TypeName = c == 7 ? "Calibration" : "Two sector";
        cell.HasSettings = true;
        cell.Voltage = voltage;
        cell.Gain = gain;
        for (int k = 0; k < 3; ++k) {
            TSimChannel ch;
            ch.Top = 5.9 + 0.1 * k;
            ch.Bottom = 7.2;
            ch.AcquisitionAngle = 20.0 + 45.0 * c + 15.0 * k;
            cell.Channels.append(ch);
        }
        cells.append(cell);
    }
    return cells;
}

inline void KnowFakeBoards(TTimingEnvironment &env)
{
    env.BoardNames = {{TFakeBoardLibrary::FastADType, "Fast A/D"},
                      {TFakeBoardLibrary::CounterType, "Counter/timer"},
                      {TFakeBoardLibrary::DigitalType, "Digital I/O"}};
    env.FunctionIds = {{"High_SpeedAD", 3}, {"Counter_Timer", 4}, {"Present", 1}};
    env.BoardFunctions = {{TFakeBoardLibrary::FastADType, 3},
                          {TFakeBoardLibrary::CounterType, 4},
                          {TFakeBoardLibrary::DigitalType, 7}};
}

class TimingFixture : public ::testing::Test
{
protected:
    // withBoards: the fake library answers with three known boards (testing mode off).
    void Create(bool withBoards)
    {
        if (withBoards) {
            KnowFakeBoards(Env.Environment);
            TBoardLibrary::Install(&Fake);
        }
        Board = std::make_unique<TADBoard>();
        ADBoard = Board.get();
        Timing = std::make_unique<RotorTiming>();
        TheRotorTiming = Timing.get();
    }
    void CreateSimulator()
    {
        Simulator = std::make_unique<TSignalSimulator>();
        ADBoard->SetSimulator(Simulator.get());
    }
    void TearDown() override
    {
        Simulator.reset();
        Timing.reset();
        Board.reset();
        // The globals as the test found them.
        ADBoard = PreviousBoard;
        TheRotorTiming = PreviousTiming;
        TBoardLibrary::Install(PreviousLibrary);
    }
    // The next block scan delivers perChannel samples per channel at rate,
    // sample(channel, index) each.
    void Deliver(int rate, int perChannel, std::function<uint16_t(int, int)> sample)
    {
        Fake.Generator = [=](uint16_t *s, int32_t count, int32_t &) {
            for (int32_t i = 0; i < count; ++i)
                s[i] = sample(i % 4, i / 4);
        };
        Board->SetRate(rate);
        Board->SetPeriod((perChannel + 1.0) / rate);
    }

    TTimingEnvironmentScope Env;
    TVirtualClockScope Clock;
    TFakeBoardLibrary Fake;
    std::unique_ptr<TADBoard> Board;
    std::unique_ptr<RotorTiming> Timing;
    std::unique_ptr<TSignalSimulator> Simulator;
    TTimingEnvironment &E = Env.Environment;

private:
    // Taken as the test is made, before its body installs anything.
    TADBoard *PreviousBoard = ADBoard;
    RotorTiming *PreviousTiming = TheRotorTiming;
    TBoardLibrary *PreviousLibrary = TBoardLibrary::Installed();
};

// One timing pulse as the Hall sensor gives it: a rise above the baseline and
// a dip below it, width samples long.
inline uint16_t PulseSample(int k, double first, double spacing, int width, int baseline = 2047, int amplitude = 2000)
{
    double phase = std::fmod(k - first, spacing);
    if (phase < 0)
        phase += spacing;
    if (k < first || phase >= width)
        return static_cast<uint16_t>(baseline);
    return static_cast<uint16_t>(baseline + std::sin(phase / width * 2.0 * M_PI) * amplitude);
}
