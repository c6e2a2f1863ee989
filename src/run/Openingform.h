#pragma once
#include "run/CloseSequence.h"
#include "run/ControlRules.h"
#include "run/MachineView.h"
#include "run/MachineWatch.h"
#include "run/MainLayout.h"
#include "run/MainMenuBar.h"
#include "run/RemoteControls.h"
#include "run/RunControl.h"
#include "run/RunDialogs.h"
#include "run/RunDisplay.h"
#include "run/Services.h"

#include <QMainWindow>
#include <QRect>
#include <QString>
#include <functional>

class QLabel;

// The program's main window. Its service objects (TServices) are made with
// it; the first tick of the machine watch's UpdateTimer has them run the
// deferred start-up that brings up the drive model, the steppers, the rotor
// set-up, the board and the optics; their machine-start timer then waits for
// the drive's first status and settings and hands over to the polling of
// UpdateTimer. The run itself is run control's (TRunControl: the run state,
// the sequencer and its timers, the run commands, the setting changes); the
// drive's polling and the run's watches are the machine watch's
// (TMachineWatch). Both have the window show what they find (TRunDisplay,
// TMachineDisplay); the window keeps the widgets (TMainLayout) and displays,
// and handlers that forward a click; its menu items are the menu bar's
// (TMainMenuBar).
// Closing the window switches the optics off, parks the steppers and writes
// what is buffered (TCloseSequence, and run control's close).
//
// Handlers keep the names of their controls and events; the run's steps and
// the timers' handlers are run control's, the watch's and the services' (Run,
// Watch, Services), and only those that the window's own code calls by name
// have a one-line forwarder here.
class TMainForm : public QMainWindow,
                  public TMainLayout,
                  public TRemoteControls,
                  public TStartUpHost,
                  public TMachineDisplay,
                  public TRunDisplay
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Run control's questions to the operator, asked with the window's dialogs.
    TRunDialogs Questions{this};
    // The service objects, the deferred start-up and the machine start.
    TServices *Services = nullptr;
    // The data graphs the services made in the graph area (null before and after).
    TDataGraphs *Graphs() const { return Services ? Services->Context.DataGraphs : nullptr; }
    // The run: its state, its timers, its steps and commands.
    TRunControl *Run = nullptr;
    // The drive's polling and the run's watches.
    TMachineWatch *Watch = nullptr;
    // The menu items, the tool buttons of their rows and the windows under
    // Window > Bring to front.
    TMainMenuBar *Menus = nullptr;
    // The close: its question, the close the system asks for, and its end.
    TCloseSequence *CloseSequence = nullptr;

    // The window's own items of the menu (MainHandlers.cpp).
    void ToggleDisplay(const QString &item);
    void DataGraphsPlace(const QString &item);
    void Errordisplayvisible1Click();
    void Displayupdates1Click();

    // Login, options and the experiment's set-up (MainHandlers.cpp).
    void Login1Click();
    // The login window and what follows it; true when a user logged in. A
    // failure ends the program only at start-up (when a login is required);
    // otherwise the current user stays.
    bool RunLogin(bool atStartUp);
    void OptionsMenuClick();
    void WizBtnClick();
    void Showavailablemethods1Click();
    void Experimentalsetup1Click();
    void RotorBtnClick();
    void Setupcells1Click();
    void Detectors1Click();
    void Adjustdichroicmirror1Click();
    void Fluorescencefocusing1Click();
    void Forcestepperinitialize1Click();
    // Their shared steps.
    void PauseIfRunning() { Run->Commands().PauseIfRunning(); }
    void HideDataGraphs() override;

    // Handlers.
    void FormActivate();
    // Restored from the task bar: the tool windows come back to the front.
    void RestoreToolWindows();

    // Start-up and shut-down.
    void ShowStartUpLook();
    void MachineStartBegun() override;
    void ShowProgramStatus(const QString &text) override;
    void UpdateRunBanner(const TRunBanner &banner) override;
    void HideRunBanner() override;
    void ShowDataPath(const QString &path) override;
    void ShowRequestedTemperature(const QString &temperature) override;
    bool StartUpLogin() override { return RunLogin(true); }

    // The polling chain (the machine watch's) and its displays.
    void UpdateStatusLights(const TLaserLamps &lamps) override;
    void UpdateLamps(const QString &fluorescence, const QString &centrifuge, const QString &system) override;
    void ShowSpeed(const QString &speed, const QString &lamp) override;
    void ShowTemperature(const QString &temperature, const QString &lamp) override;
    void ShowVacuumReading(const QString &vacuum) override;
    void ShowMachineState(const QString &state) override;
    void ShowOmega2T(const QString &omega2t, const QString &runTimeLabel, const QString &runTime) override;
    void ShowRequestedSettings(const QString &speed) override;
    void ShowWaitStatus(const TWaitLines &lines) override;
    void ShowStepDisplay(const TStepView &step) override;
    void ClearStepDisplay() override;
    void ShowScanProgress(const TScanProgress &progress) override;

    // Control states, as run control decides them; the full rules come with
    // the menus and the tool bar.
    void ShowRunButtons(const TRunButtons &buttons) override;
    void ShowControls(const TControlView &controls) override;
    void ApplyControlStates(const TControlStates &states);
    void ShowControlReasons(const TControlStates &states, const TControlReasons &reasons);
    void EnableSpeedControls(bool on);
    void EnableTemperatureControls(bool on);
    void EnableRunTimeControls(bool on);
    void LoadClips();
    void ShowBusyClip() override;
    void HideBusyClip() override;

    // The run's displays (MainDisplays.cpp).
    void ShowRunBanner(const TRunBanner &banner) override;
    void ShowEndBanner(const TRunBanner &banner) override;
    void ShowSingleScan(const TSingleScanView &scan) override;
    void EnableRunButtons(bool start, bool stop) override;
    void ShowExperimentNames(const TRunNames &names) override;
    void ShowDelay(const TWaitView &delay) override;
    void ShowWait(const TWaitView &interval) override;
    void ShowDelayClip();
    void HideDelayClip() override;
    void ShowWaitingToStart(const QString &text) override;
    void ResetScanDisplay(const TScanBar &bar) override;
    void ClearScanDisplay() override;
    void ShowRequestedSpeed(const QString &speed) override;
    void ShowRunTime(const QString &text) override;
    void ShowMagnetAngleLamp(const QString &color) override;

    // The run's steps and commands by their names (run control's).
    void StartMagnetAngle() { Run->Sequencer().StartMagnetAngle(); }
    void PauseMethod() { Run->Commands().PauseMethod(); }
    void Rotorspeed1Click() { Run->SettingChanges().Rotorspeed1Click(); }
    void Temperature1Click() { Run->SettingChanges().Temperature1Click(); }
    void Runtime1Click() { Run->SettingChanges().Runtime1Click(); }
    void Serviceinterval1Click() { Run->SettingChanges().Serviceinterval1Click(); }
    // The buttons of the run's commands and setting changes, by name.
    void ConnectRunControls();

    // Told every program status as it is shown (tests watch the start-up through it).
    static inline std::function<void(const QString &)> StatusObserver;

    // The remote control's side.
    TControlState ControlState() const { return Run->ControlState(); }
    QString RunBannerText() override;

    // The start-up's window steps.
    void StartUpBegins() override;
    void ShowVersions() override;
    QWidget *MonitorArea() override;
    QWidget *GraphArea() override;
    void DockDataGraphs() override;
    void RepaintWindow() override;
    void StartUpShown() override;
    void StartUpEnds() override;
    void MachineStartHandOver() override;
    void MachineStartDone() override;

Q_SIGNALS:
    // The close sequence has run and every tool window is closed: the
    // program ends (the destruction frees the services).
    void Closed();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static double Now();

    // Where the undocked data graphs were last, and where they go at first.
    QRect FDataGraphsPlace;
    QRect UndockedDataGraphsPlace() const;
    QRect StartUpPanelArea() const;
    // A delay's or an interval's time, its lines and the busy bar.
    void PutWait(QLabel *time, const TWaitView &wait);
    // The banner's words and look on its label.
    void PutBanner(const TRunBanner &banner);
    // The experiment status display was shown for a single scan alone.
    bool FStatusShownForSingleScan = false;
};
