#pragma once
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// What the operator chose in "Start": nothing when the dialog was cancelled.
struct TStartChoice {
    bool Accepted = false;
    bool StartRotor = false;
    bool StartExperiment = false;
    // The experiment's title as the operator left it, trimmed.
    QString Title;
};

// What the operator chose in "Stop which?".
struct TStopChoice {
    bool Accepted = false;
    bool StopExperiment = false;
    bool StopRotor = false;
};

// "Stop or pause the experiment?": closed without a choice is Neither.
enum class TStopAnswer { Stop, Pause, Neither };

// "Restart or continue?" for a paused method.
enum class TResumeChoice { Resume, Restart };

// "Set rotor speed to 0 rpm?" when a method starts with the rotor turning:
// Rest brings it to rest and waits WaitSeconds before the method goes on.
struct TZeroSpeedChoice {
    bool Rest = false;
    int WaitSeconds = 0;
};

// A temperature chosen in "Set temperature": its text ("##.0") and degrees.
struct TTemperatureChoice {
    QString Text;
    int32_t Degrees = 0;
};

// What run control asks the operator. The main window answers it with its
// dialogs (TRunDialogs), a test of the run in code. Each question returns
// once it is answered; nothing is asked of the run while it is open.
class TRunQuestions
{
public:
    virtual ~TRunQuestions() = default;

    // The run's own questions (the drive's displays go on meanwhile).
    virtual TStartChoice AskStart() = 0;
    virtual TStopChoice AskStop() = 0;
    virtual TStopAnswer AskStopOrPause() = 0;
    virtual TResumeChoice AskResumeOrRestart() = 0;
    virtual TZeroSpeedChoice AskZeroSpeed() = 0;

    // The operator's settings: the speed, the temperature (a remote client's
    // value shown when proposed) and the run time ("Hold" or "HHHH:MM");
    // nothing when cancelled.
    virtual std::optional<int32_t> AskSpeed(std::optional<int32_t> proposed) = 0;
    virtual std::optional<TTemperatureChoice> AskTemperature(std::optional<double> proposed) = 0;
    virtual std::optional<QString> AskRunTime() = 0;

    // The service interval's window, until it is closed.
    virtual void ShowServiceInterval() = 0;
    // The method editor: true when a method was accepted.
    virtual bool ChooseMethod() = 0;
    // The mirror alignment, which asks its own access code first: false when
    // refused. busy(true) before the wizard runs, busy(false) after.
    virtual bool AlignMirror(const std::function<void(bool busy)> &busy) = 0;
    // Called after each step of the experiment wizard while it is open; an
    // empty function once it has closed.
    virtual void FollowWizardSteps(std::function<void()> stepDone) = 0;
};
