#pragma once
#include <QDialog>
#include <QList>
#include <QPointF>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

QT_BEGIN_NAMESPACE
class QAction;
class QButtonGroup;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QSlider;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QValueAxis;
class QWidget;
QT_END_NAMESPACE

class CellData;
class ChannelData;
class Stepper;
class TDataAtPosition;
class TDetOffsetFrm;
class TDisplaySettingsFrm;
class TFastLines;
class TNumberEdit;
class TRegFrm;
class TSpeedDepFrm;

// "Cell setup": the operator prepares the cells of the current rotor set-up
// for fluorescence scanning, one cell at a time: radial range, the angular
// data window of each channel, radial increment, revolutions averaged,
// photomultiplier voltage and amplifier gain. The chart shows either the live
// detector signal against rotor angle or test radial scans of the channel.
// The window works on the experiment's objects in memory and writes them to
// the database only when the operator saves.
class TFloCellSetupFrm : public QDialog
{
    Q_OBJECT
public:
    // Radius sliders run in thousandths of a centimetre.
    static constexpr double WholeCellTop = 5.6;
    static constexpr double WholeCellBottom = 7.3;
    // A signal at or above this level saturates the detector chain.
    static constexpr double SignalLimit = 3900.0;
    // Whether the window's Service menu has been unlocked in this run of the
    // program; it stays unlocked until the program ends.
    static inline bool bServiceUnlocked = false;
    // Live display buffers: elements beyond this are never read.
    static constexpr int BufferSize = 1000020;
    // At most this many points of a revolution are plotted.
    static constexpr int PlotPoints = 3600;
    static constexpr int LineSeriesCount = 11;

    // The service menu's code is checked against the settings store handed
    // (the program's); without one it stays locked.
    explicit TFloCellSetupFrm(QWidget *parent = nullptr, TRegFrm *settings = nullptr);
    ~TFloCellSetupFrm() override;

    // --- Pure rules of the live display, used by the tick ---
    // The reference window (for the noise) lies 10 degrees before the
    // channel's window, or 10 after it when that would be negative.
    static double ReferenceStart(double acquisitionAngle);
    // The plotting step for P points a revolution: P div 3600, at least 1.
    static int PlotStep(int points);
    // The status line of a signal S and noise N; tooHigh when S >= 3900.
    static QString SignalText(double signal, double noise, bool *tooHigh = nullptr);
    // The rows of an overlay (rows x points samples, row after row), thinned
    // as the display plots them: one point list per row, at most `maxRows`.
    static QList<QList<QPointF>> OverlayRows(const std::vector<double> &values, int rows, int points, double start,
                                             double width, int maxRows, double &minimum, double &maximum);
    // The percentage text of a voltage count, "###".
    static QString PercentText(int count);
    // A radius in cm with four decimals ("#.###0").
    static QString RadiusText(double cm);

    // --- Handlers (geometry) ---
    void FormShow();
    void FormClose();
    void TVChange(QTreeWidgetItem *node);
    void CellDownBtnClick(QObject *sender);
    void Fluorescence1Click();
    void Absorbance1Click();
    void Cellstoscan1Click();
    void Setradialincrement1Click();
    void Detectorsettings1Click();
    void Radialposition1Click();
    void View1Click();
    void WholeCellCBClick();
    void PosTBChange(int position);
    void PosTBScroll(int action);
    void REdEnter();
    void REdExit();
    void DwellEdEnter();
    void DwellEdExit();
    void TopBarChange(int position);
    void BotBarChange(int position);
    void HalfWidthBarChange(int position);
    void RadIncTBChange(int position);
    void CopyTBBtnClick();
    void OKBtnClick();

    // --- Handlers (live display and test scans) ---
    void Timer1Timer();
    void ScanTimerTimer();
    void UpdateTimerTimer();
    void SetDisplayTimerTimer();
    void RotBarChange(int position);
    void DisplaySettingsBtnClick();
    void GetScanBtnClick();
    void ScanStepsBarChange(int position);
    void Chart1ClickSeries(int bar);
    void Chart1MouseMove(const QPointF &pixel, bool leftDown);
    void Chart1MouseUp();
    void SpeedButton1Click();
    void Print1Click();
    void MoveToCenterCBClick();

    // --- Handlers (gains, saving, service) ---
    void VBarChange(int position);
    void PGABoxChange(int index);
    void VOnClick();
    void AllGainsSameBtnClick();
    void SaveSettingsBtnClick();
    void Currentcell1Click();
    void Allcells1Click();
    void Savegainsasdefaults1Click();
    void Startsimulation1Click();
    void Stopsimulation1Click();
    void Simulationsettings2Click();
    void Service1Click();
    void Speeddependence1Click();
    void Setdetectoroffset1Click();
    void C1Click();
    void Setsimulatordataoffset1Click();
    void Monitorsignaljitter1Click();

    // --- Controls ---
    QMenuBar *MainMenu = nullptr;
    QMenu *Select1 = nullptr;
    QMenu *View1 = nullptr;
    QMenu *Graphsettings1 = nullptr;
    QMenu *Simulationsettings1 = nullptr;
    QMenu *Savesettings1 = nullptr;
    QMenu *Service1 = nullptr;
    QAction *Fluorescence1 = nullptr;
    QAction *Absorbance1 = nullptr;
    QAction *Detectorsettings1 = nullptr;
    QAction *Radialposition1 = nullptr;
    QAction *Setdisplayangles1 = nullptr;
    QList<QAction *> ServiceItems;

    QTreeWidget *TV = nullptr;
    QGroupBox *CellGrp = nullptr;
    QToolButton *CellUpBtn = nullptr;
    QToolButton *CellDownBtn = nullptr;
    QLabel *CellNumTxt = nullptr;
    QCheckBox *MoveToCenterCB = nullptr;
    QLabel *CurValTxt = nullptr;
    QLabel *Xpos = nullptr;
    QLabel *Ypos = nullptr;
    QLabel *Instructions = nullptr;
    QProgressBar *WaitAnim = nullptr;
    QProgressBar *BusyAnim = nullptr;

    QWidget *RadPanel = nullptr;
    QScrollBar *PosTB = nullptr;
    QLineEdit *REd = nullptr;

    QWidget *ScanPanel = nullptr;
    QSlider *TopBar = nullptr;
    QSlider *BotBar = nullptr;
    QLabel *TopTxt = nullptr;
    QLabel *BotTxt = nullptr;
    QPushButton *CopyTBBtn = nullptr;
    QPushButton *GetScanBtn = nullptr;
    QGroupBox *ScanOptGrp = nullptr;
    QCheckBox *WholeCellCB = nullptr;
    QCheckBox *OverlayCB = nullptr;
    QSlider *ScanStepsBar = nullptr;
    QLabel *ScanStepsTxt = nullptr;
    QSlider *RadIncTB = nullptr;
    QLabel *RadIncTxt = nullptr;

    QGroupBox *IncludedAngleGrp = nullptr;
    QSlider *HalfWidthBar = nullptr;
    QLabel *HalfWidthTxt = nullptr;
    QLineEdit *DwellEd = nullptr;

    QWidget *IntensityPanel = nullptr;
    QCheckBox *AutoScaleCB = nullptr;
    QButtonGroup *DisplayType = nullptr; // 0 "Overlay ", 1 "Average"
    QGroupBox *AveragingGrp = nullptr;
    QSlider *RotBar = nullptr;
    QLabel *RoTxt = nullptr;
    QPushButton *DisplaySettingsBtn = nullptr;
    QLabel *RpmTxt = nullptr;

    QGroupBox *DetectorGrp = nullptr;
    QGroupBox *GainBox = nullptr;
    QSlider *VBar = nullptr;
    QLabel *VTxt = nullptr;
    QComboBox *PGABox = nullptr;
    QPushButton *AllGainsSameBtn = nullptr;
    QCheckBox *VOn = nullptr;
    QPushButton *SaveSettingsBtn = nullptr;
    QPushButton *OKBtn = nullptr;

    QChart *Chart1 = nullptr;
    QChartView *ChartView = nullptr;
    QValueAxis *BottomAxis = nullptr;
    QValueAxis *LeftAxis = nullptr;
    // Series1..Series11: the mean and spread, and the radial scans.
    std::array<QLineSeries *, LineSeriesCount> Series{};
    // The overlaid revolutions, one curve each, in the colours of Series1..11.
    TFastLines *OverlayLines = nullptr;
    // Series12: the vertical marker bars (top and bottom radius, or window
    // centre, sector reference, window start and end), one line each.
    std::array<QLineSeries *, 4> Series12{};
    // Series13: the 3900 level.
    QLineSeries *Series13 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *ChartEditBtn = nullptr;

    QTimer *Timer1 = nullptr;
    QTimer *ScanTimer = nullptr;
    QTimer *UpdateTimer = nullptr;
    QTimer *SetDisplayTimer = nullptr;

    TDisplaySettingsFrm *DisplaySettingsFrm = nullptr;
    TSpeedDepFrm *SpeedDepFrm = nullptr;
    TDetOffsetFrm *DetOffsetFrm = nullptr;

    // --- State ---
    TNumberEdit *NumberEdit = nullptr;
    TDataAtPosition *DataAtPosition = nullptr;
    int32_t NumberOfCells = 0;
    // Per cell, sized by the rotor's hole count.
    std::vector<int32_t> ChannelCount;
    QStringList VoltageText;
    QStringList GainText;
    QStringList RangeText;
    int32_t DetectorType = 2;
    int32_t CurrentCell = 0;
    CellData *CurrentCellData = nullptr;
    ChannelData *CurrentChannelData = nullptr;
    QString ChannelLetter = QStringLiteral("A");
    int32_t ChannelIndex = 0;
    double AcquisitionAngle = 0.0;
    double DataAngle = 0.15;
    double DataWidth = 0.3;
    double SpeedFactorValue = 0.0;
    double Top = WholeCellTop;
    double Bottom = WholeCellBottom;
    int32_t RadialIncrement = 20;
    QString SelectedNodeText = QStringLiteral("Cell 1");
    bool bSettingsChanged = false;
    bool bSettingPosition = false;
    // The scroll bar's position after an arrow or page step: the value
    // change that follows the step is that step's, not a drag.
    std::optional<int> FSteppedTo;
    bool bSettingText = false;
    double CurrentRadius = 0.0;
    double DisplayStart = 24.0;
    double DisplayWidth = 1.0;
    bool bLiveDisplay = false;
    bool bCenterPending = false;
    int32_t DraggedBar = -1;
    int32_t ScansRemaining = 1;
    int32_t ScanStartTime = 0;
    // The points the three scan curves held when the scan under way started:
    // its own points follow them, drawn as they are taken.
    int ScanBase = 0;
    std::vector<double> IntensityBuffer;
    std::vector<double> SpreadBuffer;
    // An overlay or average read has failed since the last good one (logged once).
    bool bReadFailing = false;

    // --- Own operations ---
    void BuildTree();
    void SelectCellChannel(int cellIndex, const QString &letter);
    void LoadChannelSettings(int detectorType);
    void ShowCurrentValue();
    void RefreshCell();
    void SelectNodeByText(const QString &text);
    Stepper *CurrentPositioner() const;
    void RestoreCursor();
    void WriteChannelSettings();
    void StartWait();
    void StopWait();
    void StartBusy();
    void StopBusy();
    void ShowIntensityDisplay();
    void ShowRadialScanDisplay();
    void UpdateChartAxes();
    // The radii bars and texts at Top and Bottom, their handlers quiet.
    void ShowRadiiOnBars();
    void DrawAngleMarkers();
    void StopScan();
    // Draws the points the scan under way has taken so far after those of
    // the scans before it; false when it has taken none yet.
    bool PlotScanSoFar();
    void LockControls();
    void UnlockControls();
    void LoadGainControls();
    void WriteCellGains(int cellIndex);
    // The save dialog: on OK the channel's settings (when channelToo), then
    // the gains of this cell or of every cell, and whether the next pass
    // scans every cell. True when it was answered OK.
    bool SaveByDialog(bool channelToo);
    void AskSaveSettings();
    // The kind of a node: its first two characters.
    static QString NodeKind(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TRegFrm *FSettings = nullptr;
    // Shows the channel settings of another detector type on the gain node.
    void SelectDetectorType(int system);
    // The panels a tree node shows: the detector's, the included angle's,
    // and those of the live display (averaging, radial position, the
    // display angles item).
    void ShowNodePanels(bool detector, bool includedAngle, bool live);
    void BuildControls();
    void BuildMenus();
    void BuildChart();
    // Every series and curve emptied.
    void ClearChart();
    void ConnectControls();
    // The cell's voltage, gain and range texts as numbers, applied to the detector.
    void ApplyCellSettings();
    void SimulateCellGains(int cellIndex);
    // The cell's texts from its current settings item.
    void LoadCellTexts(int cellIndex);
    QTreeWidgetItem *SelectedNode() const;
    // The channel letter of a node: the last character of a channel node,
    // of the parent's text for an item node.
    static QString NodeLetter(QTreeWidgetItem *node);
    void SetBar(QLineSeries *bar, double x, const QColor &colour);
    void HideMarkerBars();
    void SetPosTB(double micrometres);
    void CommandRadius(double radius);
    void EnableServiceItems();
    bool ScanRunning() const;
    bool FShown = false;
    bool FClosing = false;
};
