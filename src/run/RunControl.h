#pragma once
#include "core/RunState.h"
#include "run/ControlRules.h"
#include "run/RemoteQueries.h"
#include "run/RunContext.h"
#include "run/MachineWatch.h"
#include "run/PollingPause.h"
#include "run/RunEnd.h"
#include "run/RunView.h"
#include "run/Runcommands.h"
#include "run/Sequencer.h"
#include "run/SettingChanges.h"
#include "run/SetupChanges.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class TRunDisplay;
class TRunQuestions;

// Run control: owns the run state and the run's roles, which run the run:
// the step sequencer (TSequencer), the run commands (TRunCommands), the
// operator's setting changes (TSettingChanges) and the set-up windows'
// changes (TSetupChanges); each reaches the rest of run control through its
// own small interface, which run control implements or hands on to another
// role. Run control keeps the run state (the run's flags written only here),
// the displays' updates, the experiment's set-up, the close steps and the
// remote server's questions and presses. It decides from the run state and
// the records, and has the window show what it decides through TRunDisplay;
// it asks the operator through TRunQuestions, which returns what was chosen.
// The drive's polling timer is the machine watch's (TMachineWatch); run
// control pauses it (TPollingPause) while a command or a window runs.
class TRunControl : public QObject,
                    public TRemoteQueries,
                    private TSequencer::TRun,
                    private TRunCommands::TRun,
                    private TSettingChanges::TRun,
                    private TSetupChanges::TRun
{
    Q_OBJECT
public:
    // Without services (tests of the pauses) only the state and the roles
    // are there.
    explicit TRunControl(QObject *parent = nullptr);
    // Runs on the services of context; what the run decides shows on
    // display, and the operator is asked through questions.
    TRunControl(const TRunContext &context, TRunDisplay *display, TRunQuestions *questions,
                QObject *parent = nullptr);
    ~TRunControl() override;

    // The run's flags in it change only through run control, which tells
    // by RunStateChanged; the banner and the run buttons follow it.
    TRunState State;

    // The roles: the step sequencer, the run commands, the operator's
    // changes of the drive's speed, temperature and run time and the
    // service reminders, the windows that change the next run's set-up.
    TSequencer &Sequencer() { return *FSequencer; }
    TRunCommands &Commands() { return *FCommands; }
    TSettingChanges &SettingChanges() { return FSettingChanges; }
    TSetupChanges &SetupChanges() { return FSetupChanges; }

    // The drive's polling, whose timer the watch alone starts and stops.
    QPointer<TMachineWatch> Watch;
    // Listens to what the watch's ticks read, and takes it as the polling
    // when there is none yet (a second watch, a test's, leaves the first).
    void Follow(TMachineWatch *watch);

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
    TRunBanner Banner() const override;
    void UpdateBanner() override;

    // The run buttons and the controls as the rules decide them now, shown.
    void UpdateRunButtons() override;
    void UpdateControls() override;

    // The drive's speed request shown, and kept as the one the operator sees.
    void ShowRequestedSpeed() override;
    // The experiment's data folder.
    void ShowDataPath() override;
    // The magnet angle's lamps and the run time as shown (the watch's lamp
    // keeps a failure, its omega squared t counts the run time's way).
    QString ShownAngleLamp() const { return FShownAngleLamp; }
    QString ShownRunTime() const { return State.ShownRunTime; }
    // The drive's temperature request shown.
    void ShowRequestedTemperature() override;
    // The step display; a run that has ended shows the drive's request.
    void ShowStepDisplay(bool initial) override;
    // The scan bar set over the pass's radii, and a pass's progress.
    void ResetScanDisplay() override;
    void ShowScanProgress() override;
    // The polling's refresh of the run buttons, the single scan's and the
    // quick start's buttons, the delay and interval, and otherwise what the
    // run waits on.
    void ShowSettingsAndWaits();
    void ShowWaitStatus();

Q_SIGNALS:
    // The run's flags changed (a start, a pause, a resume, the protocol's
    // start, an end); State holds them.
    void RunStateChanged();

private:
    void SetRunFlags(const TRunFlags &flags) override;
    TMachineWatch *DriveWatch() const override;

    // Every control locked.
    void LockControls() override;
    // The single scan's and the quick start's buttons may be pressed.
    bool SingleScanReady() const;
    bool QuickStartReady() const;
    // The experiment's and the method's names shown, with the user's.
    void ShowExperimentNames(bool withUser = true) override;
    // The magnet angle's lamps and the run time, kept as shown.
    void ShowMagnetAngleLamp(const QString &color) override;
    void ShowRunTime(const QString &text) override;
    // The step's delay and interval as the run waits them out.
    void ShowDelay() override;
    void ShowWait() override;

    // What the roles ask of each other, handed on: the sequencer's pause and
    // drive stop are the commands', and so are the pauses and the rotor's
    // limit the set-up changes ask for; the temperature's manual start is the
    // setting changes'.
    void PauseMethod() override;
    void StopDrive() override;
    void PauseIfRunning() override;
    bool PauseForWindow(const QString &window) override;
    void TellPausedForWindow(const QString &window) override;
    void CheckRotorLimit() override;
    void TemperatureQuickStartClick() override;

    // What the setting and set-up changes ask of the run.
    void OverrideTemperatureWait() override;
    void EndForcedWait() override;
    void WhilePollingPaused(const std::function<void()> &step) override;
    void WhilePollingAndScanPaused(const std::function<void()> &step) override;

    bool FScanningAtClose = false;
    // The temperature request as last shown, which the wait for it names.
    QString FShownTemperature;
    QString FShownAngleLamp;
    const TRunContext &FContext;
    TRunDisplay *FDisplay = nullptr;
    TRunQuestions *FQuestions = nullptr;
    std::unique_ptr<TCurrentRun> FCurrentRun;

    // A child too: its timers are among run control's.
    std::unique_ptr<TSequencer> FSequencer;
    std::unique_ptr<TRunCommands> FCommands;
    TSettingChanges FSettingChanges;
    TSetupChanges FSetupChanges;
};
