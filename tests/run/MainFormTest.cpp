// The main window's life on a fresh machine folder in testing mode, under a
// virtual clock and a scripted prompt: the services it builds and in which
// order, the deferred start-up, the wait for the drive, the polling that
// follows, and the shut-down. The timers' handlers are called directly.
#include "MainFormFixture.h"
#include "acquisition/Flolaser.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Lightdetector.h"
#include "acquisition/Cellgraphs.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/Pmt.h"
#include "core/ExitYesNoFrm.h"
#include "core/Clock.h"
#include "core/CloseSignals.h"
#include "core/ElidedLabel.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/Errorfrm.h"
#include "core/FlashBox.h"
#include "core/GraphUtil.h"
#include "core/Login.h"
#include "core/Options.h"
#include "core/PasswordHash.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "core/Utility.h"
#include "core/XLStatusBar.h"
#include "core/XLUser.h"
#include "instrument/Adboard.h"
#include "instrument/COMPorts.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "instrument/SpeedFactor.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "run/Openingform.h"
#include "run/ZEVsocket.h"
#include "setup/Averaging.h"
#include "setup/Detectorangles.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"
#include "setup/Rotordatafrm.h"
#include "setup/Runlog.h"
#include "setup/Samples.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QFileInfo>
#include <QGroupBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QMenu>
#include <QRegularExpression>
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

// The services among the window's children, in the order they were made.
QList<QObject *> ServicesInOrder(TMainForm *form, const QList<QObject *> &services)
{
    QList<QObject *> order;
    for (QObject *child : form->children())
        if (services.contains(child))
            order << child;
    return order;
}

// A machine database that was an empty file: the start-up says so in its
// notes and in the error log (the file itself is kept aside by the open).
TEST_F(MainFormTest, TheStartUpTellsOfAnEmptyDatabaseFileKeptAside)
{
    Form.reset();
    XLMTables = nullptr;
    Db.reset();
    const QString file = Dir.filePath(QStringLiteral("MachineDB.sqlite"));
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    {
        QFile empty(file);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    Db = std::make_unique<TXLMTables>();
    ASSERT_TRUE(Db->Open(file)) << Db->OpenError().toStdString();
    XLMTables = Db.get();
    Form = std::make_unique<TMainForm>();
    StartUp();
    Notes->WriteDB();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes WHERE Note LIKE '%was an empty file (0 bytes)%'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ErrorLog WHERE Error LIKE '%was an empty file (0 bytes)%'")), 1);
}

TEST_F(MainFormTest, CreationBuildsTheServicesInOrderAndStartUpTheRest)
{
    const QList<QObject *> created{Definitions, Averaging, ErrorForm, ErrorLog,      RegFrm,   Options,
                                   ADBoard,     XLUser,    XLMethod,  Steps,         XLStatusBar, SpeedFactor,
                                   FlashBox,    DetectorAngles, TheUtility, GraphUtil, Notes,  RunLog,
                                   SimpleZEVSocket};
    for (QObject *service : created)
        ASSERT_NE(service, nullptr);
    EXPECT_EQ(ServicesInOrder(Form.get(), created), created);
    EXPECT_TRUE(Options->HasFluorescence);
    EXPECT_TRUE(Options->Testing); // no board on this machine
    for (QTimer *timer : {Form->Watch->UpdateTimer, Form->Run->ScanTimer, Form->Run->ManualScanTimer, Form->Run->ForcedWaitTimer,
                          Form->Services->MachineStart})
        EXPECT_FALSE(timer->isActive()) << timer->objectName().toStdString();
    EXPECT_TRUE(Form->Services->StartUpPending);
    // Closing before the start-up has run is refused without a question.
    EXPECT_FALSE(Form->close());
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());

    Form->FormActivate();
    EXPECT_TRUE(Form->Watch->UpdateTimer->isActive());
    EXPECT_EQ(Machine, nullptr);

    StartUp();
    const QList<QObject *> deferred{Machine,       SteppingMotors,     COMPorts,    TheRotorData,
                                    TheSamples,    TheRotorTiming,     SignalSimulator, Experiment,
                                    OpticalSystems, MagnetAngle};
    for (QObject *service : deferred)
        ASSERT_NE(service, nullptr);
    EXPECT_EQ(ServicesInOrder(Form.get(), created + deferred), created + deferred);
    ASSERT_NE(FluorescenceSystem, nullptr); // made by the optical systems
    EXPECT_EQ(FluorescenceSystem->parent(), OpticalSystems);

    // Each step's status, in order (blanks between them left out).
    const QStringList expected{
        "Get stepper settings from DB",
        "Get rotor, cell and centerpiece settings",
        "Setup synchronizing hardware and software",
        "Create a new experiment entry in the DB",
        "Start the AD board",
        "Get the last XL settings",
        "Creating the optical systems",
        "Initialize the experiment",
        "Set up the experiment",
        "Get data from the most recent experiment.",
        "Get data from method: ",
        "Get rotor, cell, channel and detector data.",
        "Get speed factors",
        "Initialize signal simulator",
        "Creating the graph window.",
    };
    QStringList shown;
    for (const QString &s : std::as_const(Statuses))
        if (s != QLatin1String(" "))
            shown << (s.startsWith(QLatin1String("Get data from method: ")) ? s.left(22) : s);
    EXPECT_EQ(shown, expected);

    EXPECT_EQ(Form->windowTitle(),
              QStringLiteral("Analytical Ultracentrifuge ZEV  Ver. ") + Utility::GetProductVersion()
                  + QStringLiteral("  (TESTING MODE)"));
    EXPECT_EQ(Form->Services->DatabaseVersion, QStringLiteral("1.0"));
    EXPECT_EQ(Machine->RequestedTemperature, QStringLiteral("20.0"));
    EXPECT_DOUBLE_EQ(Machine->GetActualTemperature(), 20.0);
    Notes->WriteDB();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes WHERE Note LIKE 'Program started. %' "
                                   "AND NoteType = %1")
                        .arg(TNotes::GeneralNote)),
              1);
    EXPECT_EQ(XLUser->AccessID, TXLUser::AdministratorAccount); // no login required
    // The new experiment is the administrator's, not user 0's.
    EXPECT_GT(XLUser->UserID, 0);
    EXPECT_EQ(Experiment->GetUserID(), XLUser->UserID);
    EXPECT_EQ(Count(QStringLiteral("SELECT UserID FROM Experiment WHERE ExperimentNumber = %1")
                        .arg(Experiment->GetExperimentID())),
              XLUser->UserID);
    EXPECT_FALSE(SimpleZEVSocket->IsServing());
    EXPECT_TRUE(Form->StartUpPanel->isHidden());

    // The drive was connected ("RS" after opening), then the same tick's first
    // poll asked for the settings and handed over to the machine-start timer.
    EXPECT_EQ(Polls(), (QStringList{"RS", "RS"}));
    EXPECT_FALSE(Form->Services->StartUpPending);
    EXPECT_FALSE(Form->Services->FirstPollPending);
    EXPECT_FALSE(Form->Watch->UpdateTimer->isActive());
    EXPECT_TRUE(Form->Services->MachineStart->isActive());
    EXPECT_TRUE(Form->File1->menuAction()->isEnabled());
    EXPECT_FALSE(Form->View1->menuAction()->isEnabled());
    EXPECT_TRUE(Form->Services->MachineStartPending);

    // An activation meanwhile leaves the polling off.
    Form->FormActivate();
    EXPECT_FALSE(Form->Watch->UpdateTimer->isActive());
}

TEST_F(MainFormTest, MachineStartRequestsUntilTheDriveHasAnsweredThenPollingTakesOver)
{
    StartUp();
    Machine->Actual->SetActualReceived(false); // no status from the drive yet
    Drive.clear();
    Statuses.clear();

    // Requests by tick (1 = the first call), two rounds of 20 ticks.
    QMap<int, QString> sent;
    for (int tick = 1; tick <= 41; ++tick) {
        const qsizetype before = Drive.size();
        Form->Services->MachineStartTimer();
        if (Drive.size() > before)
            sent[tick] = Drive.mid(before).join(QLatin1Char(','));
        Clock.Clock.Advance(500);
    }
    const QMap<int, QString> expected{{6, "RX"},  {11, "RX"}, {16, "RX"}, {21, "RS"},
                                      {26, "RX"}, {31, "RX"}, {36, "RX"}, {41, "RS"}};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(Statuses.first(), QStringLiteral("Waiting to receive Machine status: 00:00:00"));
    EXPECT_EQ(Statuses.last(), QStringLiteral("Waiting to receive Machine status: 00:00:20"));
    EXPECT_TRUE(Form->Services->MachineStart->isActive());
    EXPECT_FALSE(Form->Watch->UpdateTimer->isActive());
    EXPECT_TRUE(Form->Services->MachineStartPending);

    // The status comes, with the rotor already turning for 1 h 30 min; the
    // step asks for 25 C.
    Machine->Actual->SetActualReceived(true);
    Machine->Actual->SetSpeed(QStringLiteral("5000"));
    Machine->Actual->SetRunTime(QStringLiteral("00130"));
    Steps->Reset(); // one step
    Steps->Temperature[0] = 25;
    Drive.clear();
    const double before = Utility::GetSeconds();
    Form->Services->MachineStartTimer();
    const double after = Utility::GetSeconds();
    EXPECT_FALSE(Form->Services->MachineStart->isActive());
    EXPECT_TRUE(Form->Watch->UpdateTimer->isActive());
    EXPECT_FALSE(Form->Services->MachineStartPending);
    ASSERT_TRUE(Drive.contains(QStringLiteral("SS")));
    EXPECT_EQ(Machine->Desired->GetTemperatureValue(), 250);
    EXPECT_TRUE(Machine->bMachineStarted);
    // The run-start clock goes back by the drive's run time.
    EXPECT_GE(Machine->SpeedRequestTime, before - 5400.0);
    EXPECT_LE(Machine->SpeedRequestTime, after - 5400.0);
    bool noted = false;
    for (int i = 0; i < Notes->PendingCount(); ++i)
        noted = noted || (Notes->PendingText(i) == QLatin1String("Machine running when the program was started.")
                          && Notes->PendingType(i) == TNotes::GeneralNote);
    EXPECT_TRUE(noted);
    // The focus went to its calibration point, 3 s of waiting.
    EXPECT_TRUE(Statuses.contains(QStringLiteral("Set the fluorescence objective lens position- takes 3 seconds")));
}

TEST_F(MainFormTest, PollingAsksForTheSettingsEveryTenSecondsAndTheStatusBetween)
{
    StartUpAndHandOver();
    Form->Run->State.LastRSTime = Utility::GetSeconds();
    Drive.clear();
    QStringList polls;
    for (int tick = 1; tick <= 8; ++tick) {
        Clock.Clock.Advance(2500);
        const qsizetype before = Drive.size();
        Form->Watch->UpdateTimerTimer();
        polls << Drive.mid(before).filter(QRegularExpression(QStringLiteral("^R[SX]$"))).join(QLatin1Char(','));
    }
    EXPECT_EQ(polls, (QStringList{"RX", "RX", "RX", "RS", "RX", "RX", "RX", "RS"}));

    // Under a second a tick, the status is still asked for between settings requests.
    Form->Watch->UpdateTimer->setInterval(900);
    Form->Run->State.LastRSTime = Utility::GetSeconds();
    polls.clear();
    for (int tick = 1; tick <= 6; ++tick) {
        Clock.Clock.Advance(900);
        const qsizetype before = Drive.size();
        Form->Watch->UpdateTimerTimer();
        polls << Drive.mid(before).filter(QRegularExpression(QStringLiteral("^R[SX]$"))).join(QLatin1Char(','));
    }
    EXPECT_EQ(polls, (QStringList{"RX", "RX", "RX", "RX", "RX", "RS"}));

    // While a pass sweeps only the status is asked for, however long since the settings.
    FluorescenceSystem->bScanning = true;
    Form->Run->State.LastRSTime = 0;
    Drive.clear();
    Form->Watch->PollMachine();
    EXPECT_EQ(Drive, QStringList{"RX"});
    FluorescenceSystem->bScanning = false;
    EXPECT_EQ(Form->StatusTxt->text(), Machine->StateText());
    EXPECT_EQ(Form->RpmTxt->text(), Machine->Actual->GetSpeed());
    EXPECT_EQ(Form->TempTxt->text(), Machine->GetActualTemperatureText());
    EXPECT_EQ(Form->W2Txt->text(), QStringLiteral("0.0000E00")); // at rest
    EXPECT_EQ(Machine->ElapsedText, QStringLiteral("0000000"));
    EXPECT_EQ(TMainForm::LampColor(Form->FloLight), QStringLiteral("lime"));
    EXPECT_EQ(TMainForm::LampColor(Form->SystemLight), QStringLiteral("lime"));
}

TEST_F(MainFormTest, SettingsAreSentAgainWhenTheRotorIsOffItsRequest)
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
        Form->Watch->UpdateTimerTimer();
        EXPECT_EQ(Drive.contains(QStringLiteral("SS")), c.sent) << c.measured;
    }
    EXPECT_EQ(Machine->Desired->GetSpeedValue(), 20000);
}

TEST_F(MainFormTest, TemperatureLeavingAndReturningAfterTheProtocolStartedIsNotedOnce)
{
    StartUpAndHandOver();
    RunLog->WriteDB();
    Experiment->ProtocolStarted = true;
    // What was noted and logged, buffered or already stored.
    auto noted = [this](const QString &text) {
        Notes->WriteDB();
        return Count(QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes WHERE Note = '%1' AND NoteType = %2")
                         .arg(text)
                         .arg(TNotes::TemperatureNote));
    };
    auto events = [this](int code) {
        RunLog->WriteDB();
        return Count(QStringLiteral("SELECT COUNT(*) FROM RunLog WHERE NotesType = %1").arg(code));
    };
    const QString out = QStringLiteral("Temperature out of spec after protocol started");
    const QString back = QStringLiteral("Temperature back in spec after protocol started");

    Machine->RequestedTemperature = QStringLiteral("25"); // 5 C from the actual 20.0
    for (int tick = 0; tick < 4; ++tick) {
        Clock.Clock.Advance(2500);
        Form->Watch->UpdateTimerTimer();
    }
    EXPECT_EQ(noted(out), 1);
    EXPECT_EQ(events(24), 1);
    EXPECT_EQ(events(26), 0);

    Machine->RequestedTemperature = Machine->GetActualTemperatureText();
    for (int tick = 0; tick < 4; ++tick) {
        Clock.Clock.Advance(2500);
        Form->Watch->UpdateTimerTimer();
    }
    EXPECT_EQ(noted(back), 1);
    EXPECT_EQ(events(24), 1);
    EXPECT_EQ(events(26), 1);
    EXPECT_TRUE(Machine->TemperatureSystem->bTemperatureOK);
}

TEST_F(MainFormTest, NotesAndRunLogReachTheDatabaseWithinAFewSeconds)
{
    StartUpAndHandOver();
    const QString notes = QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes WHERE Note = 'tick'");
    const QString events = QStringLiteral("SELECT COUNT(*) FROM RunLog WHERE NotesType = 24");
    // A note and an event every polling tick: each is stored at most a few
    // seconds later, so a crash loses no more than that.
    for (int tick = 1; tick <= 12; ++tick) {
        Notes->AddNote(QStringLiteral("tick"), TNotes::GeneralNote);
        RunLog->Add(24);
        Clock.Clock.Advance(2500);
        Form->Watch->UpdateTimerTimer();
        Clock.Clock.Advance(2500);
        Form->Watch->UpdateTimerTimer();
        Clock.Clock.Advance(2500);
        Form->Watch->UpdateTimerTimer();
        EXPECT_EQ(Count(notes), tick) << tick;
        EXPECT_EQ(Count(events), tick) << tick;
    }
}

TEST_F(MainFormTest, ClosingSwitchesTheOpticsOffParksTheSteppersAfterWritingTheLogs)
{
    StartUpAndHandOver();
    TFloLaser *laser = OpticalSystems->FluorescenceLaser();
    ASSERT_NE(laser, nullptr);
    laser->bOn = true;
    OpticalSystems->FluorescenceDetector()->PMT->bOn = true;
    RunLog->Add(27);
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
                  RunLog->PendingCount(), {}};
        atPark.prompts = Prompt.Prompt.Executed;
    };
    Statuses.clear();
    Prompt.Prompt.OnExec = [](QDialog *dialog) {
        return dialog->objectName() == QLatin1String("ExitYesNoFrm") ? QDialog::Accepted : QDialog::Rejected;
    };
    EXPECT_TRUE(Form->close());

    ASSERT_TRUE(atPark.taken);
    EXPECT_FALSE(atPark.laser);
    EXPECT_FALSE(atPark.pmt);
    EXPECT_EQ(atPark.notes, 0);
    EXPECT_EQ(atPark.events, 0);
    // An administrator chooses what to keep, then confirms.
    EXPECT_EQ(atPark.prompts, (QStringList{"LogOptionsFrm", "ExitYesNoFrm"}));
    EXPECT_EQ(Statuses, (QStringList{"Saving experiment report", "Checking user preferences for logs",
                                     "Parking stepping motors"}));
    EXPECT_FALSE(Form->Watch->UpdateTimer->isActive());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM RunLog WHERE NotesType = 27 AND ExperimentNumber = %1")
                        .arg(experiment)),
              1);

    // Destruction saves the experiment's error log beside its data and clears the globals.
    Form.reset();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/ErrorLog.RTF"))) << folder.toStdString();
    for (QObject *global : {static_cast<QObject *>(Machine), static_cast<QObject *>(Experiment),
                            static_cast<QObject *>(Options), static_cast<QObject *>(RunLog),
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
    ASSERT_TRUE(DataGraphs->isWindow() && DataGraphs->isVisible());
    QSignalSpy closed(Form.get(), &TMainForm::Closed);
    XLUser->AccessID = TXLUser::OperatorAccount;
    Prompt.Prompt.OnExec = [](QDialog *) { return QDialog::Accepted; };
    ASSERT_TRUE(Form->close());
    EXPECT_FALSE(DataGraphs->isVisible());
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
    DataGraphs->setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    rotorSetup.showMinimized();
    Form->showMinimized();
    Form->showNormal();
    EXPECT_EQ(DataGraphs->windowState(), Qt::WindowNoState);
    EXPECT_EQ(rotorSetup.windowState(), Qt::WindowNoState);
    EXPECT_TRUE(DataGraphs->isVisible());

    DataGraphs->hide();
    Form->showMinimized();
    Form->showNormal();
    EXPECT_FALSE(DataGraphs->isVisible());
}

TEST_F(MainFormTest, ACloseSignalClosesWithoutAQuestionAndKeepsWhatWasBuffered)
{
    TCloseSignals handlers;
    QObject::connect(&handlers, &TCloseSignals::CloseRequested, Form.get(), [this] { Form->CloseSequence->OnSignal(); });
    StartUpAndHandOver();
    TFloLaser *laser = OpticalSystems->FluorescenceLaser();
    laser->bOn = true;
    Notes->AddNote(QStringLiteral("last words"), TNotes::GeneralNote);
    RunLog->Add(27);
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
    TMainForm::StatusObserver = [this](const QString &text) {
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
    TFluorescenceSystem *fs = FluorescenceSystem;
    ASSERT_NE(fs->ScanStepper, nullptr);
    Stepper *axis = fs->ScanStepper;
    const double slope = axis->GetSlope();
    const auto share = [&] {
        return double(Form->FBar->value() - Form->FBar->minimum()) / (Form->FBar->maximum() - Form->FBar->minimum());
    };
    const auto at = [&](double radius) {
        axis->SetPosition(axis->ToSteps(radius));
        Form->ShowScanProgress();
    };
    Form->show();
    Form->StatusPanel->show();
    for (const double sign : {1.0, -1.0}) { // the calibration as made, then the axis turned round
        axis->SetSlope(slope * sign);
        fs->SetupCells();
        Form->ResetScanDisplay();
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
    Form->Run->OneFScanBtnClick();
    EXPECT_TRUE(Form->Run->ManualScanTimer->isActive());
    EXPECT_EQ(Form->ExpInProgTxt->text(), QStringLiteral("Single scan in progress"));
    EXPECT_FALSE(Form->StatusPanel->isHidden());
    Form->Run->OneFScanBtnClick(); // stopped
    EXPECT_FALSE(Form->Run->ManualScanTimer->isActive());
    EXPECT_TRUE(Form->StatusPanel->isHidden());

    Form->ShowRunBanner(Form->Run->Banner());
    Experiment->ExperimentStarted = true;
    Form->ShowSingleScan(RunView::SingleScan(true, true));
    Form->ShowSingleScan(RunView::SingleScan(false, true));
    EXPECT_FALSE(Form->StatusPanel->isHidden());
    Experiment->ExperimentStarted = false;
}

TEST_F(MainFormTest, ADoneRunLeavesNeitherStepNorScanOnDisplay)
{
    StartUpAndHandOver();
    TFluorescenceSystem *fs = FluorescenceSystem;
    fs->SetupCells();
    Form->ResetScanDisplay();
    fs->bScanning = true;
    fs->ScanStepper->SetPosition(fs->ScanStepper->ToSteps((fs->RadialMin + fs->RadialMax) / 2));
    Form->ShowScanProgress();
    fs->bScanning = false;
    ASSERT_GT(Form->FBar->value(), Form->FBar->minimum());
    Experiment->ExperimentDone = true;
    Form->ShowStepDisplay(false);
    EXPECT_EQ(Form->FBar->value(), Form->FBar->minimum());
    EXPECT_EQ(Form->FStatusTxt->text(), QStringLiteral("Not scanning"));
    EXPECT_TRUE(Form->StepNumTxt->text().isEmpty());
}

TEST_F(MainFormTest, TheRotorAtRestZeroesTheRevolutionsCounted)
{
    StartUpAndHandOver();
    TheRotorTiming->Busy = true; // the last measurement stands
    TheRotorTiming->Rpm = 0;
    TheRotorTiming->PulseCount = 7;
    Machine->bRotorSpinning = true;
    Form->Watch->CheckRotorTiming();
    EXPECT_EQ(TheRotorTiming->PulseCount, 0);
    EXPECT_FALSE(Machine->bRotorSpinning);
    EXPECT_EQ(RunLog->EventCodes.count(23), 1);
    TheRotorTiming->Busy = false;
}

TEST_F(MainFormTest, ASilentDriveLinkShowsOnTheStatusLineAndTheMachineDisplay)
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
    EXPECT_TRUE(Statuses.contains(
        QStringLiteral("No reply from the centrifuge drive for more than 10 s: check its cable and power")));
    // Replies again: the line is cleared.
    Machine->StartSilenceClock();
    Statuses.clear();
    Form->Watch->UpdateTimerTimer();
    EXPECT_NE(Form->StatusTxt->text(), QStringLiteral("No reply from drive"));
    EXPECT_TRUE(Statuses.contains(QStringLiteral(" ")));
    Options->Testing = true;
}

// The first start on a fresh machine folder says that no account has a
// password and where they are set; once one has, nothing is said.
TEST_F(MainFormTest, TheFirstStartSaysThatTheAccountsHaveNoPassword)
{
    ASSERT_TRUE(XLMTables->CreatedNew());
    for (bool withPassword : {true, false}) {
        SCOPED_TRACE(withPassword);
        QSqlQuery q(Db->Mdb());
        ASSERT_TRUE(q.prepare("UPDATE User SET Password = ? WHERE UserName = 'Operator'"));
        q.addBindValue(withPassword ? PasswordHash::Make(QStringLiteral("0perator"), 10)
                                    : QString::fromLatin1(PasswordHash::LockedMarker));
        ASSERT_TRUE(q.exec());
        Prompt.Prompt.Shown.clear();
        Form->Services->StartUpPending = true;
        StartUp();
        ASSERT_FALSE(Form->Services->StartUpPending);
        QStringList said;
        for (QWidget *shown : Prompt.Prompt.Shown)
            if (auto *box = qobject_cast<QMessageBox *>(shown);
                box && box->objectName() == QLatin1String("AccountsWithoutPasswords")) {
                said << box->text();
                EXPECT_FALSE(box->isModal()); // the machine start goes on behind it
            }
        if (withPassword) {
            EXPECT_TRUE(said.isEmpty());
        } else {
            ASSERT_EQ(said.size(), 1);
            EXPECT_TRUE(said[0].contains("No account has a password yet")) << said[0].toStdString();
            EXPECT_TRUE(said[0].contains("Administration > \"Account Managment...\"")) << said[0].toStdString();
        }
    }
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
    EXPECT_EQ(MagnetAngle, nullptr);         // the rest of the start-up did not run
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
    Form->UpdateControlStates();
    EXPECT_TRUE(Form->Method1->menuAction()->isEnabled());
    EXPECT_TRUE(Form->Menus->MenuAction(QStringLiteral("Login1"))->isEnabled());
    EXPECT_FALSE(Form->Menus->MenuAction(QStringLiteral("Rotorsetup1"))->isEnabled());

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
    TMainForm::StatusObserver = [&](const QString &text) {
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
    TMainForm::StatusObserver = {};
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
        Form->ShowDataPath();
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
    Machine->Actual->SetSpeed(QStringLiteral("5000")); // far from the request
    Form->UpdateRpmLight();
    ASSERT_FALSE(Form->RpmLight->isHidden());
    EXPECT_EQ(places(), before);
    Form->ShowDelayClip();
    Form->ShowBusyClip();
    EXPECT_EQ(places(), before);
    Form->HideDelayClip();
    Form->HideBusyClip();
    Machine->Actual->SetSpeed(QStringLiteral("0"));
    Form->UpdateRpmLight();
    EXPECT_EQ(places(), before);
}

TEST_F(MainFormTest, RunLogEventsKeepTheExperimentTheyHappenedIn)
{
    StartUpAndHandOver();
    RunLog->WriteDB();
    const int first = Experiment->GetExperimentID();
    Steps->Current = 1;
    RunLog->Add(29);
    Experiment->StartForUser(); // the next experiment record, before the write
    const int second = Experiment->GetExperimentID();
    ASSERT_NE(first, second);
    RunLog->Add(30);
    RunLog->Enabled = false;
    RunLog->Add(31); // not recorded
    ASSERT_TRUE(RunLog->WriteDB());
    EXPECT_EQ(RunLog->PendingCount(), 0);

    QSqlQuery q(Db->Mdb());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT ExperimentNumber, NotesType, StepNumber, TimeStamp FROM RunLog "
                                      "WHERE NotesType IN (29, 30, 31) ORDER BY RunLogID")));
    QList<QList<int>> rows;
    while (q.next()) {
        rows << QList<int>{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()};
        EXPECT_EQ(q.value(3).toString(), Utility::StampText());
    }
    EXPECT_EQ(rows, (QList<QList<int>>{{first, 29, 2}, {second, 30, 2}}));

    EXPECT_TRUE(RunLog->DeleteExperiment(first));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM RunLog WHERE ExperimentNumber = %1").arg(first)), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM RunLog WHERE ExperimentNumber = %1").arg(second)), 1);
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
    FluorescenceSystem->bScanning = true;
    Form->ShowScanProgress();
    EXPECT_EQ(Form->FStatusTxt->styleSheet(), QStringLiteral("color: yellow; background-color: green;"));
    TEventCount count;
    Form->FStatusTxt->installEventFilter(&count);
    Form->FloGrp->installEventFilter(&count);
    Form->ShowScanProgress();
    EXPECT_EQ(count.Styles, 0);
    EXPECT_EQ(count.Paints, 0);
    EXPECT_TRUE(Form->FStatusTxt->text().contains(QStringLiteral(" cm Time: "))) << Form->FStatusTxt->text().toStdString();
    FluorescenceSystem->bScanning = false;
}

}

namespace {
// Records which displays a machine watch asks for, in order.
class TRecordingDisplay : public TMachineDisplay
{
public:
    QStringList Calls;
    void UpdateStatusLights() override { Calls << QStringLiteral("UpdateStatusLights"); }
    void UpdateLamps() override { Calls << QStringLiteral("UpdateLamps"); }
    void ShowSpeed() override { Calls << QStringLiteral("ShowSpeed"); }
    void ShowTemperature() override { Calls << QStringLiteral("ShowTemperature"); }
    void ShowVacuumReading() override { Calls << QStringLiteral("ShowVacuumReading"); }
    void ShowMachineState() override { Calls << QStringLiteral("ShowMachineState"); }
    void ShowOmega2T() override { Calls << QStringLiteral("ShowOmega2T"); }
    void ShowRequestedSettings() override { Calls << QStringLiteral("ShowRequestedSettings"); }
    void ShowSettingsAndWaits() override { Calls << QStringLiteral("ShowSettingsAndWaits"); }
    void ShowRequestedTemperature() override { Calls << QStringLiteral("ShowRequestedTemperature"); }
    void UpdateMagnetAngleLamp() override { Calls << QStringLiteral("UpdateMagnetAngleLamp"); }
    void ShowStepDisplay(bool) override { Calls << QStringLiteral("ShowStepDisplay"); }
    void UpdateControlStates() override { Calls << QStringLiteral("UpdateControlStates"); }
    void ShowScanProgress() override { Calls << QStringLiteral("ShowScanProgress"); }
    void ClearScanDisplay() override { Calls << QStringLiteral("ClearScanDisplay"); }
    void MachineStartBegun() override { Calls << QStringLiteral("MachineStartBegun"); }
};
}

TEST_F(MainFormTest, TheRunEngineTimersAreNotTheWindowsOwn)
{
    // Run control pauses the polling through its watch.
    EXPECT_EQ(Form->Run->Watch, Form->Watch);
    for (QTimer *timer : {Form->Watch->UpdateTimer, Form->Run->ScanTimer, Form->Run->ManualScanTimer,
                          Form->Run->ForcedWaitTimer, Form->Services->MachineStart})
        EXPECT_NE(timer->parent(), Form.get()) << timer->objectName().toStdString();
}

TEST_F(MainFormTest, TheMachineWatchPollsWithoutTheWindowInItsOrder)
{
    StartUpAndHandOver();
    TRecordingDisplay display;
    TMachineWatch watch(Form->Run, Form->Services, &display);
    QStringList status;
    QObject::connect(&watch, &TMachineWatch::Status, [&status](const QString &text) { status << text; });

    watch.UpdateStatus();
    EXPECT_EQ(display.Calls, (QStringList{"ShowSpeed", "ShowTemperature", "ShowVacuumReading", "ShowMachineState",
                                          "ShowOmega2T", "ShowSettingsAndWaits"}));

    display.Calls.clear();
    Drive.clear();
    Clock.Clock.Advance(2500);
    watch.UpdateTimerTimer();
    EXPECT_EQ(display.Calls,
              (QStringList{"UpdateStatusLights", "UpdateLamps", "ShowSpeed", "ShowTemperature", "ShowVacuumReading",
                           "ShowMachineState", "ShowOmega2T", "ShowSettingsAndWaits", "UpdateMagnetAngleLamp",
                           "ShowStepDisplay", "UpdateControlStates", "ClearScanDisplay"}));
    EXPECT_EQ(Polls().size(), 1);
    EXPECT_TRUE(status.isEmpty());

    // A drive shut down by an error ends the protocol through run control.
    const int experiment = Experiment->GetExperimentID();
    Machine->Shutdown = true;
    watch.UpdateStatus();
    EXPECT_TRUE(Experiment->ExperimentDone);
    // No run used the record (nothing was started): it stays the next run's.
    EXPECT_EQ(Experiment->GetExperimentID(), experiment);
    EXPECT_FALSE(Machine->Shutdown);
    // Filed under the run that ended, before the next experiment was made.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes WHERE Note = 'Machine shut down by an error. "
                                   "Protocol aborted.' AND ExperimentNumber = %1")
                        .arg(experiment)),
              1);
}
