// The main window's handlers for who is working and how the next run is set
// up: login, options, the wizard, the method, the experiment, the rotor and
// cell set-ups, the detectors, the mirror alignment, the focus and the
// steppers. Each reaches its window through the menu windows' registry.
#include "run/Openingform.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Opticalsystems.h"
#include "core/Login.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/XLUser.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"

#include <QLabel>
#include <QMessageBox>

namespace {
void ResetLaserIdleTime()
{
    if (TFloLaser *laser = OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr)
        laser->ResetIdleTime();
}
} // namespace

bool TMainForm::RunLogin(bool atStartUp)
{
    int userId = -1;
    const bool required = Options && Options->LoginRequired;
    const bool ok = TLogin::Execute(required, this, &userId) == TLogin::ResultOK;
    if (ok) {
        Experiment->SetUserID(userId);
        UserNameTxt->setText(XLUser->GetUserName(userId));
    } else if (atStartUp && required) {
        // Only the start-up's login can end the program: a failed re-login
        // keeps whoever is working.
        TPrompt::Current().Message(TPrompt::Warning, QStringLiteral("Login failure"), QStringLiteral("Program will close"),
                                   QMessageBox::Ok);
        Services->Terminating = true;
        close();
        return false;
    } else {
        TPrompt::Current().Message(TPrompt::Warning, QStringLiteral("Login failure"),
                                   QStringLiteral("Program will use last user settings"), QMessageBox::Ok);
        XLUser->ReadDB(Experiment->GetUserID());
        UserNameTxt->setText(XLUser->GetUserNameByID());
    }
    Experiment->SetUserDataDirectory();
    ShowDataPath();
    Notes->AddNote(QStringLiteral("User login: ") + XLUser->GetUserNameByID() + QStringLiteral(". Access level: ")
                       + QString::number(XLUser->AccessID),
                   TNotes::LoginNote);
    UpdateControlStates();
    return ok;
}

void TMainForm::Login1Click()
{
    if (Experiment && Experiment->IsActive())
        PauseMethod();
    ResetLaserIdleTime();
    RunLogin(false);
}
