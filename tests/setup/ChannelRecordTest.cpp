/*
 * Checks what a channel record works out for itself: the size of its scan buffers, the row it is
 * stored in and the angle at which its data are taken. Sizes depend on the axis steps in
 * SteppingMotors, and angles on TheRotorData and TheRotorTiming. Tests point these globals at
 * local objects where they need them; otherwise the channel must manage without.
 */
#include "RecordsFixture.h"

#include "instrument/Rotortiming.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "setup/Channeldata.h"
#include "setup/Detectorangles.h"
#include "setup/Scandata.h"
#include "support/ParamNames.h"

namespace {
class ChannelRecordTest : public RecordsTest
{
protected:
    // Both globals may point at locals of the test body, which are already destroyed when this
    // runs, so they are cleared before the base TearDown.
    void TearDown() override
    {
        TheRotorTiming = nullptr;
        SteppingMotors = nullptr;
        RecordsTest::TearDown();
    }
    // SizeBuffers takes an axis by this number; the tests pass -1 for no axis.
    int Positioner() { return Definitions->GetSystemInt("FloPositioner"); }
};

// Sum is the total of all offsets before wrapping, and Angle is the result expected from it.
struct TAngleSum
{
    double Sum;
    double Angle;
};
// googletest finds this function by its name and uses it to print a case; without it the raw bytes
// of the struct would be shown.
inline void PrintTo(const TAngleSum &c, std::ostream *os) { *os << c.Sum << " -> " << c.Angle; }
class AcquisitionAngle : public RecordsTest, public ::testing::WithParamInterface<TAngleSum>
{
};
} // namespace

TEST_F(ChannelRecordTest, BuffersHoldOneSweepAtTheAxisStepPlusFifty)
{
    TSteppingMotors motors;
    SteppingMotors = &motors;
    motors.FloPositioner()->SetStepSize(10);
    motors.FloFocus()->SetStepSize(-5);
    ChannelData channel; // 5.8 to 7.2 cm
    // From 5.8 to 7.2 cm is 14000 micrometers. At 10 per step that makes 1400 points, and 50 spare
    // ones give 1450.
    EXPECT_EQ(channel.GetCapacity(), 14000 / 10 + 50);
    EXPECT_EQ(channel.GetScanData()->GetCapacity(), 1450);
    channel.SizeBuffers(-1);
    EXPECT_EQ(channel.GetCapacity(), 14050);
    // A step of 0 cannot be divided by, so it counts as 1, just as with no axis: 14000 + 50.
    motors.FloPositioner()->SetStepSize(0);
    channel.SizeBuffers(Positioner());
    EXPECT_EQ(channel.GetCapacity(), 14050);
    // A focus scan is sized by the step of the focus axis even though the positioner is passed.
    // The sign is ignored, so -5 gives 2800 + 50.
    channel.SetFocusScan(true);
    channel.SizeBuffers(Positioner());
    EXPECT_EQ(channel.GetCapacity(), 14000 / 5 + 50);
}

TEST_F(ChannelRecordTest, RadiiFromAFileCannotMakeTheBuffersHuge)
{
    ChannelData channel;
    // The count must be limited before it becomes an integer, which could not hold this distance.
    // At most 100000 points plus the 50 spare ones are allowed.
    channel.SetBottom(1e300);
    channel.SizeBuffers(-1);
    EXPECT_LE(channel.GetCapacity(), 100050);
}

// A sweep with more points than the buffers were sized for (a finer
// increment) loses none of them.
TEST_F(ChannelRecordTest, PointsBeyondTheRoomAreKept)
{
    ChannelData channel;
    channel.SetTop(6.0);
    channel.SetBottom(6.001);
    channel.SizeBuffers(-1); // 10 + 50
    // The sweep is 10 micrometers long and has room for 60 points, so 301 force both buffers to
    // grow. Each signal equals its index, which shows below that the last point kept its place.
    for (int i = 0; i < 301; ++i)
        EXPECT_TRUE(channel.StorePoint(6.0, i, 1.0, 25));
    EXPECT_EQ(channel.GetPointCount(), 301);
    EXPECT_EQ(channel.GetScanData()->GetPointCount(), 301);
    EXPECT_DOUBLE_EQ(channel.GetSignal(300), 300);
}

TEST_F(ChannelRecordTest, AMissingRowIsLoggedAndCreatedFromTheChannel)
{
    ChannelData channel;
    channel.SetChannelNumber(1);
    channel.SetTop(6.2);
    // A missing row still gives true here, unlike in CellData::ReadDB; the log entry is the sign
    // that the row was created.
    EXPECT_TRUE(channel.ReadDB(33, 1));
    EXPECT_EQ(Errors("Could not find data for Cell: 33, Channel: 1. Create default.").size(), 1);
    const int id = Value("SELECT ChannelID FROM Channels WHERE CellTypeID = 33 AND ChannelNumber = 1").toInt();
    EXPECT_GT(id, 0);
    EXPECT_EQ(channel.GetChannelID(), id);
    EXPECT_EQ(channel.GetChannelName(), "B");
    EXPECT_DOUBLE_EQ(Value("SELECT Top FROM Channels WHERE ChannelID = ?", {id}).toDouble(), 6.2);

    channel.SetSectorWidth(3.5);
    EXPECT_TRUE(channel.WriteDB(33, 1));
    ChannelData read;
    EXPECT_TRUE(read.ReadDB(33, 1));
    EXPECT_DOUBLE_EQ(read.GetSectorWidth(), 3.5);
    EXPECT_EQ(read.GetChannelID(), id);
    EXPECT_EQ(Count("SELECT count(*) FROM Channels"), 1);
}

TEST_F(ChannelRecordTest, DataAnglesPerSystem)
{
    ChannelData channel;
    channel.SetDataAngle(1, 0.7);
    channel.SetDataAngle(2, 0.8);
    channel.SetDataAngle(5, 0.9);
    // System 7 shares the angle of system 1: it reads 0.7, and setting 3.0 through it changes
    // neither.
    channel.SetDataAngle(7, 3.0);
    EXPECT_DOUBLE_EQ(channel.GetDataAngle(1), 0.7);
    EXPECT_DOUBLE_EQ(channel.GetDataAngle(7), 0.7);
    EXPECT_DOUBLE_EQ(channel.GetDataAngle(2), 0.8);
    EXPECT_DOUBLE_EQ(channel.GetDataAngle(5), 0.9);
}

TEST_P(AcquisitionAngle, WrapsIntoOneTurn)
{
    ChannelData channel; // sector offset 2, data angle 0.5
    // The sector offset less the data angle adds 2 - 0.5 = 1.5, so that much is taken off the
    // wanted sum. For 725 the cell angle is 723.5, and the total wraps to 5.
    channel.SetCellAngle(GetParam().Sum - 1.5);
    EXPECT_NEAR(channel.GetAcquisitionAngle(2), GetParam().Angle, 1e-9);
}

// Results lie above 0 and up to 360 inclusive: 360 and 1080 both give 360, not 0. The sum -370
// needs two turns added to reach 350.
INSTANTIATE_TEST_SUITE_P(Sums, AcquisitionAngle,
                         ::testing::Values(TAngleSum{725, 5}, TAngleSum{360, 360}, TAngleSum{-10, 350},
                                           TAngleSum{180, 180}, TAngleSum{-370, 350}, TAngleSum{1080, 360}),
                         TPrintedName());

TEST_F(ChannelRecordTest, TheAngleAddsDetectorRotorAndSpeedOffsets)
{
    Exec("INSERT INTO DetectorOffsets (Offset, DetectorType) VALUES (1.25, 2)");
    TDetectorAngles angles;
    RotorData rotor;
    rotor.SetDetectorAngles(&angles);
    rotor.SetMagnetAngle(30);
    // The calibration offset is subtracted, so -90 adds 90 to the angle.
    rotor.SetCalibrationOffset(-90);
    TheRotorData = &rotor;
    RotorTiming timing;
    timing.Rpm = 40000;
    TheRotorTiming = &timing;
    rotor.SetSpeedFactors(Factors.get());
    // The factor counts per 1000 rpm: 0.5 * 40 gives the 20 in the sum below.
    Factors->FluorescenceFactor = 0.5;
    ChannelData channel;
    channel.SetCellAngle(90);
    // 90 + 2 + 1.25 + 30 + 90 + 20 - 0.5
    EXPECT_DOUBLE_EQ(channel.GetAcquisitionAngle(2), 232.75);
    // Only type 2 has a stored offset; a type without a row counts as 0.
    EXPECT_DOUBLE_EQ(angles.GetOffset(1), 0.0);
}

