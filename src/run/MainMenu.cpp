// The main window's menu table: a row for every item of the menu bar, with
// its conventions (pause, polling pause, laser reset, Start/Stop refresh) and
// its handler; the menu bar (MainMenuBar.cpp) makes the items from it.
#include "run/MainMenu.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/MenuRegistry.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "instrument/Adboard.h"
#include "instrument/Machine.h"
#include "instrument/Signalsimulator.h"
#include "run/Openingform.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"
#include "setup/Runlog.h"
#include "setup/Samples.h"

#include <QAction>
#include <QHash>
#include <algorithm>

namespace {

// Short names for the convention flags, to keep a table row on one line. A row joins them with |,
// as in P | M | US | B, and 0 means the row asks for none of them.
constexpr unsigned M = MenuModal, S = MenuShown, P = MenuPause, U = MenuPoll, US = MenuPollScan, B = MenuButtons,
                   NoReset = MenuNoReset, Check = MenuCheckable, Ticked = MenuChecked, Sub = MenuSubmenu;

// After a change of samples or simulation settings the simulated signals follow.
void RebuildSimulatedSamples(TMainForm &f)
{
    // Outside testing mode the signals are not simulated from these settings, so nothing needs
    // rebuilding.
    if (!TestingMode())
        return;
    // The samples and the simulator are tested separately, since either may be absent. The
    // calibration series is set first and the simulator set up after it, so that its setup runs
    // with the series already renewed.
    if (Samples *samples = f.Services->Context.TheSamples)
        samples->SetCalibrationSeries();
    if (TSignalSimulator *simulator = ProgramSignalSimulator())
        simulator->Setup();
}

// The buffered notes committed, for a window that reads them: committed rows
// are what another connection reads, so the window need not wait for them to
// be checkpointed into the main file as well (a sync of the disk).
void CommitNotes(TMainForm &)
{
    // Used both as a row's step before its window opens and from within the experiment report's
    // row. The false argument is what leaves out the checkpoint, and with no notes object there is
    // nothing to commit.
    if (Notes)
        Notes->WriteDB(false);
}

void WriteRunLog(TMainForm &f)
{
    // The log is looked up in the context at each call rather than remembered, so the rows keep
    // working if it is replaced, and do nothing while there is none.
    if (TRunLog *log = f.Services->Context.RunLog)
        log->WriteDB();
}

void PollingBackOn(TMainForm &f)
{
    // Given as the step after the account window, so polling restarts once that window is done
    // with.
    f.Watch->RestartPolling();
}

// A row gives, in order, the parent menu, the item's object name, its caption, the flags, the
// window it opens, the click handler, a step before and a step after; two optional names follow,
// the last being the tool button that shares the item. The fields are positional, so a row that
// needs only a later one must fill the earlier ones with {}. A submenu's row stands before the
// rows that name it as parent. The handlers capture nothing and are handed the form, so the table
// does not depend on a window existing when it is built.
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
        {"Viewdatagraphs1", "Undocked1", "Undocked", Check, {"DataGraphs", "&Data graphs", 8},
         [](F &f) { f.DataGraphsPlace(QStringLiteral("Undocked1")); }},
        {"Viewdatagraphs1", "Docked1", "Docked", Check | Ticked, {},
         [](F &f) { f.DataGraphsPlace(QStringLiteral("Docked1")); }},
        {"View1", "NotesMenu", "Notes", Sub},
        {"NotesMenu", "Editsolutionsampleinformation1", "Ed&it solution/sample information...", M, {}, {}, {},
         RebuildSimulatedSamples},
        {"NotesMenu", "Addcellsamplenote1", "E&dit notes for cells...", M},
        {"NotesMenu", "Addnote1", "&Edit experiment notes...", M, {}, {}, CommitNotes},
        {"View1", "Vieweditexperimentreport1", "Experiment reports...", S | NoReset,
         {"ReportForm", "&Experiment report...", 1}, {},
         [](F &f) {
             // The report draws on both the notes and the run log, so both are written out before
             // it opens; leaving one out would let the report show rows older than what the
             // program holds in memory.
             CommitNotes(f);
             WriteRunLog(f);
         }},
        {"View1", "LogsMenu", "Logs", Sub},
        {"LogsMenu", "Viewerrorlog1", "&Error log...", S, {"ErrorLog", "E&rror log...", 9, true, true}},
        {"LogsMenu", "Notes1", "All &Notes...", M, {}, {}, CommitNotes},
        {"LogsMenu", "Runlog1", "&Run log...", M, {}, {}, WriteRunLog},
        {"LogsMenu", "Cellnotes1", "&Cell/sample notes...", M},
        {"LogsMenu", "Previousexperiments1", "&Previous experiments...", M},
        {"LogsMenu", "Calibrationparameters1", "Cali&bration parameters...", M},
        {"View1", "MonitorMenu", "Monitor", Sub},
        {"MonitorMenu", "Monitorscanlogicals1", "Monitor scan logicals...", S,
         {"ScanLogicals", "Scan &logicals...", 6}},
        {"MonitorMenu", "Monitoroperatinglogicals1", "Monitor operating logicals...", S,
         {"OpLogicals", "&Operating logicals...", 5}},
        {"MonitorMenu", "Monitormachineflags1", "Monitor machine flags...", S,
         {"MachineFlags", "&Machine flags...", 7}},
        {"MonitorMenu", "Monitorstepperstatus1", "Monitor stepper status...", S,
         {"StepperStatus", "S&tepper status...", 2}},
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
         {"ShowSteps", "Steps in this &method...", 11, true}, {}, {}, {}, nullptr, "ShowStepsBtn"},
        {"Method1", "Experimentalsetup1", "Edit &experiment name...", 0, {},
         [](F &f) { f.Experimentalsetup1Click(); }, {}, {}, "Experimentalsetup1", "ExpBtn2"},
        {"Method1", "Fileoutputpath2", "Set &File output path...", P, {},
         [](F &f) {
             // Without an experiment there is no path to choose, but the path label is still
             // refreshed below, so it agrees with the current state whether or not a choice was
             // made.
             if (Experiment)
                 Experiment->SelectDataPath();
             f.Run->ShowDataPath();
         }},
        {"Method1", "KeepLog1", "&Keep detailed experiment log....", Check | Ticked, {},
         [](F &f) {
             // The item's own tick is the source of the setting: a checkable action has already
             // flipped when its click handler runs, so isChecked gives the new state and must not
             // be inverted here.
             if (TRunLog *log = f.Services->Context.RunLog)
                 log->Enabled = f.MenuItems.MenuAction(QStringLiteral("KeepLog1"))->isChecked();
         }},
        // Fluorescence
        {"Fluorescence1", "FloSelCells1", "Select &cells to scan and add notes...", P | S | B,
         {"SelectCells", "Select &cells to scan and add notes...", 3}},
        {"Fluorescence1", "FloGains1", "Set &gains...", P | S | B, {"SetGains", "Set &gains...", 4}},
        {"Fluorescence1", "Setradialincrement1", "Set radial increment...", P | M | US | B},
        {"Fluorescence1", "IntensityCal", "&Intensity Calibration...", P | M | B},
        {"Fluorescence1", "Fluorescencefocusing1", "F&luorescence focusing...", 0, {},
         [](F &f) { f.Fluorescencefocusing1Click(); }, {}, {}, "Fluorescencefocusing1"},
        {"Fluorescence1", "Adjustdichroicmirror1", "Adjust dichroic mirror...", 0, {},
         [](F &f) { f.Adjustdichroicmirror1Click(); }, {}, {}, "Adjustdichroicmirror1"},
        {"Fluorescence1", "Turnonlaser1", "Turn on laser", 0, {},
         [](F &) {
             // The optical systems are tested before they are asked for their laser, so a missing
             // system and a missing laser both end as null and the click does nothing.
             if (TFloLaser *laser = OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr) {
                 // The idle time is reset before the status is updated, so that the update at the
                 // current second starts from a laser just used and not from the idle time built
                 // up until now.
                 laser->ResetIdleTime();
                 laser->UpdateStatus(Utility::GetSeconds());
             }
         }},
        {"Fluorescence1", "Monitorlaserstatus1", "Monitor laser status...", M},
        // Hardware
        // The drive's settings and the service reminders are run control's.
        {"Hardware2", "Rotorspeed1", "R&otor speed...", 0, {}, [](F &f) { f.Run->SettingChanges().Rotorspeed1Click(); }},
        {"Hardware2", "Temperature1", "&Temperature...", 0, {}, [](F &f) { f.Run->SettingChanges().Temperature1Click(); }},
        {"Hardware2", "Runtime1", "R&un time...", 0, {}, [](F &f) { f.Run->SettingChanges().Runtime1Click(); }},
        {"Hardware2", "ForceMagnetAngle1", "Force Magnet Angle...", P | B, {},
         [](F &f) {
             // The order of the tests matters, since the speed can be read only from an existing
             // machine. A rotor at rest gives a speed of 0 and nothing starts; at 3000 the
             // sequencer starts the magnet angle, provided there is one.
             if (Machine && Machine->GetActualSpeed() > 0 && ProgramMagnetAngle())
                 f.Run->Sequencer().StartMagnetAngle();
         }},
        {"Hardware2", "Forcestepperinitialize1", "Force stepper initialize", 0, {},
         [](F &f) { f.Forcestepperinitialize1Click(); }},
        // Administration
        {"Administration1", "Userloginrequired1", "User login required", NoReset | Check, {},
         [](F &f) {
             // The same name as this row's own, so the lookup finds the item that was just
             // clicked.
             QAction *item = f.MenuItems.MenuAction(QStringLiteral("Userloginrequired1"));
             // Only the step from off to on can be refused. Switching off goes straight to the
             // save, and so does a tick that agrees with the option already set.
             if (item->isChecked() && !Options->LoginRequired) {
                 const QString refusal = TOptions::LoginRequiredRefusal();
                 // An empty text means there is no objection. Otherwise, with the option off and
                 // the item just ticked, the tick is taken back, the reason shown and the handler
                 // left, so the option stays off and nothing is saved.
                 if (!refusal.isEmpty()) {
                     // Unticked before the message appears, so the menu does not claim a setting
                     // that was turned down while the user reads why.
                     item->setChecked(false);
                     TPrompt::Error(refusal, QStringLiteral("User login required"));
                     return;
                 }
             }
             // Reached only when the change is accepted; the option is set first because Save has
             // to store the new value.
             Options->LoginRequired = item->isChecked();
             Options->Save();
         }},
        {"Administration1", "AccountManagment1", "Account Managment...", M, {}, {}, {}, PollingBackOn},
        {"Administration1", "Logstatusmessages1", "Log status messages", Check, {},
         [](F &f) {
             // The setting lives in the machine object, so without one the tick changes on the
             // menu alone.
             if (Machine)
                 Machine->LogStatus = f.MenuItems.MenuAction(QStringLiteral("Logstatusmessages1"))->isChecked();
         }},
        {"Administration1", "Removeexperiments1", "Remove experiments...", M | U},
        {"Administration1", "Purgeerrorlog1", "Purge error log...", S, {"ErrorLog", nullptr, 0, true, true}},
        {"Administration1", "Serversocket1", "Server socket...", S,
         {"ServerSocket", "Simple ZEV Soc&ket...", 10, true, true}},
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
        {"Service1", "Serviceinterval1", "Service interval...", M, {}, [](F &f) { f.Run->SettingChanges().Serviceinterval1Click(); }},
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
             // The cell window may have changed the stored definitions, so the rotor data held in
             // memory are read again once it is done; otherwise the program would go on with the
             // values loaded earlier.
             if (TheRotorData)
                 TheRotorData->ReadDB();
         }},
        {"Service1", "Testcelldrawing1", "Test cell drawing...", M},
        // A running method is paused first: the sequencer stays off while
        // the window is open and would otherwise leave the run silently stopped.
        {"Service1", "Rotateimages1", "Rotate images...", P | M | US, {}, {}, [](F &f) { f.RunDisplay.HideDataGraphs(); }},
        // Window: its Bring to front lists the rows' shown windows (TMenuItem::Open).
        {"N14", "Bringtofront1", "Bring to front", Sub | NoReset},
        // Help
        {"Help1", "Machinedatabaseview1", "&Machine database view", M},
        {"Help1", "About1", "About...", M},
    };
    // clang-format on
}

} // namespace

// The names in the table are plain ASCII literals, so the Latin-1 conversion gives them back
// unchanged. This is the key under which FindMainMenuItem finds a row.
QString TMenuItem::ObjectName() const
{
    return QString::fromLatin1(Name);
}

QString TMenuItem::FrontName() const
{
    // A row without a front caption gives an empty name. That covers rows that open no listed
    // window, and also Purgeerrorlog1, which opens the same ErrorLog as Viewerrorlog1 but leaves
    // its caption null so that the window is listed once.
    return Open.Caption ? MenuItemName(QString::fromLatin1(Open.Caption)) : QString();
}

const std::vector<TMenuItem> &MainMenuItems()
{
    // Built at the first call and constant from then on. FrontItems and the two finders hand out
    // pointers into this vector, which stay valid for the rest of the program only because no row
    // is ever added, moved or removed.
    static const std::vector<TMenuItem> items = BuildItems();
    return items;
}

std::vector<const TMenuItem *> FrontItems()
{
    // Pointers to the table's own rows, not copies, so a caller can compare them with what
    // FindMainMenuItem returns.
    std::vector<const TMenuItem *> rows;
    for (const TMenuItem &item : MainMenuItems())
        if (item.Open.Caption)
            rows.push_back(&item);
    // The listing order is set by Place and not by the menus: in table order the places begin 8,
    // 1, 9, 6, and sorted they run from 1 for the experiment report to 11 for the method's steps.
    // The sort is stable, so two rows given the same place would keep their table order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TMenuItem *a, const TMenuItem *b) { return a->Open.Place < b->Open.Place; });
    return rows;
}

const TMenuItem *FindMainMenuItem(const QString &name)
{
    // The index is made once, at the first lookup, and relies on the rows never moving. Object
    // names must be unique across all menus, not just within one, because a second row with the
    // same name would replace the first here and make it unreachable by name.
    static const QHash<QString, const TMenuItem *> index = [] {
        QHash<QString, const TMenuItem *> h;
        for (const TMenuItem &item : MainMenuItems())
            h.insert(item.ObjectName(), &item);
        return h;
    }();
    // An unknown name gives a null pointer, the default value of a pointer in the hash, so callers
    // have to test the result. The match is exact, including case.
    return index.value(name);
}

const TMenuItem *FindButtonMenuItem(const QString &button)
{
    // Few rows have a button, so a plain search in table order does without a second index.
    // "WizBtn" leads to Experimentsetupwizard1 and "ShowStepsBtn" to Experimentalmethod1. The null
    // test comes first because a null name compares as an empty string, and an empty argument
    // would otherwise match the first row without a button.
    for (const TMenuItem &item : MainMenuItems())
        if (item.Button && button == QLatin1String(item.Button))
            return &item;
    // A tool button that no row names has no menu item to follow, which callers must allow for.
    return nullptr;
}
