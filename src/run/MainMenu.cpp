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
#include "core/WindowFit.h"
#include "core/WindowStacking.h"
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
                   NoReset = MenuNoReset, Check = MenuCheckable, Ticked = MenuChecked, Sub = MenuSubmenu;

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
    // One row a line (or two), as the menus show them.
    // clang-format off
    return {
        // File
        {"File1", "Exit1", "&Exit", NoReset, {}, [](F &f) { f.close(); }},
        // View
        {"View1", "Machinesettings1", "Machine settings display", Check | Ticked, {},
         [](F &f) { f.ToggleDisplay(QStringLiteral("Machinesettings1")); }},
        {"View1", "Experiment1", "Experiment status display", Check, {},
         [](F &f) { f.ToggleDisplay(QStringLiteral("Experiment1")); }},
        {"View1", "Monitor1", "Machine monitor display ", Check | Ticked, {},
         [](F &f) { f.ToggleDisplay(QStringLiteral("Monitor1")); }},
        {"View1", "Viewdatagraphs1", "Data graphs", Sub},
        {"Viewdatagraphs1", "Hide1", "Hide", Check, {}, [](F &f) { f.DataGraphsPlace(QStringLiteral("Hide1")); }},
        // Undocked, the graphs are a window of their own, listed under Bring to front.
        {"Viewdatagraphs1", "Undocked1", "Undocked", Check, {&F::DataGraphsOpen, "&Data graphs", 8},
         [](F &f) { f.DataGraphsPlace(QStringLiteral("Undocked1")); }},
        {"Viewdatagraphs1", "Docked1", "Docked", Check | Ticked, {},
         [](F &f) { f.DataGraphsPlace(QStringLiteral("Docked1")); }},
        {"View1", "NotesMenu", "Notes", Sub},
        {"NotesMenu", "Editsolutionsampleinformation1", "Ed&it solution/sample information...", M, {}, {}, {},
         RebuildSimulatedSamples},
        {"NotesMenu", "Addcellsamplenote1", "E&dit notes for cells...", M},
        {"NotesMenu", "Addnote1", "&Edit experiment notes...", M, {}, {}, WriteNotes},
        {"View1", "Vieweditexperimentreport1", "Experiment reports...", S | NoReset,
         {&F::ReportFormOpen, "&Experiment report...", 1}, {},
         [](F &f) {
             WriteNotes(f);
             WriteRunLog(f);
         }},
        {"View1", "LogsMenu", "Logs", Sub},
        {"LogsMenu", "Viewerrorlog1", "&Error log...", S, {&F::ErrorLogOpen, "E&rror log...", 9, true, true}},
        {"LogsMenu", "Notes1", "All &Notes...", M, {}, {}, WriteNotes},
        {"LogsMenu", "Runlog1", "&Run log...", M, {}, {}, WriteRunLog},
        {"LogsMenu", "Cellnotes1", "&Cell/sample notes...", M},
        {"LogsMenu", "Previousexperiments1", "&Previous experiments...", M},
        {"LogsMenu", "Calibrationparameters1", "Cali&bration parameters...", M},
        {"View1", "MonitorMenu", "Monitor", Sub},
        {"MonitorMenu", "Monitorscanlogicals1", "Monitor scan logicals...", S,
         {&F::ScanLogicalsOpen, "Scan &logicals...", 6}},
        {"MonitorMenu", "Monitoroperatinglogicals1", "Monitor operating logicals...", S,
         {&F::OpLogicalsOpen, "&Operating logicals...", 5}},
        {"MonitorMenu", "Monitormachineflags1", "Monitor machine flags...", S,
         {&F::MachineFlagsOpen, "&Machine flags...", 7}},
        {"MonitorMenu", "Monitorstepperstatus1", "Monitor stepper status...", S,
         {&F::StepperStatusOpen, "S&tepper status...", 2}},
        {"MonitorMenu", "Monitordatabasestatus1", "Monitor data base status", M},
        {"View1", "MiscMenu", "Miscellaneous", Sub},
        {"MiscMenu", "Errordisplayvisible1", "Error display visible", Check | Ticked, {},
         [](F &f) { f.Errordisplayvisible1Click(); }},
        {"MiscMenu", "Celldrawings1", "Cell drawings...", M | U},
        {"MiscMenu", "Draw1", "Draw...", M | U},
        {"MiscMenu", "ExperimentXML1", "Experiment XML...", M | U},
        {"MiscMenu", "MethodXML1", "Method XML...", M | U},
        {"MiscMenu", "SetupXML1", "Setup XML...", M | U},
        {"MiscMenu", "CellXML1", "Cell XML...", M | U},
        {"MiscMenu", "Displayupdates1", "&Display update interval...", M, {},
         [](F &f) { f.Displayupdates1Click(); }},
        {"MiscMenu", "Versioninformation1", "Version information...", M},
        {"MiscMenu", "ColorTable1", "Color Table ...", M | US},
        // Experiment
        {"Method1", "Experimentsetupwizard1", "Experiment setup &wizard...", 0, {}, [](F &f) { f.WizBtnClick(); },
         {}, {}, "Experimentsetupwizard1", "WizBtn"},
        {"Method1", "Login1", "User login...", 0, {}, [](F &f) { f.Login1Click(); }},
        {"Method1", "Rotorsetup1", "&Rotor setup...", 0, {}, [](F &f) { f.RotorBtnClick(); }, {}, {},
         "Rotorsetup1", "RtrBtn"},
        {"Method1", "Experimentalmethod1", "Experimental &method...", S,
         {&F::ShowStepsOpen, "Steps in this &method...", 11, true}, {}, {}, {}, nullptr, "ShowStepsBtn"},
        {"Method1", "Experimentalsetup1", "Edit &experiment name...", 0, {},
         [](F &f) { f.Experimentalsetup1Click(); }, {}, {}, "Experimentalsetup1", "ExpBtn2"},
        {"Method1", "Fileoutputpath2", "Set &File output path...", P, {},
         [](F &f) {
             if (Experiment)
                 Experiment->SelectDataPath();
             f.ShowDataPath();
         }},
        {"Method1", "KeepLog1", "&Keep detailed experiment log....", Check | Ticked, {},
         [](F &f) {
             if (RunLog)
                 RunLog->Enabled = f.MenuAction(QStringLiteral("KeepLog1"))->isChecked();
         }},
        // Fluorescence
        {"Fluorescence1", "FloSelCells1", "Select &cells to scan and add notes...", P | S | B,
         {&F::SelectCellsOpen, "Select &cells to scan and add notes...", 3}},
        {"Fluorescence1", "FloGains1", "Set &gains...", P | S | B, {&F::SetGainsOpen, "Set &gains...", 4}},
        {"Fluorescence1", "Setradialincrement1", "Set radial increment...", P | M | US | B},
        {"Fluorescence1", "IntensityCal", "&Intensity Calibration...", P | M | B},
        {"Fluorescence1", "Fluorescencefocusing1", "F&luorescence focusing...", 0, {},
         [](F &f) { f.Fluorescencefocusing1Click(); }, {}, {}, "Fluorescencefocusing1"},
        {"Fluorescence1", "Adjustdichroicmirror1", "Adjust dichroic mirror...", 0, {},
         [](F &f) { f.Adjustdichroicmirror1Click(); }, {}, {}, "Adjustdichroicmirror1"},
        {"Fluorescence1", "Turnonlaser1", "Turn on laser", 0, {},
         [](F &) {
             if (TFloLaser *laser = OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr) {
                 laser->ResetIdleTime();
                 laser->UpdateStatus(Utility::GetSeconds());
             }
         }},
        {"Fluorescence1", "Monitorlaserstatus1", "Monitor laser status...", M},
        // Hardware
        {"Hardware2", "Rotorspeed1", "R&otor speed...", 0},
        {"Hardware2", "Temperature1", "&Temperature...", 0},
        {"Hardware2", "Runtime1", "R&un time...", 0},
        {"Hardware2", "ForceMagnetAngle1", "Force Magnet Angle...", P | B, {},
         [](F &f) {
             if (Machine && Machine->GetActualSpeed() > 0 && MagnetAngle)
                 f.StartMagnetAngle();
         }},
        {"Hardware2", "Forcestepperinitialize1", "Force stepper initialize", 0, {},
         [](F &f) { f.Forcestepperinitialize1Click(); }},
        // Administration
        {"Administration1", "Userloginrequired1", "User login required", NoReset | Check, {},
         [](F &f) {
             Options->LoginRequired = f.MenuAction(QStringLiteral("Userloginrequired1"))->isChecked();
             Options->Save();
         }},
        {"Administration1", "AccountManagment1", "Account Managment...", M, {}, {}, {}, PollingBackOn},
        {"Administration1", "Logstatusmessages1", "Log status messages", Check, {},
         [](F &f) {
             if (Machine)
                 Machine->LogStatus = f.MenuAction(QStringLiteral("Logstatusmessages1"))->isChecked();
         }},
        {"Administration1", "Removeexperiments1", "Remove experiments...", M | U},
        {"Administration1", "Purgeerrorlog1", "Purge error log...", S, {&F::ErrorLogOpen, nullptr, 0, true, true}},
        {"Administration1", "Serversocket1", "Server socket...", S,
         {&F::ServerSocketOpen, "Simple ZEV Soc&ket...", 10, true, true}},
        {"Administration1", "Databaseutilities1", "Database utilities...", M},
        {"Administration1", "SetSimulationParams", "&Simulation parameters...", M, {}, {}, {},
         RebuildSimulatedSamples},
        {"Administration1", "Commport1", "COM port settings...", P},
        {"Administration1", "ZEVUpdate1", "ZEV Update...", M | U},
        {"Administration1", "OptionsMenu", "Options...", 0, {}, [](F &f) { f.OptionsMenuClick(); }, {}, {},
         "OptionsMenu"},
        // Service
        {"Service1", "Hardware1", "&Hardware settings", Sub},
        {"Hardware1", "Steppingmotorsettings1", "Stepping motor settings...", P | M},
        {"Hardware1", "Setthreadbalance1", "Set thread balance...", U},
        {"Hardware1", "Detectors1", "View &detector signals...", 0, {}, [](F &f) { f.Detectors1Click(); }, {},
         {}, "Detectors1"},
        {"Hardware1", "Monitorsignaljitter1", "Monitor signal &jitter...", M | NoReset},
        {"Hardware1", "Vacuumgaugesettings1", "Vacuum gauge settings...", M},
        {"Hardware1", "Lightsourcesettings1", "Light source settings...", M},
        {"Service1", "SoftwareMenu", "Software settings", Sub},
        {"SoftwareMenu", "ADSettings1", "A/D Settings...", M},
        {"SoftwareMenu", "DASettings1", "D/A Settings...", M},
        {"SoftwareMenu", "Countertimersettings1", "Counter/timer settings...", M},
        {"SoftwareMenu", "DigitalIOsettings1", "Digital I/O settings...", M},
        {"Service1", "Serviceinterval1", "Service interval...", M},
        {"Service1", "DatabaseMenu", "Database settings", Sub},
        {"DatabaseMenu", "Editsystemdefinitions1", "Edit system definitions...", M},
        {"DatabaseMenu", "Editfunctiondefinitions1", "Edit function definitions...", M},
        {"DatabaseMenu", "Editportdefinitions1", "Edit port definitions...", M},
        {"DatabaseMenu", "Editrangedefinitions1", "Edit range definitions...", M},
        {"DatabaseMenu", "Editboarddefinitions1", "Edit board definitions...", M},
        {"DatabaseMenu", "Editversionnumbers1", "Edit version numbers...", M},
        {"Service1", "Definenewrotorcharacteristics1", "Define new &rotor characteristics...", M},
        {"Service1", "Createeditdeletecells1", "Create, edit, delete cells...", M | U},
        {"Service1", "Definenewcellcharacterisitics1", "Define new &cell characterisitics ..", M, {}, {}, {},
         [](F &) {
             if (TheRotorData)
                 TheRotorData->ReadDB();
         }},
        {"Service1", "Testcelldrawing1", "Test cell drawing...", M},
        // A running method is paused first: the sequencer stays off while
        // the window is open and would otherwise leave the run silently stopped.
        {"Service1", "Rotateimages1", "Rotate images...", P | M | US, {}, {}, [](F &f) { f.HideDataGraphs(); }},
        // Window: its Bring to front lists the rows' shown windows (TMenuItem::Open).
        {"N14", "Bringtofront1", "Bring to front", Sub | NoReset},
        // Help
        {"Help1", "Machinedatabaseview1", "&Machine database view", M},
        {"Help1", "About1", "About...", M},
    };
    // clang-format on
}

} // namespace

QString TMenuItem::ObjectName() const
{
    return QString::fromLatin1(Name);
}

QString TMenuItem::FrontName() const
{
    return Open.Caption ? MenuItemName(QString::fromLatin1(Open.Caption)) : QString();
}

const std::vector<TMenuItem> &MainMenuItems()
{
    static const std::vector<TMenuItem> items = BuildItems();
    return items;
}

std::vector<const TMenuItem *> FrontItems()
{
    std::vector<const TMenuItem *> rows;
    for (const TMenuItem &item : MainMenuItems())
        if (item.Open.Caption)
            rows.push_back(&item);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TMenuItem *a, const TMenuItem *b) { return a->Open.Place < b->Open.Place; });
    return rows;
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

const TMenuItem *FindButtonMenuItem(const QString &button)
{
    for (const TMenuItem &item : MainMenuItems())
        if (item.Button && button == QLatin1String(item.Button))
            return &item;
    return nullptr;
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
        if (QString::fromLatin1(item.Menu) == QLatin1String("Viewdatagraphs1"))
            graphPlaces->addAction(action);
        FMenuActions.insert(name, action);
        if (!(item.Flags & MenuSubmenu))
            action->setEnabled(MenuItemAvailable(name));
    }
    // Window > Bring to front: an entry for each row of a window with an
    // open flag, in the entries' places, shown while that window is open.
    if (QMenu *front = menus.value(QStringLiteral("Bringtofront1"))) {
        for (const TMenuItem *row : FrontItems()) {
            const TMenuItem &item = *row;
            QAction *entry = front->addAction(QString::fromLatin1(item.Open.Caption));
            entry->setObjectName(item.FrontName());
            entry->setVisible(false);
            const auto flag = item.Open.Flag;
            connect(entry, &QAction::triggered, this, [this, flag] { BringToFront(flag); });
            FMenuActions.insert(entry->objectName(), entry);
        }
        QAction *none = front->addAction(QStringLiteral("(None available)"));
        none->setObjectName(QStringLiteral("Noneavailable1"));
        none->setEnabled(false);
        FMenuActions.insert(none->objectName(), none);
        connect(front, &QMenu::aboutToShow, this, &TMainForm::FillBringToFront);
    }
    connect(View1, &QMenu::aboutToShow, this, &TMainForm::View1Click);
    if (QMenu *graphs = menus.value(QStringLiteral("Viewdatagraphs1")))
        connect(graphs, &QMenu::aboutToShow, this, &TMainForm::Viewdatagraphs1Click);
    connect(Method1, &QMenu::aboutToShow, this, &TMainForm::Method1Click);
    connect(Administration1, &QMenu::aboutToShow, this, &TMainForm::Administration1Click);
    connect(Service1, &QMenu::aboutToShow, this, &TMainForm::Service1Click);
    Exit1 = MenuAction(QStringLiteral("Exit1"));
    Hardware1 = MenuAction(QStringLiteral("Hardware1"));

    // The tool buttons of rows go through their items' handlers.
    for (const TMenuItem &item : MainMenuItems()) {
        if (!item.Button)
            continue;
        if (auto *b = findChild<QToolButton *>(QLatin1String(item.Button))) {
            const QString name = item.ObjectName();
            connect(b, &QToolButton::clicked, this, [this, name] { RunMenuItem(name); });
        }
    }
    connect(MetBtn, &QToolButton::clicked, this, &TMainForm::Showavailablemethods1Click);
    connect(CellBtn, &QToolButton::clicked, this, &TMainForm::Setupcells1Click);
}

QAction *TMainForm::MenuAction(const QString &name) const
{
    return FMenuActions.value(name);
}

bool TMainForm::ButtonAvailable(const QString &button) const
{
    // A tool button goes through its row's handler, or its own opener.
    if (const TMenuItem *item = FindButtonMenuItem(button))
        return MenuItemAvailable(item->ObjectName());
    if (button == QLatin1String("MetBtn") || button == QLatin1String("CellBtn"))
        return bool(FindMenuWindow(button));
    return true;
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
    if (item->Action)
        return true;
    return bool(FindMenuWindow(name));
}

void TMainForm::SetItemEnabled(const QString &name, bool on)
{
    if (QAction *action = MenuAction(name))
        action->setEnabled(on && MenuItemAvailable(name));
}

void TMainForm::RunMenuItem(const QString &name)
{
    const TMenuItem *item = FindMainMenuItem(name);
    if (!item || !MenuItemAvailable(name))
        return;
    const unsigned flags = item->Flags;
    if (!(flags & MenuNoReset))
        if (TFloLaser *laser = OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr)
            laser->ResetIdleTime();
    // An S window already open is only brought to the front.
    const auto openFlag = (flags & MenuShown) ? item->Open.Flag : nullptr;
    if (openFlag && this->*openFlag && !item->Open.EveryUse) {
        BringToFront(openFlag);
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
            OpenMenuWindow(name, openFlag);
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
        // The window is listed under Bring to front until it is gone; the
        // program's own is listed while it is shown.
        const TMenuItem *item = FindMainMenuItem(name);
        const bool kept = item && item->Open.Kept;
        if (!kept)
            window->setAttribute(Qt::WA_DeleteOnClose);
        ListOpenWindow(openFlag, window, !kept);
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
    if (QWidget *window = OpenWindow(openFlag))
        WindowStacking::BringToFront(window);
}

void TMainForm::FillBringToFront()
{
    bool any = false;
    for (const TMenuItem &item : MainMenuItems()) {
        if (!item.Open.Caption)
            continue;
        // A window hidden (the data graphs closed) is not open.
        QWidget *window = this->*(item.Open.Flag) ? OpenWindow(item.Open.Flag) : nullptr;
        const bool open = window && window->isVisible();
        MenuAction(item.FrontName())->setVisible(open);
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
        // A tool window of the main window (kept above it) with its system
        // menu, minimise and maximise icons, where it was last or else below
        // the tool bars, inside the screen with its frame; listed under
        // Window > Bring to front while it is shown.
        if (!DataGraphs->isWindow()) {
            DataGraphs->setParent(this, ToolWindowFlags());
            const QRect place = FDataGraphsPlace.isValid() ? FDataGraphsPlace : UndockedDataGraphsPlace();
            DataGraphs->move(place.topLeft());
            DataGraphs->resize(place.size());
            if (!FDataGraphsPlace.isValid())
                TWindowFit::PlaceInside(DataGraphs, ToolWindowRoom(this));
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
