// The machine watch without the main window: the drive's polling and its
// order, the settings sent again, the temperature and rotor watches, the
// silent drive link, what a drive shut down by an error ends, and the notes
// and run log its tick writes.
#include "RunHarnessFixture.h"
#include "support/SequencerTimers.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Opticalsystems.h"
#include "core/Options.h"
#include "core/Utility.h"
#include "instrument/Adboard.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Runlog.h"
#include "setup/Steps.h"

#include <QRegularExpression>
#include <QSet>
#include <QTimer>

namespace {

using MachineWatchTest = RunHarnessTest;

// Each timer of the run has one owner, which alone starts and stops it.
TEST_F(MachineWatchTest, TheRunsTimersAreOwnedByWhatStartsThem)
{
    TRunControl *run = Harness->Run;
    TMachineWatch *watch = Harness->Watch;
    // Run control pauses the polling through its watch.
    EXPECT_EQ(run->Watch, watch);
    EXPECT_EQ(Harness->Services->Run, run);
    EXPECT_EQ(watch->UpdateTimer->parent(), watch);
    // The step sequencer is run control's, and its timers are the sequencer's.
    EXPECT_EQ(run->Sequencer().parent(), run);
    for (QTimer *timer : {ScanTimer(*run), ManualScanTimer(*run), ForcedWaitTimer(*run)})
        EXPECT_EQ(timer->parent(), &run->Sequencer()) << timer->objectName().toStdString();
    EXPECT_EQ(Harness->Services->MachineStart->parent(), Harness->Services);
}

TEST_F(MachineWatchTest, PollingAsksForTheSettingsEveryTenSecondsAndTheStatusBetween)
{
    StartUpAndHandOver();
    TMachineWatch &watch = *Harness->Watch;
    Harness->Run->State.LastRSTime = Utility::GetSeconds();
    Drive.clear();
    QStringList polls;
    for (int tick = 1; tick <= 8; ++tick) {
        Clock.Clock.Advance(2500);
        const qsizetype before = Drive.size();
        watch.UpdateTimerTimer();
        polls << Drive.mid(before).filter(QRegularExpression(QStringLiteral("^R[SX]$"))).join(QLatin1Char(','));
    }
    EXPECT_EQ(polls, (QStringList{"RX", "RX", "RX", "RS", "RX", "RX", "RX", "RS"}));

    // Under a second a tick, the status is still asked for between settings requests.
    watch.UpdateTimer->setInterval(900);
    Harness->Run->State.LastRSTime = Utility::GetSeconds();
    polls.clear();
    for (int tick = 1; tick <= 6; ++tick) {
        Clock.Clock.Advance(900);
        const qsizetype before = Drive.size();
        watch.UpdateTimerTimer();
        polls << Drive.mid(before).filter(QRegularExpression(QStringLiteral("^R[SX]$"))).join(QLatin1Char(','));
    }
    EXPECT_EQ(polls, (QStringList{"RX", "RX", "RX", "RX", "RX", "RS"}));

    // While a pass sweeps only the status is asked for, however long since the settings.
    ProgramFluorescenceSystem()->bScanning = true;
    Harness->Run->State.LastRSTime = 0;
    Drive.clear();
    watch.PollMachine();
    EXPECT_EQ(Drive, QStringList{"RX"});
    ProgramFluorescenceSystem()->bScanning = false;
    EXPECT_EQ(Machine->ElapsedText, QStringLiteral("0000000"));
}

// The watch's tick and its status dispatch ask the display for each of
// their displays in one order, and run control for the run's.
TEST_F(MachineWatchTest, TheWatchShowsWhatItFindsInItsOrder)
{
    StartUpAndHandOver();
    TMachineWatch &watch = *Harness->Watch;
    QStringList &calls = Harness->MachineDisplay.Calls;
    const auto shown = [this] { return Harness->MachineDisplay.Names(); };
    calls.clear();
    Harness->Display.Calls.clear();
    watch.UpdateStatus();
    EXPECT_EQ(shown(), (QStringList{"ShowSpeed", "ShowTemperature", "ShowVacuumReading", "ShowMachineState",
                                    "ShowOmega2T"}));
    // The run's own displays are run control's, handed the values: the
    // buttons, the waits and, with none of them, what the run waits on.
    const QStringList runShown{"ShowRunButtons Start on|(kept) off",
                               "ShowControls OneFScanBtn=off TemperatureQuickStart=off",
                               "ShowDelay 00:00:00|still|-|-|-", "ShowWait 00:00:00|still|-|-|-", "ShowWaitStatus  | "};
    EXPECT_EQ(Harness->Display.Calls, runShown);

    calls.clear();
    Harness->Display.Calls.clear();
    Drive.clear();
    Clock.Clock.Advance(2500);
    watch.UpdateTimerTimer();
    EXPECT_EQ(shown(), (QStringList{"UpdateStatusLights", "UpdateLamps", "ShowSpeed", "ShowTemperature",
                                    "ShowVacuumReading", "ShowMachineState", "ShowOmega2T", "ClearScanDisplay"}));
    // The tick goes on with the magnet angle's lamp (none known: white) and
    // ends with the controls as the rules decide them.
    ASSERT_EQ(Harness->Display.Calls.size(), runShown.size() + 2) << Harness->Display.Calls.join(" | ").toStdString();
    EXPECT_EQ(Harness->Display.Calls.mid(0, runShown.size()), runShown);
    EXPECT_EQ(Harness->Display.Calls.value(runShown.size()), "ShowMagnetAngleLamp white");
    EXPECT_TRUE(Harness->Display.Calls.last().startsWith("ShowControls Adjustdichroicmirror1 "))
        << Harness->Display.Calls.last().toStdString();
    EXPECT_EQ(Polls().size(), 1);
    EXPECT_TRUE(Statuses().isEmpty());
}

// A drive shut down by an error ends the protocol through run control.
TEST_F(MachineWatchTest, ADriveShutDownByAnErrorEndsTheProtocol)
{
    StartUpAndHandOver();
    const int experiment = Experiment->GetExperimentID();
    Machine->Shutdown = true;
    Harness->Watch->UpdateStatus();
    EXPECT_TRUE(Harness->Run->State.ExperimentDone);
    EXPECT_EQ(Harness->Display.Of("ShowEndBanner").size(), 1);
    // No run used the record (nothing was started): it stays the next run's.
    EXPECT_EQ(Experiment->GetExperimentID(), experiment);
    EXPECT_FALSE(Machine->Shutdown);
    // Filed under the run that ended, before the next experiment was made.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes WHERE Note = 'Machine shut down by an error. "
                                   "Protocol aborted.' AND ExperimentNumber = %1")
                        .arg(experiment)),
              1);
}

TEST_F(MachineWatchTest, SettingsAreSentAgainWhenTheRotorIsOffItsRequest)
{
    StartUpAndHandOver();
    Machine->bMachineStarted = true;
    Machine->RequestedSpeed = QStringLiteral("20000"); // not yet sent
    struct Case {
        int measured;
        bool sent;
    };
    for (const Case c : {Case{19950, false}, Case{19850, true}}) {
        TheRotorTiming->Rpm = TheRotorTiming->LastGoodRpm = c.measured;
        Machine->VacuumSystem->bVacuumOK = true; // the tick reads the gauge again after the check
        TheRotorTiming->Busy = true; // keep the measurement of the case
        Drive.clear();
        Clock.Clock.Advance(2500);
        Harness->Watch->UpdateTimerTimer();
        EXPECT_EQ(Drive.contains(QStringLiteral("SS")), c.sent) << c.measured;
    }
    EXPECT_EQ(Machine->Desired->GetSpeedValue(), 20000);
    TheRotorTiming->Busy = false;
}

TEST_F(MachineWatchTest, TemperatureLeavingAndReturningAfterTheProtocolStartedIsNotedOnce)
{
    StartUpAndHandOver();
    Harness->Services->Context.RunLog->WriteDB();
    Harness->Run->State.ProtocolStarted = true;
    // What was noted and logged, buffered or already stored.
    auto noted = [this](const QString &text) {
        Notes->WriteDB();
        return Count(QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes WHERE Note = '%1' AND NoteType = %2")
                         .arg(text)
                         .arg(TNotes::TemperatureNote));
    };
    auto events = [this](int code) {
        Harness->Services->Context.RunLog->WriteDB();
        return Count(QStringLiteral("SELECT COUNT(*) FROM RunLog WHERE NotesType = %1").arg(code));
    };
    const QString out = QStringLiteral("Temperature out of spec after protocol started");
    const QString back = QStringLiteral("Temperature back in spec after protocol started");
    const auto ticks = [this] {
        for (int tick = 0; tick < 4; ++tick) {
            Clock.Clock.Advance(2500);
            Harness->Watch->UpdateTimerTimer();
        }
    };

    Machine->RequestedTemperature = QStringLiteral("25"); // 5 C from the actual 20.0
    ticks();
    EXPECT_EQ(noted(out), 1);
    EXPECT_EQ(events(24), 1);
    EXPECT_EQ(events(26), 0);

    Machine->RequestedTemperature = Machine->GetActualTemperatureText();
    ticks();
    EXPECT_EQ(noted(back), 1);
    EXPECT_EQ(events(24), 1);
    EXPECT_EQ(events(26), 1);
    EXPECT_TRUE(Machine->TemperatureSystem->bTemperatureOK);
}

TEST_F(MachineWatchTest, TheRotorAtRestZeroesTheRevolutionsCounted)
{
    StartUpAndHandOver();
    TheRotorTiming->Busy = true; // the last measurement stands
    TheRotorTiming->Rpm = 0;
    TheRotorTiming->PulseCount = 7;
    Machine->bRotorSpinning = true;
    Harness->Watch->CheckRotorTiming();
    EXPECT_EQ(TheRotorTiming->PulseCount, 0);
    EXPECT_FALSE(Machine->bRotorSpinning);
    EXPECT_EQ(Harness->Services->Context.RunLog->EventCodes.count(23), 1);
    TheRotorTiming->Busy = false;
}

// While the mirror wizard is open the drive is still read and shown: a rotor
// slowing down is seen to slow (the wizard waits for it to stop), while
// nothing of the run's own is touched (its displays, the steppers).
TEST_F(MachineWatchTest, WhileTheMirrorWizardIsOpenTheDriveIsReadAndShown)
{
    StartUpAndHandOver();
    Machine->VacuumSystem->SimulatedInput = 3600; // pumped down long ago
    Machine->VacuumSystem->bPumpDown = false;
    Machine->UpdateVacuum();
    ASSERT_TRUE(Machine->VacuumSystem->bVacuumOK);
    Machine->Actual->SetSpeed(QStringLiteral("13500"));
    Machine->bRotorSpinning = true;
    ProgramSignalSimulator()->TargetRpm = 0;
    ProgramSignalSimulator()->LastRampTime = Utility::GetSeconds();
    Harness->Watch->WizardBusy = true;
    Harness->MachineDisplay.Calls.clear();
    Harness->Display.Calls.clear();
    Drive.clear();
    QList<int> speeds;
    for (int tick = 0; tick < 6; ++tick) {
        Clock.Clock.Advance(2500);
        Machine->UpdateVacuum(); // the wizard's status strip reads it every second
        Harness->Watch->UpdateTimerTimer();
        speeds << Machine->GetActualSpeed();
    }
    Harness->Watch->WizardBusy = false;
    SCOPED_TRACE(::testing::PrintToString(std::vector<int>(speeds.begin(), speeds.end())));
    EXPECT_EQ(Drive.filter(QStringLiteral("RX")).size(), 6);
    // The rotor is seen to slow down, step after step.
    for (int i = 1; i < speeds.size(); ++i)
        EXPECT_LE(speeds[i], speeds[i - 1]) << i;
    EXPECT_GE(QSet<int>(speeds.begin(), speeds.end()).size(), 3);
    EXPECT_LT(speeds.last(), 13500);
    const QStringList shown = Harness->MachineDisplay.Names();
    for (const char *display : {"ShowSpeed", "ShowTemperature", "ShowVacuumReading", "ShowMachineState", "UpdateLamps"})
        EXPECT_EQ(shown.count(QLatin1String(display)), 6) << display;
    const QStringList speedsShown = Harness->MachineDisplay.Calls.filter(QRegularExpression(QStringLiteral("^ShowSpeed ")));
    ASSERT_FALSE(speedsShown.isEmpty());
    EXPECT_TRUE(speedsShown.last().startsWith(QStringLiteral("ShowSpeed %1|").arg(speeds.last())))
        << speedsShown.join(" | ").toStdString();
    EXPECT_TRUE(Harness->Display.Calls.filter(QStringLiteral("ShowControls")).isEmpty())
        << Harness->Display.Calls.join(" | ").toStdString();
}

// A drive that falls silent is told on the status line while it lasts, and
// the line is cleared when it replies again; the machine state shown follows.
TEST_F(MachineWatchTest, ASilentDriveLinkIsToldOnTheStatusLineUntilItRepliesAgain)
{
    StartUpAndHandOver();
    const QString told = QStringLiteral("No reply from the centrifuge drive for more than 10 s: check its cable and power");
    Harness->Watch->UpdateTimerTimer();
    ASSERT_FALSE(Machine->LinkSilent());
    // As if a drive had answered, then fallen silent.
    Options->Testing = false;
    Machine->StartSilenceClock();
    Clock.Clock.Advance(TMachine::SilenceLimitMs);
    Harness->MachineDisplay.Calls.clear();
    Harness->Display.Calls.clear();
    Harness->Watch->UpdateTimerTimer();
    EXPECT_TRUE(Machine->LinkSilent());
    EXPECT_TRUE(Harness->MachineDisplay.Calls.contains(QStringLiteral("ShowMachineState No reply from drive")))
        << Harness->MachineDisplay.Calls.join(" | ").toStdString();
    EXPECT_EQ(Statuses(), QStringList{told});
    // Replies again: the line is cleared.
    Machine->StartSilenceClock();
    Harness->Display.Calls.clear();
    Harness->Watch->UpdateTimerTimer();
    EXPECT_FALSE(Machine->LinkSilent());
    EXPECT_EQ(Statuses(), QStringList{" "});
    Options->Testing = true;
}

} // namespace

namespace {

TEST_F(MachineWatchTest, NotesAndRunLogReachTheDatabaseWithinAFewSeconds)
{
    StartUpAndHandOver();
    const QString notes = QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes WHERE Note = 'tick'");
    const QString events = QStringLiteral("SELECT COUNT(*) FROM RunLog WHERE NotesType = 24");
    // A note and an event every polling tick: each is stored at most a few
    // seconds later, so a crash loses no more than that.
    for (int tick = 1; tick <= 12; ++tick) {
        Notes->AddNote(QStringLiteral("tick"), TNotes::GeneralNote);
        Harness->Services->Context.RunLog->Add(24);
        for (int i = 0; i < 3; ++i) {
            Clock.Clock.Advance(2500);
            Harness->Watch->UpdateTimerTimer();
        }
        EXPECT_EQ(Count(notes), tick) << tick;
        EXPECT_EQ(Count(events), tick) << tick;
    }
}

// The run log's events are filed under the experiment they happened in,
// even when the next experiment record is made before they are written.
TEST_F(MachineWatchTest, RunLogEventsKeepTheExperimentTheyHappenedIn)
{
    StartUpAndHandOver();
    Harness->Services->Context.RunLog->WriteDB();
    const int first = Experiment->GetExperimentID();
    Steps->Current = 1;
    Harness->Services->Context.RunLog->Add(29);
    Experiment->StartForUser(); // the next experiment record, before the write
    const int second = Experiment->GetExperimentID();
    ASSERT_NE(first, second);
    Harness->Services->Context.RunLog->Add(30);
    Harness->Services->Context.RunLog->Enabled = false;
    Harness->Services->Context.RunLog->Add(31); // not recorded
    ASSERT_TRUE(Harness->Services->Context.RunLog->WriteDB());
    EXPECT_EQ(Harness->Services->Context.RunLog->PendingCount(), 0);
    Harness->Services->Context.RunLog->Enabled = true;

    QSqlQuery q(Db->Mdb());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT ExperimentNumber, NotesType, StepNumber, TimeStamp FROM RunLog "
                                      "WHERE NotesType IN (29, 30, 31) ORDER BY RunLogID")));
    QList<QList<int>> rows;
    while (q.next()) {
        rows << QList<int>{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()};
        EXPECT_EQ(q.value(3).toString(), Utility::StampText());
    }
    EXPECT_EQ(rows, (QList<QList<int>>{{first, 29, 2}, {second, 30, 2}}));

    EXPECT_TRUE(Harness->Services->Context.RunLog->DeleteExperiment(first));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM RunLog WHERE ExperimentNumber = %1").arg(first)), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM RunLog WHERE ExperimentNumber = %1").arg(second)), 1);
}

} // namespace
