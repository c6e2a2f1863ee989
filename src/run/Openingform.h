#pragma once
#include "run/ControlRules.h"
#include "run/MachineWatch.h"
#include "run/RemoteControls.h"
#include "run/RunControl.h"
#include "run/RunDisplay.h"
#include "run/Services.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QHBoxLayout;
class TElidedLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolBar;
class QToolButton;
class QGroupBox;

// The program's main window. Its service objects (TServices) are made with
// it; the first tick of the machine watch's UpdateTimer has them run the
// deferred start-up that brings up the drive model, the steppers, the rotor
// set-up, the board and the optics; their machine-start timer then waits for
// the drive's first status and settings and hands over to the polling of
// UpdateTimer. The run itself is run control's (TRunControl: the run state,
// the sequencer and its timers, the run commands, the setting changes); the
// drive's polling and the run's watches are the machine watch's
// (TMachineWatch). Both have the window show what they find (TRunDisplay,
// TMachineDisplay); the window keeps the widgets, their layout and displays,
// and handlers that forward a click.
// Closing the window switches the optics off, parks the steppers and writes
// what is buffered.
//
// Handlers keep the names of their controls and events; the run's steps and
// the timers' handlers are run control's, the watch's and the services' (Run,
// Watch, Services), and only those that the window's own code calls by name
// have a one-line forwarder here.
class TMainForm : public QMainWindow,
                  public TRemoteControls,
                  public TStartUpHost,
                  public TMachineDisplay,
                  public TRunDisplay
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // The service objects, the deferred start-up and the machine start.
    TServices *Services = nullptr;
    // The run: its state, its timers, its steps and commands.
    TRunControl *Run = nullptr;
    // The drive's polling and the run's watches.
    TMachineWatch *Watch = nullptr;

    QWidget *ReportForm = nullptr;
    bool ReportFormOpen = false;
    bool StepperStatusOpen = false;
    bool SelectCellsOpen = false;
    bool SetGainsOpen = false;
    bool OpLogicalsOpen = false;
    bool ScanLogicalsOpen = false;
    bool MachineFlagsOpen = false;
    // The data graphs while they are a window of their own.
    bool DataGraphsOpen = false;
    // The error log's and the remote server's windows once shown, and the
    // newest step viewer.
    bool ErrorLogOpen = false;
    bool ServerSocketOpen = false;
    bool ShowStepsOpen = false;
    // Menus of the menu bar; their items come with the menus of the window.
    QMenu *File1 = nullptr;
    QMenu *View1 = nullptr;
    QMenu *Method1 = nullptr;
    QMenu *Fluorescence1 = nullptr;
    QMenu *Hardware2 = nullptr;
    QMenu *Administration1 = nullptr;
    QMenu *Service1 = nullptr;
    QMenu *N14 = nullptr; // Window
    QMenu *Help1 = nullptr;
    QAction *Hardware1 = nullptr; // Service, Hardware settings
    QAction *Exit1 = nullptr;

    // Tool bars.
    QToolBar *ToolBar1 = nullptr;
    QToolBar *ToolBar4 = nullptr;
    QWidget *Panel1 = nullptr;
    QProgressBar *InitAVI = nullptr;
    QProgressBar *BusyAVI = nullptr;
    QProgressBar *DelayAVI = nullptr;
    QToolButton *WizBtn = nullptr;
    QToolButton *RtrBtn = nullptr;
    QToolButton *CellBtn = nullptr;
    QToolButton *MetBtn = nullptr;
    QToolButton *ExpBtn2 = nullptr;
    QToolButton *ShowStepsBtn = nullptr;
    QToolButton *TBtn2 = nullptr;
    QToolButton *RpmBtn2 = nullptr;
    QToolButton *TimeBtn = nullptr;
    QToolButton *OneFScanBtn = nullptr;
    QToolButton *TemperatureQuickStart = nullptr;

    // Start-up panel over the whole window.
    QWidget *StartUpPanel = nullptr;
    QProgressBar *StartUpAnimation = nullptr;

    // Run banner, run buttons, experiment.
    QLabel *ExpInProgTxt = nullptr;
    QPushButton *StartBtn = nullptr;
    QPushButton *StopBtn = nullptr;
    QLabel *ExpNameTxt = nullptr;
    QLabel *MetNameTxt = nullptr;
    QLabel *UserNameTxt = nullptr;
    TElidedLabel *DataPathTxt = nullptr;

    // The machine display and the experiment status display.
    QWidget *MachineDisplayPanel = nullptr;
    QGroupBox *CurrentPanel = nullptr;
    QGroupBox *SettingsPanel = nullptr;
    QGroupBox *OpticsStatusPanel = nullptr;
    QWidget *StatusPanel = nullptr;
    QGroupBox *SysGrp = nullptr;
    QLabel *NamePanel = nullptr;

    // Drive: actual and requested values.
    QLabel *RpmTxt = nullptr;
    QLabel *TempTxt = nullptr;
    QLabel *VacTxt = nullptr;
    QLabel *StatusTxt = nullptr;
    QLabel *W2Txt = nullptr;
    QLabel *RunTimeTxt = nullptr;
    QLabel *TimeElapsedTxt = nullptr;
    QPushButton *RpmBtn = nullptr;
    QPushButton *TBtn = nullptr;
    QPushButton *TimeBtn2 = nullptr;
    QLabel *RpmSetTxt = nullptr;
    QLabel *TempSetTxt = nullptr;
    QLabel *TimeSetTxt = nullptr;
    QLabel *SysInfTxt1 = nullptr;
    QLabel *SysInfTxt2 = nullptr;

    // Lamps: a colour, or hidden.
    QLabel *RpmLight = nullptr;
    QLabel *TempLight = nullptr;
    QLabel *FloLight = nullptr;
    QLabel *CentrifugeLight = nullptr;
    QLabel *SystemLight = nullptr;
    QLabel *FloReadyLight = nullptr;
    QLabel *LaserStatLight = nullptr;
    QLabel *MagnetAngleLight = nullptr;
    QLabel *MagStatLgt = nullptr;

    // Step display.
    QGroupBox *StepGrp = nullptr;
    QLabel *StepNumTxt = nullptr;
    QLabel *StepTotTxt = nullptr;
    QLabel *SpeedTxt = nullptr;
    QLabel *TTxt = nullptr;
    QLabel *RepTotTxt = nullptr;
    QLabel *DurationTxt = nullptr;
    QLabel *DelayTxt = nullptr;
    QLabel *IntervalTxt = nullptr;
    QLabel *ScansDoneTxt = nullptr;

    // Scan progress.
    QGroupBox *FloGrp = nullptr;
    QProgressBar *FBar = nullptr;
    // The pass's two radii at the ends of the bar ("#.000").
    QLabel *FRadMinTxt = nullptr;
    QLabel *FRadMaxTxt = nullptr;
    QLabel *FStatusTxt = nullptr;
    QLabel *FGainTxt = nullptr;
    QLabel *FScanNumTxt = nullptr;
    QLabel *FScnTxt = nullptr;
    QLabel *CellsBeingScannedTxt = nullptr;

    // Where the system monitor and the docked data graphs go.
    QWidget *MonitorPanel = nullptr;
    QWidget *GraphPanel = nullptr;

    // Status line.
    QLabel *ProgramStatusTxt = nullptr;
    QLabel *BarRpmTxt = nullptr;
    QLabel *BarTempTxt = nullptr;

    // The menu (MainMenu.cpp): every item by its objectName; an item runs
    // its handler or its registered window with the item's conventions.
    void BuildMenus();
    QAction *MenuAction(const QString &name) const;
    bool MenuItemAvailable(const QString &name) const;
    // Enables an item that has a handler or an opener; one without stays off.
    void SetItemEnabled(const QString &name, bool on);
    void RunMenuItem(const QString &name);
    // Runs the item's registered opener; an S window with an open flag is
    // listed under Window > Bring to front until it is gone.
    QWidget *OpenMenuWindow(const QString &name, bool TMainForm::*openFlag = nullptr);
    QWidget *OpenWindow(bool TMainForm::*openFlag) const;
    // Lists a window under Bring to front (owned: deleted with the main
    // window), and takes it off the list.
    void ListOpenWindow(bool TMainForm::*openFlag, QWidget *window, bool owned);
    void UnlistOpenWindow(bool TMainForm::*openFlag);
    void BringToFront(bool TMainForm::*openFlag);
    void FillBringToFront();
    void View1Click();
    void Method1Click();
    void Administration1Click();
    void Service1Click();
    void ToggleDisplay(const QString &item);
    void DataGraphsPlace(const QString &item);
    void Viewdatagraphs1Click();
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
    void PauseIfRunning() { Run->PauseIfRunning(); }
    void HideDataGraphs() override;
    void ShowNames() override;

    // Handlers.
    void FormActivate();
    // True when the close may go on.
    bool FormCloseQuery();
    void FormClose();
    // A close the system asks for (SIGTERM, SIGINT, SIGHUP: a log-out, a
    // service stop): the close sequence without its questions, then the
    // program ends with success. A box open meanwhile is dismissed as its
    // Cancel would; a running start-up stops after its step, a close query
    // is waited for.
    void CloseOnSignal();
    // Restored from the task bar: the tool windows come back to the front.
    void RestoreToolWindows();

    // Start-up and shut-down.
    void ShowStartUpLook();
    void MachineStartBegun() override;
    void ShowProgramStatus(const QString &text) override;
    void UpdateRunBanner() override;
    void HideRunBanner() override;
    void ShowDataPath() override;
    void ShowRequestedTemperature() override;
    bool StartUpLogin() override { return RunLogin(true); }
    void ApplyLogPreferences();

    // The polling chain (the machine watch's) and its displays.
    void UpdateStatusLights() override;
    void UpdateLamps() override;
    void ShowSpeed() override;
    void ShowTemperature() override;
    void ShowVacuumReading() override;
    void ShowMachineState() override;
    void ShowOmega2T() override;
    void ShowSettingsAndWaits() override;
    void ShowRequestedSettings() override;
    void UpdateRpmLight();
    void UpdateSingleScanButton();
    void UpdateQuickStartButton();
    void ShowWaitStatus();
    void UpdateMagnetAngleLamp() override;
    void ShowStepDisplay(bool initial) override;
    void ShowScanProgress() override;

    // Control states; the full rules come with the menus and the tool bar.
    void UpdateControlStates() override;
    void UpdateStartStopButtons() override;
    void LockAllControls() override;
    void LockForMagnetAngle();
    void ApplyControlStates(const TControlStates &states);
    // Whether a tool button has a handler to run (its item's window or its own).
    bool ButtonAvailable(const QString &button) const;
    void EnableSpeedControls(bool on);
    void EnableTemperatureControls(bool on);
    void EnableRunTimeControls(bool on);
    void LoadClips();
    void ShowBusyClip() override;
    void HideBusyClip() override;

    // The run's displays (MainDisplays.cpp).
    void ShowRunBanner() override;
    void ShowEndBanner() override;
    void ShowSingleScan(bool running) override;
    void EnableRunButtons(bool start, bool stop) override;
    void ShowExperimentNames() override;
    void ShowDelay() override;
    void ShowWait() override;
    QString DelayReasonText();
    void ShowDelayClip() override;
    void HideDelayClip() override;
    void ShowWaitingToStart() override;
    void ResetScanDisplay() override;
    void ClearScanDisplay() override;
    void ShowRequestedSpeed() override;
    void ShowRunTime(const QString &text) override;
    void ShowMagnetAngleLamp(const QString &color) override;

    // The run's steps and commands by their names (run control's).
    void SaveExperimentReport() { Run->SaveExperimentReport(); }
    void StartMagnetAngle() { Run->StartMagnetAngle(); }
    void PauseMethod() { Run->PauseMethod(); }
    void Rotorspeed1Click() { Run->Rotorspeed1Click(); }
    void Temperature1Click() { Run->Temperature1Click(); }
    void Runtime1Click() { Run->Runtime1Click(); }
    void Serviceinterval1Click() { Run->Serviceinterval1Click(); }
    // The buttons of the run's commands and setting changes, by name.
    void ConnectRunControls();

    // Told every program status as it is shown (tests watch the start-up through it).
    static inline std::function<void(const QString &)> StatusObserver;

    // A lamp's colour name ("lime", "red", ...), empty while it is hidden.
    static QString LampColor(const QLabel *lamp);
    // The property of a status-bar value that names its unit's label.
    static constexpr const char *UnitProperty = "unitLabel";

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
    // The window's parts, each with its widgets; BuildWindow puts them together.
    void BuildWindow();
    void BuildMenuBar();
    void BuildToolBar();
    void BuildExperimentBar();
    QWidget *BuildMachineDisplay(QWidget *parent);
    QWidget *BuildMonitorArea(QWidget *parent);
    QWidget *BuildStatusPanel(QWidget *parent);
    QGroupBox *BuildStepGroup();
    QGroupBox *BuildScanGroup();
    QWidget *BuildGraphArea(QWidget *parent);
    void BuildStatusBar();
    void BuildStartUpPanel();
    static void SetLamp(QLabel *lamp, const QString &color);
    static double Now();

    QHash<QString, QAction *> FMenuActions;
    struct TOpenWindow {
        bool TMainForm::*Flag;
        QPointer<QWidget> Window;
        bool Owned = true;
    };
    // Where the undocked data graphs were last, and where they go at first.
    QRect FDataGraphsPlace;
    QRect UndockedDataGraphsPlace() const;
    std::vector<TOpenWindow> FOpenWindows;
    bool FClosing = false;
    bool FInCloseQuery = false;
    bool FCloseUnasked = false;
    bool FCloseOnSignalQueued = false;
    QRect StartUpPanelArea() const;
    // Whether the pass runs from the outer radius to the inner one.
    static bool ScanSweepsInward();
    QHBoxLayout *FScanBarLine = nullptr;
    // The experiment status display was shown for a single scan alone.
    bool FStatusShownForSingleScan = false;
};

extern TMainForm *MainForm;
