#include "../instrument/InstrumentFixture.h"
#include "EmulatorHarness.h"
#include "FakeBoardMachine.h"
#include "core/Notices.h"
#include "instrument/Machine.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// The real clock, whose sleeps go into the line's record between the frames.
class TLineClock : public TRealClock
{
public:
    QStringList *Line = nullptr;

protected:
    void DoSleep(uint32_t ms) override
    {
        Line->append(QStringLiteral("sleep %1").arg(ms));
        TRealClock::DoSleep(ms);
    }
};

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
        Clock.Line = &Line;
        TClock::Install(&Clock);
        baXLComm::WriteObserver = [this](const QByteArray &frame) { Line << QString::fromLatin1(frame.mid(1, frame.size() - 4)); };
        M = std::make_unique<TMachine>();
        M->PortName = Harness.DrivePath();
        ::Notices::ClientHook = [this](const QString &n) { Notices << n; };
        Errors.Lines.clear(); // the gauge has no rows in a fresh database
    }
    void TearDown() override
    {
        ::Notices::ClientHook = nullptr;
        M.reset();
        baXLComm::WriteObserver = nullptr;
        TClock::Install(nullptr);
        InstrumentTest::TearDown();
    }
    // Where the first frame that starts so is in the line (its size if none).
    qsizetype FirstFrame(const QString &start) const
    {
        qsizetype at = 0;
        while (at < Line.size() && !Line[at].startsWith(start))
            ++at;
        return at;
    }
    // The milliseconds the program slept after it wrote the first frame that
    // starts so, before its next frame; -1 when there is no next frame.
    int SleptAfter(const QString &start) const
    {
        qsizetype at = FirstFrame(start);
        int slept = 0;
        for (++at; at < Line.size(); ++at) {
            if (!Line[at].startsWith(QLatin1String("sleep ")))
                return slept;
            slept += Line[at].mid(6).toInt();
        }
        return -1;
    }
    bool PollUntil(int statusCode)
    {
        return QTest::qWaitFor([this, statusCode] {
            M->SendCommand("RX");
            QTest::qWait(50);
            return M->Actual->GetStatusCode() == statusCode;
        }, 10000);
    }
    TEmulatorHarness Harness;
    TLineClock Clock;
    std::unique_ptr<TMachine> M;
    QStringList Notices;
    // Every frame's body as the program wrote it, and its sleeps between them.
    QStringList Line;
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
    // the line gaps the drive needs, as the program waits them (the emulator's
    // thread may read a frame late under load): the next frame at least
    // 100 ms after SS and after CX, and CL after the settings
    EXPECT_GE(SleptAfter("SS"), 100) << qPrintable(Line.join(' '));
    EXPECT_GE(SleptAfter("CX"), 100) << qPrintable(Line.join(' '));
    EXPECT_LT(FirstFrame("SS"), FirstFrame("CL"));
    EXPECT_LT(FirstFrame("CL"), Line.size());
    const QList<QByteArray> bodies = Harness.Get<QList<QByteArray>>([this] { return Harness.Emulator->Drive.ReceivedBodies; });
    EXPECT_TRUE(bodies.contains("CX"));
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
