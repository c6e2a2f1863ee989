// The run commands' dialogs and button rules on a started window.
#include "../integration/RunFixture.h"

#include "acquisition/Magnetangle.h"
#include "instrument/Machine.h"
#include "run/StopForm.h"
#include "run/StrtFrm.h"
#include "run/ZeroSpeed.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
            Form->ManualScanTimer->start();
        else
            Form->ManualScanTimer->stop();
        Form->StopBtn->setText(QStringLiteral("Stop"));
        Form->UpdateStartStopButtons();
        EXPECT_EQ(Form->StartBtn->isEnabled(), c.StartOn);
        EXPECT_EQ(Form->StartBtn->text(), QString::fromLatin1(c.StartText));
        EXPECT_EQ(Form->StopBtn->isEnabled(), c.StopOn);
        EXPECT_EQ(Form->StopBtn->text(), QString::fromLatin1(c.StopText));
    }
    Form->ManualScanTimer->stop();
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

// The wait at rest chosen when a method starts with the rotor turning: the
// time in the dialog, never under one second.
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
        Form->ZeroSpeedCheck();
        EXPECT_TRUE(Form->State.WaitingForZeroRpm);
        EXPECT_TRUE(Form->State.ForcedWaitActive);
        EXPECT_EQ(Machine->RequestedSpeed, QStringLiteral("0"));
        EXPECT_EQ(Form->ForcedWaitTimer->interval(), c.Ms);
        ASSERT_GT(Notes->PendingCount(), 0);
        EXPECT_TRUE(Notes->PendingText(Notes->PendingCount() - 1).endsWith(QString::fromLatin1(c.Note)))
            << Notes->PendingText(Notes->PendingCount() - 1).toStdString();
    }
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
    Form->ApplyMethodSettings();
    EXPECT_NE(Machine->RequestedTemperature, QStringLiteral("-1"));
    const int experiment = Experiment->GetExperimentID();

    Form->StartBtnClick();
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

TEST_F(UnwritableFolderTest, StartIsRefusedWhenTheDataFolderCannotBeMade)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("a file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Experiment->UserDataDirectory = dir.filePath("a file/data"); // under a file: never a folder
    Prompt.Prompt.FileAnswers.clear(); // the folder choice is cancelled

    Form->StartBtnClick();
    EXPECT_FALSE(Experiment->ExperimentStarted);
    EXPECT_FALSE(Machine->bMachineStarted);
    EXPECT_TRUE(DriveFrames.isEmpty()) << DriveFrames.join(' ').toStdString();
    ASSERT_FALSE(Errors().isEmpty());
    EXPECT_TRUE(Errors().last().contains("can't be written")) << Errors().last().toStdString();
    EXPECT_FALSE(Form->ScanTimer->isActive());
}
