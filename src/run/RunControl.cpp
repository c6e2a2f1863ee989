#include "run/RunControl.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/KeptScans.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/Magnetangle.h"
#include "core/LiveWait.h"
#include "core/MenuRegistry.h"
#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Options.h"
#include "core/SystemNumbers.h"
#include "core/XLUser.h"
#include "instrument/Fxldata.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "instrument/SpeedFactor.h"
#include "instrument/Steppingmotors.h"
#include "run/MachineWatch.h"
#include "run/RunDisplay.h"
#include "run/RunHelpers.h"
#include "run/Services.h"
#include "run/TempSetFrm.h"
#include "setup/Experiment.h"
#include "setup/Rotordata.h"
#include "setup/Samples.h"
#include "setup/SpeedLimit.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QTimer>
#include <cmath>

using RunHelpers::Laser;
using RunHelpers::LaserStable;
using RunHelpers::Now;

namespace {
QTimer *NewTimer(QObject *owner, const char *name, int interval)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(interval);
    return timer;
}
} // namespace

TRunControl::TRunControl(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("RunControl"));
    ScanTimer = NewTimer(this, "ScanTimer", 300);
    ManualScanTimer = NewTimer(this, "ManualScanTimer", 300);
    ForcedWaitTimer = NewTimer(this, "ForcedWaitTimer", 1000);
}

TRunControl::TRunControl(QWidget *window, TServices *services, TRunDisplay *display, QObject *parent)
    : TRunControl(parent)
{
    FWindow = window;
    FServices = services;
    FDisplay = display;
    // The start-up sets up the run and hands over to its polling through it.
    if (services && !services->Run)
        services->Run = this;
    Connect();
}

TRunControl::~TRunControl()
{
    if (FDisplay)
        TMagnetAngle::MagnetAngleDone = {};
}

void TRunControl::Connect()
{
    connect(ScanTimer, &QTimer::timeout, this, &TRunControl::ScanTimerTimer);
    connect(ManualScanTimer, &QTimer::timeout, this, &TRunControl::ManualScanTimerTimer);
    connect(ForcedWaitTimer, &QTimer::timeout, this, &TRunControl::ForcedWaitTimerTimer);
    // A failed determination pauses the method.
    TMagnetAngle::MagnetAngleDone = [this] { MagnetAngleDone(); };
}

void TRunControl::StopTimers()
{
    ScanTimer->stop();
    ManualScanTimer->stop();
    ForcedWaitTimer->stop();
}

bool TRunControl::StopSequencer()
{
    const bool running = ScanTimer->isActive();
    ScanTimer->stop();
    return running;
}

void TRunControl::StartSequencer()
{
    ScanTimer->start();
}

void TRunControl::CloseAsked()
{
    if (Watch)
        Watch->StopPolling();
    FScanningAtClose = StopSequencer();
    // The close writes what is buffered, whatever a failed write's retry wait.
    if (XLMTables)
        XLMTables->RetryWritesNow();
}

void TRunControl::CloseRefused()
{
    // The close's steps told in the status line are over.
    FDisplay->ShowProgramStatus(RunHelpers::Blank);
    if (Watch)
        Watch->RestartPolling();
    if (FScanningAtClose)
        StartSequencer();
}

void TRunControl::CloseAccepted()
{
    if (Experiment)
        Experiment->ExperimentDone = false;
}

void TRunControl::CloseProgram()
{
    if (Watch)
        Watch->StopPolling();
    StopSequencer();
    // A paused run's kept scans do not go with the program.
    KeptScans::WriteAtClose();
    if (OpticalSystems) {
        OpticalSystems->LaserOff();
        OpticalSystems->PMTOff();
    }
    FDisplay->ShowProgramStatus(QStringLiteral("Parking stepping motors"));
    if (SteppingMotors)
        SteppingMotors->InitializeUnits();
}

// ---------------------------------------------------------------- the run's state

TControlState TRunControl::ControlState() const
{
    TControlState s;
    s.MachineStartPending = FServices && FServices->MachineStartPending;
    s.MagnetAngleBusy = MagnetAngle && MagnetAngle->bBusy;
    s.AngleFailed = MagnetAngle && MagnetAngle->bAngleFailed;
    s.ManualScan = ManualScanTimer->isActive();
    if (Machine) {
        s.MachineStarted = Machine->bMachineStarted;
        s.MachineStopping = Machine->bStopping;
        s.RotorSpinning = Machine->bRotorSpinning;
        s.Communicating = Machine->CommunicationsOK();
    }
    if (Experiment) {
        s.ExperimentStarted = Experiment->ExperimentStarted;
        s.ExperimentPaused = Experiment->ExperimentPaused;
        s.ProtocolStarted = Experiment->ProtocolStarted;
    }
    s.SedimentationVelocity = XLMethod && XLMethod->IsSedimentationVelocity;
    s.HasFluorescence = Options && Options->HasFluorescence;
    s.Testing = TestingMode();
    s.AngleDone = MagnetAngle && MagnetAngle->bAngleChecked;
    s.LightStable = LaserStable();
    s.LaserOn = Laser() && Laser()->bOn;
    if (Machine) {
        s.VacuumForLaser = Machine->VacuumSystem->bBelow175;
        s.SpeedRequested = !Machine->RequestedSpeed.isEmpty() && Machine->RequestedSpeed != QLatin1String("0");
    }
    return s;
}

bool TRunControl::IsAtSpeed(int rpm) const
{
    return Machine && Machine->VacuumSystem->bVacuumOK && Machine->TemperatureSystem->bTemperatureOK
        && TheRotorTiming && TheRotorTiming->NearRpm(rpm, 100);
}

bool TRunControl::IsControlEnabled(TControl control, int accessId) const
{
    if (!Machine || !Experiment)
        return false;
    // The login is the operator's at the instrument: no client logs a user
    // in or out.
    if (control == Login1)
        return false;
    // The set-up buttons need their windows.
    if (control == RtrBtn && !FindMenuWindow(QStringLiteral("Rotorsetup1")))
        return false;
    if (control == MetBtn && !FindMenuWindow(QStringLiteral("MetBtn")))
        return false;
    return TControlRules::Enabled(control, ControlState(), accessId);
}

bool TRunControl::TakesValue(TControl control, double value) const
{
    // What the dialogs' fields take.
    switch (control) {
    case RpmBtn:
        // The speed dialog's limit: the rotor's and its cells' ratings.
        return value >= 0 && value <= TSpeedLimit::Current().Rpm && value == std::trunc(value);
    case TBtn:
        return value >= 0 && value <= TTempSetFrm::MaxTemperature && value == std::trunc(value);
    default:
        return false;
    }
}

void TRunControl::PressControl(TControl control, std::optional<double> value)
{
    switch (control) {
    case StartBtn:
        StartBtnClick();
        break;
    case StopBtn:
        StopBtnClick();
        break;
    case TBtn:
        ChangeTemperature(value);
        break;
    case RpmBtn:
        ChangeSpeed(value ? std::optional<int32_t>(int32_t(*value)) : std::nullopt);
        break;
    case RtrBtn:
        // As the rotor set-up's menu row runs it.
        if (const TMenuOpen open = FindMenuWindow(QStringLiteral("Rotorsetup1"))) {
            if (TFloLaser *laser = Laser())
                laser->ResetIdleTime();
            SetUpRotor([&] { open(FWindow); });
        }
        break;
    case MetBtn:
        if (FindMenuWindow(QStringLiteral("MetBtn")))
            ChooseMethod();
        break;
    case Login1:
        break;
    }
}

TRunBanner TRunControl::Banner() const
{
    if (!Experiment)
        return TRunBanner();
    return RunView::Banner({Experiment->ExperimentStarted, Experiment->ExperimentPaused, Experiment->ExperimentDone}, State);
}

void TRunControl::UpdateBanner()
{
    if ((FServices && FServices->StartUpPending) || !Experiment)
        return;
    FDisplay->UpdateRunBanner(Banner());
}

void TRunControl::UpdateRunButtons()
{
    if (!Experiment || !Machine)
        return;
    // The same run rules decide a remote client's presses.
    FDisplay->ShowRunButtons(RunView::RunButtons(ControlState()));
}

void TRunControl::UpdateControls()
{
    const TControlState state = ControlState();
    if (!state.MachineStartPending && (!Machine || !MagnetAngle || !TheRotorTiming))
        return;
    FDisplay->ShowControls(RunView::Controls(state, XLUser ? XLUser->AccessID : -1, SingleScanReady(), QuickStartReady()));
}

void TRunControl::LockControls()
{
    FDisplay->ShowControls(RunView::LockedControls());
}

bool TRunControl::SingleScanReady() const
{
    return Machine && Machine->bRotorSpinning && Machine->VacuumSystem->bVacuumOK && !State.WaitingForZeroRpm
           && TheRotorTiming && TheRotorTiming->AtSpeed() && MagnetAngle && MagnetAngle->bAngleChecked
           && !MagnetAngle->bBusy && LaserStable();
}

bool TRunControl::QuickStartReady() const
{
    return Machine && Machine->VacuumSystem->bVacuumOK && !(FluorescenceSystem && FluorescenceSystem->IsPassRunning())
           && !State.WaitingForZeroRpm && LaserStable() && Experiment && Experiment->ExperimentStarted
           && !Experiment->ProtocolStarted && XLUser && XLUser->AccessID > TXLUser::OperatorAccount;
}

void TRunControl::ShowRequestedSpeed()
{
    State.ShownSpeed = Machine->RequestedSpeed;
    FDisplay->ShowRequestedSpeed();
}

void TRunControl::ShowStepDisplay(bool initial)
{
    if (Experiment && Experiment->ExperimentDone)
        State.ShownSpeed = Machine->RequestedSpeed;
    FDisplay->ShowStepDisplay(initial);
}

void TRunControl::ZeroSpeedReached()
{
    Machine->bRotorSpinning = false;
    State.WaitingForZeroRpm = false;
    ForcedWaitTimer->start();
    State.ForcedWaitStart = Now();
}

// ---------------------------------------------------------------- the experiment's set-up

void TRunControl::LoadLastSettings()
{
    XLData *desired = Machine->Desired;
    Machine->RequestedSpeed = QStringLiteral("0");
    ShowRequestedSpeed();
    desired->SetSpeed(QStringLiteral("0"));

    TXLTable *t = XLMTables->DesiredSettings;
    const bool open = t->Open();
    if (open)
        t->First();
    const QString acceleration = QString::number(open ? t->FieldByName(DBField::LastDesiredValues::Acceleration).AsInteger() : 0);
    const QString deceleration = QString::number(open ? t->FieldByName(DBField::LastDesiredValues::Deceleration).AsInteger() : 0);
    desired->SetAnAcceleration(acceleration);
    desired->SetAcceleration(acceleration);
    desired->SetAnDeceleration(deceleration);
    desired->SetDeceleration(deceleration);
    const double temperature = open ? t->FieldByName(DBField::LastDesiredValues::Temperature).AsFloat() : 0.0;
    Machine->RequestedTemperature = QString::number(std::isfinite(temperature) ? int(temperature) : 0);
    desired->SetTemperatureText(Machine->RequestedTemperature);
    FDisplay->ShowRequestedTemperature();
    FDisplay->ShowRunTime(QStringLiteral("Hold"));
    desired->SetRunTime(QStringLiteral("Hold"));
    t->Close();
    desired->SendPending = true;
}

void TRunControl::SetupExperiment()
{
    LockControls();
    FDisplay->ShowBusyClip();
    FDisplay->ShowProgramStatus(QStringLiteral("Get data from the most recent experiment."));
    Experiment->ReadLast();
    // The next run uses the method its experiment row names; the newest only
    // when the row names none or one since deleted, and the row then names it.
    const int32_t named = XLMethod->MethodID;
    FDisplay->ShowProgramStatus(QStringLiteral("Get data from method: ") + QString::number(named));
    if (named <= 0 || !XLMethod->ReadDB(named, false)) {
        XLMethod->ReadLastDB();
        Experiment->UpdateRecord(Experiment->GetExperimentID());
    }
    Watch->ApplyMethodSettings();
    Steps->ReadDB(XLMethod->MethodID);
    FDisplay->ShowExperimentNames();

    FDisplay->ShowProgramStatus(QStringLiteral("Get rotor, cell, channel and detector data."));
    if (!TheRotorData->Loaded)
        TheRotorData->ReadDB();
    TLiveWait::Run(0); // the window answers between these long reads
    if (TheSamples)
        TheSamples->FollowSetup();
    if (TestingMode() && TheSamples)
        TheSamples->SetCalibrationSeries();

    FDisplay->ShowProgramStatus(QStringLiteral("Get speed factors"));
    SpeedFactor->ReadDB();

    FDisplay->ShowProgramStatus(QStringLiteral("Initialize signal simulator"));
    if (SignalSimulator)
        SignalSimulator->Setup();
    if (TestingMode() && TheSamples)
        TheSamples->SetCalibrationSeries();

    FDisplay->ShowDataPath();
    if (!FServices->StartUpPending)
        UpdateControls();
    FDisplay->HideBusyClip();
}

// ---------------------------------------------------------------- pauses

TPollingPause::TPollingPause(TRunControl &run, TScope scope) : FRun(run)
{
    if (scope == PollingAndScan) {
        FScanning = FRun.StopSequencer();
        FRestoreScan = FScanning;
    }
    if (FRun.Watch)
        FRun.Watch->PausePolling();
}

TPollingPause::~TPollingPause()
{
    if (FRestoreScan)
        FRun.StartSequencer();
    if (FRun.Watch)
        FRun.Watch->EndPollingPause();
}
