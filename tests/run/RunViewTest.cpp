// What run control hands the window for each state of a run: the banner's
// words and look and the run buttons, made without a window.
#include "run/RunView.h"

#include "core/RunState.h"
#include "core/XLUser.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

// Every row feeds one set of booleans into the three inputs the view functions take, so banner and
// buttons are judged on the same state of the run.
TEST(RunViewTest, EachRunStateHasItsBannerAndButtons)
{
    // The rows are filled by position, so the seven booleans must stay in the order declared here;
    // a flag added in the middle would shift every row without a compile error.
    const struct {
        const char *Name;
        bool Started, Paused, Done, Stopped, Aborted, ManualScan, Spinning;
        TRunBanner Banner;
        TRunButtons Buttons;
    } cases[] = {
        {"idle", false, false, false, false, false, false, false, {" ", TBannerLook::Hidden}, {true, "Start", true, "Stop"}},
        {"running", true, false, false, false, false, false, true,
         {"Experiment in progress", TBannerLook::Running}, {false, "Start", true, "Stop/Pause"}},
        {"paused", true, true, false, false, false, false, true,
         {"Experiment paused", TBannerLook::Paused}, {true, "Resume", true, "Stop"}},
        // The scan's own banner is handed with its button (below); Stop keeps its text.
        {"single scan", false, false, false, false, false, true, true, {" ", TBannerLook::Hidden}, {false, "Start", false, ""}},
        {"complete", false, false, true, false, false, false, true,
         {"** Protocol Complete **", TBannerLook::Ended}, {true, "Start", true, "Stop"}},
        {"stopped", false, false, true, true, false, false, false,
         {"Method stopped", TBannerLook::Ended}, {true, "Start", true, "Stop"}},
        {"aborted", false, false, true, false, true, false, false,
         {"** Protocol Aborted **", TBannerLook::Ended}, {true, "Start", true, "Stop"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TRunFlags experiment{c.Started, c.Paused, c.Done};
        TRunState run;
        // With Done set, these two choose the ending's words: neither gives "** Protocol Complete
        // **", Stopped gives "Method stopped", Aborted gives "** Protocol Aborted **". The look is
        // Ended in all three.
        run.MethodStopped = c.Stopped;
        run.ProtocolAborted = c.Aborted;
        TControlState state;
        // Held true in every row, so a disabled button comes from the run or the single scan, not
        // from the machine. This is also why the idle row expects Stop to be enabled with no run
        // on.
        state.MachineStarted = state.Communicating = true;
        state.ExperimentStarted = c.Started;
        state.ExperimentPaused = c.Paused;
        state.ManualScan = c.ManualScan;
        state.RotorSpinning = c.Spinning;
        EXPECT_EQ(RunView::Banner(experiment, run), c.Banner) << RunView::Banner(experiment, run).Text.toStdString();
        const TRunButtons buttons = RunView::RunButtons(state);
        EXPECT_EQ(buttons, c.Buttons) << buttons.StartText.toStdString() << " | " << buttons.StopText.toStdString();
    }

    const TSingleScanView started = RunView::SingleScan(true, false);
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas inside would split the macro's arguments.
    EXPECT_EQ(started, (TSingleScanView{true, "Stop", {"Single scan in progress", TBannerLook::SingleScan}, false}));
    // Ended beside a run, whose display stays.
    EXPECT_EQ(RunView::SingleScan(false, true), (TSingleScanView{false, "Start", {}, true}));
}

// The machine start locks every control, a magnet angle being determined all
// but its own, and otherwise the single scan and the quick start go with the
// tool bar.
TEST(RunViewTest, TheLocksComeBeforeTheRules)
{
    // The base for the copies below; each copy sets a single further flag, so what changes in its
    // view is due to that flag.
    TControlState state;
    state.MachineStarted = state.Communicating = true;
    const int service = TXLUser::ServiceAccount;

    TControlState starting = state;
    starting.MachineStartPending = true;
    // Both trailing arguments are true here, so the single scan and quick start that come out
    // false are held by the lock and not by these inputs.
    const TControlView locked = RunView::Controls(starting, service, true, true);
    // Only the states are compared with the plain lock; the wording that goes with them is checked
    // separately on the next line.
    EXPECT_EQ(locked.States, RunView::LockedControls(QString()).States);
    EXPECT_EQ(locked.Reasons.value("File1"), "Waiting for the drive's status and settings (the machine start).");
    // SingleScan is an optional: an empty one does not equal false, so this asks for an explicit
    // "off", unlike the has_value() checks further down.
    EXPECT_EQ(locked.SingleScan, false);
    EXPECT_EQ(locked.QuickStart, false);
    EXPECT_FALSE(locked.States.value("File1"));

    TControlState angle = state;
    angle.MagnetAngleBusy = true;
    const TControlView busy = RunView::Controls(angle, service, true, true);
    // File1 stays enabled here though the machine start locks it, which is what tells the two
    // locks apart.
    EXPECT_TRUE(busy.States.value("File1"));
    EXPECT_FALSE(busy.States.value("StartBtn"));
    EXPECT_EQ(busy.Reasons.value("StartBtn"), "Locked while the magnet angle is being determined.");
    // No value at all, where the machine start gives false; the quick start, by contrast, is still
    // switched off explicitly.
    EXPECT_FALSE(busy.SingleScan.has_value());
    EXPECT_EQ(busy.QuickStart, false);

    const TControlView ready = RunView::Controls(state, service, true, false);
    // An ASSERT, since the two checks after it show the rule for an enabled tool bar and mean
    // nothing without one.
    ASSERT_TRUE(ready.States.value("ToolBar1"));
    EXPECT_EQ(ready.SingleScan, true);
    EXPECT_EQ(ready.QuickStart, false);
    // An unknown access level enables nothing, the tool bar's buttons included.
    const TControlView nobody = RunView::Controls(state, -1, true, true);
    // The same state enabled the tool bar for the service account above, so the access level alone
    // makes the difference.
    EXPECT_FALSE(nobody.States.value("ToolBar1"));
    EXPECT_FALSE(nobody.SingleScan.has_value());
}

// The step's delay: still until the sequencer waits it out, then what it
// waits on (the conditions, the method's time, the laser), and done.
TEST(RunViewTest, TheDelayTellsWhatTheStepWaitsOn)
{
    // The delay is fixed at 30 s and the temperature is always in order, so the rows can wait only
    // on speed, the method's time or the laser.
    const auto facts = [](bool shown, bool atSpeed, double remaining, bool laser) {
        TDelayFacts f;
        f.Delay = 30;
        f.Shown = shown;
        f.AtSpeed = atSpeed;
        f.Remaining = remaining;
        f.LaserStable = laser;
        f.TemperatureOk = true;
        return f;
    };
    // Only the method's time counts down: 7 s left reads 00:00:07. Waiting on the laser with 0
    // left, or over at -2, the time reads the full 00:00:30 again. Empty braces mean a line is
    // given no text.
    const struct {
        const char *Name;
        TDelayFacts Facts;
        TWaitView Shown;
    } cases[] = {
        {"not yet waited", facts(false, false, 30, false), {"00:00:30", false, {}, {}, TClip::Kept}},
        {"below the conditions", facts(true, false, 30, true),
         {"00:00:30", true, "Delay start of this step", "Waiting for: vacuum & rotor speed.", TClip::Kept}},
        {"the method's time", facts(true, true, 7, true),
         {"00:00:07", true, "Delay start of this step", "Hold for method.", TClip::Shown}},
        {"the laser", facts(true, true, 0, false),
         {"00:00:30", true, "Delay start of this step", "Hold for Fluorescence Laser.", TClip::Shown}},
        {"over", facts(true, true, -2, true), {"00:00:30", false, {}, {}, TClip::Hidden}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TWaitView shown = RunView::Delay(c.Facts);
        // Time and Line2 may hold no value; the dash stands for that in the failure message.
        EXPECT_EQ(shown, c.Shown) << shown.Time.value_or("-").toStdString() << " | " << shown.Line2.value_or("-").toStdString();
    }
}

// The interval counts down between scans; while a magnet angle is being
// determined it says so and leaves its time as it was.
TEST(RunViewTest, TheIntervalCountsDownOrTellsTheMagnetAngle)
{
    // One set of facts is changed step by step, so each check also carries what was set before it.
    TIntervalFacts f;
    f.Interval = 60;
    f.StepSpeed = 3000;
    EXPECT_EQ(RunView::Interval(f), (TWaitView{"00:01:00", false, {}, {}, TClip::Kept}));
    f.Shown = true;
    f.Remaining = -5; // the laser held it past its end
    // The remaining -5 s is held at zero. The second line is a blank here, which is a text of its
    // own and not the same as no value.
    EXPECT_EQ(RunView::Interval(f), (TWaitView{"00:00:00", true, "Wait interval between scans", " ", TClip::Shown}));
    // Remaining is still -5, yet no time is expected: the busy angle comes before the countdown.
    // The 3000 in the second line comes from StepSpeed.
    f.AngleBusy = true;
    EXPECT_EQ(RunView::Interval(f),
              (TWaitView{{}, true, "Waiting to scan", "Determining Magnet Angle for 3000 rpm", TClip::Shown}));
}

} // namespace

// The wait lines in their order of precedence; a time past its end reads
// zero, and a difference that rounds to nothing reads 0.0, never -0.0.
TEST(RunViewTest, TheWaitLinesTellTheFirstWaitAndNoNegativeTexts)
{
    // The common facts are set before the change runs, so a row can override them.
    const auto running = [](std::function<void(TWaitStatusFacts &)> change) {
        TWaitStatusFacts f;
        f.Running = true;
        f.Temperature = QStringLiteral("20.0");
        change(f);
        return f;
    };
    // Several rows set two waits at once to fix which one wins: pump-down over settling, settling
    // over the temperature difference, zero rpm over the user wait. Pumping for 65 s reads
    // 00:01:05. A difference of 1.26 rounds to 1.3, while -0.04 would round to -0.0 and must read
    // 0.0.
    const struct {
        const char *Name;
        TWaitStatusFacts Facts;
        TWaitLines Lines;
    } cases[] = {
        {"nothing to wait on", running([](TWaitStatusFacts &) {}), {"", ""}},
        {"pump-down before all", running([](TWaitStatusFacts &f) { f.PumpDown = true; f.Pumping = 65; f.Settling = true; }),
         {"Pumpdown in progress", "Time pumping: 00:01:05"}},
        {"settling", running([](TWaitStatusFacts &f) { f.Settling = true; f.SettlingLeft = 90; f.TemperatureOk = false; }),
         {"Wait for stable temperature", "Time remaining: 00:01:30"}},
        {"settling past its end", running([](TWaitStatusFacts &f) { f.Settling = true; f.SettlingLeft = -12; }),
         {"Wait for stable temperature", "Time remaining: 00:00:00"}},
        {"settling with no run", [] { TWaitStatusFacts f; f.Settling = true; f.SettlingLeft = 9; return f; }(), {"", ""}},
        {"below the request", running([](TWaitStatusFacts &f) { f.TemperatureOk = false; f.Difference = 1.26; }),
         {"Waiting to reach 20.0 C", "Now 1.3 C different."}},
        {"just above it", running([](TWaitStatusFacts &f) { f.TemperatureOk = false; f.Difference = -0.04; }),
         {"Waiting to reach 20.0 C", "Now 0.0 C different."}},
        {"above it", running([](TWaitStatusFacts &f) { f.TemperatureOk = false; f.Difference = -0.3; }),
         {"Waiting to reach 20.0 C", "Now -0.3 C different."}},
        {"zero rpm", running([](TWaitStatusFacts &f) { f.ZeroRpm = true; f.ForcedWait = true; }), {"", "Waiting for zero rpm"}},
        {"a user wait past its end", running([](TWaitStatusFacts &f) { f.ForcedWait = true; f.ForcedLeft = -3; }),
         {"", "Requested user wait: 00:00:00"}},
        {"the laser", running([](TWaitStatusFacts &f) { f.Laser = QStringLiteral("Laser warming up"); }), {"", "Laser warming up"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A copy, because the rows are const and an empty line in a row stands for the text shown
        // with nothing to wait on.
        TWaitLines expected = c.Lines;
        // That text is taken from WaitStatus with default facts, not running, so the table need
        // not repeat its exact form.
        if (expected.First.isEmpty())
            expected.First = RunView::WaitStatus(TWaitStatusFacts{}).First;
        if (expected.Second.isEmpty())
            expected.Second = RunView::WaitStatus(TWaitStatusFacts{}).Second;
        const TWaitLines shown = RunView::WaitStatus(c.Facts);
        EXPECT_EQ(shown, expected) << shown.First.toStdString() << " | " << shown.Second.toStdString();
    }
}
