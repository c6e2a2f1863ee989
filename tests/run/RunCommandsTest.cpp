// The run commands on run control without the main window, once the
// start-up is over: their dialogs, questions and refusals, and what the
// operator is told (read from the recording display).
#include "../integration/RunFixture.h"
#include "support/SequencerTimers.h"
#include "support/ReadOnlyFolder.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/FieldMessage.h"
#include "core/RunState.h"
#include "core/Utility.h"
#include "run/ControlRules.h"
#include "instrument/Machine.h"
#include "run/StopForm.h"
#include "run/StrtFrm.h"
#include "run/ZeroSpeed.h"
#include "setup/ExpEdFrm.h"
#include "setup/ExpWizard.h"
#include "setup/RpmSetFrm.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

class RunCommandsTest : public RunFixture
{
protected:
    void SetUp() override
    {
        OpenDatabase();
        AddSetupAndMethod({{3000, 10, 0, 1}});
        ScriptPrompt();
        MakeRun();
        ASSERT_TRUE(StartUp());
    }
    void TearDown() override { TearDownWindow(); }

    // Every program status the status line was given, in order.
    QStringList Statuses() const
    {
        QStringList texts;
        const QString name = QStringLiteral("ShowProgramStatus");
        for (const QString &call : Display->Of(name))
            texts << call.mid(name.size() + 1);
        return texts;
    }
};

TEST_F(RunCommandsTest, TheDialogsCoupleTheirBoxes)
{
    TStrtFrm start;
    start.FormShow();
    start.StartRotorChk->click(); // no machine: no experiment either
    EXPECT_FALSE(start.StartScanChk->isChecked());
    start.StartScanChk->click(); // an experiment needs the machine
    EXPECT_TRUE(start.StartRotorChk->isChecked());

    Run->State.ExperimentStarted = true;
    Run->State.ExperimentPaused = true;
    TStrtFrm resume;
    resume.FormShow();
    EXPECT_EQ(resume.StartScanChk->text(), QStringLiteral("Resume experiment"));
    EXPECT_TRUE(resume.StartScanChk->isChecked());

    Run->State.ExperimentPaused = false;
    TStopForm stop;
    stop.FormShow();
    EXPECT_EQ(stop.StopScanChk->text(), QStringLiteral("Stop/Pause experiment"));
    EXPECT_FALSE(stop.StopRotorChk->isEnabled());
    EXPECT_FALSE(stop.StopRotorChk->isChecked());
    Run->State.ExperimentStarted = false;
    TStopForm idle;
    idle.FormShow();
    EXPECT_FALSE(idle.StopScanChk->isChecked());
    idle.StopScanChk->setEnabled(true);
    idle.StopRotorChk->setChecked(false);
    idle.StopRotorChk->click(); // stopping the machine stops the experiment
    EXPECT_TRUE(idle.StopScanChk->isChecked());
}

// A window that pauses a running method says so while it is open, and at
// its close that the run stays paused and how it goes on; a window opened
// with no run going says nothing of the kind.
TEST_F(RunCommandsTest, AWindowThatPausesTheRunSaysSoAndHowItGoesOn)
{
    const QString window = QStringLiteral("View detector signals...");
    for (bool running : {true, false}) {
        SCOPED_TRACE(running);
        if (running) {
            Run->Commands().StartBtnClick();
            ASSERT_TRUE(Run->State.IsActive());
        }
        Prompt.Prompt.Messages.clear();
        Display->Calls.clear();
        EXPECT_EQ(Run->Commands().PauseForWindow(window), running);
        const QStringList whileOpen = Statuses();
        Run->Commands().TellPausedForWindow(window);
        QStringList told;
        for (const auto &m : Prompt.Prompt.Messages)
            if (m.title == QLatin1String("Run paused"))
                told << m.text;
        if (running) {
            EXPECT_EQ(whileOpen, QStringList{"Run paused while \"View detector signals...\" is open"});
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].startsWith("The run was paused for \"View detector signals...\" and stays paused."));
            EXPECT_TRUE(told[0].contains("press Start")) << told[0].toStdString();
            EXPECT_EQ(Statuses().last(), QStringLiteral("Run paused: press Start to resume it"));
            EXPECT_TRUE(Run->State.ExperimentPaused);
            Run->Commands().StopMethod();
        } else {
            EXPECT_TRUE(whileOpen.isEmpty());
            EXPECT_TRUE(told.isEmpty());
        }
    }
}

// Run control tells each change of the run's flags once, as it has made it,
// and the layers below read the same state.
TEST_F(RunCommandsTest, EachChangeOfTheRunsFlagsIsToldOnceAndReadBelow)
{
    EXPECT_EQ(&CurrentRun(), &Run->State);
    std::vector<TRunFlags> told;
    const QMetaObject::Connection follow =
        QObject::connect(Run, &TRunControl::RunStateChanged, [&] { told.push_back(Run->State); });
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Run->State.IsActive());
    Run->Commands().PauseMethod();
    Run->Commands().StopMethod();
    QObject::disconnect(follow);

    ASSERT_GE(told.size(), 3u);
    EXPECT_TRUE(told.front().IsActive());
    EXPECT_TRUE(told[told.size() - 2].ExperimentPaused);
    EXPECT_TRUE(told.back().ExperimentDone && !told.back().ExperimentStarted);
    for (size_t i = 1; i < told.size(); ++i)
        EXPECT_FALSE(told[i] == told[i - 1]) << i;
    EXPECT_TRUE(CurrentRun().ExperimentDone);
}

// The banner and the run buttons follow each change of the run's flags as
// it is told: what a follower of the change reads on the display is already
// the new state's.
TEST_F(RunCommandsTest, TheBannerAndTheRunButtonsFollowEachChangeOfTheRunsFlags)
{
    QStringList shown;
    const QMetaObject::Connection follow = QObject::connect(Run, &TRunControl::RunStateChanged, [&] {
        const QStringList banner = Display->Of(QStringLiteral("UpdateRunBanner"));
        const QStringList buttons = Display->Of(QStringLiteral("ShowRunButtons"));
        shown << (banner.isEmpty() ? QString() : banner.last()) + QStringLiteral(" / ")
                     + (buttons.isEmpty() ? QString() : buttons.last());
    });
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Run->State.IsActive());
    Run->Commands().PauseMethod();
    Run->Commands().StopMethod();
    QObject::disconnect(follow);
    EXPECT_EQ(shown.join('\n').toStdString(), "UpdateRunBanner Experiment in progress|running / ShowRunButtons Start on|Stop/Pause on\n"
                                              "UpdateRunBanner Experiment paused|paused / ShowRunButtons Resume on|Stop on\n"
                                              "UpdateRunBanner Method stopped|ended / ShowRunButtons Start on|Stop on");
}

// While a run question waits, the polling is held but the drive's displays
// go on at its interval: omega squared t grows with the time, not in a jump
// after the answer.
TEST_F(RunCommandsTest, TheDrivesDisplaysGoOnWhileARunQuestionWaits)
{
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Run->State.IsActive());
    Machine->Actual->SetSpeed(QStringLiteral("3000"));
    Machine->bRotorSpinning = true;
    QList<double> seen;
    bool held = false, ticking = false;
    Prompt.Prompt.OnExec = [&](QDialog *dialog) {
        if (dialog->objectName() != QLatin1String("StopForm"))
            return int(QDialog::Rejected);
        held = !Watch->UpdateTimer->isActive();
        ticking = Watch->QuestionTimer->isActive();
        for (int i = 0; i < 3; ++i) {
            Clock.Clock.Advance(Watch->QuestionTimer->interval());
            Watch->QuestionTick();
            seen << Run->State.Omega2T;
        }
        return int(QDialog::Rejected);
    };
    Run->Commands().StopBtnClick();
    EXPECT_TRUE(held);
    EXPECT_TRUE(ticking);
    ASSERT_EQ(seen.size(), 3);
    EXPECT_GT(seen[0], 0.0);
    EXPECT_LT(seen[0], seen[1]);
    EXPECT_LT(seen[1], seen[2]);
    EXPECT_FALSE(Watch->QuestionTimer->isActive());
    Run->Commands().StopMethod();
}

// The wait at rest chosen when a method starts with the rotor turning: the
// time in the dialog, never under one second.
// Started without the method, the simulated drive is asked for the speed the
// operator was shown as requested, not for the rest the start asks first.
TEST_F(RunCommandsTest, ARotorOnlyStartAsksTheSimulatedDriveForTheShownRequest)
{
    Prompt.Prompt.OnExec = [](QDialog *dialog) {
        if (auto *rpm = qobject_cast<TRpmSetFrm *>(dialog))
            rpm->Rpm = 9000;
        if (auto *start = qobject_cast<TStrtFrm *>(dialog); start && start->StartScanChk->isChecked())
            start->StartScanChk->click();
        return int(QDialog::Accepted);
    };
    // The simulated vacuum pumped down long ago.
    Machine->VacuumSystem->SimulatedInput = 3600;
    Machine->VacuumSystem->bPumpDown = false;
    Machine->UpdateVacuum();
    ASSERT_TRUE(Machine->VacuumSystem->bVacuumOK);
    Run->SettingChanges().Rotorspeed1Click();
    ASSERT_EQ(Run->State.ShownSpeed, QStringLiteral("9000"));

    Run->Commands().StartBtnClick();
    EXPECT_FALSE(Run->State.ExperimentStarted);
    EXPECT_TRUE(Machine->bMachineStarted);
    EXPECT_EQ(Machine->RequestedSpeed, QStringLiteral("9000"));
}

// The Start dialog shows the experiment's title and takes a new one, so that
// a second run need not share the first one's name; a start without a title
// is refused in the dialog, with the reason at the field.
TEST_F(RunCommandsTest, TheStartDialogShowsTheExperimentsTitleAndTakesANewOne)
{
    Experiment->SetName(QStringLiteral("First run"));
    QString shown;
    bool editable = false, refused = false;
    Prompt.Prompt.OnExec = [&](QDialog *dialog) {
        if (auto *start = qobject_cast<TStrtFrm *>(dialog)) {
            shown = start->TitleEd->text();
            editable = start->TitleEd->isEnabled();
            start->show();
            start->TitleEd->clear();
            start->accept();
            refused = start->isVisible() && start->result() != QDialog::Accepted &&
                      TFieldMessage::Shown(start->TitleEd) == QLatin1String("Give the experiment a title");
            start->TitleEd->setText(QStringLiteral("  Second run "));
            start->accept();
            return start->result();
        }
        return int(QDialog::Accepted);
    };
    Run->Commands().StartBtnClick();
    EXPECT_EQ(shown, QStringLiteral("First run"));
    EXPECT_TRUE(editable);
    EXPECT_TRUE(refused);
    ASSERT_TRUE(Run->State.ExperimentStarted);
    EXPECT_EQ(Experiment->GetName(), QStringLiteral("Second run"));
    QSqlQuery q(Db->Mdb());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT ExperimentName FROM Experiment WHERE ExperimentNumber = %1")
                           .arg(Experiment->GetExperimentID())));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Second run"));
    Run->Commands().StopMethod();
}

TEST_F(RunCommandsTest, TheZeroSpeedWaitIsTheChosenTimeAtLeastOneSecond)
{
    const struct {
        const char *Time;
        int Ms;
        const char *Note;
    } cases[] = {{"00:01:00", 60000, "rotor speed set to 0, with wait of: 00:01:00"},
                 {"00:00:00", 1000, "rotor speed set to 0, with wait of: 00:00:01"},
                 {"01:02:03", 3723000, "rotor speed set to 0, with wait of: 01:02:03"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Time);
        Prompt.Prompt.OnExec = [&c](QDialog *dialog) {
            if (auto *zero = qobject_cast<TZeroSpeed *>(dialog)) {
                EXPECT_EQ(zero->TimeSetTxt->text(), QStringLiteral("00:01:00"));
                zero->TimeSetTxt->setText(QString::fromLatin1(c.Time));
                return int(QMessageBox::Yes);
            }
            return int(QDialog::Accepted);
        };
        Run->Commands().ZeroSpeedCheck();
        EXPECT_TRUE(Run->State.WaitingForZeroRpm);
        EXPECT_TRUE(Run->State.ForcedWaitActive);
        EXPECT_EQ(Machine->RequestedSpeed, QStringLiteral("0"));
        EXPECT_EQ(ForcedWaitTimer(*Run)->interval(), c.Ms);
        ASSERT_GT(Notes->PendingCount(), 0);
        EXPECT_TRUE(Notes->PendingText(Notes->PendingCount() - 1).endsWith(QString::fromLatin1(c.Note)))
            << Notes->PendingText(Notes->PendingCount() - 1).toStdString();
    }
}

// Going on at speed ("No") with the temperature out of its tolerance takes
// the temperature as it is, as the manual start does; inside it nothing is
// overridden.
TEST_F(RunCommandsTest, NoToZeroSpeedOverridesATemperatureOutOfTolerance)
{
    const struct {
        double Actual;
        bool Override;
        const char *Requested;
    } cases[] = {{23.6, true, "24"}, {20.0, false, "20"}};
    Prompt.Prompt.OnExec = [](QDialog *dialog) {
        return qobject_cast<TZeroSpeed *>(dialog) ? int(QMessageBox::No) : int(QDialog::Accepted);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Actual);
        Run->State.TemperatureOverride = false;
        Run->State.TempEquilibrated = false;
        Machine->RequestedTemperature = QStringLiteral("20");
        Machine->Actual->SetTemperature(c.Actual);
        Machine->TemperatureSystem->Tolerance = 0.5;
        Machine->TemperatureSystem->StepCounter = 0; // no simulated step now
        Machine->UpdateTemperature();
        ASSERT_TRUE(Notes->WriteDB());
        Exec(QStringLiteral("DELETE FROM ExperimentNotes"));
        Run->Commands().ZeroSpeedCheck();
        EXPECT_FALSE(Run->State.WaitingForZeroRpm);
        EXPECT_EQ(Run->State.TemperatureOverride, c.Override);
        EXPECT_EQ(Run->State.TempEquilibrated, c.Override);
        EXPECT_EQ(Machine->RequestedTemperature, QString::fromLatin1(c.Requested));
        ASSERT_TRUE(Notes->WriteDB());
        QStringList added;
        QSqlQuery q(Db->Mdb());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT Note FROM ExperimentNotes")));
        while (q.next())
            added << q.value(0).toString();
        EXPECT_EQ(added.filter(QStringLiteral("User override of temperature to: 24")).size(), c.Override ? 1 : 0)
            << added.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(added.filter(c.Override ? QStringLiteral("Temperature not OK go to rotor speed.")
                                          : QStringLiteral("Temperature OK go to rotor speed."))
                      .size(),
                  1)
            << added.join(QLatin1Char('|')).toStdString();
    }
}

// What the status line and the banner tell ends with it: the close's steps
// once the operator stays, the wizard once it has closed, the last run's end
// once the next has started; a name typed in the wizard is shown at once.
TEST_F(RunCommandsTest, StatusTextsLastAsLongAsWhatTheyTell)
{
    const QString blank = QStringLiteral(" ");
    Run->CloseAsked();
    Run->CloseRefused();
    ASSERT_FALSE(Statuses().isEmpty());
    EXPECT_EQ(Statuses().last(), blank);

    QString duringWizard, nameInWizard;
    QStringList namesShown;
    Prompt.Prompt.OnExec = [&](QDialog *dialog) {
        if (auto *wizard = qobject_cast<TExpWizard *>(dialog)) {
            duringWizard = Statuses().last();
            Display->Calls.clear();
            wizard->RunStep(TExpWizard::ExperimentStep);
            namesShown = Display->Of("ShowExperimentNames");
            nameInWizard = Experiment->GetName();
            return int(QDialog::Accepted);
        }
        if (auto *info = qobject_cast<TExpEdFrm *>(dialog)) {
            info->TitleEd->setText(QStringLiteral("Typed in the wizard"));
            info->OKBtnClick();
            return info->result();
        }
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(OpenThrough(&TSetupChanges::UseWizard, "Experimentsetupwizard1"));
    EXPECT_EQ(duringWizard, QStringLiteral("Using experiment wizard"));
    // The names as the wizard's step left them, the user's with them.
    ASSERT_FALSE(namesShown.isEmpty());
    EXPECT_TRUE(namesShown.last().startsWith("ShowExperimentNames Typed in the wizard|")) << namesShown.last().toStdString();
    EXPECT_EQ(namesShown.last().count('|'), 2);
    EXPECT_EQ(nameInWizard, QStringLiteral("Typed in the wizard"));
    EXPECT_EQ(Statuses().last(), blank);

    // The last run's end is told until the next has started: a run question
    // then has the banner brought up to the run in progress first.
    Run->State.ExperimentDone = false;
    Run->State.ExperimentStarted = true;
    Display->Calls.clear();
    QStringList shownWhenAsked;
    Prompt.Prompt.OnExec = [&](QDialog *dialog) {
        if (qobject_cast<TZeroSpeed *>(dialog))
            shownWhenAsked = Display->Calls;
        return int(QMessageBox::Yes);
    };
    Run->Commands().ZeroSpeedCheck();
    EXPECT_TRUE(shownWhenAsked.contains("UpdateRunBanner Experiment in progress|running"))
        << shownWhenAsked.join(" | ").toStdString();
    Run->State.ExperimentStarted = false;
}

// A paused method that can't resume says why, with the values read: one
// whose temperature left the tolerance is ended (the operator starts it
// again), one whose rotor has stopped stays paused.
TEST_F(RunCommandsTest, ARefusedResumeSaysWhy)
{
    const struct {
        const char *Name;
        bool Spinning;
        double Temperature;
        const char *Reason, *Then;
        bool StillPaused;
    } cases[] = {
        {"warm", true, 20.3, "the temperature is 20.3 C, outside the tolerance of 0.1 C around the requested 20.0 C",
         "You will have to press 'Start' button and re-start Experiment.", false},
        {"at rest", false, 20.0, "the rotor is not spinning", "The method stays paused", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Run->State.ExperimentStarted = true;
        Run->State.ExperimentPaused = true;
        Run->State.ProtocolStarted = false;
        Machine->bRotorSpinning = c.Spinning;
        Machine->VacuumSystem->bVacuumOK = true;
        Machine->RequestedTemperature = QStringLiteral("20");
        Machine->Actual->SetTemperature(c.Temperature);
        Machine->TemperatureSystem->Tolerance = 0.1;
        Machine->TemperatureSystem->StepCounter = 0; // no simulated step now
        Machine->UpdateTemperature();
        Machine->TemperatureSystem->bTemperatureOK = c.Temperature == 20.0;
        OpticalSystems->FluorescenceLaser()->bLightStable = true;
        Prompt.Prompt.Messages.clear();

        EXPECT_FALSE(Run->Commands().ResumeOrRestart());
        ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
        const TScriptedPrompt::Asked &m = Prompt.Prompt.Messages[0];
        EXPECT_EQ(m.title, QStringLiteral("Cannot start protocol!"));
        EXPECT_TRUE(m.text.startsWith("The method can't be resumed: ")) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QLatin1String(c.Reason))) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QLatin1String(c.Then))) << m.text.toStdString();
        EXPECT_EQ(Run->State.ExperimentPaused, c.StillPaused);
    }
    Run->State.ExperimentStarted = false;
    Run->State.ExperimentPaused = false;
}

// After a run the next one is set up with the method its experiment row
// names, not the newest one in the table; only when that method is gone does
// the newest take its place, and the row then names it.
TEST_F(RunCommandsTest, TheNextRunUsesTheMethodItsExperimentNames)
{
    Exec("INSERT INTO Method (MethodID, MethodName, WaitForTemp, WaitAfterTemp, WaitForVacuum, ShutDownAtEnd, "
         "DateCreated, LastUsed, UserID, UseFluorescence, UseAbsorbance, UseInterference, UseSchlieren, UseTurbidity, "
         "IsSedimentationVelocity) VALUES (2, 'Newest', 1, 600, 0, 0, '2026-02-01 10:00:00', '2026-02-01 10:00:00', 1, "
         "1, 0, 0, 0, 0, 0)");
    Exec("INSERT INTO Steps (MethodID, Temperature, RotorSpeed, Delay, Interval, Repetitions) VALUES (2, 20, 5000, 0, "
         "0, 1)");
    ASSERT_EQ(XLMethod->MethodID, 1);

    Display->Calls.clear();
    Run->Sequencer().EndRun(TRunEnd::Complete);
    EXPECT_EQ(XLMethod->MethodID, 1);
    EXPECT_EQ(Experiment->ReadMethodIndex(Experiment->GetExperimentID()), 1);
    EXPECT_EQ(XLMethod->MethodName, QStringLiteral("Two steps"));
    ASSERT_FALSE(Display->Of("ShowExperimentNames").isEmpty());
    EXPECT_EQ(Display->Of("ShowExperimentNames").last().section('|', 1, 1), "Two steps");
    EXPECT_EQ(Steps->CurrentRotorSpeed(), 3000);

    Exec("DELETE FROM Steps WHERE MethodID = 1");
    Exec("DELETE FROM Method WHERE MethodID = 1");
    Display->Calls.clear();
    Run->SetupExperiment();
    EXPECT_EQ(XLMethod->MethodID, 2);
    EXPECT_EQ(Experiment->ReadMethodIndex(Experiment->GetExperimentID()), 2);
    EXPECT_EQ(XLMethod->MethodName, QStringLiteral("Newest"));
    ASSERT_FALSE(Display->Of("ShowExperimentNames").isEmpty());
    EXPECT_EQ(Display->Of("ShowExperimentNames").last().section('|', 1, 1), "Newest");
    EXPECT_EQ(Steps->CurrentRotorSpeed(), 5000);
}

} // namespace

namespace {

// A method with no steps on an otherwise ready machine.
class StartRefusalTest : public RunFixture
{
protected:
    void SetUp() override
    {
        OpenDatabase();
        AddSetupAndMethod(Steps);
        ScriptPrompt();
        RecordFrames();
        MakeRun();
        ASSERT_TRUE(StartUp());
        DriveFrames.clear();
    }
    void TearDown() override { TearDownWindow(); }
    QStringList Errors() const
    {
        QStringList texts;
        for (const TScriptedPrompt::Asked &a : Prompt.Prompt.Messages)
            texts << a.title + ": " + a.text;
        return texts;
    }
    QList<TStep> Steps;
};

class NoStepsTest : public StartRefusalTest
{
};

class UnwritableFolderTest : public StartRefusalTest
{
protected:
    void SetUp() override
    {
        Steps = {{3000, 10, 0, 1}};
        StartRefusalTest::SetUp();
    }
};

} // namespace

TEST_F(NoStepsTest, StartIsRefusedAndNothingReachesTheDrive)
{
    // The request is never outside the drive's range, from the start-up on.
    EXPECT_NE(Machine->RequestedTemperature, QStringLiteral("-1"));
    Watch->ApplyMethodSettings();
    EXPECT_NE(Machine->RequestedTemperature, QStringLiteral("-1"));
    const int experiment = Experiment->GetExperimentID();

    Run->Commands().StartBtnClick();
    EXPECT_FALSE(Run->State.ExperimentStarted);
    EXPECT_FALSE(Run->State.ExperimentDone);
    EXPECT_FALSE(Machine->bMachineStarted);
    EXPECT_TRUE(DriveFrames.isEmpty()) << DriveFrames.join(' ').toStdString();
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors()[0].startsWith("Cannot start protocol!: The method \"Two steps\" has no steps."))
        << Errors()[0].toStdString();
    // No run was ended for it: no report, no next experiment.
    EXPECT_EQ(Experiment->GetExperimentID(), experiment);
    EXPECT_TRUE(TControlRules::StartButton(Run->ControlState()));
}

// The refusal gives the system's own reason why the run's folder can't be
// made: under a file, or on a read-only file system.
TEST_F(UnwritableFolderTest, StartIsRefusedWhenTheDataFolderCannotBeMade)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("a file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TReadOnlyFolder readOnly;
    ASSERT_TRUE(!readOnly.Available() || readOnly.MakeReadOnly());
    const struct {
        QString Folder, Reason;
    } cases[] = {{dir.filePath("a file/data"), "Not a directory"}, {readOnly.Path() + "/data", "Read-only file system"}};
    for (const auto &c : cases) {
        if (c.Folder.startsWith(readOnly.Path()) && !readOnly.Available())
            continue; // no right to mount a file system here
        SCOPED_TRACE(c.Folder.toStdString());
        Experiment->UserDataDirectory = c.Folder;
        Prompt.Prompt.FileAnswers.clear(); // the folder choice is cancelled

        Run->Commands().StartBtnClick();
        EXPECT_FALSE(Run->State.ExperimentStarted);
        EXPECT_FALSE(Machine->bMachineStarted);
        EXPECT_TRUE(DriveFrames.isEmpty()) << DriveFrames.join(' ').toStdString();
        ASSERT_FALSE(Errors().isEmpty());
        EXPECT_TRUE(Errors().last().contains("can't be written (" + c.Reason + ")")) << Errors().last().toStdString();
        EXPECT_FALSE(ScanTimer(*Run)->isActive());
    }
}
