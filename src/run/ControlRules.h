#pragma once
#include "run/RemoteControls.h"

// The state that decides whether the main window's pressable controls are
// enabled: the machine, the run and the method in use.
struct TControlState {
    bool MachineStartPending = false; // every control locked
    bool MagnetAngleBusy = false;     // locked while an angle is determined
    bool MachineStarted = false;
    bool MachineStopping = false;
    bool RotorSpinning = false;
    bool Communicating = false; // the drive's status and settings both received
    bool ExperimentStarted = false;
    bool ExperimentPaused = false;
    bool ProtocolStarted = false;
    bool SedimentationVelocity = false; // the method in use
    bool AngleFailed = false;           // a magnet-angle determination failed, not yet cleared
    bool ManualScan = false;            // a single scan is running
};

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
    // The control as a user of that access level would find it now; an
    // unknown access level enables nothing.
    static bool Enabled(TRemoteControls::TControl control, const TControlState &state, int accessId);
};
