#pragma once
#include "core/RunState.h"
#include "run/RemoteQueries.h"

#include <QHash>
#include <QString>

// The state that decides whether the main window's pressable controls are
// enabled: the run's flags, the machine and the method in use.
struct TControlState : TRunFlags {
    bool MachineStartPending = false; // every control locked
    bool MagnetAngleBusy = false;     // locked while an angle is determined
    bool MachineStarted = false;
    bool MachineStopping = false;
    bool RotorSpinning = false;
    bool Communicating = false; // the drive's status and settings both received
    bool SedimentationVelocity = false; // the method in use
    bool AngleFailed = false;           // a magnet-angle determination failed, not yet cleared
    bool ManualScan = false;            // a single scan is running
    bool HasFluorescence = true;        // the options' fluorescence system
    bool Testing = false;               // testing mode
    bool AngleDone = false;             // the magnet angle is determined
    bool LightStable = false;           // the laser's light is stable
    bool LaserOn = false;
    bool VacuumForLaser = false;        // the vacuum good enough for the laser
    bool SpeedRequested = false;        // a requested speed other than 0
};

// The enabled state of each control the rules decide, by its objectName:
// the nine menus, "ToolBar1", the set-up buttons, the speed, temperature
// and run-time controls, some menu items, StartBtn and StopBtn.
using TControlStates = QHash<QString, bool>;
// Why a control is disabled, by its objectName (the disabled ones only).
using TControlReasons = QHash<QString, QString>;

// The enable rules of the controls a remote client may press, for a user of
// a given access level (TXLUser::TAccessLevel). The window's own refresh of
// StartBtn and StopBtn uses the same run rules.
class TControlRules
{
public:
    // StartBtn by the run state alone.
    static bool StartButton(const TControlState &state);
    // StopBtn by the run state alone.
    static bool StopButton(const TControlState &state);
    // Every control as a user of that access level finds it now: the locks
    // (machine start, magnet angle), then the machine-state, fluorescence and
    // access-level rules, a later rule overriding an earlier one. An unknown
    // access level enables nothing.
    static TControlStates States(const TControlState &state, int accessId);
    // Why each control that States disables is disabled, as the operator is
    // told it: the lock, the account's level, or what the control waits on.
    static TControlReasons Reasons(const TControlState &state, int accessId);
    // One control of the remote presses, by the same rules; a control on
    // the tool bar needs the tool bar enabled.
    static bool Enabled(TRemoteQueries::TControl control, const TControlState &state, int accessId);
};
