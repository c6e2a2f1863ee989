#pragma once
#include "core/RunState.h"
#include "run/ControlRules.h"
#include "run/RemoteQueries.h"
#include "run/RunContext.h"
#include "run/MachineWatch.h"
#include "run/RunView.h"
#include "run/SettingChanges.h"
#include "run/SetupChanges.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QTimer;

// The ways a run ends.
enum class TRunEnd {
    Complete,     // its last step done
    Stopped,      // the operator stopped the method
    DriveStopped, // the operator stopped the drive
    Aborted,      // it could not go on (a drift, a failed pass, the drive shut down)
};
class TRunDisplay;
class TRunQuestions;

// Run control: owns the run state and the run's timers, and runs the run:
// the step sequencer on ScanTimer (Sequencer.cpp), with the forced wait at
// rest (ForcedWaitTimer) and the single scan outside a method
// (ManualScanTimer); the run commands (Runcommands.cpp); the operator's
// setting changes (TSettingChanges) and the set-up windows' changes
// (TSetupChanges), which it owns; the experiment's set-up and the end of the
// protocol. It decides from the run state and the records, and has the
// window show what it decides through TRunDisplay; it asks the operator
// through TRunQuestions, which returns what was chosen. The drive's polling timer
// is the machine watch's (TMachineWatch); run control pauses it
// (TPollingPause) while a command or a window runs.
class TRunControl : public QObject, public TRemoteQueries, private TSettingChanges::TRun, private TSetupChanges::TRun
{
    Q_OBJECT
public:
    // Without services (tests of the pauses) only the state and the timers
    // are there.
    explicit TRunControl(QObject *parent = nullptr);
    // Runs on the services of context; what the run decides shows on
    // display, and the operator is asked through questions.
    TRunControl(const TRunContext &context, TRunDisplay *display, TRunQuestions *questions,
                QObject *parent = nullptr);
    ~TRunControl() override;

    // The run's flags in it change only through run control, which tells
    // by RunStateChanged.
    TRunState State;

    QTimer *ScanTimer = nullptr;
    QTimer *ManualScanTimer = nullptr;
    QTimer *ForcedWaitTimer = nullptr;

    // The drive's polling, whose timer the watch alone starts and stops.
    QPointer<TMachineWatch> Watch;
    // Listens to what the watch's ticks read, and takes it as the polling
    // when there is none yet (a second watch, a test's, leaves the first).
    void Follow(TMachineWatch *watch);

    void StopTimers();
    // The sequencer off, and whether it ran; on again.
    bool StopSequencer();
    void StartSequencer();

    // The close question: the polling and the sequencer rest while it is
    // open; a refused close has them back as they were, an accepted one
    // leaves no run counted as done.
    void CloseAsked();
    void CloseRefused();
    void CloseAccepted();
    // The close goes on: nothing ticks, the kept scans are written, the
    // optics go off and the steppers are parked.
    void CloseProgram();

    // What the control rules decide from.
    TControlState ControlState() const;
    bool IsAtSpeed(int rpm) const override;

    // The remote server's questions and presses.
    const TRunState &RunState() const override { return State; }
    bool IsControlEnabled(TControl control, int accessId) const override;
    bool TakesValue(TControl control, double value) const override;
    QString PressRefusal(TControl control) const override;
    void PressControl(TControl control, std::optional<double> value) override;

    // The experiment's set-up: the last experiment, the method it names, the
    // rotor, cells, samples, speed factors and the simulator.
    void SetupExperiment() override;
    void LoadLastSettings();

    // The banner as the run stands, and shown where it is up (not while the
    // start-up is pending).
    TRunBanner Banner() const;
    void UpdateBanner() override;

    // The run buttons and the controls as the rules decide them now, shown;
    // every control locked.
    void UpdateRunButtons() override;
    void UpdateControls() override;
    void LockControls() override;
    // The single scan's and the quick start's buttons may be pressed.
    bool SingleScanReady() const;
    bool QuickStartReady() const;

    // The drive's speed request shown, and kept as the one the operator sees.
    void ShowRequestedSpeed() override;
    // The experiment's and the method's names shown, with the user's; the
    // experiment's data folder.
    void ShowExperimentNames(bool withUser = true) override;
    void ShowDataPath();
    // The magnet angle's lamps and the run time, kept as shown (the watch's
    // lamp keeps a failure, its omega squared t counts the run time's way).
    void ShowMagnetAngleLamp(const QString &color) override;
    QString ShownAngleLamp() const { return FShownAngleLamp; }
    void ShowRunTime(const QString &text) override;
    QString ShownRunTime() const { return State.ShownRunTime; }
    // The drive's temperature request shown.
    void ShowRequestedTemperature() override;
    // The step display; a run that has ended shows the drive's request.
    void ShowStepDisplay(bool initial) override;
    // The step's delay and interval as the run waits them out, the scan bar
    // set over the pass's radii, and a pass's progress.
    void ShowDelay();
    void ShowWait();
    void ResetScanDisplay();
    // The polling's refresh of the run buttons, the single scan's and the
    // quick start's buttons, the delay and interval, and otherwise what the
    // run waits on.
    void ShowSettingsAndWaits();
    void ShowWaitStatus();
    void ShowScanProgress();

    // The step sequencer (Sequencer.cpp).
    void ScanTimerTimer();
    void ForcedWaitTimerTimer();
    void ManualScanTimerTimer();
    // Sets up the current step; false (noted, the run ended by the caller)
    // when the step has no speed or temperature. A step set up again on a
    // resume leaves the method's start (its notes, notice and run-log event)
    // as the start told it.
    bool NextMethodStep(bool resumed = false);
    // The one end of a run, whichever way it ends: the run's timers and the
    // scanner stop, what ended it is noted, the experiment's flags and the
    // banner say the run is over, and the end of the protocol follows: the
    // report, the drive's stop at a method's end, the next experiment record.
    // An abort notes note (its whole text).
    void EndRun(TRunEnd end, const QString &note = QString());
    void SaveExperimentReport();
    bool CheckStartConditions();
    bool DelayOver();
    bool IntervalOver();
    void TakeScanCycle();
    bool MagnetAngleNeeded(const QString &requestedSpeed);
    void StartMagnetAngle();
    void MagnetAngleDone();
    // A determination due at rest of the method starts from the polling.
    void CheckMagnetAngle();
    // The rotor has come to rest for the zero-speed wait: the wait begins.
    void ZeroSpeedReached();
    // Ends a run that cannot go on, with the reason as a note.
    void AbortRun(const QString &reason);
    // A pass could not write its scan data files: the method is paused and
    // the operator told why; the files are kept and go first on Resume.
    void PauseForUnsavedFiles();
    // Writes the kept scan data files before a resume or restart; when they
    // still can't be written the method stays paused and the operator is told why.
    bool WriteKeptScanFiles();

    // The run commands (Runcommands.cpp).
    void StartBtnClick();
    void StopBtnClick();
    void OneFScanBtnClick();
    bool PrepareMethodStart();
    // After the run's data folder was made anew (a start, a restart).
    void NewRunFolder();
    // Whether a fresh start of the method may go on: it has steps and its
    // data folder (made now) can be written; otherwise the operator is told why.
    bool MethodCanStart();
    // Why the method can't start (no steps, a step the drive or the rotor
    // can't run); empty when it can.
    QString MethodStartFault() const;
    void PauseMethod() override;
    // A window that changes the run's set-up pauses a running method first.
    void PauseIfRunning() override;
    // A window that pauses a running method (window: its menu caption):
    // true when it paused it now, which the status line says; once the
    // window has closed, TellPausedForWindow says that the run stays paused
    // and how it goes on.
    bool PauseForWindow(const QString &window) override;
    void TellPausedForWindow(const QString &window) override;
    void ResumeMethod();
    void RestartMethod();
    void StopMethod();
    void MachineStarted();
    void MachineStopped();
    void ZeroSpeedCheck();
    bool ResumeOrRestart();
    bool CheckCanResume();
    void StartSimulatedMachine();
    void StopSimulatedMachine();
    void CheckRotorLimit() override;
    bool CheckRotorSpinning();

    // The operator's changes of the drive's speed, temperature and run time,
    // and the service reminders; the windows that change the next run's
    // set-up.
    TSettingChanges &SettingChanges() { return FSettingChanges; }
    TSetupChanges &SetupChanges() { return FSetupChanges; }

Q_SIGNALS:
    // The run's flags changed (a start, a pause, a resume, the protocol's
    // start, an end); State holds them.
    void RunStateChanged();

private:
    void Connect();
    void SetRunFlags(const TRunFlags &flags);
    // A run question (Start, Stop, Restart, the zero-speed wait): its answer,
    // with the drive's displays kept current while it waits.
    template <class TAsk>
    auto AskRunQuestion(TAsk ask)
    {
        const TQuestionWait wait(Watch);
        return ask(*FQuestions);
    }
    // The end of the protocol, the last part of EndRun.
    void ProtocolDone(TRunEnd end);
    // The drive stopped, the optics off and the steppers home.
    void StopDrive();

    // What the setting and set-up changes ask of the run.
    void OverrideTemperatureWait() override;
    void EndForcedWait() override;
    void WhilePollingPaused(const std::function<void()> &step) override;
    void WhilePollingAndScanPaused(const std::function<void()> &step) override;
    TMachineWatch *DriveWatch() const override;

    bool FScanningAtClose = false;
    // The temperature request as last shown, which the wait for it names.
    QString FShownTemperature;
    QString FShownAngleLamp;
    const TRunContext &FContext;
    TRunDisplay *FDisplay = nullptr;
    TRunQuestions *FQuestions = nullptr;
    std::unique_ptr<TCurrentRun> FCurrentRun;

    TSettingChanges FSettingChanges;
    TSetupChanges FSetupChanges;
};

// Pauses the drive's polling (U) or the polling and the step sequencer (US)
// for its lifetime, and restores what was running: the sequencer if it was
// active, the polling when the last of the pauses ends, unless the start-up
// is still pending.
class TPollingPause
{
public:
    enum TScope { Polling, PollingAndScan };
    TPollingPause(TRunControl &run, TScope scope);
    ~TPollingPause();
    TPollingPause(const TPollingPause &) = delete;
    TPollingPause &operator=(const TPollingPause &) = delete;

    // Whether the sequencer ran when the pause began.
    bool WasScanning() const { return FScanning; }
    // Restores the sequencer at the end only when on is true (a command that
    // ended or started a run decides for itself).
    void RestoreScan(bool on) { FRestoreScan = on; }

private:
    TRunControl &FRun;
    bool FScanning = false;
    bool FRestoreScan = false;
};
