/*
 * Shows the samples of the last acquired block as thinned curves and lets the user drag two
 * discriminator levels over them. A button or the timer leads to GetDataButtonClick, which
 * measures and then calls PlotSignals; the check boxes, a zoom and Unzoom redraw the block already
 * there. PlotSignals rebuilds points, axes and bars in one pass, with FPlotting set so that its
 * own range changes are not taken for a zoom by the user. Mouse events of the chart's viewport
 * pass through eventFilter, which decides between dragging a bar and the rubber band. Dragging
 * writes straight to Options, and FormClose later saves or reverts it.
 */
#include "acquisition/Detectortest.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Opticalsystems.h"
#include "core/ChartEditor.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "instrument/Adboard.h"
#include "instrument/Rotortiming.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

QLabel *Label(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

// A bar is grabbed within this many pixels of its line.
constexpr double GrabDistance = 6.0;

// 1, 2 or 5 times a power of ten, at least the step asked for.
double NiceStep(double step)
{
    // The negated test also catches NaN, and it keeps zero and negative steps away from log10.
    if (!(step > 0))
        return 1;
    // For a step of 110 the power is 100; 1 * 100 is too small and 2 * 100 is enough, so the
    // result is 200.
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= step)
            return m * power;
    // Reached only if rounding in log10 or pow leaves even ten times the power below the step.
    return 10 * power;
}

} // namespace

TDetTest::TDetTest(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("DetTest"));
    setWindowTitle(QStringLiteral("Detector signals"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // FPoints is indexed like Series, so it needs an entry for each series before the first
    // PlotSignals.
    FPoints.resize(Series.size());

    bDiscriminatorChanged = false;
    // FormClose puts these two levels back when the user declines to save. They are taken at
    // construction, before a drag can change Options.
    RtpDiscriminatorAtOpen = Options ? Options->RtpDiscriminator : 0;
    XformDiscriminatorAtOpen = Options ? Options->XformDiscriminator : 0;

    auto *layout = new QVBoxLayout(this);

    Chart = new QChart;
    Chart->setObjectName(QStringLiteral("Chart"));
    Chart->setTitle(QStringLiteral("A/D Signals"));
    Chart->legend()->hide();
    Chart->setPlotAreaBackgroundVisible(true);
    Chart->setPlotAreaBackgroundBrush(Qt::black);
    Chart->setPlotAreaBackgroundPen(QPen(QColor(0, 255, 0), 2));
    BottomAxis = new QValueAxis(Chart);
    BottomAxis->setTitleText(QStringLiteral("Array index"));
    BottomAxis->setLabelFormat(QStringLiteral("%.0f"));
    LeftAxis = new QValueAxis(Chart);
    LeftAxis->setTitleText(QStringLiteral("Intensity"));
    LeftAxis->setLabelFormat(QStringLiteral("%.0f"));
    RightAxis = new QValueAxis(Chart);
    RightAxis->setTitleText(QStringLiteral("Transform"));
    RightAxis->setLabelFormat(QStringLiteral("%.0f"));
    for (QValueAxis *axis : {BottomAxis, LeftAxis})
        axis->setGridLineColor(QColor(64, 64, 64));
    RightAxis->setGridLineVisible(false);
    Chart->addAxis(BottomAxis, Qt::AlignBottom);
    Chart->addAxis(LeftAxis, Qt::AlignLeft);
    Chart->addAxis(RightAxis, Qt::AlignRight);
    BottomAxis->setRange(0, 1000);
    LeftAxis->setRange(0, 4095);
    RightAxis->setRange(0, 4095);
    const QColor colours[7] = {QColor(255, 255, 128), QColor(128, 255, 128), QColor(255, 255, 0), QColor(0, 255, 255),
                               QColor(255, 128, 0),   QColor(255, 255, 255), QColor(0, 255, 0)};
    for (size_t s = 0; s < Series.size(); ++s) {
        auto *series = new QLineSeries(Chart);
        series->setObjectName(QStringLiteral("Series") + QString::number(s + 1));
        // The two bars, indices 5 and 6, get a thicker pen than the curves.
        series->setPen(QPen(colours[s], s >= 5 ? 3 : 1));
        Chart->addSeries(series);
        // Every curve is drawn against the left axis; the right one follows it.
        series->attachAxis(BottomAxis);
        series->attachAxis(LeftAxis);
        Series[s] = series;
    }
    // The series are not attached to the right axis, so it would keep its old numbers if it did
    // not copy each new range of the left one.
    connect(LeftAxis, &QValueAxis::rangeChanged, RightAxis, [this](qreal min, qreal max) { RightAxis->setRange(min, max); });
    // A rubber-band zoom changes the index range; the new range is drawn at full detail.
    connect(BottomAxis, &QValueAxis::rangeChanged, this, [this] {
        // Range changes made by PlotSignals or SpeedButton2Click end here; otherwise each redraw
        // would mark the chart as zoomed and queue another redraw.
        if (FPlotting)
            return;
        FZoomed = true;
        // Several range changes before the event loop runs again share one queued ChartZoom.
        // Queuing also lets the chart finish its own zoom before the axes and series are touched.
        if (!FZoomPending) {
            FZoomPending = true;
            QMetaObject::invokeMethod(this, &TDetTest::ChartZoom, Qt::QueuedConnection);
        }
    });

    ChartView = new QChartView(Chart, this);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    ChartView->setMinimumSize(640, 360);
    ChartView->setRubberBand(QChartView::RectangleRubberBand);
    ChartView->setMouseTracking(true);
    // A graphics view receives its mouse events on the viewport, so a filter on ChartView itself
    // would not see them.
    ChartView->viewport()->installEventFilter(this);

    auto *tools = new QHBoxLayout;
    auto tool = [this, tools](QToolButton *&button, const char *name, const QString &text, const QString &tip) {
        button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setToolTip(tip);
        tools->addWidget(button);
    };
    tool(SpeedButton1, "SpeedButton1", QStringLiteral("Clear"), QStringLiteral("Empty the curves"));
    tool(SpeedButton2, "SpeedButton2", QStringLiteral("Unzoom"), QStringLiteral("Undo the zoom and redraw"));
    tool(SpeedButton3, "SpeedButton3", QStringLiteral("Chart..."), QStringLiteral("Edit chart characteristics..."));
    tools->addStretch(1);
    layout->addLayout(tools);
    layout->addWidget(ChartView, 1);

    // The panel under the chart: channel selection, acquisition, discriminators.
    auto *panel = new QGridLayout;
    panel->addWidget(Label(QStringLiteral("Select signals to view"), "StaticText1", this), 0, 0, 1, 6);
    panel->addWidget(Label(QStringLiteral("View A/D Channel:"), "StaticText7", this), 1, 0);
    for (int c = 0; c < 4; ++c) {
        ChCB[c] = new QCheckBox(QString::number(c), this);
        ChCB[c]->setObjectName(QStringLiteral("Ch%1CB").arg(c));
        ChCB[c]->setChecked(c == 3);
        panel->addWidget(ChCB[c], 1, 1 + c);
        // The clicked signal comes from the user only, so setChecked in code does not cause a
        // redraw.
        connect(ChCB[c], &QCheckBox::clicked, this, &TDetTest::Ch0CBClick);
    }
    XfCB = new QCheckBox(QStringLiteral("View transform"), this);
    XfCB->setObjectName(QStringLiteral("XfCB"));
    XfCB->setChecked(true);
    connect(XfCB, &QCheckBox::clicked, this, &TDetTest::Ch0CBClick);
    panel->addWidget(XfCB, 1, 5);

    SpeedButton20 = new QPushButton(QStringLiteral("Acquire one"), this);
    SpeedButton20->setObjectName(QStringLiteral("SpeedButton20"));
    BitBtn2 = new QPushButton(QStringLiteral("Start "), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("Stop"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    panel->addWidget(SpeedButton20, 2, 0);
    panel->addWidget(BitBtn2, 2, 1, 1, 2);
    panel->addWidget(BitBtn3, 2, 3, 1, 2);

    panel->addWidget(Label(QStringLiteral("Transform settings"), "StaticText11", this), 0, 7);
    panel->addWidget(Label(QStringLiteral("Discriminators:"), "StaticText13", this), 1, 7);
    Signal = Label(QStringLiteral("Rotor pulse:"), "Signal", this);
    Transform = Label(QStringLiteral("Transform:"), "Transform", this);
    RpmTxt = Label(QStringLiteral("Rpm: "), "RpmTxt", this);
    for (QLabel *l : {Signal, Transform, RpmTxt})
        l->setMinimumWidth(120);
    panel->addWidget(Signal, 1, 8);
    panel->addWidget(Transform, 2, 8);
    panel->addWidget(RpmTxt, 0, 8);
    panel->setColumnStretch(6, 1);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    panel->addWidget(BitBtn1, 2, 9);
    layout->addLayout(panel);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    layout->addWidget(StatusBar);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    connect(SpeedButton1, &QToolButton::clicked, this, &TDetTest::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TDetTest::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TDetTest::SpeedButton3Click);
    connect(SpeedButton20, &QPushButton::clicked, this, &TDetTest::GetDataButtonClick);
    // Accepting goes through done, and so through FormClose, as closing the window does.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &TDetTest::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TDetTest::BitBtn3Click);
    connect(Timer1, &QTimer::timeout, this, &TDetTest::Timer1Timer);
    resize(900, 600);
}

void TDetTest::ResetLaserIdle()
{
    if (TFloLaser *laser = OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr)
        laser->ResetIdleTime();
}

// Callers use the result as an index, so a configured channel outside 0 to Channels - 1 becomes -1
// and must be tested for before use.
int TDetTest::TimingChannel() const
{
    const int c = Options ? Options->RTPChan : 0;
    return c >= 0 && c < TADBoard::Channels ? c : -1;
}

void TDetTest::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow does its work on the first show only; a later show event, for example after the
    // window was minimized, must not measure again.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TDetTest::FormShow()
{
    FShown = true;
    // The photomultiplier is switched on before the first measurement, so that the block is taken
    // with the detector on.
    if (OpticalSystems)
        OpticalSystems->PMTOn();
    for (int c = 0; c < 4; ++c)
        ChannelBuffers[c] = ADBoard ? ADBoard->GetChannelBuffer(c) : nullptr;
    // The settings text after the block, so that it tells the block shown.
    const bool measured = TheRotorTiming && TheRotorTiming->MeasureSpeed();
    if (ADBoard)
        StatusBar->showMessage(ADBoard->GetCurrentValues());
    if (measured) {
        PlotSignals();
        UpdateLevelTexts();
    }
}

void TDetTest::GetDataButtonClick()
{
    // The laser's idle time is reset before measuring, as it is on other user actions here; the
    // timer's acquisitions come through this method too.
    ResetLaserIdle();
    const bool measured = TheRotorTiming && TheRotorTiming->MeasureSpeed();
    if (ADBoard)
        StatusBar->showMessage(ADBoard->GetCurrentValues());
    // A failed measurement leaves the previous curves on the chart, although the status text is
    // still refreshed.
    if (measured)
        PlotSignals();
}

std::vector<int> TDetTest::ThinnedIndices(int first, int last)
{
    std::vector<int> kept;
    // An empty or reversed range, as a zoom beyond the end of the block can produce, yields no
    // indices instead of a negative stride.
    if (last <= first)
        return kept;
    // Integer division rounds the stride down, so a long range keeps at least CurvePoints indices
    // and fewer than twice as many. A range of 10000 gives stride 2 and 5000 points; one of 7199
    // gives stride 1 and keeps all 7199.
    const int stride = std::max(1, (last - first) / CurvePoints);
    kept.reserve(static_cast<size_t>((last - first) / stride + 1));
    // Counting starts at 1, so the first index kept is first + stride - 1. With first 0 and stride
    // 3 the kept indices are 2, 5, 8 and so on; with stride 1 each index is kept.
    int counter = 1;
    for (int i = first; i < last; ++i) {
        if (counter >= stride) {
            counter = 1;
            kept.push_back(i);
        } else {
            ++counter;
        }
    }
    return kept;
}

void TDetTest::PlotSignals()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor puts the cursor back on leaving the method, also when an exception is thrown.
    // Override cursors are stacked, so each set needs exactly one restore.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // Must be set before any axis is touched and stay set until the last range change below,
    // because the handler on BottomAxis tests it.
    FPlotting = true;

    // The sample count is capped at the size of a channel buffer, which bounds the indices used to
    // read ChannelBuffers. Without a board n is 0 and no curve gets points.
    const int n = ADBoard ? std::min(ADBoard->GetSamplesPerChannel(), TADBoard::ChannelSamples) : 0;
    int first = 0, last = n;
    if (FZoomed) {
        // The visible range may reach outside the block, so its start is clamped to 0..n and its
        // end to at most n. If nothing is left between them, ThinnedIndices returns an empty list.
        first = std::clamp(static_cast<int>(std::trunc(BottomAxis->min())), 0, std::max(n, 0));
        last = std::min(static_cast<int>(std::trunc(BottomAxis->max())), n);
    }

    // The board splits a block's channels when they are first asked for: the
    // buffers are asked for again at every drawing.
    for (int c = 0; c < 4; ++c)
        ChannelBuffers[c] = ADBoard ? ADBoard->GetChannelBuffer(c) : nullptr;
    for (QList<QPointF> &points : FPoints)
        points.clear();
    // The entries of shown match Series. The rotor-pulse bar follows the check box of the timing
    // channel, since its level applies to that signal; the transform bar follows XfCB even when
    // there is no transform to draw.
    const int timing = TimingChannel();
    bool shown[7];
    for (int c = 0; c < 4; ++c)
        shown[c] = ChCB[c]->isChecked() && ChannelBuffers[c];
    shown[4] = XfCB->isChecked() && timing >= 0;
    shown[5] = timing >= 0 && ChCB[timing]->isChecked();
    shown[6] = XfCB->isChecked();

    // The transform of the timing channel, allocated for this drawing only.
    const uint16_t *timingSamples = timing >= 0 ? ChannelBuffers[timing] : nullptr;
    // The curve loop reads FTransform wherever shown[4] is set, so the flag is withdrawn unless
    // the vector has been filled here.
    if (shown[4] && timingSamples && TheRotorTiming && n > 0) {
        FTransform.assign(static_cast<size_t>(n) + 10, 0);
        TheRotorTiming->FindPulses(timingSamples, FTransform.data());
    } else {
        shown[4] = false;
    }

    const std::vector<int> kept = ThinnedIndices(first, last);
    // The limits start crossed over. If no curve and no bar contributes a value, low stays above
    // high, and the axis code below keeps the present range.
    double low = INT_MAX, high = INT_MIN;
    for (int s = 0; s < 5; ++s) {
        if (!shown[s])
            continue;
        QList<QPointF> &points = FPoints[s];
        points.reserve(static_cast<qsizetype>(kept.size()));
        for (int i : kept) {
            const double v = s < 4 ? ChannelBuffers[s][i] : FTransform[static_cast<size_t>(i)];
            low = std::min(low, v);
            high = std::max(high, v);
            points.append(QPointF(i, v));
        }
    }
    // Clearing alone keeps the capacity, so shrink_to_fit asks for the memory back until the next
    // drawing.
    FTransform.clear();
    FTransform.shrink_to_fit();

    // The levels in Options are relative to the baseline while the chart shows raw intensities, so
    // the baseline is added here and ChartMouseMove subtracts it again.
    const double baseline = TheRotorTiming ? TheRotorTiming->Baseline : 0;
    // At least 1, so that the index axis and the bars keep a width when the block has one sample
    // or none.
    const double right = std::max(n - 1, 1);
    const double rtp = baseline + (Options ? Options->RtpDiscriminator : 0);
    const double xform = baseline + (Options ? Options->XformDiscriminator : 0);
    if (shown[5]) {
        low = std::min(low, rtp);
        high = std::max(high, rtp);
    }
    if (shown[6]) {
        low = std::min(low, xform);
        high = std::max(high, xform);
    }

    // The left (and with it the right) axis fits what is shown, on round
    // numbers, so that block after block of a steady signal keeps its range.
    double leftMin = LeftAxis->min(), leftMax = LeftAxis->max();
    int ticks = LeftAxis->tickCount();
    if (low <= high) {
        // With low 100 and high 900 the margin is 40 and the step NiceStep(880 / 8) = 200. The
        // axis then runs from floor(60 / 200) * 200 = 0 to ceil(940 / 200) * 200 = 1000 with 6
        // ticks, one on each multiple of the step. The margin of at least 1 keeps a flat signal
        // from giving an empty range.
        const double margin = std::max(1.0, (high - low) * 0.05);
        const double step = NiceStep((high - low + 2 * margin) / 8);
        leftMin = std::floor((low - margin) / step) * step;
        leftMax = std::ceil((high + margin) / step) * step;
        ticks = static_cast<int>(std::lround((leftMax - leftMin) / step)) + 1;
    }
    // While zoomed, the index range belongs to the user and is left alone; otherwise it is fitted
    // to the block when its length has changed.
    const bool bottomChanges = !FZoomed && n > 0 && (BottomAxis->min() != 0 || BottomAxis->max() != right);
    if (leftMin != LeftAxis->min() || leftMax != LeftAxis->max() || bottomChanges) {
        // Every change of an axis range recomputes each curve's geometry:
        // the curves are emptied first, the axes set, and only then filled.
        for (int s = 0; s < 5; ++s)
            if (Series[s]->count() > 0)
                Series[s]->clear();
        // Both axes get the same tick count, so that the right labels stand level with the left
        // ones once the range handler has copied the range.
        LeftAxis->setTickCount(ticks);
        RightAxis->setTickCount(ticks);
        LeftAxis->setRange(leftMin, leftMax);
        if (bottomChanges)
            BottomAxis->setRange(0, right);
    }
    // The bars are placed even while hidden, so they are at the right level as soon as they are
    // shown.
    PlaceBar(Series[5], rtp, right);
    PlaceBar(Series[6], xform, right);
    // A hidden curve is not refilled and may still hold points of an earlier block; showing it
    // again goes through PlotSignals, which replaces them.
    for (int s = 0; s < 7; ++s) {
        if (s < 5 && shown[s])
            Series[s]->replace(FPoints[s]);
        Series[s]->setVisible(shown[s]);
    }
    // Cleared only after the last axis change. The texts follow the loop above because
    // UpdateLevelTexts reads the visibility of the rotor-pulse bar set there.
    FPlotting = false;
    UpdateLevelTexts();
}

void TDetTest::PlaceBar(QLineSeries *bar, double level, double right)
{
    bar->replace(QList<QPointF>{QPointF(0, level), QPointF(right, level)});
}

void TDetTest::UpdateLevelTexts()
{
    Signal->setText(QStringLiteral("Rotor pulse: ") + QString::number(Options ? Options->RtpDiscriminator : 0));
    Transform->setText(QStringLiteral("Transform: ") + QString::number(Options ? Options->XformDiscriminator : 0));
    // The speed is shown only together with the rotor-pulse bar, which means the timing channel is
    // being viewed.
    if (Series[5]->isVisible() && TheRotorTiming)
        RpmTxt->setText(QStringLiteral("Rpm: ") + QString::number(TheRotorTiming->Rpm));
    else
        RpmTxt->setText(QStringLiteral("Rpm: "));
}

QPointF TDetTest::ViewPoint(QPointF value) const
{
    // The chart maps to its own item coordinates, so the point goes through the scene to reach the
    // viewport, where mouse positions are given. ChartMouseMove takes the same path backwards.
    const QPointF scene = Chart->mapToScene(Chart->mapToPosition(value, Series[0]));
    return ChartView->mapFromScene(scene);
}

void TDetTest::ChartClickSeries(QLineSeries *series, Qt::MouseButton button)
{
    // The rotor-pulse bar is taken with any button and the transform bar with the left one only.
    // Other series leave HeldSeries as it was.
    if (series == Series[5] || (series == Series[6] && button == Qt::LeftButton))
        HeldSeries = series;
}

void TDetTest::ChartMouseMove(Qt::MouseButtons buttons, QPointF at)
{
    ResetLaserIdle();
    // Without Options there is nowhere to keep a level, so the bar does not move either.
    if (HeldSeries && (buttons & Qt::LeftButton) && Options) {
        bDiscriminatorChanged = true;
        const QPointF value = Chart->mapToValue(Chart->mapFromScene(ChartView->mapToScene(at.toPoint())), Series[0]);
        const double baseline = TheRotorTiming ? TheRotorTiming->Baseline : 0;
        // With a baseline of 200, a drag to 1500.7 draws the bar at 1500.7 and stores
        // trunc(1300.7) = 1300. The next PlotSignals therefore places it at 1500.
        const double level = value.y() - baseline;
        // During a drag the bar reaches to the right end of the visible range; PlotSignals makes
        // it span the whole block again.
        PlaceBar(HeldSeries, value.y(), BottomAxis->max());
        if (HeldSeries == Series[5])
            Options->RtpDiscriminator = static_cast<int>(std::trunc(level));
        else
            Options->XformDiscriminator = static_cast<int>(std::trunc(level));
    }
    UpdateLevelTexts();
}

void TDetTest::ChartMouseUp()
{
    HeldSeries = nullptr;
}

bool TDetTest::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ChartView->viewport())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // A press on a shown bar holds it instead of starting a zoom.
        for (QLineSeries *bar : {Series[5], Series[6]}) {
            // A bar not yet placed has no end points, and a hidden one must not catch the press.
            if (!bar->isVisible() || bar->count() < 2)
                continue;
            // The comparison is made in viewport pixels, so the grab distance stays the same at
            // any zoom. A bar is horizontal, so the height of one end is enough, while both ends
            // limit the press sideways.
            const QPointF a = ViewPoint(bar->at(0)), b = ViewPoint(bar->at(1));
            const QPointF p = e->position();
            if (std::abs(p.y() - a.y()) <= GrabDistance && p.x() >= std::min(a.x(), b.x()) - GrabDistance &&
                p.x() <= std::max(a.x(), b.x()) + GrabDistance) {
                ChartClickSeries(bar, e->button());
                // Returning true keeps the press from QChartView, which would start its rubber
                // band. If the bar was not taken, the loop goes on and the press may still reach
                // the view.
                if (HeldSeries)
                    return true;
            }
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        ChartMouseMove(e->buttons(), e->position());
        // While a bar is held the move stops here; otherwise it goes on, so that a rubber band can
        // grow.
        if (HeldSeries)
            return true;
        break;
    }
    case QEvent::MouseButtonRelease:
        // Releasing any button ends the drag. The release is swallowed too, since the view was
        // never given the matching press.
        if (HeldSeries) {
            ChartMouseUp();
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TDetTest::ChartZoom()
{
    ResetLaserIdle();
    // Cleared before drawing, so that a zoom made from now on can queue its own redraw.
    FZoomPending = false;
    FZoomed = true;
    PlotSignals();
}

void TDetTest::Ch0CBClick()
{
    ResetLaserIdle();
    PlotSignals();
}

void TDetTest::SpeedButton1Click()
{
    ResetLaserIdle();
    // Only the curves are emptied. The bars stay, and the next redraw fills the curves again from
    // the board's buffers.
    for (int s = 0; s < 5; ++s)
        Series[s]->clear();
}

void TDetTest::SpeedButton2Click()
{
    ResetLaserIdle();
    // The flag hides the range change of zoomReset from the zoom handler. FZoomed must be false
    // before PlotSignals, which then draws the whole block and fits the index axis to it.
    FPlotting = true;
    Chart->zoomReset();
    FPlotting = false;
    FZoomed = false;
    PlotSignals();
}

void TDetTest::SpeedButton3Click()
{
    ResetLaserIdle();
    TChartEditor editor(Chart, this);
    // Exec returns when the editor closes, and the laser's idle time may have run on meanwhile, so
    // it is reset once more afterwards.
    TPrompt::Current().Exec(&editor);
    ResetLaserIdle();
}

void TDetTest::BitBtn2Click()
{
    Timer1->start();
}

void TDetTest::BitBtn3Click()
{
    Timer1->stop();
}

void TDetTest::Timer1Timer()
{
    // The timer stands still during the measurement, so the 1000 ms interval counts from the end
    // of one acquisition to the start of the next, and ticks cannot pile up behind a slow one.
    Timer1->stop();
    GetDataButtonClick();
    Timer1->start();
}

void TDetTest::FormClose()
{
    ResetLaserIdle();
    // Stopped before the question, so that no acquisition starts while the message is open.
    Timer1->stop();
    if (!bDiscriminatorChanged || !Options)
        return;
    // Cleared before asking, so that a second call does not ask again about the same change.
    bDiscriminatorChanged = false;
    const auto answer = TPrompt::Current().Message(
        TPrompt::Information, windowTitle(), QStringLiteral("Discriminators values changed. Save these to the database?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) {
        // If saving fails, the dragged levels stay in force in Options and the user is told that
        // they were not stored.
        if (!Options->Save())
            TPrompt::Error(QStringLiteral("The discriminators could not be saved to the database."));
    } else {
        Options->RtpDiscriminator = static_cast<int>(std::trunc(RtpDiscriminatorAtOpen));
        Options->XformDiscriminator = static_cast<int>(std::trunc(XformDiscriminatorAtOpen));
    }
}

// OK, Escape and the window's close button all end in done, so the closing work is placed here. It
// runs before the base class hides the dialog, while the question can still appear over it.
void TDetTest::done(int result)
{
    FormClose();
    QDialog::done(result);
}
