// Run control's side of the windows that change how the next run is set up:
// the wizard, the method, the experiment, the rotor and cell set-ups, the
// options, the detectors, the mirror alignment, the focus and the steppers.
// The window finds the opener and hands it over; what the run takes on
// from the change is decided here.
#include "run/RunControl.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Opticalsystems.h"
#include "core/ErrorLog.h"
#include "core/FlashBox.h"
#include "core/Options.h"
#include "instrument/Adboard.h"
#include "instrument/COMPorts.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "run/MachineWatch.h"
#include "run/RunDisplay.h"
#include "run/RunHelpers.h"
#include "run/RunQuestions.h"
#include "run/Services.h"
#include "setup/Experiment.h"
#include "setup/Rotordata.h"
#include "setup/Samples.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"


using RunHelpers::Blank;

namespace {
void ResetLaserIdleTime(const TRunContext &context)
{
    if (TFloLaser *laser = context.Laser())
        laser->ResetIdleTime();
}
} // namespace

// ---------------------------------------------------------------- shared steps

int TRunControl::DropSimulator()
{
    const int rpm = FContext.SignalSimulator ? FContext.SignalSimulator->TargetRpm : 0;
    FContext.Services->FreeSimulator();
    return rpm;
}

void TRunControl::RebuildSimulation(int rpm)
{
    FContext.Services->MakeSimulator();
    FContext.SignalSimulator->Setup();
    FContext.SignalSimulator->Restart(rpm);
    if (FContext.TheSamples)
        FContext.TheSamples->FollowSetup();
    if (TestingMode() && FContext.TheSamples)
        FContext.TheSamples->SetCalibrationSeries();
}

void TRunControl::MethodChanged()
{
    ShowExperimentNames(false);
    Watch->ApplyMethodSettings();
}

void TRunControl::LoadMethod(int methodId)
{
    LockControls();
    FDisplay->ShowBusyClip();
    FDisplay->ShowProgramStatus(QStringLiteral("Get data from method: ") + QString::number(methodId));
    FContext.XLMethod->ReadDB(methodId);
    FContext.Steps->ReadDB(methodId);
    FCommands->CheckRotorLimit();
    FDisplay->ShowProgramStatus(Blank);
    FDisplay->HideBusyClip();
    UpdateControls();
}

void TRunControl::Refocus()
{
    if (!FContext.Services->SetFloFocus())
        AddError(QStringLiteral("Unable to set fluorescence focus position"));
}

// ---------------------------------------------------------------- the set-up windows

void TRunControl::ChangeOptions(const std::function<void()> &open)
{
    ResetLaserIdleTime(FContext);
    FCommands->PauseIfRunning();
    TPollingPause pause(*this, TPollingPause::PollingAndScan);
    UpdateBanner();
    const int systems = FContext.Options->PresentSystemCount;
    const bool wasTesting = FContext.Options->Testing;
    open();
    if (wasTesting && !FContext.Options->Testing) {
        // Without a board the program stays in testing mode.
        if (FContext.ADBoard && FContext.ADBoard->BoardType(FContext.Options->ADBoard) == 0) {
            FContext.Options->Testing = true;
            FContext.Options->Save();
        }
        if (!FContext.Options->Testing) {
            if (FContext.ADBoard)
                FContext.ADBoard->StartADBoard();
            if (FContext.COMPorts)
                FContext.COMPorts->OpenAll();
            Refocus();
        }
    } else if (!wasTesting && FContext.Options->Testing) {
        if (FContext.COMPorts)
            FContext.COMPorts->CloseAll();
        if (FContext.ADBoard)
            FContext.ADBoard->StopADBoard();
    }
    if (systems != FContext.Options->PresentSystemCount) {
        FDisplay->ShowProgramStatus(QStringLiteral("Set up the experiment"));
        SetupExperiment();
        FDisplay->ShowProgramStatus(Blank);
    }
    FContext.Services->ReadVersions();
    UpdateBanner();
    UpdateRunButtons();
}

void TRunControl::UseWizard(const std::function<void()> &open)
{
    FCommands->PauseIfRunning();
    FDisplay->HideDataGraphs();
    ResetLaserIdleTime(FContext);
    const int rpm = DropSimulator();
    LockControls();
    FDisplay->ShowBusyClip();
    FDisplay->ShowProgramStatus(QStringLiteral("Using experiment wizard"));
    FQuestions->FollowWizardSteps([this] { ShowExperimentNames(); });
    open();
    FQuestions->FollowWizardSteps({});
    FDisplay->ShowProgramStatus(RunHelpers::Blank);
    RebuildSimulation(rpm);
    MethodChanged();
    FContext.Experiment->UpdateRecord(FContext.Experiment->GetExperimentID());
    ShowStepDisplay(true);
    UpdateControls();
    UpdateRunButtons();
    FDisplay->HideBusyClip();
}

void TRunControl::ChooseMethod()
{
    TPollingPause pause(*this, TPollingPause::Polling);
    FDisplay->HideDataGraphs();
    ResetLaserIdleTime(FContext);
    FCommands->PauseIfRunning();
    if (FQuestions->ChooseMethod()) {
        LockControls();
        FDisplay->ShowBusyClip();
        // A paused method is edited in place by the editor itself.
        if (!State.ExperimentPaused) {
            const int id = FContext.XLMethod->MethodID;
            FDisplay->ShowProgramStatus(QStringLiteral("Get data from method: ") + QString::number(id));
            FContext.XLMethod->ReadDB(id);
            FContext.Steps->ReadDB(id);
            MethodChanged();
            Watch->RequestStepTemperature();
            // The method belongs to this experiment's row, whichever row is last.
            FContext.Experiment->UpdateRecord(FContext.Experiment->GetExperimentID());
        }
        FCommands->CheckRotorLimit();
        FDisplay->ShowProgramStatus(Blank);
        FDisplay->HideBusyClip();
        UpdateControls();
    }
    UpdateRunButtons();
    ShowStepDisplay(true);
}

void TRunControl::EditExperiment(const std::function<void()> &open)
{
    FCommands->PauseIfRunning();
    ResetLaserIdleTime(FContext);
    const int methodId = FContext.XLMethod->MethodID;
    open();
    MethodChanged();
    FContext.Experiment->UpdateRecord(FContext.Experiment->GetExperimentID());
    // Read again even under the same number: the method window may have
    // made, copied or deleted methods meanwhile.
    if (!State.ExperimentPaused || FContext.XLMethod->MethodID != methodId)
        LoadMethod(FContext.XLMethod->MethodID);
    UpdateRunButtons();
}

void TRunControl::SetUpRotor(const std::function<void()> &open)
{
    ResetLaserIdleTime(FContext);
    FDisplay->HideDataGraphs();
    FCommands->PauseIfRunning();
    const int rpm = DropSimulator();
    open();
    RebuildSimulation(rpm);
    FCommands->CheckRotorLimit();
    ResetLaserIdleTime(FContext);
}

void TRunControl::SetUpCells(const std::function<void()> &open)
{
    TPollingPause pause(*this, TPollingPause::Polling);
    ResetLaserIdleTime(FContext);
    if (!FContext.Machine->bRotorSpinning) {
        FContext.FlashBox->Notify(QStringLiteral("Invalid choice"),
                                  QStringLiteral("Rotor must be spinning to do this"));
        return;
    }
    FDisplay->HideDataGraphs();
    FCommands->PauseIfRunning();
    open();
    if (FContext.OpticalSystems)
        FContext.OpticalSystems->PMTOff();
    UpdateRunButtons();
}

void TRunControl::SetUpDetectors(const std::function<void()> &open)
{
    const QString window = QStringLiteral("View detector signals...");
    const bool paused = FCommands->PauseForWindow(window);
    TPollingPause pause(*this, TPollingPause::PollingAndScan);
    UpdateBanner();
    ResetLaserIdleTime(FContext);
    const int rate = FContext.ADBoard ? FContext.ADBoard->GetRate() : 0;
    const double period = FContext.ADBoard ? FContext.ADBoard->GetPeriod() : 0.0;
    const int range = FContext.ADBoard ? FContext.ADBoard->GetRange() : 0;
    const int count = FContext.ADBoard ? FContext.ADBoard->GetCount() : 0;
    open();
    ResetLaserIdleTime(FContext);
    if (FContext.ADBoard) {
        FContext.ADBoard->SetPeriod(period);
        FContext.ADBoard->SetRate(rate);
        FContext.ADBoard->SetRange(range);
        FContext.ADBoard->SetCount(count);
    }
    if (FContext.TheRotorTiming && !FContext.TheRotorTiming->Busy)
        FContext.TheRotorTiming->GetRpm();
    UpdateBanner();
    if (paused)
        FCommands->TellPausedForWindow(window);
}

void TRunControl::AlignMirror()
{
    ResetLaserIdleTime(FContext);
    // Refused its access code, nothing else happens. The wizard moves the
    // optics: the polling tick stays idle meanwhile.
    if (!FQuestions->AlignMirror([this](bool busy) { Watch->WizardBusy = busy; }))
        return;
    if (FContext.COMPorts)
        FContext.COMPorts->OpenAll();
    Refocus();
}

void TRunControl::FocusOptics(const std::function<void()> &open)
{
    FCommands->PauseIfRunning();
    ResetLaserIdleTime(FContext);
    open();
    Refocus();
    UpdateRunButtons();
}

void TRunControl::InitializeSteppers()
{
    FCommands->PauseIfRunning();
    ResetLaserIdleTime(FContext);
    if (FContext.COMPorts)
        FContext.COMPorts->InitializeSteppers();
    FDisplay->ShowProgramStatus(Blank);
    Refocus();
    UpdateRunButtons();
}
