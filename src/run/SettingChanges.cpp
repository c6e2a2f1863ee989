// The changes of the drive's requested speed, temperature and run time at
// the operator's request, the temperature quick start, and the service
// interval.
#include "run/SettingChanges.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/RunEvents.h"
#include "core/RunState.h"
#include "core/Utility.h"
#include "instrument/Machine.h"
#include "run/MachineWatch.h"
#include "run/RunContext.h"
#include "run/RunDisplay.h"
#include "run/RunQuestions.h"
#include "run/SettingRules.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Runlog.h"
#include "setup/Steps.h"

#include <cstdlib>

namespace {
// Only an explicit Yes returns true. No is the default button, so confirming without choosing
// leaves the setting or the method as it was.
bool Ask(const QString &title, const QString &text)
{
    return TPrompt::Current().Message(TPrompt::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                                      QMessageBox::No)
        == QMessageBox::Yes;
}

// Does nothing while the context has no run log, so callers need no check of their own.
void AddRunLog(const TRunContext &context, int code)
{
    if (context.RunLog)
        context.RunLog->Add(code);
}
} // namespace

// The context and the run are kept as references and must outlive this object. Because the context
// is read afresh at each use, services made or freed later are seen through it.
TSettingChanges::TSettingChanges(const TRunContext &context, TRun &run, TRunDisplay *display, TRunQuestions *questions)
    : FContext(context), FRun(run), FDisplay(display), FQuestions(questions)
{}

// An operator at work keeps the laser on; a running method is paused first
// and stays paused (Start resumes it).
void TSettingChanges::BeginSettingChange()
{
    // Laser() may give null, in which case there is no idle time to restart.
    if (TFloLaser *laser = FContext.Laser())
        laser->ResetIdleTime();
    // Only an active run is paused. This comes before the dialog opens, so the method does not
    // step on while the operator is choosing, and the ExperimentPaused tests made after the dialog
    // see the pause.
    if (FRun.RunState().IsActive())
        FRun.PauseMethod();
}

// Also after Cancel: the settings go out and the run buttons follow.
void TSettingChanges::EndSettingChange()
{
    // The settings go out before the buttons are refreshed, so the buttons are drawn after the
    // request has been handed to the drive.
    FContext.Machine->SendSettings();
    FRun.UpdateRunButtons();
}

// Opened from the window there is no proposed value, so the dialog gets none to show.
void TSettingChanges::Rotorspeed1Click()
{
    ChangeSpeed(std::nullopt);
}

// A cancelled dialog skips everything between BeginSettingChange and EndSettingChange, but a
// method paused at the start stays paused. An accepted speed becomes the drive's request first;
// the method's step takes it only if the operator agrees to that as well.
void TSettingChanges::ChangeSpeed(std::optional<int32_t> proposed)
{
    BeginSettingChange();
    if (const std::optional<int32_t> chosen = FQuestions->AskSpeed(proposed)) {
        const int rpm = *chosen;
        // With the last angle determined at 40000 rpm, a choice of 41000 clears the checked flag
        // and turns the lamp white, while 40900 keeps the determination. Without a magnet angle
        // object there is nothing to invalidate.
        if (FContext.MagnetAngle && TSettingRules::AngleNeedsRedo(rpm, FContext.MagnetAngle->StartRpm)) {
            FRun.ShowMagnetAngleLamp(QStringLiteral("white"));
            FContext.MagnetAngle->bAngleChecked = false;
        }
        FContext.Machine->RequestedSpeed = QString::number(rpm);
        // Read before SetRotorSpeed can overwrite it, since both the question and the note quote
        // the step's old speed.
        const int stepSpeed = FContext.Steps->CurrentRotorSpeed();
        if (FRun.RunState().ExperimentPaused && rpm != stepSpeed
            && Ask(QStringLiteral("Change the Method?"),
                   QStringLiteral("Current speed: %1 Method:  %2. Do you want to change the Method to use this speed?")
                       .arg(FContext.Machine->RequestedSpeed)
                       .arg(stepSpeed))) {
            // Noted only when the step took the speed.
            if (FContext.Steps->SetRotorSpeed(FContext.Steps->Current, rpm))
                FContext.Notes->AddNote(QStringLiteral("Step %1 rotor speed changed from %2 to %3")
                                            .arg(FContext.Steps->Current + 1)
                                            .arg(stepSpeed)
                                            .arg(FContext.Machine->RequestedSpeed),
                                        TNotes::MethodNote);
        }
        // Logged against the request the operator saw.
        if (FRun.RunState().ShownSpeed != FContext.Machine->RequestedSpeed)
            AddRunLog(FContext, RunEvent::RotorSpeedChanged);
        // Must follow the log test above: showing the request also makes it the speed the operator
        // sees, and the two would then compare equal, leaving the change unlogged.
        FRun.ShowRequestedSpeed();
        // In testing mode the status and vacuum displays are refreshed here at once instead of
        // waiting for the next poll.
        if (TestingMode()) {
            TMachineWatch *watch = FRun.DriveWatch();
            watch->UpdateStatus();
            watch->ShowVacuum();
        }
    }
    EndSettingChange();
}

// As with the speed, the window's own command proposes no value.
void TSettingChanges::Temperature1Click()
{
    ChangeTemperature(std::nullopt);
}

// Asks up to twice: first whether the drive's request changes, then, for a paused experiment only,
// whether the current step follows. Refusing the first question leaves both the request and the
// step alone.
void TSettingChanges::ChangeTemperature(std::optional<double> proposed)
{
    BeginSettingChange();
    if (const std::optional<TTemperatureChoice> choice = FQuestions->AskTemperature(proposed)) {
        const QString &chosen = choice->Text;
        // The request as the operator has it shown, for the step's note.
        XLData before;
        // Formatted through XLData so that the note gives the old request in the same form as the
        // display. It has to be taken here, before RequestedTemperature is overwritten below.
        before.SetTemperature(FContext.Machine->GetRequestedTemperature());
        const QString shown = before.FormatTemperature();
        // Compared as text: "21" left by Manual start and "21.0" differ.
        if (chosen != FContext.Machine->RequestedTemperature) {
            if (Ask(QStringLiteral("Desired temperature changed"),
                    QStringLiteral("Currently = %1 new %2. Do you want to make this change?")
                        .arg(FContext.Machine->RequestedTemperature, chosen))) {
                FContext.Machine->RequestedTemperature = chosen;
                if (FRun.RunState().ExperimentPaused
                    && Ask(QStringLiteral("Change the Method?"),
                           QStringLiteral("Do you want to change the Method to use this temperature, too?"))) {
                    // The drive's request is kept as text, but the step takes the number of
                    // degrees. The note is written only if the step accepted it.
                    if (FContext.Steps->SetTemperature(FContext.Steps->Current, choice->Degrees)) {
                        FContext.Notes->AddNote(QStringLiteral("Step %1 temperature changed from %2 to %3")
                                                    .arg(FContext.Steps->Current)
                                                    .arg(shown, chosen),
                                                TNotes::MethodNote);
                        AddRunLog(FContext, RunEvent::TemperatureChanged);
                    }
                }
            }
            // Runs after a refusal too, which puts the unchanged request back on the display.
            FRun.ShowRequestedTemperature();
        }
    }
    EndSettingChange();
}

// Unlike speed and temperature, the run time goes to the drive only when a valid one was chosen.
// The ending is therefore UpdateRunButtons alone and not EndSettingChange, which would send the
// settings after Cancel as well.
void TSettingChanges::Runtime1Click()
{
    BeginSettingChange();
    if (const std::optional<QString> chosen = FQuestions->AskRunTime()) {
        const QString &text = *chosen;
        // The operator's text is shown as entered, while the drive gets the converted form: "1:75"
        // is displayed, "2:15" is sent. No value means the text was malformed or beyond 99:59, and
        // then neither display nor drive changes.
        const std::optional<QString> drive = TSettingRules::DriveRunTime(text);
        if (!drive) {
            TPrompt::Current().Message(TPrompt::Warning, QStringLiteral("Set time"),
                                       QStringLiteral("The drive runs for at most 99:59 (hours:minutes). "
                                                      "Choose Hold for a longer run."));
        } else {
            FRun.ShowRunTime(text);
            FContext.Machine->Desired->SetRunTime(*drive);
            // Set before SendSettings, so that the call finds the new run time already marked as
            // waiting to go out.
            FContext.Machine->Desired->SendPending = true;
            FContext.Machine->SendSettings(); // the drive takes it now, not at the next change
        }
    }
    FRun.UpdateRunButtons();
}

// Accepts the temperature reached as the requested one, so that a run waiting for it can go on.
// The wait is overridden first, then the request, the current step, the note and the log take the
// new value, and only after the settings are sent does the forced wait end.
void TSettingChanges::TemperatureQuickStartClick()
{
    TTemperatureSystem *ts = FContext.Machine->TemperatureSystem;
    ts->bTemperatureOK = true;
    FRun.OverrideTemperatureWait();
    // Judged before the request is replaced below, so it tells whether the operator really
    // overrode a deviation.
    const bool outOfTolerance = std::abs(ts->GetDifference()) > ts->Tolerance;
    // An actual 20.6 gives 21, and a reading of 41.3 is held to 40, the top of the drive's range.
    const int temperature = TSettingRules::ManualStartTemperature(FContext.Machine->GetActualTemperature());
    FContext.Machine->RequestedTemperature = QString::number(temperature);
    const QString note = QStringLiteral("User override of temperature to: ") + FContext.Machine->RequestedTemperature
                         + QLatin1Char(' ') + FContext.Machine->StatusLine();
    FContext.Notes->AddNote(note, TNotes::GeneralNote);
    FContext.Steps->SetTemperature(FContext.Steps->Current, temperature);
    AddRunLog(FContext, RunEvent::TemperatureChanged);
    FRun.ShowRequestedTemperature();
    FContext.Machine->SendSettings();
    FRun.UpdateRunButtons();
    FRun.EndForcedWait();
    // The note always goes to the experiment's notes, but reaches the status line only for a real
    // deviation, and not while a magnet angle determination is busy there.
    if (outOfTolerance && !(FContext.MagnetAngle && FContext.MagnetAngle->bBusy))
        FDisplay->ShowProgramStatus(note);
}

// Opens the service interval only. The laser's idle time restarts, but a running method is not
// paused, as no drive setting changes.
void TSettingChanges::Serviceinterval1Click()
{
    if (TFloLaser *laser = FContext.Laser())
        laser->ResetIdleTime();
    FQuestions->ShowServiceInterval();
}
