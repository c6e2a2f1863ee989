#include "OpticsFixture.h"
#include "support/RotorSetupEnvironment.h"

#include "acquisition/Channelscanner.h"
#include "acquisition/Dataatposition.h"
#include "acquisition/PointAcquisition.h"
#include "instrument/Adboard.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "instrument/SpeedFactor.h"
#include "instrument/TimingEnvironment.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Rotordata.h"

#include <cmath>
#include <numeric>

namespace {

constexpr double Cal = 10000.0; // µm at 5.85 cm
double Pos(double cm) { return (cm - 5.85) / 0.0001 + Cal; }

} // namespace

// Two holes with channels from 6.0 to 6.3 cm, the simulator spinning at
// 3,000 rpm behind the board, a radial positioner of 5.6 to 7.3 cm.
class ChannelScannerTest : public OpticsTest
{
protected:
    void SetUp() override
    {
        OpticsTest::SetUp();
        Axis = Motors->FloPositioner();
        ASSERT_NE(Axis, nullptr);
        SetUpRadialPositioner(*Axis);
        Axis->SetStepSize(100);

        SetUpTwoHoles(Rotor);
        TheRotorData = &Rotor;
        Factors.FluorescenceFactor = 2.0; // degrees per 1,000 rpm
        Rotor.SetSpeedFactors(&Factors);

        Env.SpinAt(3000);
        TTimingEnvironment::Install(&Env);
        // Made after the environment is installed: each keeps the one it was made with.
        Board = std::make_unique<TADBoard>();
        ADBoard = Board.get();
        Timing = std::make_unique<RotorTiming>();
        TheRotorTiming = Timing.get();
        Simulator = std::make_unique<TSignalSimulator>();
        ADBoard->SetSimulator(Simulator.get());
        Simulator->Setup();
        Simulator->Restart(3000);
        Errors.Lines.clear();
    }
    void TearDown() override
    {
        Simulator.reset();
        TheRotorTiming = nullptr;
        Timing.reset();
        ADBoard = nullptr;
        Board.reset();
        TTimingEnvironment::Install(nullptr);
        TheRotorData = nullptr;
        OpticsTest::TearDown();
    }

    // Runs the scanner's timers as the event loop would, until the sweep ends.
    static void RunSweep(TScanner &s)
    {
        s.Start();
        for (int guard = 0; s.bActive && guard < 1000; ++guard) {
            if (s.VerifyTimer->isActive())
                s.VerifyTimerTimer();
            else if (s.WaitTimer->isActive())
                s.WaitTimerTimer();
            else if (s.StepTimer->isActive())
                s.StepTimerTimer();
            else
                break;
        }
    }

    Stepper *Axis = nullptr;
    RotorData Rotor;
    TSpeedFactor Factors;
    TRotorSetupEnvironment Env;
    std::unique_ptr<TADBoard> Board;
    std::unique_ptr<RotorTiming> Timing;
    std::unique_ptr<TSignalSimulator> Simulator;
};

TEST(DataAtPositionAngles, SettersKeepTheWindowWithinOneTurn)
{
    TDataAtPosition d;
    struct Case {
        double Start, Width;
        bool StartOk, WidthOk;
    };
    for (const Case &c : {Case{360.0, 0.0, true, true}, Case{360.5, 0.0, false, true}, Case{-1.0, 0.0, false, true},
                          Case{340.0, 30.0, true, false}, Case{340.0, 20.0, true, true},
                          Case{10.0, -1.0, true, false}}) {
        d.StartAngle = 100.0;
        d.AngleWidth = 5.0;
        EXPECT_EQ(d.SetStartAngle(c.Start), c.StartOk) << c.Start;
        EXPECT_EQ(d.StartAngle, c.StartOk ? c.Start : 100.0);
        EXPECT_EQ(d.SetAngleWidth(c.Width), c.WidthOk) << c.Start << " + " << c.Width;
        EXPECT_EQ(d.AngleWidth, c.WidthOk ? c.Width : 5.0);
    }
}

TEST(DataAtPositionAngles, SignalToNoiseIsTwentyLnOrMinusTwenty)
{
    EXPECT_NEAR(TDataAtPosition::SignalToNoiseOf(100.0, 10.0), 46.0517, 1e-4);
    EXPECT_EQ(TDataAtPosition::SignalToNoiseOf(100.0, 0.0), -20.0);
    EXPECT_EQ(TDataAtPosition::SignalToNoiseOf(0.0, 10.0), -20.0);
    EXPECT_EQ(TDataAtPosition::SignalToNoiseOf(-5.0, -1.0), -20.0);
}

// A bad index keeps the channel bound before; a good one copies the rotor's
// channel, so that the copy's points never reach the run's channel.
TEST_F(ChannelScannerTest, SetUpCopiesTheChannelOrKeepsThePreviousOne)
{
    TChannelScanner s;
    Rotor.GetCell(1)->GetChannel(1)->SetTop(6.1);
    ASSERT_TRUE(s.SetUp(1, 1, 2, Axis));
    EXPECT_EQ(s.CellIndex, 1);
    EXPECT_EQ(s.ChannelIndex, 1);
    EXPECT_EQ(s.ChannelCopy->GetTop(), 6.1);
    EXPECT_NE(s.ChannelCopy, Rotor.GetCell(1)->GetChannel(1));
    EXPECT_DOUBLE_EQ(s.StartPosition, Pos(6.1));
    EXPECT_DOUBLE_EQ(s.EndPosition, Pos(6.3));
    EXPECT_EQ(s.StepCount, 20);

    ChannelData *kept = s.ChannelCopy;
    for (auto [cell, channel] : {std::pair{-1, 0}, {0, -1}, {5, 0}, {0, 7}})
        EXPECT_FALSE(s.SetUp(cell, channel, 2, Axis)) << cell << "," << channel;
    EXPECT_FALSE(s.SetUp(0, 0, 2, nullptr));
    EXPECT_EQ(s.ChannelCopy, kept);
    EXPECT_EQ(s.CellIndex, 1);
    EXPECT_EQ(s.ChannelIndex, 1);
}

// An axis without a step size sweeps in 10 µm steps; the points of each
// sweep land in the copy only, and a second sweep starts empty.
TEST_F(ChannelScannerTest, SweepOfAnAxisWithoutStepSizeTakesTenMicronSteps)
{
    Axis->SetStepSize(0);
    Rotor.GetCell(0)->GetChannel(0)->SetBottom(6.01);
    TChannelScanner s;
    ASSERT_TRUE(s.SetUp(0, 0, 2, Axis));
    EXPECT_EQ(Axis->GetStepSize(), 10);
    EXPECT_EQ(s.Increment, 10);
    EXPECT_EQ(s.StepCount, 10);

    RunSweep(s);
    ASSERT_TRUE(s.bDone);
    EXPECT_EQ(s.ChannelCopy->GetPointCount(), 11);
    EXPECT_EQ(Rotor.GetCell(0)->GetChannel(0)->GetPointCount(), 0);
    for (int i = 0; i < 11; ++i)
        EXPECT_NEAR(s.ChannelCopy->GetRadius(i), 6.0 + 0.001 * i, 1e-9);

    RunSweep(s);
    EXPECT_EQ(s.ChannelCopy->GetPointCount(), 11);
    EXPECT_TRUE(Errors.Lines.isEmpty()) << qPrintable(Errors.Lines.join('\n'));
}

// The three readings describe the same window, and with a speed factor set
// the window is the one a run's point samples at the same radius.
TEST_F(ChannelScannerTest, ReadingsSampleTheAngleOfARunsPoint)
{
    TDataAtPosition d;
    ASSERT_TRUE(d.SetChannel(1, 0, 2, Axis));
    ChannelData *run = Rotor.GetCell(1)->GetChannel(0);
    EXPECT_DOUBLE_EQ(d.StartAngle, run->GetAcquisitionAngle(2));
    EXPECT_DOUBLE_EQ(d.AngleWidth, 2.0 * run->GetDataAngle(2));
    Axis->SetPosition(Pos(6.15));

    double signal = -1, noise = -1, sn = 0;
    ASSERT_TRUE(d.GetSignalAndNoise(signal, noise, sn));
    EXPECT_EQ(d.Delay, 2.0);
    EXPECT_GT(signal, 0.0);
    EXPECT_GT(noise, 0.0);
    EXPECT_DOUBLE_EQ(sn, 20.0 * std::log(signal / noise));
    EXPECT_EQ(d.Signal, signal);
    EXPECT_FALSE(d.bArmed);

    // A run's point on the same block.
    run->SizeBuffers(-1);
    PointAcquisition::AcquirePoint(*run, 6.15, TheRotorTiming);
    ASSERT_EQ(run->GetPointCount(), 1);
    EXPECT_EQ(run->GetSignal(0), signal);
    EXPECT_EQ(run->GetNoise(0), noise);

    std::vector<double> means, spreads, values;
    int revolutions = 0, points = 0;
    ASSERT_TRUE(d.MeanAndStdDev(means, spreads, revolutions, points));
    EXPECT_GT(revolutions, 1);
    ASSERT_GT(points, 1);
    ASSERT_EQ(means.size(), size_t(points));
    ASSERT_EQ(spreads.size(), size_t(points));
    int revolutions2 = 0, points2 = 0;
    ASSERT_TRUE(d.GetAverageIntensityArray(values, revolutions2, points2));
    EXPECT_EQ(points2, points);
    EXPECT_EQ(values.size(), size_t(revolutions2) * points2);
    // The first sample's mean over the revolutions, from the raw samples.
    double first = 0;
    for (int r = 0; r < revolutions2; ++r)
        first += values[size_t(r) * points2];
    EXPECT_GT(first / revolutions2, 0.0);
}

// Without a speed every reading fails and leaves its outputs as they were.
TEST_F(ChannelScannerTest, ReadingWithoutSpeedLeavesOutputsUntouched)
{
    TDataAtPosition d;
    ASSERT_TRUE(d.SetChannel(0, 0, 2, Axis));
    Env.Spinning = false;
    Env.ActualRpm = 0;
    Simulator->Restart(0);
    d.bArmed = true;
    double signal = 7, noise = 8, sn = 9;
    EXPECT_FALSE(d.GetSignalAndNoise(signal, noise, sn));
    EXPECT_EQ(signal, 7);
    EXPECT_EQ(noise, 8);
    EXPECT_EQ(sn, 9);
    EXPECT_EQ(d.SignalToNoise, -20.0);
    EXPECT_EQ(d.Delay, 2.0);
    EXPECT_FALSE(d.bArmed);
    std::vector<double> means{1.0}, spreads{2.0};
    int revolutions = 3, points = 4;
    EXPECT_FALSE(d.MeanAndStdDev(means, spreads, revolutions, points));
    EXPECT_EQ(means, std::vector<double>{1.0});
    EXPECT_EQ(revolutions, 3);
}

// The scanner moves to the channel's centre radius.
TEST_F(ChannelScannerTest, CenterOnChannelMovesToTheMiddleRadius)
{
    TDataAtPosition d;
    Rotor.GetCell(0)->GetChannel(0)->SetBottom(6.2);
    ASSERT_TRUE(d.SetChannel(0, 0, 2, Axis));
    d.CenterOnChannel();
    EXPECT_DOUBLE_EQ(d.TargetPosition, Pos(6.1));
}
