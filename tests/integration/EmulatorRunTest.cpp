// The first step of a method with testing mode off: the drive and the
// stepping motors are the emulator's, the board is the fake one (its timing
// channel carries the rotor's pulses at the drive's speed, the gauge reads a
// good vacuum, the laser's lines read locked and no error). The window's
// timers run in real time; its fixed waits cost nothing.
#include "../instrument/TimingFixture.h"
#include "EmulatorHarness.h"
#include "RunFixture.h"

#include "core/Options.h"
#include "instrument/Machine.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "platform/FakeBoardLibrary.h"
#include "run/Runlog.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Steps.h"

#include <QTest>
#include <cmath>

namespace {

class EmulatorRun : public RunFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Harness.Created) << qPrintable(Harness.Emulator->ErrorText());
        OpenDatabase();
        // Nothing to scan: the step ends with its delay.
        AddSetupAndMethod({{3000, 2, 0, 1}, {3000, 2, 0, 1}}, true, false, false);
        Exec("UPDATE COMPorts SET CentrifugeCOM = ?, StepperCOM = ?", {Harness.DrivePath(), Harness.StepperPath()});
        const QList<QPair<int, int>> types{{TFakeBoardLibrary::FastADType, 3},
                                           {TFakeBoardLibrary::CounterType, 4},
                                           {TFakeBoardLibrary::DigitalType, 11}};
        for (const auto &[type, function] : types)
            Exec("INSERT INTO Boards (BoardID, String, BoardFunction) VALUES (?, ?, ?)",
                 {type, QStringLiteral("Board %1").arg(type), function});
        TFakeBoardLibrary &fake = Fake.Library;
        fake.Boards = {{0, TFakeBoardLibrary::CounterType},
                       {1, TFakeBoardLibrary::FastADType},
                       {2, TFakeBoardLibrary::DigitalType}};
        // The gauge at 2 V: a few microns.
        uint16_t count = 2048;
        fake.VoltsToCount(0, 1, 2.0f, count);
        fake.AnalogInputs[{0, 4}] = count;
        // One Hall pulse a revolution on the timing channel at the drive's speed.
        fake.Generator = [](uint16_t *s, int32_t n, int32_t &rate) {
            const int rpm = Machine ? Machine->GetActualSpeed() : 0;
            const double spacing = rpm > 0 ? rate * 60.0 / rpm : 0.0;
            const int width = std::max(8, int(spacing * 14 / 360));
            for (int32_t i = 0; i < n; ++i)
                s[i] = i % 4 != 0 ? 2048 : rpm > 0 ? PulseSample(i / 4, spacing * 0.3, spacing, width) : 2047;
        };
        ScriptPrompt();
        RecordFrames();
        Form = std::make_unique<TMainForm>();
        AddAxes();
        ASSERT_FALSE(Options->Testing);
        Form->FormActivate();
    }
    void TearDown() override { TearDownWindow(); }

    bool WaitFor(const std::function<bool()> &done, int ms) { return QTest::qWaitFor(done, ms); }

    TEmulatorHarness Harness;
    TFakeBoardScope Fake;
};

TEST_F(EmulatorRun, TheFirstStepRunsToItsEnd)
{
    ASSERT_TRUE(WaitFor([this] { return !Form->Services->StartUpPending && !Form->Services->MachineStartPending; }, 30000));
    ASSERT_TRUE(Machine->CommunicationsOK());
    Form->StartBtnClick();
    ASSERT_TRUE(Experiment->ExperimentStarted);
    EXPECT_FALSE(Form->State.TakeScans);
    ASSERT_TRUE(WaitFor([] { return Steps->Current == 1; }, 60000))
        << "speed " << Machine->GetActualSpeed() << " vacuum " << Machine->VacuumText.toStdString();
    QStringList notes;
    for (int i = 0; i < Notes->PendingCount(); ++i)
        notes << Notes->PendingText(i);
    EXPECT_TRUE(notes.contains(QStringLiteral("Method step: 2 Rpm: 3000 Temp: 20"))) << notes.join(" | ").toStdString();
    EXPECT_TRUE(RunLog->EventCodes.contains(27));
    EXPECT_TRUE(RunLog->EventCodes.contains(21));
    // The drive: the settings with the step's speed and temperature, then the start.
    const QByteArray settings = Harness.Get<QByteArray>([this] { return Harness.Emulator->Drive.LastSettings; });
    EXPECT_TRUE(settings.startsWith("SS030")) << settings.toStdString();
    const QList<QByteArray> bodies =
        Harness.Get<QList<QByteArray>>([this] { return Harness.Emulator->Drive.ReceivedBodies; });
    const auto at = [&bodies](const char *start) {
        for (int i = 0; i < bodies.size(); ++i)
            if (bodies[i].startsWith(start))
                return i;
        return -1;
    };
    EXPECT_GE(at("CL"), 0);
    EXPECT_GE(at("RX"), 0);
    EXPECT_GE(at("RS"), 0);
    // The stepping motors: reset, renumbered, and the focus moved to its
    // calibration point (unit 2, command 20) at the machine start.
    const int32_t focus = Stepper::ToMicrosteps(500);
    const auto frame = [](const QByteArray &f) { return qMakePair(int(uint8_t(f[0])), int(uint8_t(f[1]))); };
    bool reset = false, moved = false;
    for (const QByteArray &f : StepperFrames) {
        if (f.size() != 6)
            continue;
        reset = reset || frame(f) == qMakePair(0, 0);
        const int32_t data = int32_t(uint8_t(f[2])) | int32_t(uint8_t(f[3])) << 8 | int32_t(uint8_t(f[4])) << 16 |
                             int32_t(uint8_t(f[5])) << 24;
        moved = moved || (frame(f) == qMakePair(2, 20) && data == focus);
    }
    EXPECT_TRUE(reset);
    EXPECT_TRUE(moved);
}

} // namespace
