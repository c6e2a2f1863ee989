// The main window's menu bar and tool buttons, built from one table of
// items; the conventions of the items (pause, polling pause, laser reset,
// Start/Stop refresh) and the registry of open windows.
#include "run/MainMenu.h"

#include "acquisition/Cellgraphs.h"
#include "acquisition/Flolaser.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/Errorfrm.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/UpdateTime.h"
#include "core/Utility.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "run/MenuWindows.h"
#include "run/Openingform.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"
#include "setup/Runlog.h"
#include "setup/Samples.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QActionGroup>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <optional>

namespace {

constexpr unsigned M = MenuModal, S = MenuShown, P = MenuPause, U = MenuPoll, US = MenuPollScan, B = MenuButtons,
                   NoReset = MenuNoReset, Check = MenuCheckable, Ticked = MenuChecked, Off = MenuDisabled,
                   Sub = MenuSubmenu, Hidden = MenuHidden;

// After a change of samples or simulation settings the simulated signals follow.
void RebuildSimulatedSamples(TMainForm &)
{
    if (!TestingMode())
        return;
    if (TheSamples)
        TheSamples->SetCalibrationSeries();
    if (SignalSimulator)
        SignalSimulator->Setup();
}

void WriteNotes(TMainForm &)
{
    if (Notes)
        Notes->WriteDB();
}

void WriteRunLog(TMainForm &)
{
    if (RunLog)
        RunLog->WriteDB();
}

void PollingBackOn(TMainForm &f)
{
    f.Watch->RestartPolling();
}

std::vector<TMenuItem> BuildItems()
{
    using F = TMainForm;
    return {
        // File
        {"File1", "Exit1", "&Exit", NoReset, nullptr, [](F &f) { f.close(); }},
        // View
        {"View1", "Machinesettings1", "Machine settings display", Check | Ticked, nullptr,
         [](F &f) { f.ToggleDisplay(QStringLiteral("Machinesettings1")); }},
        {"View1", "Experiment1", "Experiment status display", Check, nullptr,
         [](F &f) { f.ToggleDisplay(QStringLiteral("Experiment1")); }},
        {"View1", "Monitor1", "Machine monitor display ", Check | Ticked, nullptr,
         [](F &f) { f.ToggleDisplay(QStringLiteral("Monitor1")); }},
        {"View1", "Viewdatagraphs1", "Data graphs", Sub},
        {"Viewdatagraphs1", "Hide1", "Hide", Check, nullptr, [](F &f) { f.DataGraphsPlace(QStringLiteral("Hide1")); }},
        {"Viewdatagraphs1", "Undocked1", "Undocked", Check, nullptr,
         [](F &f) { f.DataGraphsPlace(QStringLiteral("Undocked1")); }},
        {"Viewdatagraphs1", "Docked1", "Docked", Check | Ticked, nullptr,
         [](F &f) { f.DataGraphsPlace(QStringLiteral("Docked1")); }},
        {"View1", "NotesMenu", "Notes", Sub},
        {"NotesMenu", nullptr, "Ed&it solution/sample information...", M, nullptr, {}, {}, RebuildSimulatedSamples},
        {"NotesMenu", "Addcellsamplenote1", "E&dit notes for cells...", M},
        {"NotesMenu", "Addnote1", "&Edit experiment notes...", M, nullptr, {}, WriteNotes},
        {"View1", "Vieweditexperimentreport1", "Experiment reports...", S | NoReset, &F::ReportFormOpen, {},
         [](F &f) {
             WriteNotes(f);
             WriteRunLog(f);
         }},
        {"View1", "LogsMenu", "Logs", Sub},
        {"LogsMenu", "Viewerrorlog1", "&Error log...", S},
        {"LogsMenu", "Notes1", "All &Notes...", M, nullptr, {}, WriteNotes},
        {"LogsMenu", "Runlog1", "&Run log...", M, nullptr, {}, WriteRunLog},
        {"LogsMenu", "Cellnotes1", "&Cell/sample notes...", M},
        {"LogsMenu", nullptr, "&Previous experiments...", M},
        {"LogsMenu", nullptr, "Cali&bration parameters...", M},
        {"View1", "MonitorMenu", "Monitor", Sub},
        {"MonitorMenu", nullptr, "Monitor scan logicals...", S, &F::ScanLogicalsOpen},
        {"MonitorMenu", nullptr, "Monitor operating logicals...", S, &F::OpLogicalsOpen},
        {"MonitorMenu", nullptr, "Monitor machine flags...", S, &F::MachineFlagsOpen},
        {"MonitorMenu", nullptr, "Monitor stepper status...", S, &F::StepperStatusOpen},
        {"MonitorMenu", nullptr, "Monitor data base status", M},
        {"View1", "MiscMenu", "Miscellaneous", Sub},
        {"MiscMenu", "Errordisplayvisible1", "Error display visible", Check | Ticked, nullptr,
         [](F &f) { f.Errordisplayvisible1Click(); }},
        {"MiscMenu", nullptr, "Cell drawings...", M | U},
        {"MiscMenu", nullptr, "Draw...", M | U},
        {"MiscMenu", nullptr, "Experiment XML...", M | U},
        {"MiscMenu", nullptr, "Method XML...", M | U},
        {"MiscMenu", nullptr, "Setup XML...", M | U},
        {"MiscMenu", nullptr, "Cell XML...", M | U},
        {"MiscMenu", "Displayupdates1", "&Display update interval...", M, nullptr,
         [](F &f) { f.Displayupdates1Click(); }},
        {"MiscMenu", nullptr, "Version information...", M},
        {"MiscMenu", nullptr, "Color Table ...", M | US},
        // Experiment
        {"Method1", "Experimentsetupwizard1", "Experiment setup &wizard...", 0, nullptr, [](F &f) { f.WizBtnClick(); },
         {}, {}, "Experimentsetupwizard1"},
        {"Method1", "Login1", "User login...", 0, nullptr, [](F &f) { f.Login1Click(); }},
        {"Method1", "Rotorsetup1", "&Rotor setup...", 0, nullptr, [](F &f) { f.RotorBtnClick(); }, {}, {},
         "Rotorsetup1"},
        {"Method1", "Experimentalmethod1", "Experimental &method...", S},
        {"Method1", "Experimentalsetup1", "Edit &experiment name...", 0, nullptr,
         [](F &f) { f.Experimentalsetup1Click(); }, {}, {}, "Experimentalsetup1"},
        {"Method1", "Fileoutputpath2", "Set &File output path...", P, nullptr,
         [](F &f) {
             if (Experiment)
                 Experiment->SelectDataPath();
             f.ShowDataPath();
         }},
        {"Method1", "KeepLog1", "&Keep detailed experiment log....", Check | Ticked, nullptr,
         [](F &f) {
             if (RunLog)
                 RunLog->Enabled = f.MenuAction(QStringLiteral("KeepLog1"))->isChecked();
         }},
        // Fluorescence
        {"Fluorescence1", "FloSelCells1", "Select &cells to scan and add notes...", P | S | B, &F::SelectCellsOpen},
        {"Fluorescence1", "FloGains1", "Set &gains...", P | S | B, &F::SetGainsOpen},
        {"Fluorescence1", "Setradialincrement1", "Set radial increment...", P | M | US | B},
        {"Fluorescence1", "IntensityCal", "&Intensity Calibration...", P | M | B},
        {"Fluorescence1", "Fluorescencefocusing1", "F&luorescence focusing...", 0, nullptr,
         [](F &f) { f.Fluorescencefocusing1Click(); }, {}, {}, "Fluorescencefocusing1"},
        {"Fluorescence1", "Adjustdichroicmirror1", "Adjust dichroic mirror...", 0, nullptr,
         [](F &f) { f.Adjustdichroicmirror1Click(); }, {}, {}, "Adjustdichroicmirror1"},
        {"Fluorescence1", "Turnonlaser1", "Turn on laser", 0, nullptr,
         [](F &) {
             if (TFloLaser *laser = OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr) {
                 laser->ResetIdleTime();
                 laser->UpdateStatus(Utility::GetSeconds());
             }
         }},
        {"Fluorescence1", nullptr, "Monitor laser status...", M},
        // Hardware
        {"Hardware2", "Rotorspeed1", "R&otor speed...", 0},
        {"Hardware2", "Temperature1", "&Temperature...", 0},
        {"Hardware2", "Runtime1", "R&un time...", 0},
        {"Hardware2", "ForceMagnetAngle1", "Force Magnet Angle...", P | B, nullptr,
         [](F &f) {
             if (Machine && Machine->GetActualSpeed() > 0 && MagnetAngle)
                 f.StartMagnetAngle();
         }},
        {"Hardware2", "Forcestepperinitialize1", "Force stepper initialize", 0, nullptr,
         [](F &f) { f.Forcestepperinitialize1Click(); }},
        // Administration
        {"Administration1", "Userloginrequired1", "User login required", NoReset | Check, nullptr,
         [](F &f) {
             Options->LoginRequired = f.MenuAction(QStringLiteral("Userloginrequired1"))->isChecked();
             Options->Save();
         }},
        {"Administration1", nullptr, "Account Managment...", M, nullptr, {}, {}, PollingBackOn},
        {"Administration1", "Logstatusmessages1", "Log status messages", Check, nullptr,
         [](F &f) {
             if (Machine)
                 Machine->LogStatus = f.MenuAction(QStringLiteral("Logstatusmessages1"))->isChecked();
         }},
        {"Administration1", nullptr, "Remove experiments...", M | U},
        {"Administration1", "Purgeerrorlog1", "Purge error log...", S},
        {"Administration1", "Serversocket1", "Server socket...", S},
        {"Administration1", nullptr, "Database utilities...", M},
        {"Administration1", "SetSimulationParams", "&Simulation parameters...", M, nullptr, {}, {},
         RebuildSimulatedSamples},
        {"Administration1", "Commport1", "COM port settings...", P},
        {"Administration1", "ZEVUpdate1", "ZEV Update...", M | U},
        {"Administration1", "OptionsMenu", "Options...", 0, nullptr, [](F &f) { f.OptionsMenuClick(); }, {}, {},
         "OptionsMenu"},
        // Service
        {"Service1", "Hardware1", "&Hardware settings", Sub},
        {"Hardware1", nullptr, "Stepping motor settings...", P | M},
        {"Hardware1", nullptr, "Set thread balance...", U},
        {"Hardware1", "Detectors1", "View &detector signals...", 0, nullptr, [](F &f) { f.Detectors1Click(); }, {},
         {}, "Detectors1"},
        {"Hardware1", nullptr, "Monitor signal &jitter...", M | NoReset},
        {"Hardware1", nullptr, "Vacuum gauge settings...", M},
        {"Hardware1", nullptr, "Light source settings...", M},
        {"Service1", "SoftwareMenu", "Software settings", Sub},
        {"SoftwareMenu", nullptr, "A/D Settings...", M},
        {"SoftwareMenu", nullptr, "D/A Settings...", M},
        {"SoftwareMenu", nullptr, "Counter/timer settings...", M},
        {"SoftwareMenu", nullptr, "Digital I/O settings...", M},
        {"Service1", nullptr, "Service interval...", M},
        {"Service1", "DatabaseMenu", "Database settings", Sub},
        {"DatabaseMenu", nullptr, "Edit system definitions...", M},
        {"DatabaseMenu", nullptr, "Edit function definitions...", M},
        {"DatabaseMenu", nullptr, "Edit port definitions...", M},
        {"DatabaseMenu", nullptr, "Edit range definitions...", M},
        {"DatabaseMenu", nullptr, "Edit board definitions...", M},
        {"DatabaseMenu", nullptr, "Edit version numbers...", M},
        {"Service1", nullptr, "Define new &rotor characteristics...", M},
        {"Service1", nullptr, "Create, edit, delete cells...", M | U},
        {"Service1", nullptr, "Define new &cell characterisitics ..", M, nullptr, {}, {},
         [](F &) {
             if (TheRotorData)
                 TheRotorData->ReadDB();
         }},
        {"Service1", nullptr, "Test cell drawing...", M},
        // A running method is paused first: the sequencer stays off while
        // the window is open and would otherwise leave the run silently stopped.
        {"Service1", "Rotateimages1", "Rotate images...", P | M | US, nullptr, {}, [](F &f) { f.HideDataGraphs(); }},
        // Window
        {"N14", "Bringtofront1", "Bring to front", Sub | NoReset},
        {"Bringtofront1", nullptr, "&Experiment report...", Hidden | NoReset, &F::ReportFormOpen},
        {"Bringtofront1", nullptr, "S&tepper status...", Hidden | NoReset, &F::StepperStatusOpen},
        {"Bringtofront1", nullptr, "Select &cells to scan and add notes...", Hidden | NoReset, &F::SelectCellsOpen},
        {"Bringtofront1", nullptr, "Set &gains...", Hidden | NoReset, &F::SetGainsOpen},
        {"Bringtofront1", nullptr, "&Operating logicals...", Hidden | NoReset, &F::OpLogicalsOpen},
        {"Bringtofront1", nullptr, "Scan &logicals...", Hidden | NoReset, &F::ScanLogicalsOpen},
        {"Bringtofront1", nullptr, "&Machine flags...", Hidden | NoReset, &F::MachineFlagsOpen},
        {"Bringtofront1", nullptr, "&Data graphs", Hidden | NoReset, &F::DataGraphsOpen},
        {"Bringtofront1", nullptr, "(None available)", Off | NoReset},
        // Help
        {"Help1", nullptr, "&Machine database view", M},
        {"Help1", nullptr, "About...", M},
    };
}

} // namespace

QString TMenuItem::ObjectName() const
{
    return Name ? QString::fromLatin1(Name) : MenuItemName(QString::fromLatin1(Caption));
}

const std::vector<TMenuItem> &MainMenuItems()
{
    static const std::vector<TMenuItem> items = BuildItems();
    return items;
}

const TMenuItem *FindMainMenuItem(const QString &name)
{
    static const QHash<QString, const TMenuItem *> index = [] {
        QHash<QString, const TMenuItem *> h;
        for (const TMenuItem &item : MainMenuItems())
            h.insert(item.ObjectName(), &item);
        return h;
    }();
    return index.value(name);
}

// ---------------------------------------------------------------- the window's side

void TMainForm::BuildMenus()
{
    RegisterAllMenuWindows();
    QHash<QString, QMenu *> menus;
    for (QMenu *m : {File1, View1, Method1, Fluorescence1, Hardware2, Administration1, Service1, N14, Help1})
        menus.insert(m->objectName(), m);
    auto *graphPlaces = new QActionGroup(this);
    for (const TMenuItem &item : MainMenuItems()) {
        QMenu *in = menus.value(QString::fromLatin1(item.Menu));
        if (!in)
            continue;
        const QString name = item.ObjectName();
        const QString caption = QString::fromLatin1(item.Caption);
        QAction *action = nullptr;
        if (item.Flags & MenuSubmenu) {
            QMenu *sub = in->addMenu(caption);
            sub->setObjectName(name + QStringLiteral("Menu"));
            menus.insert(name, sub);
            action = sub->menuAction();
        } else {
            action = in->addAction(caption);
            connect(action, &QAction::triggered, this, [this, name] { RunMenuItem(name); });
        }
        action->setObjectName(name);
        action->setCheckable(item.Flags & MenuCheckable);
        action->setChecked(item.Flags & MenuChecked);
        if (item.Flags & MenuHidden)
            action->setVisible(false);
        if (QString::fromLatin1(item.Menu) == QLatin1String("Viewdatagraphs1"))
            graphPlaces->addAction(action);
        FMenuActions.insert(name, action);
        if (!(item.Flags & MenuSubmenu))
            action->setEnabled(MenuItemAvailable(name) && !(item.Flags & MenuDisabled));
    }
    if (QMenu *front = menus.value(QStringLiteral("Bringtofront1")))
        connect(front, &QMenu::aboutToShow, this, &TMainForm::FillBringToFront);
    connect(View1, &QMenu::aboutToShow, this, &TMainForm::View1Click);
    if (QMenu *graphs = menus.value(QStringLiteral("Viewdatagraphs1")))
        connect(graphs, &QMenu::aboutToShow, this, &TMainForm::Viewdatagraphs1Click);
    connect(Method1, &QMenu::aboutToShow, this, &TMainForm::Method1Click);
    connect(Administration1, &QMenu::aboutToShow, this, &TMainForm::Administration1Click);
    connect(Service1, &QMenu::aboutToShow, this, &TMainForm::Service1Click);
    Exit1 = MenuAction(QStringLiteral("Exit1"));
    Hardware1 = MenuAction(QStringLiteral("Hardware1"));

    // The tool buttons go through their items' handlers.
    const auto button = [this](QToolButton *b, const QString &item) {
        connect(b, &QToolButton::clicked, this, [this, item] { RunMenuItem(item); });
    };
    button(WizBtn, QStringLiteral("Experimentsetupwizard1"));
    button(RtrBtn, QStringLiteral("Rotorsetup1"));
    button(ShowStepsBtn, QStringLiteral("Experimentalmethod1"));
    button(ExpBtn2, QStringLiteral("Experimentalsetup1"));
    connect(MetBtn, &QToolButton::clicked, this, &TMainForm::Showavailablemethods1Click);
    connect(CellBtn, &QToolButton::clicked, this, &TMainForm::Setupcells1Click);
}

QAction *TMainForm::MenuAction(const QString &name) const
{
    return FMenuActions.value(name);
}

bool TMainForm::MenuItemAvailable(const QString &name) const
{
    const TMenuItem *item = FindMainMenuItem(name);
    if (!item)
        return false;
    if (item->Flags & MenuSubmenu)
        return true;
    if (item->Window)
        return bool(FindMenuWindow(QString::fromLatin1(item->Window)));
    if (item->Action || QString::fromLatin1(item->Menu) == QLatin1String("Bringtofront1"))
        return true;
    return bool(FindMenuWindow(name));
}

void TMainForm::SetItemEnabled(const QString &name, bool on)
{
    if (QAction *action = MenuAction(name)) {
        const TMenuItem *item = FindMainMenuItem(name);
        const bool fixedOff = item && QString::fromLatin1(item->Name ? item->Name : "") == QLatin1String("Noneavailable1");
        action->setEnabled(on && !fixedOff && MenuItemAvailable(name));
    }
}

void TMainForm::RunMenuItem(const QString &name)
{
    const TMenuItem *item = FindMainMenuItem(name);
    if (!item || !MenuItemAvailable(name))
        return;
    if (QString::fromLatin1(item->Menu) == QLatin1String("Bringtofront1")) {
        BringToFront(item->OpenFlag);
        return;
    }
    const unsigned flags = item->Flags;
    if (!(flags & MenuNoReset))
        if (TFloLaser *laser = OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr)
            laser->ResetIdleTime();
    // An S window already open is only brought to the front.
    if (item->OpenFlag && this->*(item->OpenFlag)) {
        BringToFront(item->OpenFlag);
        return;
    }
    if ((flags & MenuPause) && Experiment && Experiment->IsActive())
        PauseMethod();
    if (item->Before)
        item->Before(*this);
    {
        std::optional<TPollingPause> pause;
        if (flags & MenuPollScan) {
            pause.emplace(*Run, TPollingPause::PollingAndScan);
            UpdateRunBanner();
        } else if (flags & MenuPoll) {
            pause.emplace(*Run, TPollingPause::Polling);
        }
        if (item->Action)
            item->Action(*this);
        else
            OpenMenuWindow(name, item->OpenFlag);
        if (flags & MenuPollScan)
            UpdateRunBanner();
    }
    if (item->After)
        item->After(*this);
    if (flags & MenuButtons)
        UpdateStartStopButtons();
}

QWidget *TMainForm::OpenMenuWindow(const QString &name, bool TMainForm::*openFlag)
{
    const TMenuOpen open = FindMenuWindow(name);
    if (!open)
        return nullptr;
    QWidget *window = open(this);
    if (window && openFlag) {
        // The window is listed under Bring to front until it is gone.
        window->setAttribute(Qt::WA_DeleteOnClose);
        ListOpenWindow(openFlag, window, true);
        if (openFlag == &TMainForm::ReportFormOpen)
            ReportForm = window;
    }
    return window;
}

void TMainForm::ListOpenWindow(bool TMainForm::*openFlag, QWidget *window, bool owned)
{
    if (OpenWindow(openFlag) == window)
        return;
    UnlistOpenWindow(openFlag);
    this->*openFlag = true;
    FOpenWindows.push_back({openFlag, window, owned});
    connect(window, &QObject::destroyed, this, [this, openFlag, window] {
        const auto it = std::find_if(FOpenWindows.begin(), FOpenWindows.end(),
                                     [openFlag](const TOpenWindow &w) { return w.Flag == openFlag; });
        if (it == FOpenWindows.end() || it->Window != window)
            return;
        FOpenWindows.erase(it);
        this->*openFlag = false;
        if (openFlag == &TMainForm::ReportFormOpen)
            ReportForm = nullptr;
    });
}

void TMainForm::UnlistOpenWindow(bool TMainForm::*openFlag)
{
    const auto it = std::find_if(FOpenWindows.begin(), FOpenWindows.end(),
                                 [openFlag](const TOpenWindow &w) { return w.Flag == openFlag; });
    if (it == FOpenWindows.end())
        return;
    if (it->Window)
        disconnect(it->Window, &QObject::destroyed, this, nullptr);
    FOpenWindows.erase(it);
    this->*openFlag = false;
}

QWidget *TMainForm::OpenWindow(bool TMainForm::*openFlag) const
{
    for (const TOpenWindow &w : FOpenWindows)
        if (w.Flag == openFlag)
            return w.Window;
    return nullptr;
}

void TMainForm::BringToFront(bool TMainForm::*openFlag)
{
    QWidget *window = OpenWindow(openFlag);
    if (!window)
        return;
    // A stay-on-top window elsewhere must not hide it.
    window->show();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

void TMainForm::FillBringToFront()
{
    bool any = false;
    for (const TMenuItem &item : MainMenuItems()) {
        if (QString::fromLatin1(item.Menu) != QLatin1String("Bringtofront1") || !item.OpenFlag)
            continue;
        // A window hidden (the data graphs closed) is not open.
        QWidget *window = this->*(item.OpenFlag) ? OpenWindow(item.OpenFlag) : nullptr;
        const bool open = window && window->isVisible();
        MenuAction(item.ObjectName())->setVisible(open);
        any = any || open;
    }
    MenuAction(QStringLiteral("Noneavailable1"))->setVisible(!any);
}

// ---------------------------------------------------------------- menu openings

void TMainForm::View1Click()
{
    MenuAction(QStringLiteral("Machinesettings1"))->setChecked(!MachineDisplayPanel->isHidden());
    MenuAction(QStringLiteral("Experiment1"))->setChecked(!StatusPanel->isHidden());
    MenuAction(QStringLiteral("Monitor1"))->setChecked(!MonitorPanel->isHidden());
}

void TMainForm::Method1Click()
{
    const bool fluorescence = Options && Options->HasFluorescence;
    SetItemEnabled(QStringLiteral("FloGains1"), fluorescence);
    MenuAction(QStringLiteral("FloSelCells1"))->setVisible(fluorescence);
}

void TMainForm::Administration1Click()
{
    if (Options)
        MenuAction(QStringLiteral("Userloginrequired1"))->setChecked(Options->LoginRequired);
}

void TMainForm::Service1Click()
{
    SetItemEnabled(QStringLiteral("Hardware1"), true);
    SetItemEnabled(QStringLiteral("Detectors1"), true);
    SetItemEnabled(QStringLiteral("Commport1"), true);
    const bool spinning = Machine && Machine->bRotorSpinning;
    const bool angleDone = MagnetAngle && MagnetAngle->bAngleChecked;
    const bool started = Experiment && Experiment->ExperimentStarted;
    SetItemEnabled(QStringLiteral("IntensityCal"), spinning && angleDone && !started);
    SetItemEnabled(QStringLiteral("ForceMagnetAngle1"), spinning);
}

// ---------------------------------------------------------------- the window's own items

void TMainForm::ToggleDisplay(const QString &item)
{
    QWidget *panel = item == QLatin1String("Machinesettings1") ? MachineDisplayPanel
                   : item == QLatin1String("Experiment1")      ? StatusPanel
                                                               : MonitorPanel;
    panel->setVisible(MenuAction(item)->isChecked());
}

void TMainForm::DataGraphsPlace(const QString &item)
{
    MenuAction(item)->setChecked(true);
    if (!DataGraphs)
        return;
    if (DataGraphs->isWindow() && DataGraphs->isVisible())
        FDataGraphsPlace = QRect(DataGraphs->pos(), DataGraphs->size());
    if (item == QLatin1String("Docked1")) {
        // Back into the client area, without border icons, the name panel hidden.
        UnlistOpenWindow(&TMainForm::DataGraphsOpen);
        DataGraphs->setParent(GraphPanel);
        DataGraphs->setWindowFlags(Qt::Widget);
        GraphPanel->layout()->addWidget(DataGraphs);
        DataGraphs->showNormal();
        NamePanel->hide();
        GraphPanel->show();
    } else if (item == QLatin1String("Undocked1")) {
        // A free window with its system menu, minimise and maximise icons,
        // where it was last or else below the tool bars; listed under Window >
        // Bring to front while it is shown.
        if (!DataGraphs->isWindow()) {
            DataGraphs->setParent(nullptr, Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                                               | Qt::WindowCloseButtonHint);
            const QRect place = FDataGraphsPlace.isValid() ? FDataGraphsPlace : UndockedDataGraphsPlace();
            DataGraphs->move(place.topLeft());
            DataGraphs->resize(place.size());
        }
        DataGraphs->showNormal();
        DataGraphs->raise();
        ListOpenWindow(&TMainForm::DataGraphsOpen, DataGraphs, false);
        NamePanel->show();
    } else {
        DataGraphs->hide();
        NamePanel->show();
    }
}

QRect TMainForm::UndockedDataGraphsPlace() const
{
    // Just below the tool bars, as wide as the client area and as high as the
    // docked graphs were, kept on the screen.
    QWidget *central = centralWidget();
    const QPoint top = central->mapToGlobal(QPoint(0, 0));
    QSize size(central->width(), std::max(GraphPanel->height(), DataGraphs->minimumSizeHint().height() + 200));
    if (const QScreen *where = screen()) {
        const QRect room = where->availableGeometry();
        size = size.boundedTo(QSize(room.right() - top.x(), room.bottom() - top.y()));
    }
    return QRect(top, size.expandedTo(DataGraphs->minimumSizeHint()));
}

void TMainForm::Viewdatagraphs1Click()
{
    // The graphs closed or hidden elsewhere: the menu says so.
    if (!DataGraphs || !DataGraphs->isVisible()) {
        MenuAction(QStringLiteral("Hide1"))->setChecked(true);
        NamePanel->show();
    }
}

void TMainForm::Errordisplayvisible1Click()
{
    // Qt has toggled the mark already: ticked means the pop-up shows.
    if (ErrorForm)
        ErrorForm->HideBox = !MenuAction(QStringLiteral("Errordisplayvisible1"))->isChecked();
}

void TMainForm::Displayupdates1Click()
{
    TUpdateTime dialog(this);
    dialog.SetInterval(Watch->UpdateTimer->interval());
    if (TPrompt::Current().Exec(&dialog) == QDialog::Accepted)
        // Never below a second: a faster tick leaves no time for the drive's replies.
        Watch->UpdateTimer->setInterval(std::max(1000, dialog.GetInterval()));
}
