/*
 * Checks the stepper motor link from the bytes of a command up to axis positions, and the database
 * rows and settings behind it. Commands go out as six-byte frames through Write, which a recording
 * subclass intercepts, and replies are fed to HandleReply by hand, so no port is needed. A frame's
 * unit number selects one of six axis objects, whose busy and changed flags, position and reply
 * value carry the outcome. The testing flag decides whether a port is opened and axes are marked
 * busy, so tests of those paths turn it off first.
 */
#include "InstrumentFixture.h"
#include "core/Clock.h"
#include "core/Datamod.h"
#include "core/Registryfrm.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"

#include <gtest/gtest.h>

namespace {
using StepperTest = InstrumentTest;

// Records every frame written, in place of a port.
class TRecordingMotors : public TSteppingMotors
{
public:
    // Records the frame before passing it on, so a write reported as short is still in the list.
    // The byte array copies the bytes, which keeps a frame intact after the sender's buffer is
    // gone.
    int Write(const uint8_t *bytes, int count) override
    {
        Frames.append(QByteArray(reinterpret_cast<const char *>(bytes), count));
        const int written = TSteppingMotors::Write(bytes, count);
        // One byte fewer than was written is enough to look like a failed write, since the caller
        // compares the result with the length of the frame.
        return ShortWrites ? written - 1 : written;
    }
    QList<QByteArray> Frames;
    bool ShortWrites = false;
};

// Takes int so that bytes above 127, such as 232, can stand in the braces; a list of char would
// reject them as narrowing where char is signed.
QByteArray B(std::initializer_list<int> bytes)
{
    QByteArray b;
    for (int v : bytes)
        b.append(char(v));
    return b;
}

// HandleReply gets a pointer and no length, so each reply has to give all six bytes: unit, command
// and four of data, lowest first.
void Reply(baStepper &s, std::initializer_list<int> bytes)
{
    const QByteArray b = B(bytes);
    s.HandleReply(reinterpret_cast<const uint8_t *>(b.constData()));
}

TEST_F(StepperTest, StepperProtocol_CommandFrames)
{
    TRecordingMotors m;
    EXPECT_TRUE(m.MoveAbsolute(1, 1000));
    EXPECT_TRUE(m.MoveRelative(2, -64));
    m.RequestPosition(1);
    m.SetMode2(2);
    EXPECT_TRUE(m.SendCommand(3, 14, 0x01020304));
    EXPECT_FALSE(m.MoveAbsolute(-1, 5));
    EXPECT_FALSE(m.MoveRelative(-1, 5));
    EXPECT_FALSE(m.SendCommand(-1, 1, 0));
    EXPECT_FALSE(m.SendCommand(256, 1, 0)); // a unit is one byte on the wire
    EXPECT_FALSE(m.SendCommand(1, 300, 0));
    // A frame is unit, command and a 32-bit value, lowest byte first. 1000 is 0x03E8 and goes out
    // as 232, 3, 0, 0; -64 is 0xFFFFFFC0 and goes out as 192, 255, 255, 255. The five refused
    // calls must leave no frame, which comparing the whole list proves.
    const QList<QByteArray> expected = {
        B({1, 20, 232, 3, 0, 0}), B({2, 21, 192, 255, 255, 255}), B({1, 60, 0, 0, 0, 0}),
        B({2, 40, 2, 0, 0, 0}), B({3, 14, 4, 3, 2, 1}),
    };
    EXPECT_EQ(m.Frames, expected);
}

TEST_F(StepperTest, StepperProtocol_ShortWriteIsReported)
{
    TErrorCapture &errors = Errors;
    TRecordingMotors m;
    m.PortName = "/dev/ttyS1";
    m.ShortWrites = true;
    EXPECT_FALSE(m.SendCommand(2, 7, 0));
    EXPECT_FALSE(m.MoveAbsolute(1, 10));
    // Both commands return false, but only the first adds a line, so a dead line doesn't fill the
    // log with one message per command.
    EXPECT_EQ(errors.Lines, QStringList{"/dev/ttyS1 stepper failure- Unit: 2 Command: 7"});
}

TEST_F(StepperTest, StepperProtocol_Conversions)
{
    // A count is 25.4 / 256 micrometers, rounded to hundredths: 1000 counts are 99.21875 and give
    // 99.22. The rounding isn't symmetric, as 1 gives 0.1 but -1 gives -0.09. 16777215 is -1 in 24
    // bits, while 8388607 is the largest positive value there.
    const QList<QPair<int32_t, double>> toUm = {
        {64, 6.35}, {256, 25.4}, {1000, 99.22}, {1, 0.1}, {-1, -0.09}, {16777215, -0.09}, {0, 0.0}, {8388607, 832307.11},
    };
    for (const auto &[count, um] : toUm)
        EXPECT_NEAR(baStepper::ToMicrometers(count), um, 1e-9) << count;
    // Fractions of a count are dropped, so a round trip can lose one: 64 counts are 6.35, but 6.35
    // gives 63. Values beyond 32 bits stop at the limits and a NaN gives 0, because converting
    // either directly to an integer is undefined in C++.
    const QList<QPair<double, int32_t>> toCounts = {
        {6.35, 63}, {25.4, 255}, {0.1, 1}, {100.0, 1007}, {0.09, 0}, {-6.35, -63}, {0.0, 0},
        {1e300, INT32_MAX}, {-1e300, INT32_MIN}, {std::nan(""), 0},
    };
    for (const auto &[um, count] : toCounts)
        EXPECT_EQ(baStepper::ToMicrosteps(um), count) << um;
    EXPECT_EQ(Stepper::ToMicrosteps(6.35), 63);
    EXPECT_NEAR(Stepper::CountToMicrometers(256), 25.4, 1e-9);
}

TEST_F(StepperTest, StepperProtocol_Replies)
{
    TErrorCapture &errors = Errors;
    TSteppingMotors m;
    Stepper *pos = m.FloPositioner();
    Stepper *focus = m.FloFocus();
    pos->SetBusy(true);
    // The data bytes 0, 1, 0, 0 are 256 counts, or 25.4 micrometers. A position reply stores the
    // position, ends the busy state and marks the axis as changed.
    Reply(m, {1, 60, 0, 1, 0, 0});
    EXPECT_NEAR(pos->GetPosition(), 25.4, 1e-9);
    EXPECT_FALSE(pos->IsBusy());
    EXPECT_TRUE(pos->IsChanged());

    // These commands are answered with a position as well, so each must end the busy state like
    // command 60 does. The flag is set again in each pass because the reply before cleared it.
    for (int cmd : {1, 3, 4, 10, 20, 21, 23, 45}) {
        pos->SetBusy(true);
        Reply(m, {1, cmd, 64, 0, 0, 0});
        EXPECT_NEAR(pos->GetPosition(), 6.35, 1e-9) << cmd;
        EXPECT_FALSE(pos->IsBusy()) << cmd;
    }

    Reply(m, {2, 60, 255, 255, 255, 0}); // 24-bit -1
    EXPECT_NEAR(focus->GetPosition(), -0.09, 1e-9);
    Reply(m, {2, 60, 255, 255, 255, 255}); // 32-bit -1
    EXPECT_NEAR(focus->GetPosition(), -0.09, 1e-9);

    focus->SetBusy(true);
    // The data here is 0, yet the axis must keep unit number 2; a reply that changed it would cut
    // the axis off from later frames.
    Reply(m, {2, 2, 0, 0, 0, 0});
    EXPECT_EQ(focus->GetUnitNumber(), 2);
    EXPECT_FALSE(focus->IsBusy());

    focus->SetBusy(true);
    // The data of this reply is a plain number, kept as the reply value without conversion to
    // micrometers.
    Reply(m, {2, 52, 7, 0, 0, 0});
    EXPECT_EQ(focus->GetReplyValue(), 7.0);
    EXPECT_FALSE(focus->IsBusy());

    focus->SetBusy(true);
    Reply(m, {2, 0, 0, 0, 0, 0});
    EXPECT_FALSE(focus->IsBusy());

    pos->SetBusy(true);
    // Command 255 reports an error whose number is in the data. The axis stays busy, as an error
    // doesn't show that the move has ended.
    Reply(m, {1, 255, 5, 0, 0, 0});
    EXPECT_TRUE(pos->IsBusy());
    EXPECT_EQ(errors.Lines, QStringList{"Stepper #: 1 error #: 5"});

    // ignored: unit 0, unit 7, a unit without an axis, command 40
    const double before = pos->GetPosition();
    // The axis is still busy from the error above, so a stray frame taken for its own would show
    // as a cleared flag, a new position or a second error line.
    Reply(m, {0, 60, 1, 0, 0, 0});
    Reply(m, {7, 60, 1, 0, 0, 0});
    Reply(m, {6, 60, 1, 0, 0, 0});
    Reply(m, {1, 40, 1, 0, 0, 0});
    EXPECT_EQ(pos->GetPosition(), before);
    EXPECT_TRUE(pos->IsBusy());
    EXPECT_EQ(errors.Lines.size(), 1);
}

TEST_F(StepperTest, StepperProtocol_RoleForUnitFollowsTheInstalledOptics)
{
    struct Case {
        bool F, A, I, S;
        QStringList Names; // units 0..7
    };
    const QList<Case> cases = {
        {true, false, false, false, {"", "FloPositioner", "FloFocus", "RayleighPositioner", "SchlierenBar", "SchlierenBar", "", ""}},
        {true, true, false, false, {"", "FloPositioner", "FloFocus", "AbsPositioner", "AbsWavelength", "SchlierenBar", "", ""}},
        {true, true, true, true, {"", "FloPositioner", "FloFocus", "AbsPositioner", "AbsWavelength", "RayleighPositioner", "SchlierenBar", ""}},
        {false, true, false, false, {"", "AbsPositioner", "AbsWavelength", "", "", "SchlierenBar", "", ""}},
        {false, true, true, false, {"", "AbsPositioner", "AbsWavelength", "RayleighPositioner", "", "RayleighPositioner", "", ""}},
        {false, true, false, true, {"", "AbsPositioner", "AbsWavelength", "SchlierenBar", "SchlierenBar", "SchlierenBar", "", ""}},
        {false, false, true, true, {"", "RayleighPositioner", "SchlierenBar", "", "", "RayleighPositioner", "", ""}},
        {false, false, false, true, {"", "SchlierenBar", "", "", "", "SchlierenBar", "", ""}},
        {false, false, false, false, {"", "", "", "", "", "SchlierenBar", "", ""}},
    };
    for (const Case &c : cases)
        for (int unit = 0; unit < 8; ++unit)
            EXPECT_EQ(baStepper::RoleNameForUnit(unit, c.F, c.A, c.I, c.S), c.Names[unit])
                << "unit " << unit << " F" << c.F << " A" << c.A << " I" << c.I << " S" << c.S;
}

TEST_F(StepperTest, StepperProtocol_WriteMarksTheAddressedAxesBusy)
{
    TRecordingMotors m;
    Options->Testing = false; // testing mode marks nothing; no port is open here
    // With absorbance installed, unit 4 is AbsWavelength, which the move to unit 4 below relies
    // on.
    Options->HasAbsorbance = true;
    m.ResetAll();
    for (Stepper *axis : m.Units) {
        EXPECT_TRUE(axis->IsBusy());
        EXPECT_TRUE(axis->IsChanged());
        // Both flags are cleared so that what follows can only come from the single moves, not
        // from the reset that marked all six axes.
        axis->SetBusy(false);
        axis->SetChanged(false);
    }
    m.MoveAbsolute(1, 5);
    EXPECT_TRUE(m.FloPositioner()->IsBusy());
    EXPECT_FALSE(m.FloFocus()->IsChanged());
    m.MoveAbsolute(4, 5);
    EXPECT_TRUE(m.AbsWavelength()->IsBusy());
    // Unit 7 belongs to no axis, so the count stays at the two marked by the moves to units 1 and
    // 4.
    m.MoveAbsolute(7, 5);
    int busy = 0;
    for (Stepper *axis : m.Units)
        busy += axis->IsBusy();
    EXPECT_EQ(busy, 2);
}

// With no line open (testing mode) the sequence goes out as on a line, without
// the pauses that motors which answer need (those are in the link's tests).
TEST_F(StepperTest, StepperProtocol_InitialisationSequenceWithoutALineHasNoPauses)
{
    TVirtualClockScope clock;
    TRecordingMotors m;
    ASSERT_TRUE(m.Open());
    // Open succeeds in testing mode without a line behind it, so code that needs a real port has
    // to ask LineOpen and not rely on the result of Open.
    ASSERT_FALSE(m.LineOpen());
    m.InitializeUnits();
    // The frames are all addressed to unit 0 and are compared in order, including the second 40
    // after commands 2 and 1.
    const QList<QByteArray> expected = {
        B({0, 0, 0, 0, 0, 0}), B({0, 40, 3, 0, 0, 0}), B({0, 2, 0, 0, 0, 0}), B({0, 1, 0, 0, 0, 0}), B({0, 40, 3, 0, 0, 0}),
    };
    EXPECT_EQ(m.Frames, expected);
    EXPECT_TRUE(clock.Clock.Sleeps.isEmpty());
    for (Stepper *axis : m.Units) {
        EXPECT_FALSE(axis->IsBusy());
        EXPECT_FALSE(axis->IsChanged());
    }
}

TEST_F(StepperTest, StepperProtocol_WriteDelays)
{
    for (bool sleep : {true, false}) {
        TVirtualClockScope clock;
        TRecordingMotors m;
        // Set after construction, because the constructor takes these four values from the
        // settings.
        m.PreWriteTime = 3;
        m.PreWriteSleep = sleep;
        m.PostWriteTime = 2;
        m.PostWriteSleep = sleep;
        Options->Testing = false; // no port: the write itself sends nothing
        const uint32_t start = clock.Clock.TickCount();
        m.RequestPosition(1);
        // Both ways of waiting take 3 + 2 = 5 ms on the virtual clock. Only the sleeping one is
        // recorded as sleeps; the other has to pass the time without giving up the thread.
        EXPECT_EQ(clock.Clock.TickCount() - start, 5u);
        EXPECT_EQ(clock.Clock.Sleeps, (sleep ? QList<uint32_t>{3, 2} : QList<uint32_t>{}));
    }
}

TEST_F(StepperTest, StepperProtocol_TestingModeOpensNothing)
{
    TSteppingMotors m;
    m.PortName = "/dev/NoSuchTTY";
    EXPECT_TRUE(m.Open());
    EXPECT_TRUE(m.IsOpen);
    const uint8_t frame[6] = {1, 60, 0, 0, 0, 0};
    // The full length is reported although nothing is sent, so callers that check for short writes
    // see a success in testing mode.
    EXPECT_EQ(m.Write(frame, 6), 6);
    EXPECT_TRUE(m.Close());
    EXPECT_FALSE(m.IsOpen);
    EXPECT_EQ(m.PortName, "/dev/NoSuchTTY");
}

TEST_F(StepperTest, StepperAxes_Calibration)
{
    Stepper s;
    s.SetOffset(5.85);
    s.SetSlope(0.0001);
    // Steps are the calibration point plus (units - offset) / slope: 10034.62 + 0.15 / 0.0001 =
    // 11534.62. The way back from 11534 is 5.85 + 1499.38 * 0.0001 = 5.999938.
    s.SetCalibrationPoint(10034.62);
    EXPECT_NEAR(s.ToSteps(6.0), 11534.62, 1e-6);
    EXPECT_NEAR(s.ToUnits(11534), 5.999938, 1e-9);
    // Reads the result ToUnits last worked out, so it depends on the call just before; no position
    // has been set yet.
    EXPECT_NEAR(s.GetPositionInUnitsValue(), 5.999938, 1e-9);
    s.SetPosition(10034.62);
    EXPECT_NEAR(s.GetPositionInUnits(), 5.85, 1e-12);
}

TEST_F(StepperTest, StepperAxes_SixAxesByName)
{
    TSteppingMotors m;
    ASSERT_EQ(m.Units.size(), 6);
    const QList<Stepper *> byName = {m.FloPositioner(), m.FloFocus(), m.AbsPositioner(), m.AbsWavelength(), m.RayleighPositioner(), m.SchlierenBar()};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(byName[i], m.GetUnit(i)) << i;
    // FindUnit gives an axis even for -1, here the last of the six, while GetUnit gives null past
    // the end, so a caller of GetUnit has to check the result.
    EXPECT_EQ(m.FindUnit(-1), m.SchlierenBar());
    EXPECT_EQ(m.GetUnit(6), nullptr);
    EXPECT_EQ(baStepper::Instance, &m);
}

TEST_F(StepperTest, StepperAxes_InitializeOnAPortThatCannotOpen)
{
    TErrorCapture &errors = Errors;
    TVirtualClockScope clock;
    TRecordingMotors m;
    // Outside testing mode Open really tries the port. Initialize has to stop at that failure,
    // before the first frame of the sequence goes out.
    Options->Testing = false;
    m.PortName = "/dev/NoSuchTTY";
    EXPECT_FALSE(m.Initialize());
    EXPECT_TRUE(m.Frames.isEmpty());
    EXPECT_EQ(errors.Lines, QStringList{"/dev/NoSuchTTY Stepper: open failure: Invalid handle value."});
}
}

namespace {
TEST_F(StepperTest, StepperAxes_RowsOfTheStepperTable)
{
    {
        // A fresh machine has the fluorescence unit's two axes.
        TSteppingMotors fresh;
        EXPECT_EQ(fresh.FloPositioner()->GetUnitNumber(), 1);
        EXPECT_EQ(fresh.FloPositioner()->GetOffset(), 5.85);
        EXPECT_EQ(fresh.FloFocus()->GetUnitNumber(), 2);
        EXPECT_EQ(fresh.FloFocus()->GetSlope(), 1.0);
    }
    ASSERT_TRUE(Db.ExecSQL("DELETE FROM StepperData"));
    TSteppingMotors m;
    // no rows at first: every axis appended its own, with its defaults
    TXLTable *t = Db.StepperData;
    // An empty filter covers the whole table, so the count takes in the rows of all six axes.
    ASSERT_TRUE(Db.SetTableFilter(t, ""));
    EXPECT_EQ(t->RecordCount(), 6);
    Db.ClearTableFilter(t);
    Stepper *focus = m.FloFocus();
    ASSERT_GT(focus->GetID(), 0);
    ASSERT_TRUE(Db.LocateTableEntry(t, "StepperType", focus->GetID()));
    EXPECT_EQ(t->FieldByName("Slope").AsFloat(), 1.0);
    EXPECT_EQ(t->FieldByName("UnitNumber").AsInteger(), -1);
    EXPECT_EQ(t->FieldByName("StepSize").AsInteger(), 0);
    // a row with StepSize 0 reads as 50
    ASSERT_TRUE(t->Edit());
    t->FieldByName("Offset").SetAsFloat(5.85);
    t->FieldByName("Slope").SetAsFloat(0.0001);
    t->FieldByName("CalibrationPoint").SetAsFloat(10034.62);
    t->FieldByName("UnitNumber").SetAsInteger(2);
    t->FieldByName("Maximum").SetAsFloat(8000);
    ASSERT_TRUE(t->Post());
    t->Close();
    // Refills the existing axis objects in place, so the pointer taken before stays valid and
    // shows the new values. The edit is posted and the table closed first, so the values come from
    // the stored row.
    m.ReadDB();
    EXPECT_EQ(focus->GetStepSize(), 50);
    EXPECT_EQ(focus->GetOffset(), 5.85);
    EXPECT_EQ(focus->GetSlope(), 0.0001);
    EXPECT_EQ(focus->GetUnitNumber(), 2);
    EXPECT_EQ(focus->GetMaximum(), 8000.0);
    // a write edits the same row
    focus->SetCalibrationPoint(1234.5);
    EXPECT_TRUE(focus->WriteDB());
    ASSERT_TRUE(Db.SetTableFilter(t, ""));
    EXPECT_EQ(t->RecordCount(), 6);
    Db.ClearTableFilter(t);
    ASSERT_TRUE(Db.LocateTableEntry(t, "StepperType", focus->GetID()));
    EXPECT_EQ(t->FieldByName("CalibrationPoint").AsFloat(), 1234.5);
    // The 50 that stood in for 0 on reading is now in the row itself, because a write stores what
    // the axis holds.
    EXPECT_EQ(t->FieldByName("StepSize").AsInteger(), 50);
    t->Close();
    EXPECT_TRUE(Errors.Lines.isEmpty()) << qPrintable(Errors.Lines.join('\n'));
}
}

namespace {
TEST_F(StepperTest, StepperProtocol_WriteTimingComesFromTheSettings)
{
    {
        // Written before the motors are built, since their constructor reads the settings. The
        // times become whole milliseconds with the fraction dropped, 3.7 to 3, and PostWriteSleep
        // is left unwritten to show its default of false.
        TRegFrm reg;
        reg.WriteNumber(Setting::PreWriteTime, 3.7);
        reg.WriteFlag(Setting::PreWriteSleep, true);
        reg.WriteNumber(Setting::PostWriteTime, 2.0);
    }
    TSteppingMotors m;
    EXPECT_EQ(m.PreWriteTime, 3u);
    EXPECT_TRUE(m.PreWriteSleep);
    EXPECT_EQ(m.PostWriteTime, 2u);
    EXPECT_FALSE(m.PostWriteSleep);
}
}
