/*
 * Drives two stepper axes through TSteppingMotors over a port whose other end is an emulator, and
 * checks positions, busy states, sent frames and logged errors. Each test first homes both axes,
 * then issues moves or position requests and runs the event loop until the axis is no longer busy.
 * Faults are switched on in the emulator by text commands, to show which replies survive a
 * disturbed line and how an axis recovers from a lost one.
 */
#include "../instrument/InstrumentFixture.h"
#include "EmulatorHarness.h"
#include "FakeBoardMachine.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {
class StepperLinkTest : public InstrumentTest
{
protected:
    TFakeBoardMachine Boards;
    void SetUp() override
    {
        InstrumentTest::SetUp();
        ASSERT_TRUE(Boards.Start()); // the links are real here
        ASSERT_TRUE(Harness.Created) << qPrintable(Harness.Emulator->ErrorText());
        Motors = std::make_unique<TSteppingMotors>();
        Motors->PortName = Harness.StepperPath();
    }
    void TearDown() override
    {
        // The motors go first, while the harness with the other end of their port still exists; as
        // a member it is destroyed only after TearDown.
        Motors.reset();
        InstrumentTest::TearDown();
    }
    bool Idle(Stepper *axis, int ms = 5000)
    {
        // qWaitFor keeps the event loop running, so replies can be handled during the wait; false
        // means the axis was still busy after ms.
        return QTest::qWaitFor([axis] { return !axis->IsBusy(); }, ms);
    }
    // Initialises and waits for the homing replies.
    void InitializeAndHome()
    {
        ASSERT_TRUE(Motors->Initialize());
        // The whole list is compared, so a pause added, dropped or moved in the initialisation
        // fails here.
        EXPECT_EQ(Harness.Clock.Sleeps, (QList<uint32_t>{1000, 1000, 3000, 500}));
        Stepper *pos = Motors->FloPositioner();
        Stepper *focus = Motors->FloFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return pos->GetUnitNumber() == 1 && focus->GetUnitNumber() == 2 && pos->GetPosition() == 0.0
                && focus->GetPosition() == 0.0 && pos->IsChanged() && focus->IsChanged();
        }, 5000));
    }

    TEmulatorHarness Harness;
    std::unique_ptr<TSteppingMotors> Motors;
};

TEST_F(StepperLinkTest, InitialiseHomeMoveAndRead)
{
    InitializeAndHome();
    Stepper *pos = Motors->FloPositioner();
    Stepper *focus = Motors->FloFocus();
    ASSERT_TRUE(Motors->MoveAbsolute(1, 1000));
    EXPECT_TRUE(pos->IsBusy());
    ASSERT_TRUE(Idle(pos));
    // 64 steps are 6.35 micrometres, so 1000 steps give 99.21875, reported rounded as 99.22.
    EXPECT_NEAR(pos->GetPosition(), 99.22, 1e-9);

    ASSERT_TRUE(Motors->MoveRelative(2, -64));
    ASSERT_TRUE(Idle(focus));
    EXPECT_NEAR(focus->GetPosition(), -6.35, 1e-9);

    Motors->RequestPosition(1);
    EXPECT_TRUE(pos->IsBusy());
    ASSERT_TRUE(Idle(pos));
    EXPECT_NEAR(pos->GetPosition(), 99.22, 1e-9);

    const QList<QByteArray> frames = Harness.Get<QList<QByteArray>>([this] { return Harness.Emulator->Steppers.ReceivedFrames; });
    // Five frames come from the initialisation, then two moves and one position request.
    ASSERT_EQ(frames.size(), 8);
    EXPECT_EQ(frames[0], QByteArray(6, '\0'));
    // Unit 1, the command byte, then 1000 (0x3E8) as four bytes, lowest first. The explicit length
    // keeps the zero bytes, at which a plain string would end.
    EXPECT_EQ(frames[5], QByteArray("\x01\x14\xe8\x03\x00\x00", 6));
    // -64 in two's complement is 0xFFFFFFC0, so the sign fills the upper bytes.
    EXPECT_EQ(frames[6], QByteArray("\x02\x15\xc0\xff\xff\xff", 6));
    EXPECT_TRUE(Errors.Lines.isEmpty()) << qPrintable(Errors.Lines.join('\n'));
}

TEST_F(StepperLinkTest, SplitRepliesAndStrayBytesLoseNothing)
{
    InitializeAndHome();
    Stepper *pos = Motors->FloPositioner();
    Stepper *focus = Motors->FloFocus();
    for (const char *fault : {"split", "stray"}) {
        Harness.Control(QString("stepper fault %1 on").arg(fault));
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE(Motors->MoveAbsolute(1, 64 * i));
            // Sent before the first axis is waited for, so both replies are outstanding together.
            // In the second pass i = 1 takes the axes back from 192 and -768 steps, so an old
            // position cannot pass for the new one.
            ASSERT_TRUE(Motors->MoveAbsolute(2, -256 * i));
            ASSERT_TRUE(Idle(pos)) << fault << " " << i;
            ASSERT_TRUE(Idle(focus)) << fault << " " << i;
            EXPECT_NEAR(pos->GetPosition(), 6.35 * i, 1e-9) << fault;
            EXPECT_EQ(focus->GetPosition(), baStepper::ToMicrometers(-256 * i)) << fault;
            Motors->RequestPosition(1);
            Motors->RequestPosition(2);
            ASSERT_TRUE(Idle(pos) && Idle(focus)) << fault;
        }
        Harness.Control(QString("stepper fault %1 off").arg(fault));
    }
    EXPECT_TRUE(Errors.Lines.isEmpty()) << qPrintable(Errors.Lines.join('\n'));
}

TEST_F(StepperLinkTest, SilenceAndControllerErrors)
{
    InitializeAndHome();
    Stepper *pos = Motors->FloPositioner();
    Harness.Control("stepper fault silent on");
    ASSERT_TRUE(Motors->MoveAbsolute(1, 500));
    EXPECT_FALSE(Idle(pos, 300)); // the reply is lost: the axis stays busy
    Harness.Control("stepper fault silent off");
    Motors->RequestPosition(1);
    ASSERT_TRUE(Idle(pos));
    // The emulator carried out the move and only its reply was lost, so a position request is
    // enough to bring the axis up to date.
    EXPECT_NEAR(pos->GetPosition(), baStepper::ToMicrometers(500), 1e-9);

    Harness.Control("stepper fault error on");
    ASSERT_TRUE(Motors->MoveAbsolute(1, 2000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Errors.Lines.isEmpty(); }, 5000));
    EXPECT_EQ(Errors.Lines, QStringList{"Stepper #: 1 error #: 5"});
    // An error reply does not end the busy state; the position request below does, and it still
    // gives 500 steps because the refused move changed nothing.
    EXPECT_TRUE(pos->IsBusy());
    Motors->RequestPosition(1);
    ASSERT_TRUE(Idle(pos));
    EXPECT_NEAR(pos->GetPosition(), baStepper::ToMicrometers(500), 1e-9);
}
}

namespace {
TEST_F(StepperLinkTest, ABusyMainThreadIsNotSilenceOnTheLine)
{
    InitializeAndHome();
    Stepper *pos = Motors->FloPositioner();
    Harness.Run([this] { Harness.Emulator->Steppers.SplitMs = 60; });
    Harness.Control("stepper fault split on");

    // the first 4 bytes are read, then the main thread is busy while the rest comes
    Motors->RequestPosition(1);
    // Runs the event loop just long enough for the first part; msleep then blocks it well past the
    // 60 ms split, so the rest is already waiting when the loop resumes.
    QTest::qWait(15);
    QThread::msleep(300);
    ASSERT_TRUE(Idle(pos, 2000));
    EXPECT_EQ(pos->GetPosition(), 0.0);

    // a split with the main thread idle is a gap on the line: the reply is
    // lost, and its last bytes begin no reply
    Harness.Run([this] { Harness.Emulator->Steppers.SplitMs = 600; });
    Motors->RequestPosition(1);
    // 1200 ms outlasts the 600 ms split, so the late bytes arrive within this wait and not during
    // the next request.
    EXPECT_FALSE(Idle(pos, 1200));
    Harness.Control("stepper fault split off");
    Motors->RequestPosition(1);
    ASSERT_TRUE(Idle(pos));

    // a stray byte and the reply after it, read at once by a busy main thread
    Harness.Control("stepper fault stray on");
    ASSERT_TRUE(Motors->MoveAbsolute(1, 640));
    QThread::msleep(300);
    ASSERT_TRUE(Idle(pos));
    EXPECT_EQ(pos->GetPosition(), baStepper::ToMicrometers(640));
    Harness.Control("stepper fault stray off");
    // Covers the lost reply above too: giving up on an incomplete reply logs no error.
    EXPECT_TRUE(Errors.Lines.isEmpty()) << qPrintable(Errors.Lines.join('\n'));
}
}
