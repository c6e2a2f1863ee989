#include "run/CloseSequence.h"

#include "core/CloseSignals.h"
#include "core/Options.h"
#include "core/ExitYesNoFrm.h"
#include "core/Prompt.h"
#include "acquisition/Flolaser.h"
#include "core/Utility.h"
#include "core/XLUser.h"
#include "instrument/Machine.h"
#include "run/Openingform.h"
#include "run/RunHelpers.h"
#include "setup/Experiment.h"
#include "setup/LogOptionsFrm.h"
#include "setup/Notes.h"
#include "setup/Runlog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <vector>

TCloseSequence::TCloseSequence(TMainForm &form) : QObject(&form), FForm(form)
{
}

bool TCloseSequence::Query()
{
    // A failed login ends the program whatever state it is in.
    if (FForm.Services->Terminating)
        return true;
    // During the start-up only a close signal closes, once it has stopped.
    if (FForm.Services->StartUpPending && (!FUnasked || FForm.Services->StartUpRunning()))
        return false;
    FForm.Run->CloseAsked();
    FQuerying = true;
    FForm.Run->UpdateBanner();

    // A run that has put data in its folder (started, or ended before this
    // close) gets its report when that folder holds none yet.
    const QDir data(Experiment ? Experiment->GetDataPath() : QString());
    if (Experiment && !Experiment->GetDataPath().isEmpty() && data.exists()
        && !QFileInfo::exists(data.filePath(QStringLiteral("Report.rtf")))) {
        FForm.RunDisplay.ShowProgramStatus(QStringLiteral("Saving experiment report"));
        FForm.Run->Sequencer().SaveExperimentReport();
    }

    FForm.RunDisplay.ShowProgramStatus(QStringLiteral("Checking user preferences for logs"));
    if (FUnasked) {
        // No one is there to answer: everything is kept.
        Notes->WriteDB();
        FForm.Services->Context.RunLog->WriteDB();
        FQuerying = false;
        FForm.Run->CloseAccepted();
        return true;
    }
    // What the run buffered is written first: a No, or a Cancel of the log
    // options, loses nothing, and the options drop it again where asked.
    Notes->WriteDB();
    FForm.Services->Context.RunLog->WriteDB();

    // While the question is open its own timer keeps the laser's status update going.
    TExitYesNoFrm confirm(&FForm);
    if (Machine)
        confirm.ShowRotorTurning(Machine->GetActualSpeed());
    TExitYesNoFrm::LampTick = [this] {
        if (TFloLaser *laser = RunHelpers::Laser())
            laser->UpdateStatus(Utility::GetSeconds());
        FForm.MachineDisplay.UpdateStatusLights(
            MachineView::LaserLamps(RunHelpers::Laser(), Options && Options->HasFluorescence));
    };
    bool yes = TPrompt::Current().Exec(&confirm) == QDialog::Accepted;
    TExitYesNoFrm::LampTick = {};
    // Only an exit asked for chooses what to keep; Cancel there keeps the program open.
    if (yes && !FForm.Services->Terminating && XLUser && XLUser->AccessID > TXLUser::OperatorAccount)
        yes = ApplyLogPreferences();
    FQuerying = false;
    if (!yes && !FForm.Services->Terminating) {
        FForm.Run->CloseRefused();
        FForm.Run->UpdateBanner();
        return false;
    }
    FForm.Run->CloseAccepted();
    return true;
}

bool TCloseSequence::ApplyLogPreferences()
{
    TLogOptionsFrm dialog(&FForm);
    if (TPrompt::Current().Exec(&dialog) != QDialog::Accepted)
        return false;
    const int number = Experiment ? Experiment->GetExperimentID() : 0;
    if (!dialog.KeepNotes())
        Notes->DeleteExperimentNotes(number);
    if (!dialog.KeepRunLog())
        FForm.Services->Context.RunLog->DeleteExperiment(number);
    if (!dialog.KeepExperiment() && Experiment)
        Experiment->RemoveAllRecords(number);
    return true;
}

void TCloseSequence::OnSignal()
{
    if (FClosing || FSignalQueued)
        return;
    // No one may be there to answer: a box open now is dismissed as its
    // Cancel would, a running start-up stops after its step, and the close
    // goes on once the start-up or the close question has returned.
    FForm.Services->StopStartUp = true;
    const bool dismissed = TCloseSignals::DismissModal();
    if (dismissed || FForm.Services->StartUpRunning() || FQuerying) {
        FSignalQueued = true;
        // Looked at again soon: a system that asks for the close waits for
        // it, and the start-up's step or the question returns any moment.
        QTimer::singleShot(dismissed ? 200 : 50, this, [this] {
            FSignalQueued = false;
            OnSignal();
        });
        return;
    }
    FUnasked = true;
    FForm.close();
    FUnasked = false;
}

void TCloseSequence::Finish()
{
    FClosing = true;
    FForm.Run->CloseProgram();
    // No timer of the program runs after its close.
    FForm.Services->StopTimers();
    FForm.Run->Sequencer().StopTimers();
    // The tool windows go with it, and the program ends once this close has
    // returned (the destruction then frees the services): a window left open
    // does not keep it running.
    std::vector<QPointer<QWidget>> others;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != &FForm && window->isVisible())
            others.emplace_back(window);
    for (const QPointer<QWidget> &window : others)
        if (window)
            window->close();
}
