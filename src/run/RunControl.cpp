/*
 * Takes what the machine watch reads, passes it to the run's roles and has the display show the
 * outcome. State is shared with the sequencer and the commands; SetRunFlags replaces its flags and
 * emits RunStateChanged, on which the banner and the run buttons are redrawn. Enabling rules work
 * on a snapshot that ControlState builds anew at each call, so the window's buttons and a remote
 * client's presses are judged alike. Follow has to come before SetupExperiment, which uses Watch,
 * and CloseAsked before CloseRefused, which restores what it stopped.
 */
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
#include "run/MachineView.h"
#include "run/MachineWatch.h"
#include "run/RunDisplay.h"
#include "run/RunHelpers.h"
#include "run/Services.h"
#include "run/SettingRules.h"
#include "setup/Experiment.h"
#include "setup/Rotordata.h"
#include "setup/Samples.h"
#include "setup/SpeedLimit.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QTimer>
#include <cmath>

using RunHelpers::Now;

namespace {
// The context of a run control made without services: every service absent.
const TRunContext NoServices;
} // namespace

// NoServices has static storage, so the reference kept in FContext stays valid for the object's
// life. With no display, neither the sequencer nor RunStateChanged is connected, and methods that
// go straight to FDisplay need the other constructor.
TRunControl::TRunControl(QObject *parent) : TRunControl(NoServices, nullptr, nullptr, parent) {}

// The context is kept by reference, so it must outlive run control, and services set in it later
// are seen here without further calls. FSettingChanges and FSetupChanges are built with *this
// while FSequencer and FCommands are still null, so their constructors must not call back into the
// run.
TRunControl::TRunControl(const TRunContext &context, TRunDisplay *display, TRunQuestions *questions, QObject *parent)
    : QObject(parent), FContext(context), FDisplay(display), FQuestions(questions),
      FSettingChanges(context, *this, display, questions), FSetupChanges(context, *this, display, questions)
{
    setObjectName(QStringLiteral("RunControl"));
    // The cast is needed here: TSequencer::TRun is a private base, and make_unique could not do
    // the conversion itself. The parent is this as well, which is sound because the unique_ptr
    // deletes the sequencer before the QObject base deletes its children.
    FSequencer = std::make_unique<TSequencer>(context, State, display, static_cast<TSequencer::TRun &>(*this),
                                              this);
    // The commands hold on to the sequencer, so they are made after it; being declared after it
    // too, they are destroyed first.
    FCommands = std::make_unique<TRunCommands>(context, State, display, questions, *FSequencer,
                                               static_cast<TRunCommands::TRun &>(*this));
    // The start-up sets up the run and hands over to its polling through it.
    if (context.Services && !context.Services->Run)
        context.Services->Run = this;
    if (display) {
        // The layers below read the run state of the program's run control.
        FCurrentRun = std::make_unique<TCurrentRun>(State);
        FSequencer->Connect();
        // The banner and the buttons (and the remote client's view of
        // them) show each change of the flags as it is made.
        connect(this, &TRunControl::RunStateChanged, this, [this] {
            UpdateBanner();
            UpdateRunButtons();
        });
    }
}

TRunControl::~TRunControl() = default;

// Assigns the TRunFlags part of State and leaves what TRunState adds to it. Callers copy State,
// change the copy and pass it in, as CloseAccepted does; a flag changed in State itself would
// compare equal here and no signal would go out.
void TRunControl::SetRunFlags(const TRunFlags &flags)
{
    if (flags == static_cast<const TRunFlags &>(State))
        return;
    static_cast<TRunFlags &>(State) = flags;
    // Emitted after the assignment, because the connected slots run at once and read the new flags
    // from State.
    Q_EMIT RunStateChanged();
}

// Call it once for each watch: a second call with the same one would connect the lambdas again and
// handle its signals twice.
void TRunControl::Follow(TMachineWatch *watch)
{
    if (!Watch)
        Watch = watch;
    // The sequencer checks the angle first, so the lamp is worked out from the flags as this
    // reading left them. The colour shown last goes in too, as part of what decides the next one.
    connect(watch, &TMachineWatch::TimingRead, this, [this] {
        FSequencer->CheckMagnetAngle();
        if (const TMagnetAngle *angle = FContext.MagnetAngle)
            ShowMagnetAngleLamp(MachineView::MagnetAngleLamp(angle->bBusy, angle->bAngleChecked, FShownAngleLamp));
    });
    connect(watch, &TMachineWatch::TickRead, this, [this] {
        ShowStepDisplay(false);
        UpdateControls();
    });
    // The sequencer is the receiver, so this connection ends with it even if the watch lives on.
    connect(watch, &TMachineWatch::ZeroSpeedReached, FSequencer.get(), &TSequencer::ZeroSpeedReached);
    connect(watch, &TMachineWatch::TemperatureRequested, this, &TRunControl::ShowRequestedTemperature);
    connect(watch, &TMachineWatch::StatusDispatched, this, &TRunControl::ShowSettingsAndWaits);
    connect(watch, &TMachineWatch::OpticsChanged, this, &TRunControl::SetupExperiment);
    connect(watch, &TMachineWatch::DriveShutDown, this,
            [this](const QString &text) { FSequencer->EndRun(TRunEnd::Aborted, text); });
    connect(watch, &TMachineWatch::PassUnderWay, this, &TRunControl::ShowScanProgress);
}

void TRunControl::CloseAsked()
{
    if (Watch)
        Watch->StopPolling();
    // Keeps the answer so that CloseRefused restarts the sequencer only if this call stopped a
    // running one.
    FScanningAtClose = FSequencer->StopSequencer();
    // The close writes what is buffered, whatever a failed write's retry wait.
    if (FContext.XLMTables)
        FContext.XLMTables->RetryWritesNow();
}

void TRunControl::CloseRefused()
{
    // The close's steps told in the status line are over.
    FDisplay->ShowProgramStatus(RunHelpers::Blank);
    if (Watch)
        Watch->RestartPolling();
    if (FScanningAtClose)
        FSequencer->StartSequencer();
}

void TRunControl::CloseAccepted()
{
    if (FContext.Experiment) {
        // Works on a copy so that SetRunFlags sees a difference and emits the change. With
        // ExperimentDone cleared, ShowStepDisplay no longer takes its branch for an ended run.
        TRunFlags flags = State;
        flags.ExperimentDone = false;
        SetRunFlags(flags);
    }
}

void TRunControl::CloseProgram()
{
    // Polling and sequencer stop before the rest, so no tick of theirs comes in while the kept
    // scans are written, the optics go off and the motors are parked.
    if (Watch)
        Watch->StopPolling();
    FSequencer->StopSequencer();
    // A paused run's kept scans do not go with the program.
    KeptScans::WriteAtClose();
    if (FContext.OpticalSystems) {
        FContext.OpticalSystems->LaserOff();
        FContext.OpticalSystems->PMTOff();
    }
    FDisplay->ShowProgramStatus(QStringLiteral("Parking stepping motors"));
    if (FContext.SteppingMotors)
        FContext.SteppingMotors->InitializeUnits();
}

// ---------------------------------------------------------------- the run's state

TControlState TRunControl::ControlState() const
{
    // A missing service never fails here: its fields come out false or keep their TControlState
    // defaults, and the rules then decide on those.
    TControlState s;
    s.MachineStartPending = FContext.Services && FContext.Services->MachineStartPending;
    s.MagnetAngleBusy = FContext.MagnetAngle && FContext.MagnetAngle->bBusy;
    s.AngleFailed = FContext.MagnetAngle && FContext.MagnetAngle->bAngleFailed;
    s.ManualScan = FSequencer->SingleScanRunning();
    if (FContext.Machine) {
        s.MachineStarted = FContext.Machine->bMachineStarted;
        s.MachineStopping = FContext.Machine->bStopping;
        s.RotorSpinning = FContext.Machine->bRotorSpinning;
        s.Communicating = FContext.Machine->CommunicationsOK();
    }
    // Copies just the run's flags, through the base both types share. Without an experiment the
    // snapshot keeps its default flags, whatever State holds.
    if (FContext.Experiment)
        static_cast<TRunFlags &>(s) = State;
    s.SedimentationVelocity = FContext.XLMethod && FContext.XLMethod->IsSedimentationVelocity;
    s.HasFluorescence = FContext.Options && FContext.Options->HasFluorescence;
    s.Testing = TestingMode();
    s.AngleDone = FContext.MagnetAngle && FContext.MagnetAngle->bAngleChecked;
    s.LightStable = FContext.LaserStable();
    s.LaserOn = FContext.Laser() && FContext.Laser()->bOn;
    if (FContext.Machine) {
        s.VacuumForLaser = FContext.Machine->VacuumSystem->bBelow175;
        // The request is kept as text, and both an empty one and "0" count as no speed asked for:
        // "3000" gives true, "0" gives false.
        s.SpeedRequested =
            !FContext.Machine->RequestedSpeed.isEmpty() && FContext.Machine->RequestedSpeed != QLatin1String("0");
    }
    return s;
}

// Asks for more than speed: vacuum and temperature must be OK too. ShowDelay uses NearRpm by
// itself for the rotor being near its speed and this for the step's conditions being met.
bool TRunControl::IsAtSpeed(int rpm) const
{
    return FContext.Machine && FContext.Machine->VacuumSystem->bVacuumOK
           && FContext.Machine->TemperatureSystem->bTemperatureOK && FContext.TheRotorTiming
           && FContext.TheRotorTiming->NearRpm(rpm, 100);
}

// Adds to TControlRules what the rules cannot see: whether the services exist and whether the
// window behind a set-up button is registered. The access level is the asking client's, not that
// of the user logged in at the instrument.
bool TRunControl::IsControlEnabled(TControl control, int accessId) const
{
    if (!FContext.Machine || !FContext.Experiment)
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

// Comparing with std::trunc lets whole numbers through and nothing else: 3000 passes if it is
// within the limit, 3000.5 does not, and NaN fails the comparisons. Controls that carry no value
// refuse any.
bool TRunControl::TakesValue(TControl control, double value) const
{
    // What the dialogs' fields take.
    switch (control) {
    case RpmBtn:
        // The speed dialog's limit: the rotor's and its cells' ratings.
        return value >= 0 && value <= TSpeedLimit::Current().Rpm && value == std::trunc(value);
    // Zero and MaxTemperature are both accepted; 4.5 is refused however low the limit, since its
    // truncated value is 4.
    case TBtn:
        return value >= 0 && value <= TSettingRules::MaxTemperature && value == std::trunc(value);
    default:
        return false;
    }
}

// An empty string means there is no refusal. The start is the one button with a reason of its own
// to give, which comes from the commands.
QString TRunControl::PressRefusal(TControl control) const
{
    return control == StartBtn ? FCommands->StartRefusal() : QString();
}

// Only hands the press on, so IsControlEnabled and TakesValue are to be asked first. A press
// without a value goes on without one, and the setting changes deal with that case.
void TRunControl::PressControl(TControl control, std::optional<double> value)
{
    switch (control) {
    case StartBtn:
        FCommands->StartBtnClick();
        break;
    case StopBtn:
        FCommands->StopBtnClick();
        break;
    case TBtn:
        FSettingChanges.ChangeTemperature(value);
        break;
    case RpmBtn:
        // An absent value stays absent instead of turning into 0, which TakesValue accepts as a
        // speed. The cast loses nothing for a value that passed TakesValue, being whole.
        FSettingChanges.ChangeSpeed(value ? std::optional<int32_t>(int32_t(*value)) : std::nullopt);
        break;
    case RtrBtn:
        // As the rotor set-up's menu row runs it.
        if (const TMenuOpen open = FindMenuWindow(QStringLiteral("Rotorsetup1"))) {
            if (TFloLaser *laser = FContext.Laser())
                laser->ResetIdleTime();
            // The lambda refers to the local variable open, so SetUpRotor has to run it before it
            // returns and must not store it.
            FSetupChanges.SetUpRotor([&] { open(FContext.Window); });
        }
        break;
    case MetBtn:
        // The window is looked up just to see that it is there; ChooseMethod gets nothing from the
        // lookup.
        if (FindMenuWindow(QStringLiteral("MetBtn")))
            FSetupChanges.ChooseMethod();
        break;
    // Nothing to do, in step with IsControlEnabled, which refuses this control to clients.
    case Login1:
        break;
    }
}

TRunBanner TRunControl::Banner() const
{
    if (!FContext.Experiment)
        return TRunBanner();
    return RunView::Banner(State, State);
}

void TRunControl::UpdateBanner()
{
    if ((FContext.Services && FContext.Services->StartUpPending) || !FContext.Experiment)
        return;
    FDisplay->UpdateRunBanner(Banner());
}

void TRunControl::UpdateRunButtons()
{
    if (!FContext.Experiment || !FContext.Machine)
        return;
    // The same run rules decide a remote client's presses.
    FDisplay->ShowRunButtons(RunView::RunButtons(ControlState()));
}

void TRunControl::UpdateControls()
{
    const TControlState state = ControlState();
    // While the machine's start is pending the controls are shown even if these services are not
    // there yet. After that, nothing is shown until machine, magnet angle and rotor timing all
    // exist.
    if (!state.MachineStartPending && (!FContext.Machine || !FContext.MagnetAngle || !FContext.TheRotorTiming))
        return;
    FDisplay->ShowControls(RunView::Controls(state, FContext.XLUser ? FContext.XLUser->AccessID : -1, SingleScanReady(),
                                             QuickStartReady()));
}

// The lock lasts until controls are shown again, normally by UpdateControls, so whoever locks must
// see to that call.
void TRunControl::LockControls()
{
    FDisplay->ShowControls(RunView::LockedControls(QStringLiteral("Locked while the set-up is being read.")));
}

bool TRunControl::SingleScanReady() const
{
    // Any missing service makes this false through the short circuit. The angle must have been
    // checked and not be under measurement again, and the rotor timing itself must report being at
    // speed.
    return FContext.Machine && FContext.Machine->bRotorSpinning && FContext.Machine->VacuumSystem->bVacuumOK
           && !State.WaitingForZeroRpm && FContext.TheRotorTiming && FContext.TheRotorTiming->AtSpeed()
           && FContext.MagnetAngle && FContext.MagnetAngle->bAngleChecked && !FContext.MagnetAngle->bBusy
           && FContext.LaserStable();
}

bool TRunControl::QuickStartReady() const
{
    // Open only between the experiment's start and the protocol's, and only to accounts above
    // OperatorAccount. Unlike the single scan it does not ask for a spinning rotor.
    return FContext.Machine && FContext.Machine->VacuumSystem->bVacuumOK
           && !(FContext.FluorescenceSystem() && FContext.FluorescenceSystem()->IsPassRunning())
           && !State.WaitingForZeroRpm && FContext.LaserStable() && FContext.Experiment
           && State.ExperimentStarted && !State.ProtocolStarted && FContext.XLUser
           && FContext.XLUser->AccessID > TXLUser::OperatorAccount;
}

void TRunControl::ShowExperimentNames(bool withUser)
{
    if (!FContext.Experiment || !FContext.XLMethod)
        return;
    // User starts out as nullopt, which tells the display that no user was given, as distinct from
    // a user whose name is empty.
    TRunNames names{FContext.Experiment->GetName(), FContext.XLMethod->MethodName, std::nullopt};
    if (withUser && FContext.XLUser)
        names.User = FContext.XLUser->GetUserNameByID();
    FDisplay->ShowExperimentNames(names);
}

void TRunControl::ShowDataPath()
{
    FDisplay->ShowDataPath(FContext.Experiment ? FContext.Experiment->GetDataPath() : QString());
}

void TRunControl::ShowMagnetAngleLamp(const QString &color)
{
    // Kept because the next timing reading passes it to MagnetAngleLamp as the colour before.
    FShownAngleLamp = color;
    FDisplay->ShowMagnetAngleLamp(color);
}

void TRunControl::ShowRunTime(const QString &text)
{
    State.ShownRunTime = text;
    FDisplay->ShowRunTime(text);
}

void TRunControl::ShowRequestedTemperature()
{
    if (!FContext.Machine)
        return;
    FShownTemperature = RunView::Temperature(FContext.Machine->GetRequestedTemperature());
    FDisplay->ShowRequestedTemperature(FShownTemperature);
}

void TRunControl::ShowRequestedSpeed()
{
    // Needs a machine, so callers make sure there is one.
    State.ShownSpeed = FContext.Machine->RequestedSpeed;
    FDisplay->ShowRequestedSpeed(State.ShownSpeed);
}

// ---------------------------------------------------------------- the experiment's set-up

void TRunControl::LoadLastSettings()
{
    // The speed of the last settings is not restored: the request and the desired data both go to
    // "0", so loading them asks for no spin.
    XLData *desired = FContext.Machine->Desired;
    FContext.Machine->RequestedSpeed = QStringLiteral("0");
    ShowRequestedSpeed();
    desired->SetSpeed(QStringLiteral("0"));

    TXLTable *t = FContext.XLMTables->DesiredSettings;
    // If the table cannot be opened, the acceleration, deceleration and temperature below all fall
    // back to 0.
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
    // The fraction is cut, not rounded: 19.8 becomes "19". NaN and infinity are caught first,
    // because converting them to int is undefined.
    FContext.Machine->RequestedTemperature = QString::number(std::isfinite(temperature) ? int(temperature) : 0);
    desired->SetTemperatureText(FContext.Machine->RequestedTemperature);
    ShowRequestedTemperature();
    ShowRunTime(QStringLiteral("Hold"));
    desired->SetRunTime(QStringLiteral("Hold"));
    t->Close();
    // Set last, so that whatever acts on the mark finds the speed, rates, temperature and run time
    // already filled in.
    desired->SendPending = true;
}

void TRunControl::SetupExperiment()
{
    // Locked before the first read, because TLiveWait::Run further down lets the window handle
    // events while the set-up is half read.
    LockControls();
    FDisplay->ShowBusyClip();
    FDisplay->ShowProgramStatus(QStringLiteral("Get data from the most recent experiment."));
    FContext.Experiment->ReadLast();
    // The next run uses the method its experiment row names; the newest only
    // when the row names none or one since deleted, and the row then names it.
    const int32_t named = FContext.XLMethod->MethodID;
    FDisplay->ShowProgramStatus(QStringLiteral("Get data from method: ") + QString::number(named));
    // A MethodID of 0 goes straight to the newest method; a MethodID of 12 does so only if
    // ReadDB(12) fails.
    if (named <= 0 || !FContext.XLMethod->ReadDB(named, false)) {
        FContext.XLMethod->ReadLastDB();
        FContext.Experiment->UpdateRecord(FContext.Experiment->GetExperimentID());
    }
    Watch->ApplyMethodSettings();
    // Reads MethodID again instead of using named, which is out of date once ReadLastDB has chosen
    // another method.
    FContext.Steps->ReadDB(FContext.XLMethod->MethodID);
    ShowExperimentNames();

    FDisplay->ShowProgramStatus(QStringLiteral("Get rotor, cell, channel and detector data."));
    // Rotor data already loaded is kept, so a repeated set-up does not read it again.
    if (!FContext.TheRotorData->Loaded)
        FContext.TheRotorData->ReadDB();
    TLiveWait::Run(0); // the window answers between these long reads
    if (FContext.TheSamples)
        FContext.TheSamples->FollowSetup();
    if (TestingMode() && FContext.TheSamples)
        FContext.TheSamples->SetCalibrationSeries();

    FDisplay->ShowProgramStatus(QStringLiteral("Get speed factors"));
    FContext.SpeedFactor->ReadDB();

    FDisplay->ShowProgramStatus(QStringLiteral("Initialize signal simulator"));
    if (FContext.SignalSimulator)
        FContext.SignalSimulator->Setup();
    if (TestingMode() && FContext.TheSamples)
        FContext.TheSamples->SetCalibrationSeries();

    ShowDataPath();
    // During the start-up the controls stay locked from the top of this method; a later
    // UpdateControls frees them.
    if (!FContext.Services->StartUpPending)
        UpdateControls();
    FDisplay->HideBusyClip();
}

// ---------------------------------------------------------------- what the roles ask of each other

void TRunControl::PauseMethod()
{
    FCommands->PauseMethod();
}

void TRunControl::StopDrive()
{
    FCommands->StopDrive();
}

void TRunControl::PauseIfRunning()
{
    FCommands->PauseIfRunning();
}

bool TRunControl::PauseForWindow(const QString &window)
{
    return FCommands->PauseForWindow(window);
}

void TRunControl::TellPausedForWindow(const QString &window)
{
    FCommands->TellPausedForWindow(window);
}

void TRunControl::CheckRotorLimit()
{
    FCommands->CheckRotorLimit();
}

void TRunControl::TemperatureQuickStartClick()
{
    FSettingChanges.TemperatureQuickStartClick();
}

void TRunControl::OverrideTemperatureWait()
{
    // These go straight into State, so RunStateChanged is not emitted. With TempEquilibrated true,
    // ShowWaitStatus stops reporting the settling time.
    State.WaitForTemp = false;
    State.TempEquilibrated = true;
    State.TemperatureOverride = true;
}

void TRunControl::EndForcedWait()
{
    FSequencer->EndForcedWait();
}

void TRunControl::WhilePollingPaused(const std::function<void()> &step)
{
    // The pause lasts as long as this named object, so it covers the whole step, and also ends if
    // the step throws. An unnamed temporary would end before the step began.
    const TPollingPause pause(*this, TPollingPause::Polling);
    step();
}

void TRunControl::WhilePollingAndScanPaused(const std::function<void()> &step)
{
    const TPollingPause pause(*this, TPollingPause::PollingAndScan);
    step();
}

TMachineWatch *TRunControl::DriveWatch() const
{
    // Watch is a QPointer and turns null when the watch is destroyed, so callers must be ready for
    // null.
    return Watch;
}
