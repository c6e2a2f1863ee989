#pragma once
#include "core/RunState.h"

#include <QString>
#include <optional>

// What the remote server asks of the run: the run state, whether the rotor
// is at a speed, and the presses, judged by the asking account's level and
// run through the commands the buttons call. Run control answers it; the
// drive and the experiment's records are the services' own objects
// (Machine, Experiment, Steps, ...), which the requests read directly.
class TRemoteQueries
{
public:
    // The main-window controls a client can press, named as their objectName.
    enum TControl {
        TBtn,     // "Temperature:", Temperature1Click
        RpmBtn,   // "Rotor speed:", Rotorspeed1Click
        RtrBtn,   // rotor set-up, the "Rotorsetup1" window
        MetBtn,   // method, the method window
        StartBtn, // "Start", StartBtnClick
        StopBtn,  // "Stop/Pause", StopBtnClick
        Login1    // menu item "User login...": never pressed from outside
    };
    static constexpr TControl Controls[] = {TBtn, RpmBtn, RtrBtn, MetBtn, StartBtn, StopBtn, Login1};

    virtual ~TRemoteQueries() = default;

    virtual const TRunState &RunState() const = 0;
    // Vacuum OK, temperature OK and the measured rotor speed within 100 rpm of rpm.
    virtual bool IsAtSpeed(int rpm) const = 0;
    // Whether the control would be enabled now for a local user of that
    // access level (TXLUser::TAccessLevel), by the rules of the window's
    // control states.
    virtual bool IsControlEnabled(TControl control, int accessId) const = 0;
    // Whether the dialog of a setting control (TBtn: degrees C, RpmBtn: rpm)
    // takes a value a client sends with its press.
    virtual bool TakesValue(TControl control, double value) const = 0;
    // Why the command of an enabled control would refuse what a client asks
    // of it now (a Start whose method can't run, a Resume the run's state
    // does not allow), as the operator would be told; empty when nothing
    // stands in its way.
    virtual QString PressRefusal(TControl) const { return QString(); }
    // Runs the control's command as a click would; returns when it is over.
    // A setting control's dialog opens showing the value, when one is given.
    virtual void PressControl(TControl control, std::optional<double> value) = 0;
};
