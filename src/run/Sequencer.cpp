/*
 * Takes a method through its steps on timer ticks. A tick passes the start conditions, then the
 * step's delay, then the wait between scans, and only then works on a scan; a finished step leads
 * to the next one or to the end of the run. Progress lives in the run state shared with the run
 * commands, so a tick looks at that state again after calls that may pause or end the run. Connect
 * has to be called before the timers have any effect. A single scan has its own timer and leaves
 * out the step logic.
 */
#include "run/Sequencer.h"

#include "acquisition/Cellgraphs.h"
#include "acquisition/Flolaser.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/ErrorLog.h"
#include "core/RunState.h"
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
#include "run/MachineWatch.h"
#include "run/PollingPause.h"
#include "run/RunContext.h"
#include "run/RunDisplay.h"
#include "run/RunHelpers.h"
#include "run/RunView.h"
#include "setup/Celldata.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"
#include "setup/Runlog.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QFileInfo>
#include <QTimer>
#include <cmath>

using RunHelpers::Blank;
using RunHelpers::Now;

namespace {
// The timer comes back stopped and belongs to the owner, which deletes it.
QTimer *NewTimer(QObject *owner, const char *name, int interval)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(interval);
    return timer;
}

bool LaserIdle(const TRunContext &context)
{
    const TFloLaser *laser = context.Laser();
    return laser && laser->bIdle;
}

// "in <folder> (<reason>): A00001.FI1, B00001.FI1"
QString UnsavedFilesText(const TRunContext &context)
{
    const QStringList files = context.FluorescenceSystem()->UnsavedFiles();
    QStringList names;
    for (const QString &file : files)
        names << QFileInfo(file).fileName();
    const QString folder = files.isEmpty() ? QString() : QFileInfo(files.first()).absolutePath();
    return QStringLiteral("in ") + folder + QStringLiteral(" (") + context.FluorescenceSystem()->UnsavedReason()
           + QStringLiteral("): ") + names.join(QStringLiteral(", "));
}

// At the end of a step the scan data files a pass could not write are tried
// again; the operator learns which ones are still unsaved.
void WriteUnsavedScanFiles(const TRunContext &context)
{
    if (!context.FluorescenceSystem() || context.FluorescenceSystem()->WriteUnsavedFiles())
        return;
    AddError(QStringLiteral("Scan data files not saved: ")
             + context.FluorescenceSystem()->UnsavedFiles().join(QStringLiteral(", ")));
    context.Notes->AddNote(QStringLiteral("Scan data files not saved ") + UnsavedFilesText(context),
                           TNotes::GeneralNote);
}

// Without a laser the warm-up is 0, so the callers' comparison with the remaining time holds only
// once that time is used up.
double WarmupTime(const TRunContext &context)
{
    const TFloLaser *laser = context.Laser();
    return laser ? laser->WarmupTime : 0.0;
}

// Keeps the laser from its idle shut-down and lets its status update switch
// it on when its conditions allow.
void WakeLaser(const TRunContext &context)
{
    if (TFloLaser *laser = context.Laser()) {
        laser->ResetIdleTime();
        laser->UpdateStatus(Now());
    }
}

void Notify(const QString &notice)
{
    NotifyClients(notice);
}

void AddEvent(const TRunContext &context, int code)
{
    if (context.RunLog)
        context.RunLog->Add(code);
}

bool HasCalibrationCell(const TRunContext &context)
{
    return context.MagnetAngle && context.MagnetAngle->FindCalibrationCell() >= 0;
}

// The first step of the method that may run on this rotor.
int FirstAllowedStep(const TRunContext &context)
{
    // Steps the rotor doesn't allow are passed over, so the method's first step can have an index
    // above 0; -1 means that none is allowed.
    for (int i = 0; i < context.Steps->Count; ++i)
        if (context.Steps->StepAllowed(i))
            return i;
    return -1;
}
}

// The timers are made here but neither connected nor started. The 300 ms of the scan timer holds
// only until NextMethodStep sets an interval of its own.
TSequencer::TSequencer(const TRunContext &context, TRunState &state, TRunDisplay *display, TRun &run,
                       QObject *parent)
    : QObject(parent), FContext(context), FState(state), FDisplay(display), FRun(run),
      FScanTimer(NewTimer(this, "ScanTimer", 300)), FManualScanTimer(NewTimer(this, "ManualScanTimer", 300)),
      FForcedWaitTimer(NewTimer(this, "ForcedWaitTimer", 1000))
{
    setObjectName(QStringLiteral("Sequencer"));
}

TSequencer::~TSequencer()
{
    // The callback is shared by the class and holds this object's address, so it must not outlive
    // the sequencer. One that never connected leaves it alone, as it may belong to another.
    if (FConnected)
        TMagnetAngle::DeterminationFailed = {};
}

void TSequencer::Connect()
{
    connect(FScanTimer, &QTimer::timeout, this, &TSequencer::ScanTimerTimer);
    connect(FManualScanTimer, &QTimer::timeout, this, &TSequencer::ManualScanTimerTimer);
    connect(FForcedWaitTimer, &QTimer::timeout, this, &TSequencer::ForcedWaitTimerTimer);
    TMagnetAngle::DeterminationFailed = [this] { MagnetAngleDone(); };
    FConnected = true;
}

// The answer tells the caller whether the sequencer was going, so that it can be set going again
// afterwards only if it was.
bool TSequencer::StopSequencer()
{
    const bool running = FScanTimer->isActive();
    FScanTimer->stop();
    return running;
}

void TSequencer::StartSequencer()
{
    FScanTimer->start();
}

void TSequencer::StopTimers()
{
    FScanTimer->stop();
    FManualScanTimer->stop();
    FForcedWaitTimer->stop();
}

// ---------------------------------------------------------------- the tick

void TSequencer::ScanTimerTimer()
{
    // Ticks don't overlap: the timer stays off while this one works, and each way on has to start
    // it again.
    FScanTimer->stop();
    if (!FContext.Experiment || !FContext.Machine || !FContext.Steps)
        return;
    // A command, a failure or the end of the protocol inside this tick stops
    // the sequencer; only a run still going re-arms it.
    const auto rearm = [this] {
        if (FState.IsActive())
            FScanTimer->start();
    };

    // The flags are copied whole and handed to run control, so that just ProtocolStarted changes
    // and the others keep their values.
    TRunFlags flags = FState;
    flags.ProtocolStarted = CheckStartConditions();
    FRun.SetRunFlags(flags);
    if (!FState.ProtocolStarted) {
        FDisplay->ShowWaitingToStart(QStringLiteral("Waiting to start protocol"));
        rearm();
        return;
    }
    // DelayOver and IntervalOver do more than look at the clock: they set the speed, wake the
    // laser and start the magnet angle or the scan, so they must be called on each tick of their
    // wait.
    if (FState.StepDelayPending && !DelayOver()) {
        FRun.ShowDelay();
        rearm();
        return;
    }
    // When DelayOver has just answered true, WaitingBetweenScans is set and the interval is
    // checked in the same tick. A scan that can't start ends the run in there; rearm then finds it
    // inactive and leaves the timer off.
    if (FState.WaitingBetweenScans && !IntervalOver()) {
        FRun.ShowWait();
        rearm();
        return;
    }
    if (!FState.IsActive())
        return;

    if (FState.TakeScans) {
        // Data taken at another speed would not belong to this step, so a rotor no longer near the
        // step's speed, with a margin of 500, ends the run. Without rotor timing the speed can't
        // be checked, and the run ends as well.
        if (!FContext.TheRotorTiming || !FContext.TheRotorTiming->NearRpm(FState.StepSpeed, 500)) {
            EndRun(TRunEnd::Aborted, QStringLiteral("Rotor speed changed during experiment"));
            return;
        }
        TakeScanCycle();
        if (!FState.IsActive())
            return;
    } else {
        // A step without scans is over as soon as its delay is: DelayOver sets the interval as
        // already elapsed, so nothing more is waited for.
        FState.StepFinished = true;
        FState.ScanDone = true;
    }

    // The interval counts from the end of one scan to the start of the next, not from start to
    // start. With an interval of 300 and scans that take 120, scans begin about 420 apart.
    if (FState.ScanDone && !FState.StepFinished) {
        FState.WaitingBetweenScans = true;
        FState.ScanDone = false;
        FRun.ResetScanDisplay();
        FState.ScanStartTime = Now();
    }

    if (FState.StepFinished) {
        WriteUnsavedScanFiles(FContext);
        // No step left means the protocol is complete. The graphs are updated after EndRun, by
        // which time the next experiment has been set up.
        if (!FContext.Steps->NextStep()) {
            EndRun(TRunEnd::Complete);
            UpdateDataGraphs(FContext.DataGraphs);
            FDisplay->ClearScanDisplay();
            return;
        }
        // NextMethodStep has already ended the run when it answers false, so there is nothing to
        // re-arm.
        if (!NextMethodStep())
            return;
        FContext.Machine->SendSettings();
        Notify(QStringLiteral("<Experiment,Next Method Step>"));
    }
    rearm();
}

// ---------------------------------------------------------------- start conditions

bool TSequencer::CheckStartConditions()
{
    // Once the protocol has started the conditions are not looked at again; a later change of
    // vacuum or temperature doesn't bring back the wait.
    if (FState.ProtocolStarted)
        return true;
    TVacuumSystem *vs = FContext.Machine->VacuumSystem;
    // An idle laser doesn't hold up the start, though it isn't stable: DelayOver wakes it in time
    // for the first scan. The wait for zero speed and the forced wait after it do hold it up.
    if (FState.WaitingForZeroRpm || FState.ForcedWaitActive || (!FContext.LaserStable() && !LaserIdle(FContext)))
        return false;

    // Quick start is for a method that waits for neither vacuum nor temperature; the vacuum
    // reading must still be 100 or less.
    const auto quickStart = [&] {
        return !vs->bWaitVacuum && vs->GetVacuum() <= 100 && !FState.WaitForTemp;
    };
    // Starts a pump-down when one is needed; true then.
    const auto pumpDown = [&] {
        if (!vs->bPumpDown && !vs->bVacuumOK) {
            FContext.Machine->StartPumpDown();
            return true;
        }
        return false;
    };

    // The order of the two checks depends on the rotor. One already spinning may start at once and
    // has a pump-down started only if it can't; one at rest gets the pump-down first, and that
    // tick answers false.
    if (FContext.Machine->bRotorSpinning) {
        if (quickStart())
            return true;
        if (pumpDown())
            return false;
    } else {
        if (pumpDown())
            return false;
        if (quickStart()) {
            FState.ProtocolStartTime = Now();
            // With an idle laser the speed is not set here. DelayOver sets it on a later tick,
            // when it finds that the requested speed differs from the step's.
            if (FContext.LaserStable()) {
                FContext.Machine->SetSpeed(FState.StepSpeed);
                FRun.ShowRequestedSpeed();
            }
            return true;
        }
        if (FContext.Machine->TemperatureSystem->bTemperatureOK && vs->bVacuumOK && FContext.LaserStable()) {
            FState.ProtocolStartTime = Now();
            return true;
        }
    }
    // This last test also serves a rotor at rest whose laser is idle: the check above asks for a
    // stable laser, this one doesn't.
    return FContext.Machine->TemperatureSystem->bTemperatureOK && vs->bVacuumOK;
}

// ---------------------------------------------------------------- step set-up

bool TSequencer::NextMethodStep(bool resumed)
{
    // Polling waits while the step is set up; inside a command's pause it
    // waits for that pause.
    FRun.DriveWatch()->PausePolling();
    FScanTimer->stop();
    const int index = FContext.Steps->Current;
    const int number = index + 1;
    // Every return from here on has to call this, or the polling pause begun above is never ended.
    // On a fault it comes after AbortRun, so the end of the run is still inside the pause.
    const auto reenablePolling = [this] { FRun.DriveWatch()->EndPollingPause(); };

    // The method's start is told once: a resumed first step only sets
    // itself up again.
    if (index == FirstAllowedStep(FContext) && !resumed) {
        const QString method = QStringLiteral("Using method: ") + FContext.XLMethod->MethodName;
        FContext.Notes->AddNote(method, TNotes::MethodNote);
        Notify(QStringLiteral("<Experiment,Using Method,") + method + QStringLiteral(">"));
        FContext.Notes->AddNote(QStringLiteral("Using Setup: ")
                                    + (FContext.TheRotorData ? FContext.TheRotorData->Description : QString()),
                                TNotes::SetupNote);
        AddEvent(FContext, RunEvent::MethodStarted);
    }

    const int speed = FContext.Steps->CurrentRotorSpeed();
    QString line = QStringLiteral("Method step: ") + QString::number(number) + QStringLiteral(" Rpm: ") +
                   QString::number(speed);
    // Nothing the drive can't do reaches it: a step at fault (a method
    // edited since the start) ends the run, and so does a method none of
    // whose steps the rotor allows.
    const QString fault =
        index < FContext.Steps->Count ? FContext.Steps->StepFault(index) : FContext.Steps->MethodFault();
    // A speed of -1 means that none could be read for the step. The message goes from the general
    // case to the particular: no steps at all, no speed, a fault of this step, and last a fault of
    // the method when the index lies past its steps.
    if (speed == -1 || !fault.isEmpty()) {
        QString error;
        if (FContext.Steps->Count == 0)
            error = QStringLiteral("Method ") + FContext.XLMethod->MethodName + QStringLiteral(" has no steps");
        else if (fault.isEmpty())
            error = QStringLiteral("Could not set rotor speed for Method step: ") + QString::number(number);
        else if (index < FContext.Steps->Count)
            error = QStringLiteral("Method step: ") + QString::number(number) + QStringLiteral(" can't run: ") + fault;
        else
            error = QStringLiteral("Method ") + FContext.XLMethod->MethodName + QStringLiteral(" can't run: ") + fault;
        AddError(error);
        AbortRun(error);
        reenablePolling();
        return false;
    }
    // RequestedSpeed is still the previous step's here, so the event is logged only for a real
    // change. The new speed goes to the drive later, when DelayOver compares the two.
    if (QString::number(speed) != FContext.Machine->RequestedSpeed)
        AddEvent(FContext, RunEvent::RotorSpeedChanged);
    FState.StepSpeed = speed;
    if (TestingMode()) {
        FRun.DriveWatch()->UpdateStatus();
        FRun.DriveWatch()->ShowVacuum();
    }

    // With an override the operator's temperature stays in force: the step's own is not read, and
    // its wait for temperature is not set.
    if (FState.TemperatureOverride) {
        line += QStringLiteral(" Override Temp: ") + FContext.Machine->RequestedTemperature;
    } else {
        const int temperature = FContext.Steps->CurrentTemperature();
        line += QStringLiteral(" Temp: ") + QString::number(temperature);
        if (temperature == -1) {
            const QString error = QStringLiteral("Could not set temperature for Method step: ") + QString::number(number);
            AddError(error);
            AbortRun(error);
            reenablePolling();
            return false;
        }
        FContext.Machine->RequestedTemperature = QString::number(temperature);
        // Whole degrees compared as numbers: a text test reads 4.2 C as a
        // change from 4 C and 19.9 C as one from 20 C.
        if (qRound(FContext.Machine->GetActualTemperature()) != temperature) {
            FContext.Machine->UpdateTemperature();
            FContext.Machine->TemperatureSystem->bTemperatureOK = false;
            FState.WaitForTemp = FContext.XLMethod->WaitForTemp;
            FState.TempEquilibrating = false;
            FState.TempEquilibrated = false;
            AddEvent(FContext, RunEvent::TemperatureChanged);
        }
        FRun.ShowRequestedTemperature();
    }

    // Provisional: DelayOver moves this time forward on each tick until the rotor is at speed, so
    // the delay doesn't include the acceleration.
    FState.StepStartTime = Now();
    FState.StepDelayPending = true;
    FState.WaitingBetweenScans = false;
    FState.StepFinished = false;
    FState.ScanDone = false;
    FState.ScanCount = 0;
    FState.FirstScanTime = -1.0; // this step's first scan is still to come

    FContext.Notes->AddNote(line, TNotes::MethodNote);
    Notify(QStringLiteral("<Experiment,Method Step,") + line + QStringLiteral(">"));
    reenablePolling();

    const Stepper *positioner = FContext.SteppingMotors ? FContext.SteppingMotors->FloPositioner() : nullptr;
    const int step = positioner ? int(positioner->GetStepSize()) : 0;
    // The positioner's step size serves as the tick length in milliseconds when it is above 10: 11
    // gives 11 ms, while 10, or no positioner, gives 20 ms.
    FScanTimer->setInterval(step > 10 ? step : 20);
    FScanTimer->start();
    return true;
}

void TSequencer::AbortRun(const QString &reason)
{
    // The ending closes the sentence, so a reason is passed without its own full stop.
    EndRun(TRunEnd::Aborted, reason + QStringLiteral(". Protocol aborted."));
}

// ---------------------------------------------------------------- delay and interval

bool TSequencer::DelayOver()
{
    // Starts the delay over. As long as one of the checks below fails, each tick comes through
    // here, so the full delay is counted from the moment all of them hold.
    const auto restart = [this] {
        FState.StepStartTime = Now();
        FState.DelayShown = true;
        FState.StepDelayPending = true;
        FState.WaitingBetweenScans = true;
    };
    // This is where a step's speed reaches the drive. RequestedSpeed is text, so it is turned into
    // a number for the comparison.
    if (XLData::TextToInt(FContext.Machine->RequestedSpeed) != FState.StepSpeed) {
        FContext.Machine->SetSpeed(FState.StepSpeed);
        FRun.ShowRequestedSpeed();
        restart();
        return false;
    }
    // The angle is determined before the delay is counted, so the time it takes isn't lost from
    // the delay. An idle laser puts it off to IntervalOver, which runs with a stable laser.
    if ((MagnetAngleNeeded(FContext.Machine->RequestedSpeed) && HasCalibrationCell(FContext) && !LaserIdle(FContext))
        || (FContext.MagnetAngle && FContext.MagnetAngle->bBusy)) {
        // MagnetAngle is set here, since both sides of the condition need it. A determination
        // under way is waited for, not started again.
        if (!FContext.MagnetAngle->bBusy)
            StartMagnetAngle();
        restart();
        return false;
    }
    if (!FRun.IsAtSpeed(FState.StepSpeed)) {
        restart();
        return false;
    }
    // The fraction is cut off, so a delay of 60 counts as over once more than 59 has passed: at
    // 59.4 the 0.6 left becomes 0.
    const double remaining = std::trunc(FContext.Steps->CurrentDelay() - (Now() - FState.StepStartTime));
    // The laser is woken ahead of time by its warm-up, so that it can be stable when the delay
    // ends. If it isn't, the delay is held at its end until it is.
    if (remaining <= WarmupTime(FContext))
        WakeLaser(FContext);
    if (remaining <= 0 && FContext.LaserStable()) {
        FState.StepDelayPending = false;
        FState.DelayShown = false;
        FState.WaitingBetweenScans = true;
        FDisplay->HideDelayClip();
        // Sets the interval as already elapsed, so the first scan follows the delay directly. With
        // an interval of 300 the start lies 301 back, and IntervalOver finds -1 remaining.
        FState.ScanStartTime = Now() - FContext.Steps->CurrentInterval() - 1;
        return true;
    }
    FState.DelayShown = true;
    FState.StepDelayPending = true;
    FState.WaitingBetweenScans = true;
    return false;
}

bool TSequencer::IntervalOver()
{
    const double remaining = std::trunc(FContext.Steps->CurrentInterval() - (Now() - FState.ScanStartTime));
    if (remaining <= WarmupTime(FContext))
        WakeLaser(FContext);
    // Keeps the wait going and always answers false, so that callers can return its result
    // directly.
    const auto wait = [this] {
        FState.WaitShown = true;
        FState.WaitingBetweenScans = true;
        FRun.ShowWait();
        return false;
    };
    if (remaining > 0 || !FContext.LaserStable())
        return wait();
    // The speed may have drifted from the one the angle was found at, so the angle is checked
    // again before each scan. No test for an idle laser is needed: an unstable one has already
    // returned above.
    if ((MagnetAngleNeeded(FContext.Machine->RequestedSpeed) && HasCalibrationCell(FContext))
        || (FContext.MagnetAngle && FContext.MagnetAngle->bBusy)) {
        if (!FContext.MagnetAngle->bBusy)
            StartMagnetAngle();
        return wait();
    }
    FState.WaitingBetweenScans = false;
    FState.WaitShown = false;
    FDisplay->HideDelayClip();
    FRun.ShowWait();
    FRun.UpdateControls();
    // Without cells to scan the step ends with its delay: no scan, no notice.
    if (FState.TakeScans && FContext.FluorescenceSystem()) {
        if (!FContext.FluorescenceSystem()->StartScan()) {
            const QString reason = FContext.FluorescenceSystem()->PassFailed()
                                       ? FContext.FluorescenceSystem()->PassFailureText()
                                       : QStringLiteral("Fluorescence scan could not start");
            // AbortRun has cleared the run's state by now, so the answer is false: a true would
            // let the tick go on to the scan.
            AbortRun(reason);
            return false;
        }
        FRun.ResetScanDisplay();
        AddEvent(FContext, RunEvent::ScanStarted);
        Notify(QStringLiteral("<Experiment,Start Taking Data>"));
    }
    // Taken once for a step, at its first scan; a step that runs for a length of time is measured
    // from here.
    if (FState.ScanCount == 0)
        FState.FirstScanTime = Now();
    return true;
}

// ---------------------------------------------------------------- scans

void TSequencer::TakeScanCycle()
{
    TFluorescenceSystem *fs = FContext.FluorescenceSystem();
    // During the carriage's return nothing is decided; the tick is re-armed and looks again.
    if (!fs || FState.StepFinished || fs->bCarriageReturn)
        return;
    if (TFloLaser *laser = FContext.Laser())
        laser->ResetIdleTime();
    if (fs->bScanning) {
        FState.StepFinished = false;
        FState.ScanDone = false;
        FRun.ShowScanProgress();
        return;
    }
    // Going on would keep every later scan in memory only.
    if (!fs->UnsavedFiles().isEmpty()) {
        // This stands ahead of the completion check, so a scan whose files are unsaved is not
        // counted before the pause.
        PauseForUnsavedFiles();
        return;
    }
    if (fs->bAllGainsDone) {
        FDisplay->ClearScanDisplay();
        fs->ResetCells();
        ++FState.ScanCount;
        AddEvent(FContext, RunEvent::ScanComplete);
        FRun.ShowStepDisplay(false); // the scans completed, as they are
        // Zero or more is a number of scans, a negative value a length of time. With 3 the step
        // ends when ScanCount reaches 3; with -600 it ends at the first completed scan at least
        // 600 after FirstScanTime, so it can run over by part of a scan. With 0 one scan is still
        // taken.
        const int repetitions = FContext.Steps->CurrentRepetitions();
        bool finished;
        if (repetitions >= 0) {
            finished = repetitions <= FState.ScanCount;
        } else {
            finished = -repetitions <= Now() - FState.FirstScanTime;
        }
        FState.ScanDone = true;
        FState.StepFinished = finished;
        if (finished) {
            // The step display was brought up to date above with the full count, before it is
            // cleared here.
            FState.ScanCount = 0;
            if (repetitions < 0)
                FState.FirstScanTime = -1.0;
        }
        return;
    }
    // Between two passes of a scan.
    if (!fs->BeginScan()) {
        AbortRun(fs->PassFailed() ? fs->PassFailureText() : QStringLiteral("Fluorescence scan could not go on"));
        return;
    }
    FRun.ResetScanDisplay();
    AddEvent(FContext, RunEvent::ScanStarted);
}

void TSequencer::PauseForUnsavedFiles()
{
    // The pause comes before the message, so the method already stands still while the operator
    // reads it. Back in the tick, the run is no longer active and the timer stays off.
    FRun.PauseMethod();
    // The note is short enough for its field; the message names the files.
    FContext.Notes->AddNote(
        QStringLiteral("Scan data files could not be written (") + FContext.FluorescenceSystem()->UnsavedReason()
            + QStringLiteral("): the method is paused; the scans are kept and written when it resumes."),
        TNotes::GeneralNote);
    TPrompt::Current().Message(TPrompt::Warning, QStringLiteral("Scan data not saved"),
                               QStringLiteral("Scan data files could not be written ") + UnsavedFilesText(FContext)
                                   + QStringLiteral(". The method is paused; the scans are kept and written when it "
                                                    "resumes. Make room in the data folder or make it writable, then "
                                                    "press Resume."));
}

bool TSequencer::WriteKeptScanFiles()
{
    // True also when there was nothing to write. False tells the caller that the method has to
    // stay paused, and the operator has been told why.
    if (!FContext.FluorescenceSystem() || FContext.FluorescenceSystem()->WriteUnsavedFiles())
        return true;
    FContext.Notes->AddNote(QStringLiteral("Scan data files still can't be written (")
                                + FContext.FluorescenceSystem()->UnsavedReason()
                                + QStringLiteral("): the method stays paused."),
                            TNotes::GeneralNote);
    TPrompt::Current().Message(
        TPrompt::Warning, QStringLiteral("Scan data not saved"),
        QStringLiteral("Scan data files still can't be written ") + UnsavedFilesText(FContext)
            + QStringLiteral(". The method stays paused. Make room in the data folder or make it "
                             "writable, then press Resume."));
    return false;
}

// ---------------------------------------------------------------- end of the protocol

void TSequencer::EndRun(TRunEnd end, const QString &note)
{
    // Polling comes back at the end, after the pause of a command that ended
    // the run, and not ahead of the start-up.
    TPollingPause pause(FRun.DriveWatch(), *this, TPollingPause::Polling);
    // Both timers go first, so that neither a tick nor the end of a forced wait can set up a step
    // while the run is being ended.
    FScanTimer->stop();
    FForcedWaitTimer->stop();
    FState.ForcedWaitActive = false;
    // A completed protocol has no scan under way; the other ends can come in the middle of one,
    // which is stopped here.
    if (end != TRunEnd::Complete && FContext.FluorescenceSystem())
        FContext.FluorescenceSystem()->Stop();

    // What ended the run is told while its experiment is the current one.
    switch (end) {
    case TRunEnd::Complete:
        // Logged only while the run isn't marked as done; the flag is set further down, so this
        // check has to come before it.
        if (!FState.ExperimentDone)
            AddEvent(FContext, RunEvent::ProtocolComplete);
        break;
    case TRunEnd::Stopped:
        FContext.Notes->AddNote(QStringLiteral("Method stopped. ") + FContext.Machine->StatusLine(),
                                TNotes::GeneralNote);
        FState.MethodStopped = true;
        break;
    case TRunEnd::DriveStopped: // the drive's stop has noted itself
        FState.MethodStopped = true;
        break;
    case TRunEnd::Aborted:
        // The note is used for an aborted run only; the other ends ignore what is passed.
        FContext.Notes->AddNote(note, TNotes::GeneralNote);
        FState.ProtocolAborted = true;
        break;
    }

    // The flags change before ProtocolDone, so what is called from there, such as the drive's
    // stop, no longer meets a run going on.
    FRun.SetRunFlags(
        {.ExperimentStarted = false, .ExperimentPaused = false, .ExperimentDone = true, .ProtocolStarted = false});
    FState.StepDelayPending = false;
    FState.WaitingBetweenScans = false;
    FState.DelayShown = false;
    FState.WaitShown = false;
    FDisplay->HideDelayClip();
    FDisplay->HideRunBanner();
    FRun.UpdateControls();
    FDisplay->ClearScanDisplay();
    FDisplay->ShowProgramStatus(QString());
    FDisplay->EnableRunButtons(true, true);
    // Has to be last: it replaces the current experiment, and the notes and events above belong to
    // the one that ended.
    ProtocolDone(end);
}

void TSequencer::ProtocolDone(TRunEnd end)
{
    if (FContext.OpticalSystems)
        FContext.OpticalSystems->PMTOff();
    // A run stopped while scans wait to be written tries them once more; the
    // notes and the report name those still unsaved.
    WriteUnsavedScanFiles(FContext);

    // Nothing here may keep the drive stop, the new experiment record or the
    // polling from happening: a failed save is logged and the end goes on.
    SaveExperimentReport();
    // A drive whose own stop ended the run is not stopped a second time.
    if (FContext.XLMethod->ShutDownAtEnd && end != TRunEnd::DriveStopped)
        FRun.StopDrive();
    FContext.Notes->AddNote(QStringLiteral("Protocol done ") + FContext.Machine->StatusLine(), TNotes::GeneralNote);
    FDisplay->ClearScanDisplay();
    FContext.Machine->SendSettings();

    // What happened in this run is filed under this run's experiment before
    // the next one is made.
    FContext.Notes->WriteDB();
    FContext.RunLog->WriteDB();

    FDisplay->ShowProgramStatus(QStringLiteral("Initialize a new experiment"));
    // The number is read before StartForUser changes the current experiment and is set again after
    // it, so that the finished run can still be found from the new one.
    const int32_t finished = FContext.Experiment->GetExperimentID();
    FContext.Experiment->StartForUser();
    FContext.Experiment->FinishedExperimentID = finished;
    FRun.DriveWatch()->ApplyMethodSettings();
    FContext.Steps->ReadCurrentMethod();
    if (FContext.FluorescenceSystem())
        FContext.FluorescenceSystem()->PassNumber = 1;
    FDisplay->ShowProgramStatus(QString());
    FDisplay->ShowProgramStatus(QStringLiteral("Set up the new experiment"));
    FRun.SetupExperiment();
    FDisplay->ShowProgramStatus(Blank);

    FDisplay->ShowEndBanner(FRun.Banner());
    FRun.UpdateRunButtons();
}

void TSequencer::SaveExperimentReport()
{
    if (!FContext.Experiment)
        return;
    // The check comes first because it may change the path, which is then shown and used for the
    // report.
    FContext.Experiment->CheckDataPath();
    FRun.ShowDataPath();
    // The report is composed from the records: what the run buffered goes
    // there first, or its notes would miss the report.
    FContext.Notes->WriteDB();
    FContext.RunLog->WriteDB();
    // The report is composed afresh from the records ("Report.rtf", or
    // "1_Report.rtf" ... when taken); an open report window is left as it is.
    if (!TExptReportFrm::SaveExperimentReport(FContext.Experiment->GetExperimentID(), FContext.MonitorForm))
        AddError(QStringLiteral("Could not save the experiment report in ") + FContext.Experiment->GetDataPath());
}

// ---------------------------------------------------------------- forced wait and single scan

void TSequencer::ForcedWaitTimerTimer()
{
    // Cleared before the step is set up, as CheckStartConditions refuses a start while it is true.
    FState.ForcedWaitActive = false;
    FForcedWaitTimer->stop();
    // A step that can't be set up has ended the run, so the scan timer stays off.
    if (NextMethodStep())
        FScanTimer->start();
}

void TSequencer::SetForcedWait(int ms)
{
    // Only sets the length of the wait; it begins in ZeroSpeedReached.
    FForcedWaitTimer->setInterval(ms);
}

bool TSequencer::ForcedWaitRunning() const
{
    return FForcedWaitTimer->isActive();
}

void TSequencer::EndForcedWait()
{
    // ForcedWaitActive is left as it is when the timer isn't running, so a wait that is set but
    // hasn't begun isn't cancelled here.
    if (FForcedWaitTimer->isActive()) {
        FForcedWaitTimer->stop();
        FState.ForcedWaitActive = false;
    }
}

// Turns the wait for zero speed into the forced wait. ForcedWaitActive is not set here: it has to
// be true already if CheckStartConditions is to hold the start until the timer fires.
void TSequencer::ZeroSpeedReached()
{
    FContext.Machine->bRotorSpinning = false;
    FState.WaitingForZeroRpm = false;
    FForcedWaitTimer->start();
    FState.ForcedWaitStart = Now();
}

void TSequencer::StartSingleScan()
{
    FManualScanTimer->start();
}

void TSequencer::StopSingleScan()
{
    FManualScanTimer->stop();
}

bool TSequencer::SingleScanRunning() const
{
    return FManualScanTimer->isActive();
}

// Follows a single scan through its passes in the order TakeScanCycle uses, but without
// repetitions or a next step. The timer is started again only while there is more to wait for, so
// each way out without a start ends the scan.
void TSequencer::ManualScanTimerTimer()
{
    FManualScanTimer->stop();
    TFluorescenceSystem *fs = FContext.FluorescenceSystem();
    if (!fs)
        return;
    if (fs->bCarriageReturn) {
        FManualScanTimer->start();
        return;
    }
    if (fs->bScanning) {
        FState.StepFinished = false;
        FState.ScanDone = false;
        FRun.ShowScanProgress();
        FManualScanTimer->start();
        return;
    }
    // All passes are done: the scan is counted and logged as in a method, then the window and its
    // buttons go back to how they were without one.
    if (fs->bAllGainsDone) {
        FDisplay->ShowSingleScan(
            RunView::SingleScan(false, FContext.Experiment && FState.ExperimentStarted));
        FDisplay->ClearScanDisplay();
        fs->ResetCells();
        ++FState.ScanCount;
        AddEvent(FContext, RunEvent::ScanComplete);
        FState.ScanDone = true;
        FRun.ResetScanDisplay();
        FDisplay->HideRunBanner();
        FRun.UpdateControls();
        FRun.UpdateRunButtons();
        return;
    }
    if (!fs->BeginScan()) {
        // The single scan ends here instead of asking again on every tick.
        FContext.Notes->AddNote(fs->PassFailed() ? fs->PassFailureText()
                                                 : QStringLiteral("Fluorescence scan could not go on"),
                                TNotes::GeneralNote);
        FDisplay->ShowSingleScan(
            RunView::SingleScan(false, FContext.Experiment && FState.ExperimentStarted));
        FDisplay->ClearScanDisplay();
        FDisplay->HideRunBanner();
        FRun.UpdateControls();
        FRun.UpdateRunButtons();
        return;
    }
    // Another pass has begun, so the display starts afresh and the timer follows the new pass.
    FRun.ResetScanDisplay();
    AddEvent(FContext, RunEvent::ScanStarted);
    FManualScanTimer->start();
}

// ---------------------------------------------------------------- magnet angle

bool TSequencer::MagnetAngleNeeded(const QString &requestedSpeed)
{
    if (!FContext.MagnetAngle || !FContext.Machine || !FContext.TheRotorTiming)
        return false;
    const int requested = XLData::TextToInt(requestedSpeed);
    // A known angle holds within 500 rpm of the speed it was found at: found at 3000, it serves up
    // to 3500 and is determined again at 3501.
    const bool known = FContext.MagnetAngle->bAngleChecked
                       && std::abs(FContext.Machine->GetActualSpeed() - FContext.MagnetAngle->StartRpm) <= 500;
    // The rotor has to have arrived, within 100 of the requested speed and turning at 1000 or
    // more, and the laser input has to be locked. After a failure the answer stays false while
    // bAngleFailed is set, so a tick doesn't try over and over.
    return !known && !FContext.MagnetAngle->bAngleFailed && !FContext.MagnetAngle->bBusy
           && FContext.TheRotorTiming->NearRpm(requested, 100) && FContext.Machine->GetActualSpeed() >= 1000
           && FContext.Laser() && FContext.Laser()->LockedInput && !FContext.Machine->bStopping
           && requestedSpeed != QLatin1String("0");
}

// MagnetAngle must not be null here; the callers have made sure of it through their conditions.
// Polling is held back until this method returns.
void TSequencer::StartMagnetAngle()
{
    if (TFloLaser *laser = FContext.Laser())
        laser->ResetIdleTime();
    TPollingPause pause(FRun.DriveWatch(), *this, TPollingPause::Polling);
    FRun.ShowMagnetAngleLamp(QStringLiteral("yellow"));
    FContext.MagnetAngle->DetermineMagnetAngle();
    FRun.UpdateControls();
}

// Called through DeterminationFailed, so it handles a failed determination and not, as the name
// suggests, each one that ends.
void TSequencer::MagnetAngleDone()
{
    FRun.ShowMagnetAngleLamp(QStringLiteral("red"));
    if (FContext.MagnetAngle)
        FContext.MagnetAngle->bAngleChecked = false;
    // Only a run going on is paused and noted; a failure outside a run just shows in the lamp and
    // the controls.
    if (FContext.Experiment && FState.IsActive()) {
        FRun.PauseMethod();
        FContext.Notes->AddNote(QStringLiteral("The magnet angle could not be determined: the method is paused. Resume "
                                               "determines it again; Stop ends the run."),
                                TNotes::GeneralNote);
    }
    FRun.UpdateBanner();
    FRun.DriveWatch()->UpdateStatus();
    FRun.UpdateControls();
    FRun.DriveWatch()->RestartPolling();
}

void TSequencer::CheckMagnetAngle()
{
    if (!FContext.MagnetAngle || !FContext.Experiment || !FContext.Machine)
        return;
    // A paused method counts as not running. While one runs, DelayOver and IntervalOver look after
    // the angle, so nothing is started here that could disturb their scans.
    const bool running = FState.ExperimentStarted && !FState.ExperimentPaused;
    if (!running && FContext.Machine->bPowerOn && FContext.Machine->bRotorSpinning && FContext.LaserStable()
        && FContext.MagnetAngle->FindCalibrationCell() >= 0 && !FContext.MagnetAngle->bBusy) {
        if (MagnetAngleNeeded(FContext.Machine->RequestedSpeed)) {
            StartMagnetAngle();
        } else if (FContext.MagnetAngle->bAngleChanged) {
            FRun.UpdateControls();
            // Cleared once the controls have been updated, so that one change leads to one update
            // and not to one on each call.
            FContext.MagnetAngle->bAngleChanged = false;
        }
    }
}
