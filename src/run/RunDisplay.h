#pragma once
#include "run/RunView.h"

#include <QString>

// What run control has the main window show of a run: the banner, the run
// buttons and the controls' enabled states, the step's delay and interval,
// the scan's progress, the requested settings and the names. Each call is
// handed the values it shows (RunView makes them from the run state and the
// records); the display only puts them on its widgets and asks nothing.
class TRunDisplay
{
public:
    virtual ~TRunDisplay() = default;
    virtual void ShowProgramStatus(const QString &text) = 0;
    // The banner: put up with the status display (ShowRunBanner), put up
    // alone (ShowEndBanner), its words and look where it is up
    // (UpdateRunBanner), or taken down.
    virtual void UpdateRunBanner(const TRunBanner &banner) = 0;
    virtual void ShowRunBanner(const TRunBanner &banner) = 0;
    virtual void ShowEndBanner(const TRunBanner &banner) = 0;
    virtual void HideRunBanner() = 0;
    // A single scan starts or ends: its banner, and the button that stops it.
    virtual void ShowSingleScan(const TSingleScanView &scan) = 0;
    virtual void ShowRunButtons(const TRunButtons &buttons) = 0;
    // The controls' enabled states (a locked set while a set-up is read).
    virtual void ShowControls(const TControlView &controls) = 0;
    virtual void EnableRunButtons(bool start, bool stop) = 0;
    virtual void ShowBusyClip() = 0;
    virtual void HideBusyClip() = 0;
    virtual void ShowDataPath(const QString &path) = 0;
    virtual void ShowExperimentNames(const TRunNames &names) = 0;
    // The data graphs out of the way of a set-up window.
    virtual void HideDataGraphs() = 0;
    // The step's delay and interval, with what the run waits on.
    virtual void ShowDelay(const TWaitView &delay) = 0;
    virtual void ShowWait(const TWaitView &interval) = 0;
    virtual void HideDelayClip() = 0;
    // What the run waits on, where no delay or interval is told.
    virtual void ShowWaitStatus(const TWaitLines &lines) = 0;
    // A wait's first line where no other wait is told.
    virtual void ShowWaitingToStart(const QString &text) = 0;
    // The scan bar over a pass's radii, "Not scanning"; the same with the
    // bar emptied and the pass's texts hidden; a pass's progress.
    virtual void ResetScanDisplay(const TScanBar &bar) = 0;
    virtual void ClearScanDisplay() = 0;
    virtual void ShowScanProgress(const TScanProgress &progress) = 0;
    // The requested speed and temperature (run control keeps the speed shown
    // in its state).
    virtual void ShowRequestedSpeed(const QString &speed) = 0;
    virtual void ShowRequestedTemperature(const QString &temperature) = 0;
    virtual void ShowRunTime(const QString &text) = 0;
    // The two magnet-angle lamps in one colour.
    virtual void ShowMagnetAngleLamp(const QString &color) = 0;
    // The current step's texts; none once the run has ended.
    virtual void ShowStepDisplay(const TStepView &step) = 0;
    virtual void ClearStepDisplay() = 0;
};
