// Run control's changes of the drive's requested speed, temperature and run
// time at the operator's request, the temperature quick start, and the
// service interval.
#include "run/RunControl.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/RunEvents.h"
#include "core/Utility.h"
#include "instrument/Machine.h"
#include "run/MachineWatch.h"
#include "run/RunDisplay.h"
#include "run/ServiceInterval.h"
#include "run/SettingRules.h"
#include "run/TempSetFrm.h"
#include "run/TimeSetFrm.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/RpmSetFrm.h"
#include "setup/Runlog.h"
#include "setup/Steps.h"

#include <QTimer>
#include <cstdlib>
#include <memory>

namespace {
TFloLaser *FluorescenceLaser()
{
    return OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr;
}

bool Ask(const QString &title, const QString &text)
{
    return TPrompt::Current().Message(TPrompt::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                                      QMessageBox::No)
        == QMessageBox::Yes;
}

void AddRunLog(int code)
{
    if (RunLog)
        RunLog->Add(code);
}

}

// An operator at work keeps the laser on; a running method is paused first
// and stays paused (Start resumes it).
void TRunControl::BeginSettingChange()
{
    if (TFloLaser *laser = FluorescenceLaser())
        laser->ResetIdleTime();
    if (Experiment->IsActive())
        PauseMethod();
}

// Also after Cancel: the settings go out and the run buttons follow.
void TRunControl::EndSettingChange()
{
    Machine->SendSettings();
    UpdateRunButtons();
}

void TRunControl::Rotorspeed1Click()
{
    ChangeSpeed(std::nullopt);
}

void TRunControl::ChangeSpeed(std::optional<int32_t> proposed)
{
    BeginSettingChange();
    auto form = std::make_unique<TRpmSetFrm>(FWindow);
    if (proposed)
        form->Rpm = *proposed;
    if (TPrompt::Current().Exec(form.get()) == QDialog::Accepted) {
        const int rpm = form->Rpm;
        if (MagnetAngle && TSettingRules::AngleNeedsRedo(rpm, MagnetAngle->StartRpm)) {
            FDisplay->ShowMagnetAngleLamp(QStringLiteral("white"));
            MagnetAngle->bAngleChecked = false;
        }
        Machine->RequestedSpeed = QString::number(rpm);
        const int stepSpeed = Steps->CurrentRotorSpeed();
        if (Experiment->ExperimentPaused && rpm != stepSpeed
            && Ask(QStringLiteral("Change the Method?"),
                   QStringLiteral("Current speed: %1 Method:  %2. Do you want to change the Method to use this speed?")
                       .arg(Machine->RequestedSpeed)
                       .arg(stepSpeed))) {
            // Noted only when the step took the speed.
            if (Steps->SetRotorSpeed(Steps->Current, rpm))
                Notes->AddNote(QStringLiteral("Step %1 rotor speed changed from %2 to %3")
                                   .arg(Steps->Current + 1)
                                   .arg(stepSpeed)
                                   .arg(Machine->RequestedSpeed),
                               TNotes::MethodNote);
        }
        // Logged against the request the operator saw.
        if (State.ShownSpeed != Machine->RequestedSpeed)
            AddRunLog(RunEvent::RotorSpeedChanged);
        ShowRequestedSpeed();
        if (TestingMode()) {
            Watch->UpdateStatus();
            Watch->ShowVacuum();
        }
    }
    form.reset();
    EndSettingChange();
}

void TRunControl::Temperature1Click()
{
    ChangeTemperature(std::nullopt);
}

void TRunControl::ChangeTemperature(std::optional<double> proposed)
{
    BeginSettingChange();
    auto form = std::make_unique<TTempSetFrm>(FWindow);
    form->Proposed = proposed;
    if (TPrompt::Current().Exec(form.get()) == QDialog::Accepted) {
        const QString chosen = form->GetTemperatureText();
        // The request as the operator has it shown, for the step's note.
        XLData before;
        before.SetTemperature(Machine->GetRequestedTemperature());
        const QString shown = before.FormatTemperature();
        // Compared as text: "21" left by Manual start and "21.0" differ.
        if (chosen != Machine->RequestedTemperature) {
            if (Ask(QStringLiteral("Desired temperature changed"),
                    QStringLiteral("Currently = %1 new %2. Do you want to make this change?")
                        .arg(Machine->RequestedTemperature, chosen))) {
                Machine->RequestedTemperature = chosen;
                if (Experiment->ExperimentPaused
                    && Ask(QStringLiteral("Change the Method?"),
                           QStringLiteral("Do you want to change the Method to use this temperature, too?"))) {
                    if (Steps->SetTemperature(Steps->Current, form->GetTemperature())) {
                        Notes->AddNote(QStringLiteral("Step %1 temperature changed from %2 to %3")
                                           .arg(Steps->Current)
                                           .arg(shown, chosen),
                                       TNotes::MethodNote);
                        AddRunLog(RunEvent::TemperatureChanged);
                    }
                }
            }
            FDisplay->ShowRequestedTemperature();
        }
    }
    form.reset();
    EndSettingChange();
}

void TRunControl::Runtime1Click()
{
    BeginSettingChange();
    auto form = std::make_unique<TTimeSetFrm>(FWindow);
    if (TPrompt::Current().Exec(form.get()) == QDialog::Accepted) {
        const QString text = form->GetTimeText();
        const std::optional<QString> drive = TSettingRules::DriveRunTime(text);
        if (!drive) {
            TPrompt::Current().Message(TPrompt::Warning, QStringLiteral("Set time"),
                                       QStringLiteral("The drive runs for at most 99:59 (hours:minutes). "
                                                      "Choose Hold for a longer run."));
        } else {
            FDisplay->ShowRunTime(text);
            Machine->Desired->SetRunTime(*drive);
            Machine->Desired->SendPending = true;
            Machine->SendSettings(); // the drive takes it now, not at the next change
        }
    }
    form.reset();
    UpdateRunButtons();
}

void TRunControl::TemperatureQuickStartClick()
{
    TTemperatureSystem *ts = Machine->TemperatureSystem;
    ts->bTemperatureOK = true;
    State.WaitForTemp = false;
    State.TempEquilibrated = true;
    const bool outOfTolerance = std::abs(ts->GetDifference()) > ts->Tolerance;
    const int temperature = TSettingRules::ManualStartTemperature(Machine->GetActualTemperature());
    Machine->RequestedTemperature = QString::number(temperature);
    State.TemperatureOverride = true;
    const QString note = QStringLiteral("User override of temperature to: ") + Machine->RequestedTemperature
        + QLatin1Char(' ') + Machine->StatusLine();
    Notes->AddNote(note, TNotes::GeneralNote);
    Steps->SetTemperature(Steps->Current, temperature);
    AddRunLog(RunEvent::TemperatureChanged);
    FDisplay->ShowRequestedTemperature();
    Machine->SendSettings();
    UpdateRunButtons();
    if (ForcedWaitTimer->isActive()) {
        ForcedWaitTimer->stop();
        State.ForcedWaitActive = false;
    }
    if (outOfTolerance && !(MagnetAngle && MagnetAngle->bBusy))
        FDisplay->ShowProgramStatus(note);
}

void TRunControl::Serviceinterval1Click()
{
    if (TFloLaser *laser = FluorescenceLaser())
        laser->ResetIdleTime();
    TServiceIntFrm form(FWindow);
    TPrompt::Current().Exec(&form);
}
