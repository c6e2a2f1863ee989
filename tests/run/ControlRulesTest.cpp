// Which pressable controls a user of each access level finds enabled, by the
// machine and run state.
#include "core/XLUser.h"
#include "run/ControlRules.h"

#include <gtest/gtest.h>

namespace {

using TControl = TRemoteQueries::TControl;

// The states of a run the rules tell apart.
TControlState Idle() // drive started and answering, no experiment
{
    // Flags not named here keep their defaults. The states below change only what sets them apart,
    // so a new flag in TControlState needs an entry here only if its default doesn't fit.
    TControlState s;
    s.MachineStarted = true;
    s.Communicating = true;
    return s;
}
TControlState NotStarted() // drive answering, not started, rotor at rest
{
    // Differs from Idle only in that MachineStarted isn't set, so a control that is on in one and
    // off in the other depends on the drive having been started.
    TControlState s;
    s.Communicating = true;
    return s;
}
TControlState Running(bool velocity = false)
{
    // Built on Idle, as a run needs a drive that is started and answering. The parameter sets a
    // velocity protocol apart from an equilibrium one, which matters for the temperature.
    TControlState s = Idle();
    s.RotorSpinning = true;
    s.ExperimentStarted = true;
    s.ProtocolStarted = true;
    s.SedimentationVelocity = velocity;
    return s;
}
TControlState Paused()
{
    // A paused run still counts as started: ExperimentStarted and ProtocolStarted stay set, so a
    // rule that looks at those two alone can't tell it from a running one.
    TControlState s = Running();
    s.ExperimentPaused = true;
    return s;
}
TControlState With(TControlState s, bool TControlState::*flag, bool value = true)
{
    // The state comes in by value, so the caller's stays as it was and the changed copy is
    // returned. Calls can be nested to set several flags: With(With(Idle(), a), b) has both set.
    s.*flag = value;
    return s;
}

// What is printed when a case fails, as the line number is the same for all of them.
struct TCase {
    const char *What;
    TControl Control;
    int Access;
    TControlState State;
    bool Enabled;
};

// The order of the levels matters: the menu test below compares with >=, counting User, Admin and
// Service as high enough and Remote and Operator as too low.
constexpr int Remote = TXLUser::RemoteAccount, Operator = TXLUser::OperatorAccount, User = TXLUser::UserAccount,
              Admin = TXLUser::AdministratorAccount, Service = TXLUser::ServiceAccount;

TEST(ControlRules, EnabledByControlLevelAndState)
{
    // Many rows differ from a neighbour in one fact, which shows what that fact does. Start is off
    // in Running but on in Paused, where it resumes, and on while the machine stops. A failed
    // angle blocks a start from Idle but not a resume. Stop is off with the drive not started
    // unless the rotor still spins. A pending machine start and a busy magnet angle lock even a
    // Service account. The levels 5 and -1 belong to no account and get nothing.
    const TCase cases[] = {
        // Start and Stop: the run rules, and no tool bar for a remote account.
        {"start idle, operator", TControl::StartBtn, Operator, Idle(), true},
        {"start idle, remote", TControl::StartBtn, Remote, Idle(), false},
        {"start idle, service", TControl::StartBtn, Service, Idle(), true},
        {"start while running", TControl::StartBtn, Admin, Running(), false},
        {"resume while paused", TControl::StartBtn, Operator, Paused(), true},
        {"start while the machine stops", TControl::StartBtn, Operator, With(Running(), &TControlState::MachineStopping),
         true},
        {"start before the drive answered", TControl::StartBtn, Admin,
         With(Idle(), &TControlState::Communicating, false), false},
        {"start after a failed angle", TControl::StartBtn, Admin, With(Idle(), &TControlState::AngleFailed), false},
        {"resume after a failed angle", TControl::StartBtn, Operator, With(Paused(), &TControlState::AngleFailed), true},
        {"start during a single scan", TControl::StartBtn, Admin, With(Paused(), &TControlState::ManualScan), false},
        {"stop while running, operator", TControl::StopBtn, Operator, Running(), true},
        {"stop while running, remote", TControl::StopBtn, Remote, Running(), false},
        {"stop with the drive not started", TControl::StopBtn, Admin, NotStarted(), false},
        {"stop with the rotor coasting", TControl::StopBtn, Admin,
         With(NotStarted(), &TControlState::RotorSpinning), true},
        {"stop during a single scan", TControl::StopBtn, Admin, With(Running(), &TControlState::ManualScan), false},
        // Speed and temperature: the drive started; temperature not during a
        // velocity protocol.
        {"speed, started", TControl::RpmBtn, Operator, Idle(), true},
        {"speed, not started", TControl::RpmBtn, Service, NotStarted(), false},
        {"temperature, started", TControl::TBtn, User, Idle(), true},
        {"temperature, equilibrium run", TControl::TBtn, User, Running(false), true},
        {"temperature, velocity run", TControl::TBtn, Service, Running(true), false},
        {"temperature, not started", TControl::TBtn, Admin, NotStarted(), false},
        {"speed, remote", TControl::RpmBtn, Remote, Idle(), false},
        {"speed, remote, running", TControl::RpmBtn, Remote, Running(), false},
        {"temperature, remote", TControl::TBtn, Remote, Idle(), false},
        // Set-up and method buttons: an operator only before the experiment.
        {"set-up, operator before", TControl::RtrBtn, Operator, Idle(), true},
        {"set-up, operator during", TControl::RtrBtn, Operator, Running(), false},
        {"method, operator during", TControl::MetBtn, Operator, Paused(), false},
        {"method, user during", TControl::MetBtn, User, Running(), true},
        {"method, remote", TControl::MetBtn, Remote, Idle(), false},
        {"set-up, administrator, drive off", TControl::RtrBtn, Admin, NotStarted(), true},
        // Login: within reach of every level (a client never presses it: run control refuses that).
        {"login, operator", TControl::Login1, Operator, Idle(), true},
        {"login, operator during", TControl::Login1, Operator, Running(), true},
        {"login, remote", TControl::Login1, Remote, Idle(), true},
        {"login, user", TControl::Login1, User, Running(), true},
        // The locks and unknown levels.
        {"start, machine start pending", TControl::StartBtn, Service,
         With(Idle(), &TControlState::MachineStartPending), false},
        {"login, machine start pending", TControl::Login1, Service,
         With(Idle(), &TControlState::MachineStartPending), false},
        {"stop, angle being determined", TControl::StopBtn, Service, With(Running(), &TControlState::MagnetAngleBusy),
         false},
        {"speed, angle being determined", TControl::RpmBtn, Service, With(Idle(), &TControlState::MagnetAngleBusy),
         false},
        {"start, unknown level", TControl::StartBtn, 5, Idle(), false},
        {"start, no account", TControl::StartBtn, -1, Idle(), false},
    };
    // All cases run even if one fails, because EXPECT doesn't stop the test.
    for (const TCase &c : cases)
        EXPECT_EQ(TControlRules::Enabled(c.Control, c.State, c.Access), c.Enabled) << c.What;
}

// Where a level closes the Experiment menu, the menu stays open for the login
// alone; where the level opens it, its items are all on.
TEST(ControlRules, TheLoginStaysWithinReachOfEveryLevel)
{
    // Items of the Experiment menu besides the login. An item added to that menu has to be added
    // here too, or this test doesn't look at it.
    const QStringList others = {"Experimentsetupwizard1", "Rotorsetup1", "Experimentalmethod1",
                                "Experimentalsetup1",     "Fileoutputpath2", "KeepLog1"};
    for (int level : {Remote, Operator, User, Admin, Service}) {
        // Adds the level to each failure message inside the loop, which would otherwise not say
        // for whom the check failed.
        SCOPED_TRACE(level);
        // The state is Idle throughout, so the differences found here come from the level alone.
        const TControlStates c = TControlRules::States(Idle(), level);
        // Method1 is the menu itself. It has to be open even for Remote and Operator, since a
        // closed menu would put Login1 out of their reach.
        EXPECT_TRUE(c.value("Method1"));
        EXPECT_TRUE(c.value("Login1"));
        const bool menuOpen = level >= User;
        for (const QString &item : others) {
            // An operator's set-up items stay with their tool buttons.
            const bool twin = level == Operator && (item == "Experimentsetupwizard1" || item == "Rotorsetup1");
            // For an operator the two set-up items are on although the level is below User; the
            // other four are off. For a remote account all six are off, and from User upwards all
            // six are on.
            EXPECT_EQ(c.value(item), menuOpen || twin) << item.toStdString();
        }
    }
}

// A menu item and the tool button that runs the same are enabled together.
TEST(ControlRules, TheMenuAndTheToolBarAgree)
{
    // Menu item first, tool button second. A new pair that runs the same action belongs in this
    // list.
    const std::pair<const char *, const char *> twins[] = {{"Experimentsetupwizard1", "WizBtn"}, {"Rotorsetup1", "RtrBtn"}};
    for (int level : {Remote, Operator, User, Admin, Service})
        for (const TControlState &state : {Idle(), NotStarted(), Running(), Paused()}) {
            const TControlStates c = TControlRules::States(state, level);
            // A button inside a disabled tool bar can't be pressed whatever its own state, so both
            // have to be on for it to count as enabled. A remote account has no tool bar, for
            // instance, so the menu items must be off for it too.
            for (const auto &[item, button] : twins)
                EXPECT_EQ(c.value(item), c.value("ToolBar1") && c.value(button))
                    << item << " level " << level << " started " << state.ExperimentStarted;
        }
}

// Every control the rules disable says why: the lock, the level, or what it waits on.
TEST(ControlRules, EveryDisabledControlSaysWhy)
{
    // Idle's counterpart with a fluorescence system, so that the sweep at the end also meets the
    // rules that look at HasFluorescence.
    TControlState rest = NotStarted();
    rest.HasFluorescence = true;
    // The waiting reasons list only what is still unmet. At rest the calibration waits for the
    // rotor, the magnet angle and the light; with RotorSpinning and LightStable set, only the
    // angle is left. Other rows show the level, the course of the run or a lock as the reason.
    const struct {
        const char *What;
        const char *Control;
        int Access;
        TControlState State;
        const char *Reason; // the reason starts so
    } cases[] = {
        {"focusing at rest", "Fluorescencefocusing1", Admin, Idle(),
         "Waiting for the rotor to spin, a rotor speed to be set, the laser's light to be stable."},
        {"calibration at rest", "IntensityCal", Admin, Idle(),
         "Waiting for the rotor to spin, the magnet angle, the laser's light to be stable."},
        {"calibration spinning, no angle", "IntensityCal", Admin,
         With(With(Idle(), &TControlState::RotorSpinning), &TControlState::LightStable),
         "Waiting for the magnet angle."},
        {"administration, operator", "Administration1", Operator, Idle(),
         "Needs an Administrator account or higher (logged in: Operator)."},
        {"speed, user, drive off", "RpmBtn", User, NotStarted(), "The centrifuge drive is not started."},
        {"steps, operator", "Experimentalmethod1", Operator, Idle(), "Needs a User account or higher (logged in: Operator)."},
        {"rotor, operator during a run", "RtrBtn", Operator, Running(),
         "Not for an Operator account while an experiment is in progress."},
        {"rotor menu, operator during a run", "Rotorsetup1", Operator, Running(),
         "Not for an Operator account while an experiment is in progress."},
        {"run time during a run", "TimeBtn", Admin, Running(), "The run time is the method's once the experiment has started."},
        {"temperature, velocity run", "TBtn", Admin, Running(true),
         "The temperature is the method's while a sedimentation-velocity method runs."},
        {"start while running", "StartBtn", Admin, Running(), "The experiment is running."},
        {"stop at rest", "StopBtn", Admin, NotStarted(), "Nothing to stop"},
        {"laser without vacuum", "Turnonlaser1", Admin, Idle(), "Waiting for a vacuum good enough for the laser"},
        {"machine start", "File1", Service, With(Idle(), &TControlState::MachineStartPending),
         "Waiting for the drive's status and settings"},
        {"angle busy", "RpmBtn", Service, With(Idle(), &TControlState::MagnetAngleBusy),
         "Locked while the magnet angle is being determined."},
        {"no account", "ToolBar1", -1, Idle(), "No account is logged in."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Enabled controls have no reason, so a case whose control turned out enabled would fail
        // below with an empty text. Stopping here names the real cause.
        ASSERT_FALSE(TControlRules::States(c.State, c.Access).value(c.Control));
        const QString reason = TControlRules::Reasons(c.State, c.Access).value(c.Control);
        // Only the beginning is compared, so a case may give a shortened reason such as "Nothing
        // to stop", and the full text may go on after it.
        EXPECT_TRUE(reason.startsWith(c.Reason)) << reason.toStdString();
    }
    // And every disabled control has one, enabled ones none.
    for (int level : {Remote, Operator, User, Admin, Service})
        for (const TControlState &state : {Idle(), NotStarted(), Running(), Paused(), rest}) {
            // States and Reasons are asked separately with the same input, so they have to work
            // from the same rules to agree.
            const TControlStates on = TControlRules::States(state, level);
            const TControlReasons why = TControlRules::Reasons(state, level);
            // Goes through every control the rules know, for five levels and five states, so a new
            // control is covered without being listed here. The comparison works both ways: a
            // disabled control without a reason fails, and so does an enabled one that has one.
            for (auto it = on.begin(); it != on.end(); ++it)
                EXPECT_EQ(why.contains(it.key()), !it.value()) << it.key().toStdString() << " level " << level;
        }
}

} // namespace
