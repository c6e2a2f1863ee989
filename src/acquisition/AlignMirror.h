#pragma once
#include "core/PasswordDlg.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTimer;
class QToolButton;
QT_END_NAMESPACE
class TCOMPorts;
class TFlashBox;
class TRegFrm;

class Stepper;

// "Login to align mirror": the alignment access code is typed here, never
// shown; the wizard compares it.
class TAlignPswd : public TPasswordDlg
{
    Q_OBJECT
public:
    explicit TAlignPswd(QWidget *parent = nullptr);
};

// "Align dichroic mirror": leads service staff through the adjustment of the
// fluorescence unit's dichroic mirror in seven pages that only go forward.
// Each page's check (300 ms) ticks the boxes the instrument's state decides,
// says the next thing to do and enables "Next" once its conditions hold; the
// status strip (1000 ms) shows system box, pumps and laser. "Start Laser"
// sets the optics' manual override, so that laser and photomultiplier run
// with the chamber open; every way out (Finish, close box, Escape, or the
// window destroyed while open) clears it again, switches both off and puts
// the board's block settings back.
class TAlignMirrorFrm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int PageCount = 7;

    // The information box (none in a window tried on its own) is kept
    // silent while the wizard is open; the access code is checked against
    // the settings store handed (the program's), or the file; the ports
    // (none: left as they are) are opened again after the system box was
    // seen off.
    explicit TAlignMirrorFrm(QWidget *owner = nullptr, TFlashBox *notices = nullptr, TRegFrm *settings = nullptr,
                             TCOMPorts *ports = nullptr);
    ~TAlignMirrorFrm() override;

    QTabWidget *PageControl1 = nullptr;
    std::array<QWidget *, PageCount> Step{};
    // The "Next" buttons of pages 1 to 7: Next0, Next1, Next2, Next3, BitBtn1, Next6, Next7.
    std::array<QPushButton *, PageCount> NextBtn{};
    // CheckBox1 ... CheckBox17 at index 1 ... 17.
    std::array<QCheckBox *, 18> CheckBox{};
    // Beside each "Next": what holds it while it is off.
    std::array<QLabel *, PageCount> HoldTxt{};
    QPushButton *LaserStartBtn = nullptr;
    QLabel *SysBoxTxt = nullptr;
    QLabel *VacTxt = nullptr;
    QLabel *LaserTxt = nullptr;
    QLabel *StatTxt = nullptr;
    // Pages 1 and 6: how the vacuum pumps go off, while they are on.
    std::array<QLabel *, 2> PumpsTxt{};
    // Page 7: what was done, the gain and the signal found.
    QLabel *ResultTxt = nullptr;

    // The controls of pages 4 and 5 (index 0 and 1).
    struct TSignalPage {
        QChart *Chart = nullptr;
        QChartView *ChartView = nullptr;
        QLineSeries *Series = nullptr;
        QToolButton *EditBtn = nullptr;
        QScrollBar *PMTVoltage = nullptr;
        QLabel *PMTxt = nullptr;
        QCheckBox *PMTCntl = nullptr;
        QScrollBar *RadialPositionBar = nullptr;
        QLabel *RTxt = nullptr;
        QScrollBar *FocusPositionBar = nullptr;
        QLabel *FocusTxt = nullptr;
    };
    std::array<TSignalPage, 2> Signal;

    QTimer *Timer1 = nullptr;
    QTimer *Update = nullptr;

    bool bAllowPageChange = false;
    double PMTCount = 0;
    int PMTRange = 4;
    int PGAGain = 1;
    int OpticalSystem = 2;
    int SimCell = 0;
    int SimChannel = 0;
    bool bControlsReady = false;
    bool bSyncing = false;
    bool bSystemBoxWasOff = false;
    Stepper *RadialAxis = nullptr;
    Stepper *FocusAxis = nullptr;
    bool bBoardErrorReported = false;
    bool bAccessGranted = false;
    // The mean of the last strip of readings on the adjusting page and the
    // strongest strip seen on the signal pages; -1 while none was read.
    double LastSignal = -1;
    double BestSignal = -1;

    // What the alignment did, for page 7 and the note of a finished one.
    QString ResultText() const;

    // The page shown, 0 ... 6.
    int CurrentPage() const;

    void Timer1Timer();
    void UpdateTimer();
    void Next0Click();
    void Next6Click();
    void Next7Click();
    void LaserStartBtnClick();
    void PMTCntlClick(int page);
    void PMTVoltageChange(int page);
    void PositionBarReleased(QScrollBar *bar);
    void Step5Show();
    void Step6Show();
    void EditChart(int page);
    void FormClose();

    // The page checks (page 1 ... 7; 4 and 5 have none): true when every
    // condition holds.
    bool CheckPage(int page);
    void NextPage();
    // One reading of the fluorescence signal; false when the board refused it.
    bool ReadSignal(double &value);
    void PlotSignal(int page);
    void InitControls();
    // An absolute move in µm, within the axis's limits; false, with the
    // error-log line, when it is outside them or cannot be sent.
    bool MoveAxis(Stepper *axis, double position, const QString &failure = QString());
    void UpdatePositionDisplays();

protected:
    void done(int result) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool CheckAccessCode();
    void BuildPages();
    QWidget *BuildSignalPage(int index);
    void SetStatus(const QString &text);
    void LightsOff();
    bool SystemBoxOn();
    bool PumpsOff();
    void ShowVacuum();
    void ShowSystemBox();
    void ShowLaser();
    void RunLaserStatus();
    void ApplyPMT();
    void ReopenAfterSystemBox();
    void SetProgramBox(int index, bool ticked);
    // The check's outcome beside the page's "Next".
    void ShowHold(int page, bool passed);
    // False, with the prompt, while the rotor turns: the pages that open the
    // chamber or reach into it wait for it to stop.
    bool RotorAtRest();
    // The boxes the program ticks without a check in testing mode say so.
    void MarkUncheckedBoxes();
    void PageChanged(int index);

    int FShownPage = 0;
    bool FClosed = false;
    QPointer<TFlashBox> FNotices;
    TRegFrm *FSettings = nullptr;
    QPointer<TCOMPorts> FPorts;
    bool FInfoBoxSilenced = false;
    int FPressedPosition = 0;
    // The board's block settings at opening.
    int32_t FRate = 0;
    double FPeriod = 0.0;
    int FRange = 0;
    int32_t FCount = 0;
    bool FBoardSaved = false;
    // In testing mode, the simulated cells' voltages and gains at opening: the
    // wizard's own settings of its cell must not reach the next run's scans.
    std::vector<int> FSimVoltage, FSimGain;
    bool FSimSaved = false;
};
