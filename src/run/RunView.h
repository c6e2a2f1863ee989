#pragma once
// What the operator is shown of a run, as values: made by run control from
// the run state and the records, and put on the widgets by the main window
// (TRunDisplay) as they are. The builders are pure, so that a test reads
// what would be shown without a window.
#include <QString>

class TExperiment;
struct TRunState;

// The looks of the banner over the run's displays.
enum class TBannerLook { Hidden, Running, Paused, Ended, SingleScan };

// The banner: its words and its look.
struct TRunBanner {
    QString Text;
    TBannerLook Look = TBannerLook::Hidden;
    bool operator==(const TRunBanner &) const = default;
};

// A single scan started or ended: the text of its button and, while it
// runs, its banner; whether a run's status display is up beside it (and
// stays when the scan ends).
struct TSingleScanView {
    bool Running = false;
    QString Button;
    TRunBanner Banner;
    bool RunShown = false;
    bool operator==(const TSingleScanView &) const = default;
};

namespace RunView {
// The banner as the experiment's flags and the run state say: paused, going,
// or ended (with what ended it), and none otherwise.
TRunBanner Banner(const TExperiment &experiment, const TRunState &state);
TSingleScanView SingleScan(bool running, bool runStarted);
// A look's name, as a test reads it.
QString LookName(TBannerLook look);
}
