// The start-up without the main window: the services made in their order,
// the deferred start-up's steps, the wait for the drive's first answer and
// the polling that follows it, and what the first start tells.
#include "RunHarnessFixture.h"
#include "support/SequencerTimers.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/Errorfrm.h"
#include "core/FlashBox.h"
#include "core/GraphUtil.h"
#include "core/Options.h"
#include "core/PasswordHash.h"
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
#include "instrument/Steppingmotors.h"
#include "run/ZEVsocket.h"
#include "setup/Averaging.h"
#include "setup/Detectorangles.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"
#include "setup/Runlog.h"
#include "setup/Samples.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QFile>
#include <QMap>
#include <QMessageBox>
#include <QTimer>

namespace {

class StartUpTest : public RunHarnessTest
{
protected:
    // The services among the owner's children, in the order they were made.
    QList<QObject *> ServicesInOrder(const QList<QObject *> &services) const
    {
        QList<QObject *> order;
        for (QObject *child : Harness->Window.children())
            if (services.contains(child))
                order << child;
        return order;
    }
};

// A machine database that was an empty file: the start-up says so in its
// notes and in the error log (the file itself is kept aside by the open).
TEST_F(StartUpTest, TellsOfAnEmptyDatabaseFileKeptAside)
{
    Harness.reset();
    XLMTables = nullptr;
    Db.reset();
    const QString file = Dir.filePath(QStringLiteral("MachineDB.sqlite"));
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    {
        QFile empty(file);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    OpenDatabase();
    Harness = std::make_unique<TRunHarness>();
    StartUp();
    Notes->WriteDB();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes WHERE Note LIKE '%was an empty file (0 bytes)%'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ErrorLog WHERE Error LIKE '%was an empty file (0 bytes)%'")), 1);
}

TEST_F(StartUpTest, MakingBuildsTheServicesInOrderAndTheFirstTickStartsUpTheRest)
{
    TServices &services = *Harness->Services;
    const QList<QObject *> created{Definitions, services.Averaging, services.ErrorForm, ErrorLog, services.Context.Settings, Options,
                                   ADBoard,     XLUser,         XLMethod,  Steps,    services.StatusLine, services.Context.SpeedFactor,
                                   services.Context.FlashBox, services.DetectorAngles, services.GraphUtil, Notes,    services.Context.RunLog, services.Server};
    for (QObject *service : created)
        ASSERT_NE(service, nullptr);
    EXPECT_EQ(ServicesInOrder(created), created);
    EXPECT_TRUE(Options->HasFluorescence);
    EXPECT_TRUE(Options->Testing); // no board on this machine
    for (QTimer *timer : {Harness->Watch->UpdateTimer, ScanTimer(*Harness->Run), ManualScanTimer(*Harness->Run),
                          ForcedWaitTimer(*Harness->Run), services.MachineStart})
        EXPECT_FALSE(timer->isActive()) << timer->objectName().toStdString();
    EXPECT_TRUE(services.StartUpPending);
    EXPECT_TRUE(Harness->StartUpSteps.isEmpty());

    Harness->Watch->StartPolling();
    EXPECT_TRUE(Harness->Watch->UpdateTimer->isActive());
    EXPECT_EQ(Machine, nullptr);

    StartUp();
    const QList<QObject *> deferred{Machine,       SteppingMotors,     services.Context.COMPorts,    TheRotorData,
                                    services.Context.TheSamples, TheRotorTiming,     services.Context.SignalSimulator, Experiment,
                                    OpticalSystems, Harness->Services->Context.MagnetAngle};
    for (QObject *service : deferred)
        ASSERT_NE(service, nullptr);
    EXPECT_EQ(ServicesInOrder(created + deferred), created + deferred);
    ASSERT_NE(ProgramFluorescenceSystem(), nullptr); // made by the optical systems
    EXPECT_EQ(ProgramFluorescenceSystem()->parent(), OpticalSystems);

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
    for (const QString &s : Statuses())
        if (s != QLatin1String(" "))
            shown << (s.startsWith(QLatin1String("Get data from method: ")) ? s.left(22) : s);
    EXPECT_EQ(shown, expected);
    // What the window is asked to show, in order: no login is required.
    EXPECT_EQ(Harness->StartUpSteps,
              (QStringList{"StartUpBegins", "ShowVersions", "DockDataGraphs", "StartUpShown", "StartUpEnds"}));

    EXPECT_EQ(services.DatabaseVersion, QStringLiteral("1.0"));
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
    EXPECT_FALSE(Harness->Services->Server->IsServing());

    // The drive was connected ("RS" after opening), then the same tick's first
    // poll asked for the settings and handed over to the machine-start timer.
    EXPECT_EQ(Polls(), (QStringList{"RS", "RS"}));
    EXPECT_FALSE(services.StartUpPending);
    EXPECT_FALSE(services.FirstPollPending);
    EXPECT_FALSE(Harness->Watch->UpdateTimer->isActive());
    EXPECT_TRUE(services.MachineStart->isActive());
    EXPECT_TRUE(services.MachineStartPending);
    EXPECT_TRUE(services.MachineStartWaiting());
    EXPECT_EQ(Harness->MachineDisplay.Calls.filter("MachineStartBegun").size(), 1);
}

TEST_F(StartUpTest, MachineStartRequestsUntilTheDriveHasAnsweredThenPollingTakesOver)
{
    StartUp();
    TServices &services = *Harness->Services;
    Machine->Actual->SetActualReceived(false); // no status from the drive yet
    Drive.clear();
    Harness->Display.Calls.clear();

    // Requests by tick (1 = the first call), two rounds of 20 ticks.
    QMap<int, QString> sent;
    for (int tick = 1; tick <= 41; ++tick) {
        const qsizetype before = Drive.size();
        services.MachineStartTimer();
        if (Drive.size() > before)
            sent[tick] = Drive.mid(before).join(QLatin1Char(','));
        Clock.Clock.Advance(500);
    }
    const QMap<int, QString> expected{{6, "RX"},  {11, "RX"}, {16, "RX"}, {21, "RS"},
                                      {26, "RX"}, {31, "RX"}, {36, "RX"}, {41, "RS"}};
    EXPECT_EQ(sent, expected);
    ASSERT_FALSE(Statuses().isEmpty());
    EXPECT_EQ(Statuses().first(), QStringLiteral("Waiting to receive Machine status: 00:00:00"));
    EXPECT_EQ(Statuses().last(), QStringLiteral("Waiting to receive Machine status: 00:00:20"));
    EXPECT_TRUE(services.MachineStart->isActive());
    EXPECT_FALSE(Harness->Watch->UpdateTimer->isActive());
    EXPECT_TRUE(services.MachineStartPending);
    EXPECT_FALSE(Harness->StartUpSteps.contains(QStringLiteral("MachineStartHandOver")));

    // The status comes, with the rotor already turning for 1 h 30 min; the
    // step asks for 25 C.
    Machine->Actual->SetActualReceived(true);
    Machine->Actual->SetSpeed(QStringLiteral("5000"));
    Machine->Actual->SetRunTime(QStringLiteral("00130"));
    Steps->Reset(); // one step
    Steps->Temperature[0] = 25;
    Drive.clear();
    const double before = Utility::GetSeconds();
    services.MachineStartTimer();
    const double after = Utility::GetSeconds();
    EXPECT_FALSE(services.MachineStart->isActive());
    EXPECT_TRUE(Harness->Watch->UpdateTimer->isActive());
    EXPECT_FALSE(services.MachineStartPending);
    EXPECT_EQ(Harness->StartUpSteps.mid(Harness->StartUpSteps.indexOf("MachineStartHandOver")),
              (QStringList{"MachineStartHandOver", "MachineStartDone"}));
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
    // The focus went to its calibration point.
    EXPECT_TRUE(Statuses().contains(QStringLiteral("Set the fluorescence objective lens position- takes 3 seconds")));
}

// The first start on a fresh machine folder says that no account has a
// password and where they are set; once one has, nothing is said.
TEST_F(StartUpTest, TheFirstStartSaysThatTheAccountsHaveNoPassword)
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
        Harness->Services->StartUpPending = true;
        StartUp();
        ASSERT_FALSE(Harness->Services->StartUpPending);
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

// A login that fails ends the start-up where it is: no run is given to
// anyone and nothing after the login is made.
TEST_F(StartUpTest, AFailedLoginStopsTheStartUp)
{
    Options->LoginRequired = true;
    Harness->LoginAnswer = false;
    StartUp();
    EXPECT_TRUE(Harness->Services->Terminating);
    EXPECT_EQ(Harness->StartUpSteps.last(), QStringLiteral("StartUpLogin"));
    EXPECT_EQ(Experiment->GetUserID(), 0);
    EXPECT_EQ(Harness->Services->Context.MagnetAngle, nullptr);
    EXPECT_FALSE(Harness->Watch->UpdateTimer->isActive());
    EXPECT_FALSE(Harness->Services->MachineStart->isActive());
}

// A single scan right after the start-up shows the scan display while it
// runs and takes it away when it is stopped.
TEST_F(StartUpTest, ASingleScanRightAfterTheStartUpRunsOnItsOwnTimer)
{
    StartUpAndHandOver();
    TRunControl &run = *Harness->Run;
    Harness->Display.Calls.clear();
    run.Commands().OneFScanBtnClick();
    EXPECT_TRUE(ManualScanTimer(run)->isActive());
    const QString started = "ShowSingleScan Stop|Single scan in progress|single scan";
    EXPECT_EQ(Harness->Display.Of("ShowSingleScan"), QStringList{started});
    run.Commands().OneFScanBtnClick(); // stopped: no run's display stays beside it
    EXPECT_FALSE(ManualScanTimer(run)->isActive());
    EXPECT_EQ(Harness->Display.Of("ShowSingleScan"), (QStringList{started, "ShowSingleScan Start"}));
}

} // namespace
