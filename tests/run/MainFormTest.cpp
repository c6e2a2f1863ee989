// The main window on a fresh machine folder in testing mode, under a virtual
// clock and a scripted prompt: what it shows of the start-up, the drive and
// a pass, its status bar and layout, the login, and its close. The run
// itself is tested without the window (StartUpTest, MachineWatchTest).
#include "MainFormFixture.h"
#include "acquisition/Flolaser.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Lightdetector.h"
#include "acquisition/Cellgraphs.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/Pmt.h"
#include "core/ExitYesNoFrm.h"
#include "setup/LogOptionsFrm.h"
#include "core/Clock.h"
#include "core/CloseSignals.h"
#include "core/ElidedLabel.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Login.h"
#include "core/Options.h"
#include "core/PasswordHash.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "core/XLUser.h"
#include "instrument/Machine.h"
#include "instrument/Stepper.h"
#include "run/Openingform.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Rotordatafrm.h"
#include "setup/Runlog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QFileInfo>
#include <QGroupBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QMenu>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The window's side of the start-up: a close before it is refused without a
// question, the activation turns the polling on, and once it has run the
// window shows its caption and File alone is in reach while the drive's
// first answer is awaited, an activation then leaving the polling off.
TEST_F(MainFormTest, TheWindowShowsTheStartUpAndWaitsWithItsPollingForTheDrive)
{
    EXPECT_TRUE(Form->Services->StartUpPending);
    EXPECT_FALSE(Form->close());
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());

    Form->FormActivate();
    EXPECT_TRUE(Form->Watch->UpdateTimer->isActive());
    StartUp();
    EXPECT_EQ(Form->windowTitle(),
              QStringLiteral("Analytical Ultracentrifuge ZEV  Ver. ") + Utility::GetProductVersion()
                  + QStringLiteral("  (TESTING MODE)"));
    EXPECT_TRUE(Form->StartUpPanel->isHidden());
    ASSERT_TRUE(Form->Services->MachineStartPending);
    EXPECT_TRUE(Form->File1->menuAction()->isEnabled());
    EXPECT_FALSE(Form->View1->menuAction()->isEnabled());

    Form->FormActivate();
    EXPECT_FALSE(Form->Watch->UpdateTimer->isActive());
}

TEST_F(MainFormTest, APollShowsTheDrivesValuesAndTheLamps)
{
    StartUpAndHandOver();
    Clock.Clock.Advance(2500);
    Form->Watch->UpdateTimerTimer();
    EXPECT_EQ(Form->StatusTxt->text(), Machine->StateText());
    EXPECT_EQ(Form->RpmTxt->text(), Machine->Actual->GetSpeed());
    EXPECT_EQ(Form->TempTxt->text(), Machine->GetActualTemperatureText());
    EXPECT_EQ(Form->W2Txt->text(), QStringLiteral("0.0000E00")); // at rest
    EXPECT_EQ(TMainForm::LampColor(Form->FloLight), QStringLiteral("lime"));
    EXPECT_EQ(TMainForm::LampColor(Form->SystemLight), QStringLiteral("lime"));
}

TEST_F(MainFormTest, ClosingSwitchesTheOpticsOffParksTheSteppersAfterWritingTheLogs)
{
    StartUpAndHandOver();
    TFloLaser *laser = OpticalSystems->FluorescenceLaser();
    ASSERT_NE(laser, nullptr);
    laser->bOn = true;
    OpticalSystems->FluorescenceDetector()->PMT->bOn = true;
    Form->Services->Context.RunLog->Add(27);
    ErrorLog->AddError(QStringLiteral("MainFormTest: an error of this experiment"));
    const QString folder = Experiment->GetDataPath();
    ASSERT_TRUE(QDir().mkpath(folder)); // the experiment's folder, as a run makes it
    const int experiment = Experiment->GetExperimentID();

    // What stands when the first parking frame (reset all units) goes out.
    struct Snapshot {
        bool taken = false, laser = true, pmt = true;
        int notes = -1, events = -1;
        QStringList prompts;
    } atPark;
    OnStepperFrame = [&](const QByteArray &frame) {
        if (atPark.taken || frame.size() != 6 || frame[0] != 0 || frame[1] != 0)
            return;
        atPark = {true, laser->bOn, OpticalSystems->IsPMTOn(2), Notes->PendingCount(),
                  Form->Services->Context.RunLog->PendingCount(), {}};
        atPark.prompts = Prompt.Prompt.Executed;
    };
    Statuses.clear();
    Prompt.Prompt.OnExec = [](QDialog *) { return QDialog::Accepted; };
    EXPECT_TRUE(Form->close());

    ASSERT_TRUE(atPark.taken);
    EXPECT_FALSE(atPark.laser);
    EXPECT_FALSE(atPark.pmt);
    EXPECT_EQ(atPark.notes, 0);
    EXPECT_EQ(atPark.events, 0);
    // An administrator confirms, then chooses what to keep.
    EXPECT_EQ(atPark.prompts, (QStringList{"ExitYesNoFrm", "LogOptionsFrm"}));
    EXPECT_EQ(Statuses, (QStringList{"Saving experiment report", "Checking user preferences for logs",
                                     "Parking stepping motors"}));
    EXPECT_FALSE(Form->Watch->UpdateTimer->isActive());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM RunLog WHERE NotesType = 27 AND ExperimentNumber = %1")
                        .arg(experiment)),
              1);

    // Destruction saves the experiment's error log beside its data and clears the globals.
    const QPointer<TRunLog> runLog = Form->Services->Context.RunLog;
    Form.reset();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/ErrorLog.RTF"))) << folder.toStdString();
    for (QObject *global : {static_cast<QObject *>(Machine), static_cast<QObject *>(Experiment),
                            static_cast<QObject *>(Options), static_cast<QObject *>(runLog.data()),
                            static_cast<QObject *>(ErrorLog)})
        EXPECT_EQ(global, nullptr);
}

// The main window's close ends the program with the tool windows closed
// first, whatever windows were open (the undocked data graphs here).
TEST_F(MainFormTest, ClosingClosesTheToolWindowsAndEndsTheProgram)
{
    StartUpAndHandOver();
    Form->show();
    Form->DataGraphsPlace(QStringLiteral("Undocked1"));
    ASSERT_TRUE(Form->Graphs()->isWindow() && Form->Graphs()->isVisible());
    QSignalSpy closed(Form.get(), &TMainForm::Closed);
    XLUser->AccessID = TXLUser::OperatorAccount;
    Prompt.Prompt.OnExec = [](QDialog *) { return QDialog::Accepted; };
    ASSERT_TRUE(Form->close());
    EXPECT_FALSE(Form->Graphs()->isVisible());
    EXPECT_EQ(closed.count(), 1);
}

// Restored from the task bar: the undocked data graphs and the rotor set-up
// window come back to their normal state; a hidden graphs window stays hidden.
TEST_F(MainFormTest, RestoringFromTheTaskBarBringsTheToolWindowsBack)
{
    StartUpAndHandOver();
    Form->show();
    Form->DataGraphsPlace(QStringLiteral("Undocked1"));
    TRotorFrm rotorSetup(Form.get());
    rotorSetup.show();
    Form->Graphs()->setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    rotorSetup.showMinimized();
    Form->showMinimized();
    Form->showNormal();
    EXPECT_EQ(Form->Graphs()->windowState(), Qt::WindowNoState);
    EXPECT_EQ(rotorSetup.windowState(), Qt::WindowNoState);
    EXPECT_TRUE(Form->Graphs()->isVisible());

    Form->Graphs()->hide();
    Form->showMinimized();
    Form->showNormal();
    EXPECT_FALSE(Form->Graphs()->isVisible());
}

TEST_F(MainFormTest, ACloseSignalClosesWithoutAQuestionAndKeepsWhatWasBuffered)
{
    TCloseSignals handlers;
    QObject::connect(&handlers, &TCloseSignals::CloseRequested, Form.get(), [this] { Form->CloseSequence->OnSignal(); });
    StartUpAndHandOver();
    TFloLaser *laser = OpticalSystems->FluorescenceLaser();
    laser->bOn = true;
    Notes->AddNote(QStringLiteral("last words"), TNotes::GeneralNote);
    Form->Services->Context.RunLog->Add(27);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !laser->bOn; }, 5000));

    EXPECT_TRUE(Prompt.Prompt.Executed.isEmpty()); // nothing asked
    EXPECT_FALSE(OpticalSystems->IsPMTOn(2));
    EXPECT_FALSE(Form->Watch->UpdateTimer->isActive());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes WHERE Note = 'last words'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM RunLog WHERE NotesType = 27")), 1);
    EXPECT_EQ(Statuses.last(), QStringLiteral("Parking stepping motors"));
}

// A close signal during the start-up (here while a step of it runs, as it
// does behind a box the start-up opened): the start-up stops after that
// step and the program closes in order without a question.
TEST_F(MainFormTest, ACloseSignalDuringTheStartUpStopsItAndCloses)
{
    QSignalSpy closed(Form.get(), &TMainForm::Closed);
    TMainRunDisplay::StatusObserver = [this](const QString &text) {
        Statuses << text;
        if (text == QLatin1String("Start the AD board"))
            Form->CloseSequence->OnSignal();
    };
    StartUp();
    EXPECT_FALSE(Statuses.contains(QStringLiteral("Get the last XL settings")));
    EXPECT_EQ(OpticalSystems, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 5000));
    EXPECT_TRUE(Prompt.Prompt.Executed.isEmpty()); // nothing asked
    EXPECT_EQ(Statuses.last(), QStringLiteral("Parking stepping motors"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes WHERE Note LIKE 'Program started.%'")), 1);
    // Nothing of the start-up runs again.
    Form->Watch->UpdateTimerTimer();
    EXPECT_EQ(OpticalSystems, nullptr);
}

// The bar spans the pass's radii and follows the positioner from the radius
// where the pass starts to the one where it ends, with the radii at its ends.
TEST_F(MainFormTest, ScanProgressFollowsThePositionerAcrossThePassEitherWayAndShowsItsTimeInSeconds)
{
    StartUpAndHandOver();
    TFluorescenceSystem *fs = ProgramFluorescenceSystem();
    ASSERT_NE(fs->ScanStepper, nullptr);
    Stepper *axis = fs->ScanStepper;
    const double slope = axis->GetSlope();
    const auto share = [&] {
        return double(Form->FBar->value() - Form->FBar->minimum()) / (Form->FBar->maximum() - Form->FBar->minimum());
    };
    const auto at = [&](double radius) {
        axis->SetPosition(axis->ToSteps(radius));
        Form->Run->ShowScanProgress();
    };
    Form->show();
    Form->StatusPanel->show();
    for (const double sign : {1.0, -1.0}) { // the calibration as made, then the axis turned round
        axis->SetSlope(slope * sign);
        fs->SetupCells();
        Form->Run->ResetScanDisplay();
        const double inner = fs->RadialMin;
        const double outer = fs->RadialMax;
        ASSERT_LT(inner, outer);
        EXPECT_EQ(Form->FBar->minimum(), int(std::trunc(1000 * inner)));
        EXPECT_EQ(Form->FBar->maximum(), int(std::trunc(1000 * outer)));
        EXPECT_EQ(Form->FRadMinTxt->text(), QString::number(inner, 'f', 3));
        EXPECT_EQ(Form->FRadMaxTxt->text(), QString::number(outer, 'f', 3));
        const bool inward = slope * sign < 0; // steps up run down the radius
        const double first = inward ? outer : inner;
        const double last = inward ? inner : outer;
        // The radius the pass starts at stands at the bar's empty end.
        QApplication::processEvents();
        QLabel *emptyEnd = inward ? Form->FRadMaxTxt : Form->FRadMinTxt;
        EXPECT_LT(emptyEnd->x(), Form->FBar->x()) << sign;
        fs->bScanning = true;
        const struct {
            double Along;
            uint32_t ElapsedMs;
            const char *Time;
        } cases[] = {{0.0, 400, "Time: 00:00:00"}, {0.25, 12500, "Time: 00:00:12"}, {1.0, 3723000, "Time: 01:02:03"}};
        for (const auto &c : cases) {
            fs->ElapsedTime = c.ElapsedMs;
            at(first + c.Along * (last - first));
            EXPECT_NEAR(share(), c.Along, 0.01) << sign << " " << c.Along;
            EXPECT_TRUE(Form->FStatusTxt->text().endsWith(QLatin1String(c.Time))) << Form->FStatusTxt->text().toStdString();
        }
        fs->bScanning = false;
    }
    axis->SetSlope(slope);
}

// A single scan right after the start-up shows the experiment status with
// its progress, as a run's scan does, and takes it away again when it ends;
// a run's display stays.
TEST_F(MainFormTest, ASingleScanShowsTheScanDisplayWhileItRuns)
{
    StartUpAndHandOver();
    ASSERT_TRUE(Form->StatusPanel->isHidden());
    Form->RunDisplay.ShowSingleScan(RunView::SingleScan(true, false));
    EXPECT_EQ(Form->ExpInProgTxt->text(), QStringLiteral("Single scan in progress"));
    EXPECT_FALSE(Form->StatusPanel->isHidden());
    Form->RunDisplay.ShowSingleScan(RunView::SingleScan(false, false)); // stopped
    EXPECT_TRUE(Form->StatusPanel->isHidden());

    Form->RunDisplay.ShowRunBanner(Form->Run->Banner());
    Form->Run->State.ExperimentStarted = true;
    Form->RunDisplay.ShowSingleScan(RunView::SingleScan(true, true));
    Form->RunDisplay.ShowSingleScan(RunView::SingleScan(false, true));
    EXPECT_FALSE(Form->StatusPanel->isHidden());
    Form->Run->State.ExperimentStarted = false;
}

TEST_F(MainFormTest, ADoneRunLeavesNeitherStepNorScanOnDisplay)
{
    StartUpAndHandOver();
    TFluorescenceSystem *fs = ProgramFluorescenceSystem();
    fs->SetupCells();
    Form->Run->ResetScanDisplay();
    fs->bScanning = true;
    fs->ScanStepper->SetPosition(fs->ScanStepper->ToSteps((fs->RadialMin + fs->RadialMax) / 2));
    Form->Run->ShowScanProgress();
    fs->bScanning = false;
    ASSERT_GT(Form->FBar->value(), Form->FBar->minimum());
    Form->Run->State.ExperimentDone = true;
    Form->Run->ShowStepDisplay(false);
    EXPECT_EQ(Form->FBar->value(), Form->FBar->minimum());
    EXPECT_EQ(Form->FStatusTxt->text(), QStringLiteral("Not scanning"));
    EXPECT_TRUE(Form->StepNumTxt->text().isEmpty());
}

TEST_F(MainFormTest, ASilentDriveLinkShowsOnTheMachineDisplay)
{
    StartUpAndHandOver();
    Form->Watch->UpdateTimerTimer();
    ASSERT_NE(Form->StatusTxt->text(), QStringLiteral("No reply from drive"));
    // As if a drive had answered, then fallen silent.
    Options->Testing = false;
    Machine->StartSilenceClock();
    Clock.Clock.Advance(TMachine::SilenceLimitMs);
    Form->Watch->UpdateTimerTimer();
    EXPECT_EQ(Form->StatusTxt->text(), QStringLiteral("No reply from drive"));
    // Replies again: the display follows.
    Machine->StartSilenceClock();
    Form->Watch->UpdateTimerTimer();
    EXPECT_NE(Form->StatusTxt->text(), QStringLiteral("No reply from drive"));
    Options->Testing = true;
}

// "Login required": the start-up asks who works before the experiment is made.
class StartUpLoginTest : public MainFormTest
{
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        QSqlQuery q(Db->Mdb());
        ASSERT_TRUE(q.prepare("UPDATE User SET Password = ? WHERE UserName = 'Operator'"));
        q.addBindValue(PasswordHash::Make(QStringLiteral("0perator"), 10));
        ASSERT_TRUE(q.exec());
        Options->LoginRequired = true;
    }
    // The login window answered with a name and password, or cancelled.
    void Answer(const QString &name, const QString &password)
    {
        Prompt.Prompt.OnExec = [=](QDialog *dialog) {
            if (dialog->objectName() != QLatin1String("Login"))
                return int(QDialog::Accepted);
            auto *login = static_cast<TLogin *>(dialog);
            if (name.isEmpty())
                return int(TLogin::ResultAbort);
            login->UserCombo->setEditText(name);
            login->PasswordEdit->setText(password);
            login->OKButton->click();
            return login->result();
        };
    }
};

TEST_F(StartUpLoginTest, TheUserWhoLogsInOwnsTheExperiment)
{
    Answer(QStringLiteral("Operator"), QStringLiteral("0perator"));
    StartUp();
    ASSERT_FALSE(Form->Services->StartUpPending);
    EXPECT_EQ(Prompt.Prompt.Executed.first(), QStringLiteral("Login"));
    EXPECT_EQ(XLUser->UserName, QStringLiteral("Operator"));
    EXPECT_EQ(XLUser->AccessID, TXLUser::OperatorAccount); // not the administrator
    EXPECT_EQ(Experiment->GetUserID(), XLUser->UserID);
    Notes->WriteDB();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes WHERE NoteType = 1 AND "
                                   "Note = 'User login: Operator. Access level: 1'")),
              1);
}

TEST_F(StartUpLoginTest, AFailedLoginClosesTheProgram)
{
    Answer(QString(), QString());
    StartUp();
    ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
    EXPECT_EQ(Prompt.Prompt.Messages[0].title, QStringLiteral("Login failure"));
    EXPECT_EQ(Prompt.Prompt.Messages[0].text, QStringLiteral("Program will close"));
    EXPECT_TRUE(Form->Services->Terminating);
    EXPECT_EQ(Experiment->GetUserID(), 0); // no run was given to anyone
    EXPECT_EQ(Form->Services->Context.MagnetAngle, nullptr); // the rest of the start-up did not run
    QCoreApplication::processEvents();       // the queued close
    EXPECT_FALSE(Form->Watch->UpdateTimer->isActive());
    EXPECT_FALSE(Prompt.Prompt.Executed.contains(QStringLiteral("ExitYesNoFrm")));
}

// Logged in as an operator, "User login..." is still within reach; a Cancel
// there keeps the operator without a word, a failed login warns and keeps
// the operator too.
TEST_F(StartUpLoginTest, AnOperatorReachesTheLoginAndACancelKeepsTheOperatorUnwarned)
{
    Answer(QStringLiteral("Operator"), QStringLiteral("0perator"));
    StartUpAndHandOver();
    ASSERT_EQ(XLUser->AccessID, TXLUser::OperatorAccount);
    Form->Run->UpdateControls();
    EXPECT_TRUE(Form->Method1->menuAction()->isEnabled());
    EXPECT_TRUE(Form->MenuItems.MenuAction(QStringLiteral("Login1"))->isEnabled());
    // The set-up item follows its tool button; the others stay greyed.
    EXPECT_EQ(Form->MenuItems.MenuAction(QStringLiteral("Rotorsetup1"))->isEnabled(), Form->RtrBtn->isEnabled());
    EXPECT_FALSE(Form->MenuItems.MenuAction(QStringLiteral("Experimentalsetup1"))->isEnabled());

    const struct {
        const char *Name;
        QString Password; // empty: Cancel
        QStringList Messages;
    } cases[] = {
        {"cancelled", QString(), {}},
        {"wrong password", QStringLiteral("wrong"),
         QStringList(8, QStringLiteral("Password incorrect. Try again")) << QStringLiteral("Program will use last user settings")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Prompt.Prompt.Messages.clear();
        Prompt.Prompt.OnExec = [&](QDialog *dialog) {
            auto *login = qobject_cast<TLogin *>(dialog);
            if (!login)
                return int(QDialog::Rejected);
            if (c.Password.isEmpty()) {
                login->CancelButton->click();
            } else {
                login->UserCombo->setEditText(QStringLiteral("Administrator"));
                for (int i = 0; i < 8 && login->result() == 0; ++i) {
                    login->PasswordEdit->setText(c.Password);
                    login->OKButton->click();
                }
            }
            return login->result();
        };
        Form->Menus->RunMenuItem(QStringLiteral("Login1"));
        QStringList said;
        for (const auto &m : Prompt.Prompt.Messages)
            said << m.text;
        EXPECT_EQ(said, c.Messages);
        EXPECT_EQ(XLUser->UserName, QStringLiteral("Operator"));
        EXPECT_FALSE(Form->Services->Terminating);
    }
}

TEST_F(MainFormTest, TheStartUpTellsItsStepsOnTheStatusLineAndRefusesACloseMeanwhile)
{
    Form->resize(1280, 800);
    Form->show();
    struct TSeen {
        QString Status;
        bool LineVisible;
        bool BarBusy;
    };
    QList<TSeen> seen;
    bool closeAsked = false;
    TMainRunDisplay::StatusObserver = [&](const QString &text) {
        if (text == QLatin1String(" ") || !Form->StartUpPanel->isVisible())
            return;
        const QRect panel = Form->StartUpPanel->geometry();
        const QRect line = Form->ProgramStatusTxt->geometry().translated(Form->statusBar()->pos());
        seen << TSeen{text, Form->ProgramStatusTxt->isVisible() && !panel.intersects(line),
                      Form->StartUpAnimation->maximum() == 0};
        if (!closeAsked) {
            closeAsked = true;
            QCoreApplication::postEvent(Form.get(), new QCloseEvent);
        }
    };
    StartUp();
    TMainRunDisplay::StatusObserver = {};
    ASSERT_GE(seen.size(), 10);
    // The busy bar runs through every step (it moves during the waits too).
    for (const TSeen &s : seen) {
        EXPECT_TRUE(s.LineVisible) << s.Status.toStdString();
        EXPECT_TRUE(s.BarBusy) << s.Status.toStdString();
    }
    // The close asked for during the start-up was refused, not kept for later.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Prompt.Prompt.Executed.contains(QStringLiteral("ExitYesNoFrm")));
    EXPECT_TRUE(Form->StartUpPanel->isHidden());
}

TEST_F(MainFormTest, TheStatusBarShowsTheStateByItsCaptionAndAUnitOnlyAfterANumber)
{
    Form->resize(1280, 800);
    Form->show();
    StartUpAndHandOver();
    Form->Watch->UpdateTimerTimer();
    QCoreApplication::processEvents();
    const auto unit = [this](const char *value) { return Form->findChild<QLabel *>(QLatin1String(value) + "Unit"); };
    ASSERT_NE(unit("VacTxt"), nullptr);
    EXPECT_EQ(Form->VacTxt->text(), QStringLiteral("Pumps off"));
    EXPECT_FALSE(unit("VacTxt")->isVisible());
    EXPECT_TRUE(unit("BarTempTxt")->isVisible());
    EXPECT_TRUE(unit("BarRpmTxt")->isVisible());
    // The state follows its caption, not across a gap.
    const QList<QLabel *> labels = Form->statusBar()->findChildren<QLabel *>();
    const auto caption = std::find_if(labels.begin(), labels.end(),
                                      [](QLabel *l) { return l->text() == QLatin1String("Machine status:"); });
    ASSERT_NE(caption, labels.end());
    const int textLeft = Form->StatusTxt->x() + Form->StatusTxt->contentsRect().left();
    EXPECT_LE(textLeft - (*caption)->geometry().right(), 12) << Form->StatusTxt->text().toStdString();
    // Pumped down, the vacuum is a number of microns.
    Machine->StartPumpDown();
    Clock.Clock.Advance(100000);
    Form->Watch->UpdateTimerTimer();
    EXPECT_TRUE(unit("VacTxt")->isVisible()) << Form->VacTxt->text().toStdString();
}

TEST_F(MainFormTest, AnsweringNoKeepsTheProgramRunning)
{
    StartUpAndHandOver();
    XLUser->AccessID = TXLUser::OperatorAccount; // no log choice for an operator
    Notes->AddNote(QStringLiteral("kept"), TNotes::GeneralNote);
    // An activation behind the question does not start the polling.
    Prompt.Prompt.OnExec = [this](QDialog *) {
        Form->FormActivate();
        EXPECT_FALSE(Form->Watch->UpdateTimer->isActive());
        return QDialog::Rejected;
    };
    EXPECT_FALSE(Form->close());
    EXPECT_TRUE(Form->Watch->UpdateTimer->isActive());
    EXPECT_EQ(Prompt.Prompt.Executed, QStringList{"ExitYesNoFrm"}); // answered No
    EXPECT_EQ(Notes->PendingCount(), 0); // written all the same
}

// An administrator is asked first; only a Yes shows the log options, and
// their Cancel keeps the program open with its notes and run log kept.
TEST_F(MainFormTest, TheLogOptionsFollowAYesAndTheirCancelKeepsTheProgramOpen)
{
    StartUpAndHandOver();
    ASSERT_GT(XLUser->AccessID, TXLUser::OperatorAccount);
    const int experiment = Experiment->GetExperimentID();
    const QString notes = QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes WHERE ExperimentNumber = %1").arg(experiment);
    const struct {
        const char *Label;
        QList<int> Answers; // the exit question's, then the log options'
        QStringList Asked;
    } cases[] = {{"No", {QDialog::Rejected}, {"ExitYesNoFrm"}},
                 {"Yes, then Cancel", {QDialog::Accepted, QDialog::Rejected}, {"ExitYesNoFrm", "LogOptionsFrm"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Label);
        Prompt.Prompt.Executed.clear();
        Notes->AddNote(QStringLiteral("kept"), TNotes::GeneralNote);
        const int before = Count(notes);
        QList<int> answers = c.Answers;
        Prompt.Prompt.OnExec = [&](QDialog *dialog) {
            if (auto *options = qobject_cast<TLogOptionsFrm *>(dialog))
                options->ExpChkBox->click(); // dropping everything, then cancelling
            return answers.isEmpty() ? int(QDialog::Rejected) : answers.takeFirst();
        };
        EXPECT_FALSE(Form->close());
        EXPECT_EQ(Prompt.Prompt.Executed, c.Asked);
        EXPECT_TRUE(Form->Watch->UpdateTimer->isActive());
        EXPECT_EQ(Notes->PendingCount(), 0);
        EXPECT_GT(Count(notes), before); // written, nothing dropped
    }
}

// The exit question says that the rotor turns and at what speed: the drive
// runs on after the program.
TEST_F(MainFormTest, ExitQuestionSaysTheRotorIsTurning)
{
    StartUpAndHandOver();
    XLUser->AccessID = TXLUser::OperatorAccount;
    for (const char *rpm : {"6000", "0"}) {
        SCOPED_TRACE(rpm);
        Machine->Actual->SetSpeed(QLatin1String(rpm));
        QString said;
        bool shown = false;
        Prompt.Prompt.OnExec = [&](QDialog *dialog) {
            if (auto *exit = qobject_cast<TExitYesNoFrm *>(dialog)) {
                said = exit->RotorTxt->text();
                shown = !exit->RotorTxt->isHidden();
            }
            return QDialog::Rejected;
        };
        EXPECT_FALSE(Form->close());
        EXPECT_EQ(shown, QLatin1String(rpm) != QLatin1String("0"));
        if (shown) {
            EXPECT_EQ(said, "The rotor is turning at 6000 rpm.\nExiting does not stop the drive.");
        }
    }
}

// The output path takes the room the bar leaves it: whole where it fits,
// shortened in the middle (both ends kept) where not; the whole path is the hint.
TEST_F(MainFormTest, DataPathIsShownWholeWhereTheBarHasRoomForIt)
{
    StartUpAndHandOver();
    Form->resize(1280, 800);
    Form->show();
    const QString usual = QStringLiteral("/home/operator/.local/share/BELTO/ZEV/ZEV Data/2026-12-24/19-20");
    const QString huge = QStringLiteral("/data/") + QString(300, QLatin1Char('x')) + QStringLiteral("/end");
    for (const QString &path : {usual, huge}) {
        Experiment->SetDataPath(path);
        Form->Run->ShowDataPath();
        QApplication::processEvents();
        const QLabel *shown = Form->DataPathTxt;
        EXPECT_EQ(shown->toolTip(), path);
        EXPECT_TRUE(shown->isVisible()); // not put away in the bar's overflow
        EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->contentsRect().width());
        if (path == usual) {
            EXPECT_EQ(shown->text(), path);
        } else {
            EXPECT_TRUE(shown->text().startsWith(QLatin1String("/data/"))) << shown->text().toStdString();
            EXPECT_TRUE(shown->text().endsWith(QLatin1String("x/end"))) << shown->text().toStdString();
        }
    }
}

// The lamps and clips that come and go keep their places: the groups
// around them stay where they are.
TEST_F(MainFormTest, TheStatusGroupsStayPutAsLampsAndClipsComeAndGo)
{
    StartUpAndHandOver();
    Form->resize(1280, 800);
    Form->show();
    Form->StatusPanel->show();
    QApplication::processEvents();
    const auto places = [&] {
        QApplication::processEvents();
        return QList<QRect>{Form->CurrentPanel->geometry(), Form->SysGrp->geometry(), Form->FloGrp->geometry(),
                            Form->RpmTxt->geometry()};
    };
    const QList<QRect> before = places();
    ASSERT_TRUE(Form->RpmLight->isHidden());
    Form->MachineDisplay.ShowSpeed(QStringLiteral("5000"), QStringLiteral("red")); // far from the request
    ASSERT_FALSE(Form->RpmLight->isHidden());
    EXPECT_EQ(places(), before);
    Form->RunDisplay.ShowDelayClip();
    Form->RunDisplay.ShowBusyClip();
    EXPECT_EQ(places(), before);
    Form->RunDisplay.HideDelayClip();
    Form->RunDisplay.HideBusyClip();
    Form->MachineDisplay.ShowSpeed(QStringLiteral("0"), QString());
    EXPECT_EQ(places(), before);
}

// The scan display follows a pass every tick without restyling or repainting
// inside the tick: an unchanged style sheet is not applied again, and the
// group is painted later by the event loop.
TEST_F(MainFormTest, ScanProgressNeitherRestylesNorRepaintsInTheTick)
{
    struct TEventCount : QObject
    {
        int Styles = 0;
        int Paints = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            Styles += e->type() == QEvent::StyleChange;
            Paints += e->type() == QEvent::Paint;
            return false;
        }
    };
    StartUpAndHandOver();
    Form->show();
    QApplication::processEvents();
    ProgramFluorescenceSystem()->bScanning = true;
    Form->Run->ShowScanProgress();
    EXPECT_EQ(Form->FStatusTxt->styleSheet(), QStringLiteral("color: yellow; background-color: green;"));
    TEventCount count;
    Form->FStatusTxt->installEventFilter(&count);
    Form->FloGrp->installEventFilter(&count);
    Form->Run->ShowScanProgress();
    EXPECT_EQ(count.Styles, 0);
    EXPECT_EQ(count.Paints, 0);
    EXPECT_TRUE(Form->FStatusTxt->text().contains(QStringLiteral(" cm Time: "))) << Form->FStatusTxt->text().toStdString();
    ProgramFluorescenceSystem()->bScanning = false;
}

}
