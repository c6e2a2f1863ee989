/*
 * Runs the program's side of the centrifuge drive's serial link against the emulated drive, over a
 * pseudo-terminal. The fixture takes testing mode off and opens the port; each test then sends
 * commands and waits in the event loop for decoded replies, which show as received flags, status
 * codes and logged lines. The emulator lives on its own thread, so its state is read and changed
 * through the harness, which blocks until that thread has done the work.
 */
#include "../instrument/InstrumentFixture.h"
#include "EmulatorHarness.h"
#include "FakeBoardMachine.h"
#include "core/Options.h"
#include "instrument/baXLComm.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {
class DriveLinkTest : public InstrumentTest
{
protected:
    TFakeBoardMachine Boards;
    void SetUp() override
    {
        InstrumentTest::SetUp();
        // This has to come before the port is opened below.
        ASSERT_TRUE(Boards.Start()); // the links are real here
        ASSERT_TRUE(Harness.Created) << qPrintable(Harness.Emulator->ErrorText());
        Drive.PortName = Harness.DrivePath();
        ASSERT_TRUE(Drive.Open());
    }
    void TearDown() override
    {
        // The port closes while the emulator and its clock still exist, as the members outlive
        // TearDown.
        Drive.Close();
        InstrumentTest::TearDown();
    }

    QByteArray EmulatorCalibration()
    {
        // Copied on the emulator's thread, so the read cannot race with a frame being received.
        return Harness.Get<QByteArray>([this] { return Harness.Emulator->Drive.Calibration; });
    }
    QByteArray CalibrationLine()
    {
        QFile f(baXLComm::CalibrationFile());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
        return f.readLine().trimmed();
    }
    // Asks for status and settings and waits for both replies.
    bool PollBoth()
    {
        // Both flags are cleared before the requests go out, so that only fresh replies can end
        // the wait.
        Drive.Actual->SetActualReceived(false);
        Drive.Desired->SetDesiredReceived(false);
        Drive.SendCommand("RX");
        Drive.SendCommand("RS");
        return QTest::qWaitFor([this] { return Drive.Actual->GetActualReceived() && Drive.Desired->GetDesiredReceived(); }, 5000);
    }

    TEmulatorHarness Harness;
    baXLComm Drive;
};

TEST_F(DriveLinkTest, ConnectSettingsStartPollStop)
{
    // connect: calibration, then the settings
    Drive.SendCommand("Z");
    Drive.SendCommand("RS");
    ASSERT_TRUE(QTest::qWaitFor([this] { return Drive.Desired->GetDesiredReceived(); }, 5000));
    EXPECT_EQ(EmulatorCalibration(), CalibrationLine());
    EXPECT_EQ(Drive.Desired->GetSpeed(), "0");
    EXPECT_EQ(Drive.Desired->GetRunTime(), "hold");

    // send settings, read them back
    Drive.Desired->SetSpeed("30000");
    Drive.Desired->SetRunTime("1:30");
    Drive.Desired->SetTemperature(4.0);
    Drive.SendCommand("SS");
    Drive.Desired->SetDesiredReceived(false);
    Drive.SendCommand("RS");
    ASSERT_TRUE(QTest::qWaitFor([this] { return Drive.Desired->GetDesiredReceived(); }, 5000));
    // The speed travels in hundreds of rpm and the temperature in tenths of a degree: 30000 gives
    // 300, 1:30 gives 00130 and 4.0 gives 040.
    EXPECT_EQ(Harness.Get<QByteArray>([this] { return Harness.Emulator->Drive.LastSettings; }), "SS30000130040XXXXX00000");
    EXPECT_EQ(Drive.Desired->GetSpeed(), "30000");
    EXPECT_EQ(Drive.Desired->GetRunTime(), "01:30");
    EXPECT_EQ(Drive.Desired->GetTemperature(), "040");

    // start and poll until the rotor is at speed
    Drive.SendCommand("CL");
    // Each pass asks again and gives the reply 50 ms to arrive. At the harness's ramp of 100000
    // rpm per second, 30000 rpm takes about 0.3 s, far inside the limit.
    bool atSpeed = QTest::qWaitFor([this] {
        Drive.SendCommand("RX");
        QTest::qWait(50);
        return Drive.Actual->GetStatusCode() == 2;
    }, 10000);
    ASSERT_TRUE(atSpeed);
    EXPECT_EQ(Drive.Actual->GetSpeed(), "30000");
    EXPECT_NE(Drive.Actual->GetOmega2T(), "XXXXX");

    // stop and poll until at rest
    Drive.SendCommand("CX");
    bool atRest = QTest::qWaitFor([this] {
        Drive.SendCommand("RX");
        QTest::qWait(50);
        return Drive.Actual->GetStatusCode() == 1;
    }, 10000);
    ASSERT_TRUE(atRest);
    EXPECT_EQ(Drive.Actual->GetSpeed(), "0");

    const QList<QByteArray> bodies = Harness.Get<QList<QByteArray>>([this] { return Harness.Emulator->Drive.ReceivedBodies; });
    // The start command CL reaches the drive with an A added, while CX arrives as it was given.
    EXPECT_TRUE(bodies.contains("CLA"));
    EXPECT_TRUE(bodies.contains("CX"));
    EXPECT_EQ(Harness.Get<int>([this] { return Harness.Emulator->Drive.ChecksumErrors; }), 0);
    EXPECT_TRUE(Errors.Lines.isEmpty()) << qPrintable(Errors.Lines.join('\n'));
}

TEST_F(DriveLinkTest, InjectedFaultsLoseNoGoodFrame)
{
    const QString prefix = "Machine: Error Decoding Input Message: ";
    struct Case {
        const char *Fault;
        // Empty where the fault must be absorbed without a logged line.
        QString Line; // logged once per reply
    };
    const QList<Case> cases = {
        {"badsum", prefix + "Incorrect check sum."},
        {"short", prefix + "Invalid input message length."},
        {"stray", ""},
        {"split", ""},
        {"join", ""},
    };
    for (const Case &c : cases) {
        // Control returns once the emulator has taken the fault, so it already applies to the
        // first poll.
        Harness.Control(QString("drive fault %1 on").arg(c.Fault));
        Errors.Lines.clear();
        for (int round = 0; round < 3; ++round)
            ASSERT_TRUE(PollBoth()) << c.Fault << " round " << round;
        QTest::qWait(100); // anything late would show now
        QStringList expected;
        // Three rounds of two replies each, status and settings, make six lines.
        if (!c.Line.isEmpty())
            for (int i = 0; i < 6; ++i)
                expected << c.Line;
        EXPECT_EQ(Errors.Lines, expected) << c.Fault;
        Harness.Control(QString("drive fault %1 off").arg(c.Fault));
    }
    // all at once
    for (const char *f : {"badsum", "short", "stray", "split", "join"})
        Harness.Control(QString("drive fault %1 on").arg(f));
    // With the faults combined only the arrival of both replies is checked, not what is logged.
    for (int round = 0; round < 3; ++round)
        ASSERT_TRUE(PollBoth()) << "all faults, round " << round;
}

TEST_F(DriveLinkTest, SilenceChangesNothing)
{
    ASSERT_TRUE(PollBoth());
    Harness.Control("drive fault silent on");
    Drive.Actual->SetActualReceived(false);
    Drive.SendCommand("RX");
    QTest::qWait(200);
    EXPECT_FALSE(Drive.Actual->GetActualReceived());
    Harness.Control("drive fault silent off");
    // The link recovers without being reopened, and the unanswered request leaves nothing in the
    // log.
    ASSERT_TRUE(PollBoth());
    EXPECT_TRUE(Errors.Lines.isEmpty()) << qPrintable(Errors.Lines.join('\n'));
}

TEST_F(DriveLinkTest, FramesTheDriveSendsUnasked)
{
    // Emptied first, so that a calibration found later can only be the program's answer to the
    // drive's RC.
    Harness.Run([this] { Harness.Emulator->Drive.Calibration.clear(); });
    Harness.Control("drive send RC");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !EmulatorCalibration().isEmpty(); }, 5000));
    EXPECT_EQ(EmulatorCalibration(), CalibrationLine());

    Harness.Control("drive send E07");
    Harness.Control("drive send D99");
    ASSERT_TRUE(QTest::qWaitFor([this] { return Drive.Shutdown; }, 5000));
    // The comparison covers the order too: the shutdown line comes after those for both frames.
    EXPECT_EQ(Errors.Lines, (QStringList{"Machine: Incident ranging failure.",
                                         "Machine: Error Decoding Input Message: Drive DATA not supported.",
                                         "Machine: XL shutdown condition occurred"}));
    // a status letter the program does not know is ignored
    Harness.Control("drive send SXX00000000200XXXXX00");
    // Nothing signals an ignored frame, so a fixed wait gives it time to arrive.
    QTest::qWait(100);
    EXPECT_FALSE(Drive.Actual->GetActualReceived());
}

TEST_F(DriveLinkTest, CloseAndReopen)
{
    ASSERT_TRUE(PollBoth());
    EXPECT_TRUE(Drive.Close());
    EXPECT_FALSE(Drive.IsOpen);
    // The harness's clock records sleeps instead of waiting, so this also shows that opening and
    // polling did not sleep.
    EXPECT_EQ(Harness.Clock.Sleeps, QList<uint32_t>{250});
    ASSERT_TRUE(Drive.Open());
    ASSERT_TRUE(PollBoth());
}
}
