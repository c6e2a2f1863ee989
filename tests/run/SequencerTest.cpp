// The step sequencer's tick as a table of states: run control brought to a
// running method (vacuum, temperature, rotor speed and laser all ready, the
// magnet angle known) is put into each state by its flags, ticked once, and
// the state it moves to is checked.
#include "../integration/RunFixture.h"
#include "support/SequencerTimers.h"

#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Opticalsystems.h"
#include "core/Utility.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Runlog.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTimer>

namespace {

struct TCase {
    const char *Name;
    // The state before the tick.
    bool ProtocolStarted, DelayPending, Waiting, TakeScans;
    double SinceStepStart, SinceScanStart, SinceFirstScan; // s before the tick
    int ScanCount, Repetitions, Step, RpmOff;
    bool Scanning, ScanComplete;
    // The state after it.
    bool ExpDelayPending, ExpWaiting, ExpFinishedRun;
    int ExpScanCount, ExpStep;
    int ExpLastEvent; // the last run-log code added by the tick, 0 for none
};

// Run control without the main window.
class SequencerTest : public RunFixture
{
protected:
    void SetUp() override
    {
        OpenDatabase();
        // Three steps: 10 s delay, 30 s interval.
        AddSetupAndMethod({{3000, 10, 30, 2}, {3000, 10, 30, 2}, {3000, 10, 30, 2}}, false);
        ScriptPrompt();
        MakeRun();
    }
    void TearDown() override { TearDownWindow(); }

    // Runs the method up to its first pass, then stops the sweep: from here
    // on only the sequencer's own flags decide.
    void BringToRunning()
    {
        ASSERT_TRUE(Pump.RunUntil([this] { return !Services->StartUpPending && !Services->MachineStartPending; },
                                  600000));
        Run->Commands().StartBtnClick();
        ASSERT_TRUE(Pump.RunUntil([] { return ProgramFluorescenceSystem()->bScanning; }, 3600 * 1000));
        ProgramFluorescenceSystem()->Stop();
        ASSERT_TRUE(Run->IsAtSpeed(3000));
    }

    int Count28()
    {
        QSqlQuery q(Db->Mdb());
        q.exec("SELECT count(*) FROM RunLog WHERE NotesType = 28");
        return q.next() ? q.value(0).toInt() : -1;
    }

    void Apply(const TCase &c)
    {
        const double now = Utility::GetSeconds();
        Run->State.ExperimentStarted = true;
        Run->State.ExperimentPaused = false;
        Run->State.ExperimentDone = false;
        Run->State.ProtocolStarted = c.ProtocolStarted;
        Run->State.StepDelayPending = c.DelayPending;
        Run->State.WaitingBetweenScans = c.Waiting;
        Run->State.TakeScans = c.TakeScans;
        Run->State.StepFinished = false;
        Run->State.ScanDone = false;
        Run->State.StepSpeed = 3000;
        Run->State.StepStartTime = now - c.SinceStepStart;
        Run->State.ScanStartTime = now - c.SinceScanStart;
        Run->State.FirstScanTime = now - c.SinceFirstScan;
        Run->State.ScanCount = c.ScanCount;
        Steps->Current = c.Step;
        Steps->Repetitions[c.Step] = c.Repetitions;
        TheRotorTiming->LastGoodRpm = 3000 + c.RpmOff;
        ProgramFluorescenceSystem()->Stop();
        ProgramFluorescenceSystem()->bScanning = c.Scanning;
        ProgramFluorescenceSystem()->bAllGainsDone = c.ScanComplete;
        ProgramFluorescenceSystem()->bCarriageReturn = false;
        ScanTimer(*Run)->start();
    }
};

TEST_F(SequencerTest, EachStateMovesOnAsTheTickDecides)
{
    BringToRunning();
    const TCase cases[] = {
        // name                      PS     delay  wait   scans  step  scan  first cnt  R   step off  sweep  done   delay  wait   end    cnt  step ev
        {"delay counting",           true,  true,  false, true,  3,    0,    0,    0,   2,  0,   0,   false, false, true,  true,  false, 0,   0,   0},
        {"delay counting off speed", true,  true,  false, true,  20,   0,    0,    0,   2,  0,   150, false, false, true,  true,  false, 0,   0,   0},
        {"delay over",               true,  true,  false, true,  11,   0,    0,    0,   2,  0,   0,   false, false, false, false, false, 0,   0,   3},
        {"interval running",         true,  false, true,  true,  0,    5,    0,    1,   2,  0,   0,   false, false, false, true,  false, 1,   0,   0},
        {"interval over",            true,  false, true,  true,  0,    31,   0,    1,   2,  0,   0,   false, false, false, false, false, 1,   0,   3},
        {"pass sweeping",            true,  false, false, true,  0,    0,    0,    0,   2,  0,   0,   true,  false, false, false, false, 0,   0,   0},
        {"scan done, more to take",  true,  false, false, true,  0,    0,    0,    0,   2,  0,   0,   false, true,  false, true,  false, 1,   0,   4},
        {"scan done, step complete", true,  false, false, true,  0,    0,    0,    1,   2,  0,   0,   false, true,  true,  false, false, 0,   1,   4},
        {"one scan for R = 0",       true,  false, false, true,  0,    0,    0,    0,   0,  0,   0,   false, true,  true,  false, false, 0,   1,   4},
        {"duration not yet over",    true,  false, false, true,  0,    0,    100,  0,   -600, 0, 0,   false, true,  false, true,  false, 1,   0,   4},
        {"duration over",            true,  false, false, true,  0,    0,    700,  3,   -600, 0, 0,   false, true,  true,  false, false, 0,   1,   4},
        {"drift within 500 rpm",     true,  false, false, true,  0,    0,    0,    0,   2,  0,   499, true,  false, false, false, false, 0,   0,   0},
        {"nothing to scan",          true,  false, false, false, 0,    0,    0,    0,   2,  1,   0,   false, false, true,  false, false, 0,   2,   0},
        {"last step complete",       true,  false, false, true,  0,    0,    0,    1,   2,  2,   0,   false, true,  false, false, true,  0,   3,   28},
        {"drift beyond 500 rpm",     true,  false, false, true,  0,    0,    0,    0,   2,  0,   501, true,  false, false, false, true,  0,   0,   0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Apply(c);
        const int events = Services->Context.RunLog->PendingCount();
        const int ended28 = Count28() + int(Services->Context.RunLog->EventCodes.count(28));
        Run->Sequencer().ScanTimerTimer();
        EXPECT_EQ(Run->State.ExperimentDone, c.ExpFinishedRun);
        if (c.ExpFinishedRun) {
            EXPECT_FALSE(ScanTimer(*Run)->isActive());
            Services->Context.RunLog->WriteDB();
            EXPECT_EQ(Count28() - ended28, c.ExpLastEvent == 28 ? 1 : 0);
            continue;
        }
        EXPECT_TRUE(ScanTimer(*Run)->isActive());
        EXPECT_EQ(Run->State.StepDelayPending, c.ExpDelayPending);
        EXPECT_EQ(Run->State.WaitingBetweenScans, c.ExpWaiting);
        EXPECT_EQ(Run->State.ScanCount, c.ExpScanCount);
        EXPECT_EQ(Steps->Current, c.ExpStep);
        if (c.ExpStep != c.Step) {
            EXPECT_TRUE(Run->State.StepDelayPending); // the next step starts with its delay
        }
        const int last = Services->Context.RunLog->PendingCount() > events ? Services->Context.RunLog->EventCodes.last() : 0;
        EXPECT_EQ(last, c.ExpLastEvent);
    }
}

} // namespace

namespace {

// Ends of a run that cannot go on: each ends the protocol once with a note
// that says why, and the sequencer stays off instead of trying every tick.
TEST_F(SequencerTest, AFailedNextPassEndsTheRunWithANote)
{
    BringToRunning();
    const int experiment = Experiment->GetExperimentID();
    // Between two passes with no cell left to sweep.
    ProgramFluorescenceSystem()->bScanning = false;
    ProgramFluorescenceSystem()->bCarriageReturn = false;
    ProgramFluorescenceSystem()->bAllGainsDone = false;
    std::fill(ProgramFluorescenceSystem()->bScanNeeded.begin(), ProgramFluorescenceSystem()->bScanNeeded.end(), 0);
    Run->State.StepDelayPending = false;
    Run->State.WaitingBetweenScans = false;
    const int passes = int(Services->Context.RunLog->EventCodes.count(3));
    Run->Sequencer().ScanTimerTimer();
    EXPECT_TRUE(Run->State.ExperimentDone);
    EXPECT_FALSE(ScanTimer(*Run)->isActive());
    Pump.RunFor(30000);
    EXPECT_FALSE(ScanTimer(*Run)->isActive());
    EXPECT_TRUE(Watch->UpdateTimer->isActive());
    Notes->WriteDB();
    QSqlQuery q(Db->Mdb());
    q.prepare("SELECT count(*) FROM ExperimentNotes WHERE ExperimentNumber = ? AND Note LIKE "
              "'Fluorescence scan stopped: no cell left to scan in scan %. Protocol aborted.'");
    q.addBindValue(experiment);
    ASSERT_TRUE(q.exec() && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    Services->Context.RunLog->WriteDB();
    q.prepare("SELECT count(*) FROM RunLog WHERE ExperimentNumber = ? AND NotesType = 3");
    q.addBindValue(experiment);
    ASSERT_TRUE(q.exec() && q.next());
    EXPECT_EQ(q.value(0).toInt(), passes + 0); // no pass was logged for the failed one
}

TEST_F(SequencerTest, AStepOutsideTheMethodEndsTheRunWithANote)
{
    BringToRunning();
    const int experiment = Experiment->GetExperimentID();
    Steps->Current = 7;
    EXPECT_FALSE(Run->Sequencer().NextMethodStep());
    EXPECT_TRUE(Run->State.ExperimentDone);
    EXPECT_FALSE(ScanTimer(*Run)->isActive());
    EXPECT_TRUE(Watch->UpdateTimer->isActive());
    Notes->WriteDB();
    QSqlQuery q(Db->Mdb());
    q.prepare("SELECT count(*) FROM ExperimentNotes WHERE ExperimentNumber = ? AND Note = "
              "'Could not set rotor speed for Method step: 8. Protocol aborted.'");
    q.addBindValue(experiment);
    ASSERT_TRUE(q.exec() && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

// A close that is asked and then refused (No to "Are you sure you want to
// exit?") leaves the run going: the sequencer and the polling, stopped while
// the question is open, run again.
TEST_F(SequencerTest, ARefusedCloseLeavesTheRunGoing)
{
    BringToRunning();
    ASSERT_TRUE(ScanTimer(*Run)->isActive());
    Run->CloseAsked();
    EXPECT_FALSE(ScanTimer(*Run)->isActive());
    EXPECT_FALSE(Watch->UpdateTimer->isActive());
    Run->CloseRefused();
    EXPECT_TRUE(Run->State.IsActive());
    EXPECT_TRUE(ScanTimer(*Run)->isActive());
    EXPECT_TRUE(Watch->UpdateTimer->isActive());
}

// A run that ends before its last step says so on its banner (the window
// puts it on the label that remote clients read); one that reached its end
// is complete. Each end comes
// after a new start and each abort after a complete run, so that the banner
// shows what that end set, and a run after an aborted one starts clean.
TEST_F(SequencerTest, ARunThatCannotGoOnEndsAborted)
{
    BringToRunning();
    enum TEnd { LastStep, Drift, PassFailed, DriveShutDown };
    const struct {
        const char *Name;
        TEnd End;
        const char *Banner;
    } cases[] = {
        {"drift beyond 500 rpm", Drift, "** Protocol Aborted **"},
        {"last step complete after an aborted run", LastStep, "** Protocol Complete **"},
        {"a pass that cannot start", PassFailed, "** Protocol Aborted **"},
        {"last step complete", LastStep, "** Protocol Complete **"},
        {"drive shut down by an error", DriveShutDown, "** Protocol Aborted **"},
    };
    bool started = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        if (!started) {
            Run->Commands().StartBtnClick();
            ASSERT_TRUE(Run->State.ExperimentStarted);
        }
        started = false;
        // A sweep running in the first step, or the last step's last scan done.
        TCase state{c.Name, true, false, false, true, 0, 0, 0, 0, 2, 0, 0, true, false,
                    false, false, true, 0, 0, 0};
        if (c.End == LastStep) {
            state.ScanCount = 1;
            state.Step = 2;
            state.Scanning = false;
            state.ScanComplete = true;
        } else if (c.End == Drift) {
            state.RpmOff = 501;
        }
        Apply(state);
        Display->Calls.clear();
        if (c.End == PassFailed) {
            Run->Sequencer().AbortRun(QStringLiteral("Fluorescence scan could not start"));
        } else if (c.End == DriveShutDown) {
            Machine->Shutdown = true;
            Watch->UpdateStatus();
        } else {
            Run->Sequencer().ScanTimerTimer();
        }
        ASSERT_TRUE(Run->State.ExperimentDone);
        const QString banner = QString::fromLatin1(c.Banner);
        EXPECT_EQ(Display->Of("ShowEndBanner"), QStringList{"ShowEndBanner " + banner + "|ended"});
        EXPECT_EQ(Run->Banner().Text, banner);
    }
}

// The end of a protocol whose data folder can no longer be written still
// stops the drive, makes the next experiment record and goes on polling.
TEST_F(SequencerTest, AnUnwritableDataFolderDoesNotStopTheEnd)
{
    BringToRunning();
    RecordFrames();
    const int experiment = Experiment->GetExperimentID();
    QFile blocker(QDir(Experiment->GetDataPath()).filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Experiment->SetDataPath(blocker.fileName()); // a file where the folder should be
    Prompt.Prompt.FileAnswers.clear();
    XLMethod->ShutDownAtEnd = true;
    Display->Calls.clear();
    Run->Sequencer().EndRun(TRunEnd::Complete);
    EXPECT_TRUE(Run->State.ExperimentDone);
    EXPECT_GT(Experiment->GetExperimentID(), experiment);
    EXPECT_TRUE(Watch->UpdateTimer->isActive());
    EXPECT_TRUE(std::any_of(DriveFrames.begin(), DriveFrames.end(),
                            [](const QByteArray &f) { return f.mid(1, 2) == "CX"; }));
    EXPECT_EQ(Display->Of("ShowEndBanner"), QStringList{"ShowEndBanner ** Protocol Complete **|ended"});
}

} // namespace
