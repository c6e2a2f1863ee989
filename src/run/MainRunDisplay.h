#pragma once
#include "run/RemoteControls.h"
#include "run/RunDisplay.h"

#include <QString>
#include <functional>

class QLabel;
class QMainWindow;
class TMainLayout;
class TMenuItems;

// What run control has the main window show, put on the window's widgets:
// the banner, the run buttons and the controls' enabled states (with why a
// control is greyed), the step, the waits, the scan's progress, the requested
// settings, the names and the status line. The remote server reads the
// banner as shown from it too.
class TMainRunDisplay : public TRunDisplay, public TRemoteControls
{
public:
    // widgets: the window's (built by the time anything is shown); items: its
    // menu items by name.
    TMainRunDisplay(QMainWindow &window, TMainLayout &widgets, TMenuItems &items);

    // Told every program status as it is shown (tests watch the start-up through it).
    static inline std::function<void(const QString &)> StatusObserver;

    void ShowProgramStatus(const QString &text) override;
    void UpdateRunBanner(const TRunBanner &banner) override;
    void ShowRunBanner(const TRunBanner &banner) override;
    void ShowEndBanner(const TRunBanner &banner) override;
    void HideRunBanner() override;
    void ShowSingleScan(const TSingleScanView &scan) override;
    void ShowRunButtons(const TRunButtons &buttons) override;
    void ShowControls(const TControlView &controls) override;
    void EnableRunButtons(bool start, bool stop) override;
    void ShowBusyClip() override;
    void HideBusyClip() override;
    void ShowDataPath(const QString &path) override;
    void ShowExperimentNames(const TRunNames &names) override;
    void HideDataGraphs() override;
    void ShowDelay(const TWaitView &delay) override;
    void ShowWait(const TWaitView &interval) override;
    void ShowDelayClip();
    void HideDelayClip() override;
    void ShowWaitStatus(const TWaitLines &lines) override;
    void ShowWaitingToStart(const QString &text) override;
    void ResetScanDisplay(const TScanBar &bar) override;
    void ClearScanDisplay() override;
    void ShowScanProgress(const TScanProgress &progress) override;
    void ShowRequestedSpeed(const QString &speed) override;
    void ShowRequestedTemperature(const QString &temperature) override;
    void ShowRunTime(const QString &text) override;
    void ShowMagnetAngleLamp(const QString &color) override;
    void ShowStepDisplay(const TStepView &step) override;
    void ClearStepDisplay() override;

    // The drive's controls on or off (buttons and menu items), as at the
    // start-up; the busy bars at rest.
    void EnableSpeedControls(bool on);
    void EnableTemperatureControls(bool on);
    void EnableRunTimeControls(bool on);
    void LoadClips();

    // The text of the run banner ExpInProgTxt while it is shown, else empty.
    QString RunBannerText() override;

private:
    // The controls' enabled states by name (menus, items, widgets), and a
    // greyed control's reason in its tool tip.
    void ApplyControlStates(const TControlStates &states);
    void ShowControlReasons(const TControlStates &states, const TControlReasons &reasons);
    // A delay's or an interval's time, its lines and the busy bar.
    void PutWait(QLabel *time, const TWaitView &wait);
    // The banner's words and look on its label.
    void PutBanner(const TRunBanner &banner);

    QMainWindow &FWindow;
    TMainLayout &FWidgets;
    TMenuItems &FItems;
    // The experiment status display was shown for a single scan alone.
    bool FStatusShownForSingleScan = false;
};
