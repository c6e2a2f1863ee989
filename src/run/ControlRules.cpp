/*
 * Works out which menus, buttons and menu items of the main window are enabled, from the machine's
 * state and the account level, and why a disabled one is off. States builds a table from control
 * name to on or off: it starts with everything on, applies the two locks, then runs the machine,
 * fluorescence, access level and login rules in that order, where a later write replaces an
 * earlier one. Enabled reads single entries of that table, and Reasons compares it with tables for
 * imagined states to tell a missing right from a condition still awaited. Nothing is kept between
 * calls.
 */
#include "run/ControlRules.h"
#include "core/XLUser.h"

#include <QStringList>
#include <initializer_list>

namespace {

// Relies on the account constants being ordered from RemoteAccount up to ServiceAccount; a value
// outside that range counts as nobody logged in.
bool KnownLevel(int accessId)
{
    return accessId >= TXLUser::RemoteAccount && accessId <= TXLUser::ServiceAccount;
}

const QStringList &MainMenus()
{
    // Built on the first call and kept, so the returned reference stays valid. Hardware2 and
    // Fluorescence1 are in this list as well as in the state rules, so setting the whole list also
    // overwrites what those rules decided for them.
    static const QStringList menus = {QStringLiteral("File1"),          QStringLiteral("View1"),
                                      QStringLiteral("Method1"),        QStringLiteral("Fluorescence1"),
                                      QStringLiteral("Hardware2"),      QStringLiteral("Administration1"),
                                      QStringLiteral("Service1"),       QStringLiteral("N14"),
                                      QStringLiteral("Help1")};
    return menus;
}

// The tool bar and the set-up buttons on it that go with it.
const QStringList &ToolButtons()
{
    // ToolBar1 stands in the same list as its buttons, but a button's own entry does not follow
    // it: LoginRule and Enabled test both.
    static const QStringList buttons = {QStringLiteral("ToolBar1"), QStringLiteral("WizBtn"),
                                        QStringLiteral("RtrBtn"),   QStringLiteral("MetBtn"),
                                        QStringLiteral("ExpBtn2"),  QStringLiteral("ShowStepsBtn")};
    return buttons;
}

// Controls that AccessLevelRules clears as a group for the remote account alone; for other levels
// they keep the state rules' value unless a level names them. Fileoutputpath2 is also in
// ExperimentMenuItems, and both lists write the same entry.
const QStringList &OtherControls()
{
    static const QStringList controls = {
        QStringLiteral("CellBtn"),        QStringLiteral("RpmBtn"),
        QStringLiteral("RpmBtn2"),        QStringLiteral("Rotorspeed1"),
        QStringLiteral("TBtn"),           QStringLiteral("TBtn2"),
        QStringLiteral("Temperature1"),   QStringLiteral("TimeBtn"),
        QStringLiteral("TimeBtn2"),       QStringLiteral("Runtime1"),
        QStringLiteral("Adjustdichroicmirror1"), QStringLiteral("Turnonlaser1"),
        QStringLiteral("Fluorescencefocusing1"), QStringLiteral("ForceMagnetAngle1"),
        QStringLiteral("IntensityCal"),   QStringLiteral("Fileoutputpath2"),
        QStringLiteral("StartBtn"),       QStringLiteral("StopBtn")};
    return controls;
}

// The items of the Experiment menu but the login.
const QStringList &ExperimentMenuItems()
{
    static const QStringList items = {QStringLiteral("Experimentsetupwizard1"), QStringLiteral("Rotorsetup1"),
                                      QStringLiteral("Experimentalmethod1"),    QStringLiteral("Experimentalsetup1"),
                                      QStringLiteral("Fileoutputpath2"),        QStringLiteral("KeepLog1")};
    return items;
}

// A name not yet in the table is added, not rejected, so a misspelt one leaves the real control
// unchanged and creates an extra entry that Reasons would also go through.
void Set(TControlStates &c, const QStringList &names, bool on)
{
    for (const QString &name : names)
        c[name] = on;
}

void Set(TControlStates &c, std::initializer_list<const char *> names, bool on)
{
    for (const char *name : names)
        c[QString::fromLatin1(name)] = on;
}

// Must run before FluorescenceRules, which can take Adjustdichroicmirror1 away again. Example:
// with the drive started and a sedimentation-velocity protocol running, the temperature controls
// go off while the rotor speed controls stay on.
void MachineStateRules(TControlStates &c, const TControlState &s)
{
    const bool started = s.MachineStarted;
    Set(c, {"Hardware2"}, started);
    Set(c, {"Adjustdichroicmirror1"}, !started || s.Testing);
    Set(c, {"TBtn", "TBtn2", "Temperature1"}, started && !(s.ProtocolStarted && s.SedimentationVelocity));
    Set(c, {"RpmBtn", "RpmBtn2", "Rotorspeed1"}, started);
    Set(c, {"TimeBtn", "TimeBtn2", "Runtime1"}, started && !s.ExperimentStarted);
}

void FluorescenceRules(TControlStates &c, const TControlState &s)
{
    // An angle found earlier counts only while the rotor spins; at rest, AngleDone alone enables
    // nothing.
    const bool angleKnown = s.RotorSpinning && s.AngleDone;
    const bool ready = s.RotorSpinning && s.SpeedRequested && s.LightStable;
    Set(c, {"Fluorescence1"}, s.HasFluorescence);
    Set(c, {"Turnonlaser1"}, s.VacuumForLaser && !s.LaserOn);
    Set(c, {"CellBtn"}, angleKnown && ready);
    Set(c, {"Fluorescencefocusing1", "ForceMagnetAngle1"}, ready);
    Set(c, {"IntensityCal"}, angleKnown && s.LightStable);
    // Only ever turns the control off, so the permission from MachineStateRules still has to be
    // there. Example: drive not started, light stable, not testing: the earlier rule gives on,
    // this one off. Testing skips the restriction.
    if ((angleKnown || s.LightStable || ready) && !s.Testing)
        Set(c, {"Adjustdichroicmirror1"}, false);
}

// Runs after the state rules, so each value set here wins over them, and a control left out keeps
// its state value. Example: Hardware2 is off while the drive is not started, but setting all main
// menus for a user account turns it on again.
void AccessLevelRules(TControlStates &c, const TControlState &s, int accessId)
{
    switch (accessId) {
    case TXLUser::RemoteAccount:
        // A watching account: it reads, and presses nothing.
        Set(c, MainMenus(), false);
        Set(c, ToolButtons(), false);
        Set(c, OtherControls(), false);
        Set(c, {"View1", "Help1", "N14"}, true);
        break;
    case TXLUser::OperatorAccount:
        Set(c, MainMenus(), false);
        Set(c, {"File1", "View1", "Help1", "N14"}, true);
        Set(c, ToolButtons(), false);
        Set(c, {"ToolBar1"}, true);
        // With an experiment started, the three tool buttons stay off from the reset above, and
        // CellBtn keeps the value FluorescenceRules gave it. Reasons recognises this case by
        // comparing with a user account.
        if (!s.ExperimentStarted)
            Set(c, {"WizBtn", "RtrBtn", "MetBtn", "CellBtn", "Fluorescence1"}, true);
        break;
    case TXLUser::UserAccount:
        Set(c, MainMenus(), true);
        Set(c, {"Service1", "Administration1"}, false);
        Set(c, ToolButtons(), true);
        Set(c, {"Fileoutputpath2"}, true);
        // Setting all main menus has just turned this on, so the condition on the options has to
        // be applied again.
        Set(c, {"Fluorescence1"}, s.HasFluorescence);
        break;
    case TXLUser::AdministratorAccount:
        Set(c, MainMenus(), true);
        Set(c, {"Service1"}, false);
        Set(c, {"Administration1"}, true);
        Set(c, ToolButtons(), true);
        Set(c, {"RtrBtn", "WizBtn", "Hardware2", "Fileoutputpath2"}, true);
        break;
    case TXLUser::ServiceAccount:
        Set(c, MainMenus(), true);
        Set(c, ToolButtons(), true);
        // CellBtn, IntensityCal and Fluorescencefocusing1 come on here whatever the rotor, angle
        // and light are. ForceMagnetAngle1 and Turnonlaser1 are not named, so they still follow
        // the state.
        Set(c, {"CellBtn", "RtrBtn", "WizBtn", "Hardware2", "Fluorescence1", "Fileoutputpath2", "IntensityCal",
                "Fluorescencefocusing1"},
            true);
        break;
    }
}

// "User login..." stays within reach of every level: where the level closes
// the Experiment menu, the menu stays open with the login alone in it, so
// that another account can log in without a restart; an item whose tool
// button the level allows stays with it, so that the menu and the tool bar agree.
void LoginRule(TControlStates &c)
{
    // Has to follow AccessLevelRules, since it reads the Method1, ToolBar1 and WizBtn values
    // decided there.
    Set(c, {"Login1"}, true);
    // An open menu means the level allows its items, which keep the on value they started with.
    if (c.value(QStringLiteral("Method1")))
        return;
    Set(c, {"Method1"}, true);
    Set(c, ExperimentMenuItems(), false);
    const bool toolBar = c.value(QStringLiteral("ToolBar1"));
    // An operator before an experiment has both ToolBar1 and WizBtn on, so the wizard item stays;
    // once the experiment has started WizBtn is off and the item goes with it. A remote account
    // has no tool bar and gets neither item.
    Set(c, {"Experimentsetupwizard1"}, toolBar && c.value(QStringLiteral("WizBtn")));
    Set(c, {"Rotorsetup1"}, toolBar && c.value(QStringLiteral("RtrBtn")));
}

QString LevelName(int accessId)
{
    switch (accessId) {
    case TXLUser::RemoteAccount:
        return QStringLiteral("Remote");
    case TXLUser::OperatorAccount:
        return QStringLiteral("Operator");
    case TXLUser::UserAccount:
        return QStringLiteral("User");
    case TXLUser::AdministratorAccount:
        return QStringLiteral("Administrator");
    case TXLUser::ServiceAccount:
        return QStringLiteral("Service");
    }
    return QString();
}

// Tests just the initials A and O, enough for Operator and Administrator. User correctly gets "a",
// so a new level name with another vowel sound would need its own case.
QString WithArticle(const QString &name)
{
    const bool vowel = name.startsWith(QLatin1Char('A')) || name.startsWith(QLatin1Char('O'));
    return (vowel ? QStringLiteral("an ") : QStringLiteral("a ")) + name;
}

// What the state rules wait on for a control, in the operator's words.
QString StateReason(const QString &name, const TControlState &s)
{
    const auto is = [&name](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (name == QLatin1String(n))
                return true;
        return false;
    };
    const auto waiting = [](const QStringList &missing) {
        return QStringLiteral("Waiting for ") + missing.join(QStringLiteral(", ")) + QLatin1Char('.');
    };
    // The tests follow the conditions of StartButton, so once the first three are ruled out a
    // running experiment is what remains. Change both together, or the text will no longer match
    // the button.
    if (is({"StartBtn"})) {
        if (!s.Communicating)
            return QStringLiteral("Waiting for the drive's status and settings.");
        if (s.ManualScan)
            return QStringLiteral("A single scan is being taken.");
        if (s.AngleFailed && !(s.ExperimentStarted && s.ExperimentPaused))
            return QStringLiteral("The magnet angle could not be determined: set the rotor speed again to redo it.");
        return QStringLiteral("The experiment is running.");
    }
    if (is({"StopBtn"}))
        return s.ManualScan ? QStringLiteral("A single scan is being taken.")
                            : QStringLiteral("Nothing to stop: the rotor is at rest and no experiment runs.");
    if (is({"Hardware2", "RpmBtn", "RpmBtn2", "Rotorspeed1"}) && !s.MachineStarted)
        return QStringLiteral("The centrifuge drive is not started.");
    if (is({"TBtn", "TBtn2", "Temperature1"})) {
        if (!s.MachineStarted)
            return QStringLiteral("The centrifuge drive is not started.");
        return QStringLiteral("The temperature is the method's while a sedimentation-velocity method runs.");
    }
    if (is({"TimeBtn", "TimeBtn2", "Runtime1"})) {
        if (!s.MachineStarted)
            return QStringLiteral("The centrifuge drive is not started.");
        return QStringLiteral("The run time is the method's once the experiment has started.");
    }
    if (is({"Fluorescence1"}))
        return QStringLiteral("The options name no fluorescence system.");
    if (is({"Turnonlaser1"}))
        return s.LaserOn ? QStringLiteral("The laser is on.")
                         : QStringLiteral("Waiting for a vacuum good enough for the laser (below 175 microns).");
    if (is({"Adjustdichroicmirror1"})) {
        if (s.MachineStarted && !s.Testing)
            return QStringLiteral("Only while the centrifuge drive is not started.");
        return QStringLiteral("Only while the rotor's magnet angle is unknown and the laser's light is not stable.");
    }
    // Lists everything still missing, matching the conditions in FluorescenceRules: IntensityCal
    // needs no requested speed, and the focusing and magnet angle items need no known angle.
    // Example: CellBtn with the rotor spinning at a set speed but neither angle nor stable light
    // gives "Waiting for the magnet angle, the laser's light to be stable."
    if (is({"CellBtn", "Fluorescencefocusing1", "ForceMagnetAngle1", "IntensityCal"})) {
        QStringList missing;
        if (!s.RotorSpinning)
            missing << QStringLiteral("the rotor to spin");
        if (!is({"IntensityCal"}) && !s.SpeedRequested)
            missing << QStringLiteral("a rotor speed to be set");
        if (is({"CellBtn", "IntensityCal"}) && !s.AngleDone)
            missing << QStringLiteral("the magnet angle");
        if (!s.LightStable)
            missing << QStringLiteral("the laser's light to be stable");
        if (!missing.isEmpty())
            return waiting(missing);
    }
    return QString();
}

} // namespace

// Returns an entry for disabled controls only. The causes are tried from the broadest to the
// narrowest: no account, the locks, the level, the level during an experiment, and last the state.
TControlReasons TControlRules::Reasons(const TControlState &s, int accessId)
{
    TControlReasons why;
    const TControlStates c = States(s, accessId);
    // The state in which every rule of the machine and the laser allows what it can.
    TControlState ideal = s;
    // Both locks must be cleared, or States would return early with nearly everything off and
    // every control would seem to be denied by the level.
    ideal.MachineStartPending = ideal.MagnetAngleBusy = false;
    ideal.MachineStarted = ideal.RotorSpinning = ideal.Communicating = ideal.SpeedRequested = true;
    // Testing has to be true because the drive is started here: otherwise Adjustdichroicmirror1
    // would be off for all levels and never look permitted.
    ideal.AngleDone = ideal.LightStable = ideal.VacuumForLaser = ideal.HasFluorescence = ideal.Testing = true;
    ideal.MachineStopping = ideal.ExperimentStarted = ideal.ExperimentPaused = ideal.ProtocolStarted = false;
    ideal.AngleFailed = ideal.ManualScan = ideal.LaserOn = false;
    // Differs from the ideal state in the started experiment alone, so a control that is on there
    // and off here is off because of the experiment.
    TControlState started = ideal;
    started.ExperimentStarted = true;
    TControlStates idealBy[TXLUser::ServiceAccount + 1];
    for (int level = TXLUser::RemoteAccount; level <= TXLUser::ServiceAccount; ++level)
        idealBy[level] = States(ideal, level);
    // An unknown level gets an empty table; the first branch in the loop handles it before this
    // table is read.
    const TControlStates startedHere = KnownLevel(accessId) ? States(started, accessId) : TControlStates();
    const TControlStates startedUser = States(started, TXLUser::UserAccount);
    for (auto it = c.begin(); it != c.end(); ++it) {
        if (it.value())
            continue;
        const QString &name = it.key();
        QString reason;
        // Has to stay the first test, as the branches below use accessId as an index into idealBy.
        if (!KnownLevel(accessId)) {
            reason = QStringLiteral("No account is logged in.");
        } else if (s.MachineStartPending) {
            reason = QStringLiteral("Waiting for the drive's status and settings (the machine start).");
        } else if (s.MagnetAngleBusy) {
            // Asks whether the level lacks the control even under the best conditions. Example:
            // Administration1 for a user account is off in the ideal table, the search starts one
            // level up, and the text becomes "Needs an Administrator account or higher (logged in:
            // User)."
            reason = QStringLiteral("Locked while the magnet angle is being determined.");
        } else if (!idealBy[accessId].value(name)) {
            // Not for this level in any state: the lowest level that has it.
            for (int level = accessId + 1; reason.isEmpty() && level <= TXLUser::ServiceAccount; ++level)
                if (idealBy[level].value(name))
                    reason = QStringLiteral("Needs %1 account or higher (logged in: %2).")
                                 .arg(WithArticle(LevelName(level)), LevelName(accessId));
        } else if (s.ExperimentStarted && !startedHere.value(name) && startedUser.value(name)) {
            // Chosen only when a user account would keep the control during an experiment, such as
            // WizBtn for an operator. TimeBtn is off for the user account too, so it falls through
            // to StateReason and its text about the run time.
            reason = QStringLiteral("Not for %1 account while an experiment is in progress.")
                         .arg(WithArticle(LevelName(accessId)));
        }
        if (reason.isEmpty())
            reason = StateReason(name, s);
        if (reason.isEmpty())
            reason = QStringLiteral("Not available now.");
        why.insert(name, reason);
    }
    return why;
}

// A started, unpaused experiment blocks the button only while the drive is started and not
// stopping. With MachineStopping set it is on again, provided the drive communicates, no single
// scan is being taken and the angle has not failed.
bool TControlRules::StartButton(const TControlState &s)
{
    const bool running = s.ExperimentStarted && !s.ExperimentPaused;
    // A method paused by a failed magnet angle can be resumed: the resume
    // determines the angle again.
    const bool paused = s.ExperimentStarted && s.ExperimentPaused;
    return !(running && s.MachineStarted && !s.MachineStopping) && (!s.AngleFailed || paused) && !s.ManualScan &&
           s.Communicating;
}

bool TControlRules::StopButton(const TControlState &s)
{
    // A spinning rotor or a started experiment is enough even without communication; a started
    // drive that is idle needs it. The single scan overrides all of these in the return below.
    const bool stop = s.RotorSpinning || s.ExperimentStarted ||
                      (s.MachineStarted && s.Communicating && !s.ManualScan && !s.MachineStopping);
    return stop && !s.ManualScan;
}

// The order of the steps matters: the defaults come first because they would overwrite StartBtn
// and StopBtn, and the locks return before the level rules because those would switch controls
// back on.
TControlStates TControlRules::States(const TControlState &s, int accessId)
{
    TControlStates c;
    // Every control starts enabled, as the window is defined.
    Set(c, MainMenus(), true);
    Set(c, ToolButtons(), true);
    Set(c, OtherControls(), true);
    Set(c, ExperimentMenuItems(), true);
    Set(c, {"Login1"}, true);
    Set(c, {"StartBtn"}, StartButton(s));
    Set(c, {"StopBtn"}, StopButton(s));
    // Login1 and Method1 are switched off here too, as LoginRule is not reached.
    if (!KnownLevel(accessId) || s.MachineStartPending) {
        // Everything locked.
        for (auto it = c.begin(); it != c.end(); ++it)
            it.value() = false;
        return c;
    }
    if (s.MagnetAngleBusy) {
        for (auto it = c.begin(); it != c.end(); ++it)
            it.value() = false;
        Set(c, {"File1", "Help1", "N14"}, true);
        return c;
    }
    MachineStateRules(c, s);
    FluorescenceRules(c, s);
    AccessLevelRules(c, s, accessId);
    LoginRule(c);
    return c;
}

// Answers for the control as it can be reached in the window: a tool bar button also needs
// ToolBar1, and the login needs its menu Method1. TBtn and RpmBtn are judged by their own entry
// alone. A control without a case here gives false.
bool TControlRules::Enabled(TRemoteQueries::TControl control, const TControlState &s, int accessId)
{
    const TControlStates c = States(s, accessId);
    const auto on = [&c](const char *name) { return c.value(QString::fromLatin1(name)); };
    switch (control) {
    case TRemoteQueries::TBtn:
        return on("TBtn");
    case TRemoteQueries::RpmBtn:
        return on("RpmBtn");
    case TRemoteQueries::RtrBtn:
        return on("ToolBar1") && on("RtrBtn");
    case TRemoteQueries::MetBtn:
        return on("ToolBar1") && on("MetBtn");
    case TRemoteQueries::StartBtn:
        return on("ToolBar1") && on("StartBtn");
    case TRemoteQueries::StopBtn:
        return on("ToolBar1") && on("StopBtn");
    case TRemoteQueries::Login1:
        return on("Method1") && on("Login1");
    }
    return false;
}
