#include "run/ControlRules.h"
#include "core/XLUser.h"

#include <QStringList>

namespace {

bool KnownLevel(int accessId)
{
    return accessId >= TXLUser::RemoteAccount && accessId <= TXLUser::ServiceAccount;
}

const QStringList &MainMenus()
{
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
    static const QStringList buttons = {QStringLiteral("ToolBar1"), QStringLiteral("WizBtn"),
                                        QStringLiteral("RtrBtn"),   QStringLiteral("MetBtn"),
                                        QStringLiteral("ExpBtn2"),  QStringLiteral("ShowStepsBtn")};
    return buttons;
}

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
    const bool angleKnown = s.RotorSpinning && s.AngleDone;
    const bool ready = s.RotorSpinning && s.SpeedRequested && s.LightStable;
    Set(c, {"Fluorescence1"}, s.HasFluorescence);
    Set(c, {"Turnonlaser1"}, s.VacuumForLaser && !s.LaserOn);
    Set(c, {"CellBtn"}, angleKnown && ready);
    Set(c, {"Fluorescencefocusing1", "ForceMagnetAngle1"}, ready);
    Set(c, {"IntensityCal"}, angleKnown && s.LightStable);
    if ((angleKnown || s.LightStable || ready) && !s.Testing)
        Set(c, {"Adjustdichroicmirror1"}, false);
}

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
        if (!s.ExperimentStarted)
            Set(c, {"WizBtn", "RtrBtn", "MetBtn", "CellBtn", "Fluorescence1"}, true);
        break;
    case TXLUser::UserAccount:
        Set(c, MainMenus(), true);
        Set(c, {"Service1", "Administration1"}, false);
        Set(c, ToolButtons(), true);
        Set(c, {"Fileoutputpath2"}, true);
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
        Set(c, {"CellBtn", "RtrBtn", "WizBtn", "Hardware2", "Fluorescence1", "Fileoutputpath2", "IntensityCal",
                "Fluorescencefocusing1"},
            true);
        break;
    }
}

// "User login..." stays within reach of every level: where the level closes
// the Experiment menu, the menu stays open with the login alone in it, so
// that another account can log in without a restart.
void LoginRule(TControlStates &c)
{
    Set(c, {"Login1"}, true);
    if (c.value(QStringLiteral("Method1")))
        return;
    Set(c, {"Method1"}, true);
    Set(c, ExperimentMenuItems(), false);
}

} // namespace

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
    const bool stop = s.RotorSpinning || s.ExperimentStarted ||
                      (s.MachineStarted && s.Communicating && !s.ManualScan && !s.MachineStopping);
    return stop && !s.ManualScan;
}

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
