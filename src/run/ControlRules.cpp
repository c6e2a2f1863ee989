#include "run/ControlRules.h"
#include "core/XLUser.h"

namespace {

bool KnownLevel(int accessId)
{
    return accessId >= TXLUser::RemoteAccount && accessId <= TXLUser::ServiceAccount;
}

// A remote account's tool bar is off; every other level has StartBtn and StopBtn.
bool ToolBarFor(int accessId)
{
    return accessId >= TXLUser::OperatorAccount;
}

// RtrBtn and MetBtn: an operator has them only while no experiment has started.
bool SetUpButtonsFor(int accessId, const TControlState &state)
{
    if (accessId == TXLUser::OperatorAccount)
        return !state.ExperimentStarted;
    return accessId >= TXLUser::UserAccount;
}

// The Experiment menu (Login1): remote and operator accounts keep only File,
// View, Help and Window.
bool ExperimentMenuFor(int accessId)
{
    return accessId >= TXLUser::UserAccount;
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

bool TControlRules::Enabled(TRemoteControls::TControl control, const TControlState &s, int accessId)
{
    // Both locks leave none of these controls enabled.
    if (!KnownLevel(accessId) || s.MachineStartPending || s.MagnetAngleBusy)
        return false;
    switch (control) {
    case TRemoteControls::TBtn:
        // The speed and temperature buttons follow the drive, whatever the level.
        return s.MachineStarted && !(s.ProtocolStarted && s.SedimentationVelocity);
    case TRemoteControls::RpmBtn:
        return s.MachineStarted;
    case TRemoteControls::RtrBtn:
    case TRemoteControls::MetBtn:
        return SetUpButtonsFor(accessId, s);
    case TRemoteControls::StartBtn:
        return ToolBarFor(accessId) && StartButton(s);
    case TRemoteControls::StopBtn:
        return ToolBarFor(accessId) && StopButton(s);
    case TRemoteControls::Login1:
        return ExperimentMenuFor(accessId);
    }
    return false;
}
