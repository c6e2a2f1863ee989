#include "../instrument/InstrumentFixture.h"
#include "EmulatorHarness.h"
#include "FakeBoardMachine.h"
#include "core/Notices.h"
#include "instrument/Machine.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// The drive model over the emulator, with the real clock: its waits are real.
class MachineLinkTest : public InstrumentTest
{
protected:
    TFakeBoardMachine Boards;
    void SetUp() override
    {
        InstrumentTest::SetUp();
        ASSERT_TRUE(Boards.Start()); // the links are real here
        ASSERT_TRUE(Harness.Created) << qPrintable(Harness.Emulator->ErrorText());
        TClock::Install(nullptr);
        M = std::make_unique<TMachine>();
        M->PortName = Harness.DrivePath();
        ::Notices::ClientHook = [this](const QString &n) { Notices << n; };
        Errors.Lines.clear(); // the gauge has no rows in a fresh database
    }
    void TearDown() override
    {
        ::Notices::ClientHook = nullptr;
        M.reset();
        InstrumentTest::TearDown();
    }
    bool PollUntil(int statusCode)
    {
        return QTest::qWaitFor([this, statusCode] {
            M->SendCommand("RX");
            QTest::qWait(50);
            return M->Actual->GetStatusCode() == statusCode;
        }, 10000);
    }
    // When the emulator received the first body that starts so.
    double ReceivedAt(const QByteArray &start)
    {
        return Harness.Get<double>([this, start] {
            const TDriveEmulator &d = Harness.Emulator->Drive;
            for (int i = 0; i < d.ReceivedBodies.size(); ++i)
                if (d.ReceivedBodies[i].startsWith(start))
                    return d.ReceivedTimes[i];
            return -1.0;
        });
    }

    TEmulatorHarness Harness;
    std::unique_ptr<TMachine> M;
    QStringList Notices;
};

TEST_F(MachineLinkTest, OpenSetSpeedStartAndStop)
{
    ASSERT_TRUE(M->OpenPort());
    ASSERT_TRUE(QTest::qWaitFor([this] { return M->Desired->GetDesiredReceived(); }, 5000));
    EXPECT_FALSE(Harness.Get<QByteArray>([this] { return Harness.Emulator->Drive.Calibration; }).isEmpty());

    M->RequestedTemperature = "20";
    M->SetSpeed(20000);
    EXPECT_TRUE(M->Start());
    ASSERT_TRUE(PollUntil(2));
    EXPECT_EQ(M->GetActualSpeed(), 20000);
    EXPECT_TRUE(M->CommunicationsOK());
    EXPECT_TRUE(M->Stop());
    M->SendCommand("RX");
    ASSERT_TRUE(PollUntil(1));
    EXPECT_EQ(M->GetActualSpeed(), 0);

    EXPECT_EQ(Harness.Get<QByteArray>([this] { return Harness.Emulator->Drive.LastSettings; }), "SS200HHHHH200XXXXX00000");
    // the line gaps the drive needs: CL at least 100 ms after the settings, and
    // the next frame at least 100 ms after SS and after CX
    const double ss = ReceivedAt("SS"), cl = ReceivedAt("CLA"), cx = ReceivedAt("CX");
    ASSERT_GE(ss, 0);
    EXPECT_GE(cl - ss, 0.095);
    const QList<QByteArray> bodies = Harness.Get<QList<QByteArray>>([this] { return Harness.Emulator->Drive.ReceivedBodies; });
    const QList<double> times = Harness.Get<QList<double>>([this] { return Harness.Emulator->Drive.ReceivedTimes; });
    const int cxAt = int(bodies.indexOf("CX"));
    ASSERT_GE(cxAt, 0);
    ASSERT_LT(cxAt + 1, bodies.size());
    EXPECT_GE(times[cxAt + 1] - cx, 0.095);
    EXPECT_EQ(Notices, (QStringList{"<Machine,Settings Sent>", "<Machine,Start Machine>", "<Machine,Stop Machine>"}));
    EXPECT_TRUE(Errors.Lines.isEmpty()) << qPrintable(Errors.Lines.join('\n'));
}
}

#include "instrument/COMPorts.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"

namespace {
TEST_F(MachineLinkTest, OpenAllOpensBothLinksFromTheStoredNames)
{
    TFastClock fast; // the stepper start-up pauses cost nothing here
    TClock::Install(&fast);
    TSteppingMotors motors;
    SteppingMotors = &motors;
    Machine = M.get();
    {
        TCOMPorts ports;
        ports.ChangeCentrifugePort(Harness.DrivePath());
        ports.ChangeStepperPort(Harness.StepperPath());
        M->PortName.clear();
        motors.PortName.clear();
        EXPECT_TRUE(ports.OpenAll());
        EXPECT_EQ(M->PortName, Harness.DrivePath());
        EXPECT_TRUE(M->IsOpen);
        EXPECT_TRUE(motors.IsOpen);
        EXPECT_EQ(fast.Sleeps, (QList<uint32_t>{1000, 1000, 3000, 500}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return M->Desired->GetDesiredReceived() && motors.FloFocus()->GetUnitNumber() == 2; }, 5000));
        ports.CloseAll();
        EXPECT_FALSE(M->IsOpen);
        EXPECT_FALSE(motors.IsOpen);
    }
    TClock::Install(nullptr);
    Machine = nullptr;
    SteppingMotors = nullptr;
    EXPECT_TRUE(Errors.Lines.isEmpty()) << qPrintable(Errors.Lines.join('\n'));
}
}
