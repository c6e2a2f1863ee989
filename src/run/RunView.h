#pragma once
// What the operator is shown of a run, as values: made by run control from
// the run state and the records, and put on the widgets by the main window
// (TRunDisplay) as they are. The builders are pure, so that a test reads
// what would be shown without a window.
#include "core/RunState.h"
#include "run/ControlRules.h"

#include <QString>
#include <optional>

class RotorData;
class TFluorescenceSystem;
class TSteps;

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
    TControlReasons Reasons; // why each disabled control is disabled
    std::optional<bool> SingleScan;
    std::optional<bool> QuickStart;
    bool operator==(const TControlView &) const = default;
};

// The current step's texts, and the number of the scan being taken when the
// step takes scans.
struct TStepView {
    QString Temperature, Speed, Step, Steps, Repetitions, ScansDone, Duration;
    std::optional<QString> ScanNumber;
    bool operator==(const TStepView &) const = default;
};

// A change of the busy bar beside the delay and the interval.
enum class TClip { Kept, Shown, Hidden };

// The delay's or the interval's time, whether it counts (its label enabled),
// and the two lines that say what the run waits on; what is not set stays as
// it is.
struct TWaitView {
    std::optional<QString> Time;
    std::optional<bool> Counting;
    std::optional<QString> Line1, Line2;
    TClip Clip = TClip::Kept;
    bool operator==(const TWaitView &) const = default;
};

// What the step's delay and interval are shown from.
struct TDelayFacts {
    int Delay = 0;           // the step's, in seconds
    bool Shown = false;      // the delay is being waited out
    bool AtSpeed = false;    // the rotor at the step's speed, as requested
    double Remaining = 0;    // of the delay, in whole seconds
    bool LaserStable = false;
    bool VacuumOk = false, TemperatureOk = false, NearSpeed = false;
};
struct TIntervalFacts {
    int Interval = 0;
    bool Shown = false;      // the interval is being waited out
    double Remaining = 0;
    bool AngleBusy = false;  // a magnet angle is being determined
    int StepSpeed = 0;
};

// The scan bar's range over the pass's radii, their texts, and whether the
// pass runs from the outer radius inwards (the outer radius shown first).
struct TScanBar {
    int Low = 0, High = 1000;
    QString Min, Max;
    bool Inward = true;
    bool operator==(const TScanBar &) const = default;
};

// A pass going on: the bar's value, the position and time, the gain and the
// cells it scans.
struct TScanProgress {
    int Bar = 0;
    QString Status, Gain, Cells;
    bool operator==(const TScanProgress &) const = default;
};

// The names over the run's displays: the experiment's, the method's and,
// where it is shown again, the user's.
struct TRunNames {
    QString Experiment, Method;
    std::optional<QString> User;
    bool operator==(const TRunNames &) const = default;
};

// What the run waits on where no delay or interval is told: the pump-down,
// the temperature, the rotor's stop, the operator's wait, the laser.
struct TWaitStatusFacts {
    bool PumpDown = false;
    double Pumping = 0;            // seconds since the pump-down began
    bool Running = false;          // a run has started
    bool Settling = false;         // the temperature reached, settling
    double SettlingLeft = 0;
    bool TemperatureOk = true;
    QString Temperature;           // the request shown
    double Difference = 0;         // from the request, in degrees
    bool ZeroRpm = false;          // waiting for the rotor to stop
    bool ForcedWait = false;
    double ForcedLeft = 0;
    std::optional<QString> Laser;  // the laser's status, while the method waits on it
};
struct TWaitLines {
    QString First, Second;
    bool operator==(const TWaitLines &) const = default;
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
// Every control locked, whatever the state (a set-up is being read), for the reason given.
TControlView LockedControls(const QString &reason);
TStepView Step(const TSteps &steps, int scanNumber, double firstScanTime, double now, bool takeScans);
// The step with no delay or no interval shows none.
TWaitView NoWait();
TWaitView Delay(const TDelayFacts &facts);
TWaitView Interval(const TIntervalFacts &facts);
// Whether the pass runs from the outer radius to the inner one: the scanner
// moves from its lower axis position to its higher one, and the axis's
// calibration says which radius that is.
bool SweepsInward(const TFluorescenceSystem *fs);
TScanBar ScanBar(const TFluorescenceSystem *fs);
TScanProgress ScanProgress(const TFluorescenceSystem &fs, const RotorData *rotor);
TWaitLines WaitStatus(const TWaitStatusFacts &facts);
// The requested temperature as the drive model holds it, in degrees.
QString Temperature(double degrees);
// A look's name, as a test reads it.
QString LookName(TBannerLook look);
}
