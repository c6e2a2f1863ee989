#pragma once
#include <QString>

class TMachineWatch;
class TRunDisplay;
class TRunQuestions;
class TSequencer;
struct TRunBanner;
struct TRunContext;
struct TRunFlags;
struct TRunState;

// The run commands: Start, Stop/Pause and the single scan, the questions they
// ask, and the operations behind them (the method's start, pause, resume,
// restart and stop, the drive's start and stop, the simulated drive); the
// pauses that the windows and the setting changes ask for. They set the step
// sequencer going or stop it; the run's flags they have run control write.
class TRunCommands
{
public:
    // What the commands need of the rest of run control.
    class TRun
    {
    public:
        virtual void SetRunFlags(const TRunFlags &flags) = 0;
        // The drive's polling (none in a run control without services).
        virtual TMachineWatch *DriveWatch() const = 0;
        // The temperature taken as it is (the manual start).
        virtual void TemperatureQuickStartClick() = 0;
        // What the window shows of the run.
        virtual TRunBanner Banner() const = 0;
        virtual void UpdateBanner() = 0;
        virtual void UpdateControls() = 0;
        virtual void UpdateRunButtons() = 0;
        virtual void ShowRequestedSpeed() = 0;
        virtual void ShowRunTime(const QString &text) = 0;
        virtual void ShowDataPath() = 0;
        virtual void ShowStepDisplay(bool initial) = 0;
        virtual void ResetScanDisplay() = 0;

    protected:
        ~TRun() = default;
    };

    TRunCommands(const TRunContext &context, TRunState &state, TRunDisplay *display, TRunQuestions *questions,
                 TSequencer &sequencer, TRun &run);
    TRunCommands(const TRunCommands &) = delete;
    TRunCommands &operator=(const TRunCommands &) = delete;

    // The run buttons.
    void StartBtnClick();
    void StopBtnClick();
    void OneFScanBtnClick();
    // Why a press of Start would be refused now (a method that can't start,
    // a paused one that can't resume); empty when it would go on.
    QString StartRefusal() const;

    void PauseMethod();
    // A window that changes the run's set-up pauses a running method first.
    void PauseIfRunning();
    // A window that pauses a running method (window: its menu caption):
    // true when it paused it now, which the status line says; once the
    // window has closed, TellPausedForWindow says that the run stays paused
    // and how it goes on.
    bool PauseForWindow(const QString &window);
    void TellPausedForWindow(const QString &window);
    // A paused method goes on, from the current step or from the first, as
    // the operator chooses; false when it can't (and says why).
    bool ResumeOrRestart();
    void StopMethod();
    // The drive started, a run time set before given way to Hold; the
    // drive's stop ends a run going on or paused.
    void MachineStarted();
    void MachineStopped();
    // The drive stopped, the optics off and the steppers home.
    void StopDrive();
    // A method started on a spinning rotor: the operator chooses whether it
    // comes to rest first (the zero-speed wait) or goes on at speed.
    void ZeroSpeedCheck();
    // The operator is told when the method asks for more than the rotor takes.
    void CheckRotorLimit();

private:
    // A run question (Start, Stop, Restart, the zero-speed wait): its answer,
    // with the drive's displays kept current while it waits.
    template <class TAsk>
    auto AskRunQuestion(TAsk ask);
    bool PrepareMethodStart();
    // After the run's data folder was made anew (a start, a restart).
    void NewRunFolder();
    // Whether a fresh start of the method may go on: it has steps and its
    // data folder (made now) can be written; otherwise the operator is told why.
    bool MethodCanStart();
    // Why the method can't start (no steps, a step the drive or the rotor
    // can't run); empty when it can.
    QString MethodStartFault() const;
    void ResumeMethod();
    void RestartMethod();
    bool CheckCanResume();
    void StartSimulatedMachine();
    void StopSimulatedMachine();

    const TRunContext &FContext;
    TRunState &FState;
    TRunDisplay *FDisplay;
    TRunQuestions *FQuestions;
    TSequencer &FSequencer;
    TRun &FRun;
};
