#pragma once
#include <QDialog>
#include <QPointF>
#include <QString>
#include <array>
#include <memory>
#include <vector>

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QSlider;
class QTimer;
class QToolButton;
class QValueAxis;
QT_END_NAMESPACE

class CellData;
class ChannelData;
class ScanData;
class Stepper;
class TAlignHelp;
class TDataAtPosition;
class TRegFrm;

// The focusing and calibration tool of the fluorescence optics: the live
// intensity of one channel against rotor angle, the lens and radial
// positioner moved by hand, the PMT voltage and discriminator the magnet-angle
// search works with, and the focus, radial and auto-focus scans that propose
// the focus height and the radial calibration point.
//
// Everything runs on the message thread: the 100 ms timer is stopped at the
// start of every tick and of every handler that does work, and started again
// at their end. The sweeps run on the readers' own timers; the tick only polls
// their flags.
class TFocusSys : public QDialog
{
    Q_OBJECT
public:
    // What the timer's tick does.
    enum TDisplayMode { NoDisplay = -1, IntensityDisplay = 0, FocusScanMode = 1, RadialScanMode = 2, AutoFocusMode = 3 };
    // The scroll code of thumb tracking: a bar being dragged moves nothing yet.
    static constexpr int ScrollTrack = 5;
    static constexpr int ScrollEnd = 8;
    // A radial result needs at least this many points (the smoother's minimum).
    static constexpr int MinRadialPoints = 7;
    // Points of one auto focus.
    static constexpr int AutoFocusPoints = 10;

    // Without the program's magnet angle the strip's limits are kept in the
    // settings store handed (the program's), or in the file.
    explicit TFocusSys(QWidget *owner = nullptr, TRegFrm *settings = nullptr);
    ~TFocusSys() override;

    // --- Controls (object names as the handlers know them) ---
    QLabel *Label1 = nullptr;
    QChart *Chart1 = nullptr;
    QChartView *ChartView = nullptr;
    QValueAxis *BottomAxis = nullptr;
    QValueAxis *LeftAxis = nullptr;
    std::array<QLineSeries *, 10> Series{}; // Series1..Series10
    QLineSeries *Series11 = nullptr;        // the discriminator level
    QLabel *Xpos = nullptr;
    QLabel *Ypos = nullptr;
    QCheckBox *AutoScaleCB = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *DVMTxt = nullptr;
    QCheckBox *PMTCntl = nullptr;
    QSlider *PMTVoltage = nullptr;
    QLabel *VTxt = nullptr;
    QLabel *DiscTxt = nullptr;
    QComboBox *CellSelector = nullptr;
    QComboBox *ChannelSelector = nullptr;
    QLineEdit *EndScanEdit = nullptr;   // inner radius
    QLineEdit *StartScanEdit = nullptr; // outer radius
    QPlainTextEdit *FocusMessages = nullptr;
    QScrollBar *FocusPositionBar = nullptr;
    QLabel *DesiredFocusPositionTxt = nullptr;
    QScrollBar *RadialPositionBar = nullptr;
    QLabel *DesiredRadialPositionTxt = nullptr;
    QComboBox *RadialStepSize = nullptr;
    QComboBox *FocusStepSize = nullptr;
    QPushButton *RealTime = nullptr;
    QPushButton *VertScan = nullptr;
    QPushButton *RadialScan = nullptr;
    QPushButton *SaveFocus = nullptr;
    QPushButton *RadialCalBtn = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *CurrentSettings = nullptr;
    QCheckBox *DisplayDerivative = nullptr;
    QPushButton *AutoFocus = nullptr;
    QPushButton *HelpBtn = nullptr;
    // The help window while it is open; it goes with this window.
    TAlignHelp *AlignHelp = nullptr;
    QTimer *DVMTimer = nullptr;

    // --- State ---
    QLineSeries *HeldSeries = nullptr;
    double DiscriminatorAtOpen = 0.0;
    bool bDiscriminatorChanged = false;
    bool bGainChanged = false;
    double MagnetAngleVoltage = 0.0; // volts, 0..1
    bool bUpdating = false;
    std::unique_ptr<TDataAtPosition> RadialReader;
    Stepper *RadialStepper = nullptr;
    int RadialStep = 20;
    double RadialPosition = 0.0; // cm
    Stepper *FocusStepper = nullptr;
    std::unique_ptr<TDataAtPosition> FocusReader;
    int FocusStep = 100;
    double FocusPosition = 0.0; // µm
    int SystemNumber = 2;
    int GainCode = 1;
    float PMTFraction = 0.0f;
    int PMTCount = 0;
    int CellIndex = 0;
    QString ChannelLetter = QStringLiteral("A");
    int ChannelIndex = 0;
    CellData *Cell = nullptr;
    ChannelData *ChannelCopy = nullptr; // owned
    double AcquisitionAngle = 0.0;
    double DataWindow = 0.0;
    // The channel's radii as every window shows them (the radius edits);
    // a radial scan reaches ScanMargin beyond each, so that both edges of
    // the channel lie inside it.
    double InnerRadius = 0.0;
    double OuterRadius = 0.0;
    static constexpr double ScanMargin = 0.05; // cm
    int DisplayMode = NoDisplay;
    bool bScanStarted = false;
    bool bShowDerivative = false;
    double DisplayStart = 0.0;
    double DisplayWidth = 12.0;
    std::vector<double> MeanArray;
    std::vector<double> SDArray;

    // Scan results.
    double SavedTop = 0.0;
    double SavedBottom = 0.0;
    std::vector<double> Derivative;
    double RadialResolution = 0.0;
    double ProposedRadialPoint = -1.0;
    // The points of the last scan shown: radii (heights in µm for a focus
    // scan) and intensities.
    std::vector<double> LastRadii;
    std::vector<double> LastSignals;

    // Auto focus.
    int AutoFocusCounter = 0;
    double AutoFocusTarget = 0.0;
    bool bFocusMoveDone = false;
    std::array<double, AutoFocusPoints> AutoFocusHeights{};
    std::array<double, AutoFocusPoints> AutoFocusResolutions{};
    // The first and (in last) the final index of the run of equal smallest
    // resolutions that starts at the first smallest.
    static int SharpestRun(const std::array<double, AutoFocusPoints> &resolutions, int &last);
    // "Auto Focus: scan 1 of N" at the start, then "n of N scans done" with the time left.
    QString AutoFocusProgress(int done) const;
    QString ResolutionText(double resolution) const;

    // --- Handlers ---
    void FormShow();
    void FormClose();
    void DVMTimerTimer();
    void RealTimeClick();
    void PMTCntlClick();
    void PMTVoltageChange();
    void FocusPositionBarChange();
    void MoveToFocusPosition(int scrollCode, int position);
    void RadialPositionBarChange();
    void MoveToRadialPosition(int scrollCode, int position);
    void RadialStepSizeChange();
    void FocusStepSizeChange();
    void CellSelectorSelect();
    void ChannelSelectorSelect();
    void Chart1ClickSeries(QLineSeries *series, Qt::MouseButton button);
    // A move over the chart at a point of the chart view's viewport.
    void Chart1MouseMove(Qt::MouseButtons buttons, QPointF at);
    void Chart1MouseUp();
    void SpeedButton1Click();
    void HelpBtnClick();
    void VertScanClick();
    void RadialScanClick();
    void SaveFocusClick();
    void RadialCalBtnClick();
    void Button1Click();
    void CurrentSettingsClick();
    void DisplayDerivativeClick();
    // A radius the positioner or the other radius rules out is put back and
    // told under its field, with the range it may take.
    void EndScanEditExit();
    void StartScanEditExit();
    // The range a radius may take ("above 5.6000 cm and below 6.3000 cm").
    QString RadiusRange(bool inner) const;
    void AutoFocusClick();

    // --- Operations ---
    void FindSteppers();
    void FillCellSelector();
    void SelectCalibrationCell();
    void FillChannelSelector(int cell);
    void SelectChannel(int cell, const QString &letter);
    bool SetupRadialReader();
    bool SetupFocusReader();
    bool PlotRotorAngle();
    void UpdatePositionDisplays();
    // False when the height lies outside the focus axis's limits (nothing moves).
    bool SetFocusPosition(double height);
    // False when the stored focus lies outside the axis's limits (nothing moves).
    bool MoveFocusToStoredPosition();
    void ApplyMagnetAngleGain();
    void ShowDiscriminator();
    void EnableControls();
    void DisableControlsExcept(const QString &name);
    void ShowFocusScan();
    void ShowRadialScan();
    bool ConfirmCalibrationChange();
    void SimulateFocusScan();
    double FocusDeviation(double height) const;
    // The viewport point of a chart value (the tests and the drag use it).
    QPointF ViewPoint(QPointF value) const;

    // --- The calculations, free of the window ---
    // The height of the largest smoothed intensity over the points 0..count-2
    // (the first of equal maxima), or 0 when none is above 0.
    static double FindPeak(const std::vector<double> &heights, const std::vector<double> &intensities);
    // Edge width of a radial scan in µm from the derivative of its
    // intensities: the mean of the falling and rising edges' widths for the
    // calibration cell, the falling edge's width for any other. The derivative
    // is written into derivative.
    static double ComputeResolution(const std::vector<double> &intensities, bool calibrationCell, int radialStep,
                                    std::vector<double> &derivative);
    // The index of the strip's edge at its outer (bottom) radius: where the
    // intensity falls as the radius grows, so the derivative's minimum when
    // the scan's radii increase point by point and its maximum when they
    // decrease; -1 when there is none.
    static int OuterEdgeIndex(const std::vector<double> &derivative, bool radiiIncrease);
    // The radial calibration point that puts the calibration's reference
    // radius (offset) at the edge found at edgeRadius: the current point when
    // the edge lies within 5 µm of where the calibration expects it.
    static double ProposedCalibrationPoint(double edgeRadius, double offset, double slope, double calibrationPoint);
    // The same for the manual calibration from the positioner's radius at the
    // strip centre, which lies 0.05 cm inside the reference radius; shifts that
    // truncate to 5 µm or less keep the current point.
    static double ManualCalibrationPoint(double radius, double offset, double slope, double calibrationPoint);
    // Digits with at most one decimal point and at least one digit.
    static bool IsValidNumber(const QString &text);
    // Whether an entry may become the inner (outer) radius of the radial scan.
    static bool AcceptsInnerRadius(double value, double outer, double minimum, double maximum);
    static bool AcceptsOuterRadius(double value, double inner, double minimum, double maximum);
    // Testing mode: blurs and dims values the further the lens (distance µm)
    // is from the stored focus.
    static void SimulateDefocus(std::vector<double> &values, int count, double distance);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TDetectorState;

    TRegFrm *FSettings = nullptr;

    void BuildControls();
    void ResetLaserIdle();
    void ApplyVoltageAndGain();
    double RegistryDiscriminator() const;
    void StoreDiscriminator(double level);
    double RegistryAngleVoltage() const;
    void StoreAngleVoltage(double volts);
    bool IsCalibrationCell() const;
    bool AnyMoveOutstanding() const;
    void ClearSeries();
    void FitAxes(bool fitBottom, bool fitLeft);
    void PlaceDiscriminator(double level, double right);
    void SetCaption(QPushButton *button, const QString &text);
    void AddMessage(const QString &line);
    void ReadLastScan(const TDataAtPosition &reader);
    // The radial result of the last scan read; false (with a message) when
    // the scan holds too few points to find an edge.
    bool RadialResultOfLastScan();
    void AutoFocusTick();
    void AutoFocusFinished();
    void SaveDetectorState();
    void RestoreDetectorState();
    void DeleteHelp();
    // A number with minDecimals to maxDecimals decimals, in the C locale.
    static QString Fixed(double value, int minDecimals, int maxDecimals);
    void RadiusEditExit(QLineEdit *edit, bool inner);
    static QString Whole(double value);

    bool FShown = false;
    bool FClosed = false;
    uint32_t FAutoFocusStart = 0; // the clock's tick when the auto focus began
    bool FRadialResultValid = false;
    std::unique_ptr<TDetectorState> FDetectorAtOpen;
};
