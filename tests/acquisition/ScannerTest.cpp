#include "OpticsFixture.h"

#include "acquisition/Scanner.h"
#include "instrument/Adboard.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "instrument/TimingEnvironment.h"

#include <QStringList>
#include <QTimer>

namespace {
// Records its hooks in the order they run.
class TRecordingScanner : public TScanner
{
public:
    QStringList Hooks;

protected:
    void AcquireAtPosition() override { Hooks << "AcquireAtPosition"; }
    void OnStartReached() override { Hooks << "OnStartReached"; }
    void ScanFinished() override { Hooks << "ScanFinished"; }
    void OnTargetReached() override { Hooks << "OnTargetReached"; }
    void OnPositionFailure() override
    {
        bPositionFailure = true;
        Hooks << "OnPositionFailure";
    }
};

constexpr double Cal = 10000.0; // µm at 5.85 cm
double Pos(double cm) { return (cm - 5.85) / 0.0001 + Cal; }
}

class ScannerTest : public OpticsTest
{
protected:
    void SetUp() override
    {
        OpticsTest::SetUp();
        // A radial positioner of 5.6 to 7.3 cm, 1 µm = 0.0001 cm.
        SetUpRadialPositioner(Axis);
        ASSERT_TRUE(Scanner.SetStepper(&Axis));
    }

    Stepper Axis;
    TRecordingScanner Scanner;
};

struct RangeCase {
    const char *Name;
    double Start, End;
    int Increment;
    double Slope;
    double FirstPosition, LastPosition;
    int Steps, Interval;
    QString Error;
};

class ScannerRange : public ScannerTest, public ::testing::WithParamInterface<RangeCase>
{
};

// The sweep always runs towards increasing positions, out-of-range ends go to
// the nearer limit of the axis, and the increment sets the step interval.
TEST_P(ScannerRange, StepsAndInterval)
{
    const RangeCase &c = GetParam();
    if (c.Slope < 0) {
        // The same travel with the calibration reversed: 7.3 cm at position 0.
        Axis.SetCalibrationPoint(0.0);
        Axis.SetOffset(7.3);
        Axis.SetSlope(c.Slope);
    }
    Scanner.SetRange(c.Start, c.End, c.Increment);
    EXPECT_NEAR(Scanner.StartPosition, c.FirstPosition, 1e-6);
    EXPECT_NEAR(Scanner.EndPosition, c.LastPosition, 1e-6);
    EXPECT_EQ(Scanner.StepCount, c.Steps);
    EXPECT_EQ(Scanner.StepTimer->interval(), c.Interval);
    EXPECT_EQ(Axis.GetStepSize(), c.Error.isEmpty() ? c.Increment : 10);
    if (c.Error.isEmpty())
        EXPECT_TRUE(Errors.Lines.isEmpty()) << qPrintable(Errors.Lines.join('\n'));
    else
        EXPECT_EQ(Errors.Lines, QStringList{c.Error});
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScannerRange,
    ::testing::Values(
        RangeCase{"Forward", 6.0, 6.01, 10, 0.0001, Pos(6.0), Pos(6.01), 10, 50, {}},
        RangeCase{"Reversed", 6.01, 6.0, 10, 0.0001, Pos(6.0), Pos(6.01), 10, 50, {}},
        RangeCase{"Increment30", 6.0, 6.3, 30, 0.0001, Pos(6.0), Pos(6.3), 100, 50, {}},
        RangeCase{"Increment80", 6.0, 6.3, 80, 0.0001, Pos(6.0), Pos(6.3), 37, 80, {}},
        RangeCase{"IncrementOne", 6.0, 6.001, 1, 0.0001, Pos(6.0), Pos(6.001), 10, 50, {}},
        RangeCase{"IncrementZero", 6.0, 6.01, 0, 0.0001, Pos(6.0), Pos(6.01), 10, 50,
                  "TScanner::SetIncrement StepSize 0 um must be > 1"},
        RangeCase{"IncrementNegative", 6.0, 6.01, -5, 0.0001, Pos(6.0), Pos(6.01), 10, 50,
                  "TScanner::SetIncrement StepSize -5 um must be > 1"},
        // From the outer radius inwards with the outer one beyond the travel:
        // the sweep still covers the travel up to the inner radius.
        RangeCase{"OuterBeyondTravel", 8.0, 6.0, 100, 0.0001, Pos(6.0), Pos(7.3), 130, 100, {}},
        RangeCase{"InnerBelowTravel", 5.0, 6.0, 100, 0.0001, Pos(5.6), Pos(6.0), 40, 100, {}},
        RangeCase{"ReversedCalibration", 6.0, 8.0, 100, -0.0001, 0.0, 13000.0, 130, 100, {}}),
    [](const auto &info) { return std::string(info.param.Name); });

// In testing mode no absolute move is sent, the move costs 3 s of sleep, the
// first verification succeeds, and a sweep of 100 µm in 10 µm steps takes
// data at 11 positions, calling the hooks in their order.
TEST_F(ScannerTest, TestingModeSweepCallsTheHooksInOrder)
{
    TTimingEnvironmentScope env;
    env.Environment.ActualRpm = 3000;
    env.Environment.Spinning = true;
    env.Environment.Settings.XformDiscriminator = 1500;
    TADBoard board;
    ADBoard = &board;
    RotorTiming timing;
    TheRotorTiming = &timing;
    TSignalSimulator simulator;
    ADBoard->SetSimulator(&simulator);
    simulator.Setup();
    simulator.Restart(3000);

    Scanner.SetRange(6.0, 6.01, 10);
    Scanner.Start();
    EXPECT_EQ(Clock.Clock.Sleeps, (QList<uint32_t>{2000, 1000}));
    EXPECT_FALSE(Motors->Commands().contains(20));
    EXPECT_TRUE(Scanner.bCarriageReturn);
    EXPECT_TRUE(Scanner.VerifyTimer->isActive());
    EXPECT_TRUE(Scanner.WaitTimer->isActive());

    Scanner.VerifyTimerTimer();
    EXPECT_FALSE(Scanner.bCarriageReturn);
    EXPECT_TRUE(Scanner.bAtStart);
    EXPECT_FALSE(Scanner.VerifyTimer->isActive());
    EXPECT_DOUBLE_EQ(Axis.GetPosition(), Pos(6.0));

    Scanner.WaitTimerTimer();
    ASSERT_TRUE(Scanner.StepTimer->isActive());
    Motors->Frames.clear();
    int ticks = 0;
    while (Scanner.StepTimer->isActive() && ticks < 100) {
        Scanner.StepTimerTimer();
        ++ticks;
    }
    QStringList expected{"OnTargetReached", "OnStartReached"};
    for (int i = 0; i < 11; ++i)
        expected << "AcquireAtPosition";
    expected << "ScanFinished";
    EXPECT_EQ(Scanner.Hooks, expected);
    EXPECT_EQ(ticks, 11);
    EXPECT_TRUE(Scanner.bDone);
    EXPECT_FALSE(Scanner.bActive);
    EXPECT_FALSE(Scanner.bArmed);
    // Eleven relative moves of 10 µm, then the end of the sweep.
    QList<TFrame> frames(11, TFrame{1, 21, Stepper::ToMicrosteps(10)});
    frames << TFrame{1, 40, 2};
    EXPECT_EQ(Motors->Frames, frames);
    EXPECT_DOUBLE_EQ(Axis.GetPosition(), Pos(6.0) + 110);
    TheRotorTiming = nullptr;
    ADBoard = nullptr;
}

// Without a valid speed the positions are skipped silently, and the sweep still steps to its end.
TEST_F(ScannerTest, PositionsWithoutSpeedAreSkipped)
{
    Scanner.SetRange(6.0, 6.002, 10);
    Axis.SetPosition(Pos(6.0));
    Scanner.Start();
    Scanner.VerifyTimerTimer(); // the start is confirmed once more
    Scanner.VerifyTimerTimer();
    Scanner.WaitTimerTimer();
    Scanner.Hooks.clear();
    while (Scanner.StepTimer->isActive())
        Scanner.StepTimerTimer();
    EXPECT_EQ(Scanner.Hooks, QStringList{"ScanFinished"});
}

struct VerifyCase {
    const char *Name;
    double Reply;      // position the controller last reported, relative to the start
    uint32_t Elapsed;  // ms since the move
    const char *Outcome; // "verified", "waiting" or "failure"
};

class ScannerVerify : public ScannerTest, public ::testing::WithParamInterface<VerifyCase>
{
};

// Outside testing mode the move goes out as command 20 and each verify tick
// asks for the position and compares the last one reported.
TEST_P(ScannerVerify, PositionCheck)
{
    const VerifyCase &c = GetParam();
    Options->Testing = false;
    Scanner.SetRange(6.0, 6.1, 10);
    Scanner.Start();
    ASSERT_EQ(Motors->Frames.value(0), (TFrame{1, 20, Stepper::ToMicrosteps(Pos(6.0))}));
    EXPECT_EQ(Clock.Clock.Sleeps, QList<uint32_t>{2000});
    Motors->Frames.clear();
    Scanner.Hooks.clear();

    Axis.SetPosition(Pos(6.0) + c.Reply);
    Clock.Clock.Advance(c.Elapsed);
    Scanner.VerifyTimerTimer();
    const QString outcome = c.Outcome;
    if (outcome == "verified") {
        EXPECT_EQ(Motors->Frames, (QList<TFrame>{{1, 60, 0}, {1, 40, 3}}));
        EXPECT_EQ(Scanner.Hooks, (QStringList{"OnTargetReached", "OnStartReached"}));
        EXPECT_FALSE(Scanner.bCarriageReturn);
        EXPECT_TRUE(Scanner.bAtStart);
        EXPECT_FALSE(Scanner.VerifyTimer->isActive());
        EXPECT_DOUBLE_EQ(Axis.GetPosition(), Pos(6.0));
        EXPECT_NEAR(Axis.GetPositionInUnitsValue(), 6.0, 1e-9);
        Scanner.WaitTimerTimer();
        EXPECT_TRUE(Scanner.StepTimer->isActive());
    } else if (outcome == "waiting") {
        EXPECT_EQ(Motors->Frames, (QList<TFrame>{{1, 60, 0}}));
        EXPECT_TRUE(Scanner.Hooks.isEmpty());
        EXPECT_TRUE(Scanner.bCarriageReturn);
        EXPECT_TRUE(Scanner.VerifyTimer->isActive());
        Scanner.WaitTimerTimer();
        EXPECT_FALSE(Scanner.StepTimer->isActive());
        EXPECT_TRUE(Errors.Lines.isEmpty());
    } else {
        EXPECT_EQ(Errors.Lines, QStringList{"Scanner::Stepper position verification failure, retry!"});
        EXPECT_EQ(Scanner.Hooks, QStringList{"OnPositionFailure"});
        EXPECT_TRUE(Scanner.bPositionFailure);
        EXPECT_FALSE(Scanner.bCarriageReturn);
        EXPECT_FALSE(Scanner.bAtStart);
        EXPECT_TRUE(Scanner.VerifyTimer->isActive());
        // The next tick approaches the start again.
        Motors->Frames.clear();
        Scanner.VerifyTimerTimer();
        EXPECT_EQ(Motors->Frames, (QList<TFrame>{{1, 20, Stepper::ToMicrosteps(Pos(6.0))}, {1, 40, 2}}));
        EXPECT_TRUE(Scanner.bCarriageReturn);
        EXPECT_TRUE(Scanner.VerifyTimer->isActive());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ScannerVerify,
                         ::testing::Values(VerifyCase{"AtTarget", 0.0, 2000, "verified"},
                                           VerifyCase{"JustWithin", 4.9, 2000, "verified"},
                                           VerifyCase{"BelowWithin", -4.9, 2000, "verified"},
                                           VerifyCase{"AtTolerance", 5.0, 2000, "waiting"},
                                           VerifyCase{"FarAt20s", -3000.0, 20000, "waiting"},
                                           VerifyCase{"FarAfter20s", -3000.0, 21000, "failure"}),
                         [](const auto &info) { return std::string(info.param.Name); });

// An absolute move that can't be written is logged; the verify timer that
// Start enabled tries the approach again.
TEST_F(ScannerTest, UnwrittenMoveIsLoggedAndRetried)
{
    Options->Testing = false;
    Motors->FailCommand = 20;
    Scanner.SetRange(6.0, 6.1, 10);
    Scanner.Start();
    EXPECT_EQ(Errors.Lines, QStringList{"Scanner::MoveToPosition. Moving stepper write error."});
    EXPECT_FALSE(Scanner.bCarriageReturn);
    EXPECT_TRUE(Scanner.VerifyTimer->isActive());
    Motors->FailCommand = -1;
    Motors->Frames.clear();
    Scanner.VerifyTimerTimer();
    EXPECT_EQ(Motors->Frames.value(0), (TFrame{1, 20, Stepper::ToMicrosteps(Pos(6.0))}));
}

// A start already within 5 µm is reported at once, and again when the verify timer confirms it.
TEST_F(ScannerTest, StartAlreadyReachedIsReportedAtOnce)
{
    Options->Testing = false;
    Scanner.SetRange(6.0, 6.1, 10);
    Axis.SetPosition(Pos(6.0) + 3.0);
    Scanner.Start();
    EXPECT_TRUE(Clock.Clock.Sleeps.isEmpty());
    EXPECT_EQ(Scanner.Hooks, (QStringList{"OnTargetReached", "OnStartReached"}));
    EXPECT_FALSE(Motors->Commands().contains(20));
    Scanner.VerifyTimerTimer();
    Scanner.VerifyTimerTimer();
    EXPECT_EQ(Scanner.Hooks.count("OnStartReached"), 3);
    EXPECT_TRUE(Scanner.bAtStart);
    EXPECT_FALSE(Scanner.VerifyTimer->isActive());
}

// Stop ends a sweep in any state without a hook; the scanner can start again.
TEST_F(ScannerTest, StopEndsWithoutHook)
{
    Scanner.SetRange(6.0, 6.1, 10);
    Scanner.Start();
    Scanner.Hooks.clear();
    Motors->Frames.clear();
    EXPECT_TRUE(Scanner.Stop());
    EXPECT_FALSE(Scanner.bActive);
    EXPECT_FALSE(Scanner.VerifyTimer->isActive());
    EXPECT_FALSE(Scanner.WaitTimer->isActive());
    EXPECT_FALSE(Scanner.StepTimer->isActive());
    EXPECT_EQ(Motors->Frames, (QList<TFrame>{{1, 40, 2}}));
    EXPECT_TRUE(Scanner.Hooks.isEmpty());
    Scanner.Start();
    EXPECT_TRUE(Scanner.bActive);
}
