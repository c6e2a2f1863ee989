#pragma once
// What the operator is shown of a run, as values: made by run control from
// the run state and the records, and put on the widgets by the main window
// (TRunDisplay) as they are. The builders are pure, so that a test reads
// what would be shown without a window.
#include "run/ControlRules.h"

#include <QString>
#include <optional>

struct TRunState;

// The experiment's flags, as the banner reads them.
struct TRunFlags {
    bool Started = false;
    bool Paused = false;
    bool Done = false;
};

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

// The run buttons: Start (Resume for a paused run) and Stop (Stop/Pause while
// a method runs); a Stop that is off keeps the text it had (no StopText).
struct TRunButtons {
    bool Start = false;
    QString StartText;
    bool Stop = false;
    QString StopText;
    bool operator==(const TRunButtons &) const = default;
};

// The controls' enabled states as the control rules decided them (by object
// name), and the single scan's and the quick start's buttons where they are
// decided with them.
struct TControlView {
    TControlStates States;
    std::optional<bool> SingleScan;
    std::optional<bool> QuickStart;
    bool operator==(const TControlView &) const = default;
};

namespace RunView {
// The banner as the experiment's flags and the run state say: paused, going,
// or ended (with what ended it), and none otherwise.
TRunBanner Banner(const TRunFlags &experiment, const TRunState &state);
TSingleScanView SingleScan(bool running, bool runStarted);
TRunButtons RunButtons(const TControlState &state);
// Every control locked while the machine start is pending, all but the
// magnet angle's own while an angle is determined, and otherwise as the rules
// say for a user of that access level; the single scan and the quick start
// follow the tool bar, each when it is ready.
TControlView Controls(const TControlState &state, int accessId, bool singleScanReady, bool quickStartReady);
// Every control locked, whatever the state (a set-up is being read).
TControlView LockedControls();
// A look's name, as a test reads it.
QString LookName(TBannerLook look);
}
