#pragma once
#include <QString>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QMainWindow;
class QMenu;
class QAction;
class QProgressBar;
class QPushButton;
class QToolBar;
class QToolButton;
class QWidget;
class TElidedLabel;

// The main window's widgets and their layout: the menu bar's menus, the tool
// bars, the machine display, the monitor's area, the experiment status
// display, the area of the docked data graphs, the status line and the
// start-up panel. The main window derives from it, so that every widget is
// its member by its object name; BuildLayout makes them all, in their tab
// order. The menus' items are the menu bar's (TMainMenuBar).
class TMainLayout
{
public:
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
    // Two items the window uses by name (the menu bar makes them):
    // Service > Hardware settings, and File > Exit.
    QAction *Hardware1 = nullptr;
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
    // The line of the scan's bar between its two radii, which the scan
    // display orders by the pass's direction.
    QHBoxLayout *ScanBarLine() const { return FScanBarLine; }

    // Where the system monitor and the docked data graphs go.
    QWidget *MonitorPanel = nullptr;
    QWidget *GraphPanel = nullptr;

    // Status line.
    QLabel *ProgramStatusTxt = nullptr;
    QLabel *BarRpmTxt = nullptr;
    QLabel *BarTempTxt = nullptr;


    // A lamp shown in a colour ("lime", "red", ...), or hidden for none.
    static void SetLamp(QLabel *lamp, const QString &color);
    // A lamp's colour name, empty while it is hidden.
    static QString LampColor(const QLabel *lamp);
    // The property of a status-bar value that names its unit's label.
    static constexpr const char *UnitProperty = "unitLabel";
    // A busy clip running (a bar with no end) or at rest.
    static void RunClip(QProgressBar *clip, bool run);
    // Painted at once, where it is shown.
    static void RepaintShown(QWidget *widget);

protected:
    ~TMainLayout() = default;
    void BuildLayout(QMainWindow *window);

private:
    QHBoxLayout *FScanBarLine = nullptr;
    void BuildMenuBar(QMainWindow *window);
    void BuildToolBar(QMainWindow *window);
    void BuildExperimentBar(QMainWindow *window);
    QWidget *BuildMachineDisplay(QWidget *parent);
    QWidget *BuildMonitorArea(QWidget *parent);
    QWidget *BuildStatusPanel(QWidget *parent);
    QGroupBox *BuildStepGroup();
    QGroupBox *BuildScanGroup();
    QWidget *BuildGraphArea(QWidget *parent);
    void BuildStatusBar(QMainWindow *window);
    void BuildStartUpPanel(QMainWindow *window);
};
