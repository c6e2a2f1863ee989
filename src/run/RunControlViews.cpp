// What run control has the window show of the step, its delay and interval,
// and the scan: values made from the run state and the records (RunView),
// handed to the run display.
#include "run/RunControl.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Magnetangle.h"
#include "instrument/Fxldata.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "instrument/TemperatureSystem.h"
#include "instrument/VacuumSystem.h"
#include "run/RunDisplay.h"
#include "run/RunHelpers.h"
#include "run/Services.h"
#include "setup/Experiment.h"
#include "setup/Rotordata.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <cmath>

using RunHelpers::Now;

void TRunControl::ShowStepDisplay(bool initial)
{
    const TRunContext &c = FContext;
    // Tested before the rest, so an ended run clears the step and scan displays even when initial
    // is true or the start-up is pending.
    if (c.Experiment && State.ExperimentDone) {
        // A run that has ended shows the drive's request, and no step.
        State.ShownSpeed = c.Machine->RequestedSpeed;
        FDisplay->ClearStepDisplay();
        FDisplay->ClearScanDisplay();
        FDisplay->ShowRequestedSpeed(c.Machine->RequestedSpeed);
        return;
    }
    // Outside the start-up, a started experiment or an initial call, what is on show is left as it
    // is, not cleared.
    if (!c.Experiment || !c.Steps || !((c.Services && c.Services->StartUpPending) || State.ExperimentStarted || initial))
        return;
    const TFluorescenceSystem *fs = c.FluorescenceSystem();
    FDisplay->ShowStepDisplay(
        RunView::Step(*c.Steps, fs ? fs->ScanNumber : 1, State.FirstScanTime, Now(), State.TakeScans));
    // The running delay and interval as the step sequencer shows them.
    if (c.Steps->CurrentDelay() == -1)
        FDisplay->ShowDelay(RunView::NoWait());
    else
        ShowDelay();
    // An interval of -1 means none is set. It is caught here because ShowWait would raise it to 0
    // and count on from the last scan's start.
    if (c.Steps->CurrentInterval() == -1)
        FDisplay->ShowWait(RunView::NoWait());
    else
        ShowWait();
}

void TRunControl::ShowDelay()
{
    const TRunContext &c = FContext;
    if (!c.Machine || !c.Steps)
        return;
    TDelayFacts f;
    f.Delay = c.Steps->CurrentDelay();
    f.Shown = State.DelayShown;
    f.NearSpeed = c.TheRotorTiming && c.TheRotorTiming->NearRpm(State.StepSpeed, 100);
    // The drive's request must also equal the step's speed. With a step at 40000 and a request of
    // "42000", the rotor passing 40000 on its way up does not count as being at speed.
    f.AtSpeed = f.NearSpeed && IsAtSpeed(State.StepSpeed) && XLData::TextToInt(c.Machine->RequestedSpeed) == State.StepSpeed;
    f.VacuumOk = c.Machine->VacuumSystem->bVacuumOK;
    f.TemperatureOk = c.Machine->TemperatureSystem->bTemperatureOK;
    // Counts from the step's start and cuts the fraction: a delay of 300 with 120.4 gone leaves
    // 179. Past the end it goes negative, as 300 less 310.5 gives -10. A delay of -1 is taken as
    // 0.
    f.Remaining = std::trunc(std::max(0, f.Delay) - (Now() - State.StepStartTime));
    f.LaserStable = c.LaserStable();
    FDisplay->ShowDelay(RunView::Delay(f));
}

void TRunControl::ShowWait()
{
    const TRunContext &c = FContext;
    if (!c.Machine || !c.Steps)
        return;
    TIntervalFacts f;
    f.Interval = c.Steps->CurrentInterval();
    f.Shown = State.WaitShown;
    // Counts from the start of the last scan, not its end, so the scan's own duration uses up part
    // of the interval: 60 with 45.2 gone leaves 14.
    f.Remaining = std::trunc(std::max(0, f.Interval) - (Now() - State.ScanStartTime));
    f.AngleBusy = c.MagnetAngle && c.MagnetAngle->bBusy;
    f.StepSpeed = State.StepSpeed;
    FDisplay->ShowWait(RunView::Interval(f));
}

void TRunControl::ShowSettingsAndWaits()
{
    UpdateRunButtons();
    // Fills in two buttons and leaves the other fields at their defaults, whereas UpdateControls
    // hands over a view made from the full rules.
    TControlView buttons;
    buttons.SingleScan = SingleScanReady();
    buttons.QuickStart = QuickStartReady();
    FDisplay->ShowControls(buttons);
    ShowDelay();
    ShowWait();
    // The wait status gives way as soon as either a delay or an interval is marked as shown.
    if (!State.DelayShown && !State.WaitShown)
        ShowWaitStatus();
}

void TRunControl::ShowWaitStatus()
{
    const TRunContext &c = FContext;
    if (!c.Machine)
        return;
    const TVacuumSystem *vs = c.Machine->VacuumSystem;
    const TTemperatureSystem *ts = c.Machine->TemperatureSystem;
    TWaitStatusFacts f;
    f.PumpDown = vs->bPumpDown;
    f.Pumping = Now() - vs->PumpDownStart;
    f.Running = c.Experiment && State.ExperimentStarted;
    // A negative TempReachedTime means the temperature has not been reached, so there is no
    // settling to count yet.
    f.Settling = !State.TempEquilibrated && State.TempReachedTime >= 0;
    // No method, or a WaitAfterTemp of 0, gives a wait of 10, so 4 after reaching the temperature
    // 6 are left; a setting of 300 would leave 296.
    const double wait = !c.XLMethod || c.XLMethod->WaitAfterTemp == 0 ? 10.0 : double(c.XLMethod->WaitAfterTemp);
    f.SettlingLeft = wait - (Now() - State.TempReachedTime);
    f.TemperatureOk = ts->bTemperatureOK;
    f.Temperature = FShownTemperature;
    f.Difference = ts->GetDifference();
    f.ZeroRpm = State.WaitingForZeroRpm;
    f.ForcedWait = State.ForcedWaitActive;
    // Worked out whether or not a forced wait is on; ForcedWaitActive, passed beside it, tells
    // which.
    f.ForcedLeft = double(State.ForcedWait) - (Now() - State.ForcedWaitStart);
    if (c.XLMethod && c.XLMethod->UseFluorescence && !c.LaserStable()) {
        // A method waits on its laser: its status, and how long it has been on.
        if (const TFloLaser *laser = c.Laser())
            f.Laser = laser->GetStatusText() + RunHelpers::Blank + Utility::SecondsToHMS(laser->OnTime);
        else
            f.Laser = RunHelpers::Blank;
    }
    FDisplay->ShowWaitStatus(RunView::WaitStatus(f));
}

void TRunControl::ResetScanDisplay()
{
    // The system may be absent, and the null pointer then goes on to ScanBar.
    FDisplay->ResetScanDisplay(RunView::ScanBar(FContext.FluorescenceSystem()));
}

void TRunControl::ShowScanProgress()
{
    const TFluorescenceSystem *fs = FContext.FluorescenceSystem();
    // Progress is drawn only during a scan, so a signal that arrives between scans leaves the bar
    // as it stands.
    if (fs && fs->bScanning)
        FDisplay->ShowScanProgress(RunView::ScanProgress(*fs, FContext.TheRotorData));
}
