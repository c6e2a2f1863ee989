// The main window's handlers for who is working and how the next run is set
// up: login, options, the wizard, the method, the experiment, the rotor and
// cell set-ups, the detectors, the mirror alignment, the focus and the
// steppers. Each reaches its window through the menu windows' registry and
// hands it to run control's set-up changes (TSetupChanges); the login is the
// window's, and so are the items that show, hide and place its displays and
// data graphs.
#include "run/Openingform.h"

#include "acquisition/Cellgraphs.h"
#include "acquisition/Flolaser.h"
#include "acquisition/Opticalsystems.h"
#include "core/Errorfrm.h"
#include "core/Login.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/UpdateTime.h"
#include "core/WindowFit.h"
#include "core/XLUser.h"
#include "run/MenuWindows.h"
#include "run/RunHelpers.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Xlmethod.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QTimer>
#include <QPushButton>
#include <QToolButton>
#include <QMessageBox>

using RunHelpers::Blank;

namespace {
void RestartLaserIdleTime()
{
    if (TFloLaser *laser = OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr)
        laser->ResetIdleTime();
}
} // namespace

bool TMainForm::RunLogin(bool atStartUp)
{
    int userId = -1;
    bool cancelled = false;
    const bool required = Options && Options->LoginRequired;
    const bool ok = TLogin::Execute(required, this, &userId, &cancelled) == TLogin::ResultOK;
    // A re-login cancelled changes nothing: whoever is working stays, unwarned.
    if (cancelled && !atStartUp)
        return false;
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
    Run->ShowDataPath();
    Notes->AddNote(QStringLiteral("User login: ") + XLUser->GetUserNameByID() + QStringLiteral(". Access level: ")
                       + QString::number(XLUser->AccessID),
                   TNotes::LoginNote);
    Run->UpdateControls();
    return ok;
}

void TMainForm::Login1Click()
{
    Run->Commands().PauseIfRunning();
    RestartLaserIdleTime();
    RunLogin(false);
}

// ---------------------------------------------------------------- handlers
// Each finds its window and hands it to run control, which decides what the
// run takes on from it.

void TMainForm::OptionsMenuClick()
{
    if (const TMenuOpen open = FindMenuWindow(QStringLiteral("OptionsMenu")))
        Run->SetupChanges().ChangeOptions([&] { open(this); });
}

void TMainForm::WizBtnClick()
{
    if (const TMenuOpen open = FindMenuWindow(QStringLiteral("Experimentsetupwizard1")))
        Run->SetupChanges().UseWizard([&] { open(this); });
}

void TMainForm::Showavailablemethods1Click()
{
    if (FindMenuWindow(QStringLiteral("MetBtn")))
        Run->SetupChanges().ChooseMethod();
}

void TMainForm::Experimentalsetup1Click()
{
    if (const TMenuOpen open = FindMenuWindow(QStringLiteral("Experimentalsetup1")))
        Run->SetupChanges().EditExperiment([&] { open(this); });
}

void TMainForm::RotorBtnClick()
{
    if (const TMenuOpen open = FindMenuWindow(QStringLiteral("Rotorsetup1")))
        Run->SetupChanges().SetUpRotor([&] { open(this); });
}

void TMainForm::Setupcells1Click()
{
    if (const TMenuOpen open = FindMenuWindow(QStringLiteral("CellBtn")))
        Run->SetupChanges().SetUpCells([&] { open(this); });
}

void TMainForm::Detectors1Click()
{
    if (const TMenuOpen open = FindMenuWindow(QStringLiteral("Detectors1")))
        Run->SetupChanges().SetUpDetectors([&] { open(this); });
}

void TMainForm::Adjustdichroicmirror1Click()
{
    Run->SetupChanges().AlignMirror();
}

void TMainForm::Fluorescencefocusing1Click()
{
    if (const TMenuOpen open = FindMenuWindow(QStringLiteral("Fluorescencefocusing1")))
        Run->SetupChanges().FocusOptics([&] { open(this); });
}

void TMainForm::Forcestepperinitialize1Click()
{
    Run->SetupChanges().InitializeSteppers();
}

// ---------------------------------------------------------------- the window's own items

void TMainForm::ToggleDisplay(const QString &item)
{
    QWidget *panel = item == QLatin1String("Machinesettings1") ? MachineDisplayPanel
                   : item == QLatin1String("Experiment1")      ? StatusPanel
                                                               : MonitorPanel;
    panel->setVisible(MenuItems.MenuAction(item)->isChecked());
}

void TMainForm::DataGraphsPlace(const QString &item)
{
    MenuItems.MenuAction(item)->setChecked(true);
    if (!Graphs())
        return;
    if (Graphs()->isWindow() && Graphs()->isVisible())
        FDataGraphsPlace = QRect(Graphs()->pos(), Graphs()->size());
    if (item == QLatin1String("Docked1")) {
        // Back into the client area, without border icons, the name panel hidden.
        Menus->UnlistOpenWindow("DataGraphs");
        Graphs()->setParent(GraphPanel);
        Graphs()->setWindowFlags(Qt::Widget);
        GraphPanel->layout()->addWidget(Graphs());
        Graphs()->showNormal();
        NamePanel->hide();
        GraphPanel->show();
    } else if (item == QLatin1String("Undocked1")) {
        // A tool window of the main window (kept above it) with its system
        // menu, minimise and maximise icons, where it was last or else below
        // the tool bars, inside the screen with its frame; listed under
        // Window > Bring to front while it is shown.
        if (!Graphs()->isWindow()) {
            Graphs()->setParent(this, ToolWindowFlags());
            const QRect place = FDataGraphsPlace.isValid() ? FDataGraphsPlace : UndockedDataGraphsPlace();
            Graphs()->move(place.topLeft());
            Graphs()->resize(place.size());
            if (!FDataGraphsPlace.isValid())
                TWindowFit::PlaceInside(Graphs(), ToolWindowRoom(this));
        }
        Graphs()->showNormal();
        Graphs()->raise();
        Menus->ListOpenWindow("DataGraphs", Graphs(), false);
        NamePanel->show();
    } else {
        Graphs()->hide();
        NamePanel->show();
    }
}

QRect TMainForm::UndockedDataGraphsPlace() const
{
    // Just below the tool bars, as wide as the client area and as high as the
    // docked graphs were, kept on the screen.
    QWidget *central = centralWidget();
    const QPoint top = central->mapToGlobal(QPoint(0, 0));
    QSize size(central->width(), std::max(GraphPanel->height(), Graphs()->minimumSizeHint().height() + 200));
    if (const QScreen *where = screen()) {
        const QRect room = where->availableGeometry();
        size = size.boundedTo(QSize(room.right() - top.x(), room.bottom() - top.y()));
    }
    return QRect(top, size.expandedTo(Graphs()->minimumSizeHint()));
}

void TMainForm::Errordisplayvisible1Click()
{
    // Qt has toggled the mark already: ticked means the pop-up shows.
    if (TErrorForm *form = Services ? Services->ErrorForm : nullptr)
        form->HideBox = !MenuItems.MenuAction(QStringLiteral("Errordisplayvisible1"))->isChecked();
}

void TMainForm::Displayupdates1Click()
{
    TUpdateTime dialog(this);
    dialog.SetInterval(Watch->UpdateTimer->interval());
    if (TPrompt::Current().Exec(&dialog) == QDialog::Accepted)
        // Never below a second: a faster tick leaves no time for the drive's replies.
        Watch->UpdateTimer->setInterval(std::max(1000, dialog.GetInterval()));
}

// ---------------------------------------------------------------- the run's buttons

void TMainForm::ConnectRunControls()
{
    connect(StartBtn, &QPushButton::clicked, Run, [this] { Run->Commands().StartBtnClick(); });
    connect(StopBtn, &QPushButton::clicked, Run, [this] { Run->Commands().StopBtnClick(); });
    connect(OneFScanBtn, &QToolButton::clicked, Run, [this] { Run->Commands().OneFScanBtnClick(); });
    const struct {
        const char *Name;
        void (TSettingChanges::*Handler)();
        const char *Hint;
    } controls[] = {{"RpmBtn", &TSettingChanges::Rotorspeed1Click, "Select the desired rotor speed"},
                    {"RpmBtn2", &TSettingChanges::Rotorspeed1Click, "Set desired rotor speed"},
                    {"TBtn", &TSettingChanges::Temperature1Click, "Select the desired temperature"},
                    {"TBtn2", &TSettingChanges::Temperature1Click, "Set desired temperature"},
                    {"TimeBtn", &TSettingChanges::Runtime1Click, "Set desired run time"},
                    {"TimeBtn2", &TSettingChanges::Runtime1Click, "Set how long to run the centrifuge"},
                    {"TemperatureQuickStart", &TSettingChanges::TemperatureQuickStartClick, nullptr}};
    for (const auto &c : controls) {
        for (QAbstractButton *button : findChildren<QAbstractButton *>(QLatin1String(c.Name))) {
            connect(button, &QAbstractButton::clicked, Run,
                    [run = Run, handler = c.Handler] { (run->SettingChanges().*handler)(); });
            if (c.Hint)
                button->setToolTip(QLatin1String(c.Hint));
        }
    }
}
