// The run commands' dialogs and button rules on a started window.
#include "../integration/RunFixture.h"
#include "support/ReadOnlyFolder.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/Utility.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
        MakeWindow();
        ASSERT_TRUE(StartUp());
    }
    void TearDown() override { TearDownWindow(); }
};

TEST_F(RunCommandsTest, StartAndStopButtonsFollowTheRunState)
{
    struct TCase {
        const char *Name;
        bool Started, Paused, MachineStarted, Stopping, Spinning, AngleFailed, Manual;
        bool StartOn;
        const char *StartText;
        bool StopOn;
        const char *StopText;
    } cases[] = {
        {"idle", false, false, false, false, false, false, false, true, "Start", false, "Stop"},
        {"machine started", false, false, true, false, false, false, false, true, "Start", true, "Stop"},
        {"method running", true, false, true, false, true, false, false, false, "Start", true, "Stop/Pause"},
        {"method running, machine stopping", true, false, true, true, true, false, false, true, "Start", true,
         "Stop/Pause"},
        {"paused", true, true, true, false, true, false, false, true, "Resume", true, "Stop"},
        {"magnet angle failed", false, false, true, false, true, true, false, false, "Start", true, "Stop"},
        {"paused by a failed magnet angle", true, true, true, false, true, true, false, true, "Resume", true, "Stop"},
        {"single scan", false, false, true, false, true, false, true, false, "Start", false, "Stop"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Experiment->ExperimentStarted = c.Started;
        Experiment->ExperimentPaused = c.Paused;
        Machine->bMachineStarted = c.MachineStarted;
        Machine->bStopping = c.Stopping;
        Machine->bRotorSpinning = c.Spinning;
        MagnetAngle->bAngleFailed = c.AngleFailed;
        if (c.Manual)
            Form->Run->ManualScanTimer->start();
        else
            Form->Run->ManualScanTimer->stop();
        Form->StopBtn->setText(QStringLiteral("Stop"));
        Form->UpdateStartStopButtons();
        EXPECT_EQ(Form->StartBtn->isEnabled(), c.StartOn);
        EXPECT_EQ(Form->StartBtn->text(), QString::fromLatin1(c.StartText));
        EXPECT_EQ(Form->StopBtn->isEnabled(), c.StopOn);
        EXPECT_EQ(Form->StopBtn->text(), QString::fromLatin1(c.StopText));
    }
    Form->Run->ManualScanTimer->stop();
}

TEST_F(RunCommandsTest, TheDialogsCoupleTheirBoxes)
{
    TStrtFrm start;
    start.FormShow();
    start.StartRotorChk->click(); // no machine: no experiment either
    EXPECT_FALSE(start.StartScanChk->isChecked());
    start.StartScanChk->click(); // an experiment needs the machine
    EXPECT_TRUE(start.StartRotorChk->isChecked());

    Experiment->ExperimentStarted = true;
    Experiment->ExperimentPaused = true;
    TStrtFrm resume;
    resume.FormShow();
    EXPECT_EQ(resume.StartScanChk->text(), QStringLiteral("Resume experiment"));
    EXPECT_TRUE(resume.StartScanChk->isChecked());

    Experiment->ExperimentPaused = false;
    TStopForm stop;
    stop.FormShow();
    EXPECT_EQ(stop.StopScanChk->text(), QStringLiteral("Stop/Pause experiment"));
    EXPECT_FALSE(stop.StopRotorChk->isEnabled());
    EXPECT_FALSE(stop.StopRotorChk->isChecked());
    Experiment->ExperimentStarted = false;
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
    for (bool running : {true, false}) {
        SCOPED_TRACE(running);
        if (running) {
            Form->Run->StartBtnClick();
            ASSERT_TRUE(Experiment->IsActive());
        }
        Prompt.Prompt.Messages.clear();
        QString whileOpen;
        Prompt.Prompt.OnExec = [&](QDialog *dialog) {
            if (dialog->objectName() == QLatin1String("DetTest"))
                whileOpen = Form->ProgramStatusTxt->text();
            return int(QDialog::Rejected);
        };
        Form->Menus->RunMenuItem(QStringLiteral("Detectors1"));
        QStringList told;
        for (const auto &m : Prompt.Prompt.Messages)
            if (m.title == QLatin1String("Run paused"))
                told << m.text;
        if (running) {
            EXPECT_EQ(whileOpen, "Run paused while \"View detector signals...\" is open");
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].startsWith("The run was paused for \"View detector signals...\" and stays paused."));
            EXPECT_TRUE(told[0].contains("press Start")) << told[0].toStdString();
            EXPECT_TRUE(Experiment->ExperimentPaused);
            Form->Run->StopMethod();
        } else {
            EXPECT_TRUE(told.isEmpty());
        }
    }
}

// While a run question waits, the polling is held but the drive's displays
// go on at its interval: omega squared t grows with the time, not in a jump
// after the answer.
TEST_F(RunCommandsTest, TheDrivesDisplaysGoOnWhileARunQuestionWaits)
{
    Form->Run->StartBtnClick();
    ASSERT_TRUE(Experiment->IsActive());
    Machine->Actual->SetSpeed(QStringLiteral("3000"));
    Machine->bRotorSpinning = true;
    QList<double> seen;
    bool held = false, ticking = false;
    Prompt.Prompt.OnExec = [&](QDialog *dialog) {
        if (dialog->objectName() != QLatin1String("StopForm"))
            return int(QDialog::Rejected);
        held = !Form->Watch->UpdateTimer->isActive();
        ticking = Form->Watch->QuestionTimer->isActive();
        for (int i = 0; i < 3; ++i) {
            Clock.Clock.Advance(Form->Watch->QuestionTimer->interval());
            Form->Watch->QuestionTick();
            seen << Form->Run->State.Omega2T;
        }
        return int(QDialog::Rejected);
    };
    Form->Run->StopBtnClick();
    EXPECT_TRUE(held);
    EXPECT_TRUE(ticking);
    ASSERT_EQ(seen.size(), 3);
    EXPECT_GT(seen[0], 0.0);
    EXPECT_LT(seen[0], seen[1]);
    EXPECT_LT(seen[1], seen[2]);
    EXPECT_FALSE(Form->Watch->QuestionTimer->isActive());
    Form->Run->StopMethod();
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
    Form->Rotorspeed1Click();
    ASSERT_EQ(Form->RpmSetTxt->text(), QStringLiteral("9000"));

    Form->Run->StartBtnClick();
    EXPECT_FALSE(Experiment->ExperimentStarted);
    EXPECT_TRUE(Machine->bMachineStarted);
    EXPECT_EQ(Machine->RequestedSpeed, QStringLiteral("9000"));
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
        Form->Run->ZeroSpeedCheck();
        EXPECT_TRUE(Form->Run->State.WaitingForZeroRpm);
        EXPECT_TRUE(Form->Run->State.ForcedWaitActive);
        EXPECT_EQ(Machine->RequestedSpeed, QStringLiteral("0"));
        EXPECT_EQ(Form->Run->ForcedWaitTimer->interval(), c.Ms);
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
        Form->Run->State.TemperatureOverride = false;
        Form->Run->State.TempEquilibrated = false;
        Machine->RequestedTemperature = QStringLiteral("20");
        Machine->Actual->SetTemperature(c.Actual);
        Machine->TemperatureSystem->Tolerance = 0.5;
        Machine->TemperatureSystem->StepCounter = 0; // no simulated step now
        Machine->UpdateTemperature();
        ASSERT_TRUE(Notes->WriteDB());
        Exec(QStringLiteral("DELETE FROM ExperimentNotes"));
        Form->Run->ZeroSpeedCheck();
        EXPECT_FALSE(Form->Run->State.WaitingForZeroRpm);
        EXPECT_EQ(Form->Run->State.TemperatureOverride, c.Override);
        EXPECT_EQ(Form->Run->State.TempEquilibrated, c.Override);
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
// once the next has started; a name typed in the wizard shows at once.
TEST_F(RunCommandsTest, StatusTextsLastAsLongAsWhatTheyTell)
{
    const QString blank = QStringLiteral(" ");
    Prompt.Prompt.OnExec = [](QDialog *) { return int(QDialog::Rejected); };
    EXPECT_FALSE(Form->CloseSequence->Query());
    EXPECT_EQ(Form->ProgramStatusTxt->text(), blank);

    QString duringWizard, nameInWizard;
    Prompt.Prompt.OnExec = [&](QDialog *dialog) {
        if (auto *wizard = qobject_cast<TExpWizard *>(dialog)) {
            duringWizard = Form->ProgramStatusTxt->text();
            wizard->RunStep(TExpWizard::ExperimentStep);
            nameInWizard = Form->ExpNameTxt->text();
            return int(QDialog::Accepted);
        }
        if (auto *info = qobject_cast<TExpEdFrm *>(dialog)) {
            info->TitleEd->setText(QStringLiteral("Typed in the wizard"));
            info->OKBtnClick();
            return info->result();
        }
        return int(QDialog::Rejected);
    };
    Form->WizBtnClick();
    EXPECT_EQ(duringWizard, QStringLiteral("Using experiment wizard"));
    EXPECT_EQ(nameInWizard, QStringLiteral("Typed in the wizard"));
    EXPECT_EQ(Form->ProgramStatusTxt->text(), blank);

    Experiment->ExperimentDone = true;
    Form->ShowEndBanner(Form->Run->Banner());
    ASSERT_EQ(Form->ExpInProgTxt->text(), QStringLiteral("** Protocol Complete **"));
    Experiment->ExperimentDone = false; // the next method has started, the rotor turning
    Experiment->ExperimentStarted = true;
    QString asked;
    Prompt.Prompt.OnExec = [&](QDialog *dialog) {
        if (qobject_cast<TZeroSpeed *>(dialog))
            asked = Form->ExpInProgTxt->text();
        return int(QMessageBox::Yes);
    };
    Form->Run->ZeroSpeedCheck();
    EXPECT_EQ(asked, QStringLiteral("Experiment in progress"));
    Experiment->ExperimentStarted = false;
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
        Experiment->ExperimentStarted = true;
        Experiment->ExperimentPaused = true;
        Experiment->ProtocolStarted = false;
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

        EXPECT_FALSE(Form->Run->ResumeOrRestart());
        ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
        const TScriptedPrompt::Asked &m = Prompt.Prompt.Messages[0];
        EXPECT_EQ(m.title, QStringLiteral("Cannot start protocol!"));
        EXPECT_TRUE(m.text.startsWith("The method can't be resumed: ")) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QLatin1String(c.Reason))) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QLatin1String(c.Then))) << m.text.toStdString();
        EXPECT_EQ(Experiment->ExperimentPaused, c.StillPaused);
    }
    Experiment->ExperimentStarted = false;
    Experiment->ExperimentPaused = false;
}

// The temperature waits are shown while a run waits: a refused resume that
// ends the run stops the settling countdown, and the run's end clears the
// wait for the temperature. The difference reads as a number.
TEST_F(RunCommandsTest, TheTemperatureWaitsAreShownWhileARunWaits)
{
    TVacuumSystem *vs = Machine->VacuumSystem;
    vs->bVacuumOK = false; // the reading stays what the test sets
    vs->bPumpDown = false;
    Machine->RequestedTemperature = QStringLiteral("20");
    Form->ShowRequestedTemperature();
    Experiment->ExperimentStarted = true;
    Form->Run->State.TempEquilibrated = true;
    const struct {
        double Actual;
        const char *Text;
    } cases[] = {{20.3, "Now -0.3 C different."}, {20.0, "Now 0.0 C different."}, {18.5, "Now 1.5 C different."}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        Machine->Actual->SetTemperature(c.Actual);
        Machine->UpdateTemperature();
        Machine->TemperatureSystem->bTemperatureOK = false;
        Form->ShowWaitStatus();
        EXPECT_EQ(Form->SysInfTxt1->text(), QStringLiteral("Waiting to reach 20.0 C"));
        EXPECT_EQ(Form->SysInfTxt2->text(), QString::fromLatin1(c.Text));
    }

    // Paused, settling, and the resume refused for a warm rotor: the run ends.
    Experiment->ExperimentPaused = true;
    Machine->bRotorSpinning = true;
    Machine->TemperatureSystem->Tolerance = 0.1;
    Machine->Actual->SetTemperature(20.3);
    Machine->UpdateTemperature();
    Machine->TemperatureSystem->bTemperatureOK = false;
    Form->Run->State.WaitForTemp = true;
    Form->Run->State.TempEquilibrated = false;
    Form->Run->State.TempReachedTime = Utility::GetSeconds();
    Form->ShowWaitStatus();
    ASSERT_TRUE(Form->SysInfTxt2->text().startsWith("Time remaining: ")) << Form->SysInfTxt2->text().toStdString();
    EXPECT_FALSE(Form->Run->ResumeOrRestart());
    ASSERT_FALSE(Experiment->ExperimentStarted);
    Form->ShowWaitStatus();
    EXPECT_FALSE(Form->SysInfTxt2->text().startsWith("Time remaining")) << Form->SysInfTxt2->text().toStdString();
    EXPECT_FALSE(Form->SysInfTxt1->text().startsWith("Waiting to reach")) << Form->SysInfTxt1->text().toStdString();
    // Each of the two alone: the refusal stopped the settling, so a run on
    // again shows no countdown of it...
    Experiment->ExperimentStarted = true;
    Form->ShowWaitStatus();
    EXPECT_FALSE(Form->SysInfTxt2->text().startsWith("Time remaining")) << Form->SysInfTxt2->text().toStdString();
    // ...and with no run on, a settling still under way shows none either.
    Experiment->ExperimentStarted = false;
    Form->Run->State.TempEquilibrating = true;
    Form->Run->State.TempReachedTime = Utility::GetSeconds();
    Form->ShowWaitStatus();
    EXPECT_FALSE(Form->SysInfTxt2->text().startsWith("Time remaining")) << Form->SysInfTxt2->text().toStdString();
    Form->Run->State.TempEquilibrating = false;
    Form->Run->State.TempReachedTime = -1.0;

    // A run's end leaves no temperature wait up.
    Experiment->ExperimentStarted = true;
    Form->Run->EndRun(TRunEnd::Complete);
    Machine->TemperatureSystem->bTemperatureOK = false;
    Form->ShowWaitStatus();
    EXPECT_FALSE(Form->SysInfTxt1->text().startsWith("Waiting to reach")) << Form->SysInfTxt1->text().toStdString();
    EXPECT_FALSE(Form->SysInfTxt2->text().contains("C different")) << Form->SysInfTxt2->text().toStdString();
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

    Form->Run->EndRun(TRunEnd::Complete);
    EXPECT_EQ(XLMethod->MethodID, 1);
    EXPECT_EQ(Experiment->ReadMethodIndex(Experiment->GetExperimentID()), 1);
    EXPECT_EQ(Form->MetNameTxt->text(), QStringLiteral("Two steps"));
    EXPECT_EQ(Steps->CurrentRotorSpeed(), 3000);

    Exec("DELETE FROM Steps WHERE MethodID = 1");
    Exec("DELETE FROM Method WHERE MethodID = 1");
    Form->Run->SetupExperiment();
    EXPECT_EQ(XLMethod->MethodID, 2);
    EXPECT_EQ(Experiment->ReadMethodIndex(Experiment->GetExperimentID()), 2);
    EXPECT_EQ(Form->MetNameTxt->text(), QStringLiteral("Newest"));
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
        MakeWindow();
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
    Form->Watch->ApplyMethodSettings();
    EXPECT_NE(Machine->RequestedTemperature, QStringLiteral("-1"));
    const int experiment = Experiment->GetExperimentID();

    Form->Run->StartBtnClick();
    EXPECT_FALSE(Experiment->ExperimentStarted);
    EXPECT_FALSE(Experiment->ExperimentDone);
    EXPECT_FALSE(Machine->bMachineStarted);
    EXPECT_TRUE(DriveFrames.isEmpty()) << DriveFrames.join(' ').toStdString();
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors()[0].startsWith("Cannot start protocol!: The method \"Two steps\" has no steps."))
        << Errors()[0].toStdString();
    // No run was ended for it: no report, no next experiment.
    EXPECT_EQ(Experiment->GetExperimentID(), experiment);
    EXPECT_TRUE(Form->StartBtn->isEnabled());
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

        Form->Run->StartBtnClick();
        EXPECT_FALSE(Experiment->ExperimentStarted);
        EXPECT_FALSE(Machine->bMachineStarted);
        EXPECT_TRUE(DriveFrames.isEmpty()) << DriveFrames.join(' ').toStdString();
        ASSERT_FALSE(Errors().isEmpty());
        EXPECT_TRUE(Errors().last().contains("can't be written (" + c.Reason + ")")) << Errors().last().toStdString();
        EXPECT_FALSE(Form->Run->ScanTimer->isActive());
    }
}
