#pragma once
#include <QString>

class QObject;

// What the remote-control window needs of the main window: the controls a
// client may press, the run banner and the at-speed test. The main
// window implements it and hands itself to TSimpleZEVSocket::SetControls;
// until then presses answer "False".
class TRemoteControls
{
public:
    // The main-window controls a client can press, named as their objectName.
    enum TControl {
        TBtn,     // "Temperature:", Temperature1Click
        RpmBtn,   // "Rotor speed:", Rotorspeed1Click
        RtrBtn,   // rotor set-up, RotorBtnClick
        MetBtn,   // method, Showavailablemethods1Click
        StartBtn, // "Start", StartBtnClick
        StopBtn,  // "Stop/Pause", StopBtnClick
        Login1    // menu item "User login...", Login1Click
    };

    virtual ~TRemoteControls() = default;

    // Whether the control would be enabled, in the present state, for a local
    // user of that access level (TXLUser::TAccessLevel), by the rules of
    // UpdateControlStates.
    virtual bool IsControlEnabled(TControl control, int accessId) = 0;
    // Runs the control's click handler exactly as an operator's click, with
    // sender as the sender; returns when the handler has finished.
    virtual void PressControl(TControl control, QObject *sender) = 0;
    // The text of the run banner ExpInProgTxt while it is shown, else empty.
    virtual QString RunBannerText() = 0;
    // IsAtSpeed: vacuum OK, temperature OK and the measured rotor speed
    // within 100 rpm of rpm.
    virtual bool IsAtSpeed(int rpm) = 0;
};
