/*
 * Carries out the operator's run commands: starting, pausing, resuming and stopping a method,
 * starting and stopping the drive, and the single scan. The Start and Stop handlers hold the
 * polling and the scan with a TPollingPause, ask their questions, change the run state and then
 * decide whether scanning goes on. Stepping through the method belongs to the sequencer; the code
 * here chooses where it begins and hands it the end of a run. Flags change through SetRunFlags and
 * the waits directly in FState, and several steps read a value just before another step clears it,
 * so their order has to be kept.
 */
#include "run/Runcommands.h"

#include "acquisition/Cellgraphs.h"
#include "acquisition/Flolaser.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/RunState.h"
#include "core/RunEvents.h"
#include "core/SystemNumbers.h"
#include "core/Utility.h"
#include "instrument/Fxldata.h"
#include "instrument/Machine.h"
#include "instrument/Signalsimulator.h"
#include "instrument/Steppingmotors.h"
#include "run/MachineWatch.h"
#include "run/PollingPause.h"
#include "run/RunContext.h"
#include "run/RunDisplay.h"
#include "run/RunHelpers.h"
#include "run/RunQuestions.h"
#include "run/RunView.h"
#include "run/Sequencer.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"
#include "setup/Runlog.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTimer>
#include <cerrno>
#include <sys/stat.h>

using RunHelpers::Now;

namespace {
// Why a folder that should have been made is missing: each missing level is
// made in turn, so that the system says why one of them can't be.
QString MissingFolderReason(const QString &folder)
{
    // This does more than explain: it makes the missing levels as it goes and stops at the first
    // that fails, so the folder may exist when it returns.
    const QStringList parts = QDir::cleanPath(QDir(folder).absolutePath()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        if (QFileInfo(path).isDir())
            continue;
        // EEXIST is let pass, since the level may have appeared after the check. If a plain file
        // is in the way, the mkdir of the next level fails, or the last line answers ENOTDIR.
        if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0 && errno != EEXIST)
            return qt_error_string(errno);
    }
    // An empty answer means that the folder is there after all, and MethodCanStart goes on to try
    // writing in it.
    return QFileInfo(folder).isDir() ? QString() : qt_error_string(ENOTDIR);
}

void ResetLaserIdleTime(const TRunContext &context)
{
    if (TFloLaser *laser = context.Laser())
        laser->ResetIdleTime();
}

void AddEvent(const TRunContext &context, int code)
{
    if (context.RunLog)
        context.RunLog->Add(code);
}

void Note(const TRunContext &context, const QString &text)
{
    context.Notes->AddNote(text, TNotes::GeneralNote);
}

// What keeps a paused method from resuming, with the values read: one clause
// per condition that does not hold; empty when all hold.
QString ResumeRefusal(const TRunContext &context, const TRunState &state)
{
    QStringList reasons;
    if (!state.ExperimentStarted)
        reasons << QStringLiteral("the experiment has not been started");
    if (!context.Machine->bRotorSpinning)
        reasons << QStringLiteral("the rotor is not spinning");
    if (state.WaitingForZeroRpm)
        reasons << QStringLiteral("the rotor is being brought to rest for the zero-speed wait");
    const TTemperatureSystem *ts = context.Machine->TemperatureSystem;
    if (!ts->bTemperatureOK) {
        const QString requested = QString::number(context.Machine->GetRequestedTemperature(), 'f', 1);
        // bTemperatureOK is the settled state and IsTemperatureOK the present reading against the
        // tolerance. The flag off with the reading in tolerance therefore means that the
        // temperature is still settling.
        if (!ts->IsTemperatureOK())
            reasons << QStringLiteral(
                           "the temperature is %1 C, outside the tolerance of %2 C around the requested %3 C")
                           .arg(QString::number(context.Machine->GetActualTemperature(), 'f', 1),
                                QString::number(ts->Tolerance, 'f', 1), requested);
        else
            reasons << QStringLiteral("the temperature has reached the requested %1 C but is still settling").arg(requested);
    }
    if (!context.Machine->VacuumSystem->bVacuumOK)
        reasons << QStringLiteral("the vacuum is not ready (reading: %1)").arg(context.Machine->VacuumText);
    if (!context.LaserStable())
        reasons << QStringLiteral("the laser light is not stable yet");
    if (reasons.isEmpty())
        return QString();
    return QStringLiteral("The method can't be resumed: ") + reasons.join(QStringLiteral("; ")) + QLatin1Char('.');
}
}

TRunCommands::TRunCommands(const TRunContext &context, TRunState &state, TRunDisplay *display,
                           TRunQuestions *questions, TSequencer &sequencer, TRun &run)
    : FContext(context), FState(state), FDisplay(display), FQuestions(questions), FSequencer(sequencer), FRun(run)
{
}

template <class TAsk>
auto TRunCommands::AskRunQuestion(TAsk ask)
{
    // The wait covers just the question: the answer is made before this local object is destroyed,
    // and the displays' wait ends as the function returns.
    const TQuestionWait wait(FRun.DriveWatch());
    return ask(*FQuestions);
}

// ---------------------------------------------------------------- Start

void TRunCommands::StartBtnClick()
{
    ResetLaserIdleTime(FContext);
    QString note;
    TPollingPause pause(FRun.DriveWatch(), FSequencer, TPollingPause::PollingAndScan);
    FRun.UpdateBanner();

    bool runSequencer = false;
    // The polling is held meanwhile; the drive's displays are not.
    const TStartChoice choice = AskRunQuestion([](TRunQuestions &q) { return q.AskStart(); });
    if (choice.Accepted) {
        // An experiment is not started without the rotor: with "Start machine" unticked the
        // handler returns here, even when the experiment is ticked.
        if (!choice.StartRotor) {
            FRun.UpdateBanner();
            FRun.DriveWatch()->UpdateStatus();
            return;
        }
        if (choice.StartExperiment) {
            // The title as the operator left it in the dialog.
            if (const QString &title = choice.Title; !title.isEmpty() && title != FContext.Experiment->GetName()) {
                FContext.Experiment->SetName(title);
                FContext.Experiment->UpdateRecord(FContext.Experiment->GetExperimentID());
            }
            // A run that has ended can't be resumed. Clearing the pause sends it through the fresh
            // start below, from the first step.
            if (FState.ExperimentDone) {
                TRunFlags flags = FState;
                flags.ExperimentPaused = false;
                FRun.SetRunFlags(flags);
                FContext.Steps->Current = 0;
            }
            if (!FState.ExperimentPaused) {
                // A method that can't run is refused before anything reaches the drive.
                if (!MethodCanStart()) {
                    FRun.DriveWatch()->UpdateStatus();
                    FRun.UpdateBanner();
                    return;
                }
                // Read before PrepareMethodStart moves to the first step, so that it tells whether
                // the rotor was turning when Start was pressed. Both the zero-speed question and
                // the note depend on it.
                const bool spinning = FContext.Machine->bRotorSpinning;
                if (PrepareMethodStart()) {
                    if (spinning)
                        ZeroSpeedCheck();
                    note = (spinning ? QStringLiteral("Method started, rotor already spinning. ")
                                     : QStringLiteral("Method started. "))
                           + FContext.Machine->StatusLine();
                }
            } else {
                ResumeOrRestart();
            }
            // From here the run's state decides whether the scan goes on, not whether one was
            // going on before. A forced wait keeps the sequencer off even though the run is
            // active.
            runSequencer = true;
            if (FState.IsActive())
                FDisplay->ShowRunBanner(FRun.Banner());
        } else {
            // Starting the rotor alone keeps the speed it has, or 0 at rest, so a speed requested
            // earlier is not taken up.
            FContext.Machine->RequestedSpeed =
                FContext.Machine->bRotorSpinning ? FContext.Machine->Actual->GetSpeed() : QStringLiteral("0");
        }
        MachineStarted();
    }
    FRun.DriveWatch()->UpdateStatus();
    if (!note.isEmpty())
        Note(FContext, note);
    // A method that could not start (or a resume that ended the run) leaves
    // the sequencer off.
    pause.RestoreScan(runSequencer ? FState.IsActive() && !FState.ForcedWaitActive : pause.WasScanning());
    FRun.UpdateBanner();
}

// The experiment's data path must be settled before this is called; both callers run
// VerifyDataPath first. The old scan list is cleared before the graphs are loaded again.
void TRunCommands::NewRunFolder()
{
    // The scans counted and drawn are those of the run's own folder.
    if (FContext.TheRotorData)
        FContext.TheRotorData->ClearScanFiles();
    ReloadDataGraphs(FContext.DataGraphs);
    FRun.ShowDataPath();
}

// Sets the records and the state for a fresh run and moves to its first step. It expects
// MethodCanStart to have passed. On false the flags have already been changed, so the caller has
// to read FState to learn whether a run is active.
bool TRunCommands::PrepareMethodStart()
{
    FContext.XLMethod->UpdateLastUsed();
    if (FContext.TheRotorData)
        FContext.TheRotorData->UpdateLastUsed();
    FContext.Machine->bStopping = false;
    // The cells are set up before TakeScans is worked out, as that reads bNothingToScan.
    if (FContext.FluorescenceSystem())
        FContext.FluorescenceSystem()->SetupCells();
    // With TakeScans false the start still goes ahead: the method runs its steps without scans.
    FState.TakeScans = FContext.Options->HasFluorescence && FContext.FluorescenceSystem()
                      && !FContext.FluorescenceSystem()->bNothingToScan;
    FRun.SetRunFlags(
        {.ExperimentStarted = true, .ExperimentPaused = false, .ExperimentDone = false, .ProtocolStarted = false});
    // RunView::Banner words the end of a run from these two, so a value left from the last run
    // would misname how this one ended.
    FState.MethodStopped = false;
    FState.ProtocolAborted = false;
    FRun.DriveWatch()->ApplyMethodSettings();
    FState.StepDelayPending = true;
    FState.WaitingBetweenScans = false;
    // The first step that this rotor may run (too fast ones are skipped).
    FContext.Steps->FirstStep();
    if (!FSequencer.NextMethodStep())
        return false;
    FRun.ShowDataPath();
    FRun.ShowStepDisplay(false); // the new run's step, none of its scans done
    return true;
}

QString TRunCommands::MethodStartFault() const
{
    // Shared by StartRefusal, which only reports, and MethodCanStart, which shows the fault, so
    // that both judge a method alike. An empty text means that no fault was found.
    if (FContext.Steps->Count <= 0)
        return QStringLiteral("The method \"") + FContext.XLMethod->MethodName
               + QStringLiteral("\" has no steps. Add a step to it, or choose another method, before starting.");
    // Every step against the drive's and the rotor's limits, before the drive
    // is asked for anything.
    if (const QString fault = FContext.Steps->MethodFault(); !fault.isEmpty())
        return QStringLiteral("The method \"") + FContext.XLMethod->MethodName + QStringLiteral("\" can't run: ")
               + fault + QStringLiteral(". Correct the method, or choose another, before starting.");
    return QString();
}

QString TRunCommands::StartRefusal() const
{
    if (!FContext.Experiment || !FContext.Steps || !FContext.XLMethod || !FContext.Machine)
        return QString();
    // A paused experiment that is also done is judged as a fresh start, because StartBtnClick
    // clears its pause.
    if (FState.ExperimentPaused && !FState.ExperimentDone) {
        // As the resume decides it, before its dialog.
        const TMachine &machine = *FContext.Machine;
        // The same condition as canResume in ResumeOrRestart; a change to one has to be made in
        // the other, or the reason told here will not match what Start does.
        const bool canResume = FState.IsActive()
                               || (machine.bRotorSpinning && FState.ExperimentStarted
                                   && machine.VacuumSystem->bVacuumOK && machine.TemperatureSystem->bTemperatureOK
                                   && !FState.WaitingForZeroRpm);
        if (canResume || FState.ProtocolStarted)
            return QString();
        const QString reason = ResumeRefusal(FContext, FState);
        return reason.isEmpty() ? QStringLiteral("The method can't be resumed now.") : reason;
    }
    // The data folder is not tried here, since that check makes folders and clears the scan list.
    return MethodStartFault();
}

// Checks the method first and the folder second, so a faulty method makes no folder. Once the
// folder has been made, the scan list and graphs belong to it, even if the write test then fails.
bool TRunCommands::MethodCanStart()
{
    static const QString caption = QStringLiteral("Cannot start protocol!");
    if (const QString fault = MethodStartFault(); !fault.isEmpty()) {
        TPrompt::Error(fault, caption);
        return false;
    }
    // The run's own folder (dated, made now): a run whose files can't be
    // written there would lose every scan.
    FContext.Experiment->VerifyDataPath(false);
    NewRunFolder();
    const QString folder = FContext.Experiment->GetDataPath();
    QString reason;
    if (!QFileInfo(folder).isDir())
        reason = MissingFolderReason(folder);
    if (reason.isEmpty()) {
        // The test is a real write: QTemporaryFile puts a free name in place of the X's, and
        // removes the file when probe goes out of scope.
        QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".zev-XXXXXX")));
        if (!probe.open())
            reason = probe.errorString();
    }
    if (reason.isEmpty())
        return true;
    TPrompt::Error(QStringLiteral("The data folder ") + folder + QStringLiteral(" can't be written (") + reason
                       + QStringLiteral("). The method was not started: choose a data folder that can be written."),
                   caption);
    return false;
}

// Asked when a method starts or restarts with the rotor turning. Either the rotor is brought to
// rest for a forced wait, or it goes straight to the step's speed; in both cases the step's delay
// is still to come.
void TRunCommands::ZeroSpeedCheck()
{
    TPollingPause pause(FRun.DriveWatch(), FSequencer, TPollingPause::Polling);
    // The banner tells the run just started, not the one before it.
    FRun.UpdateBanner();
    // Taken before the question, so the note and the quick start below both go by the temperature
    // as it was when the operator was asked.
    const bool inSpec =
        FRun.DriveWatch()->CheckTemperatureSpec() && FContext.Machine->TemperatureSystem->IsTemperatureOK();
    QString note = inSpec ? QStringLiteral("Temperature OK ") : QStringLiteral("Temperature not OK ");
    const TZeroSpeedChoice choice = AskRunQuestion([](TRunQuestions &q) { return q.AskZeroSpeed(); });
    if (choice.Rest) {
        // These two flags hold the method back: StartBtnClick leaves the sequencer off during a
        // forced wait, and ResumeOrRestart does not enter the step while zero rpm is awaited.
        FState.ForcedWaitActive = true;
        FState.WaitingForZeroRpm = true;
        FState.StepDelayPending = true;
        FContext.Machine->RequestedSpeed = QStringLiteral("0");
        // The wait is at least one second: a choice of 0 gives 1000 ms and a ForcedWait of 1, and
        // 90 gives 90000 ms and 90. The sequencer takes milliseconds, the state seconds.
        const int ms = std::max(1000, choice.WaitSeconds * 1000);
        FSequencer.SetForcedWait(ms);
        FState.ForcedWait = ms / 1000;
        FState.ForcedWaitStart = Now();
        note += QStringLiteral("rotor speed set to 0, with wait of: ") + Utility::SecondsToHMS(ms / 1000);
    } else {
        FState.WaitingForZeroRpm = false;
        FState.StepDelayPending = true;
        FContext.Machine->RequestedSpeed = QString::number(FContext.Steps->CurrentRotorSpeed());
        note += QStringLiteral("go to rotor speed.");
        // Going on at speed with the temperature out of its tolerance: the
        // operator takes the temperature as it is (the manual start).
        if (!inSpec)
            FRun.TemperatureQuickStartClick();
    }
    Note(FContext, note);
    FRun.ShowRequestedSpeed();
}

// Returns false when kept scans can't be written, when the resume is refused, or when there is no
// step to go to. A refusal may leave the method paused or end it, so false alone doesn't tell
// which.
bool TRunCommands::ResumeOrRestart()
{
    // Scans a pass could not write go first, under their own names.
    if (!FSequencer.WriteKeptScanFiles()) {
        FRun.UpdateBanner();
        return false;
    }
    TVacuumSystem *vs = FContext.Machine->VacuumSystem;
    const bool canResume =
        FState.IsActive()
        || (FContext.Machine->bRotorSpinning && FState.ExperimentStarted && vs->bVacuumOK
            && FContext.Machine->TemperatureSystem->bTemperatureOK && !FState.WaitingForZeroRpm);
    // Two different tests meet here. CheckCanResume looks at the temperature, the vacuum and the
    // laser, and ends the run itself if one fails. When it passes, what stands in the way is the
    // rotor, the zero-speed wait or an experiment not started, and the method is left as it is.
    if (!canResume && !FState.ProtocolStarted) {
        // A refusal that leaves the method paused says why, as one that
        // ends it does.
        if (CheckCanResume())
            TPrompt::Current().Message(
                TPrompt::Information, QStringLiteral("Cannot start protocol!"),
                ResumeRefusal(FContext, FState)
                    + QStringLiteral(" The method stays paused: press 'Start' again when it can."));
        FRun.UpdateBanner();
        return false;
    }
    FRun.DriveWatch()->StopPolling();
    const bool restart =
        AskRunQuestion([](TRunQuestions &q) { return q.AskResumeOrRestart(); }) == TResumeChoice::Restart;
    FDisplay->ShowRunBanner(FRun.Banner());
    if (restart)
        RestartMethod();
    else
        ResumeMethod();
    // A restart goes back to the first step, so a turning rotor raises the same question as at a
    // fresh start; a resume skips it.
    if (FContext.Machine->bRotorSpinning && restart)
        ZeroSpeedCheck();
    // If the operator chose to rest the rotor, the step is not entered here: the forced wait comes
    // first.
    if (!FState.WaitingForZeroRpm && !FSequencer.ForcedWaitRunning()) {
        if (!FSequencer.NextMethodStep(!restart))
            return false;
        // The request is kept as text, so it is compared as a number, and a speed already
        // requested is not set again.
        if (XLData::TextToInt(FContext.Machine->RequestedSpeed) != FState.StepSpeed)
            FContext.Machine->SetSpeed(FState.StepSpeed);
        // Called with true for a resume and false for a restart. MethodCanStart also passes false
        // for a new run, and both then go through NewRunFolder.
        FContext.Experiment->VerifyDataPath(!restart);
        if (restart)
            NewRunFolder();
        else
            FRun.ShowDataPath();
        FState.StepDelayPending = true;
        FState.WaitingBetweenScans = false;
    }
    FRun.UpdateControls();
    FRun.UpdateRunButtons();
    if (canResume)
        FSequencer.StartSequencer();
    return true;
}

// Despite its name this also acts: if the temperature, the vacuum or the laser is not ready, it
// tells the operator and ends the paused run, so that Start begins a new one. Call it only where
// that is meant.
bool TRunCommands::CheckCanResume()
{
    const bool ready = FContext.Machine->TemperatureSystem->bTemperatureOK && FContext.Machine->VacuumSystem->bVacuumOK
                       && FContext.LaserStable();
    if (ready)
        return true;
    // The text is made while the flags still stand; once they were cleared, ResumeRefusal would
    // add that the experiment has not been started.
    TPrompt::Current().Message(TPrompt::Information, QStringLiteral("Cannot start protocol!"),
                               ResumeRefusal(FContext, FState)
                                   + QStringLiteral(" You will have to press 'Start' button and re-start Experiment."));
    FSequencer.StopSequencer();
    if (FContext.FluorescenceSystem())
        FContext.FluorescenceSystem()->Stop();
    FDisplay->HideDelayClip();
    FDisplay->HideRunBanner();
    FRun.UpdateControls();
    // ExperimentDone is carried over, as this is a refusal and not the completion of a run.
    FRun.SetRunFlags({.ExperimentStarted = false,
                 .ExperimentPaused = false,
                 .ExperimentDone = FState.ExperimentDone,
                 .ProtocolStarted = false});
    FState.DelayShown = false;
    FState.WaitShown = false;
    // Nothing runs: the temperature's settling is no longer waited for.
    FState.TempEquilibrating = false;
    FState.TempReachedTime = -1.0;
    FDisplay->ClearScanDisplay();
    FDisplay->ShowProgramStatus(QString());
    return false;
}

// Does nothing without an active run, so it can be called whatever the state.
void TRunCommands::PauseIfRunning()
{
    if (FContext.Experiment && FState.IsActive())
        PauseMethod();
}

// True means that this call paused the run. The status text comes after PauseMethod, so that it is
// the last one set.
bool TRunCommands::PauseForWindow(const QString &window)
{
    if (!FContext.Experiment || !FState.IsActive())
        return false;
    PauseMethod();
    FDisplay->ShowProgramStatus(QStringLiteral("Run paused while \"%1\" is open").arg(window));
    return true;
}

void TRunCommands::TellPausedForWindow(const QString &window)
{
    // The run may have been resumed or ended while the window was open; then there is nothing to
    // tell.
    if (!FContext.Experiment || !FState.ExperimentPaused)
        return;
    FDisplay->ShowProgramStatus(QStringLiteral("Run paused: press Start to resume it"));
    TPrompt::Info(QStringLiteral("The run was paused for \"%1\" and stays paused.\n\n"
                                 "To go on, press Start, leave \"Start machine\" and \"Start experiment\" ticked "
                                 "and press OK, then choose Resume (the current step from its start) or Restart "
                                 "(the method from its first step).")
                      .arg(window),
                  QStringLiteral("Run paused"));
}

void TRunCommands::ResumeMethod()
{
    // A failed magnet angle is tried again before the step's scans.
    if (FContext.MagnetAngle)
        FContext.MagnetAngle->bAngleFailed = false;
    AddEvent(FContext, RunEvent::MethodResumed);
    Note(FContext, QStringLiteral("Method resumed at step: ") + QString::number(FContext.Steps->Current + 1)
                       + QStringLiteral(", ") + FContext.Machine->StatusLine());
    // The step is taken again from its start, so its passes begin at the first one too.
    if (FContext.FluorescenceSystem())
        FContext.FluorescenceSystem()->PassNumber = 1;
    FDisplay->ClearScanDisplay();
    FState.ScanDone = true;
    // A copy of the present flags with just the pause taken off, so the experiment stays started.
    TRunFlags flags = FState;
    flags.ExperimentPaused = false;
    FRun.SetRunFlags(flags);
    if (FContext.FluorescenceSystem() && FContext.Machine->TemperatureSystem->bTemperatureOK
        && FContext.Machine->VacuumSystem->bVacuumOK && FContext.LaserStable()) {
        // The step starts again from its delay, and its first scan is started
        // by the sequencer and counted there. Resuming the fluorescence system
        // moves its scan number past files already written under it; the pass
        // it would start is not taken now.
        FContext.FluorescenceSystem()->Resume();
        FContext.FluorescenceSystem()->Stop();
    }
    FSequencer.StartSequencer();
}

// Puts the method back to its first step and nothing more: the zero-speed question, the step's
// speed and the new folder follow in ResumeOrRestart. Unlike PrepareMethodStart it doesn't set up
// the cells or work out TakeScans.
void TRunCommands::RestartMethod()
{
    Note(FContext, QStringLiteral("Method restarted. ") + FContext.Machine->StatusLine());
    FDisplay->ClearScanDisplay();
    if (TestingMode())
        UpdateDataGraphs(FContext.DataGraphs);
    FContext.Steps->FirstStep();
    FState.ScanDone = false;
    TRunFlags flags = FState;
    flags.ExperimentPaused = false;
    flags.ProtocolStarted = false;
    FRun.SetRunFlags(flags);
    FSequencer.StartSequencer();
}

// ---------------------------------------------------------------- Stop

void TRunCommands::StopBtnClick()
{
    ResetLaserIdleTime(FContext);
    TPollingPause pause(FRun.DriveWatch(), FSequencer, TPollingPause::PollingAndScan);
    FRun.UpdateBanner();

    const TStopChoice choice = AskRunQuestion([](TRunQuestions &q) { return q.AskStop(); });
    if (choice.Accepted) {
        if (choice.StopExperiment) {
            const TStopAnswer answer = AskRunQuestion([](TRunQuestions &q) { return q.AskStopOrPause(); });
            // Logged before the stop, so that it stays with this run's
            // experiment; a pause logs it itself, once.
            if (answer != TStopAnswer::Pause)
                AddEvent(FContext, RunEvent::MethodPaused);
            if (answer == TStopAnswer::Stop)
                StopMethod();
            else if (answer == TStopAnswer::Pause)
                PauseMethod();
        }
        // Stopping the rotor is independent of the choice above. After a pause ExperimentStarted
        // is still set, so MachineStopped ends the paused run as stopped by the drive.
        if (choice.StopRotor)
            MachineStopped();
    }
    // Runs however the dialogs ended, a cancelled one included.
    FContext.Machine->SendSettings();
    FRun.DriveWatch()->UpdateStatus();
    // A run that neither stopped nor paused goes on.
    pause.RestoreScan(pause.WasScanning() && FState.IsActive());
    FRun.UpdateBanner();
}

void TRunCommands::PauseMethod()
{
    // The sequencer goes first, so that it can't start another scan while the fluorescence system
    // is being paused.
    FSequencer.StopSequencer();
    AddEvent(FContext, RunEvent::MethodPaused);
    if (FContext.FluorescenceSystem())
        FContext.FluorescenceSystem()->Pause();
    // ExperimentStarted stays set beside the pause: the banner reads it as paused, and a resume
    // requires it. With ProtocolStarted cleared, a resume has to meet the conditions on rotor,
    // vacuum and temperature.
    FRun.SetRunFlags({.ExperimentStarted = true,
                 .ExperimentPaused = true,
                 .ExperimentDone = FState.ExperimentDone,
                 .ProtocolStarted = false});
    FDisplay->HideDelayClip();
    FDisplay->ShowRunBanner(FRun.Banner());
    Note(FContext, QStringLiteral("Method paused. ") + FContext.Machine->StatusLine());
    FRun.UpdateBanner();
    FRun.UpdateRunButtons();
    FDisplay->ClearScanDisplay();
}

void TRunCommands::StopMethod()
{
    FSequencer.EndRun(TRunEnd::Stopped);
}

// ---------------------------------------------------------------- the machine

void TRunCommands::MachineStarted()
{
    // A run time set before gives way to Hold, and the drive is told so.
    if (FContext.Machine->Desired->GetRunTimeValue() != 0)
        FContext.Machine->Desired->SendPending = true;
    // The old run time is tested above because Hold overwrites it here.
    FContext.Machine->Desired->SetRunTime(QStringLiteral("Hold"));
    FRun.ShowRunTime(QStringLiteral("Hold"));
    // If the drive doesn't start, no note is made and the simulation is left alone, but the
    // controls are still brought up to date.
    if (FContext.Machine->Start()) {
        Note(FContext, QStringLiteral("Machine started. ") + FContext.Machine->StatusLine());
        if (TestingMode())
            StartSimulatedMachine();
    }
    FRun.UpdateControls();
}

void TRunCommands::MachineStopped()
{
    // A run going on or paused ends with the drive's stop.
    const bool ending = FState.ExperimentStarted || FState.ProtocolStarted;
    // Whether a run was going on is read beforehand, because StopDrive clears both flags; read
    // afterwards, the run would never be ended through the sequencer.
    StopDrive();
    if (ending)
        FSequencer.EndRun(TRunEnd::DriveStopped);
}

// Shuts down in order: the sequencer so that no new scan begins, then the detector and laser, the
// motors to home, and last the drive. The optical parts and motors are skipped where there are
// none.
void TRunCommands::StopDrive()
{
    FSequencer.StopSequencer();
    if (FContext.OpticalSystems) {
        FContext.OpticalSystems->PMTOff();
        FContext.OpticalSystems->LaserOff();
    }
    if (FContext.SteppingMotors)
        FContext.SteppingMotors->HomeAll();
    FState.PowerWasOff = true;
    FContext.Machine->Stop();
    // Marked as done and not paused, so the next Start begins at the first step instead of
    // offering a resume.
    FRun.SetRunFlags(
        {.ExperimentStarted = false, .ExperimentPaused = false, .ExperimentDone = true, .ProtocolStarted = false});
    FDisplay->EnableRunButtons(true, false);
    // A failed magnet angle is forgotten with the stop, as on a resume, so that it doesn't count
    // against a later run.
    if (FContext.MagnetAngle)
        FContext.MagnetAngle->bAngleFailed = false;
    FDisplay->HideDelayClip();
    FDisplay->HideRunBanner();
    FRun.UpdateControls();
    if (TestingMode())
        StopSimulatedMachine();
    AddEvent(FContext, RunEvent::RotorStopped);
    Note(FContext, QStringLiteral("Machine stopped. ") + FContext.Machine->StatusLine());
    FRun.UpdateControls();
    FRun.UpdateRunButtons();
}

void TRunCommands::StartSimulatedMachine()
{
    TVacuumSystem *vs = FContext.Machine->VacuumSystem;
    if (!FContext.SignalSimulator)
        return;
    FContext.SignalSimulator->LastRampTime = Now();
    FContext.SignalSimulator->RampEnabled = vs->bVacuumOK;
    FRun.DriveWatch()->UpdateStatus();
    // With no vacuum and no pump-down, the pump-down is started and no target speed is set. If a
    // pump-down is already under way the target is set, but the ramp stays disabled until the
    // vacuum is good.
    if (!vs->bPumpDown && !vs->bVacuumOK) {
        FContext.Machine->StartPumpDown();
        FRun.ShowRequestedSpeed();
    } else {
        FRun.DriveWatch()->ShowVacuum();
        // The speed the operator sees requested.
        FContext.Machine->RequestedSpeed = FState.ShownSpeed;
        FContext.SignalSimulator->TargetRpm = XLData::TextToInt(FContext.Machine->RequestedSpeed);
        FContext.SignalSimulator->RampEnabled = vs->bVacuumOK;
        FContext.SignalSimulator->LastRampTime = Now();
    }
}

void TRunCommands::StopSimulatedMachine()
{
    if (!FContext.SignalSimulator)
        return;
    // The target is 0 rather than the ramp simply switched off: with a good vacuum the ramp stays
    // enabled and the simulated rotor can run down.
    FContext.SignalSimulator->TargetRpm = 0;
    FContext.SignalSimulator->RampEnabled = FContext.Machine->VacuumSystem->bVacuumOK;
    FContext.SignalSimulator->LastRampTime = Now();
    FRun.DriveWatch()->UpdateStatus();
    FRun.DriveWatch()->ShowVacuum();
}

// ---------------------------------------------------------------- single scan

void TRunCommands::OneFScanBtnClick()
{
    ResetLaserIdleTime(FContext);
    TFluorescenceSystem *fs = FContext.FluorescenceSystem();
    // One button both starts and stops the single scan. A scan that is not a single one blocks it;
    // an active run between scans is paused below before the scanner is used.
    if (!fs || (fs->bScanning && !FSequencer.SingleScanRunning()))
        return;
    if (FState.IsActive())
        PauseMethod();
    if (!FSequencer.SingleScanRunning()) {
        // An existing folder is kept, so a single scan made beside a run goes to that run's
        // folder; a new one is settled only when it is missing.
        if (!QDir(FContext.Experiment->GetDataPath()).exists())
            FContext.Experiment->VerifyDataPath(false);
        FRun.ShowDataPath();
        fs->SetupCells();
        if (fs->StartScan()) {
            FRun.ResetScanDisplay();
            AddEvent(FContext, RunEvent::ScanStarted);
        }
        FDisplay->ShowSingleScan(RunView::SingleScan(true, FState.ExperimentStarted));
        // Running before the buttons are set, which are off while it runs.
        FSequencer.StartSingleScan();
        FRun.UpdateControls();
        FRun.UpdateRunButtons();
        return;
    }
    // Ended before the controls and buttons are worked out, since they are off while a single scan
    // runs.
    FSequencer.StopSingleScan();
    FDisplay->ShowSingleScan(RunView::SingleScan(false, FContext.Experiment && FState.ExperimentStarted));
    fs->SetupCells();
    fs->Stop();
    FRun.ResetScanDisplay();
    FRun.UpdateBanner();
    FRun.UpdateControls();
    FRun.UpdateRunButtons();
}

// ---------------------------------------------------------------- checks

void TRunCommands::CheckRotorLimit()
{
    // Only warns and changes nothing. The fastest step is compared with the rotor's top speed, and
    // a step right at the limit is allowed: with a limit of 50000, a step of 50000 passes silently
    // and one of 55000 is told. Without a rotor record there is no message.
    int highest = 0;
    for (int i = 0; i < FContext.Steps->Count; ++i)
        highest = std::max(highest, FContext.Steps->GetRotorSpeed(i));
    const int top = TSteps::RotorTopSpeed();
    if (FContext.TheRotorData && top < highest)
        TPrompt::Current().Message(
            TPrompt::Information, QString(),
            QStringLiteral("The current method uses a rotor speed of ") + QString::number(highest)
                + QStringLiteral("rpm, which is higher than the rotor's limit of ")
                + FContext.TheRotorData->GetTopSpeed() + QStringLiteral(" rpm. Steps in the method will be skipped."));
}
