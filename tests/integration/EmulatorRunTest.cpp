// Methods with testing mode off: the drive and the stepping motors are the
// emulator's, the board is the fake one (its blocks come from the signal
// simulator's model at the drive's speed, the gauge reads a good vacuum, the
// laser's lines read locked and no error). Run control's
// timers run in real time; its fixed waits cost nothing.
#include "../instrument/TimingFixture.h"
#include "EmulatorHarness.h"
#include "RunFixture.h"
#include "instrument/Adboard.h"
#include "support/ErrorLogWatch.h"

#include "core/Options.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "platform/FakeBoardLibrary.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Runlog.h"
#include "setup/Samples.h"
#include "setup/Steps.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTest>
#include <cmath>

namespace {

class EmulatorRun : public RunFixture
{
protected:
    // A fresh machine with the fake's three boards: its own hardware map
    // takes testing mode off. Nothing to scan: each step ends with its delay
    // (EmulatorPass: one short pass of one cell).
    void SetUp() override
    {
        ASSERT_TRUE(Instrument.Created) << qPrintable(Instrument.Emulator->ErrorText());
        OpenDatabase();
        if (ScanOneCell) {
            // One step of one scan of hole 2 alone, a short channel (6.0 to
            // 6.2 cm) at a coarse increment: a point takes the increment's
            // microns in milliseconds.
            AddSetupAndMethod({{3000, 0, 0, 1}}, true, false, true);
            Exec("UPDATE Detectors SET DoScan = 0 WHERE CellID <> 2");
            Exec("UPDATE Channels SET Bottom = 6.2 WHERE CellTypeID = 20");
            Exec("UPDATE DefaultRadialIncrement SET RadialIncrement = 250");
            Exec("UPDATE ExperimentalRadialIncrement SET RadialIncrement = 250");
        } else {
            AddSetupAndMethod({{3000, 2, 0, 1}, {3000, 2, 0, 1}}, true, false, false);
        }
        Exec("UPDATE COMPorts SET CentrifugeCOM = ?, StepperCOM = ?", {Instrument.DrivePath(), Instrument.StepperPath()});
        // The laser's warm-up is the virtual clock's, which these real-time timers hardly move.
        Exec("UPDATE LightSources SET WarmupTime = 0");
        TFakeBoardLibrary &fake = Fake.Library;
        fake.Boards = {{0, TFakeBoardLibrary::FastADType},
                       {1, TFakeBoardLibrary::CounterType},
                       {2, TFakeBoardLibrary::DigitalType}};
        // The gauge at 2 V: a few microns.
        uint16_t count = 2048;
        fake.VoltsToCount(0, 1, 2.0f, count);
        fake.AnalogInputs[{1, 1}] = count; // the gauge on the counter/timer board
        // Blocks drawn from the simulator's model at the drive's speed: the
        // timing pulses and the windows of the cells under the positioner.
        fake.Generator = [](uint16_t *s, int32_t n, int32_t &rate) {
            if (!ProgramSignalSimulator() || !ProgramSignalSimulator()->DrawBlock(s, n, rate))
                std::fill(s, s + n, uint16_t(2048));
        };
        ScriptPrompt();
        RecordFrames();
        MakeRun();
        ASSERT_FALSE(Options->Testing);
    }
    void TearDown() override { TearDownWindow(); }

    bool WaitFor(const std::function<bool()> &done, int ms) { return QTest::qWaitFor(done, ms); }

    TEmulatorHarness Instrument;
    TFakeBoardScope Fake;
    bool ScanOneCell = false;
};

class EmulatorPass : public EmulatorRun
{
protected:
    EmulatorPass() { ScanOneCell = true; }
};

// The start-up's fixed waits pass at once, but the tick count moves on by
// them as by real waits.
class EmulatorStartUp : public EmulatorRun
{
protected:
    EmulatorStartUp() { Instrument.Clock.SleepsPassTime = true; }
};

TEST_F(EmulatorRun, TheFirstStepRunsToItsEnd)
{
    ASSERT_TRUE(WaitFor([this] { return !Services->StartUpPending && !Services->MachineStartPending; }, 30000));
    ASSERT_TRUE(Machine->CommunicationsOK());
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Run->State.ExperimentStarted);
    EXPECT_FALSE(Run->State.TakeScans);
    ASSERT_TRUE(WaitFor([] { return Steps->Current == 1; }, 60000))
        << "speed " << Machine->GetActualSpeed() << " vacuum " << Machine->VacuumText.toStdString() << " rpm "
        << TheRotorTiming->Rpm << " " << LastShown();
    // What the run noted and logged: stored within seconds, the rest buffered.
    Notes->WriteDB();
    Services->Context.RunLog->WriteDB();
    QStringList notes;
    QList<int> events;
    QSqlQuery q(Db->Mdb());
    q.prepare("SELECT Note FROM ExperimentNotes WHERE ExperimentNumber = ?");
    q.addBindValue(Experiment->GetExperimentID());
    ASSERT_TRUE(q.exec());
    while (q.next())
        notes << q.value(0).toString();
    q.prepare("SELECT NotesType FROM RunLog WHERE ExperimentNumber = ?");
    q.addBindValue(Experiment->GetExperimentID());
    ASSERT_TRUE(q.exec());
    while (q.next())
        events << q.value(0).toInt();
    EXPECT_TRUE(notes.contains(QStringLiteral("Method step: 2 Rpm: 3000 Temp: 20"))) << notes.join(" | ").toStdString();
    EXPECT_TRUE(events.contains(27));
    EXPECT_TRUE(events.contains(21));
    // The drive: the settings with the step's speed and temperature, then the start.
    const QByteArray settings = Instrument.Get<QByteArray>([this] { return Instrument.Emulator->Drive.LastSettings; });
    EXPECT_TRUE(settings.startsWith("SS030")) << settings.toStdString();
    const QList<QByteArray> bodies =
        Instrument.Get<QList<QByteArray>>([this] { return Instrument.Emulator->Drive.ReceivedBodies; });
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

// The machine start's waits (the steppers' initialisation, the focus move)
// come between the drive's first status and the polling: they are no silence
// of the drive, which answers every poll.
TEST_F(EmulatorStartUp, TheStartUpsWaitsAreNoSilenceOfTheDrive)
{
    QStringList errors;
    TErrorLogWatch watch(errors);
    ASSERT_TRUE(WaitFor([this] { return !Services->StartUpPending && !Services->MachineStartPending; }, 30000));
    // The steppers' initialisation waited once, on their open line, and the focus move.
    const QList<uint32_t> pauses{1000, 1000, 3000, 500};
    int initialisations = 0;
    for (auto it = Instrument.Clock.Sleeps.begin();
         (it = std::search(it, Instrument.Clock.Sleeps.end(), pauses.begin(), pauses.end())) != Instrument.Clock.Sleeps.end();
         ++it)
        ++initialisations;
    EXPECT_EQ(initialisations, 1);
    ASSERT_GE(Instrument.Clock.Sleeps.size(), 5);
    // The lens's 3 s to its calibration point, after the steppers' initialisation.
    const auto initialised = std::search(Instrument.Clock.Sleeps.begin(), Instrument.Clock.Sleeps.end(),
                                         pauses.begin(), pauses.end());
    EXPECT_NE(std::find(initialised + pauses.size(), Instrument.Clock.Sleeps.end(), 3000u), Instrument.Clock.Sleeps.end())
        << "the focus move did not wait on the open line";
    // Two polling ticks after the hand-over.
    const qsizetype polled = DriveFrames.size();
    const auto polls = [&] {
        int n = 0;
        for (qsizetype i = polled; i < DriveFrames.size(); ++i)
            n += DriveFrames[i].mid(1, 2) == "RX" || DriveFrames[i].mid(1, 2) == "RS";
        return n;
    };
    ASSERT_TRUE(WaitFor([&] { return polls() >= 2; }, 15000));
    EXPECT_EQ(errors.filter(QStringLiteral("No reply from the centrifuge drive")).size(), 0) << errors.join(" | ").toStdString();
    EXPECT_TRUE(Machine->Connected());
}

// A real pass: the photomultiplier, gain and laser driven through the fake
// board, the positioner through the emulator, each point read from a block
// of the fake board. The file holds the channel's profile: dark at the top of
// the channel, the dye's signal from its meniscus (6.03 cm) down.
TEST_F(EmulatorPass, APassRecordsTheChannelsProfile)
{
    ASSERT_TRUE(WaitFor([this] { return !Services->StartUpPending && !Services->MachineStartPending; }, 30000));
    // The operator's description of hole 2's sample: a dye the model lights.
    ASSERT_NE(Services->Context.TheSamples, nullptr);
    Sample *described = Services->Context.TheSamples->Find(1, 0);
    ASSERT_NE(described, nullptr);
    described->AddComponent(QStringLiteral("500"), QStringLiteral("nM"), QStringLiteral("1000"), QStringLiteral("Dye"));
    // The fastest drive polling the operator can set (Display updates): each
    // tick is a real-time step of the start.
    Watch->UpdateTimer->setInterval(1000);
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Run->State.TakeScans);
    // The run's folder (the record made at the protocol's end starts from the user's).
    const QDir data(Experiment->GetDataPath());
    const QString file = data.filePath(QStringLiteral("A00001.FI2"));
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(file); }, 60000))
        << "speed " << Machine->GetActualSpeed() << " " << LastShown();
    EXPECT_FALSE(Options->Testing);
    EXPECT_EQ(data.entryList({QStringLiteral("*.FI*")}, QDir::Files), QStringList{QStringLiteral("A00001.FI2")});

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QList<QPair<double, double>> rows;
    const QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_EQ(fields.size(), 3) << lines[i].toStdString();
        rows << qMakePair(fields[0].toDouble(), fields[1].toDouble());
    }
    ASSERT_GE(rows.size(), 7) << lines.join("|").toStdString();
    QString profile;
    for (const auto &[radius, signal] : rows)
        profile += QStringLiteral("%1:%2 ").arg(radius).arg(signal);
    // Ascending radius over the channel.
    for (qsizetype i = 1; i < rows.size(); ++i)
        EXPECT_GT(rows[i].first, rows[i - 1].first) << profile.toStdString();
    EXPECT_NEAR(rows.first().first, 6.0, 0.03) << profile.toStdString();
    // Dark above the meniscus, the sample's signal well above it below.
    double dark = -1e300, sample = 1e300;
    for (const auto &[radius, signal] : rows) {
        if (radius < 6.03)
            dark = std::max(dark, signal);
        else if (radius > 6.05 && radius < 6.18)
            sample = std::min(sample, signal);
    }
    ASSERT_GT(dark, -1e300) << profile.toStdString();
    ASSERT_LT(sample, 1e300) << profile.toStdString();
    EXPECT_GT(sample, dark + 50.0) << profile.toStdString();
}

} // namespace
