// The cell set-up window's chart: the live intensity display against rotor
// angle, the test radial scans, the timers and the chart tools.
#include "acquisition/Flocellsetfrm.h"

#include "acquisition/Dataatposition.h"
#include "acquisition/DetOffsetFrm.h"
#include "acquisition/DisplaySettingsFrm.h"
#include "acquisition/FastLines.h"
#include "acquisition/Flolaser.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/SpeedDepFrm.h"
#include "core/ChartEditor.h"
#include "core/ErrorLog.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "instrument/Stepper.h"
#include "setup/Averaging.h"
#include "setup/Channeldata.h"
#include "setup/Experiment.h"
#include "setup/Rotordata.h"
#include "setup/Scandata.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

const char *const ReadErrorText = "FloCellSetFrm, Timer1Timer, Overlay of intensities, RotorPulse->GetIntensityArrays";

// The speed delay is applied once, in the channel's acquisition angle: the
// rotor timing is handed none (as the run's points are).
constexpr double TimingDelay = 0.0;

// The background colour shows only on a label that fills its own background, as Qt labels do not
// by default.
void SetStatusColours(QLabel *label, const QColor &text, const QColor &back)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Window, back);
    label->setPalette(p);
}

// "###.0##".
QString XText(double v)
{
    // Trailing zeros go, but one decimal always stays: 6.500 becomes 6.5 and 7.000 becomes 7.0.
    QString t = QString::number(v, 'f', 3);
    while (t.endsWith(QLatin1Char('0')) && t.indexOf(QLatin1Char('.')) < t.size() - 2)
        t.chop(1);
    return t;
}

} // namespace

// --- Pure rules ---

double TFloCellSetupFrm::ReferenceStart(double acquisitionAngle)
{
    // The noise window starts 10 degrees before the channel's, or 10 after it where that would
    // fall below zero: 100 gives 90, while 8 gives 18.
    const double before = acquisitionAngle - 10.0;
    return before < 0.0 ? acquisitionAngle + 10.0 : before;
}

int TFloCellSetupFrm::PlotStep(int points)
{
    // The division drops the remainder, so anything under twice PlotPoints is drawn in full. The
    // lower bound of 1 keeps short arrays from giving a step of 0.
    return std::max(1, points / PlotPoints);
}

QString TFloCellSetupFrm::SignalText(double signal, double noise, bool *tooHigh)
{
    // A signal or noise of zero or less gives a ratio of 0, so the logarithm is never taken of an
    // invalid quotient.
    const double sn = signal > 0.0 && noise > 0.0 ? 10.0 * std::log(signal / noise) : 0.0;
    QString text = QStringLiteral("Signal: ") + QString::number(static_cast<long long>(std::trunc(signal))) +
                   QStringLiteral(" +/-") + QString::number(static_cast<long long>(std::trunc(noise))) +
                   QStringLiteral(" S/N:") + QString::number(static_cast<long long>(std::trunc(sn))) +
                   QStringLiteral(" dB");
    // The limit itself already counts as too high. The caller may pass null for tooHigh if it
    // needs only the text.
    const bool high = signal >= SignalLimit;
    if (high)
        text.prepend(QStringLiteral("Signal too high! "));
    if (tooHigh)
        *tooHigh = high;
    return text;
}

// Thins each row of samples to at most the drawing density and turns sample numbers into angles.
// The caller must seed minimum and maximum, as they are only widened here, and only by samples
// that are drawn: a narrow peak between two drawn samples does not count.
QList<QList<QPointF>> TFloCellSetupFrm::OverlayRows(const std::vector<double> &values, int rows, int points,
                                                    double start, double width, int maxRows, double &minimum,
                                                    double &maximum)
{
    QList<QList<QPointF>> out;
    if (rows <= 0 || points <= 0)
        return out;
    const int step = PlotStep(points);
    const int shown = std::min(rows, maxRows);
    // Rows times points may claim more than the buffer holds; elements past this limit are skipped
    // rather than read.
    const size_t limit = std::min<size_t>(values.size(), BufferSize);
    out.resize(shown);
    for (QList<QPointF> &row : out)
        row.reserve(points / step + 1);
    // The skip counter runs on across the rows, as the samples lie.
    int counter = 1;
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < points; ++i) {
            // With a step of 3, samples 2, 5 and 8 of a 10-point row are kept; the count carries
            // on, so the next row starts with its sample 1, which is element 11.
            if (counter < step) {
                ++counter;
                continue;
            }
            counter = 1;
            const size_t element = static_cast<size_t>(r) * points + i;
            // Rows beyond those shown still pass through the counter but add no points.
            if (element >= limit || r >= shown)
                continue;
            const double v = values[element];
            // The conversion to double comes before the division, which would otherwise give 0
            // throughout. From start 95 and width 10, sample 500 of 1000 lies at 100 degrees.
            out[r].append(QPointF(start + (double(i) / points) * width, v));
            maximum = std::max(maximum, v);
            minimum = std::min(minimum, v);
        }
    }
    return out;
}

// --- The chart ---

void TFloCellSetupFrm::BuildChart()
{
    Chart1 = new QChart;
    Chart1->setTitle(QStringLiteral("Intensity"));
    Chart1->legend()->hide();
    // The view takes ownership of the chart, and the chart owns the axes and series added to it.
    ChartView->setChart(Chart1);
    BottomAxis = new QValueAxis(Chart1);
    BottomAxis->setTitleText(QStringLiteral("Degrees"));
    LeftAxis = new QValueAxis(Chart1);
    LeftAxis->setRange(0, 4200);
    // Both axes must be in the chart before a series can be attached to them.
    Chart1->addAxis(BottomAxis, Qt::AlignBottom);
    Chart1->addAxis(LeftAxis, Qt::AlignLeft);
    // Eleven colours are given: a smaller LineSeriesCount would not compile, and a larger one
    // would leave invalid colours at the end.
    const QColor colours[LineSeriesCount] = {Qt::black,    Qt::darkGreen, Qt::blue,    Qt::green,
                                             Qt::darkCyan, Qt::magenta,   Qt::red,     Qt::red,
                                             Qt::red,      Qt::red,       Qt::red};
    // The series goes into the chart before its axes are attached, since Qt refuses to attach an
    // axis to a series outside the chart.
    auto add = [this](QLineSeries *s, const QString &name) {
        s->setName(name);
        s->setObjectName(name);
        Chart1->addSeries(s);
        s->attachAxis(BottomAxis);
        s->attachAxis(LeftAxis);
    };
    // The names count from 1, so Series[0] is called Series1.
    for (int i = 0; i < LineSeriesCount; ++i) {
        Series[i] = new QLineSeries(Chart1);
        Series[i]->setColor(colours[i]);
        add(Series[i], QStringLiteral("Series") + QString::number(i + 1));
    }
    for (int i = 0; i < static_cast<int>(Series12.size()); ++i) {
        Series12[i] = new QLineSeries(Chart1);
        QPen pen(Qt::yellow);
        pen.setWidth(3);
        Series12[i]->setPen(pen);
        add(Series12[i], QStringLiteral("Series12_") + QString::number(i));
        Series12[i]->hide();
        // The index is captured by value; it is the bar number that Chart1ClickSeries takes as the
        // start of a drag.
        connect(Series12[i], &QLineSeries::pressed, this, [this, i] { Chart1ClickSeries(i); });
    }
    OverlayLines = new TFastLines(Chart1, BottomAxis, LeftAxis);
    OverlayLines->SetColours(QList<QColor>(std::begin(colours), std::end(colours)));
    Series13 = new QLineSeries(Chart1);
    Series13->setPen(QPen(Qt::red, 2));
    add(Series13, QStringLiteral("Series13"));
    Series13->hide();
}

void TFloCellSetupFrm::ClearChart()
{
    Utility::ClearAllSeries(Chart1);
    OverlayLines->Clear();
}

// The bar is a vertical line spanning the left axis's range at the time of the call. After that
// range changes the bars must be set again to reach from edge to edge.
void TFloCellSetupFrm::SetBar(QLineSeries *bar, double x, const QColor &colour)
{
    QPen pen = bar->pen();
    pen.setColor(colour);
    bar->setPen(pen);
    bar->replace(QList<QPointF>{{x, LeftAxis->min()}, {x, LeftAxis->max()}});
    bar->show();
}

void TFloCellSetupFrm::HideMarkerBars()
{
    for (QLineSeries *bar : Series12) {
        bar->clear();
        bar->hide();
    }
}

void TFloCellSetupFrm::ShowIntensityDisplay()
{
    // Both timers are left stopped: whoever switches to this display has to start Timer1 for
    // readings to arrive.
    Timer1->stop();
    ScanTimer->stop();
    AutoScaleCB->show();
    ClearChart();
    ScanPanel->hide();
    ScanPanel->setEnabled(false);
    IntensityPanel->show();
    IntensityPanel->setEnabled(true);
    if (!DisplaySettingsFrm->WholeRotCB->isChecked()) {
        const double acquisition = CurrentChannelData ? CurrentChannelData->GetAcquisitionAngle(DetectorType) : 0.0;
        // The view is 10 degrees wide and starts 5 before the channel, but not below zero: an
        // angle of 100 shows 95 to 105, an angle of 3 shows 0 to 10.
        DisplayStart = std::max(0.0, acquisition - 5.0);
        DisplayWidth = 10.0;
    } else {
        DisplayStart = 0.0;
        DisplayWidth = 360.0;
    }
    // Set before UpdateChartAxes, which chooses between the angle and the radius axis by this
    // flag.
    bLiveDisplay = true;
    UpdateChartAxes();
    BottomAxis->setTitleText(QStringLiteral("Degrees rotation"));
}

void TFloCellSetupFrm::ShowRadialScanDisplay()
{
    Timer1->stop();
    ScanTimer->stop();
    AutoScaleCB->hide();
    // With overlay ticked, the curves already in the chart stay, and the new scan is added to
    // them.
    if (!OverlayCB->isChecked())
        ClearChart();
    bLiveDisplay = false;
    IntensityPanel->hide();
    IntensityPanel->setEnabled(false);
    ScanPanel->show();
    ScanPanel->setEnabled(true);
    ShowRadiiOnBars();
    UpdateChartAxes();
    BottomAxis->setTitleText(QStringLiteral("R (cm)"));
    Chart1->update();
    // Showing the radii counts as no edit. Unsaved edits lose their mark here, so a caller must
    // ask about saving beforehand, as GetScanBtnClick does.
    bSettingsChanged = false;
}

void TFloCellSetupFrm::ShowRadiiOnBars()
{
    bSettingPosition = true;
    {
        // Without the blockers TopBarChange would compare the new top with the old bottom. Going
        // from 5.9 and 6.2 to 6.5 and 7.2, the top bar would be forced back to 6199.
        const QSignalBlocker top(TopBar), bottom(BotBar);
        // Rounded, not cut: a product that lands just under a whole number would otherwise lose a
        // thousandth.
        TopBar->setValue(static_cast<int>(std::lround(Top * 1000)));
        BotBar->setValue(static_cast<int>(std::lround(Bottom * 1000)));
    }
    TopTxt->setText(QString::number(Top));
    BotTxt->setText(QString::number(Bottom));
    bSettingPosition = false;
}

void TFloCellSetupFrm::UpdateChartAxes()
{
    if (bLiveDisplay) {
        DrawAngleMarkers();
        return;
    }
    // The zoom is undone before the new range is set; in the other order the reset could bring the
    // old range back.
    Chart1->zoomReset();
    // The 0.005 cm on either side keeps both bars off the chart's edges: radii 6.5 and 7.2 give an
    // axis from 6.495 to 7.205.
    const double from = Top - 0.005, to = Bottom + 0.005;
    BottomAxis->setRange(from, to);
    BottomAxis->setTickCount(7);
    BottomAxis->setVisible(true);
    HideMarkerBars();
    // In the radial view bar 0 is the top and bar 1 the bottom, the numbering that dragging relies
    // on. DrawAngleMarkers uses the same bars for other things.
    SetBar(Series12[0], Top, Qt::green);
    SetBar(Series12[1], Bottom, Qt::red);
    Series13->hide();
    ShowRadiiOnBars();
}

void TFloCellSetupFrm::DrawAngleMarkers()
{
    BottomAxis->setRange(DisplayStart, DisplayStart + DisplayWidth);
    BottomAxis->setTickCount(7);
    BottomAxis->setVisible(true);
    // DataAngle is half the window, so the window runs from the acquisition angle over twice that
    // value.
    const double windowEnd = AcquisitionAngle + 2 * DataAngle;
    // Only the start of the window decides whether the markers are shown; its end may lie beyond
    // the right edge.
    if (DisplayStart <= AcquisitionAngle && AcquisitionAngle < DisplayStart + DisplayWidth) {
        double reference = CurrentChannelData ? CurrentChannelData->GetCellAngle() : 0.0;
        if (TheRotorData) {
            reference += TheRotorData->GetMagnetOffset() - TheRotorData->GetCalibrationOffset();
            reference += TheRotorData->GetDetectorOffset(DetectorType);
        }
        // Brings the sum back into one turn: 370 becomes 10 and -5 becomes 355. One turn is
        // corrected at most, which is enough for sums between -360 and 720.
        if (reference > 360.0)
            reference -= 360.0;
        else if (reference < 0.0)
            reference += 360.0;
        SetBar(Series12[0], (AcquisitionAngle + windowEnd) / 2, Qt::yellow);
        SetBar(Series12[1], reference, Qt::red);
        SetBar(Series12[2], AcquisitionAngle, Qt::black);
        SetBar(Series12[3], windowEnd, Qt::black);
    } else {
        HideMarkerBars();
    }
    // The red limit line is drawn only when the left axis reaches up to it.
    if (LeftAxis->max() >= SignalLimit) {
        Series13->replace(
            QList<QPointF>{{DisplayStart, SignalLimit}, {DisplayStart + DisplayWidth, SignalLimit}});
        Series13->show();
    } else {
        Series13->hide();
    }
}

// --- Live display ---

void TFloCellSetupFrm::Timer1Timer()
{
    // The timer is stopped during the work and started again at the end, so a slow reading cannot
    // let ticks pile up. Once the live display is off, the tick ends without a restart.
    Timer1->stop();
    if (!bLiveDisplay)
        return;
    for (QLineSeries *s : Series)
        if (s->count())
            s->clear();
    OverlayLines->Clear();
    // Seeded the wrong way round, so that the first sample between 0 and 4096 sets both.
    double maximum = 0.0, minimum = 4096.0;

    Stepper *axis = CurrentPositioner();
    // Channel, range, angles and cell settings are handed over anew on each tick, before the
    // reading, so changes made in the window take effect at the next one.
    DataAtPosition->SetChannel(CurrentCell, ChannelIndex, DetectorType, axis);
    DataAtPosition->SetRange(Bottom, Top, RadialIncrement);
    DataAtPosition->SetStartAngle(DisplayStart);
    DataAtPosition->SetAngleWidth(DisplayWidth);
    ApplyCellSettings();
    // Centring is done once per request; while the box is unticked, the request stays pending.
    if (bCenterPending && MoveToCenterCB->isChecked()) {
        DataAtPosition->CenterOnChannel();
        bCenterPending = false;
    }
    if (axis)
        SetPosTB(axis->GetPosition());
    RestoreCursor();

    QString failure;
    bool readOk = true;
    // Button 1 shows the mean with its spread; other choices draw one line per row.
    if (DisplayType->checkedId() != 1) {
        int rows = 0, points = 0;
        if (!DataAtPosition->GetAverageIntensityArray(IntensityBuffer, rows, points)) {
            readOk = false;
        } else {
            OverlayLines->SetLines(OverlayRows(IntensityBuffer, rows, points, DisplayStart, DisplayWidth,
                                               LineSeriesCount, minimum, maximum));
        }
    } else {
        int rows = 0, points = 0;
        if (!DataAtPosition->MeanAndStdDev(IntensityBuffer, SpreadBuffer, rows, points)) {
            readOk = false;
        } else {
            const int step = PlotStep(points);
            QList<QPointF> lo, mid, hi;
            int counter = 1;
            // The loop keeps within both buffers, but the angle below is still worked out from
            // points, so a short buffer ends early and is not stretched.
            const int n = std::min<int>(points, std::min(IntensityBuffer.size(), SpreadBuffer.size()));
            for (int i = 0; i < n; ++i) {
                if (counter < step) {
                    ++counter;
                    continue;
                }
                counter = 1;
                const double mean = IntensityBuffer[i];
                // A spread of zero is drawn as 1 so that the outer curves stay apart from the
                // mean: 500 gives 499 and 501.
                const double spread = SpreadBuffer[i] == 0.0 ? 1.0 : SpreadBuffer[i];
                const double x = DisplayStart + (double(i) / points) * DisplayWidth;
                lo.append({x, mean - spread});
                mid.append({x, mean});
                hi.append({x, mean + spread});
                maximum = std::max(maximum, mean + spread);
                minimum = std::min(minimum, mean - spread);
            }
            Series[0]->replace(lo);
            Series[1]->replace(mid);
            Series[2]->replace(hi);
        }
    }
    if (!readOk) {
        // Shown in the window and logged once; the next tick tries again.
        if (!bReadFailing)
            AddError(QLatin1String(ReadErrorText));
        bReadFailing = true;
        failure = QStringLiteral("Error: no intensities could be read from the detector");
    } else {
        bReadFailing = false;
    }

    // Signal in the channel's window, noise from the reference window.
    double signal = 0.0, noise = 0.0;
    bool snOk = false;
    if (TheRotorTiming) {
        int count = 0;
        double spread = 0.0, referenceMean = 0.0;
        // The signal is the mean of the channel's window and the noise is the spread of the
        // reference window. The other two results are received but not used. If the first reading
        // fails, the second is not tried.
        snOk = TheRotorTiming->GetSignalAndNoise(count, signal, TimingDelay, DetectorType, DataWidth,
                                                 AcquisitionAngle, spread) &&
               TheRotorTiming->GetSignalAndNoise(count, referenceMean, TimingDelay, DetectorType, DataWidth,
                                                 ReferenceStart(AcquisitionAngle), noise);
    }
    // A failed detector reading takes precedence over the signal text, whatever the rotor timing
    // returned.
    if (!failure.isEmpty()) {
        Instructions->setText(failure);
        SetStatusColours(Instructions, Qt::yellow, Qt::red);
    } else if (!snOk) {
        Instructions->setText(QStringLiteral("Attempting S/N"));
        SetStatusColours(Instructions, palette().color(QPalette::WindowText), Qt::yellow);
    } else {
        bool tooHigh = false;
        Instructions->setText(SignalText(signal, noise, &tooHigh));
        if (tooHigh)
            SetStatusColours(Instructions, Qt::yellow, Qt::red);
        else
            SetStatusColours(Instructions, palette().color(QPalette::WindowText), Qt::yellow);
    }
    // Scaled before UpdateChartAxes, because the marker bars and the limit line depend on the left
    // axis's range. After a failed reading the old scale stays.
    if (AutoScaleCB->isChecked() && readOk)
        Utility::SetAxisMinMax(Chart1, maximum, minimum);
    UpdateChartAxes();
    Timer1->start();
}

void TFloCellSetupFrm::RotBarChange(int position)
{
    if (ScanRunning())
        return;
    // The display pauses while the averaging changes and resumes only if it was running before.
    const bool wasOn = Timer1->isActive();
    Timer1->stop();
    RoTxt->setText(QString::number(position));
    if (TAveraging *averaging = CurrentAveraging())
        averaging->NumberOfRevolutions = position;
    if (TheRotorTiming) {
        // Without a machine the sample rate is set for a speed of 0.
        TheRotorTiming->SetSampleRate(Machine ? Machine->GetActualSpeed() : 0);
        TheRotorTiming->GetRpm();
    }
    bSettingsChanged = true;
    if (wasOn)
        Timer1->start();
}

// --- Display settings and the tool windows ---

void TFloCellSetupFrm::DisplaySettingsBtnClick()
{
    DisplayStart = std::max(0.0, AcquisitionAngle - 2.0);
    DisplayWidth = 10.0;
    // The window gets its values before it is shown, because SetDisplayTimerTimer reads them back
    // from it as soon as it is visible.
    DisplaySettingsFrm->StartAngle = DisplayStart;
    DisplaySettingsFrm->Width = DisplayWidth;
    DisplaySettingsFrm->show();
    DisplaySettingsFrm->FormShow();
    DisplaySettingsFrm->raise();
    SetDisplayTimer->start();
}

void TFloCellSetupFrm::SetDisplayTimerTimer()
{
    // The tool windows are polled: this tick fetches their values, and a hidden window is ignored
    // even if it holds a change.
    if (DisplaySettingsFrm->isVisible()) {
        Chart1->zoomReset();
        if (DisplaySettingsFrm->WholeRotCB->isChecked()) {
            DisplayStart = 0.0;
            DisplayWidth = 360.0;
        } else {
            DisplayStart = DisplaySettingsFrm->StartAngle;
            DisplayWidth = DisplaySettingsFrm->Width;
        }
        if (bLiveDisplay)
            DrawAngleMarkers();
    }
    if (SpeedDepFrm->isVisible() && SpeedDepFrm->Changed) {
        SpeedFactorValue = SpeedDepFrm->Value;
        // Cleared once taken, so that one edit marks the settings as changed only once.
        SpeedDepFrm->Changed = false;
        bSettingsChanged = true;
    }
    if (DetOffsetFrm->isVisible() && DetOffsetFrm->bChanged && CurrentChannelData) {
        AcquisitionAngle = CurrentChannelData->GetAcquisitionAngle(DetectorType);
        DataAngle = CurrentChannelData->GetDataAngle(DetectorType);
        DataWidth = 2 * DataAngle;
    }
}

void TFloCellSetupFrm::UpdateTimerTimer()
{
    // Each tick resets the laser's idle time, so it does not build up while this timer runs.
    if (OpticalSystems)
        if (TFloLaser *laser = OpticalSystems->FluorescenceLaser())
            laser->ResetIdleTime();
    if (TheRotorTiming)
        RpmTxt->setText(QString::number(TheRotorTiming->Rpm));
    CurrentRadius = DataAtPosition->GetPosition();
    RestoreCursor();
}

// --- Test scans ---

void TFloCellSetupFrm::ScanStepsBarChange(int position)
{
    if (ScanRunning())
        return;
    ScanStepsTxt->setText(QString::number(position));
    ScansRemaining = position;
}

void TFloCellSetupFrm::GetScanBtnClick()
{
    // The same button starts and stops a scan. The question about saving comes first because
    // ShowRadialScanDisplay clears the changed mark.
    AskSaveSettings();
    bLiveDisplay = false;
    Timer1->stop();
    HideMarkerBars();
    // Both tests are needed: ScanTimer is stopped during its own tick and before a scan's first
    // start, while bActive tells only of the scan itself.
    if (DataAtPosition->bActive || ScanRunning()) {
        StopScan();
        return;
    }
    ScansRemaining = ScanStepsBar->value();
    ScanOptGrp->setEnabled(false);
    LockControls();
    ShowRadialScanDisplay();
    GetScanBtn->setText(QStringLiteral("Stop scan"));
    // The scan is fully configured before Start.
    DataAtPosition->SetChannel(CurrentCell, ChannelIndex, DetectorType, CurrentPositioner());
    DataAtPosition->SetRange(Bottom, Top, RadialIncrement);
    ApplyCellSettings();
    DataAtPosition->Start();
    ScanStartTime = static_cast<int32_t>(Utility::GetSeconds());
    // Marks where the new scan's points begin. It must be read after ShowRadialScanDisplay, which
    // may have emptied the series: with 300 points kept for overlay the base is 300, otherwise 0.
    ScanBase = static_cast<int>(Series[0]->count());
    ScanTimer->start();
}

// Draws the whole scan anew on each call, replacing only the points from ScanBase on, so earlier
// scans stay. Returns false while the channel has no points, which ScanTimerTimer uses to explain
// an empty chart.
bool TFloCellSetupFrm::PlotScanSoFar()
{
    ChannelData *channel = DataAtPosition->GetChannel();
    ScanData *data = channel ? channel->GetScanData() : nullptr;
    const int n = data ? data->GetPointCount() : 0;
    // The scan's points drawn at the last tick make way for all it has now.
    for (int k = 0; k < 3; ++k)
        if (const int drawn = static_cast<int>(Series[k]->count()) - ScanBase; drawn > 0)
            Series[k]->removePoints(ScanBase, drawn);
    if (n <= 0)
        return false;
    QList<QPointF> mid, hi, lo;
    mid.reserve(n);
    hi.reserve(n);
    lo.reserve(n);
    // With earlier scans in the chart the search starts from the present axis range, so that they
    // stay in view.
    double maximum = ScanBase > 0 ? LeftAxis->max() : 0.0;
    double minimum = ScanBase > 0 ? LeftAxis->min() : 4096.0;
    for (int i = n - 1; i >= 0; --i) {
        const double r = data->GetRadius(i), s = data->GetSignal(i), e = data->GetNoise(i);
        mid.append({r, s});
        hi.append({r, s + e});
        lo.append({r, s - e});
        maximum = std::max(maximum, s + e);
        minimum = std::min(minimum, s - e);
    }
    // Here Series[0] is the signal, with the upper and lower curves after it; the live mean
    // display puts the lower curve first. All three get the same number of points, so the one
    // ScanBase serves them all.
    Series[0]->append(mid);
    Series[1]->append(hi);
    Series[2]->append(lo);
    // The left axis follows the scans shown.
    const double margin = std::max(1.0, (maximum - minimum) * 0.05);
    // The margin is 5% of the span but at least 1, so a flat scan still has a range: 500
    // throughout gives 499 to 501, and 100 to 1100 gives 50 to 1150.
    LeftAxis->setRange(minimum - margin, maximum + margin);
    Chart1->update();
    return true;
}

void TFloCellSetupFrm::ScanTimerTimer()
{
    // Stopped during the tick and started again only on the paths that go on waiting, so drawing a
    // long scan cannot be overtaken by the next tick.
    ScanTimer->stop();
    CurrentRadius = DataAtPosition->GetPosition();
    // While the carriage returns there is nothing to draw; the text is blanked and the wait goes
    // on.
    if (DataAtPosition->bCarriageReturn) {
        CurValTxt->setText(QStringLiteral(" "));
        CurValTxt->repaint();
        ScanTimer->start();
        return;
    }
    if (DataAtPosition->bActive) {
        QString text = QStringLiteral("Radial position: ") + QString::number(CurrentRadius, 'f', 4) +
                       QStringLiteral(" cm") + QStringLiteral("   Time: ") +
                       Utility::SecondsToHMS(double(Utility::GetSeconds()) - ScanStartTime);
        // The scan is drawn as it is taken; a point needs the rotor's pulses.
        if (!PlotScanSoFar() && DataAtPosition->StepCounter > 0)
            text += QStringLiteral("   Nothing to draw yet: no point was taken at the positions passed; the points "
                                   "are timed from the rotor's pulses (is the rotor turning?)");
        CurValTxt->setText(text);
        CurValTxt->repaint();
        ScanTimer->start();
        return;
    }
    if (!DataAtPosition->bDone)
        return;
    // Draws once more, to include points taken between the last tick and the end of the scan.
    PlotScanSoFar();
    // With 3 scans asked for, the count goes to 2 and 1 with a new start each time, then to 0,
    // which ends the run after the third.
    --ScansRemaining;
    if (ScansRemaining <= 0) {
        StopScan();
        return;
    }
    // The finished scan is stopped before the channel and range are set for the next.
    DataAtPosition->Stop();
    DataAtPosition->SetChannel(CurrentCell, ChannelIndex, DetectorType, CurrentPositioner());
    DataAtPosition->SetRange(Bottom, Top, RadialIncrement);
    ApplyCellSettings();
    DataAtPosition->Start();
    ScanStartTime = static_cast<int32_t>(Utility::GetSeconds());
    // Moving the base past the finished scan keeps PlotScanSoFar from removing its points.
    ScanBase = static_cast<int>(Series[0]->count());
    ScanTimer->start();
}

void TFloCellSetupFrm::StopScan()
{
    // Serves both a press of the button and the end of the last scan. The live display does not
    // come back by itself: bLiveDisplay stays as it is, and after a scan the radial axes are
    // redrawn.
    ScanTimer->stop();
    if (OpticalSystems)
        OpticalSystems->PMTOff();
    VOn->setChecked(false);
    DataAtPosition->Stop();
    CurrentRadius = DataAtPosition->GetPosition();
    if (Stepper *axis = CurrentPositioner())
        SetPosTB(axis->GetPosition());
    RestoreCursor();
    Chart1->zoomReset();
    ScanOptGrp->setEnabled(true);
    GetScanBtn->setText(QStringLiteral("Acquire radial scan"));
    UpdateChartAxes();
    UnlockControls();
    if (NodeKind(SelectedNodeText) == QLatin1String("To"))
        Instructions->setText(QStringLiteral("To set bar positions: drag or double click on graph."));
}

void TFloCellSetupFrm::LockControls()
{
    // The scan button is left out so that a running scan can be stopped. This list must match the
    // one in UnlockControls, or a control would stay disabled after the scan.
    for (QWidget *w : std::initializer_list<QWidget *>{CopyTBBtn, SaveSettingsBtn, TV, RotBar, CellGrp, GainBox,
                                                      PosTB, TopBar, BotBar, ScanOptGrp})
        w->setEnabled(false);
}

void TFloCellSetupFrm::UnlockControls()
{
    for (QWidget *w : std::initializer_list<QWidget *>{CopyTBBtn, SaveSettingsBtn, TV, RotBar, CellGrp, GainBox,
                                                      PosTB, TopBar, BotBar, ScanOptGrp})
        w->setEnabled(true);
}

// --- Chart interaction ---

void TFloCellSetupFrm::Chart1ClickSeries(int bar)
{
    // Only the top and bottom bars of the radial view can be dragged; the angle markers share the
    // same series but do not respond.
    if (!bLiveDisplay && (bar == 0 || bar == 1))
        DraggedBar = bar;
}

void TFloCellSetupFrm::Chart1MouseMove(const QPointF &pixel, bool leftDown)
{
    // The pixel goes from view to scene coordinates and then to axis values. The position is shown
    // on each move, dragging or not.
    const QPointF value = Chart1->mapToValue(ChartView->mapToScene(pixel.toPoint()));
    Xpos->setText(XText(value.x()));
    Ypos->setText(QString::number(static_cast<long long>(std::lround(value.y()))));
    if (DraggedBar == -1 || !leftDown)
        return;
    const double v = value.x();
    if (DraggedBar == 0 && v < Bottom)
        Top = v;
    else if (v > Top)
        Bottom = v;
    bSettingsChanged = true;
    // Carries the bars, the axis range, the scroll bars and the radius texts along with the drag.
    UpdateChartAxes();
}

void TFloCellSetupFrm::Chart1MouseUp()
{
    DraggedBar = -1;
}

void TFloCellSetupFrm::SpeedButton1Click()
{
    Chart1->zoomReset();
}

void TFloCellSetupFrm::Print1Click()
{
    // The editor's own event loop would still deliver timer ticks, and these would redraw the
    // chart being edited. The two arrays must keep the same order, so that only timers that were
    // running are started again.
    const bool on[] = {Timer1->isActive(), ScanTimer->isActive(), UpdateTimer->isActive(),
                       SetDisplayTimer->isActive()};
    QTimer *timers[] = {Timer1, ScanTimer, UpdateTimer, SetDisplayTimer};
    for (QTimer *t : timers)
        t->stop();
    {
        // The inner block ends the editor's life before the timers resume.
        TChartEditor editor(Chart1, this);
        TPrompt::Current().Exec(&editor);
    }
    for (int i = 0; i < 4; ++i)
        if (on[i])
            timers[i]->start();
}

void TFloCellSetupFrm::MoveToCenterCBClick()
{
    QTreeWidgetItem *node = SelectedNode();
    // Unticking moves nothing, and neither does ticking without a selected node.
    if (!node || !MoveToCenterCB->isChecked())
        return;
    const QString kind = NodeKind(node->text(0));
    if (kind == QLatin1String("Ch") || kind == QLatin1String("Ga") || kind == QLatin1String("Se"))
        DataAtPosition->CenterOnChannel();
}
