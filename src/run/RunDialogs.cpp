/*
 * Puts run control's questions to the operator as dialogs that live on the stack for one call:
 * built over the parent window, run through TPrompt, and read before they go out of scope. Where a
 * question can be cancelled, the answer is an empty one, a default-made choice or nullopt, and the
 * caller has to test for it before using the rest. The object itself keeps only the parent
 * pointer, so no answer carries over to the next question.
 */
#include "run/RunDialogs.h"

#include "acquisition/AlignMirror.h"
#include "core/FlashBox.h"
#include "core/Prompt.h"
#include "instrument/COMPorts.h"
#include "run/MenuWindows.h"
#include "run/Restart.h"
#include "run/ServiceInterval.h"
#include "run/StopForm.h"
#include "run/StopOrPause.h"
#include "run/StrtFrm.h"
#include "run/TempSetFrm.h"
#include "run/TimeSetFrm.h"
#include "run/ZeroSpeed.h"
#include "setup/ExpWizard.h"
#include "setup/Methoddb2.h"
#include "setup/RpmSetFrm.h"

#include <QCheckBox>
#include <utility>

TStartChoice TRunDialogs::AskStart()
{
    TStrtFrm dialog(FParent);
    dialog.FormShow();
    if (TPrompt::Current().Exec(&dialog) != QDialog::Accepted)
        return {};
    return {true, dialog.StartRotorChk->isChecked(), dialog.StartScanChk->isChecked(), dialog.Title()};
}

TStopChoice TRunDialogs::AskStop()
{
    TStopForm dialog(FParent);
    dialog.FormShow();
    if (TPrompt::Current().Exec(&dialog) != QDialog::Accepted)
        return {};
    return {true, dialog.StopScanChk->isChecked(), dialog.StopRotorChk->isChecked()};
}

TStopAnswer TRunDialogs::AskStopOrPause()
{
    TStopOrPause dialog(FParent);
    // This dialog ends with message box button codes, not Accepted or Rejected, so closing it
    // falls to the default case.
    switch (TPrompt::Current().Exec(&dialog)) {
    case QMessageBox::Abort:
        return TStopAnswer::Stop;
    case QMessageBox::Retry:
        return TStopAnswer::Pause;
    default:
        return TStopAnswer::Neither;
    }
}

TResumeChoice TRunDialogs::AskResumeOrRestart()
{
    TRestart dialog(FParent);
    // Only Retry restarts; closing the dialog counts as Resume, so dismissing it does not send the
    // method back to its first step.
    return TPrompt::Current().Exec(&dialog) == QMessageBox::Retry ? TResumeChoice::Restart : TResumeChoice::Resume;
}

TZeroSpeedChoice TRunDialogs::AskZeroSpeed()
{
    TZeroSpeed dialog(FParent);
    if (TPrompt::Current().Exec(&dialog) != QMessageBox::Yes)
        return {};
    return {true, dialog.WaitSeconds()};
}

std::optional<int32_t> TRunDialogs::AskSpeed(std::optional<int32_t> proposed)
{
    TRpmSetFrm dialog(FParent);
    // Without a proposal the dialog keeps the speed it was made with.
    if (proposed)
        dialog.Rpm = *proposed;
    if (TPrompt::Current().Exec(&dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.Rpm;
}

std::optional<TTemperatureChoice> TRunDialogs::AskTemperature(std::optional<double> proposed)
{
    TTempSetFrm dialog(FParent);
    dialog.Proposed = proposed;
    if (TPrompt::Current().Exec(&dialog) != QDialog::Accepted)
        return std::nullopt;
    return TTemperatureChoice{dialog.GetTemperatureText(), dialog.GetTemperature()};
}

std::optional<QString> TRunDialogs::AskRunTime()
{
    TTimeSetFrm dialog(FParent);
    if (TPrompt::Current().Exec(&dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.GetTimeText();
}

void TRunDialogs::ShowServiceInterval()
{
    TServiceIntFrm dialog(FParent, WindowSettings(FParent));
    TPrompt::Current().Exec(&dialog);
}

bool TRunDialogs::ChooseMethod()
{
    TMetDB2Frm editor(FParent);
    return TPrompt::Current().Exec(&editor) == QDialog::Accepted;
}

bool TRunDialogs::AlignMirror(const std::function<void(bool busy)> &busy)
{
    // The wizard asks for its access code as it is made, silences the
    // information box and opens the ports again, which the services made
    // over the window.
    TAlignMirrorFrm wizard(FParent, FParent ? FParent->findChild<TFlashBox *>() : nullptr, WindowSettings(FParent),
                           FParent ? FParent->findChild<TCOMPorts *>() : nullptr);
    // A refusal returns before busy is called, so a caller never sees busy(true) without the
    // busy(false) that follows it.
    if (!wizard.bAccessGranted)
        return false;
    busy(true);
    TPrompt::Current().Exec(&wizard);
    busy(false);
    return true;
}

void TRunDialogs::FollowWizardSteps(std::function<void()> stepDone)
{
    // One static callback serves the wizard class: setting a function replaces the one before, and
    // an empty one ends the following.
    TExpWizard::StepDone = std::move(stepDone);
}
