#pragma once
#include <QDialog>
#include <QList>
#include <QPointF>
#include <array>
#include <cstdint>
#include <vector>

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QCheckBox;
class QLabel;
class QLineSeries;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolButton;
class QValueAxis;
QT_END_NAMESPACE

// "Detector signals": the raw samples of the board's four channels in the
// last block and the rotor-timing transform of the timing channel, with the
// two discriminator levels of the pulse search as bars the user drags. The
// dragged levels act on the pulse search at once; they reach the Options row
// only when the user says Yes on closing.
class TDetTest : public QDialog
{
    Q_OBJECT
public:
    // Curves get about this many points each, whatever the block length.
    static constexpr int CurvePoints = 3600;

    explicit TDetTest(QWidget *owner = nullptr);

    QChart *Chart = nullptr;
    QChartView *ChartView = nullptr;
    QValueAxis *BottomAxis = nullptr;
    QValueAxis *LeftAxis = nullptr;
    QValueAxis *RightAxis = nullptr;
    // Series1..Series4 are channels 0..3, Series5 the transform, Series6 and
    // Series7 the rotor-pulse and transform discriminator bars.
    std::array<QLineSeries *, 7> Series{};
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QPushButton *SpeedButton20 = nullptr;
    std::array<QCheckBox *, 4> ChCB{};
    QCheckBox *XfCB = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QPushButton *BitBtn3 = nullptr;
    QLabel *Signal = nullptr;
    QLabel *Transform = nullptr;
    QLabel *RpmTxt = nullptr;
    QStatusBar *StatusBar = nullptr;
    QTimer *Timer1 = nullptr;

    double RtpDiscriminatorAtOpen = 0;
    double XformDiscriminatorAtOpen = 0;
    std::array<uint16_t *, 4> ChannelBuffers{};
    QLineSeries *HeldSeries = nullptr;
    bool bDiscriminatorChanged = false;

    void FormShow();
    void FormClose();
    void GetDataButtonClick();
    void Ch0CBClick();
    void ChartClickSeries(QLineSeries *series, Qt::MouseButton button);
    // A move over the chart at a point of the chart view's viewport.
    void ChartMouseMove(Qt::MouseButtons buttons, QPointF at);
    void ChartMouseUp();
    // The visible index range changed: redraw it at full detail.
    void ChartZoom();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void Timer1Timer();

    void PlotSignals();
    void UpdateLevelTexts();

    // The indices from first to last - 1 that a curve keeps: every
    // stride-th, stride = (last - first) / CurvePoints and at least 1.
    static std::vector<int> ThinnedIndices(int first, int last);
    // The viewport point of a chart value (the tests and the drag use it).
    QPointF ViewPoint(QPointF value) const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ResetLaserIdle();
    // The board channel of the timing pulses, or -1 when it names no board channel.
    int TimingChannel() const;
    void PlaceBar(QLineSeries *bar, double level, double right);

    bool FShown = false;
    bool FZoomed = false;
    bool FPlotting = false;
    bool FZoomPending = false;
    std::vector<int> FTransform;
    std::vector<QList<QPointF>> FPoints;
};
