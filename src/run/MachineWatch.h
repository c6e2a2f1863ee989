#pragma once
#include "run/MachineDisplay.h"

#include <QObject>
#include <QString>

class QTimer;
struct TRunContext;
struct TRunState;

// Watches the machine while the program runs: owns the drive's polling timer
// (UpdateTimer), which it alone starts and stops, and runs its tick: the
// deferred start-up, the drive's status, the temperature, vacuum and power
// watches, the rotor timing, omega squared t and the status requests. What
// it finds goes to the display; what run control decides on it reads from
// the watch's signals (TRunControl::Follow); the program status texts go out
// through Status().
class TMachineWatch : public QObject
{
    Q_OBJECT
public:
    // Keeps the polling's part of state (run control's run state); works with
    // the services of context.
    TMachineWatch(TRunState &state, const TRunContext &context, TMachineDisplay *display, QObject *parent = nullptr);

    // The drive's polling, every 2500 ms.
    QTimer *UpdateTimer = nullptr;
    // While a run question waits: the drive's displays only (speed,
    // temperature, omega squared t, the monitor's rpm), at the polling's
    // interval, so that they neither stop nor jump afterwards.
    QTimer *QuestionTimer = nullptr;
    // The mirror wizard is open and moves the optics: the tick reads and
    // shows the drive only (WizardTick).
    bool WizardBusy = false;

    // The polling on: not inside a pause. RestartPolling also waits for the
    // start-up, which starts the polling itself.
    void StartPolling();
    void RestartPolling();
    void StopPolling();
    // Pauses nest: the polling comes back when the last one ends.
    void PausePolling();
    void EndPollingPause();
    bool PollingPaused() const { return FPauses > 0; }
    // A run question opens and closes (they nest); its displays are kept
    // current only once the machine start is over.
    void QuestionOpens();
    void QuestionCloses();
    // One tick of the displays while a question waits: the status request
    // and what it shows, nothing the run decides.
    void QuestionTick();

    void UpdateTimerTimer();
    // The tick while the mirror wizard is open: the drive's status, speed,
    // temperature, vacuum, state and lamps shown, the link watched and the
    // notes written; nothing that moves the optics, powers them up again or
    // decides the run.
    void WizardTick();
    // The status dispatcher: each watch in its order, then the displays.
    void UpdateStatus();
    void RecoverZeroRpm();
    // False while the rotor timing is invalid with the rotor turning.
    bool CheckRotorTiming();
    void TemperatureTick();
    bool CheckTemperatureSpec();
    void CheckTemperatureReached();
    void CheckEquilibration();
    // Reads the vacuum, shows it and warns once of a possible leak.
    void ShowVacuum();
    void CheckPower();
    void ReinitializeAfterPowerOn();
    void RefocusAfterPowerOn();
    // The drive's state shown; a shut-down by an error ends the protocol.
    void CheckMachineState();
    void UpdateOmega2T();
    void PollMachine();
    // The first status request is out: polling waits for the machine start.
    void BeginMachineStart();
    // The start-up's first display is up: the status request is due from now.
    void StatusRequestFromNow();
    // The drive has answered the machine start: its status is read, and a
    // drive running already counts as started.
    void MachineStartAnswered();
    // The method's temperature and vacuum waits, before its first step.
    void ApplyMethodSettings();
    // Sends the current step's temperature (the drive's own without a step).
    void RequestStepTemperature();

Q_SIGNALS:
    void Status(const QString &text);
    // What a tick read, in the order it reads it; run control follows each
    // at once. The rotor timing is valid: a magnet angle may be due, and its
    // lamp is shown from the angle's state.
    void TimingRead();
    // The tick's status is read: the step and the controls follow.
    void TickRead();
    // The rotor has come to rest for the zero-speed wait.
    void ZeroSpeedReached();
    // A new temperature request went to the drive.
    void TemperatureRequested();
    // The status dispatch is through: the run's buttons and waits follow.
    void StatusDispatched();
    // The optics changed after a power cut: the experiment is set up again.
    void OpticsChanged();
    // The drive shut down by an error (text: what the log says).
    void DriveShutDown(const QString &text);
    // A pass is under way: its progress follows.
    void PassUnderWay();

private:
    // The watch's displays, handed their values.
    void ShowLaserLamps();
    void ShowSpeed();
    void ShowTemperature();
    // The status request and the drive's displays it feeds.
    void ShowDrive();
    // A silent drive link said on the status line while it lasts.
    void ShowLinkSilence();

    TRunState &State;
    const TRunContext &FContext;
    TMachineDisplay *FDisplay;
    bool FInUpdateTick = false;
    bool FLinkSilentShown = false;
    bool FLeakWarned = false;
    bool FRefocusPending = false;
    int FPauses = 0;
    int FQuestions = 0;
};

// A run question waits as long as it lives: the drive's displays go on.
class TQuestionWait
{
public:
    explicit TQuestionWait(TMachineWatch *watch) : FWatch(watch)
    {
        if (FWatch)
            FWatch->QuestionOpens();
    }
    ~TQuestionWait()
    {
        if (FWatch)
            FWatch->QuestionCloses();
    }
    TQuestionWait(const TQuestionWait &) = delete;
    TQuestionWait &operator=(const TQuestionWait &) = delete;

private:
    TMachineWatch *FWatch;
};
