#include "run/RunView.h"

#include "core/RunState.h"
#include "run/RunHelpers.h"
#include "setup/Experiment.h"

TRunBanner RunView::Banner(const TExperiment &experiment, const TRunState &state)
{
    if (experiment.ExperimentPaused)
        return {QStringLiteral("Experiment paused"), TBannerLook::Paused};
    if (experiment.ExperimentStarted)
        return {QStringLiteral("Experiment in progress"), TBannerLook::Running};
    if (experiment.ExperimentDone) {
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
