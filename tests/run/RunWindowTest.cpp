// What the main window shows of a run on a started window: the run
// buttons and Manual start as the run's state allows them, the waits'
// texts, a menu window's pause of the run, the banner while a run question
// waits, and the settings' menu items and buttons. The run itself is tested
// without the window (RunCommandsTest, SettingChangesTest, SequencerTest).
#include "../integration/RunFixture.h"
#include "support/SequencerTimers.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/Utility.h"
#include "core/XLUser.h"
#include "instrument/Machine.h"
#include "run/MainMenuBar.h"
#include "run/ZeroSpeed.h"
#include "setup/Experiment.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

class RunWindowTest : public RunFixture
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

TEST_F(RunWindowTest, StartAndStopButtonsFollowTheRunState)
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
        Run->State.ExperimentStarted = c.Started;
        Run->State.ExperimentPaused = c.Paused;
        Machine->bMachineStarted = c.MachineStarted;
        Machine->bStopping = c.Stopping;
        Machine->bRotorSpinning = c.Spinning;
        ProgramMagnetAngle()->bAngleFailed = c.AngleFailed;
        if (c.Manual)
            ManualScanTimer(*Run)->start();
        else
            ManualScanTimer(*Run)->stop();
        Form->StopBtn->setText(QStringLiteral("Stop"));
        Form->Run->UpdateRunButtons();
        EXPECT_EQ(Form->StartBtn->isEnabled(), c.StartOn);
        EXPECT_EQ(Form->StartBtn->text(), QString::fromLatin1(c.StartText));
        EXPECT_EQ(Form->StopBtn->isEnabled(), c.StopOn);
        EXPECT_EQ(Form->StopBtn->text(), QString::fromLatin1(c.StopText));
    }
    ManualScanTimer(*Run)->stop();
}

// A menu window that pauses a running method says so on the status line
// while it is open, and at its close that the run stays paused and how it
// goes on; opened with no run going it says nothing of the kind.
TEST_F(RunWindowTest, AMenuWindowThatPausesTheRunSaysSoAndHowItGoesOn)
{
    for (bool running : {true, false}) {
        SCOPED_TRACE(running);
        if (running) {
            Run->Commands().StartBtnClick();
            ASSERT_TRUE(Run->State.IsActive());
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
            EXPECT_TRUE(Run->State.ExperimentPaused);
            Run->Commands().StopMethod();
        } else {
            EXPECT_TRUE(told.isEmpty());
        }
    }
}

// The temperature waits are shown while a run waits: a refused resume that
// ends the run stops the settling countdown, and the run's end clears the
// wait for the temperature. The difference reads as a number.
TEST_F(RunWindowTest, TheTemperatureWaitsAreShownWhileARunWaits)
{
    TVacuumSystem *vs = Machine->VacuumSystem;
    vs->bVacuumOK = false; // the reading stays what the test sets
    vs->bPumpDown = false;
    Machine->RequestedTemperature = QStringLiteral("20");
    Form->Run->ShowRequestedTemperature();
    Run->State.ExperimentStarted = true;
    Run->State.TempEquilibrated = true;
    const struct {
        double Actual;
        const char *Text;
    } cases[] = {{20.3, "Now -0.3 C different."}, {20.0, "Now 0.0 C different."}, {18.5, "Now 1.5 C different."}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        Machine->Actual->SetTemperature(c.Actual);
        Machine->UpdateTemperature();
        Machine->TemperatureSystem->bTemperatureOK = false;
        Form->Run->ShowWaitStatus();
        EXPECT_EQ(Form->SysInfTxt1->text(), QStringLiteral("Waiting to reach 20.0 C"));
        EXPECT_EQ(Form->SysInfTxt2->text(), QString::fromLatin1(c.Text));
    }

    // Paused, settling, and the resume refused for a warm rotor: the run ends.
    Run->State.ExperimentPaused = true;
    Machine->bRotorSpinning = true;
    Machine->TemperatureSystem->Tolerance = 0.1;
    Machine->Actual->SetTemperature(20.3);
    Machine->UpdateTemperature();
    Machine->TemperatureSystem->bTemperatureOK = false;
    Run->State.WaitForTemp = true;
    Run->State.TempEquilibrated = false;
    Run->State.TempReachedTime = Utility::GetSeconds();
    Form->Run->ShowWaitStatus();
    ASSERT_TRUE(Form->SysInfTxt2->text().startsWith("Time remaining: ")) << Form->SysInfTxt2->text().toStdString();
    EXPECT_FALSE(Run->Commands().ResumeOrRestart());
    ASSERT_FALSE(Run->State.ExperimentStarted);
    Form->Run->ShowWaitStatus();
    EXPECT_FALSE(Form->SysInfTxt2->text().startsWith("Time remaining")) << Form->SysInfTxt2->text().toStdString();
    EXPECT_FALSE(Form->SysInfTxt1->text().startsWith("Waiting to reach")) << Form->SysInfTxt1->text().toStdString();
    // Each of the two alone: the refusal stopped the settling, so a run on
    // again shows no countdown of it...
    Run->State.ExperimentStarted = true;
    Form->Run->ShowWaitStatus();
    EXPECT_FALSE(Form->SysInfTxt2->text().startsWith("Time remaining")) << Form->SysInfTxt2->text().toStdString();
    // ...and with no run on, a settling still under way shows none either.
    Run->State.ExperimentStarted = false;
    Run->State.TempEquilibrating = true;
    Run->State.TempReachedTime = Utility::GetSeconds();
    Form->Run->ShowWaitStatus();
    EXPECT_FALSE(Form->SysInfTxt2->text().startsWith("Time remaining")) << Form->SysInfTxt2->text().toStdString();
    Run->State.TempEquilibrating = false;
    Run->State.TempReachedTime = -1.0;

    // A run's end leaves no temperature wait up.
    Run->State.ExperimentStarted = true;
    Run->Sequencer().EndRun(TRunEnd::Complete);
    Machine->TemperatureSystem->bTemperatureOK = false;
    Form->Run->ShowWaitStatus();
    EXPECT_FALSE(Form->SysInfTxt1->text().startsWith("Waiting to reach")) << Form->SysInfTxt1->text().toStdString();
    EXPECT_FALSE(Form->SysInfTxt2->text().contains("C different")) << Form->SysInfTxt2->text().toStdString();
}

// The banner tells the last run's end only until the next has started: a
// run question asked then shows the run in progress.
TEST_F(RunWindowTest, TheEndBannerLastsUntilTheNextRunHasStarted)
{
    Run->State.ExperimentDone = true;
    Form->RunDisplay.ShowEndBanner(Form->Run->Banner());
    ASSERT_EQ(Form->ExpInProgTxt->text(), QStringLiteral("** Protocol Complete **"));
    Run->State.ExperimentDone = false; // the next method has started, the rotor turning
    Run->State.ExperimentStarted = true;
    QString asked;
    Prompt.Prompt.OnExec = [&](QDialog *dialog) {
        if (qobject_cast<TZeroSpeed *>(dialog))
            asked = Form->ExpInProgTxt->text();
        return int(QMessageBox::Yes);
    };
    Run->Commands().ZeroSpeedCheck();
    EXPECT_EQ(asked, QStringLiteral("Experiment in progress"));
    Run->State.ExperimentStarted = false;
}

TEST_F(RunWindowTest, ManualStartIsForUsersWhileTheRunWaits)
{
    TFloLaser *laser = OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr;
    ASSERT_NE(laser, nullptr);
    const struct {
        const char *Name;
        int Access;
        bool Vacuum, Pass, ZeroRpm, Stable, Started, Protocol;
        bool On;
    } cases[] = {
        {"user, waiting for the temperature", TXLUser::UserAccount, true, false, false, true, true, false, true},
        {"service account", TXLUser::ServiceAccount, true, false, false, true, true, false, true},
        {"operator", TXLUser::OperatorAccount, true, false, false, true, true, false, false},
        {"remote", TXLUser::RemoteAccount, true, false, false, true, true, false, false},
        {"no vacuum", TXLUser::UserAccount, false, false, false, true, true, false, false},
        {"a pass is scanning", TXLUser::UserAccount, true, true, false, true, true, false, false},
        {"waiting for zero rpm", TXLUser::UserAccount, true, false, true, true, true, false, false},
        {"laser not stable", TXLUser::UserAccount, true, false, false, false, true, false, false},
        {"no experiment", TXLUser::UserAccount, true, false, false, true, false, false, false},
        {"protocol under way", TXLUser::UserAccount, true, false, false, true, true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        XLUser->AccessID = c.Access;
        Machine->VacuumSystem->bVacuumOK = c.Vacuum;
        ProgramFluorescenceSystem()->bScanning = c.Pass;
        Run->State.WaitingForZeroRpm = c.ZeroRpm;
        laser->bLightStable = c.Stable;
        Run->State.ExperimentStarted = c.Started;
        Run->State.ProtocolStarted = c.Protocol;
        Form->Run->ShowSettingsAndWaits();
        EXPECT_EQ(Form->TemperatureQuickStart->isEnabled(), c.On);
    }
    ProgramFluorescenceSystem()->bScanning = false;
}

TEST_F(RunWindowTest, TheSettingsMenuItemsAndButtonsOpenTheirWindows)
{
    // As a started machine has them.
    Form->RunDisplay.EnableSpeedControls(true);
    Form->RunDisplay.EnableTemperatureControls(true);
    Form->RunDisplay.EnableRunTimeControls(true);
    Prompt.Prompt.OnExec = [](QDialog *) { return int(QDialog::Rejected); };
    const struct {
        const char *Item, *Window;
    } cases[] = {{"Rotorspeed1", "RpmSetFrm"},
                 {"Temperature1", "TempSetFrm"},
                 {"Runtime1", "TimeSetFrm"},
                 {"Serviceinterval1", "ServiceIntFrm"},
                 {"Setthreadbalance1", "TThreadBalance"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Item);
        auto *item = Form->findChild<QAction *>(QLatin1String(c.Item));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isEnabled());
        Prompt.Prompt.Executed.clear();
        item->trigger();
        EXPECT_EQ(Prompt.Prompt.Executed, QStringList{QLatin1String(c.Window)});
    }
    // The buttons of the settings panel and the tool bar open the same dialogs.
    const struct {
        const char *Button, *Window;
    } buttons[] = {{"RpmBtn", "RpmSetFrm"}, {"RpmBtn2", "RpmSetFrm"}, {"TBtn", "TempSetFrm"},
                   {"TBtn2", "TempSetFrm"}, {"TimeBtn", "TimeSetFrm"}, {"TimeBtn2", "TimeSetFrm"}};
    for (const auto &c : buttons) {
        SCOPED_TRACE(c.Button);
        auto *button = Form->findChild<QAbstractButton *>(QLatin1String(c.Button));
        ASSERT_NE(button, nullptr);
        Prompt.Prompt.Executed.clear();
        button->click();
        EXPECT_EQ(Prompt.Prompt.Executed, QStringList{QLatin1String(c.Window)});
    }
}

} // namespace
