/*
 * Checks which cells and radii get a data point, and what that point holds, against simulated
 * signals instead of hardware. The fixture builds a four-hole rotor, copies its geometry and
 * settings into the simulator's environment, and starts the simulator and speed measurement. The
 * tests then call PointAcquisition::AcquirePoint and read the points back from the channels. A
 * parameterised suite covers how the system number, the cell's scan flags and its name decide
 * whether anything is measured.
 */
#include "setup/RecordsFixture.h"

#include "acquisition/PointAcquisition.h"
#include "instrument/ADSetting.h"
#include "instrument/Adboard.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "instrument/TimingEnvironment.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Flowavelength.h"
#include "setup/Scandata.h"
#include "support/SimulatedTiming.h"
#include "support/ParamNames.h"

namespace {

// Testing mode: the signal simulator draws the set-up's cells into the
// blocks that rotor timing measures.
class PointAcquisitionTest : public RecordsTest
{
protected:
    // The order matters: the rotor is completed first, then copied into the simulated cells, and
    // only then is the simulator started and the speed measured.
    void SetUp() override
    {
        RecordsTest::SetUp();
        Rotor.SetNumberOfHoles(4);
        TheRotorData = &Rotor;
        for (CellData *cell : Rotor.GetCells()) {
            ADSetting *s = cell->GetWavelengths()->GetCurrent();
            s->Voltage = 1000;
            s->Gain = 1;
        }
        // The channels take their cell's angle; B lies 20 degrees after A.
        Rotor.SetCellAngles();
        for (CellData *cell : Rotor.GetCells())
            cell->GetChannel(1)->SetSectorOffset(22.0);
        // Cells 1 and 3 both have fluorescence off and differ in name, so a point in cell 3 can
        // only be due to the name "Calibration".
        Rotor.GetCell(1)->DoScanFluorescence = false;
        Rotor.GetCell(3)->DoScanFluorescence = false;
        Rotor.GetCell(3)->CellName = "Calibration";

        E.Settings.XformDiscriminator = 1500;
        E.SimDataOffset = 7.0;
        E.PMTOn = E.LightStable = true;
        E.FloPositioner = 6.5;
        // Names, limits and angles are copied here by value; a later change to the rotor doesn't
        // reach the simulated cells.
        for (CellData *cell : Rotor.GetCells()) {
            TSimCell sim;
            sim.TypeName = cell->CellName;
            sim.HasSettings = true;
            sim.Voltage = 1000;
            sim.Gain = 1;
            for (ChannelData *ch : cell->GetChannelList()) {
                TSimChannel c;
                c.Top = ch->GetTop();
                c.Bottom = ch->GetBottom();
                c.SectorWidth = ch->GetSectorWidth();
                c.DataAngle = ch->GetFluorescenceDataAngle();
                c.AcquisitionAngle = ch->GetAcquisitionAngle(2);
                sim.Channels << c;
            }
            E.Cells << sim;
        }
        Sim.Install();
        E.ActualRpm = 3000;
        E.Spinning = true;
        Sim.Simulator->Setup();
        Sim.Simulator->Restart(3000);
        // Angles can be turned into samples only at a known speed. If this fails, GoogleTest skips
        // the test body but still runs TearDown.
        ASSERT_TRUE(Sim.Timing->MeasureSpeed());
    }
    void TearDown() override
    {
        Sim.Remove();
        RecordsTest::TearDown();
    }

    // E refers into Env, so Env has to be declared before it.
    TTimingEnvironmentScope Env;
    TTimingEnvironment &E = Env.Environment;
    RotorData Rotor;
    TSimulatedTiming Sim;
};

} // namespace

TEST_F(PointAcquisitionTest, ScannedCellsTakeOnePointPerChannelInTheirWindow)
{
    for (CellData *cell : Rotor.GetCells())
        PointAcquisition::AcquirePoint(*cell, 2, 6.5, TheRotorTiming);
    ChannelData *a = Rotor.GetCell(0)->GetChannel(0);
    ASSERT_EQ(a->GetPointCount(), 1);
    EXPECT_DOUBLE_EQ(a->GetRadius(0), 6.5);
    // The expected signal is asked of the simulator rather than written down, and must be above
    // zero so that the comparison isn't made with an empty signal.
    const int reading = Sim.Simulator->GetReading(0, 0, 2);
    ASSERT_GT(reading, 0);
    EXPECT_NEAR(a->GetSignal(0), reading + 15, 8);
    EXPECT_GE(a->GetNoise(0), 0.0);
    // Derived from the timing's own angle conversion, so the expected count follows the measured
    // speed.
    EXPECT_EQ(a->GetSampleCount(), 5 * Sim.Timing->AngleToSample(1.0));
    EXPECT_EQ(a->GetScanData()->GetPointCount(), 1);
    EXPECT_EQ(Rotor.GetCell(0)->GetChannel(1)->GetPointCount(), 1);
    // Fluorescence off: nothing; but the calibration cell is always measured.
    EXPECT_EQ(Rotor.GetCell(1)->GetChannel(0)->GetPointCount(), 0);
    ChannelData *calibration = Rotor.GetCell(3)->GetChannel(0);
    ASSERT_EQ(calibration->GetPointCount(), 1);
    EXPECT_NEAR(calibration->GetSignal(0), 1000 + 15, 8);
}

// This overload takes a channel without cell or system number, so no scan flag plays a part. The
// two outer radii lie 0.01 beyond 5.8 and 7.2. A measurement that fails adds no point, not even a
// zero one.
TEST_F(PointAcquisitionTest, OnlyRadiiInsideTheChannelAreMeasured)
{
    RotorTiming timing; // no block: every measurement fails
    ChannelData channel;
    PointAcquisition::AcquirePoint(channel, 5.79, &timing);
    PointAcquisition::AcquirePoint(channel, 7.21, &timing);
    EXPECT_EQ(channel.GetPointCount(), 0);
    PointAcquisition::AcquirePoint(channel, 5.8, &timing);
    EXPECT_EQ(channel.GetPointCount(), 0); // measured, but the timing had nothing
}

// One row: the system asked for, the value of that system's scan flag, the cell's name and whether
// a point is expected.
struct TGateCase
{
    int System;
    bool Flag;
    QString Name;
    bool Measures;
};
// GoogleTest finds this by the argument's type and uses it to print the parameter, for example
// "system 7 off Velocity".
inline void PrintTo(const TGateCase &c, std::ostream *os)
{
    *os << "system " << c.System << (c.Flag ? " on " : " off ") << c.Name.toStdString();
}
class PointGate : public PointAcquisitionTest, public ::testing::WithParamInterface<TGateCase>
{
};

TEST_P(PointGate, TheCellsFlagOfTheSystemDecides)
{
    const TGateCase &c = GetParam();
    CellData *cell = Rotor.GetCell(0);
    // The simulated cell keeps the name copied in SetUp, so renaming changes only what the
    // acquisition sees.
    cell->CellName = c.Name;
    // At most the flag belonging to the requested system is set and the others are forced off, so
    // no point can slip in through another system's flag. Systems 1 and 9 match none of the four,
    // which leaves all of them off.
    cell->DoScanFluorescence = c.System == 2 && c.Flag;
    cell->DoScanAbsorbance = c.System == 7 && c.Flag;
    cell->DoScanRayleigh = c.System == 3 && c.Flag;
    cell->DoScanTurbidity = c.System == 5 && c.Flag;
    PointAcquisition::AcquirePoint(*cell, c.System, 6.5, TheRotorTiming);
    EXPECT_EQ(cell->GetChannel(0)->GetPointCount(), c.Measures ? 1 : 0);
}

// The name exemption is case-sensitive ("calibration" fails) and doesn't help system 1. System 9
// measures although every flag is off.
INSTANTIATE_TEST_SUITE_P(Systems, PointGate,
                         ::testing::Values(TGateCase{2, true, "Velocity", true}, TGateCase{2, false, "Velocity", false},
                                           TGateCase{2, false, "Calibration", true},
                                           TGateCase{2, false, "calibration", false},
                                           TGateCase{1, true, "Calibration", false}, TGateCase{7, true, "Velocity", true},
                                           TGateCase{7, false, "Velocity", false}, TGateCase{3, false, "Velocity", false},
                                           TGateCase{5, true, "Velocity", true}, TGateCase{9, false, "Velocity", true}),
                         TPrintedName());
