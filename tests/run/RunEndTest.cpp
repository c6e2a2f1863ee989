// The ends of a run, on run control as the program makes it but without the
// main window: what run control shows goes to a recording display.
#include "../integration/RunFixture.h"
#include "support/SequencerTimers.h"
#include "support/RunHarness.h"

#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Opticalsystems.h"
#include "core/Utility.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Steps.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>

namespace {

class RunEndTest : public RunFixture
{
protected:
    void SetUp() override
    {
        OpenDatabase();
        // Three steps: 10 s delay, 30 s interval.
        AddSetupAndMethod({{3000, 10, 30, 2}, {3000, 10, 30, 2}, {3000, 10, 30, 2}}, false);
        ScriptPrompt();
        Harness = std::make_unique<TRunHarness>();
        AddAxes();
        Pump.Watch(&Harness->Window);
        Harness->Watch->StartPolling();
        ASSERT_TRUE(Pump.RunUntil([this] { return !Harness->Services->StartUpPending && !Harness->Services->MachineStartPending; },
                                  600000));
    }
    void TearDown() override
    {
        Harness.reset();
        baXLComm::WriteObserver = {};
        baSerialPort::WriteObserver = {};
        XLMTables = nullptr;
        Db.reset();
    }
    // A method running its first pass.
    void StartRun()
    {
        Harness->Display.Calls.clear();
        Harness->Run->Commands().StartBtnClick();
        ASSERT_TRUE(Pump.RunUntil([] { return ProgramFluorescenceSystem()->bScanning; }, 3600 * 1000))
            << Harness->Display.Calls.join(" | ").toStdString();
    }
    QStringList NotesOf(int experiment)
    {
        Notes->WriteDB();
        QSqlQuery q(Db->Mdb());
        q.prepare("SELECT Note FROM ExperimentNotes WHERE ExperimentNumber = ?");
        q.addBindValue(experiment);
        EXPECT_TRUE(q.exec());
        QStringList notes;
        while (q.next())
            notes << q.value(0).toString();
        return notes;
    }

    std::unique_ptr<TRunHarness> Harness;
};

// Each way a run ends leaves the same end: nothing of the run ticks, the
// flags say it is over and the display is told so, its report is written,
// the next experiment record is made and the polling goes on; only the
// banner's word (from the run state) and the note of what ended it differ.
TEST_F(RunEndTest, EveryWayARunEndsLeavesTheSameEnd)
{
    enum TWay { Complete, Stop, DriveStop, Abort };
    const struct {
        const char *Name;
        TWay Way;
        bool Stopped, Aborted; // what the banner reads
        const char *Banner;
        const char *Note;      // a note of the ended run
    } cases[] = {
        {"complete", Complete, false, false, "** Protocol Complete **", "Protocol done"},
        {"stop", Stop, true, false, "Method stopped", "Method stopped. "},
        {"drive stopped", DriveStop, true, false, "Method stopped", "Machine stopped. "},
        {"abort", Abort, false, true, "** Protocol Aborted **", "No cell left. Protocol aborted."},
    };
    RecordFrames();
    TRunControl &run = *Harness->Run;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        StartRun();
        ASSERT_TRUE(run.State.IsActive());
        const int experiment = Experiment->GetExperimentID();
        const QString folder = Experiment->GetDataPath();
        QFile::remove(QDir(folder).filePath("Report.rtf"));
        ForcedWaitTimer(run)->start(60000);
        DriveFrames.clear();
        Harness->Display.Calls.clear();
        switch (c.Way) {
        case Complete: {
            // The last step's last scan taken, at speed.
            const double now = Utility::GetSeconds();
            ProgramFluorescenceSystem()->Stop();
            Steps->Current = Steps->Count - 1;
            Steps->Repetitions[Steps->Current] = 2;
            run.State.ScanCount = 1;
            run.State.StepSpeed = 3000;
            run.State.StepStartTime = run.State.ScanStartTime = run.State.FirstScanTime = now;
            run.State.TakeScans = true;
            run.State.StepFinished = false;
            run.State.ScanDone = false;
            run.State.StepDelayPending = false;
            run.State.WaitingBetweenScans = false;
            run.State.ProtocolStarted = true;
            TheRotorTiming->LastGoodRpm = 3000;
            ProgramFluorescenceSystem()->bScanning = false;
            ProgramFluorescenceSystem()->bAllGainsDone = true;
            ProgramFluorescenceSystem()->bCarriageReturn = false;
            ScanTimer(run)->start();
            run.Sequencer().ScanTimerTimer();
            break;
        }
        case Stop: run.Commands().StopMethod(); break;
        case DriveStop: run.Commands().MachineStopped(); break;
        case Abort: run.Sequencer().AbortRun(QStringLiteral("No cell left")); break;
        }

        EXPECT_TRUE(run.State.ExperimentDone);
        EXPECT_FALSE(run.State.ExperimentStarted || run.State.ProtocolStarted || run.State.ExperimentPaused);
        EXPECT_FALSE(ScanTimer(run)->isActive());
        EXPECT_FALSE(ForcedWaitTimer(run)->isActive());
        EXPECT_FALSE(ProgramFluorescenceSystem()->bScanning);
        EXPECT_TRUE(Harness->Watch->UpdateTimer->isActive());
        EXPECT_EQ(run.State.MethodStopped, c.Stopped);
        EXPECT_EQ(run.State.ProtocolAborted, c.Aborted);
        // The banner goes, then the end's banner is shown once, and after it
        // the buttons that start the next run.
        const TRecordingRunDisplay &shown = Harness->Display;
        const qsizetype hidden = shown.IndexOf("HideRunBanner");
        ASSERT_GE(hidden, 0) << shown.Calls.join(" | ").toStdString();
        const qsizetype end = shown.IndexOf("ShowEndBanner", hidden);
        EXPECT_EQ(shown.Of("ShowEndBanner"), QStringList{QStringLiteral("ShowEndBanner %1|ended").arg(c.Banner)});
        ASSERT_GT(end, hidden);
        EXPECT_EQ(shown.Calls.value(end + 1), "ShowRunButtons Start on|Stop on");
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath("Report.rtf")));
        EXPECT_GT(Experiment->GetExperimentID(), experiment);
        EXPECT_EQ(Experiment->FinishedExperimentID, experiment);
        const bool stoppedDrive = std::any_of(DriveFrames.begin(), DriveFrames.end(),
                                              [](const QByteArray &f) { return f.mid(1, 2) == "CX"; });
        EXPECT_EQ(stoppedDrive, c.Way == DriveStop);
        const QStringList notes = NotesOf(experiment);
        EXPECT_FALSE(notes.filter(QString::fromLatin1(c.Note)).isEmpty()) << notes.join("\n").toStdString();
        EXPECT_FALSE(notes.filter("Protocol done").isEmpty());
    }
}

} // namespace
