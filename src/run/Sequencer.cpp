// The step sequencer of the main window: runs the current method step by
// step on ScanTimer, with the forced wait at rest (ForcedWaitTimer) and the
// single scan outside a method (ManualScanTimer).
#include "run/Openingform.h"

#include "acquisition/Cellgraphs.h"
#include "acquisition/Flolaser.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/ErrorLog.h"
#include "core/Notices.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/RunEvents.h"
#include "core/SystemNumbers.h"
#include "core/Utility.h"
#include "instrument/ADSetting.h"
#include "instrument/Fxldata.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "reports/Exptreport.h"
#include "run/RunHelpers.h"
#include "run/ZEVsocket.h"
#include "setup/Celldata.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"
#include "setup/Runlog.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTimer>
#include <cmath>

using RunHelpers::Blank;
using RunHelpers::Now;
using RunHelpers::Laser;
using RunHelpers::LaserStable;

namespace {
bool LaserIdle()
{
    const TFloLaser *laser = Laser();
    return laser && laser->bIdle;
}

// "in <folder> (<reason>): A00001.FI1, B00001.FI1"
QString UnsavedFilesText()
{
    const QStringList files = FluorescenceSystem->UnsavedFiles();
    QStringList names;
    for (const QString &file : files)
        names << QFileInfo(file).fileName();
    const QString folder = files.isEmpty() ? QString() : QFileInfo(files.first()).absolutePath();
    return QStringLiteral("in ") + folder + QStringLiteral(" (") + FluorescenceSystem->UnsavedReason() +
           QStringLiteral("): ") + names.join(QStringLiteral(", "));
}

// At the end of a step the scan data files a pass could not write are tried
// again; the operator learns which ones are still unsaved.
void WriteUnsavedScanFiles()
{
    if (!FluorescenceSystem || FluorescenceSystem->WriteUnsavedFiles())
        return;
    AddError(QStringLiteral("Scan data files not saved: ") +
             FluorescenceSystem->UnsavedFiles().join(QStringLiteral(", ")));
    Notes->AddNote(QStringLiteral("Scan data files not saved ") + UnsavedFilesText(), TNotes::GeneralNote);
}

double WarmupTime()
{
    const TFloLaser *laser = Laser();
    return laser ? laser->WarmupTime : 0.0;
}

// Keeps the laser from its idle shut-down and lets its status update switch
// it on when its conditions allow.
void WakeLaser()
{
    if (TFloLaser *laser = Laser()) {
        laser->ResetIdleTime();
        laser->UpdateStatus(Now());
    }
}

void Notify(const QString &notice)
{
    NotifyClients(notice);
}

void AddEvent(int code)
{
    if (RunLog)
        RunLog->Add(code);
}

bool HasCalibrationCell()
{
    return MagnetAngle && MagnetAngle->FindCalibrationCell() >= 0;
}

// The first step of the method that may run on this rotor.
int FirstAllowedStep()
{
    for (int i = 0; i < Steps->Count; ++i)
        if (Steps->StepAllowed(i))
            return i;
    return -1;
}
}

void TMainForm::ConnectRunControl()
{
    connect(ScanTimer, &QTimer::timeout, this, &TMainForm::ScanTimerTimer);
    connect(ManualScanTimer, &QTimer::timeout, this, &TMainForm::ManualScanTimerTimer);
    connect(ForcedWaitTimer, &QTimer::timeout, this, &TMainForm::ForcedWaitTimerTimer);
    connect(StartBtn, &QPushButton::clicked, this, &TMainForm::StartBtnClick);
    connect(StopBtn, &QPushButton::clicked, this, &TMainForm::StopBtnClick);
    connect(OneFScanBtn, &QToolButton::clicked, this, &TMainForm::OneFScanBtnClick);
    TMagnetAngle::MagnetAngleDone = [this] { MagnetAngleDone(); };
}

void TMainForm::DisconnectRunControl()
{
    TMagnetAngle::MagnetAngleDone = {};
}

// ---------------------------------------------------------------- the tick

void TMainForm::ScanTimerTimer()
{
    ScanTimer->stop();
    if (!Experiment || !Machine || !Steps)
        return;
    // A command, a failure or the end of the protocol inside this tick stops
    // the sequencer; only a run still going re-arms it.
    const auto rearm = [this] {
        if (Experiment->IsActive())
            ScanTimer->start();
    };

    Experiment->ProtocolStarted = CheckStartConditions();
    if (!Experiment->ProtocolStarted) {
        if (SysInfTxt1->text() == Blank)
            SysInfTxt1->setText(QStringLiteral("Waiting to start protocol"));
        rearm();
        return;
    }
    if (State.StepDelayPending && !DelayOver()) {
        ShowDelay();
        rearm();
        return;
    }
    if (State.WaitingBetweenScans && !IntervalOver()) {
        ShowWait();
        rearm();
        return;
    }
    if (!Experiment->IsActive())
        return;

    if (State.TakeScans) {
        if (!TheRotorTiming || !TheRotorTiming->NearRpm(State.StepSpeed, 500)) {
            Notes->AddNote(QStringLiteral("Rotor speed changed during experiment"), TNotes::GeneralNote);
            State.ProtocolAborted = true;
            ProtocolDone();
            return;
        }
        TakeScanCycle();
        if (!Experiment->IsActive())
            return;
    } else {
        State.StepFinished = true;
        State.ScanDone = true;
    }

    if (State.ScanDone && !State.StepFinished) {
        State.WaitingBetweenScans = true;
        State.ScanDone = false;
        ResetScanDisplay();
        State.ScanStartTime = Now();
        ReloadDataGraphs();
    }

    if (State.StepFinished) {
        WriteUnsavedScanFiles();
        if (!Steps->NextStep()) {
            if (!Experiment->ExperimentDone)
                AddEvent(RunEvent::ProtocolComplete);
            HideRunBanner();
            ScanTimer->stop();
            ProtocolDone();
            UpdateDataGraphs();
            ClearScanDisplay();
            return;
        }
        if (!NextMethodStep())
            return;
        Machine->SendSettings();
        Notify(QStringLiteral("<Experiment,Next Method Step>"));
    }
    rearm();
}

// ---------------------------------------------------------------- start conditions

bool TMainForm::CheckStartConditions()
{
    if (Experiment->ProtocolStarted)
        return true;
    TVacuumSystem *vs = Machine->VacuumSystem;
    if (State.WaitingForZeroRpm || State.ForcedWaitActive || (!LaserStable() && !LaserIdle()))
        return false;

    const auto quickStart = [&] {
        return !vs->bWaitVacuum && vs->GetVacuum() <= 100 && !State.WaitForTemp;
    };
    // Starts a pump-down when one is needed; true then.
    const auto pumpDown = [&] {
        if (!vs->bPumpDown && !vs->bVacuumOK) {
            Machine->StartPumpDown();
            return true;
        }
        return false;
    };

    if (Machine->bRotorSpinning) {
        if (quickStart())
            return true;
        if (pumpDown())
            return false;
    } else {
        if (pumpDown())
            return false;
        if (quickStart()) {
            State.ProtocolStartTime = Now();
            if (LaserStable()) {
                Machine->SetSpeed(State.StepSpeed);
                RpmSetTxt->setText(Machine->RequestedSpeed);
            }
            return true;
        }
        if (Machine->TemperatureSystem->bTemperatureOK && vs->bVacuumOK && LaserStable()) {
            State.ProtocolStartTime = Now();
            return true;
        }
    }
    return Machine->TemperatureSystem->bTemperatureOK && vs->bVacuumOK;
}

// ---------------------------------------------------------------- step set-up

bool TMainForm::NextMethodStep()
{
    UpdateTimer->stop();
    ScanTimer->stop();
    const int index = Steps->Current;
    const int number = index + 1;
    const auto reenablePolling = [this] {
        if (!Services->StartUpPending)
            UpdateTimer->start();
    };

    if (index == FirstAllowedStep()) {
        const QString method = QStringLiteral("Using method: ") + XLMethod->MethodName;
        Notes->AddNote(method, TNotes::MethodNote);
        Notify(QStringLiteral("<Experiment,Using Method,") + method + QStringLiteral(">"));
        Notes->AddNote(QStringLiteral("Using Setup: ") + (TheRotorData ? TheRotorData->Description : QString()),
                       TNotes::SetupNote);
        AddEvent(RunEvent::MethodStarted);
    }

    const int speed = Steps->CurrentRotorSpeed();
    QString line = QStringLiteral("Method step: ") + QString::number(number) + QStringLiteral(" Rpm: ") +
                   QString::number(speed);
    if (speed == -1) {
        const QString error = Steps->Count == 0
                                  ? QStringLiteral("Method ") + XLMethod->MethodName + QStringLiteral(" has no steps")
                                  : QStringLiteral("Could not set rotor speed for Method step: ") + QString::number(number);
        if (ErrorLog)
            ErrorLog->AddError(error);
        AbortRun(error);
        reenablePolling();
        return false;
    }
    if (QString::number(speed) != Machine->RequestedSpeed)
        AddEvent(RunEvent::RotorSpeedChanged);
    State.StepSpeed = speed;
    if (TestingMode()) {
        UpdateStatus();
        ShowVacuum();
    }

    if (State.TemperatureOverride) {
        line += QStringLiteral(" Override Temp: ") + Machine->RequestedTemperature;
    } else {
        const int temperature = Steps->CurrentTemperature();
        line += QStringLiteral(" Temp: ") + QString::number(temperature);
        if (temperature == -1) {
            const QString error = QStringLiteral("Could not set temperature for Method step: ") + QString::number(number);
            if (ErrorLog)
                ErrorLog->AddError(error);
            AbortRun(error);
            reenablePolling();
            return false;
        }
        Machine->RequestedTemperature = QString::number(temperature);
        // Whole degrees compared as numbers: a text test reads 4.2 C as a
        // change from 4 C and 19.9 C as one from 20 C.
        if (qRound(Machine->GetActualTemperature()) != temperature) {
            Machine->UpdateTemperature();
            Machine->TemperatureSystem->bTemperatureOK = false;
            State.WaitForTemp = XLMethod->WaitForTemp;
            State.TempEquilibrating = false;
            State.TempEquilibrated = false;
            AddEvent(RunEvent::TemperatureChanged);
        }
        ShowRequestedTemperature();
    }

    State.StepStartTime = Now();
    State.StepDelayPending = true;
    State.WaitingBetweenScans = false;
    State.StepFinished = false;
    State.ScanDone = false;
    State.ScanCount = 0;
    State.FirstScanTime = -1.0; // this step's first scan is still to come

    Notes->AddNote(line, TNotes::MethodNote);
    Notify(QStringLiteral("<Experiment,Method Step,") + line + QStringLiteral(">"));
    reenablePolling();

    const Stepper *positioner = SteppingMotors ? SteppingMotors->FloPositioner() : nullptr;
    const int step = positioner ? int(positioner->GetStepSize()) : 0;
    ScanTimer->setInterval(step > 10 ? step : 20);
    ScanTimer->start();
    return true;
}

void TMainForm::AbortRun(const QString &reason)
{
    ScanTimer->stop();
    Notes->AddNote(reason + QStringLiteral(". Protocol aborted."), TNotes::GeneralNote);
    if (FluorescenceSystem)
        FluorescenceSystem->Stop();
    State.ProtocolAborted = true;
    ProtocolDone();
}

// ---------------------------------------------------------------- delay and interval

bool TMainForm::DelayOver()
{
    const auto restart = [this] {
        State.StepStartTime = Now();
        State.DelayShown = true;
        State.StepDelayPending = true;
        State.WaitingBetweenScans = true;
    };
    if (XLData::TextToInt(Machine->RequestedSpeed) != State.StepSpeed) {
        Machine->SetSpeed(State.StepSpeed);
        if (RpmSetTxt->text() != Machine->RequestedSpeed)
            RpmSetTxt->setText(Machine->RequestedSpeed);
        restart();
        return false;
    }
    if ((MagnetAngleNeeded(Machine->RequestedSpeed) && HasCalibrationCell() && !LaserIdle()) ||
        (MagnetAngle && MagnetAngle->bBusy)) {
        if (!MagnetAngle->bBusy)
            StartMagnetAngle();
        restart();
        return false;
    }
    if (!IsAtSpeed(State.StepSpeed)) {
        restart();
        return false;
    }
    const double remaining = std::trunc(Steps->CurrentDelay() - (Now() - State.StepStartTime));
    if (remaining <= WarmupTime())
        WakeLaser();
    if (remaining <= 0 && LaserStable()) {
        State.StepDelayPending = false;
        State.DelayShown = false;
        State.WaitingBetweenScans = true;
        HideDelayClip();
        State.ScanStartTime = Now() - Steps->CurrentInterval() - 1;
        return true;
    }
    State.DelayShown = true;
    State.StepDelayPending = true;
    State.WaitingBetweenScans = true;
    return false;
}

bool TMainForm::IntervalOver()
{
    const double remaining = std::trunc(Steps->CurrentInterval() - (Now() - State.ScanStartTime));
    if (remaining <= WarmupTime())
        WakeLaser();
    const auto wait = [this] {
        State.WaitShown = true;
        State.WaitingBetweenScans = true;
        ShowWait();
        return false;
    };
    if (remaining > 0 || !LaserStable())
        return wait();
    if ((MagnetAngleNeeded(Machine->RequestedSpeed) && HasCalibrationCell()) || (MagnetAngle && MagnetAngle->bBusy)) {
        if (!MagnetAngle->bBusy)
            StartMagnetAngle();
        return wait();
    }
    State.WaitingBetweenScans = false;
    State.WaitShown = false;
    HideDelayClip();
    ShowWait();
    UpdateControlStates();
    // Without cells to scan the step ends with its delay: no scan, no notice.
    if (State.TakeScans && FluorescenceSystem) {
        if (!FluorescenceSystem->StartScan()) {
            const QString reason = FluorescenceSystem->PassFailed() ? FluorescenceSystem->PassFailureText()
                                                                    : QStringLiteral("Fluorescence scan could not start");
            AbortRun(reason);
            return false;
        }
        ResetScanDisplay();
        AddEvent(RunEvent::ScanStarted);
        Notify(QStringLiteral("<Experiment,Start Taking Data>"));
    }
    if (State.ScanCount == 0)
        State.FirstScanTime = Now();
    return true;
}

// ---------------------------------------------------------------- scans

void TMainForm::TakeScanCycle()
{
    TFluorescenceSystem *fs = FluorescenceSystem;
    if (!fs || State.StepFinished || fs->bCarriageReturn)
        return;
    if (TFloLaser *laser = Laser())
        laser->ResetIdleTime();
    if (fs->bScanning) {
        State.StepFinished = false;
        State.ScanDone = false;
        ShowScanProgress();
        return;
    }
    // Going on would keep every later scan in memory only.
    if (!fs->UnsavedFiles().isEmpty()) {
        PauseForUnsavedFiles();
        return;
    }
    if (fs->bAllGainsDone) {
        ClearScanDisplay();
        fs->ResetCells();
        ++State.ScanCount;
        AddEvent(RunEvent::ScanComplete);
        ReloadDataGraphs();
        const int repetitions = Steps->CurrentRepetitions();
        bool finished;
        if (repetitions >= 0) {
            finished = repetitions <= State.ScanCount;
        } else {
            finished = -repetitions <= Now() - State.FirstScanTime;
        }
        State.ScanDone = true;
        State.StepFinished = finished;
        if (finished) {
            State.ScanCount = 0;
            if (repetitions < 0)
                State.FirstScanTime = -1.0;
        }
        return;
    }
    // Between two passes of a scan.
    ReloadDataGraphs();
    if (!fs->BeginScan()) {
        AbortRun(fs->PassFailed() ? fs->PassFailureText() : QStringLiteral("Fluorescence scan could not go on"));
        return;
    }
    ResetScanDisplay();
    AddEvent(RunEvent::ScanStarted);
}

void TMainForm::PauseForUnsavedFiles()
{
    PauseMethod();
    // The note is short enough for its field; the message names the files.
    Notes->AddNote(QStringLiteral("Scan data files could not be written (") + FluorescenceSystem->UnsavedReason() +
                       QStringLiteral("): the method is paused; the scans are kept and written when it resumes."),
                   TNotes::GeneralNote);
    TPrompt::Current().Message(TPrompt::Warning, QStringLiteral("Scan data not saved"),
                               QStringLiteral("Scan data files could not be written ") + UnsavedFilesText() +
                                   QStringLiteral(". The method is paused; the scans are kept and written when it "
                                                  "resumes. Make room in the data folder or make it writable, then "
                                                  "press Resume."));
}

bool TMainForm::WriteKeptScanFiles()
{
    if (!FluorescenceSystem || FluorescenceSystem->WriteUnsavedFiles())
        return true;
    Notes->AddNote(QStringLiteral("Scan data files still can't be written (") + FluorescenceSystem->UnsavedReason() +
                       QStringLiteral("): the method stays paused."),
                   TNotes::GeneralNote);
    TPrompt::Current().Message(TPrompt::Warning, QStringLiteral("Scan data not saved"),
                               QStringLiteral("Scan data files still can't be written ") + UnsavedFilesText() +
                                   QStringLiteral(". The method stays paused. Make room in the data folder or make it "
                                                  "writable, then press Resume."));
    return false;
}

// ---------------------------------------------------------------- end of the protocol

void TMainForm::ProtocolDone()
{
    UpdateTimer->stop();
    ScanTimer->stop();
    Experiment->ExperimentStarted = false;
    Experiment->ProtocolStarted = false;
    Experiment->ExperimentPaused = false;
    Experiment->ExperimentDone = true;
    StartBtn->setEnabled(true);
    StopBtn->setEnabled(true);
    State.StepDelayPending = false;
    State.WaitingBetweenScans = false;
    State.DelayShown = false;
    State.WaitShown = false;
    if (OpticalSystems)
        OpticalSystems->PMTOff();
    // A run stopped while scans wait to be written tries them once more; the
    // notes and the report name those still unsaved.
    WriteUnsavedScanFiles();

    // Nothing here may keep the drive stop, the new experiment record or the
    // polling from happening: a failed save is logged and the end goes on.
    SaveExperimentReport();
    if (XLMethod->ShutDownAtEnd)
        MachineStopped();
    Notes->AddNote(QStringLiteral("Protocol done ") + Machine->StatusLine(), TNotes::GeneralNote);
    ClearScanDisplay();
    Machine->SendSettings();

    // What happened in this run is filed under this run's experiment before
    // the next one is made.
    Notes->WriteDB();
    RunLog->WriteDB();

    ShowProgramStatus(QStringLiteral("Initialize a new experiment"));
    const int32_t finished = Experiment->GetExperimentID();
    Experiment->StartForUser();
    Experiment->FinishedExperimentID = finished;
    ApplyMethodSettings();
    Steps->ReadCurrentMethod();
    if (FluorescenceSystem)
        FluorescenceSystem->PassNumber = 1;
    ShowProgramStatus(QString());
    ShowProgramStatus(QStringLiteral("Set up the new experiment"));
    SetupExperiment();
    ShowProgramStatus(Blank);

    ExpInProgTxt->show();
    UpdateRunBanner();
    UpdateStartStopButtons();
    UpdateTimer->start();
}

void TMainForm::SaveExperimentReport()
{
    if (!Experiment)
        return;
    Experiment->CheckDataPath();
    ShowDataPath();
    // The report is composed from the records: what the run buffered goes
    // there first, or its notes would miss the report.
    Notes->WriteDB();
    RunLog->WriteDB();
    // The report is composed afresh from the records ("Report.rtf", or
    // "1_Report.rtf" ... when taken); an open report window is left as it is.
    if (!TExptReportFrm::SaveExperimentReport(Experiment->GetExperimentID()) && ErrorLog)
        ErrorLog->AddError(QStringLiteral("Could not save the experiment report in ") + Experiment->GetDataPath());
}

// ---------------------------------------------------------------- forced wait and single scan

void TMainForm::ForcedWaitTimerTimer()
{
    State.ForcedWaitActive = false;
    ForcedWaitTimer->stop();
    if (NextMethodStep())
        ScanTimer->start();
}

void TMainForm::ManualScanTimerTimer()
{
    ManualScanTimer->stop();
    TFluorescenceSystem *fs = FluorescenceSystem;
    if (!fs)
        return;
    if (fs->bCarriageReturn) {
        ManualScanTimer->start();
        return;
    }
    if (fs->bScanning) {
        State.StepFinished = false;
        State.ScanDone = false;
        ShowScanProgress();
        ManualScanTimer->start();
        return;
    }
    if (fs->bAllGainsDone) {
        OneFScanBtn->setText(QStringLiteral("Start"));
        ClearScanDisplay();
        fs->ResetCells();
        ++State.ScanCount;
        AddEvent(RunEvent::ScanComplete);
        State.ScanDone = true;
        ResetScanDisplay();
        ReloadDataGraphs();
        HideRunBanner();
        UpdateControlStates();
        UpdateStartStopButtons();
        return;
    }
    ReloadDataGraphs();
    if (!fs->BeginScan()) {
        // The single scan ends here instead of asking again on every tick.
        Notes->AddNote(fs->PassFailed() ? fs->PassFailureText() : QStringLiteral("Fluorescence scan could not go on"),
                       TNotes::GeneralNote);
        OneFScanBtn->setText(QStringLiteral("Start"));
        ClearScanDisplay();
        HideRunBanner();
        UpdateStartStopButtons();
        return;
    }
    ResetScanDisplay();
    AddEvent(RunEvent::ScanStarted);
    ManualScanTimer->start();
}

// ---------------------------------------------------------------- magnet angle

bool TMainForm::MagnetAngleNeeded(const QString &requestedSpeed)
{
    if (!MagnetAngle || !Machine || !TheRotorTiming)
        return false;
    const int requested = XLData::TextToInt(requestedSpeed);
    const bool known = MagnetAngle->bAngleChecked && std::abs(Machine->GetActualSpeed() - MagnetAngle->StartRpm) <= 500;
    return !known && !MagnetAngle->bAngleFailed && !MagnetAngle->bBusy && TheRotorTiming->NearRpm(requested, 100) &&
           Machine->GetActualSpeed() >= 1000 && Laser() && Laser()->LockedInput && !Machine->bStopping &&
           requestedSpeed != QLatin1String("0");
}

void TMainForm::StartMagnetAngle()
{
    if (TFloLaser *laser = Laser())
        laser->ResetIdleTime();
    TPollingPause pause(*Run, TPollingPause::Polling);
    SetLamp(MagnetAngleLight, QStringLiteral("yellow"));
    SetLamp(MagStatLgt, QStringLiteral("yellow"));
    MagnetAngle->DetermineMagnetAngle();
    UpdateControlStates();
}

void TMainForm::MagnetAngleDone()
{
    SetLamp(MagnetAngleLight, QStringLiteral("red"));
    SetLamp(MagStatLgt, QStringLiteral("red"));
    if (MagnetAngle)
        MagnetAngle->bAngleChecked = false;
    if (Experiment && Experiment->IsActive()) {
        PauseMethod();
        Notes->AddNote(QStringLiteral("The magnet angle could not be determined: the method is paused. Resume "
                                      "determines it again; Stop ends the run."),
                       TNotes::GeneralNote);
    }
    UpdateRunBanner();
    UpdateStatus();
    UpdateControlStates();
    if (!Services->StartUpPending)
        UpdateTimer->start();
}

// ---------------------------------------------------------------- displays

void TMainForm::ResetScanDisplay()
{
    const TFluorescenceSystem *fs = FluorescenceSystem;
    const int low = fs ? int(1000 * fs->RadialMin) : 0;
    const int high = fs ? int(1000 * fs->RadialMax) : 1000;
    FBar->setRange(std::min(low, high), std::max(low, high));
    FBar->setValue(FBar->minimum());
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
    if (!TheRotorTiming || !TheRotorTiming->NearRpm(State.StepSpeed, 100))
        missing << QStringLiteral(" rotor speed");
    return QStringLiteral("Waiting for: ") + missing.join(QStringLiteral(" &")) + QStringLiteral(".");
}

void TMainForm::ShowDelay()
{
    if (!Machine || !Steps)
        return;
    const int delay = std::max(0, Steps->CurrentDelay());
    if (!State.DelayShown) {
        DelayTxt->setEnabled(false);
        DelayTxt->setText(Utility::SecondsToHMS(delay));
        return;
    }
    const bool atSpeed = TheRotorTiming && TheRotorTiming->NearRpm(State.StepSpeed, 100) && IsAtSpeed(State.StepSpeed);
    if (!atSpeed || XLData::TextToInt(Machine->RequestedSpeed) != State.StepSpeed) {
        SysInfTxt1->setText(QStringLiteral("Delay start of this step"));
        SysInfTxt2->setText(DelayReasonText());
        DelayTxt->setEnabled(true);
        DelayTxt->setText(Utility::SecondsToHMS(delay));
        return;
    }
    const double remaining = std::trunc(delay - (Now() - State.StepStartTime));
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
    if (!State.WaitShown) {
        IntervalTxt->setEnabled(false);
        IntervalTxt->setText(Utility::SecondsToHMS(interval));
        return;
    }
    double remaining = std::trunc(interval - (Now() - State.ScanStartTime));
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
        SysInfTxt2->setText(QStringLiteral("Determining Magnet Angle for ") + QString::number(State.StepSpeed) +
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

void TMainForm::ShowRunBanner()
{
    ExpInProgTxt->show();
    // The experiment status display stays hidden until a run has started.
    StatusPanel->show();
    UpdateRunBanner();
}
