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
    value->setText(text);
    if (auto *unit = qobject_cast<QLabel *>(value->property(TMainForm::UnitProperty).value<QObject *>()))
        unit->setVisible(text.contains(QRegularExpression(QStringLiteral("\\d"))));
}

}

void TMainForm::UpdateLamps()
{
    SetLamp(FloLight, Options->HasFluorescence ? QStringLiteral("lime") : QStringLiteral("white"));
    SetLamp(CentrifugeLight, Machine->bPowerOn ? QStringLiteral("lime") : QStringLiteral("white"));
    SetLamp(SystemLight, Machine->bSystemBoxOn ? QStringLiteral("lime") : QStringLiteral("white"));
}

void TMainForm::UpdateStatusLights()
{
    TFloLaser *laser = Laser();
    if (laser && laser->bOn && !laser->ErrorInput) {
        const QString color = laser->LockedInput ? QStringLiteral("lime") : QStringLiteral("aqua");
        SetLamp(FloReadyLight, color);
        SetLamp(LaserStatLight, color);
    } else if (Options->HasFluorescence) {
        const QString color = laser && laser->ErrorInput ? QStringLiteral("red") : QStringLiteral("yellow");
        SetLamp(FloReadyLight, color);
        SetLamp(LaserStatLight, color);
    } else {
        SetLamp(FloReadyLight, QStringLiteral("white"));
        SetLamp(LaserStatLight, QStringLiteral("aqua"));
    }
}

void TMainForm::ShowSpeed()
{
    RpmTxt->setText(Machine->Actual->GetSpeed());
    ShowWithUnit(BarRpmTxt, Machine->Actual->GetSpeed());
    UpdateRpmLight();
}

void TMainForm::ShowSettingsAndWaits()
{
    Run->UpdateRunButtons();
    UpdateSingleScanButton();
    UpdateQuickStartButton();
    ShowDelay();
    ShowWait();
    if (!Run->State.DelayShown && !Run->State.WaitShown)
        ShowWaitStatus();
}

void TMainForm::UpdateRpmLight()
{
    const int actual = Machine->GetActualSpeed();
    const int requested = XLData::TextToInt(Machine->RequestedSpeed);
    if (actual == 0 || std::abs(actual - requested) <= 100)
        SetLamp(RpmLight, QString());
    else
        SetLamp(RpmLight, actual > requested ? QStringLiteral("red") : QStringLiteral("blue"));
}

void TMainForm::ShowTemperature()
{
    const QString text = Machine->GetActualTemperatureText();
    TempTxt->setText(text);
    ShowWithUnit(BarTempTxt, text);
    const double difference = Machine->TemperatureSystem->GetDifference();
    if (difference == 0.0)
        SetLamp(TempLight, QString());
    else
        SetLamp(TempLight, difference > 0 ? QStringLiteral("red") : QStringLiteral("blue"));
}

void TMainForm::ShowVacuumReading()
{
    ShowWithUnit(VacTxt, Machine->VacuumText);
}

void TMainForm::ShowMachineState()
{
    if (Machine->LinkSilent())
        StatusTxt->setText(QStringLiteral("No reply from drive"));
    else
        StatusTxt->setText(Machine->CommunicationsOK() ? Machine->StateText() : QStringLiteral("Initializing"));
}

void TMainForm::ShowOmega2T()
{
    W2Txt->setText(Machine->Omega2TText);
    RunTimeTxt->setText(TimeSetTxt->text() == QLatin1String("Hold") ? QStringLiteral("Elapsed:")
                                                                     : QStringLiteral("Remaining:"));
    TimeElapsedTxt->setText(Machine->Actual->FormatRunTime());
}

void TMainForm::ShowRequestedSettings()
{
    RpmSetTxt->setText(Machine->RequestedSpeed);
    ShowRequestedTemperature();
}

void TMainForm::UpdateSingleScanButton()
{
    OneFScanBtn->setEnabled(Run->SingleScanReady());
}

void TMainForm::UpdateQuickStartButton()
{
    TemperatureQuickStart->setEnabled(Run->QuickStartReady());
}

void TMainForm::ShowWaitStatus()
{
    TVacuumSystem *vs = Machine->VacuumSystem;
    TTemperatureSystem *ts = Machine->TemperatureSystem;
    QString first = Blank;
    QString second = Blank;
    // The temperature waits are a run's: none is left up once it has ended.
    const bool running = Experiment && Experiment->ExperimentStarted;
    if (vs->bPumpDown) {
        first = QStringLiteral("Pumpdown in progress");
        second = QStringLiteral("Time pumping: ") + Utility::SecondsToHMS(Now() - vs->PumpDownStart);
    } else if (running && !Run->State.TempEquilibrated && Run->State.TempReachedTime >= 0) {
        const double wait = XLMethod->WaitAfterTemp == 0 ? 10.0 : double(XLMethod->WaitAfterTemp);
        first = QStringLiteral("Wait for stable temperature");
        second = QStringLiteral("Time remaining: ") + Utility::SecondsToHMS(qMax(0.0, wait - (Now() - Run->State.TempReachedTime)));
    } else if (running && !ts->bTemperatureOK) {
        first = QStringLiteral("Waiting to reach ") + TempSetTxt->text() + QStringLiteral(" C");
        // Tenths, with the leading zero; a difference under a twentieth is none.
        const double tenths = std::round(ts->GetDifference() * 10.0);
        second = QStringLiteral("Now ") + QString::number(tenths == 0.0 ? 0.0 : tenths / 10.0, 'f', 1)
               + QStringLiteral(" C different.");
    } else if (Run->State.WaitingForZeroRpm) {
        second = QStringLiteral("Waiting for zero rpm");
    } else if (Run->State.ForcedWaitActive) {
        second = QStringLiteral("Requested user wait: ")
               + Utility::SecondsToHMS(qMax(0.0, double(Run->State.ForcedWait) - (Now() - Run->State.ForcedWaitStart)));
    } else if (XLMethod->UseFluorescence && !LaserStable()) {
        TFloLaser *laser = Laser();
        if (laser)
            second = laser->GetStatusText() + Blank + Utility::SecondsToHMS(laser->OnTime);
    }
    SysInfTxt1->setText(first);
    SysInfTxt2->setText(second);
}

void TMainForm::UpdateMagnetAngleLamp()
{
    if (!MagnetAngle)
        return;
    QString color = QStringLiteral("white");
    if (MagnetAngle->bBusy)
        color = QStringLiteral("yellow");
    else if (MagnetAngle->bAngleChecked)
        color = QStringLiteral("lime");
    else if (LampColor(MagnetAngleLight) == QLatin1String("red"))
        color = QStringLiteral("red"); // a failure stays shown
    SetLamp(MagnetAngleLight, color);
    SetLamp(MagStatLgt, color);
}

void TMainForm::ShowStepDisplay(bool initial)
{
    if (Experiment->ExperimentDone) {
        for (QLabel *l : {TTxt, SpeedTxt, StepNumTxt, StepTotTxt, RepTotTxt, DelayTxt, IntervalTxt, FScanNumTxt,
                          ScansDoneTxt})
            l->clear();
        ClearScanDisplay();
        RpmSetTxt->setText(Machine->RequestedSpeed);
        return;
    }
    if (!(Services->StartUpPending || Experiment->ExperimentStarted || initial))
        return;
    TTxt->setText(QString::number(Steps->CurrentTemperature()));
    SpeedTxt->setText(QString::number(Steps->CurrentRotorSpeed()));
    StepNumTxt->setText(QString::number(Steps->Current + 1));
    StepTotTxt->setText(QString::number(Steps->Count));
    RepTotTxt->setText(Utility::StepValueText(Steps->CurrentRepetitions()));
    const int scanNumber = FluorescenceSystem ? FluorescenceSystem->ScanNumber : 1;
    ScansDoneTxt->setText(QStringLiteral("Scans completed: ") + QString::number(scanNumber - 1));
    const int repetitions = Steps->CurrentRepetitions();
    if (repetitions >= 0) {
        DurationTxt->setText(QStringLiteral("Scans in this step:"));
    } else if (Run->State.FirstScanTime < 0) {
        DurationTxt->setText(QStringLiteral("Duration will be:"));
    } else {
        DurationTxt->setText(QStringLiteral("Time remaining:"));
        RepTotTxt->setText(Utility::SecondsToShortTime(std::max(0.0, -repetitions - (Now() - Run->State.FirstScanTime))));
    }
    // The running delay and interval as the step sequencer shows them.
    if (Steps->CurrentDelay() == -1)
        DelayTxt->setText(QStringLiteral("00:00:00"));
    else
        ShowDelay();
    if (Steps->CurrentInterval() == -1)
        IntervalTxt->setText(QStringLiteral("00:00:00"));
    else
        ShowWait();
    if (Run->State.TakeScans)
        FScanNumTxt->setText(QString::number(scanNumber));
}

void TMainForm::ShowScanProgress()
{
    TFluorescenceSystem *fs = FluorescenceSystem;
    if (!fs || !fs->bScanning)
        return;
    const double position = fs->GetPosition();
    // The bar spans the pass's radii (ResetScanDisplay) and fills from the
    // radius where the pass starts to the one where it ends.
    const double shown = ScanSweepsInward() ? fs->RadialMax - position + fs->RadialMin : position;
    FBar->setValue(qBound(FBar->minimum(), int(std::trunc(1000.0 * shown)), FBar->maximum()));
    // Called every scan tick: a style sheet applied again re-polishes the label.
    static const QString scanning = QStringLiteral("color: yellow; background-color: green;");
    if (FStatusTxt->styleSheet() != scanning)
        FStatusTxt->setStyleSheet(scanning);
    // ElapsedTime is in milliseconds; the display is the pass's time in seconds.
    FStatusTxt->setText(QString::number(position, 'f', 3) + QStringLiteral(" cm") + QStringLiteral(" Time: ")
                        + Utility::SecondsToHMS(fs->ElapsedTime / 1000));
    FGainTxt->show();
    FScanNumTxt->show();
    FScnTxt->show();
    const int voltage = fs->CurrentSetting ? fs->CurrentSetting->Voltage : fs->CurrentVoltage;
    const int gain = fs->CurrentSetting ? fs->CurrentSetting->Gain : fs->CurrentGain;
    FGainTxt->setText(QStringLiteral("Using gain ") + QString::number(qRound(voltage / 4095.0 * 100.0))
                      + QStringLiteral("% x ") + QString::number(gain) + QStringLiteral(" for"));
    QString cells = QStringLiteral("Cell #: ");
    const int count = TheRotorData ? TheRotorData->GetNumberOfCells() : 0;
    for (int i = 0; i < count; ++i) {
        const CellData *cell = TheRotorData->GetCell(i);
        const bool inPass = i < int(fs->bSameGain.size()) && fs->bSameGain[i];
        const bool calibration = cell && cell->CellName == QLatin1String("Calibration");
        const bool allCells = fs->bAllCells && cell && cell->DoScanFluorescence;
        if (inPass || calibration || allCells)
            cells += QString::number(i + 1) + Blank;
    }
    CellsBeingScannedTxt->setText(cells);
    CellsBeingScannedTxt->show();
    FloGrp->update(); // painted by the event loop, not inside the scan tick
}

// ---------------------------------------------------------------- the run

void TMainForm::ShowRunButtons(const TRunButtons &buttons)
{
    StartBtn->setEnabled(buttons.Start);
    StartBtn->setText(buttons.StartText);
    StopBtn->setEnabled(buttons.Stop);
    if (!buttons.StopText.isEmpty())
        StopBtn->setText(buttons.StopText);
}

void TMainForm::EnableRunButtons(bool start, bool stop)
{
    StartBtn->setEnabled(start);
    StopBtn->setEnabled(stop);
}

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
        FStatusShownForSingleScan = false;
        return;
    }
    PutBanner(scan.Banner);
    // The scan's progress is shown as a run's is.
    if (StatusPanel->isHidden()) {
        FStatusShownForSingleScan = true;
        StatusPanel->show();
    }
}

void TMainForm::ShowDataPath()
{
    // Whole where the bar has room for it, shortened in the middle where not.
    DataPathTxt->SetFullText(Experiment ? Experiment->GetDataPath() : QString());
}

void TMainForm::ShowExperimentNames()
{
    ExpNameTxt->setText(Experiment->GetName());
    MetNameTxt->setText(XLMethod->MethodName);
    UserNameTxt->setText(XLUser->GetUserNameByID());
}

void TMainForm::ShowWaitingToStart()
{
    if (SysInfTxt1->text() == Blank)
        SysInfTxt1->setText(QStringLiteral("Waiting to start protocol"));
}

void TMainForm::ShowRequestedSpeed()
{
    if (RpmSetTxt->text() != Machine->RequestedSpeed)
        RpmSetTxt->setText(Machine->RequestedSpeed);
}

void TMainForm::ShowRunTime(const QString &text)
{
    TimeSetTxt->setText(text);
}

void TMainForm::ShowMagnetAngleLamp(const QString &color)
{
    SetLamp(MagnetAngleLight, color);
    SetLamp(MagStatLgt, color);
}

// ---------------------------------------------------------------- the step and the scan

bool TMainForm::ScanSweepsInward()
{
    // The scanner moves from its lower axis position to its higher one; the
    // axis's calibration says which radius that is.
    const TFluorescenceSystem *fs = FluorescenceSystem;
    if (!fs || !fs->ScanStepper)
        return true;
    const Stepper *axis = fs->ScanStepper;
    const double start = (fs->StartPosition - axis->GetCalibrationPoint()) * axis->GetSlope() + axis->GetOffset();
    return std::fabs(start - fs->RadialMax) <= std::fabs(start - fs->RadialMin);
}

void TMainForm::ResetScanDisplay()
{
    const TFluorescenceSystem *fs = FluorescenceSystem;
    // No cell to scan leaves the radii unset (the minimum above the maximum).
    const bool radii = fs && fs->RadialMin <= fs->RadialMax;
    const int low = radii ? int(std::trunc(1000 * fs->RadialMin)) : 0;
    const int high = radii ? int(std::trunc(1000 * fs->RadialMax)) : 1000;
    FBar->setRange(low, high);
    FBar->setValue(FBar->minimum());
    FRadMinTxt->setText(radii ? QString::number(fs->RadialMin, 'f', 3) : QString());
    FRadMaxTxt->setText(radii ? QString::number(fs->RadialMax, 'f', 3) : QString());
    const bool inward = ScanSweepsInward();
    QLabel *first = inward ? FRadMaxTxt : FRadMinTxt;
    QLabel *last = inward ? FRadMinTxt : FRadMaxTxt;
    if (FScanBarLine->indexOf(first) != 0) {
        FScanBarLine->removeWidget(first);
        FScanBarLine->removeWidget(last);
        FScanBarLine->insertWidget(0, first);
        FScanBarLine->addWidget(last);
    }
    FStatusTxt->setText(QStringLiteral("Not scanning"));
    FStatusTxt->setStyleSheet(QStringLiteral("color: black; background-color: palette(tooltip-base);"));
}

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

QString TMainForm::DelayReasonText()
{
    QStringList missing;
    if (!Machine->VacuumSystem->bVacuumOK)
        missing << QStringLiteral("vacuum");
    if (!Machine->TemperatureSystem->bTemperatureOK)
        missing << QStringLiteral(" temperature");
    if (!TheRotorTiming || !TheRotorTiming->NearRpm(Run->State.StepSpeed, 100))
        missing << QStringLiteral(" rotor speed");
    return QStringLiteral("Waiting for: ") + missing.join(QStringLiteral(" &")) + QStringLiteral(".");
}

void TMainForm::ShowDelay()
{
    if (!Machine || !Steps)
        return;
    const int delay = std::max(0, Steps->CurrentDelay());
    if (!Run->State.DelayShown) {
        DelayTxt->setEnabled(false);
        DelayTxt->setText(Utility::SecondsToHMS(delay));
        return;
    }
    const bool atSpeed = TheRotorTiming && TheRotorTiming->NearRpm(Run->State.StepSpeed, 100) && Run->IsAtSpeed(Run->State.StepSpeed);
    if (!atSpeed || XLData::TextToInt(Machine->RequestedSpeed) != Run->State.StepSpeed) {
        SysInfTxt1->setText(QStringLiteral("Delay start of this step"));
        SysInfTxt2->setText(DelayReasonText());
        DelayTxt->setEnabled(true);
        DelayTxt->setText(Utility::SecondsToHMS(delay));
        return;
    }
    const double remaining = std::trunc(delay - (Now() - Run->State.StepStartTime));
    if (remaining <= 0 && LaserStable()) {
        HideDelayClip();
        DelayTxt->setEnabled(false);
        DelayTxt->setText(Utility::SecondsToHMS(delay));
        return;
    }
    ShowDelayClip();
    SysInfTxt1->setText(QStringLiteral("Delay start of this step"));
    DelayTxt->setEnabled(true);
    if (remaining > 0) {
        SysInfTxt2->setText(QStringLiteral("Hold for method."));
        DelayTxt->setText(Utility::SecondsToHMS(remaining));
    } else {
        SysInfTxt2->setText(QStringLiteral("Hold for Fluorescence Laser."));
        DelayTxt->setText(Utility::SecondsToHMS(delay));
    }
}

void TMainForm::ShowWait()
{
    if (!Machine || !Steps)
        return;
    const int interval = std::max(0, Steps->CurrentInterval());
    if (!Run->State.WaitShown) {
        IntervalTxt->setEnabled(false);
        IntervalTxt->setText(Utility::SecondsToHMS(interval));
        return;
    }
    double remaining = std::trunc(interval - (Now() - Run->State.ScanStartTime));
    if (remaining <= 0 && !LaserStable())
        remaining = 0;
    remaining = std::max(0.0, remaining);
    ShowDelayClip();
    IntervalTxt->setEnabled(true);
    if (!(MagnetAngle && MagnetAngle->bBusy)) {
        SysInfTxt1->setText(QStringLiteral("Wait interval between scans"));
        SysInfTxt2->setText(Blank);
        IntervalTxt->setText(Utility::SecondsToHMS(remaining));
    } else {
        SysInfTxt1->setText(QStringLiteral("Waiting to scan"));
        SysInfTxt2->setText(QStringLiteral("Determining Magnet Angle for ") + QString::number(Run->State.StepSpeed) +
                            QStringLiteral(" rpm"));
    }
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
    ExpInProgTxt->show();
    // The experiment status display stays hidden until a run has started.
    StatusPanel->show();
    PutBanner(banner);
}
