// Run control's side of the windows that change how the next run is set up:
// the wizard, the method, the experiment, the rotor and cell set-ups, the
// options, the detectors, the mirror alignment, the focus and the steppers.
// The window finds the opener and hands it over; what the run takes on
// from the change is decided here.
#include "run/RunControl.h"

#include "acquisition/AlignMirror.h"
#include "acquisition/Flolaser.h"
#include "acquisition/Opticalsystems.h"
#include "core/ErrorLog.h"
#include "core/FlashBox.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "instrument/Adboard.h"
#include "instrument/COMPorts.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "run/MachineWatch.h"
#include "run/RunDisplay.h"
#include "run/RunHelpers.h"
#include "run/Services.h"
#include "setup/ExpWizard.h"
#include "setup/Experiment.h"
#include "setup/Methoddb2.h"
#include "setup/Rotordata.h"
#include "setup/Samples.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QDialog>

using RunHelpers::Blank;

namespace {
void ResetLaserIdleTime()
{
    if (TFloLaser *laser = RunHelpers::Laser())
        laser->ResetIdleTime();
}
} // namespace

// ---------------------------------------------------------------- shared steps

int TRunControl::DropSimulator()
{
    const int rpm = SignalSimulator ? SignalSimulator->TargetRpm : 0;
    delete SignalSimulator;
    SignalSimulator = nullptr;
    return rpm;
}

void TRunControl::RebuildSimulation(int rpm)
{
    SignalSimulator = new TSignalSimulator(FWindow);
    SignalSimulator->Setup();
    SignalSimulator->Restart(rpm);
    if (TheSamples)
        TheSamples->FollowSetup();
    if (TestingMode() && TheSamples)
        TheSamples->SetCalibrationSeries();
}

void TRunControl::MethodChanged()
{
    FDisplay->ShowNames();
    Watch->ApplyMethodSettings();
}

void TRunControl::LoadMethod(int methodId)
{
    LockControls();
    FDisplay->ShowBusyClip();
    FDisplay->ShowProgramStatus(QStringLiteral("Get data from method: ") + QString::number(methodId));
    XLMethod->ReadDB(methodId);
    Steps->ReadDB(methodId);
    CheckRotorLimit();
    FDisplay->ShowProgramStatus(Blank);
    FDisplay->HideBusyClip();
    UpdateControls();
}

void TRunControl::Refocus()
{
    if (!FServices->SetFloFocus())
        AddError(QStringLiteral("Unable to set fluorescence focus position"));
}

// ---------------------------------------------------------------- the set-up windows

void TRunControl::ChangeOptions(const std::function<void()> &open)
{
    ResetLaserIdleTime();
    PauseIfRunning();
    TPollingPause pause(*this, TPollingPause::PollingAndScan);
    UpdateBanner();
    const int systems = Options->PresentSystemCount;
    const bool wasTesting = Options->Testing;
    open();
    if (wasTesting && !Options->Testing) {
        // Without a board the program stays in testing mode.
        if (ADBoard && ADBoard->BoardType(Options->ADBoard) == 0) {
            Options->Testing = true;
            Options->Save();
        }
        if (!Options->Testing) {
            if (ADBoard)
                ADBoard->StartADBoard();
            if (COMPorts)
                COMPorts->OpenAll();
            Refocus();
        }
    } else if (!wasTesting && Options->Testing) {
        if (COMPorts)
            COMPorts->CloseAll();
        if (ADBoard)
            ADBoard->StopADBoard();
    }
    if (systems != Options->PresentSystemCount) {
        FDisplay->ShowProgramStatus(QStringLiteral("Set up the experiment"));
        SetupExperiment();
        FDisplay->ShowProgramStatus(Blank);
    }
    FServices->ReadVersions();
    UpdateBanner();
    UpdateRunButtons();
}

void TRunControl::UseWizard(const std::function<void()> &open)
{
    PauseIfRunning();
    FDisplay->HideDataGraphs();
    ResetLaserIdleTime();
    const int rpm = DropSimulator();
    LockControls();
    FDisplay->ShowBusyClip();
    FDisplay->ShowProgramStatus(QStringLiteral("Using experiment wizard"));
    TExpWizard::StepDone = [this] { FDisplay->ShowExperimentNames(); };
    open();
    TExpWizard::StepDone = {};
    FDisplay->ShowProgramStatus(RunHelpers::Blank);
    RebuildSimulation(rpm);
    MethodChanged();
    Experiment->UpdateRecord(Experiment->GetExperimentID());
    ShowStepDisplay(true);
    UpdateControls();
    UpdateRunButtons();
    FDisplay->HideBusyClip();
}

void TRunControl::ChooseMethod()
{
    TPollingPause pause(*this, TPollingPause::Polling);
    FDisplay->HideDataGraphs();
    ResetLaserIdleTime();
    PauseIfRunning();
    TMetDB2Frm editor(FWindow);
    if (TPrompt::Current().Exec(&editor) == QDialog::Accepted) {
        LockControls();
        FDisplay->ShowBusyClip();
        // A paused method is edited in place by the editor itself.
        if (!Experiment->ExperimentPaused) {
            const int id = XLMethod->MethodID;
            FDisplay->ShowProgramStatus(QStringLiteral("Get data from method: ") + QString::number(id));
            XLMethod->ReadDB(id);
            Steps->ReadDB(id);
            MethodChanged();
            Watch->RequestStepTemperature();
            // The method belongs to this experiment's row, whichever row is last.
            Experiment->UpdateRecord(Experiment->GetExperimentID());
        }
        CheckRotorLimit();
        FDisplay->ShowProgramStatus(Blank);
        FDisplay->HideBusyClip();
        UpdateControls();
    }
    UpdateRunButtons();
    ShowStepDisplay(true);
}

void TRunControl::EditExperiment(const std::function<void()> &open)
{
    PauseIfRunning();
    ResetLaserIdleTime();
    const int methodId = XLMethod->MethodID;
    open();
    MethodChanged();
    Experiment->UpdateRecord(Experiment->GetExperimentID());
    // Read again even under the same number: the method window may have
    // made, copied or deleted methods meanwhile.
    if (!Experiment->ExperimentPaused || XLMethod->MethodID != methodId)
        LoadMethod(XLMethod->MethodID);
    UpdateRunButtons();
}

void TRunControl::SetUpRotor(const std::function<void()> &open)
{
    ResetLaserIdleTime();
    FDisplay->HideDataGraphs();
    PauseIfRunning();
    const int rpm = DropSimulator();
    open();
    RebuildSimulation(rpm);
    CheckRotorLimit();
    ResetLaserIdleTime();
}

void TRunControl::SetUpCells(const std::function<void()> &open)
{
    TPollingPause pause(*this, TPollingPause::Polling);
    ResetLaserIdleTime();
    if (!Machine->bRotorSpinning) {
        FlashBox->Notify(QStringLiteral("Invalid choice"), QStringLiteral("Rotor must be spinning to do this"));
        return;
    }
    FDisplay->HideDataGraphs();
    PauseIfRunning();
    open();
    if (OpticalSystems)
        OpticalSystems->PMTOff();
    UpdateRunButtons();
}

void TRunControl::SetUpDetectors(const std::function<void()> &open)
{
    const QString window = QStringLiteral("View detector signals...");
    const bool paused = PauseForWindow(window);
    TPollingPause pause(*this, TPollingPause::PollingAndScan);
    UpdateBanner();
    ResetLaserIdleTime();
    const int rate = ADBoard ? ADBoard->GetRate() : 0;
    const double period = ADBoard ? ADBoard->GetPeriod() : 0.0;
    const int range = ADBoard ? ADBoard->GetRange() : 0;
    const int count = ADBoard ? ADBoard->GetCount() : 0;
    open();
    ResetLaserIdleTime();
    if (ADBoard) {
        ADBoard->SetPeriod(period);
        ADBoard->SetRate(rate);
        ADBoard->SetRange(range);
        ADBoard->SetCount(count);
    }
    if (TheRotorTiming && !TheRotorTiming->Busy)
        TheRotorTiming->GetRpm();
    UpdateBanner();
    if (paused)
        TellPausedForWindow(window);
}

void TRunControl::AlignMirror()
{
    ResetLaserIdleTime();
    // The wizard asks for its access code as it is made; refused, nothing
    // else happens.
    TAlignMirrorFrm wizard(FWindow);
    if (!wizard.bAccessGranted)
        return;
    // The wizard moves the optics: the polling tick stays idle meanwhile.
    Watch->WizardBusy = true;
    TPrompt::Current().Exec(&wizard);
    Watch->WizardBusy = false;
    if (COMPorts)
        COMPorts->OpenAll();
    Refocus();
}

void TRunControl::FocusOptics(const std::function<void()> &open)
{
    PauseIfRunning();
    ResetLaserIdleTime();
    open();
    Refocus();
    UpdateRunButtons();
}

void TRunControl::InitializeSteppers()
{
    PauseIfRunning();
    ResetLaserIdleTime();
    if (COMPorts)
        COMPorts->InitializeSteppers();
    FDisplay->ShowProgramStatus(Blank);
    Refocus();
    UpdateRunButtons();
}
