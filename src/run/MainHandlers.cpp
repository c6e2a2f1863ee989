// The main window's handlers for who is working and how the next run is set
// up: login, options, the wizard, the method, the experiment, the rotor and
// cell set-ups, the detectors, the mirror alignment, the focus and the
// steppers. Each reaches its window through the menu windows' registry.
#include "run/Openingform.h"

#include "acquisition/AlignMirror.h"
#include "acquisition/Cellgraphs.h"
#include "acquisition/Flolaser.h"
#include "acquisition/Opticalsystems.h"
#include "core/ErrorLog.h"
#include "core/FlashBox.h"
#include "core/Login.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/XLUser.h"
#include "instrument/Adboard.h"
#include "instrument/COMPorts.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "run/MenuWindows.h"
#include "run/RunHelpers.h"
#include "setup/Experiment.h"
#include "setup/Methoddb2.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"
#include "setup/Samples.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QMessageBox>

using RunHelpers::Blank;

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
    PauseIfRunning();
    ResetLaserIdleTime();
    RunLogin(false);
}

// ---------------------------------------------------------------- shared steps


void TMainForm::HideDataGraphs()
{
    if (DataGraphs)
        DataGraphs->HideGraphs();
}

int TMainForm::DropSimulator()
{
    const int rpm = SignalSimulator ? SignalSimulator->TargetRpm : 0;
    delete SignalSimulator;
    SignalSimulator = nullptr;
    return rpm;
}

void TMainForm::RebuildSimulation(int rpm)
{
    SignalSimulator = new TSignalSimulator(this);
    SignalSimulator->Setup();
    SignalSimulator->Restart(rpm);
    if (TheSamples && TheRotorData && TheSamples->List.size() != TheRotorData->TotalChannels())
        TheSamples->Build();
    if (TestingMode() && TheSamples)
        TheSamples->SetCalibrationSeries();
}

void TMainForm::ShowNames()
{
    ExpNameTxt->setText(Experiment->GetName());
    MetNameTxt->setText(XLMethod->MethodName);
    ApplyMethodSettings();
}

void TMainForm::LoadMethod(int methodId)
{
    LockAllControls();
    ShowBusyClip();
    ShowProgramStatus(QStringLiteral("Get data from method: ") + QString::number(methodId));
    XLMethod->ReadDB(methodId);
    Steps->ReadDB(methodId);
    CheckRotorLimit();
    ShowProgramStatus(Blank);
    HideBusyClip();
    UpdateControlStates();
}

void TMainForm::Refocus()
{
    if (!SetFloFocus())
        AddError(QStringLiteral("Unable to set fluorescence focus position"));
}

// ---------------------------------------------------------------- handlers

void TMainForm::OptionsMenuClick()
{
    const TMenuOpen open = FindMenuWindow(QStringLiteral("OptionsMenu"));
    if (!open)
        return;
    ResetLaserIdleTime();
    PauseIfRunning();
    TPollingPause pause(*Run, TPollingPause::PollingAndScan);
    UpdateRunBanner();
    const int systems = Options->PresentSystemCount;
    const bool wasTesting = Options->Testing;
    open(this);
    if (wasTesting && !Options->Testing) {
        // Without a board the program stays in testing mode.
        if (ADBoard && ADBoard->BoardType(Options->ADBoard) == 0) {
            Options->Testing = true;
            Options->Save();
        }
        if (!Options->Testing) {
            if (ADBoard)
                ADBoard->StartADBoard();
            if (COMPorts)
                COMPorts->OpenAll();
            Refocus();
        }
    } else if (!wasTesting && Options->Testing) {
        if (COMPorts)
            COMPorts->CloseAll();
        if (ADBoard)
            ADBoard->StopADBoard();
    }
    if (systems != Options->PresentSystemCount) {
        ShowProgramStatus(QStringLiteral("Set up the experiment"));
        SetupExperiment();
        ShowProgramStatus(Blank);
    }
    Services->ReadVersions();
    UpdateRunBanner();
    UpdateStartStopButtons();
}

void TMainForm::WizBtnClick()
{
    const TMenuOpen open = FindMenuWindow(QStringLiteral("Experimentsetupwizard1"));
    if (!open)
        return;
    PauseIfRunning();
    HideDataGraphs();
    ResetLaserIdleTime();
    const int rpm = DropSimulator();
    LockAllControls();
    ShowBusyClip();
    ShowProgramStatus(QStringLiteral("Using experiment wizard"));
    open(this);
    RebuildSimulation(rpm);
    ShowNames();
    Experiment->UpdateRecord(Experiment->GetExperimentID());
    ShowStepDisplay(true);
    UpdateControlStates();
    UpdateStartStopButtons();
    HideBusyClip();
}

void TMainForm::Showavailablemethods1Click()
{
    if (!FindMenuWindow(QStringLiteral("MetBtn")))
        return;
    TPollingPause pause(*Run, TPollingPause::Polling);
    HideDataGraphs();
    ResetLaserIdleTime();
    PauseIfRunning();
    TMetDB2Frm editor(this);
    if (TPrompt::Current().Exec(&editor) == QDialog::Accepted) {
        LockAllControls();
        ShowBusyClip();
        // A paused method is edited in place by the editor itself.
        if (!Experiment->ExperimentPaused) {
            const int id = XLMethod->MethodID;
            ShowProgramStatus(QStringLiteral("Get data from method: ") + QString::number(id));
            XLMethod->ReadDB(id);
            Steps->ReadDB(id);
            ShowNames();
            RequestStepTemperature();
            // The method belongs to this experiment's row, whichever row is last.
            Experiment->UpdateRecord(Experiment->GetExperimentID());
        }
        CheckRotorLimit();
        ShowProgramStatus(Blank);
        HideBusyClip();
        UpdateControlStates();
    }
    UpdateStartStopButtons();
    ShowStepDisplay(true);
}

void TMainForm::Experimentalsetup1Click()
{
    const TMenuOpen open = FindMenuWindow(QStringLiteral("Experimentalsetup1"));
    if (!open)
        return;
    PauseIfRunning();
    ResetLaserIdleTime();
    const int methodId = XLMethod->MethodID;
    open(this);
    ShowNames();
    Experiment->UpdateRecord(Experiment->GetExperimentID());
    // Read again even under the same number: the method window may have
    // made, copied or deleted methods meanwhile.
    if (!Experiment->ExperimentPaused || XLMethod->MethodID != methodId)
        LoadMethod(XLMethod->MethodID);
    UpdateStartStopButtons();
}

void TMainForm::RotorBtnClick()
{
    const TMenuOpen open = FindMenuWindow(QStringLiteral("Rotorsetup1"));
    if (!open)
        return;
    ResetLaserIdleTime();
    HideDataGraphs();
    PauseIfRunning();
    const int rpm = DropSimulator();
    open(this);
    RebuildSimulation(rpm);
    CheckRotorLimit();
    ResetLaserIdleTime();
}

void TMainForm::Setupcells1Click()
{
    const TMenuOpen open = FindMenuWindow(QStringLiteral("CellBtn"));
    if (!open)
        return;
    TPollingPause pause(*Run, TPollingPause::Polling);
    ResetLaserIdleTime();
    if (!Machine->bRotorSpinning) {
        FlashBox->Notify(QStringLiteral("Invalid choice"), QStringLiteral("Rotor must be spinning to do this"));
        return;
    }
    HideDataGraphs();
    PauseIfRunning();
    open(this);
    if (OpticalSystems)
        OpticalSystems->PMTOff();
    UpdateStartStopButtons();
}

void TMainForm::Detectors1Click()
{
    const TMenuOpen open = FindMenuWindow(QStringLiteral("Detectors1"));
    if (!open)
        return;
    PauseIfRunning();
    TPollingPause pause(*Run, TPollingPause::PollingAndScan);
    UpdateRunBanner();
    ResetLaserIdleTime();
    const int rate = ADBoard ? ADBoard->GetRate() : 0;
    const double period = ADBoard ? ADBoard->GetPeriod() : 0.0;
    const int range = ADBoard ? ADBoard->GetRange() : 0;
    const int count = ADBoard ? ADBoard->GetCount() : 0;
    open(this);
    ResetLaserIdleTime();
    if (ADBoard) {
        ADBoard->SetPeriod(period);
        ADBoard->SetRate(rate);
        ADBoard->SetRange(range);
        ADBoard->SetCount(count);
    }
    if (TheRotorTiming && !TheRotorTiming->Busy)
        TheRotorTiming->GetRpm();
    UpdateRunBanner();
}

void TMainForm::Adjustdichroicmirror1Click()
{
    ResetLaserIdleTime();
    // The wizard asks for its access code as it is made; refused, nothing
    // else happens.
    TAlignMirrorFrm wizard(this);
    if (!wizard.bAccessGranted)
        return;
    // The wizard moves the optics: the polling tick stays idle meanwhile.
    Watch->WizardBusy = true;
    TPrompt::Current().Exec(&wizard);
    Watch->WizardBusy = false;
    if (COMPorts)
        COMPorts->OpenAll();
    Refocus();
}

void TMainForm::Fluorescencefocusing1Click()
{
    const TMenuOpen open = FindMenuWindow(QStringLiteral("Fluorescencefocusing1"));
    if (!open)
        return;
    PauseIfRunning();
    ResetLaserIdleTime();
    open(this);
    Refocus();
    UpdateStartStopButtons();
}

void TMainForm::Forcestepperinitialize1Click()
{
    PauseIfRunning();
    ResetLaserIdleTime();
    if (COMPorts)
        COMPorts->InitializeSteppers();
    ShowProgramStatus(Blank);
    Refocus();
    UpdateStartStopButtons();
}

// ---------------------------------------------------------------- the run's buttons

void TMainForm::ConnectRunControls()
{
    connect(StartBtn, &QPushButton::clicked, Run, &TRunControl::StartBtnClick);
    connect(StopBtn, &QPushButton::clicked, Run, &TRunControl::StopBtnClick);
    connect(OneFScanBtn, &QToolButton::clicked, Run, &TRunControl::OneFScanBtnClick);
    const struct {
        const char *Name;
        void (TRunControl::*Handler)();
        const char *Hint;
    } controls[] = {{"RpmBtn", &TRunControl::Rotorspeed1Click, "Select the desired rotor speed"},
                    {"RpmBtn2", &TRunControl::Rotorspeed1Click, "Set desired rotor speed"},
                    {"TBtn", &TRunControl::Temperature1Click, "Select the desired temperature"},
                    {"TBtn2", &TRunControl::Temperature1Click, "Set desired temperature"},
                    {"TimeBtn", &TRunControl::Runtime1Click, "Set desired run time"},
                    {"TimeBtn2", &TRunControl::Runtime1Click, "Set how long to run the centrifuge"},
                    {"TemperatureQuickStart", &TRunControl::TemperatureQuickStartClick, nullptr}};
    for (const auto &c : controls) {
        for (QAbstractButton *button : findChildren<QAbstractButton *>(QLatin1String(c.Name))) {
            connect(button, &QAbstractButton::clicked, Run, c.Handler, Qt::UniqueConnection);
            if (c.Hint)
                button->setToolTip(QLatin1String(c.Hint));
        }
    }
}
