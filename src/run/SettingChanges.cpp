// The operator's changes of the drive's requested speed, temperature and run
// time, the temperature quick start, and the service reminders.
#include "run/Openingform.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/RunEvents.h"
#include "core/Utility.h"
#include "instrument/Machine.h"
#include "run/ServiceInterval.h"
#include "run/SettingRules.h"
#include "run/TempSetFrm.h"
#include "run/TimeSetFrm.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/RpmSetFrm.h"
#include "setup/Runlog.h"
#include "setup/Steps.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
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

// An operator at work keeps the laser on; a running method is paused first
// and stays paused (Start resumes it).
void BeginSettingChange(TMainForm &form)
{
    if (TFloLaser *laser = FluorescenceLaser())
        laser->ResetIdleTime();
    if (Experiment->IsActive())
        form.PauseMethod();
}

// Also after Cancel: the settings go out and the run buttons follow.
void EndSettingChange(TMainForm &form)
{
    Machine->SendSettings();
    form.UpdateStartStopButtons();
}
}

void TMainForm::ConnectSettingControls()
{
    const struct {
        const char *Name;
        void (TMainForm::*Handler)();
        const char *Hint;
    } controls[] = {{"RpmBtn", &TMainForm::Rotorspeed1Click, "Select the desired rotor speed"},
                    {"RpmBtn2", &TMainForm::Rotorspeed1Click, "Set desired rotor speed"},
                    {"TBtn", &TMainForm::Temperature1Click, "Select the desired temperature"},
                    {"TBtn2", &TMainForm::Temperature1Click, "Set desired temperature"},
                    {"TimeBtn", &TMainForm::Runtime1Click, "Set desired run time"},
                    {"TimeBtn2", &TMainForm::Runtime1Click, "Set how long to run the centrifuge"},
                    {"TemperatureQuickStart", &TMainForm::TemperatureQuickStartClick, nullptr}};
    for (const auto &c : controls) {
        for (QAbstractButton *button : findChildren<QAbstractButton *>(QLatin1String(c.Name))) {
            connect(button, &QAbstractButton::clicked, this, c.Handler, Qt::UniqueConnection);
            if (c.Hint)
                button->setToolTip(QLatin1String(c.Hint));
        }
    }
}

void TMainForm::Rotorspeed1Click()
{
    BeginSettingChange(*this);
    auto form = std::make_unique<TRpmSetFrm>(this);
    if (TPrompt::Current().Exec(form.get()) == QDialog::Accepted) {
        const int rpm = form->Rpm;
        if (MagnetAngle && TSettingRules::AngleNeedsRedo(rpm, MagnetAngle->StartRpm)) {
            SetLamp(MagnetAngleLight, QStringLiteral("white"));
            SetLamp(MagStatLgt, QStringLiteral("white"));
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
        if (RpmSetTxt->text() != Machine->RequestedSpeed)
            AddRunLog(RunEvent::RotorSpeedChanged);
        RpmSetTxt->setText(Machine->RequestedSpeed);
        if (TestingMode()) {
            UpdateStatus();
            ShowVacuum();
        }
    }
    form.reset();
    EndSettingChange(*this);
}

void TMainForm::Temperature1Click()
{
    BeginSettingChange(*this);
    auto form = std::make_unique<TTempSetFrm>(this);
    if (TPrompt::Current().Exec(form.get()) == QDialog::Accepted) {
        const QString chosen = form->GetTemperatureText();
        // Compared as text: "21" left by Manual start and "21.0" differ.
        if (chosen != Machine->RequestedTemperature) {
            if (Ask(QStringLiteral("Desired temperature changed"),
                    QStringLiteral("Currently = %1 new %2. Do you want to make this change?")
                        .arg(Machine->RequestedTemperature, chosen))) {
                Machine->RequestedTemperature = chosen;
                if (Experiment->ExperimentPaused
                    && Ask(QStringLiteral("Change the Method?"),
                           QStringLiteral("Do you want to change the Method to use this temperature, too?"))) {
                    const QString shown = TempSetTxt->text();
                    if (Steps->SetTemperature(Steps->Current, form->GetTemperature())) {
                        Notes->AddNote(QStringLiteral("Step %1 temperature changed from %2 to %3")
                                           .arg(Steps->Current)
                                           .arg(shown, chosen),
                                       TNotes::MethodNote);
                        AddRunLog(RunEvent::TemperatureChanged);
                    }
                }
            }
            ShowRequestedTemperature();
        }
    }
    form.reset();
    EndSettingChange(*this);
}

void TMainForm::Runtime1Click()
{
    BeginSettingChange(*this);
    auto form = std::make_unique<TTimeSetFrm>(this);
    if (TPrompt::Current().Exec(form.get()) == QDialog::Accepted) {
        const QString text = form->GetTimeText();
        const std::optional<QString> drive = TSettingRules::DriveRunTime(text);
        if (!drive) {
            TPrompt::Current().Message(TPrompt::Warning, QStringLiteral("Set time"),
                                       QStringLiteral("The drive runs for at most 99:59 (hours:minutes). "
                                                      "Choose Hold for a longer run."));
        } else {
            TimeSetTxt->setText(text);
            Machine->Desired->SetRunTime(*drive);
            Machine->Desired->SendPending = true;
            Machine->SendSettings(); // the drive takes it now, not at the next change
        }
    }
    form.reset();
    UpdateStartStopButtons();
}

void TMainForm::TemperatureQuickStartClick()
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
    ShowRequestedTemperature();
    Machine->SendSettings();
    UpdateStartStopButtons();
    if (ForcedWaitTimer->isActive()) {
        ForcedWaitTimer->stop();
        State.ForcedWaitActive = false;
    }
    if (outOfTolerance && !(MagnetAngle && MagnetAngle->bBusy))
        ShowProgramStatus(note);
}

void TMainForm::CheckServiceDue()
{
    TServiceIntFrm::CheckServiceDue(this);
}

void TMainForm::Serviceinterval1Click()
{
    if (TFloLaser *laser = FluorescenceLaser())
        laser->ResetIdleTime();
    TServiceIntFrm form(this);
    TPrompt::Current().Exec(&form);
}

void TMainForm::WriteLightSourceRunTimes()
{
    if (TFloLaser *laser = FluorescenceLaser())
        laser->WriteRunTime();
}
