// The main window's status displays: what the machine watch and run control
// have it show of the drive, the optics, the run, the step and the scan.
#include "run/Openingform.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/ElidedLabel.h"
#include "core/Options.h"
#include "core/SystemNumbers.h"
#include "core/Utility.h"
#include "core/XLUser.h"
#include "instrument/ADSetting.h"
#include "instrument/Fxldata.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "instrument/Stepper.h"
#include "run/ControlRules.h"
#include "run/RunHelpers.h"
#include "setup/Celldata.h"
#include "setup/Experiment.h"
#include "setup/Rotordata.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <cmath>

using RunHelpers::Blank;
using RunHelpers::Laser;
using RunHelpers::LaserStable;

namespace {
// The status bar's values with a unit: the unit follows a number only
// ("Pumps off", "Unavailable" have none).
void ShowWithUnit(QLabel *value, const QString &text)
{
    // BuildStatusBar stores the unit's label under UnitProperty. A label without that property
    // gives a null cast, and only its text is set. A text with a digit, such as "1200", shows the
    // unit; an empty one hides it.
    value->setText(text);
    if (auto *unit = qobject_cast<QLabel *>(value->property(TMainForm::UnitProperty).value<QObject *>()))
        unit->setVisible(text.contains(QRegularExpression(QStringLiteral("\\d"))));
}

}

// Each text is a colour for SetLamp; an empty one puts the lamp out.
void TMainForm::UpdateLamps(const QString &fluorescence, const QString &centrifuge, const QString &system)
{
    SetLamp(FloLight, fluorescence);
    SetLamp(CentrifugeLight, centrifuge);
    SetLamp(SystemLight, system);
}

void TMainForm::UpdateStatusLights(const TLaserLamps &lamps)
{
    SetLamp(FloReadyLight, lamps.Ready);
    SetLamp(LaserStatLight, lamps.Status);
}

// The machine display has a fixed rpm caption and takes the bare text, while the status bar's copy
// goes through ShowWithUnit so that its unit can vanish.
void TMainForm::ShowSpeed(const QString &speed, const QString &lamp)
{
    RpmTxt->setText(speed);
    ShowWithUnit(BarRpmTxt, speed);
    SetLamp(RpmLight, lamp);
}

void TMainForm::ShowTemperature(const QString &temperature, const QString &lamp)
{
    TempTxt->setText(temperature);
    ShowWithUnit(BarTempTxt, temperature);
    SetLamp(TempLight, lamp);
}

void TMainForm::ShowVacuumReading(const QString &vacuum)
{
    ShowWithUnit(VacTxt, vacuum);
}

void TMainForm::ShowMachineState(const QString &state)
{
    StatusTxt->setText(state);
}

// The caption is replaced along with the time, because RunTimeTxt only starts out as "Elapsed:".
void TMainForm::ShowOmega2T(const QString &omega2t, const QString &runTimeLabel, const QString &runTime)
{
    W2Txt->setText(omega2t);
    RunTimeTxt->setText(runTimeLabel);
    TimeElapsedTxt->setText(runTime);
}

void TMainForm::ShowRequestedSettings(const QString &speed)
{
    RpmSetTxt->setText(speed);
}

// Overwrites both lines whatever they hold, unlike ShowWaitingToStart, which gives way to a text
// already there.
void TMainForm::ShowWaitStatus(const TWaitLines &lines)
{
    SysInfTxt1->setText(lines.First);
    SysInfTxt2->setText(lines.Second);
}

void TMainForm::ShowStepDisplay(const TStepView &step)
{
    TTxt->setText(step.Temperature);
    SpeedTxt->setText(step.Speed);
    StepNumTxt->setText(step.Step);
    StepTotTxt->setText(step.Steps);
    RepTotTxt->setText(step.Repetitions);
    ScansDoneTxt->setText(step.ScansDone);
    DurationTxt->setText(step.Duration);
    // A step view without a scan number leaves the number last shown.
    if (step.ScanNumber)
        FScanNumTxt->setText(*step.ScanNumber);
}

void TMainForm::ClearStepDisplay()
{
    // DurationTxt is left out because it is the caption beside RepTotTxt, not a value.
    for (QLabel *l : {TTxt, SpeedTxt, StepNumTxt, StepTotTxt, RepTotTxt, DelayTxt, IntervalTxt, FScanNumTxt, ScansDoneTxt})
        l->clear();
}

void TMainForm::ShowScanProgress(const TScanProgress &progress)
{
    // QProgressBar ignores a value outside its range, so without the bound the bar would stop
    // short of its end. With a range of 0 to 1000, a value of 1003 shows as 1000.
    FBar->setValue(qBound(FBar->minimum(), progress.Bar, FBar->maximum()));
    // Called every scan tick: a style sheet applied again re-polishes the label.
    static const QString scanning = QStringLiteral("color: yellow; background-color: green;");
    if (FStatusTxt->styleSheet() != scanning)
        FStatusTxt->setStyleSheet(scanning);
    FStatusTxt->setText(progress.Status);
    // ClearScanDisplay hides these labels, so a new scan has to bring them back.
    FGainTxt->show();
    FScanNumTxt->show();
    FScnTxt->show();
    FGainTxt->setText(progress.Gain);
    CellsBeingScannedTxt->setText(progress.Cells);
    CellsBeingScannedTxt->show();
    FloGrp->update(); // painted by the event loop, not inside the scan tick
}

// ---------------------------------------------------------------- the run

void TMainForm::ShowRunButtons(const TRunButtons &buttons)
{
    StartBtn->setEnabled(buttons.Start);
    StartBtn->setText(buttons.StartText);
    StopBtn->setEnabled(buttons.Stop);
    // An empty text means that the button keeps its present caption.
    if (!buttons.StopText.isEmpty())
        StopBtn->setText(buttons.StopText);
}

void TMainForm::EnableRunButtons(bool start, bool stop)
{
    StartBtn->setEnabled(start);
    StopBtn->setEnabled(stop);
}

// Unlike ShowRunBanner, this leaves StatusPanel as it is, shown or hidden.
void TMainForm::ShowEndBanner(const TRunBanner &banner)
{
    ExpInProgTxt->show();
    PutBanner(banner);
}

void TMainForm::ShowSingleScan(const TSingleScanView &scan)
{
    OneFScanBtn->setText(scan.Button);
    if (!scan.Running) {
        // A display shown for the scan alone goes with it; a run's stays.
        if (FStatusShownForSingleScan && !scan.RunShown)
            StatusPanel->hide();
        // Cleared even where the panel stays, so that the end of a later scan cannot hide a panel
        // it did not open.
        FStatusShownForSingleScan = false;
        return;
    }
    PutBanner(scan.Banner);
    // The scan's progress is shown as a run's is.
    if (StatusPanel->isHidden()) {
        // Later calls during the same scan find the panel shown and leave the flag set. isHidden
        // looks at the panel's own state, so a main window not yet shown does not count.
        FStatusShownForSingleScan = true;
        StatusPanel->show();
    }
}

void TMainForm::ShowDataPath(const QString &path)
{
    // Whole where the bar has room for it, shortened in the middle where not.
    DataPathTxt->SetFullText(path);
}

void TMainForm::ShowExperimentNames(const TRunNames &names)
{
    ExpNameTxt->setText(names.Experiment);
    MetNameTxt->setText(names.Method);
    if (names.User)
        UserNameTxt->setText(*names.User);
}

void TMainForm::ShowWaitingToStart(const QString &text)
{
    // Blank is the text the line is built with; any other text is a message that must not be
    // overwritten.
    if (SysInfTxt1->text() == Blank)
        SysInfTxt1->setText(text);
}

void TMainForm::ShowRequestedSpeed(const QString &speed)
{
    if (RpmSetTxt->text() != speed)
        RpmSetTxt->setText(speed);
}

void TMainForm::ShowRunTime(const QString &text)
{
    TimeSetTxt->setText(text);
}

// The machine display and the scan group each have a magnet-angle lamp; both are set here so that
// they agree.
void TMainForm::ShowMagnetAngleLamp(const QString &color)
{
    SetLamp(MagnetAngleLight, color);
    SetLamp(MagStatLgt, color);
}

// ---------------------------------------------------------------- the step and the scan

void TMainForm::ResetScanDisplay(const TScanBar &bar)
{
    // The range comes first, since the next line takes its minimum from it. A range of 0 to 0
    // would turn the bar into a busy indicator.
    FBar->setRange(bar.Low, bar.High);
    FBar->setValue(FBar->minimum());
    FRadMinTxt->setText(bar.Min);
    FRadMaxTxt->setText(bar.Max);
    // The radius where the pass starts comes first.
    QLabel *first = bar.Inward ? FRadMaxTxt : FRadMinTxt;
    QLabel *last = bar.Inward ? FRadMinTxt : FRadMaxTxt;
    // Acts only when the direction changes. Built as maximum, bar, minimum, the line already suits
    // an inward pass. For an outward one both labels come out, the minimum goes in at 0 and the
    // maximum is added after the bar, which keeps its stretch.
    if (FScanBarLine->indexOf(first) != 0) {
        FScanBarLine->removeWidget(first);
        FScanBarLine->removeWidget(last);
        FScanBarLine->insertWidget(0, first);
        FScanBarLine->addWidget(last);
    }
    FStatusTxt->setText(QStringLiteral("Not scanning"));
    FStatusTxt->setStyleSheet(QStringLiteral("color: black; background-color: palette(tooltip-base);"));
}

// Keeps the bar's range and the radius labels, which only ResetScanDisplay changes.
void TMainForm::ClearScanDisplay()
{
    FBar->setValue(FBar->minimum());
    FStatusTxt->setText(QStringLiteral("Not scanning"));
    FStatusTxt->setStyleSheet(QStringLiteral("color: black; background-color: palette(tooltip-base);"));
    for (QWidget *w : {static_cast<QWidget *>(FGainTxt), static_cast<QWidget *>(FScanNumTxt),
                       static_cast<QWidget *>(FScnTxt), static_cast<QWidget *>(CellsBeingScannedTxt)})
        w->hide();
    if (FloGrp->isVisible())
        FloGrp->repaint();
}

// Fields that are not set leave their widget alone, and a Clip that is neither Shown nor Hidden
// leaves the clip as it was.
void TMainForm::PutWait(QLabel *time, const TWaitView &wait)
{
    if (wait.Clip == TClip::Shown)
        ShowDelayClip();
    else if (wait.Clip == TClip::Hidden)
        HideDelayClip();
    if (wait.Line1)
        SysInfTxt1->setText(*wait.Line1);
    if (wait.Line2)
        SysInfTxt2->setText(*wait.Line2);
    if (wait.Counting)
        time->setEnabled(*wait.Counting);
    if (wait.Time)
        time->setText(*wait.Time);
}

void TMainForm::ShowDelay(const TWaitView &delay)
{
    PutWait(DelayTxt, delay);
}

// Shares the two information lines and the clip with ShowDelay, so the later call wins there; only
// the time label is its own.
void TMainForm::ShowWait(const TWaitView &interval)
{
    PutWait(IntervalTxt, interval);
}

void TMainForm::ShowDelayClip()
{
    DelayAVI->show();
    DelayAVI->setRange(0, 0);
}

void TMainForm::HideDelayClip()
{
    DelayAVI->setRange(0, 1);
    DelayAVI->hide();
}

void TMainForm::ShowRunBanner(const TRunBanner &banner)
{
    // FStatusShownForSingleScan is not cleared here. If a single scan opened the panel, its end
    // must come with RunShown set, or ShowSingleScan hides the run's panel.
    ExpInProgTxt->show();
    // The experiment status display stays hidden until a run has started.
    StatusPanel->show();
    PutBanner(banner);
}
