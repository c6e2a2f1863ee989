/*
 * Turns the run state, the step records and the scanner's readings into plain values: texts,
 * looks, enabled states and bar positions. The functions keep nothing between calls, so the same
 * arguments give the same view. Where several things hold the run up, the conditions are tested in
 * a fixed order and the first that applies decides the text. Optional members left unset tell the
 * display to keep what it has, which differs from setting them to a blank. SweepsInward serves
 * both the bar's range and its fill, so that the two agree on the direction of a pass.
 */
#include "run/RunView.h"

#include "acquisition/Fluorescencesystem.h"
#include "core/RunState.h"
#include "core/Utility.h"
#include "core/XLUser.h"
#include "instrument/ADSetting.h"
#include "instrument/Fxldata.h"
#include "instrument/Stepper.h"
#include "run/RunHelpers.h"
#include "setup/Celldata.h"
#include "setup/Rotordata.h"
#include "setup/Steps.h"


#include <QStringList>
#include <algorithm>
#include <cmath>

// The order of the tests matters: a paused run has both ExperimentStarted and ExperimentPaused
// set, so the pause is looked at first. For an ended run MethodStopped outranks ProtocolAborted.
TRunBanner RunView::Banner(const TRunFlags &experiment, const TRunState &state)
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
    // The pending machine start comes before the magnet angle, so when both apply every control is
    // locked, the angle's own included.
    if (state.MachineStartPending)
        return LockedControls(QStringLiteral("Waiting for the drive's status and settings (the machine start)."));
    TControlView view;
    if (state.MagnetAngleBusy) {
        // A fresh state with this one flag, judged for the service account, keeps the run's flags
        // and the user's access level from changing which controls stay enabled.
        TControlState locked;
        locked.MagnetAngleBusy = true;
        view.States = TControlRules::States(locked, TXLUser::ServiceAccount);
        view.Reasons = TControlRules::Reasons(locked, TXLUser::ServiceAccount);
        view.QuickStart = false;
        return view;
    }
    view.States = TControlRules::States(state, accessId);
    view.Reasons = TControlRules::Reasons(state, accessId);
    // A name the rules don't list reads as false here. With the tool bar off the two buttons stay
    // unset, so neither is decided in this view.
    if (view.States.value(QStringLiteral("ToolBar1"))) {
        view.SingleScan = singleScanReady;
        view.QuickStart = quickStartReady;
        if (!singleScanReady)
            view.Reasons.insert(QStringLiteral("OneFScanBtn"),
                                QStringLiteral("A single scan needs the rotor at its speed, a good vacuum, the magnet "
                                               "angle determined and the laser's light stable."));
        if (!quickStartReady)
            view.Reasons.insert(QStringLiteral("TemperatureQuickStart"),
                                QStringLiteral("Starts a method waiting on its temperature: a User account or higher, "
                                               "once the experiment has started and before its first step, with a "
                                               "good vacuum and the laser's light stable."));
    }
    return view;
}

TControlView RunView::LockedControls(const QString &reason)
{
    TControlState locked;
    locked.MachineStartPending = true;
    TControlView view;
    view.States = TControlRules::States(locked, TXLUser::ServiceAccount);
    // The rules supply only the names here; each gets the caller's reason in place of the rules'
    // own.
    for (auto it = view.States.cbegin(); it != view.States.cend(); ++it)
        view.Reasons.insert(it.key(), reason);
    view.SingleScan = false;
    view.QuickStart = false;
    return view;
}

TWaitLines RunView::WaitStatus(const TWaitStatusFacts &f)
{
    // Both lines start as blanks, so a case that fills only the second line clears the first. One
    // wait is told at a time: with the pump-down on and the temperature off, only the pump-down is
    // shown.
    TWaitLines lines{RunHelpers::Blank, RunHelpers::Blank};
    // The temperature waits are a run's: none is left up once it has ended.
    if (f.PumpDown) {
        lines.First = QStringLiteral("Pumpdown in progress");
        lines.Second = QStringLiteral("Time pumping: ") + Utility::SecondsToHMS(f.Pumping);
    } else if (f.Running && f.Settling) {
        lines.First = QStringLiteral("Wait for stable temperature");
        lines.Second = QStringLiteral("Time remaining: ") + Utility::SecondsToHMS(std::max(0.0, f.SettlingLeft));
    } else if (f.Running && !f.TemperatureOk) {
        lines.First = QStringLiteral("Waiting to reach ") + f.Temperature + QStringLiteral(" C");
        // Tenths, with the leading zero; a difference under a twentieth is none.
        const double tenths = std::round(f.Difference * 10.0);
        // A difference of -0.04 gives -0.4 tenths, which rounds to negative zero; the test
        // replaces it by plain 0.0, so that the text never reads "-0.0". A difference of 0.26
        // rounds to 3 tenths and reads "0.3".
        lines.Second = QStringLiteral("Now ") + QString::number(tenths == 0.0 ? 0.0 : tenths / 10.0, 'f', 1)
                     + QStringLiteral(" C different.");
    } else if (f.ZeroRpm) {
        lines.Second = QStringLiteral("Waiting for zero rpm");
    } else if (f.ForcedWait) {
        lines.Second = QStringLiteral("Requested user wait: ") + Utility::SecondsToHMS(std::max(0.0, f.ForcedLeft));
    } else if (f.Laser) {
        lines.Second = *f.Laser;
    }
    return lines;
}

QString RunView::Temperature(double degrees)
{
    XLData d;
    d.SetTemperature(degrees);
    return d.FormatTemperature();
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
    // The switch has no default, so that a compiler can warn of a look added without a name; this
    // return serves a value outside the enumeration.
    return QString();
}

// Repetitions below zero hold a duration in seconds instead of a number of scans, and a negative
// firstScanTime means that no scan of the step has been taken. With -3600 repetitions, a first
// scan at 1000 and now at 1600, 3600 - 600 leaves 3000 seconds to show.
TStepView RunView::Step(const TSteps &steps, int scanNumber, double firstScanTime, double now, bool takeScans)
{
    TStepView view;
    view.Temperature = QString::number(steps.CurrentTemperature());
    view.Speed = QString::number(steps.CurrentRotorSpeed());
    view.Step = QString::number(steps.Current + 1);
    view.Steps = QString::number(steps.Count);
    view.Repetitions = Utility::StepValueText(steps.CurrentRepetitions());
    // scanNumber is the scan being taken or due next, counted from 1, so the first one shows 0
    // completed.
    view.ScansDone = QStringLiteral("Scans completed: ") + QString::number(scanNumber - 1);
    const int repetitions = steps.CurrentRepetitions();
    if (repetitions >= 0) {
        view.Duration = QStringLiteral("Scans in this step:");
    } else if (firstScanTime < 0) {
        view.Duration = QStringLiteral("Duration will be:");
    } else {
        // A step of a duration counts it down once its first scan is taken.
        view.Duration = QStringLiteral("Time remaining:");
        view.Repetitions = Utility::SecondsToShortTime(std::max(0.0, -repetitions - (now - firstScanTime)));
    }
    if (takeScans)
        view.ScanNumber = QString::number(scanNumber);
    return view;
}

TWaitView RunView::NoWait()
{
    TWaitView view;
    view.Time = QStringLiteral("00:00:00");
    return view;
}

TWaitView RunView::Delay(const TDelayFacts &f)
{
    TWaitView view;
    const int delay = std::max(0, f.Delay);
    view.Time = Utility::SecondsToHMS(delay);
    // While the delay is not being waited out, its full length is shown, greyed, and the two lines
    // are left as they are.
    if (!f.Shown) {
        view.Counting = false;
        return view;
    }
    // The delay does not count down before the rotor is at speed, so Time keeps the full delay.
    // The later entries bring their own leading space: vacuum and rotor speed missing reads
    // "Waiting for: vacuum & rotor speed."
    if (!f.AtSpeed) {
        QStringList missing;
        if (!f.VacuumOk)
            missing << QStringLiteral("vacuum");
        if (!f.TemperatureOk)
            missing << QStringLiteral(" temperature");
        if (!f.NearSpeed)
            missing << QStringLiteral(" rotor speed");
        view.Line1 = QStringLiteral("Delay start of this step");
        view.Line2 = QStringLiteral("Waiting for: ") + missing.join(QStringLiteral(" &")) + QStringLiteral(".");
        view.Counting = true;
        return view;
    }
    // Both the time and the laser must be ready before the clip goes; an unstable laser holds the
    // step even with no delay left.
    if (f.Remaining <= 0 && f.LaserStable) {
        view.Clip = TClip::Hidden;
        view.Counting = false;
        return view;
    }
    view.Clip = TClip::Shown;
    view.Line1 = QStringLiteral("Delay start of this step");
    view.Counting = true;
    if (f.Remaining > 0) {
        view.Line2 = QStringLiteral("Hold for method.");
        view.Time = Utility::SecondsToHMS(f.Remaining);
    } else {
        view.Line2 = QStringLiteral("Hold for Fluorescence Laser.");
    }
    return view;
}

// While an angle is determined Time stays unset, so the display keeps the last one. The second
// line is set to a blank in the plain interval, since leaving it unset would keep an earlier
// magnet angle text on show.
TWaitView RunView::Interval(const TIntervalFacts &f)
{
    TWaitView view;
    if (!f.Shown) {
        view.Counting = false;
        view.Time = Utility::SecondsToHMS(std::max(0, f.Interval));
        return view;
    }
    view.Clip = TClip::Shown;
    view.Counting = true;
    if (!f.AngleBusy) {
        view.Line1 = QStringLiteral("Wait interval between scans");
        view.Line2 = RunHelpers::Blank;
        view.Time = Utility::SecondsToHMS(std::max(0.0, f.Remaining));
    } else {
        view.Line1 = QStringLiteral("Waiting to scan");
        view.Line2 = QStringLiteral("Determining Magnet Angle for ") + QString::number(f.StepSpeed) + QStringLiteral(" rpm");
    }
    return view;
}

bool RunView::SweepsInward(const TFluorescenceSystem *fs)
{
    if (!fs || !fs->ScanStepper)
        return true;
    const Stepper *axis = fs->ScanStepper;
    // Turns the axis position where the pass starts into a radius, then asks which end is nearer.
    // With a calibration point of 1000, a slope of 0.001, an offset of 6.0 and a start of 0, the
    // radius is 5.0; between radii of 5.8 and 7.2 that is nearer the inner one, so the pass runs
    // outwards. A tie, or no scan stepper, counts as inward.
    const double start = (fs->StartPosition - axis->GetCalibrationPoint()) * axis->GetSlope() + axis->GetOffset();
    return std::fabs(start - fs->RadialMax) <= std::fabs(start - fs->RadialMin);
}

TScanBar RunView::ScanBar(const TFluorescenceSystem *fs)
{
    TScanBar bar;
    // No cell to scan leaves the radii unset (the minimum above the maximum).
    if (fs && fs->RadialMin <= fs->RadialMax) {
        // The bar works in whole thousandths of a centimetre, so 6.5 cm becomes 6500. Without
        // radii it keeps its default range of 0 to 1000.
        bar.Low = int(std::trunc(1000 * fs->RadialMin));
        bar.High = int(std::trunc(1000 * fs->RadialMax));
        bar.Min = QString::number(fs->RadialMin, 'f', 3);
        bar.Max = QString::number(fs->RadialMax, 'f', 3);
    }
    bar.Inward = SweepsInward(fs);
    return bar;
}

TScanProgress RunView::ScanProgress(const TFluorescenceSystem &fs, const RotorData *rotor)
{
    TScanProgress progress;
    const double position = fs.GetPosition();
    // The bar spans the pass's radii (ScanBar) and fills from the radius
    // where the pass starts to the one where it ends.
    const double shown = SweepsInward(&fs) ? fs.RadialMax - position + fs.RadialMin : position;
    // An inward pass is mirrored within the range so that the bar still fills upwards. With radii
    // of 6.0 and 7.0, the start at 7.0 gives 6000, the bar's low end, and 6.75 gives 6250.
    progress.Bar = int(std::trunc(1000.0 * shown));
    // ElapsedTime is in milliseconds; the display is the pass's time in seconds.
    progress.Status = QString::number(position, 'f', 3) + QStringLiteral(" cm") + QStringLiteral(" Time: ")
                    + Utility::SecondsToHMS(fs.ElapsedTime / 1000);
    // The pass's own setting is used when there is one, otherwise the system's current values. The
    // voltage is told as a share of 4095, so 2048 reads 50%.
    const int voltage = fs.CurrentSetting ? fs.CurrentSetting->Voltage : fs.CurrentVoltage;
    const int gain = fs.CurrentSetting ? fs.CurrentSetting->Gain : fs.CurrentGain;
    progress.Gain = QStringLiteral("Using gain ") + QString::number(qRound(voltage / 4095.0 * 100.0))
                  + QStringLiteral("% x ") + QString::number(gain) + QStringLiteral(" for");
    progress.Cells = QStringLiteral("Cell #: ");
    // Without a rotor record the list stays empty. Cells are indexed from 0 but shown from 1.
    const int count = rotor ? rotor->GetNumberOfCells() : 0;
    // The cells whose points the pass takes: a cell with the pass's settings
    // that is not to be scanned is none of them.
    for (int i = 0; i < count; ++i)
        if (rotor->GetCell(i) && fs.InPass(i))
            progress.Cells += QString::number(i + 1) + RunHelpers::Blank;
    return progress;
}
