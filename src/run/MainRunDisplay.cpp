/*
 * Writes the state of a run onto the main window's widgets: status line, banner, buttons, step
 * values, waits and scan progress. Callers hand over small view structures with texts and choices
 * already made, and an optional field left unset leaves its widget as it was. Controls to enable
 * or explain are found by objectName, through the menu bar, the registered items and then the
 * window's widgets. Little is remembered here beyond the widgets themselves; the chief case is
 * whether the status panel was opened only for a single scan. Several methods read a widget's
 * visibility or text to decide what to do, so changing those elsewhere changes their result.
 */
#include "run/MainRunDisplay.h"

#include "acquisition/Cellgraphs.h"
#include "acquisition/Magnetangle.h"
#include "core/ElidedLabel.h"
#include "run/MainLayout.h"
#include "run/MenuItems.h"
#include "run/RunHelpers.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

using RunHelpers::Blank;

// Only references are kept, so the window, its widgets and the item registry have to outlive this
// object.
TMainRunDisplay::TMainRunDisplay(QMainWindow &window, TMainLayout &widgets, TMenuItems &items)
    : FWindow(window), FWidgets(widgets), FItems(items)
{
}

// While the magnet angle is being determined the text is dropped, not stored for later, and the
// observer does not get it either.
void TMainRunDisplay::ShowProgramStatus(const QString &text)
{
    // A magnet-angle determination writes its own status meanwhile.
    if (const TMagnetAngle *engine = ProgramMagnetAngle(); engine && engine->bBusy)
        return;
    FWidgets.ProgramStatusTxt->setText(text);
    TMainLayout::RepaintShown(FWidgets.ProgramStatusTxt);
    if (StatusObserver)
        StatusObserver(text);
}

// ---------------------------------------------------------------- the banner

void TMainRunDisplay::UpdateRunBanner(const TRunBanner &banner)
{
    // A refresh changes a banner already up but does not bring back a hidden one; ShowRunBanner
    // and ShowEndBanner show the label first for that reason.
    if (!FWidgets.ExpInProgTxt->isHidden())
        PutBanner(banner);
}

// The look decides colours and visibility together. Hidden keeps the old style sheet, which does
// no harm to the eye as the label goes away.
void TMainRunDisplay::PutBanner(const TRunBanner &banner)
{
    QLabel *label = FWidgets.ExpInProgTxt;
    label->setText(banner.Text);
    switch (banner.Look) {
    case TBannerLook::Hidden: break;
    case TBannerLook::Running: label->setStyleSheet(QStringLiteral("color: yellow; background-color: green;")); break;
    case TBannerLook::Paused: label->setStyleSheet(QStringLiteral("color: yellow; background-color: red;")); break;
    case TBannerLook::Ended: label->setStyleSheet(QStringLiteral("color: white; background-color: navy;")); break;
    case TBannerLook::SingleScan: label->setStyleSheet(QStringLiteral("color: black;")); break;
    }
    // Comes last and has the final word: a banner with the look Hidden is hidden even when the
    // caller has just shown the label.
    label->setVisible(banner.Look != TBannerLook::Hidden);
}

void TMainRunDisplay::ShowRunBanner(const TRunBanner &banner)
{
    FWidgets.ExpInProgTxt->show();
    // The experiment status display stays hidden until a run has started.
    FWidgets.StatusPanel->show();
    PutBanner(banner);
}

// Unlike ShowRunBanner this leaves the status panel as it is.
void TMainRunDisplay::ShowEndBanner(const TRunBanner &banner)
{
    FWidgets.ExpInProgTxt->show();
    PutBanner(banner);
}

void TMainRunDisplay::HideRunBanner()
{
    FWidgets.ExpInProgTxt->setText(Blank);
    FWidgets.ExpInProgTxt->hide();
}

// A hidden banner reads as an empty string, so the filler text HideRunBanner leaves in the label
// is not handed out.
QString TMainRunDisplay::RunBannerText()
{
    return FWidgets.ExpInProgTxt->isHidden() ? QString() : FWidgets.ExpInProgTxt->text();
}

// Shows or ends a scan made outside a run, and may be called repeatedly while it runs. If the
// panel was hidden, the first call opens it and sets the flag; at the end it is hidden again
// unless RunShown says that a run now uses it.
void TMainRunDisplay::ShowSingleScan(const TSingleScanView &scan)
{
    FWidgets.OneFScanBtn->setText(scan.Button);
    if (!scan.Running) {
        // A display shown for the scan alone goes with it; a run's stays.
        if (FStatusShownForSingleScan && !scan.RunShown)
            FWidgets.StatusPanel->hide();
        // Cleared whether or not the panel was hidden, so the next scan decides afresh from the
        // panel's state.
        FStatusShownForSingleScan = false;
        return;
    }
    PutBanner(scan.Banner);
    // The scan's progress is shown as a run's is.
    if (FWidgets.StatusPanel->isHidden()) {
        // Reached only when the panel was hidden. Later calls of the same scan find it open and
        // leave the flag set, and a scan started with the panel already open does not claim it.
        FStatusShownForSingleScan = true;
        FWidgets.StatusPanel->show();
    }
}

// ---------------------------------------------------------------- the controls

void TMainRunDisplay::ShowRunButtons(const TRunButtons &buttons)
{
    FWidgets.StartBtn->setEnabled(buttons.Start);
    FWidgets.StartBtn->setText(buttons.StartText);
    FWidgets.StopBtn->setEnabled(buttons.Stop);
    // An empty text means that the Stop button keeps its caption; the Start caption is replaced
    // every time.
    if (!buttons.StopText.isEmpty())
        FWidgets.StopBtn->setText(buttons.StopText);
}

// Changes only whether the buttons can be pressed; their captions stay as ShowRunButtons left
// them.
void TMainRunDisplay::EnableRunButtons(bool start, bool stop)
{
    FWidgets.StartBtn->setEnabled(start);
    FWidgets.StopBtn->setEnabled(stop);
}

void TMainRunDisplay::ApplyControlStates(const TControlStates &states)
{
    // Each name is tried as a top-level menu, then as a registered item, then as a widget, and the
    // first match wins. A widget also needs ButtonAvailable, so a true state alone does not enable
    // it. A name found nowhere is passed over.
    for (auto it = states.begin(); it != states.end(); ++it) {
        const QString &name = it.key();
        if (auto *menu = FWindow.menuBar()->findChild<QMenu *>(name, Qt::FindDirectChildrenOnly))
            menu->menuAction()->setEnabled(it.value());
        else if (FItems.MenuAction(name))
            FItems.SetItemEnabled(name, it.value());
        else if (auto *widget = FWindow.findChild<QWidget *>(name))
            widget->setEnabled(it.value() && FItems.ButtonAvailable(name));
    }
}

// Looks names up in the same order as ApplyControlStates, so that the reason lands on the control
// that was greyed. The two have to be changed together.
void TMainRunDisplay::ShowControlReasons(const TControlStates &states, const TControlReasons &reasons)
{
    // A greyed control says why in its tool tip: a menu item alone, a
    // widget after its own hint.
    static const char *const Hint = "zevHint";
    for (auto it = states.begin(); it != states.end(); ++it) {
        const QString &name = it.key();
        // An enabled control gets an empty reason, which clears the one shown while it was greyed.
        const QString reason = it.value() ? QString() : reasons.value(name);
        if (auto *menu = FWindow.menuBar()->findChild<QMenu *>(name, Qt::FindDirectChildrenOnly)) {
            menu->menuAction()->setToolTip(reason);
        } else if (QAction *action = FItems.MenuAction(name)) {
            action->setToolTip(reason);
        } else if (auto *widget = FWindow.findChild<QWidget *>(name)) {
            // The widget's own tip is saved once, before a reason is first added, and later tips
            // are built from it. With the hint "Start run" and the reason "No method" the tip has
            // two lines; a new reason replaces the second line, and enabling brings back "Start
            // run" alone. A tip set elsewhere after the first call is overwritten by the saved
            // one.
            if (!widget->property(Hint).isValid())
                widget->setProperty(Hint, widget->toolTip());
            const QString hint = widget->property(Hint).toString();
            widget->setToolTip(reason.isEmpty() ? hint : hint.isEmpty() ? reason : hint + QLatin1Char('\n') + reason);
        }
    }
}

void TMainRunDisplay::ShowControls(const TControlView &controls)
{
    ApplyControlStates(controls.States);
    ShowControlReasons(controls.States, controls.Reasons);
    // Set after the general states, so this value wins if the button is among them as well. Its
    // reason is looked up under the button's objectName; an unset value leaves both state and tip
    // alone.
    if (controls.SingleScan) {
        FWidgets.OneFScanBtn->setEnabled(*controls.SingleScan);
        ShowControlReasons({{QStringLiteral("OneFScanBtn"), *controls.SingleScan}}, controls.Reasons);
    }
    if (controls.QuickStart) {
        FWidgets.TemperatureQuickStart->setEnabled(*controls.QuickStart);
        ShowControlReasons({{QStringLiteral("TemperatureQuickStart"), *controls.QuickStart}}, controls.Reasons);
    }
}

// The two buttons and the menu item lead to the same setting and are switched together, so that
// none stays usable when the others are greyed.
void TMainRunDisplay::EnableSpeedControls(bool on)
{
    FWidgets.RpmBtn->setEnabled(on);
    FWidgets.RpmBtn2->setEnabled(on);
    FItems.SetItemEnabled(QStringLiteral("Rotorspeed1"), on);
}

void TMainRunDisplay::EnableTemperatureControls(bool on)
{
    FWidgets.TBtn->setEnabled(on);
    FWidgets.TBtn2->setEnabled(on);
    FItems.SetItemEnabled(QStringLiteral("Temperature1"), on);
}

void TMainRunDisplay::EnableRunTimeControls(bool on)
{
    FWidgets.TimeBtn->setEnabled(on);
    FWidgets.TimeBtn2->setEnabled(on);
    FItems.SetItemEnabled(QStringLiteral("Runtime1"), on);
}

void TMainRunDisplay::LoadClips()
{
    // "watch" and "timehd" are the delay and busy clips: busy bars here.
    TMainLayout::RunClip(FWidgets.DelayAVI, false);
    TMainLayout::RunClip(FWidgets.BusyAVI, false);
}

void TMainRunDisplay::ShowBusyClip()
{
    FWidgets.BusyAVI->show();
    TMainLayout::RunClip(FWidgets.BusyAVI, true);
}

void TMainRunDisplay::HideBusyClip()
{
    TMainLayout::RunClip(FWidgets.BusyAVI, false);
    FWidgets.BusyAVI->hide();
}

// ---------------------------------------------------------------- names, settings and graphs

void TMainRunDisplay::ShowDataPath(const QString &path)
{
    // Whole where the bar has room for it, shortened in the middle where not.
    FWidgets.DataPathTxt->SetFullText(path);
}

void TMainRunDisplay::ShowExperimentNames(const TRunNames &names)
{
    FWidgets.ExpNameTxt->setText(names.Experiment);
    FWidgets.MetNameTxt->setText(names.Method);
    // Without a user in the view the name already shown stays.
    if (names.User)
        FWidgets.UserNameTxt->setText(*names.User);
}

void TMainRunDisplay::HideDataGraphs()
{
    // The data graphs are the window's, docked or a tool window of it.
    if (auto *graphs = FWindow.findChild<TDataGraphs *>())
        graphs->HideGraphs();
}

void TMainRunDisplay::ShowRequestedSpeed(const QString &speed)
{
    // Writes only a changed text, so repeated calls with the same speed leave the widget
    // untouched.
    if (FWidgets.RpmSetTxt->text() != speed)
        FWidgets.RpmSetTxt->setText(speed);
}

void TMainRunDisplay::ShowRequestedTemperature(const QString &temperature)
{
    FWidgets.TempSetTxt->setText(temperature);
}

void TMainRunDisplay::ShowRunTime(const QString &text)
{
    FWidgets.TimeSetTxt->setText(text);
}

void TMainRunDisplay::ShowMagnetAngleLamp(const QString &color)
{
    TMainLayout::SetLamp(FWidgets.MagnetAngleLight, color);
    TMainLayout::SetLamp(FWidgets.MagStatLgt, color);
}

// ---------------------------------------------------------------- the step and its waits

void TMainRunDisplay::ShowStepDisplay(const TStepView &step)
{
    FWidgets.TTxt->setText(step.Temperature);
    FWidgets.SpeedTxt->setText(step.Speed);
    FWidgets.StepNumTxt->setText(step.Step);
    FWidgets.StepTotTxt->setText(step.Steps);
    FWidgets.RepTotTxt->setText(step.Repetitions);
    FWidgets.ScansDoneTxt->setText(step.ScansDone);
    FWidgets.DurationTxt->setText(step.Duration);
    // Left unset, the scan number keeps what was last shown.
    if (step.ScanNumber)
        FWidgets.FScanNumTxt->setText(*step.ScanNumber);
}

void TMainRunDisplay::ClearStepDisplay()
{
    for (QLabel *l : {FWidgets.TTxt, FWidgets.SpeedTxt, FWidgets.StepNumTxt, FWidgets.StepTotTxt, FWidgets.RepTotTxt,
                      FWidgets.DelayTxt, FWidgets.IntervalTxt, FWidgets.FScanNumTxt, FWidgets.ScansDoneTxt})
        l->clear();
}

void TMainRunDisplay::ShowWaitStatus(const TWaitLines &lines)
{
    FWidgets.SysInfTxt1->setText(lines.First);
    FWidgets.SysInfTxt2->setText(lines.Second);
}

void TMainRunDisplay::ShowWaitingToStart(const QString &text)
{
    // Fills the first line only while it holds the filler text, so a message already there is not
    // overwritten.
    if (FWidgets.SysInfTxt1->text() == Blank)
        FWidgets.SysInfTxt1->setText(text);
}

// Applies only the parts the view carries. A countdown tick can thus send just a new time, say
// "00:12", and the clip, both lines and the enabled state stay as an earlier call set them.
void TMainRunDisplay::PutWait(QLabel *time, const TWaitView &wait)
{
    if (wait.Clip == TClip::Shown)
        ShowDelayClip();
    else if (wait.Clip == TClip::Hidden)
        HideDelayClip();
    if (wait.Line1)
        FWidgets.SysInfTxt1->setText(*wait.Line1);
    if (wait.Line2)
        FWidgets.SysInfTxt2->setText(*wait.Line2);
    if (wait.Counting)
        time->setEnabled(*wait.Counting);
    if (wait.Time)
        time->setText(*wait.Time);
}

// Delay and interval have their own time labels but share the clip and the two information lines,
// so whichever is written last is what these show.
void TMainRunDisplay::ShowDelay(const TWaitView &delay)
{
    PutWait(FWidgets.DelayTxt, delay);
}

void TMainRunDisplay::ShowWait(const TWaitView &interval)
{
    PutWait(FWidgets.IntervalTxt, interval);
}

void TMainRunDisplay::ShowDelayClip()
{
    FWidgets.DelayAVI->show();
    // A progress bar with both limits at 0 shows a moving busy indicator instead of a value.
    FWidgets.DelayAVI->setRange(0, 0);
}

void TMainRunDisplay::HideDelayClip()
{
    // A range that is not empty ends the busy movement before the bar is hidden.
    FWidgets.DelayAVI->setRange(0, 1);
    FWidgets.DelayAVI->hide();
}

// ---------------------------------------------------------------- the scan

void TMainRunDisplay::ResetScanDisplay(const TScanBar &bar)
{
    // The range goes first, since a progress bar ignores a value outside its limits. With Low 60
    // and High 72 the bar then starts at 60.
    FWidgets.FBar->setRange(bar.Low, bar.High);
    FWidgets.FBar->setValue(FWidgets.FBar->minimum());
    FWidgets.FRadMinTxt->setText(bar.Min);
    FWidgets.FRadMaxTxt->setText(bar.Max);
    // The radius where the pass starts comes first.
    QLabel *first = bar.Inward ? FWidgets.FRadMaxTxt : FWidgets.FRadMinTxt;
    QLabel *last = bar.Inward ? FWidgets.FRadMinTxt : FWidgets.FRadMaxTxt;
    QHBoxLayout *line = FWidgets.ScanBarLine();
    // The layout is rebuilt only when the direction has changed. Both labels are taken out, then
    // one goes in at the front and the other at the end, which leaves the bar between them.
    if (line->indexOf(first) != 0) {
        line->removeWidget(first);
        line->removeWidget(last);
        line->insertWidget(0, first);
        line->addWidget(last);
    }
    FWidgets.FStatusTxt->setText(QStringLiteral("Not scanning"));
    FWidgets.FStatusTxt->setStyleSheet(QStringLiteral("color: black; background-color: palette(tooltip-base);"));
}

// Returns the bar and status to idle but keeps the limits and radius texts of the last pass. The
// four widgets hidden here are shown again by ShowScanProgress.
void TMainRunDisplay::ClearScanDisplay()
{
    FWidgets.FBar->setValue(FWidgets.FBar->minimum());
    FWidgets.FStatusTxt->setText(QStringLiteral("Not scanning"));
    FWidgets.FStatusTxt->setStyleSheet(QStringLiteral("color: black; background-color: palette(tooltip-base);"));
    for (QWidget *w : {static_cast<QWidget *>(FWidgets.FGainTxt), static_cast<QWidget *>(FWidgets.FScanNumTxt),
                       static_cast<QWidget *>(FWidgets.FScnTxt), static_cast<QWidget *>(FWidgets.CellsBeingScannedTxt)})
        w->hide();
    // Painted at once rather than at the next turn of the event loop, unlike the update during a
    // scan.
    if (FWidgets.FloGrp->isVisible())
        FWidgets.FloGrp->repaint();
}

void TMainRunDisplay::ShowScanProgress(const TScanProgress &progress)
{
    // A value past the limits would be ignored and the bar would stand still; bounded, 75 in a
    // range of 60 to 72 fills the bar at 72.
    FWidgets.FBar->setValue(qBound(FWidgets.FBar->minimum(), progress.Bar, FWidgets.FBar->maximum()));
    // Called every scan tick: a style sheet applied again re-polishes the label.
    static const QString scanning = QStringLiteral("color: yellow; background-color: green;");
    // The idle style that ResetScanDisplay and ClearScanDisplay set differs from this one, so the
    // first tick of a scan applies it and the following ticks skip it.
    if (FWidgets.FStatusTxt->styleSheet() != scanning)
        FWidgets.FStatusTxt->setStyleSheet(scanning);
    FWidgets.FStatusTxt->setText(progress.Status);
    FWidgets.FGainTxt->show();
    FWidgets.FScanNumTxt->show();
    FWidgets.FScnTxt->show();
    FWidgets.FGainTxt->setText(progress.Gain);
    FWidgets.CellsBeingScannedTxt->setText(progress.Cells);
    FWidgets.CellsBeingScannedTxt->show();
    FWidgets.FloGrp->update(); // painted by the event loop, not inside the scan tick
}
