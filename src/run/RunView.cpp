#include "run/RunView.h"

#include "core/RunState.h"
#include "core/XLUser.h"
#include "run/RunHelpers.h"

TRunBanner RunView::Banner(const TRunFlags &experiment, const TRunState &state)
{
    if (experiment.Paused)
        return {QStringLiteral("Experiment paused"), TBannerLook::Paused};
    if (experiment.Started)
        return {QStringLiteral("Experiment in progress"), TBannerLook::Running};
    if (experiment.Done) {
        // A run that could not reach its last step is not reported complete.
        return {state.MethodStopped     ? QStringLiteral("Method stopped")
                : state.ProtocolAborted ? QStringLiteral("** Protocol Aborted **")
                                        : QStringLiteral("** Protocol Complete **"),
                TBannerLook::Ended};
    }
    return {RunHelpers::Blank, TBannerLook::Hidden};
}

TSingleScanView RunView::SingleScan(bool running, bool runStarted)
{
    TSingleScanView view;
    view.Running = running;
    view.Button = running ? QStringLiteral("Stop") : QStringLiteral("Start");
    if (running)
        view.Banner = {QStringLiteral("Single scan in progress"), TBannerLook::SingleScan};
    view.RunShown = runStarted;
    return view;
}

TRunButtons RunView::RunButtons(const TControlState &state)
{
    TRunButtons buttons;
    buttons.Start = TControlRules::StartButton(state);
    buttons.StartText = state.ExperimentPaused ? QStringLiteral("Resume") : QStringLiteral("Start");
    buttons.Stop = TControlRules::StopButton(state);
    if (buttons.Stop)
        buttons.StopText = state.ExperimentStarted && !state.ExperimentPaused ? QStringLiteral("Stop/Pause")
                                                                              : QStringLiteral("Stop");
    return buttons;
}

TControlView RunView::Controls(const TControlState &state, int accessId, bool singleScanReady, bool quickStartReady)
{
    if (state.MachineStartPending)
        return LockedControls();
    TControlView view;
    if (state.MagnetAngleBusy) {
        TControlState locked;
        locked.MagnetAngleBusy = true;
        view.States = TControlRules::States(locked, TXLUser::ServiceAccount);
        view.QuickStart = false;
        return view;
    }
    view.States = TControlRules::States(state, accessId);
    if (view.States.value(QStringLiteral("ToolBar1"))) {
        view.SingleScan = singleScanReady;
        view.QuickStart = quickStartReady;
    }
    return view;
}

TControlView RunView::LockedControls()
{
    TControlState locked;
    locked.MachineStartPending = true;
    TControlView view;
    view.States = TControlRules::States(locked, TXLUser::ServiceAccount);
    view.SingleScan = false;
    view.QuickStart = false;
    return view;
}

QString RunView::LookName(TBannerLook look)
{
    switch (look) {
    case TBannerLook::Hidden: return QStringLiteral("hidden");
    case TBannerLook::Running: return QStringLiteral("running");
    case TBannerLook::Paused: return QStringLiteral("paused");
    case TBannerLook::Ended: return QStringLiteral("ended");
    case TBannerLook::SingleScan: return QStringLiteral("single scan");
    }
    return QString();
}
