#include "OpticsFixture.h"

#include "acquisition/Lightdetector.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/Pga.h"
#include "acquisition/Pmt.h"
#include "core/Registryfrm.h"
#include "instrument/Adboard.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Rotordata.h"
#include "support/SimulatedTiming.h"

#include <QTimer>

class MagnetAngleTest : public OpticsTest
{
protected:
    void SetUp() override
    {
        OpticsTest::SetUp();
        Reg.WriteNumber(Setting::CalStripThreshold, 500);
        Reg.WriteNumber(Setting::CalStripWidthMin, 1);
        Reg.WriteNumber(Setting::CalStripWidthMax, 7);
        Reg.WriteNumber(Setting::FloMagnetAngleVoltage, 0.3);
        TheRotorData = &Rotor;
        // The radial positioner: 5.85 cm at 10000 µm, 1 µm = 0.0001 cm.
        Axis = SteppingMotors->FloPositioner();
        ASSERT_NE(Axis, nullptr);
        SetUpRadialPositioner(*Axis);
        TMagnetAngle::DeterminationFailed = [this] { ++DoneCalls; };
    }
    void TearDown() override
    {
        TMagnetAngle::DeterminationFailed = nullptr;
        TheRotorData = nullptr;
        OpticsTest::TearDown();
    }
    // holes cells; the calibration cell in hole cal (none when -1) with one
    // channel from 5.9 to 6.1 cm of the given sector width.
    void Setup(int holes, int cal, double stripWidth = 4.0)
    {
        Rotor.SetNumberOfHoles(holes);
        if (cal < 0)
            return;
        CellData *cell = Rotor.GetCell(cal);
        cell->CellName = "Calibration";
        cell->SetNumberOfChannels(1);
        ChannelData *ch = cell->GetChannel(0);
        ch->SetTop(5.9);
        ch->SetBottom(6.1);
        ch->SetSectorWidth(stripWidth);
    }
    // Runs the engine's timers until the determination ends; the radius of every move.
    QList<double> Run(TMagnetAngle &engine, int *acquisitions = nullptr)
    {
        QList<double> radii;
        int ticks = 0;
        while (engine.bBusy && ticks++ < 1000) {
            if (engine.PositionTimer->isActive()) {
                if (!engine.bMoveIssued)
                    radii << engine.SearchRadius;
                engine.PositionTimerTimer();
            } else if (engine.SearchTimer->isActive()) {
                if (acquisitions)
                    ++*acquisitions;
                engine.SearchTimerTimer();
            } else {
                ADD_FAILURE() << "no timer running while busy";
                break;
            }
        }
        return radii;
    }

    TRegFrm Reg;
    RotorData Rotor;
    Stepper *Axis = nullptr;
    int DoneCalls = 0;
};

// The calibration hole gives the window centre and the offset that puts the
// hole's own angle at zero.
TEST_F(MagnetAngleTest, HoleTables)
{
    const struct {
        int Holes, Hole;
        double Centre, Offset;
    } cases[] = {{4, 0, 77.5, -90},  {4, 1, 347.5, -180}, {4, 2, 257.5, -270}, {4, 3, 167.5, 0},
                 {8, 0, 100, -45},   {8, 1, 55, -90},     {8, 2, 10, -135},    {8, 3, 325, -180},
                 {8, 4, 280, -225},  {8, 5, 235, -270},   {8, 6, 190, -315},   {8, 7, 145, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Holes << " holes, hole " << c.Hole);
        Setup(c.Holes, c.Hole);
        TMagnetAngle engine(nullptr, &Reg);
        engine.SetCalibrationOffset();
        EXPECT_DOUBLE_EQ(engine.GetSearchCenter(), c.Centre);
        EXPECT_DOUBLE_EQ(Rotor.GetCalibrationOffset(), c.Offset);
        EXPECT_EQ(std::fmod(RotorData::CellAngleOf(c.Hole, c.Holes) - c.Offset, 360.0), 0.0);
    }
    // Two cells named so: the first is the calibration cell.
    Setup(8, 2);
    Rotor.GetCell(5)->CellName = "Calibration";
    EXPECT_EQ(TMagnetAngle(nullptr, &Reg).FindCalibrationCell(), 2);
    // Another hole count: offset 0, centre as it was.
    Setup(6, 1);
    TMagnetAngle engine(nullptr, &Reg);
    engine.SearchCenter = 33.0;
    engine.SetSearchCenter();
    engine.SetCalibrationOffset();
    EXPECT_DOUBLE_EQ(engine.GetSearchCenter(), 33.0);
    EXPECT_DOUBLE_EQ(Rotor.GetCalibrationOffset(), 0.0);
}

TEST_F(MagnetAngleTest, SearchWindowFromTheCalibrationChannel)
{
    const struct {
        const char *Name;
        int Cal;
        double Width;
        double Radius, HalfWindow, Min, Max;
    } cases[] = {{"FourDegrees", 2, 4.0, 6.0, 18.0, 1.0, 7.0},
                 {"NineDegrees", 2, 9.0, 6.0, 28.0, 1.0, 18.0},
                 {"Narrow", 2, 0.05, 6.0, 10.1, 0.1, 7.0},
                 {"NoCalibrationCell", -1, 0.0, 5.6, 12.0, 1.0, 7.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Reg.WriteNumber(Setting::CalStripWidthMin, 1);
        Reg.WriteNumber(Setting::CalStripWidthMax, 7);
        Setup(8, c.Cal, c.Width);
        TMagnetAngle engine(nullptr, &Reg);
        engine.SearchCenter = 33.0;
        engine.DetermineMagnetAngle();
        EXPECT_TRUE(engine.bBusy);
        EXPECT_TRUE(engine.PositionTimer->isActive());
        EXPECT_DOUBLE_EQ(engine.SearchRadius, c.Radius);
        EXPECT_DOUBLE_EQ(engine.HalfWindow, c.HalfWindow);
        EXPECT_DOUBLE_EQ(Reg.ReadNumber(Setting::CalStripWidthMin), c.Min);
        EXPECT_DOUBLE_EQ(Reg.ReadNumber(Setting::CalStripWidthMax), c.Max);
        EXPECT_DOUBLE_EQ(engine.GetSearchCenter(), c.Cal < 0 ? 33.0 : 10.0);
        engine.PositionTimer->stop();
    }
}

// The simulated rotor in testing mode: an 8-hole set-up with the calibration
// strip (4 degrees, centred at 12 degrees) in hole 2.
class MagnetAngleSearch : public MagnetAngleTest
{
protected:
    void SetUp() override
    {
        MagnetAngleTest::SetUp();
        E.ActualRpm = 3000;
        E.Spinning = true;
        E.Settings.XformDiscriminator = 1500;
        E.PMTOn = true;
        E.LightStable = true;
        E.FloPositioner = 0.0; // every channel under the positioner
        E.SimDataOffset = 7.0; // the timing pulse is found at its middle, 7 degrees in
        TSimChannel strip;
        strip.SectorWidth = 4.0;
        strip.DataAngle = 0.5;
        strip.AcquisitionAngle = 10.0 - strip.DataAngle + strip.SectorWidth / 2.0; // strip from 10 to 14 degrees
        E.Cells.clear();
        for (int c = 0; c < 8; ++c) {
            TSimCell cell;
            cell.TypeName = c == 2 ? "Calibration" : "Two sector";
            if (c == 2)
                cell.Channels << strip;
            E.Cells << cell;
        }
        Sim.Install();
        Sim.Simulator->Setup();
        Sim.Simulator->Restart(3000);
        Systems = std::make_unique<TOpticalSystems>();
        OpticalSystems = Systems.get();
        Setup(8, 2);
    }
    void TearDown() override
    {
        OpticalSystems = nullptr;
        Systems.reset();
        Sim.Remove();
        MagnetAngleTest::TearDown();
    }

    TTimingEnvironmentScope Env;
    TTimingEnvironment &E = Env.Environment;
    TSimulatedTiming Sim;
    std::unique_ptr<TOpticalSystems> Systems;
};

TEST_F(MagnetAngleSearch, StripFoundAtTheFirstAttempt)
{
    TSynchroFrm engine(nullptr, &Reg);
    engine.DetermineMagnetAngle();
    TLightDetector *detector = Systems->FluorescenceDetector();
    EXPECT_TRUE(detector->PMT->bOn); // at the search voltage, gain 1
    EXPECT_EQ(detector->PMT->Count, 1228);
    EXPECT_EQ(detector->PGA->LowValue(), 0);
    EXPECT_EQ(detector->PGA->HighValue(), 0);

    int acquisitions = 0;
    const QList<double> radii = Run(engine, &acquisitions);
    EXPECT_EQ(radii, QList<double>{6.0});
    EXPECT_EQ(acquisitions, 1);
    EXPECT_TRUE(engine.bAngleChecked);
    EXPECT_TRUE(engine.bAngleChanged);
    EXPECT_FALSE(engine.bAngleFailed);
    EXPECT_NEAR(engine.MagnetAngleFound, 12.0, 0.3);
    EXPECT_DOUBLE_EQ(Rotor.GetMagnetOffset(), engine.MagnetAngleFound);
    EXPECT_DOUBLE_EQ(Rotor.GetCalibrationOffset(), -135.0);
    EXPECT_EQ(DoneCalls, 0);
    EXPECT_TRUE(Errors.Lines.isEmpty()) << qPrintable(Errors.Lines.join('\n'));
    // The move went out as command 20, with the 300 ms pause in its check.
    const int32_t target = Stepper::ToMicrosteps(Axis->ToSteps(6.0));
    EXPECT_EQ(Motors->Frames.mid(0, 3), (QList<TFrame>{{1, 20, target}, {1, 40, 2}, {1, 60, 0}}));
    EXPECT_TRUE(Clock.Clock.Sleeps.contains(300));
}

// A strip too dim for the threshold: three acquisitions at the calibration
// radius, then radii from 0.05 cm inside it outwards in steps of 0.01 cm,
// and the determination fails once the radius is past 0.05 cm outside.
TEST_F(MagnetAngleSearch, RejectedStripStepsTheRadiusThenFails)
{
    Reg.WriteNumber(Setting::CalStripThreshold, 5000);
    TMagnetAngle engine(nullptr, &Reg);
    engine.DetermineMagnetAngle();
    int acquisitions = 0;
    const QList<double> radii = Run(engine, &acquisitions);
    QList<double> expected{6.0};
    for (int k = -5; k <= 6; ++k)
        expected << 6.0 + 0.01 * k;
    ASSERT_EQ(radii.size(), expected.size());
    for (int i = 0; i < radii.size(); ++i)
        EXPECT_NEAR(radii[i], expected[i], 1e-12) << i;
    EXPECT_EQ(acquisitions, 3 + 12);
    EXPECT_EQ(Errors.Lines, QStringList{"Calibration strip outside of size limits"});
    EXPECT_TRUE(engine.bAngleChecked);
    EXPECT_TRUE(engine.bAngleFailed);
    EXPECT_FALSE(engine.bAngleChanged);
    EXPECT_EQ(DoneCalls, 1);
    EXPECT_EQ(engine.RetryCount, 0);

    // The next determination finds the radial scan still set: after its
    // retries it steps outwards from the calibration radius.
    engine.DetermineMagnetAngle();
    acquisitions = 0;
    const QList<double> again = Run(engine, &acquisitions);
    ASSERT_EQ(again.size(), 7);
    EXPECT_NEAR(again[1], 6.01, 1e-12);
    EXPECT_NEAR(again.last(), 6.06, 1e-12);
}

// Without a block to measure, the earlier window is not taken for a new one.
TEST_F(MagnetAngleSearch, NoNewWindowIsARejection)
{
    TMagnetAngle engine(nullptr, &Reg);
    engine.DetermineMagnetAngle();
    Run(engine);
    ASSERT_TRUE(engine.bAngleChanged);
    engine.bAngleChanged = false;
    ADBoard->SetSimulator(nullptr);
    engine.DetermineMagnetAngle();
    Run(engine);
    EXPECT_TRUE(engine.bAngleFailed);
    EXPECT_FALSE(engine.bAngleChanged);
}

// Outside testing mode a position that the controller never confirms ends
// the determination after 20 s.
TEST_F(MagnetAngleTest, UnverifiedPositionFails)
{
    Options->Testing = false;
    Setup(8, 2);
    TMagnetAngle engine(nullptr, &Reg);
    engine.DetermineMagnetAngle();
    engine.PositionTimerTimer(); // the move
    ASSERT_TRUE(engine.bMoveIssued);
    Axis->SetPosition(0.0); // where the controller last said it was
    for (int i = 0; i < 10 && engine.bBusy; ++i) {
        Clock.Clock.Advance(2000);
        engine.PositionTimerTimer();
    }
    EXPECT_FALSE(engine.bBusy);
    EXPECT_TRUE(engine.bAngleFailed);
    EXPECT_FALSE(engine.bMoveIssued);
    EXPECT_FALSE(engine.PositionTimer->isActive());
    EXPECT_FALSE(engine.SearchTimer->isActive());
    EXPECT_EQ(Errors.Lines, QStringList{"Stepper position verification failed in auto angle detection!"});
    EXPECT_EQ(DoneCalls, 1);

    // A reply at the radius lets the search begin.
    engine.DetermineMagnetAngle();
    engine.PositionTimerTimer();
    Axis->SetPosition(Axis->ToSteps(6.0) + 20.0);
    engine.PositionTimerTimer();
    EXPECT_TRUE(engine.SearchTimer->isActive());
    EXPECT_FALSE(engine.bMoveIssued);
}
