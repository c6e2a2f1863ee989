/*
 * Wraps each set-up window in what the run needs before and after it. Typically the laser's idle
 * time restarts, a running method is paused, the opener runs, and the result is then carried over
 * to the simulator, the method, the optics and the displays. The rotor set-up and the wizard also
 * take the signal simulator down meanwhile and rebuild it at its former speed. Values that a
 * window may change are copied before it opens, since the shared context holds only the new ones
 * afterwards.
 */
#include "run/SetupChanges.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Opticalsystems.h"
#include "core/ErrorLog.h"
#include "core/FlashBox.h"
#include "core/Options.h"
#include "core/RunState.h"
#include "instrument/Adboard.h"
#include "instrument/COMPorts.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "run/MachineWatch.h"
#include "run/RunContext.h"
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
// Restarts the laser's idle time if there is a laser. Windows that may stay open long call it
// again after closing.
void ResetLaserIdleTime(const TRunContext &context)
{
    if (TFloLaser *laser = context.Laser())
        laser->ResetIdleTime();
}
} // namespace

// The context and the run are held by reference and must outlive this object.
TSetupChanges::TSetupChanges(const TRunContext &context, TRun &run, TRunDisplay *display, TRunQuestions *questions)
    : FContext(context), FRun(run), FDisplay(display), FQuestions(questions)
{}

// ---------------------------------------------------------------- shared steps

int TSetupChanges::DropSimulator()
{
    // The speed must be read before FreeSimulator deletes the object. Without a simulator it is 0,
    // and RebuildSimulation restarts with that.
    const int rpm = FContext.SignalSimulator ? FContext.SignalSimulator->TargetRpm : 0;
    FContext.Services->FreeSimulator();
    return rpm;
}

// Takes the speed DropSimulator returned. MakeSimulator has to come first, as it puts the new
// object into the context that the next lines use; Setup then precedes Restart. The samples follow
// last, once the simulator stands for the new set-up.
void TSetupChanges::RebuildSimulation(int rpm)
{
    FContext.Services->MakeSimulator();
    FContext.SignalSimulator->Setup();
    FContext.SignalSimulator->Restart(rpm);
    if (FContext.TheSamples)
        FContext.TheSamples->FollowSetup();
    if (TestingMode() && FContext.TheSamples)
        FContext.TheSamples->SetCalibrationSeries();
}

// Called once a window may have changed the method, so that the names on display and the drive
// watch's settings agree with it again.
void TSetupChanges::MethodChanged()
{
    FRun.ShowExperimentNames(false);
    FRun.DriveWatch()->ApplyMethodSettings();
}

// The steps are read before CheckRotorLimit, which compares them with the rotor's limit. Controls
// stay locked and the busy clip shown during the reading; UpdateControls at the end sets the
// controls by the run's state again.
void TSetupChanges::LoadMethod(int methodId)
{
    FRun.LockControls();
    FDisplay->ShowBusyClip();
    FDisplay->ShowProgramStatus(QStringLiteral("Get data from method: ") + QString::number(methodId));
    FContext.XLMethod->ReadDB(methodId);
    FContext.Steps->ReadDB(methodId);
    FRun.CheckRotorLimit();
    FDisplay->ShowProgramStatus(Blank);
    FDisplay->HideBusyClip();
    FRun.UpdateControls();
}

// A failure is only written to the error log and the caller goes on. SetFloFocus waits for the
// lens, 3 s with a stepper line open, so this call holds up its caller that long.
void TSetupChanges::Refocus()
{
    if (!FContext.Services->SetFloFocus())
        AddError(QStringLiteral("Unable to set fluorescence focus position"));
}

// ---------------------------------------------------------------- the set-up windows

void TSetupChanges::ChangeOptions(const std::function<void()> &open)
{
    // Handles a switch of testing mode in both directions and a changed number of optical systems.
    // Everything happens inside the paused section, so neither the polling nor the step sequencer
    // runs while ports and board are started or stopped.
    ResetLaserIdleTime(FContext);
    FRun.PauseIfRunning();
    FRun.WhilePollingAndScanPaused([&] {
        FRun.UpdateBanner();
        // Both values are copied now because the window edits the same Options object.
        const int systems = FContext.Options->PresentSystemCount;
        const bool wasTesting = FContext.Options->Testing;
        open();
        if (wasTesting && !FContext.Options->Testing) {
            // Without a board the program stays in testing mode.
            if (FContext.ADBoard && FContext.ADBoard->BoardType(FContext.Options->ADBoard) == 0) {
                // Setting the flag back makes the next test fail, so neither the board nor the
                // ports are started. Save keeps the stored options in step with it.
                FContext.Options->Testing = true;
                FContext.Options->Save();
            }
            if (!FContext.Options->Testing) {
                if (FContext.ADBoard)
                    FContext.ADBoard->StartADBoard();
                if (FContext.COMPorts)
                    FContext.COMPorts->OpenAll();
                // Comes after OpenAll, since moving the focus needs the stepper line open.
                Refocus();
            }
        } else if (!wasTesting && FContext.Options->Testing) {
            // Entering testing mode lets go of the instrument: the ports close, then the board
            // stops.
            if (FContext.COMPorts)
                FContext.COMPorts->CloseAll();
            if (FContext.ADBoard)
                FContext.ADBoard->StopADBoard();
        }
        // Going from one system to two, for example, sets the experiment up anew from its last
        // record; an unchanged count leaves it alone.
        if (systems != FContext.Options->PresentSystemCount) {
            FDisplay->ShowProgramStatus(QStringLiteral("Set up the experiment"));
            FRun.SetupExperiment();
            FDisplay->ShowProgramStatus(Blank);
        }
        FContext.Services->ReadVersions();
        FRun.UpdateBanner();
        FRun.UpdateRunButtons();
    });
}

// The simulator is away for as long as the wizard is open. Afterwards it is rebuilt first, then
// the method's settings are applied, and the experiment's own record is updated from what the
// wizard left.
void TSetupChanges::UseWizard(const std::function<void()> &open)
{
    FRun.PauseIfRunning();
    FDisplay->HideDataGraphs();
    ResetLaserIdleTime(FContext);
    const int rpm = DropSimulator();
    FRun.LockControls();
    FDisplay->ShowBusyClip();
    FDisplay->ShowProgramStatus(QStringLiteral("Using experiment wizard"));
    // The names on display follow the wizard step by step. The callback captures this object and
    // is replaced by an empty one as soon as the wizard closes, so it is not called later.
    FQuestions->FollowWizardSteps([this] { FRun.ShowExperimentNames(true); });
    open();
    FQuestions->FollowWizardSteps({});
    FDisplay->ShowProgramStatus(Blank);
    RebuildSimulation(rpm);
    MethodChanged();
    FContext.Experiment->UpdateRecord(FContext.Experiment->GetExperimentID());
    FRun.ShowStepDisplay(true);
    FRun.UpdateControls();
    FRun.UpdateRunButtons();
    FDisplay->HideBusyClip();
}

// If the editor is not accepted, only the run buttons and the step display are refreshed. The
// whole sequence runs with the polling paused.
void TSetupChanges::ChooseMethod()
{
    FRun.WhilePollingPaused([this] {
        FDisplay->HideDataGraphs();
        ResetLaserIdleTime(FContext);
        FRun.PauseIfRunning();
        if (FQuestions->ChooseMethod()) {
            FRun.LockControls();
            FDisplay->ShowBusyClip();
            // A paused method is edited in place by the editor itself.
            if (!FRun.RunState().ExperimentPaused) {
                // The editor leaves the chosen number in XLMethod; it is copied because ReadDB
                // then refills that same object.
                const int id = FContext.XLMethod->MethodID;
                FDisplay->ShowProgramStatus(QStringLiteral("Get data from method: ") + QString::number(id));
                FContext.XLMethod->ReadDB(id);
                FContext.Steps->ReadDB(id);
                MethodChanged();
                // Asked for only after the steps have been read, so that the request comes from
                // the new method's step.
                FRun.DriveWatch()->RequestStepTemperature();
                // The method belongs to this experiment's row, whichever row is last.
                FContext.Experiment->UpdateRecord(FContext.Experiment->GetExperimentID());
            }
            // Also needed for a paused method, whose steps may have been edited in place.
            FRun.CheckRotorLimit();
            FDisplay->ShowProgramStatus(Blank);
            FDisplay->HideBusyClip();
            FRun.UpdateControls();
        }
        FRun.UpdateRunButtons();
        FRun.ShowStepDisplay(true);
    });
}

void TSetupChanges::EditExperiment(const std::function<void()> &open)
{
    FRun.PauseIfRunning();
    ResetLaserIdleTime(FContext);
    // Kept to see whether the window switched methods. A paused run going from method 12 to 15
    // loads 15, but one still on 12 keeps the steps it has in memory.
    const int methodId = FContext.XLMethod->MethodID;
    open();
    MethodChanged();
    FContext.Experiment->UpdateRecord(FContext.Experiment->GetExperimentID());
    // Read again even under the same number: the method window may have
    // made, copied or deleted methods meanwhile.
    if (!FRun.RunState().ExperimentPaused || FContext.XLMethod->MethodID != methodId)
        LoadMethod(FContext.XLMethod->MethodID);
    FRun.UpdateRunButtons();
}

// The rotor limit is checked after the window because a newly chosen rotor may not allow the
// speeds in the method's steps.
void TSetupChanges::SetUpRotor(const std::function<void()> &open)
{
    ResetLaserIdleTime(FContext);
    FDisplay->HideDataGraphs();
    FRun.PauseIfRunning();
    const int rpm = DropSimulator();
    open();
    RebuildSimulation(rpm);
    FRun.CheckRotorLimit();
    ResetLaserIdleTime(FContext);
}

void TSetupChanges::SetUpCells(const std::function<void()> &open)
{
    FRun.WhilePollingPaused([&] {
        ResetLaserIdleTime(FContext);
        // Tested before anything is paused or hidden, so a refused choice leaves a running method
        // running.
        if (!FContext.Machine->bRotorSpinning) {
            FContext.FlashBox->Notify(QStringLiteral("Invalid choice"),
                                      QStringLiteral("Rotor must be spinning to do this"));
            // Leaves only the lambda; WhilePollingPaused still restores the polling.
            return;
        }
        FDisplay->HideDataGraphs();
        FRun.PauseIfRunning();
        open();
        if (FContext.OpticalSystems)
            FContext.OpticalSystems->PMTOff();
        FRun.UpdateRunButtons();
    });
}

// The window may try out other acquisition settings, so the board's four values are copied before
// it opens and written back afterwards.
void TSetupChanges::SetUpDetectors(const std::function<void()> &open)
{
    const QString window = QStringLiteral("View detector signals...");
    // True only if the method was paused by this call. A run that was already paused gets no
    // message about it at the end.
    const bool paused = FRun.PauseForWindow(window);
    FRun.WhilePollingAndScanPaused([&] {
        FRun.UpdateBanner();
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
        // The speed is read again only when the rotor timing is free, so a measurement in progress
        // is not disturbed.
        if (FContext.TheRotorTiming && !FContext.TheRotorTiming->Busy)
            FContext.TheRotorTiming->GetRpm();
        FRun.UpdateBanner();
        if (paused)
            FRun.TellPausedForWindow(window);
    });
}

void TSetupChanges::AlignMirror()
{
    ResetLaserIdleTime(FContext);
    // Refused its access code, nothing else happens. The wizard moves the
    // optics: the polling tick stays idle meanwhile.
    if (!FQuestions->AlignMirror([this](bool busy) { FRun.DriveWatch()->WizardBusy = busy; }))
        return;
    // The ports are opened before Refocus, which moves the lens over the stepper line.
    if (FContext.COMPorts)
        FContext.COMPorts->OpenAll();
    Refocus();
}

// Whatever position the operator leaves in the window, the optics return to their calibrated focus
// before the buttons are updated.
void TSetupChanges::FocusOptics(const std::function<void()> &open)
{
    FRun.PauseIfRunning();
    ResetLaserIdleTime(FContext);
    open();
    Refocus();
    FRun.UpdateRunButtons();
}

// Refocus comes last of the hardware steps, so the lens ends at its calibration point and not
// where the initialization left it.
void TSetupChanges::InitializeSteppers()
{
    FRun.PauseIfRunning();
    ResetLaserIdleTime(FContext);
    if (FContext.COMPorts)
        FContext.COMPorts->InitializeSteppers();
    FDisplay->ShowProgramStatus(Blank);
    Refocus();
    FRun.UpdateRunButtons();
}
