#include "run/Services.h"

#include "acquisition/Cellgraphs.h"
#include "acquisition/Colortable.h"
#include "acquisition/Flolaser.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/Clock.h"
#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/LiveWait.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/Errorfrm.h"
#include "core/FlashBox.h"
#include "core/GraphUtil.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "core/Utility.h"
#include "core/XLStatusBar.h"
#include "core/XLUser.h"
#include "instrument/Adboard.h"
#include "instrument/COMPorts.h"
#include "instrument/Machine.h"
#include "instrument/MonitorForm.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "instrument/SpeedFactor.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "platform/BoardLibrarySelection.h"
#include "run/MachineWatch.h"
#include "run/ProgramTimingEnvironment.h"
#include "run/RemoteControls.h"
#include "run/RunControl.h"
#include "run/RunHelpers.h"
#include "run/ServiceInterval.h"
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
#include "setup/ZEVUpdateFrm.h"

#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

using RunHelpers::Blank;
using RunHelpers::Now;
using RunHelpers::Laser;

TServices::TServices(QWidget *owner, TStartUpHost *host) : QObject(owner), FOwner(owner), FHost(host)
{
    setObjectName(QStringLiteral("Services"));
    Context.Window = owner;
    Context.Services = this;
    MachineStart = new QTimer(this);
    MachineStart->setObjectName(QStringLiteral("MachineStart"));
    MachineStart->setInterval(MachineStartIntervalMs);
    connect(MachineStart, &QTimer::timeout, this, &TServices::MachineStartTimer);
}

template <class T>
T *TServices::Make(const char *name, std::initializer_list<T **> slots, std::type_identity_t<T> *service,
                   std::type_identity_t<void (*)(T &)> before)
{
    for (T **slot : slots)
        *slot = service;
    // The first slot holds the service to free (run control may have
    // replaced it meanwhile).
    FMade.push_back({QString::fromLatin1(name), [slots = std::vector<T **>(slots), before] {
                         T *p = *slots.front();
                         if (p && before)
                             before(*p);
                         for (T **slot : slots)
                             *slot = nullptr;
                         delete p;
                     }});
    return service;
}

void TServices::CreateServices(QLabel *statusLine)
{
    TTimingEnvironment::ProgramEnvironment = []() -> TTimingEnvironment & { return ProgramTimingEnvironment(); };
    QWidget *owner = FOwner;
    // The machine database is made before the window, by main.
    Context.XLMTables = XLMTables;
    Make("Definitions", {&Definitions}, new TDefinitions(owner));
    Make("Averaging", {&Averaging}, new TAveraging(owner));
    Make("ErrorForm", {&ErrorForm}, new TErrorForm(owner));
    Make("ErrorLog", {&ErrorLog, &Context.ErrorLog}, new TErrorLog(owner), [](TErrorLog &log) { log.close(); });
    ErrorLog->SetForm(ErrorForm);
    Make("RegFrm", {&Context.Settings}, new TRegFrm(owner));
    Context.Settings->WriteMissingDefaults();
    ProgramTimingEnvironment().SetSettings(Context.Settings);
    Make("Options", {&Options, &Context.Options}, new TOptions(owner, Context.Settings));
    if (!Options->HasFluorescence) {
        Options->HasFluorescence = true;
        Options->Save();
    }
    // The Comedi layer when a board answers, else no board; then the board
    // scan decides testing mode and stores it in the options.
    Make("BoardLibrary", {&FBoardLibrary}, new TBoardLibrarySelection(TRegFrm::FileName(), AddError));
    Make("ADBoard", {&ADBoard, &Context.ADBoard}, new TADBoard(owner), [](TADBoard &board) { board.StopADBoard(); });
    Make("XLUser", {&XLUser, &Context.XLUser}, new TXLUser(owner, Context.Settings));
    Make("XLMethod", {&XLMethod, &Context.XLMethod}, new TXLMethod(owner));
    Make("Steps", {&Steps, &Context.Steps}, new TSteps(owner));
    Make("XLStatusBar", {&StatusLine}, new TXLStatusBar(owner));
    StatusLine->SetStatusBar(statusLine);
    XLMTables->SetStatusLine(StatusLine);
    Make("SpeedFactor", {&Context.SpeedFactor}, new TSpeedFactor(owner));
    Make("FlashBox", {&Context.FlashBox}, new TFlashBox(owner));
    Context.FlashBox->hide();
    ProgramTimingEnvironment().SetNoticeBox(Context.FlashBox);
    Make("DetectorAngles", {&DetectorAngles}, new TDetectorAngles(owner));
    Make("GraphUtil", {&GraphUtil}, new TGraphUtil(owner));
    Make("Notes", {&Notes, &Context.Notes}, new TNotes(owner));
    Make("RunLog", {&Context.RunLog}, new TRunLog(owner));
    Make("ColorTable", {&ColorTable}, new TColorTable(owner));
    ColorTable->LoadGrayLinear();
    Make("SimpleZEVSocket", {&Server}, new TSimpleZEVSocket(owner, Context.Settings));
    Server->SetStatusLine(StatusLine);
}

void TServices::ConnectServices(TRemoteControls *controls, TRemoteQueries *queries)
{
    // The drive model tells the run log, the remote clients and the optics.
    TMachine::RunLogAdd = [log = QPointer<TRunLog>(Context.RunLog)](int code) {
        if (log)
            log->Add(code);
    };
    TMachine::PMTOff = [] {
        if (OpticalSystems)
            OpticalSystems->PMTOff();
    };
    TMachine::LaserOffFor = [](int system) {
        if (OpticalSystems)
            OpticalSystems->LaserOffFor(system);
    };
    Options->ReadInputBit = [](int board, int port, int bit) {
        return ADBoard ? int(ADBoard->GetBit(board, port, bit)) : 0;
    };
    // The remote clients are told through the hook the server installed.
    Server->SetControls(controls);
    Server->SetQueries(queries);
}

void TServices::DisconnectServices()
{
    TMachine::RunLogAdd = {};
    TMachine::PMTOff = {};
    TMachine::LaserOffFor = {};
    TTimingEnvironment::ProgramEnvironment = {};
    ProgramTimingEnvironment().SetNoticeBox(nullptr);
    ProgramTimingEnvironment().SetSettings(nullptr);
}

void TServices::FreeServices()
{
    StopTimers();
    if (ErrorLog)
        ErrorLog->SaveExperimentLog();
    // What was made last goes first: nothing outlives a service it was made with.
    while (!FMade.empty()) {
        const std::function<void()> free = std::move(FMade.back().Free);
        FMade.pop_back();
        free();
    }
    Context.XLMTables = nullptr;
}

void TServices::FreeSimulator()
{
    delete Context.SignalSimulator;
    Context.SignalSimulator = nullptr;
}

void TServices::MakeSimulator()
{
    delete Context.SignalSimulator;
    Context.SignalSimulator = new TSignalSimulator(FOwner);
    if (Context.ADBoard)
        Context.ADBoard->SetSimulator(Context.SignalSimulator);
}

QStringList TServices::MadeServices() const
{
    QStringList names;
    for (const TMadeService &made : FMade)
        names << made.Name;
    return names;
}

// ---------------------------------------------------------------- start-up

void TServices::ReadVersions()
{
    TXLTable *versions = XLMTables->Versions;
    XLMTables->SetTableFilter(versions, QStringLiteral("VersionID = 10"));
    DatabaseVersion = versions->FieldByName(DBField::Versions::Version).AsString();
    XLMTables->ClearTableFilter(versions);
    ProgramVersion = Utility::GetProductVersion();
    FHost->ShowVersions(ProgramVersion);
}

void TServices::RunStartUp()
{
    if (FStartUpRunning || StopStartUp)
        return;
    // Nothing is written to the machine database before its check has
    // passed: the window shows and answers meanwhile, and the start-up goes
    // on at the watch's next tick after the check.
    if (XLMTables && XLMTables->CheckPending()) {
        if (!FCheckShown) {
            Q_EMIT Status(XLMTables->CheckKind() == TDatabaseCheck::Full
                              ? QStringLiteral("Checking the whole machine database: the program was not closed at its last end")
                              : QStringLiteral("Checking the machine database"));
            connect(
                XLMTables, &TXLMTables::CheckEnded, this,
                [this](bool sound) {
                    if (sound)
                        StartUpSoon();
                },
                Qt::SingleShotConnection);
        }
        FCheckShown = true;
        return;
    }
    // A damaged file has ended the connection; the program ends with its box.
    if (XLMTables && !XLMTables->Connected())
        return;
    FStartUpRunning = true;
    // A close asked for meanwhile (a close signal) stops the start-up after
    // the step that ran then: the program closes with what has been made.
    const auto stopped = [this] {
        if (StopStartUp)
            FStartUpRunning = false;
        return StopStartUp;
    };
    QWidget *owner = FOwner;
    // Nothing of the run ticks while the start-up makes its services.
    if (Run) {
        if (Run->Watch)
            Run->Watch->StopPolling();
        Run->Sequencer().StopSequencer();
    }
    FHost->StartUpBegins();
    ReadVersions();

    Notes->AddNote(QStringLiteral("Program started. ") + Utility::StampText(), TNotes::GeneralNote);
    if (const QString notice = XLMTables->OpenNotice(); !notice.isEmpty()) {
        Notes->AddNote(notice, TNotes::GeneralNote);
        AddError(notice);
    }
    // A refused update is told without holding the start: the error log and
    // the status line now, its box once the start is over.
    if (XLMTables->CheckDatabaseVersion() && XLMTables->UpdateApplied())
        Notes->AddNote(QStringLiteral("Version update from: ") + XLMTables->PreviousSoftwareVersion
                           + QStringLiteral(" to: ") + ProgramVersion,
                       TNotes::GeneralNote);
    if (!TZEVUpdateFrm::StartupRefusal.isEmpty())
        StatusLine->SetText(TZEVUpdateFrm::StartupRefusal);
    if (stopped())
        return;

    TLiveWait::Run(0);
    Make("Machine", {&Machine, &Context.Machine}, new TMachine(owner));
    Machine->Desired->SetRunTime(QStringLiteral("Hold"));
    Machine->Desired->SetSpeed(QStringLiteral("0"));
    Machine->Actual->SetSpeed(QStringLiteral("0"));

    Make("SteppingMotors", {&SteppingMotors, &Context.SteppingMotors}, new TSteppingMotors(owner, Context.Settings));
    Make("COMPorts", {&Context.COMPorts}, new TCOMPorts(owner));
    Context.COMPorts->SetStatusLine(StatusLine);

    ShowStep(QStringLiteral("Get stepper settings from DB"));
    SteppingMotors->ReadDB();

    ShowStep(QStringLiteral("Get rotor, cell and centerpiece settings"));
    Make("TheRotorData", {&TheRotorData, &Context.TheRotorData}, new RotorData(owner));
    TheRotorData->SetDetectorAngles(DetectorAngles);
    TheRotorData->SetStatusLine(StatusLine);
    TheRotorData->SetSpeedFactors(Context.SpeedFactor);
    Make("TheSamples", {&Context.TheSamples}, new Samples(owner));
    Context.TheSamples->SetStatusLine(StatusLine);
    TheRotorData->SetSamples(Context.TheSamples);

    ShowStep(Blank);
    ShowStep(QStringLiteral("Setup synchronizing hardware and software"));
    Make("TheRotorTiming", {&TheRotorTiming, &Context.TheRotorTiming}, new RotorTiming(owner));
    Make("SignalSimulator", {&Context.SignalSimulator}, new TSignalSimulator(owner));
    Context.ADBoard->SetSimulator(Context.SignalSimulator);
    TheRotorTiming->SetSampleRate(0);

    ShowStep(QStringLiteral("Create a new experiment entry in the DB"));
    Make("Experiment", {&Experiment, &Context.Experiment}, new TExperiment(owner, Averaging, Context.RunLog));
    Experiment->SetStatusLine(StatusLine);

    ShowStep(QStringLiteral("Start the AD board"));
    ADBoard->StartADBoard();
    Context.COMPorts->OpenAll();
    if (stopped())
        return;

    ShowStep(QStringLiteral("Get the last XL settings"));
    Run->LoadLastSettings();

    ShowStep(QStringLiteral("Creating the optical systems"));
    // With them the fluorescence system.
    Make("OpticalSystems", {&OpticalSystems, &Context.OpticalSystems}, new TOpticalSystems(owner, true, StatusLine));
    if (TFluorescenceSystem *scans = Context.FluorescenceSystem()) {
        scans->SetRunRecords(Machine, Experiment);
        connect(scans, &TFluorescenceSystem::PassWritten, Server, &TSimpleZEVSocket::SendNewDataFiles);
    }

    ShowStep(Blank);
    if (Options->LoginRequired) {
        if (!FHost->StartUpLogin()) {
            // "Program will close": the window has closed (its close ends
            // the program) and nothing more of the start-up runs.
            Terminating = true;
            FStartUpRunning = false;
            return;
        }
    } else {
        XLUser->SwitchToAdministrator();
    }
    if (stopped())
        return;
    // The run belongs to the user now current, with that user's folder.
    Experiment->SetCurrentUser();

    ShowStep(QStringLiteral("Initialize the experiment"));
    Experiment->StartForUser();

    ShowStep(QStringLiteral("Set up the experiment"));
    Run->SetupExperiment();
    if (stopped())
        return;

    ShowStep(Blank);
    if (TFluorescenceSystem *scans = Context.FluorescenceSystem())
        scans->SetupCells();

    QWidget *monitorArea = FHost->MonitorArea();
    TMonitorForm *monitor = Make("MonitorForm", {&Context.MonitorForm}, new TMonitorForm(monitorArea));
    monitorArea->layout()->addWidget(monitor);
    monitor->setVisible(true);
    monitor->FormResize();

    ShowStep(QStringLiteral("Creating the graph window."));
    FHost->RepaintWindow();
    Make("DataGraphs", {&Context.DataGraphs}, new TDataGraphs(FHost->GraphArea()));
    // A child of the graph area, they may go with the window before the services free them.
    connect(Context.DataGraphs, &QObject::destroyed, this, [this] { Context.DataGraphs = nullptr; });
    // Every pass's files are drawn as soon as it has written them.
    if (TFluorescenceSystem *scans = Context.FluorescenceSystem())
        connect(scans, &TFluorescenceSystem::PassWritten, Context.DataGraphs,
                [graphs = Context.DataGraphs] { ReloadDataGraphs(graphs); });
    FHost->DockDataGraphs();
    Context.DataGraphs->UpdateGraphs();
    FHost->RepaintWindow();

    ShowStep(Blank);
    FHost->StartUpShown();
    // The drive's status request is due from now.
    Run->Watch->StatusRequestFromNow();

    Make("MagnetAngle", {&Context.MagnetAngle}, new TSynchroFrm(owner, Context.Settings));
    Context.MagnetAngle->SetStatusLine(StatusLine);
    OpticalSystems->SetMagnetAngle(Context.MagnetAngle);

    if (TestingMode()) {
        // The simulated drive starts at 20.0 C.
        Machine->RequestedTemperature = QStringLiteral("20.0");
        Machine->Actual->SetTemperatureText(Machine->RequestedTemperature);
    }

    // The rotor set-up window (RotorBtnClick) comes with the set-up windows.

    // The server listens only after the operator starts it.
    Server->StopServer();

    TServiceIntFrm::CheckServiceDue(FOwner, Context.Settings);
    if (stopped())
        return;
    TellAccountsWithoutPassword();

    FHost->StartUpEnds();
    Run->Watch->StartPolling();
    StartUpPending = false;
    FStartUpRunning = false;
    if (const QString refusal = TZEVUpdateFrm::StartupRefusal; !refusal.isEmpty()) {
        TZEVUpdateFrm::StartupRefusal.clear();
        QTimer::singleShot(0, this, [refusal] {
            TPrompt::Current().Message(TPrompt::Critical, QStringLiteral("Error"), refusal, QMessageBox::Ok);
        });
    }
}

void TServices::StartUpSoon()
{
    QTimer::singleShot(0, this, [this] {
        if (StartUpPending && !FStartUpRunning && !StopStartUp && Run && Run->Watch)
            Run->Watch->UpdateTimerTimer();
    });
}

// A fresh machine folder starts as the administrator, and no seeded account
// has a password: until one is set no one else can log in. The first start
// says so, and where the passwords are set.
void TServices::TellAccountsWithoutPassword()
{
    if (!XLMTables || !XLMTables->CreatedNew() || !XLUser || XLUser->AccessID != TXLUser::AdministratorAccount
        || TXLUser::AnyAccountHasPassword())
        return;
    // A box that waits for no answer: the machine start goes on behind it.
    auto *box = new QMessageBox(
        QMessageBox::Information, QStringLiteral("Accounts without passwords"),
        QStringLiteral("This is the program's first start on this machine: you work as the Administrator. "
                       "No account has a password yet, so no one can log in to another account.\n\n"
                       "Set the passwords in Administration > \"Account Managment...\" (its Password column "
                       "shows which accounts have one), then tick Administration > \"User login required\" "
                       "if every user must log in."),
        QMessageBox::Ok, FOwner);
    box->setObjectName(QStringLiteral("AccountsWithoutPasswords"));
    box->setModal(false);
    box->setAttribute(Qt::WA_DeleteOnClose);
    TPrompt::Current().Show(box);
}

void TServices::MachineStartTimer()
{
    if (MachineStart->interval() != MachineStartIntervalMs)
        MachineStart->setInterval(MachineStartIntervalMs);
    if (!FMachineStartCalled) {
        FMachineStartCalled = true;
        FMachineStartFirst = Now();
    }
    Q_EMIT Status(QStringLiteral("Waiting to receive Machine status: ")
                + Utility::SecondsToHMS(Now() - FMachineStartFirst));
    if (FMachineStartCount == 20) {
        Machine->SendCommand(QStringLiteral("RS"));
        FMachineStartCount = 0;
    }
    if (FMachineStartCount == 5 || FMachineStartCount == 10 || FMachineStartCount == 15)
        Machine->SendCommand(QStringLiteral("RX"));
    ++FMachineStartCount;

    if (!Machine->CommunicationsOK())
        return;

    // The steppers were initialised with the ports at the start-up; only a
    // port that did not open then is tried again now.
    if (!SteppingMotors->Initialized()) {
        Q_EMIT Status(QStringLiteral("Initializing the stepper COM Port and steppers"));
        SteppingMotors->Initialize();
        Q_EMIT Status(Blank);
    }
    MachineStart->stop();
    Machine->RequestedSpeed = Machine->Desired->GetSpeed();
    Run->Watch->RequestStepTemperature();
    if (Machine->GetActualSpeed() != 0) {
        // The rotor was already turning.
        Machine->bStopping = false;
        Machine->bMachineStarted = true;
        Machine->StartTime = Now();
        const QString runTime = Machine->Actual->GetRunTime();
        if (runTime.compare(QLatin1String("hold"), Qt::CaseInsensitive) != 0) {
            const int hhmm = XLData::TextToInt(runTime); // hours x 100 + minutes
            Machine->SpeedRequestTime = Now() - (hhmm / 100) * 3600.0 - (hhmm % 100) * 60.0;
        } else {
            Machine->SpeedRequestTime = Now();
        }
        Notes->AddNote(QStringLiteral("Machine running when the program was started."), TNotes::GeneralNote);
    } else {
        Machine->RequestedSpeed = QStringLiteral("0");
        Machine->SendSettings();
    }
    if (Options->HasFluorescence) {
        if (!SetFloFocus())
            AddError(QStringLiteral("Unable to set fluorescence focus position"));
        Q_EMIT Status(Blank);
        if (TFloLaser *laser = Laser())
            laser->ResetControlBit();
    }
    // The polling starts now: the drive's silence is counted from here.
    Machine->StartSilenceClock();
    // The drive's status shown, then the polling on (not ahead of the start-up).
    Run->Watch->MachineStartAnswered();
    FHost->MachineStartHandOver();
    Run->Watch->RestartPolling();
    MachineStartPending = false;
    FHost->MachineStartDone();
}

void TServices::BeginMachineStart()
{
    // In testing mode the drive has answered already: its first look needs
    // no wait, the later ones come at the timer's pace.
    MachineStart->start(TestingMode() ? 0 : MachineStartIntervalMs);
}

bool TServices::MachineStartWaiting() const
{
    return MachineStart->isActive();
}

void TServices::StopTimers()
{
    MachineStart->stop();
}

void TServices::ShowStep(const QString &text)
{
    Q_EMIT Status(text);
    TLiveWait::Run(0);
}

bool TServices::SetFloFocus()
{
    Q_EMIT Status(QStringLiteral("Set the fluorescence objective lens position- takes 3 seconds"));
    Stepper *focus = SteppingMotors && Definitions
                         ? SteppingMotors->FindUnit(Definitions->GetSystemInt(QStringLiteral("FloFocus")))
                         : nullptr;
    const double point = focus ? focus->GetCalibrationPoint() : 0.0;
    if (!focus || !SteppingMotors->MoveAbsolute(focus->GetUnitNumber(), baStepper::ToMicrosteps(point))) {
        AddError(QStringLiteral("Moving flo focus to position: ") + QString::number(point));
        return false;
    }
    // The lens's time to get there; with no line open no motor moves.
    if (SteppingMotors->LineOpen())
        TClock::Current().Sleep(3000);
    focus->ToUnits(int(point));
    focus->SetPosition(point);
    Q_EMIT Status(Blank);
    return true;
}
