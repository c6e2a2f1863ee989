// The focus, radial and auto-focus scans of the focusing tool, and the
// calculations that turn their readings into a proposed height or point.
#include "acquisition/Focusandalignment.h"

#include "core/FieldMessage.h"

#include "acquisition/Dataatposition.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/Clock.h"
#include "core/ErrorLog.h"
#include "core/FieldMessage.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "instrument/Stepper.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

// --- The calculations ---

void TFocusSys::SimulateDefocus(std::vector<double> &values, int count, double distance)
{
    // The caller's count is cut to what the vector holds, since the span below is built from the
    // raw data pointer and nothing after it checks the length.
    count = std::min(count, static_cast<int>(values.size()));
    // A lens within 100 µm of the stored focus counts as in focus, and the values stay as read.
    if (distance <= 100.0 || count <= 0)
        return;
    // The averaging window grows with the distance and is held to half the points. With 200 points
    // and a lens 1000 µm off, it is 20 points wide.
    int w = static_cast<int>(std::trunc(0.02 * distance));
    if (w > count / 2)
        w = count / 2;
    // A window of 2 points or fewer would hardly blur anything, so 5 is used instead.
    if (w <= 2)
        w = 5;
    Utility::MovingAverage(std::span<double>(values.data(), static_cast<size_t>(count)), w, count);
    // From here w is the divisor that dims the curve, no longer the window. The window of 20 gives
    // 2 and halves the values; windows below 20 give 1 and leave the blurred height alone.
    w = std::max(1, w / 10);
    for (int i = 0; i < count; ++i)
        values[i] /= w;
}

// Decides by characters alone, before any conversion: ".5" and "5." pass, while an empty text, a
// lone ".", a sign, an exponent or a comma fails. The value's range is tested later, in the
// Accepts methods.
bool TFocusSys::IsValidNumber(const QString &text)
{
    int digits = 0, points = 0;
    for (QChar c : text) {
        // QChar::isDigit is also true for the digits of other scripts, so the code point is held
        // to ASCII as well.
        if (c.isDigit() && c.unicode() < 128)
            ++digits;
        else if (c == QLatin1Char('.'))
            ++points;
        else
            return false;
    }
    return digits > 0 && points <= 1;
}

// All three comparisons are strict, so an entry equal to the outer radius or to a limit of the
// positioner is refused. This matches the "above ... and below ..." wording of RadiusRange.
bool TFocusSys::AcceptsInnerRadius(double value, double outer, double minimum, double maximum)
{
    return value < outer && minimum < value && value < maximum;
}

bool TFocusSys::AcceptsOuterRadius(double value, double inner, double minimum, double maximum)
{
    return value > inner && minimum < value && value < maximum;
}

// Smooths first, so that a single noisy reading does not decide the focus. Fewer than two points
// give 0, the same answer as a curve with nothing above 0; ShowFocusScan then tests the result
// against the axis limits.
double TFocusSys::FindPeak(const std::vector<double> &heights, const std::vector<double> &intensities)
{
    const int count = static_cast<int>(std::min(heights.size(), intensities.size()));
    if (count < 2)
        return 0.0;
    // The smoother gets copies, so the caller's vectors, which are also drawn, keep the readings
    // as they were.
    std::vector<double> x(heights.begin(), heights.begin() + count);
    std::vector<double> y(intensities.begin(), intensities.begin() + count);
    Utility::SmoothCurve(x, y, count - 1);
    double best = 0.0, peak = 0.0;
    for (int i = 0; i <= count - 2; ++i) {
        // The strict comparison, with best starting at 0, keeps the first of equal maxima and
        // passes over values of 0 or less.
        if (y[i] > best) {
            best = y[i];
            peak = x[i];
        }
    }
    return peak;
}

// Widths are counted in points of the derivative and turned into µm by the radial step. Only the
// widths are used here; OuterEdgeIndex finds the position of an edge from the derivative this
// leaves behind. An empty scan returns 0 with an empty derivative.
double TFocusSys::ComputeResolution(const std::vector<double> &intensities, bool calibrationCell, int radialStep,
                                    std::vector<double> &derivative)
{
    const int count = static_cast<int>(intensities.size());
    // The derivative gets one entry per intensity, which lets callers index it together with the
    // radii.
    derivative.assign(intensities.size(), 0.0);
    if (count <= 0)
        return 0.0;
    Utility::Derivative(intensities, count, derivative);
    // The widths start at -1, so one that the peak search leaves unwritten makes the result
    // smaller, not random.
    int index = -1, falling = -1, rising = -1;
    Utility::PeakIndexAndWidth(derivative, count, -1, index, falling);
    Utility::PeakIndexAndWidth(derivative, count, +1, index, rising);
    // This is whole-number arithmetic: widths of 3 and 4 points at a step of 5 µm give 35 / 2 =
    // 17, not 17.5. The result is therefore a whole number, which SharpestRun relies on when it
    // compares for equality.
    if (calibrationCell)
        return ((falling + rising) * radialStep) / 2;
    return falling * radialStep;
}

// The sign handed to the peak search selects the edge: -1 looks for the steepest fall, +1 for the
// steepest rise. Calling this with the direction reversed finds the strip's other edge, which
// RadialResultOfLastScan uses as a check.
int TFocusSys::OuterEdgeIndex(const std::vector<double> &derivative, bool radiiIncrease)
{
    int index = -1, width = -1;
    if (!Utility::PeakIndexAndWidth(derivative, static_cast<int>(derivative.size()), radiiIncrease ? -1 : +1, index,
                                    width))
        return -1;
    return index;
}

// The difference in radius is divided by the slope to give a shift in µm, which is taken off the
// current point. With offset 7.2, an edge at 7.19, slope 0.0001 and a current point of 5000, the
// shift is 100 and the new point 4900; an edge at 7.1997 gives a shift of 3 and keeps 5000.
double TFocusSys::ProposedCalibrationPoint(double edgeRadius, double offset, double slope, double calibrationPoint)
{
    // A slope of 0 would divide by zero, so the present calibration stands.
    if (slope == 0.0)
        return calibrationPoint;
    const double d = (offset - edgeRadius) / slope;
    return std::fabs(d) <= 5.0 ? calibrationPoint : calibrationPoint - d;
}

double TFocusSys::ManualCalibrationPoint(double radius, double offset, double slope, double calibrationPoint)
{
    if (slope == 0.0)
        return calibrationPoint;
    const double d = (offset - (radius + 0.05)) / slope;
    // Only the test uses the truncated shift, so 5.9 still keeps the current point while 6.2 moves
    // it. The shift subtracted is the full one, fraction included.
    return std::fabs(std::trunc(d)) <= 5.0 ? calibrationPoint : calibrationPoint - d;
}

// The loss of intensity in testing mode, as the square of the distance from the stored focus
// relative to the scan's span. With a span of 10000 µm, a stored focus of 5000 and a height of
// 7000 it is 0.2 squared, or 0.04. Without a reader, channel, stepper or span it is 0 and nothing
// is dimmed.
double TFocusSys::FocusDeviation(double height) const
{
    ChannelData *ch = FocusReader ? FocusReader->GetChannel() : nullptr;
    if (!FocusStepper || !ch)
        return 0.0;
    // SetupFocusReader has put the focus axis's limits into the channel's top and bottom, so for a
    // focus scan this span is in µm, not in cm.
    const double span = std::fabs(std::trunc(ch->GetBottom() - ch->GetTop()));
    if (span == 0.0)
        return 0.0;
    const double r = (FocusStepper->GetCalibrationPoint() - height) / span;
    return r * r;
}

// Scales the readings by a parabola that is 1 at the stored focus. LastRadii must hold the heights
// of a focus scan here; in the example of FocusDeviation a reading of 1000 becomes 960.
void TFocusSys::SimulateFocusScan()
{
    for (size_t i = 0; i < LastSignals.size() && i < LastRadii.size(); ++i)
        LastSignals[i] *= 1.0 - FocusDeviation(LastRadii[i]);
}

// Copies the reader's points into LastRadii and LastSignals, which the results and the drawing
// work from. Both are cleared first, so a reader without a channel leaves them empty and no points
// of an earlier scan remain.
void TFocusSys::ReadLastScan(const TDataAtPosition &reader)
{
    LastRadii.clear();
    LastSignals.clear();
    const ChannelData *ch = reader.GetChannel();
    // The point count is capped by the channel's capacity, so the loop does not read past its
    // storage.
    const int n = ch ? std::min(ch->GetPointCount(), ch->GetCapacity()) : 0;
    for (int i = 0; i < n; ++i) {
        LastRadii.push_back(ch->GetRadius(i));
        LastSignals.push_back(ch->GetSignal(i));
    }
}

// --- Focus scan ---

bool TFocusSys::SetupFocusReader()
{
    // While this flag is up, the reader's channel and range are left as they stand and the caller
    // goes on with them.
    if (FocusReader->bCarriageReturn)
        return true;
    // The channel must be accepted before it is fetched: the lines below use the pointer without
    // testing it.
    if (!FocusReader->SetChannel(CellIndex, ChannelIndex, SystemNumber, FocusStepper))
        return false;
    ChannelData *ch = FocusReader->GetChannel();
    ch->SetFocusScan(true);
    FocusReader->SetRange(FocusStepper->GetMinimum(), FocusStepper->GetMaximum(), FocusStep);
    ch->SetTop(FocusStepper->GetMinimum());
    ch->SetBottom(FocusStepper->GetMaximum());
    return true;
}

// One button starts and stops the scan, and the reader's bActive decides which. Stopping evaluates
// nothing: the lens is sent to the stored focus and the controls come back. The scan button itself
// stays enabled during the scan so that it can stop it.
void TFocusSys::VertScanClick()
{
    DVMTimer->stop();
    DVMTxt->clear();
    if (FocusReader->bActive) {
        FocusReader->Finish();
        MoveFocusToStoredPosition();
        SetCaption(VertScan, QStringLiteral("Focus Scan"));
        EnableControls();
        bScanStarted = false;
    } else {
        ClearSeries();
        DisplayMode = FocusScanMode;
        if (SetupFocusReader()) {
            FocusReader->Start();
            DisableControlsExcept(QStringLiteral("VertScan"));
            SetCaption(VertScan, QStringLiteral("Stop Scan"));
            bScanStarted = true;
        } else {
            AddError(QStringLiteral("Failed to initialize Scanner for vertical scan."));
        }
    }
    // The tick must not be started again once the window has closed.
    if (!FClosed)
        DVMTimer->start();
}

// Turns the finished scan into a proposed FocusPosition and draws it. The proposal is not stored
// until SaveFocusClick writes it to the stepper.
void TFocusSys::ShowFocusScan()
{
    ClearSeries();
    ReadLastScan(*FocusReader);
    // The dimming must come before the peak is sought, so that in testing mode the peak is drawn
    // towards the stored focus.
    if (TestingMode())
        SimulateFocusScan();
    const double peak = FindPeak(LastRadii, LastSignals);
    FocusMessages->clear();
    AddMessage(QStringLiteral("Estimated Focus Position = ") + Whole(peak) + QStringLiteral(" um"));
    // A peak at or beyond a limit is no focus: the lens goes back to the stored one.
    if (FocusStepper && FocusStepper->GetMinimum() < peak && peak < FocusStepper->GetMaximum())
        FocusPosition = peak;
    else if (FocusStepper)
        FocusPosition = FocusStepper->GetCalibrationPoint();
    BottomAxis->setTitleText(QStringLiteral("Height (um)"));
    BottomAxis->setLabelFormat(QStringLiteral("%.0f"));
    LeftAxis->setTitleText(QStringLiteral("Intensity"));
    QList<QPointF> points;
    for (size_t i = 0; i < LastRadii.size(); ++i)
        points.append(QPointF(LastRadii[i], LastSignals[i]));
    Series[0]->setPen(QPen(Qt::red, 1));
    Series[0]->replace(points);
    FitAxes(true, true);
    SetCaption(VertScan, QStringLiteral("Focus Scan"));
    EnableControls();
    bScanStarted = false;
}

// --- Radial scan ---

QString TFocusSys::RadiusRange(bool inner) const
{
    // Each radius is bounded by the other one and by the positioner's limit on its own side, the
    // same bounds that the Accepts methods test.
    if (!RadialStepper)
        return QStringLiteral("no radial positioner is set up");
    const QString low = Fixed(inner ? RadialStepper->GetMinimum() : InnerRadius, 4, 4);
    const QString high = Fixed(inner ? OuterRadius : RadialStepper->GetMaximum(), 4, 4);
    return QStringLiteral("above %1 cm and below %2 cm").arg(low.trimmed(), high.trimmed());
}

// Serves both radius fields. The entry is accepted or a refusal is worded, then the field is
// rewritten from the radius in force. With radii 5.8 and 7.2, an inner entry of 7.5 is refused and
// the field shows 5.8000 again.
void TFocusSys::RadiusEditExit(QLineEdit *edit, bool inner)
{
    const QString text = edit->text().trimmed();
    // This is a reference, so the assignment further down changes InnerRadius or OuterRadius
    // itself.
    double &radius = inner ? InnerRadius : OuterRadius;
    const QString shown = Fixed(radius, 4, 4);
    QString refusal;
    if (!IsValidNumber(text))
        refusal = QStringLiteral("\"%1\" is not a number").arg(text.left(20));
    else if (!RadialStepper)
        refusal = QStringLiteral("%1 can't be set: no radial positioner is set up").arg(text);
    else if (const double v = text.toDouble();
             inner ? AcceptsInnerRadius(v, OuterRadius, RadialStepper->GetMinimum(), RadialStepper->GetMaximum())
                   : AcceptsOuterRadius(v, InnerRadius, RadialStepper->GetMinimum(), RadialStepper->GetMaximum()))
        radius = v;
    else
        refusal = QStringLiteral("%1 cm is outside the range of the %2 radius").arg(text, inner ? "inner" : "outer");
    // The field is rewritten before the message is built, because the message quotes the field's
    // text as the value kept.
    edit->setText(Fixed(radius, 4, 4));
    edit->setToolTip(QStringLiteral("The %1 radius in cm, %2").arg(inner ? "inner" : "outer", RadiusRange(inner)));
    // Leaving a field whose text is still the value shown brings up no message, even when that
    // value would now be refused.
    if (!refusal.isEmpty() && text != shown.trimmed())
        TFieldMessage::Show(edit, QStringLiteral("%1, so %2 cm is kept (the %3 radius lies %4).")
                                      .arg(refusal, edit->text().trimmed(), inner ? "inner" : "outer", RadiusRange(inner)));
    else if (refusal.isEmpty())
        TFieldMessage::Hide(edit);
}

void TFocusSys::EndScanEditExit()
{
    RadiusEditExit(EndScanEdit, true);
}

void TFocusSys::StartScanEditExit()
{
    RadiusEditExit(StartScanEdit, false);
}

// Starts or stops the radial scan, as the reader's bActive tells. For the scan, the channel's
// limits are widened by ScanMargin: radii of 5.8 and 7.2 are scanned from 5.75 to 7.25. Stopping
// puts the channel's own limits back and evaluates nothing.
void TFocusSys::RadialScanClick()
{
    DVMTimer->stop();
    if (RadialReader->bActive) {
        RadialReader->Finish();
        if (ChannelData *ch = RadialReader->GetChannel()) {
            ch->SetTop(SavedTop);
            ch->SetBottom(SavedBottom);
        }
        SetCaption(RadialScan, QStringLiteral("Radial Scan"));
        EnableControls();
        bScanStarted = false;
    } else {
        ClearSeries();
        DisplayMode = RadialScanMode;
        if (SetupRadialReader()) {
            ChannelData *ch = RadialReader->GetChannel();
            // Both limits must be saved before they are widened. RadialCalBtnClick also stores
            // SavedBottom as the stepper's offset, so a value taken later would be off by the
            // margin.
            SavedTop = ch->GetTop();
            SavedBottom = ch->GetBottom();
            ch->SetTop(InnerRadius - ScanMargin);
            ch->SetBottom(OuterRadius + ScanMargin);
            RadialReader->Start();
            DisableControlsExcept(QStringLiteral("RadialScan"));
            SetCaption(RadialScan, QStringLiteral("Stop Scan"));
            bScanStarted = true;
        } else {
            AddError(QStringLiteral("Failed to initialize Scanner for radial scan."));
        }
    }
    if (!FClosed)
        DVMTimer->start();
}

// Needs ReadLastScan to have run. Besides returning false, a failure sets ProposedRadialPoint to
// -1, which keeps RadialCalBtnClick from storing a point left by an earlier scan; RadialResolution
// keeps its last good value.
bool TFocusSys::RadialResultOfLastScan()
{
    const int count = static_cast<int>(std::min(LastRadii.size(), LastSignals.size()));
    FRadialResultValid = false;
    if (count < MinRadialPoints) {
        // Zeros of matching length let ShowRadialScan still draw the derivative of a scan that is
        // too short.
        Derivative.assign(static_cast<size_t>(count), 0.0);
        ProposedRadialPoint = -1.0;
        AddMessage(QStringLiteral("The radial scan holds ") + QString::number(count) + QStringLiteral(" points; ")
                   + QString::number(MinRadialPoints) + QStringLiteral(" are needed to find its edge."));
        return false;
    }
    const double resolution = ComputeResolution(LastSignals, IsCalibrationCell(), RadialStep, Derivative);
    // The edge found is declared to lie at the channel's bottom radius, so
    // it must be the bottom edge whichever way the axis runs.
    const bool increasing = LastRadii.back() > LastRadii.front();
    const int k = OuterEdgeIndex(Derivative, increasing);
    // A strip has a falling and a rising edge, so the opposite edge is sought as well. A scan that
    // shows only one of them is not used for calibration.
    if (k < 0 || OuterEdgeIndex(Derivative, !increasing) < 0) {
        ProposedRadialPoint = -1.0;
        AddMessage(QStringLiteral("No edge found in the radial scan."));
        return false;
    }
    RadialResolution = resolution;
    if (RadialStepper)
        ProposedRadialPoint = ProposedCalibrationPoint(LastRadii[k], RadialStepper->GetOffset(),
                                                       RadialStepper->GetSlope(), RadialStepper->GetCalibrationPoint());
    FRadialResultValid = true;
    return true;
}

// Evaluates and draws what LastRadii and LastSignals hold, so the caller must read the scan first.
// The evaluation precedes the drawing because it fills Derivative, which may be the curve shown.
void TFocusSys::ShowRadialScan()
{
    if (TestingMode()) {
        const double cal = FocusStepper ? FocusStepper->GetCalibrationPoint() : FocusPosition;
        // This blurs LastSignals in place. Showing the same scan again without a fresh
        // ReadLastScan would blur it twice.
        SimulateDefocus(LastSignals, static_cast<int>(LastSignals.size()), std::fabs(cal - FocusPosition));
    }
    FocusMessages->clear();
    if (RadialResultOfLastScan())
        AddMessage(QStringLiteral("Radial Resolution = ") + Whole(RadialResolution) + QStringLiteral(" um"));
    ClearSeries();
    const double max = ChannelCopy->GetBottom() + 0.1, min = ChannelCopy->GetTop() - 0.1;
    BottomAxis->setRange(min, max);
    BottomAxis->setTickCount(7);
    BottomAxis->setMinorTickCount(5);
    BottomAxis->setTitleText(QStringLiteral("Radius (cm)"));
    BottomAxis->setLabelFormat(QStringLiteral("%.2f"));
    QList<QPointF> points;
    // The derivative is drawn only when it has one value per radius; otherwise the index below
    // would not fit.
    const bool derivative = bShowDerivative && Derivative.size() == LastRadii.size();
    for (size_t i = 0; i < LastRadii.size(); ++i)
        points.append(QPointF(LastRadii[i], derivative ? Derivative[i] : LastSignals[i]));
    LeftAxis->setTitleText(bShowDerivative ? QStringLiteral("First Derivative") : QStringLiteral("Intensity"));
    Series[0]->setPen(QPen(Qt::yellow, 1));
    Series[0]->replace(points);
    // Only the left axis is fitted, so the bottom axis keeps the range set above from the
    // channel's radii.
    FitAxes(false, true);
    SetCaption(RadialScan, QStringLiteral("Radial Scan"));
    EnableControls();
    bScanStarted = false;
}

void TFocusSys::DisplayDerivativeClick()
{
    bShowDerivative = DisplayDerivative->isChecked();
    bScanStarted = true;
    // The scan is read again because ShowRadialScan may have altered the signals the last time it
    // ran.
    ReadLastScan(*RadialReader);
    ShowRadialScan();
}

// --- Storing ---

void TFocusSys::SaveFocusClick()
{
    FocusMessages->clear();
    AddMessage(QStringLiteral("Saving Focus Position"));
    AddMessage(QStringLiteral("New Focus = ") + Whole(FocusPosition) + QStringLiteral(" um"));
    if (!FocusStepper)
        return;
    // The calibration point is what the rest of this tool takes as the stored focus: the fallback
    // of ShowFocusScan and the centre of the simulated defocus.
    FocusStepper->SetCalibrationPoint(FocusPosition);
    FocusStepper->SetOffset(FocusPosition);
    // The write comes first, so that the read after it fetches the new values and not the old
    // ones.
    FocusStepper->WriteDB();
    FocusStepper->ReadDB();
}

// Asked before either radial calibration is stored. An answer other than Yes leaves the
// calibration as it is.
bool TFocusSys::ConfirmCalibrationChange()
{
    return TPrompt::Current().Message(TPrompt::Question, QStringLiteral("Are you sure you want to change the calibration?"),
                                      QStringLiteral("Make the change?"), QMessageBox::Yes | QMessageBox::No,
                                      QMessageBox::No) == QMessageBox::Yes;
}

void TFocusSys::RadialCalBtnClick()
{
    FocusMessages->clear();
    // A negative point means that no radial scan has given a result; the member starts at -1 and a
    // failed evaluation sets it back to that.
    if (ProposedRadialPoint < 0) {
        AddMessage(QStringLiteral("Need a radial scan to determine"));
        AddMessage(QStringLiteral("new radial calibration point"));
        return;
    }
    AddMessage(QStringLiteral("Radial Calibration Pt: ") + Fixed(ProposedRadialPoint, 2, 2) + QStringLiteral(" um"));
    if (!ConfirmCalibrationChange() || !RadialStepper)
        return;
    RadialStepper->SetCalibrationPoint(ProposedRadialPoint);
    RadialStepper->SetOffset(SavedBottom);
    RadialStepper->WriteDB();
    // The magnet angle is determined anew once the changed calibration has been written. Without
    // the program's engine this step is left out.
    if (TMagnetAngle *engine = ProgramMagnetAngle())
        engine->DetermineMagnetAngle();
}

// Calibrates from where the radial bar stands, with no scan needed. Unlike RadialCalBtnClick it
// leaves the stepper's offset alone and changes only the calibration point.
void TFocusSys::Button1Click()
{
    if (!RadialStepper)
        return;
    // The bar counts in stepper counts; they become whole µm first and then a radius through the
    // stepper's own conversion.
    const int um = static_cast<int>(std::trunc(Stepper::CountToMicrometers(RadialPositionBar->value())));
    const double r = RadialStepper->ToUnits(um);
    const double point = ManualCalibrationPoint(r, RadialStepper->GetOffset(), RadialStepper->GetSlope(),
                                                RadialStepper->GetCalibrationPoint());
    if (!ConfirmCalibrationChange())
        return;
    FocusMessages->clear();
    AddMessage(QStringLiteral("Radial Calibration Pt: ") + Fixed(point, 2, 2) + QStringLiteral(" um"));
    RadialStepper->SetCalibrationPoint(point);
    RadialStepper->WriteDB();
    if (TMagnetAngle *engine = ProgramMagnetAngle())
        engine->DetermineMagnetAngle();
}

void TFocusSys::CurrentSettingsClick()
{
    FocusMessages->clear();
    AddMessage(QStringLiteral("Focus Position: ") + Fixed(FocusPosition, 3, 3) + QStringLiteral(" um"));
    AddMessage(QStringLiteral("Radial Resolution: ") + Whole(RadialResolution) + QStringLiteral(" um"));
    // Until a radial scan has given a result, this shows the marker value -1.
    AddMessage(QStringLiteral("Radial Calibration Pt: ") + Fixed(ProposedRadialPoint, 2, 2) + QStringLiteral(" um"));
}

// --- Auto focus ---
//
// Ten radial scans at heights FocusStep apart, starting five steps below the
// present focus; the height whose scan has the sharpest edge is proposed. The
// lens reaching each height (the focus reader's move verified) lets the next
// scan start.

void TFocusSys::AutoFocusClick()
{
    // The counter tells whether a run is on: it goes from AutoFocusPoints down to 0, and above 0
    // the button means stop. Setting it to 0 is enough to end the run, because AutoFocusTick then
    // only updates the displays.
    DVMTimer->stop();
    if (AutoFocusCounter > 0) {
        if (RadialReader->bActive)
            RadialReader->Finish();
        AutoFocusCounter = 0;
        SetCaption(AutoFocus, QStringLiteral("Auto Focus"));
        EnableControls();
        bScanStarted = false;
    } else {
        DVMTxt->clear();
        ClearSeries();
        DisplayMode = AutoFocusMode;
        if (!SetupRadialReader() || !FocusStepper) {
            AddError(QStringLiteral("Failed to initialize Scanner for radial scan."));
        } else {
            AutoFocusCounter = AutoFocusPoints;
            AutoFocusHeights.fill(0.0);
            AutoFocusResolutions.fill(0.0);
            // With a focus of 5000 µm and a step of 100, the run covers 4500 to 5400 and the
            // present focus is its sixth height. If the axis begins at 4700, the run starts there
            // and reaches 5600, so it is shifted, not shortened.
            AutoFocusTarget = std::max(FocusPosition - 5.0 * FocusStep, FocusStepper->GetMinimum());
            bFocusMoveDone = false;
            bScanStarted = false;
            FocusMessages->clear();
            // Only the first move is commanded here. The scan at that height is started by
            // AutoFocusTick once the lens has arrived.
            if (!SetFocusPosition(AutoFocusTarget)) {
                AutoFocusCounter = 0;
                AddMessage(QStringLiteral("AutoFocus: the lens can not be moved to ") + Whole(AutoFocusTarget)
                           + QStringLiteral(" um"));
            } else {
                DisableControlsExcept(QStringLiteral("AutoFocus"));
                SetCaption(AutoFocus, QStringLiteral("Stop Scan"));
                FAutoFocusStart = TClock::Current().TickCount();
                AddMessage(AutoFocusProgress(0));
            }
        }
    }
    if (!FClosed)
        DVMTimer->start();
}

// One step of the run per tick, with bScanStarted separating two phases. While it is false the
// tick waits for the lens and then starts a scan; while it is true the tick waits for the scan to
// end, evaluates it and commands the next height.
void TFocusSys::AutoFocusTick()
{
    Label2->setText(QStringLiteral("Radial Position (cm)"));
    DVMTxt->setText(Fixed(RadialReader->GetPosition(), 4, 4));
    if (AutoFocusCounter <= 0) {
        UpdatePositionDisplays();
        return;
    }
    if (!FocusReader->bCarriageReturn)
        bFocusMoveDone = true;
    // The counter runs from 10 to 1 while a run is on, so i runs from 0 to 9 and fits the heights,
    // the resolutions and the ten series.
    const int i = AutoFocusPoints - AutoFocusCounter;
    if (!bScanStarted) {
        // Both conditions are needed: the lens at its height and the radial reader at rest from
        // the previous scan.
        if (bFocusMoveDone && !RadialReader->bActive) {
            bFocusMoveDone = false;
            bScanStarted = true;
            AutoFocusHeights[i] = AutoFocusTarget;
            RadialReader->Start();
        }
        UpdatePositionDisplays();
        return;
    }
    // A scan has ended only when the reader reports done and is no longer active.
    if (!RadialReader->bDone || RadialReader->bActive) {
        UpdatePositionDisplays();
        return;
    }

    // One point's scan has ended.
    bScanStarted = false;
    ReadLastScan(*RadialReader);
    if (TestingMode()) {
        const double cal = FocusStepper ? FocusStepper->GetCalibrationPoint() : AutoFocusTarget;
        SimulateDefocus(LastSignals, static_cast<int>(LastSignals.size()), std::fabs(cal - AutoFocusTarget));
    }
    FocusMessages->clear();
    // One scan that is too short ends the whole run without a proposal, since a gap in the
    // resolutions could be mistaken for a sharp edge.
    if (static_cast<int>(LastSignals.size()) < MinRadialPoints) {
        AutoFocusCounter = 0;
        AddMessage(QStringLiteral("AutoFocus stopped: the radial scan holds ") + QString::number(LastSignals.size())
                   + QStringLiteral(" points; ") + QString::number(MinRadialPoints)
                   + QStringLiteral(" are needed to find its edge."));
        SetCaption(AutoFocus, QStringLiteral("Auto Focus"));
        EnableControls();
        UpdatePositionDisplays();
        return;
    }
    AutoFocusResolutions[i] = ComputeResolution(LastSignals, IsCalibrationCell(), RadialStep, Derivative);
    AddMessage(AutoFocusProgress(i + 1));
    AddMessage(QStringLiteral("Vertical Position = ") + Whole(AutoFocusTarget) + QStringLiteral(" um"));
    AddMessage(QStringLiteral("Resolution = ") + ResolutionText(AutoFocusResolutions[i]));
    // The range is fixed so that the curves of all heights lie over one another on the same scale.
    BottomAxis->setRange(5.5, 7.5);
    BottomAxis->setTickCount(7);
    BottomAxis->setMinorTickCount(5);
    BottomAxis->setTitleText(QStringLiteral("Radius (cm)"));
    BottomAxis->setLabelFormat(QStringLiteral("%.2f"));
    QList<QPointF> points;
    for (size_t k = 0; k < LastRadii.size(); ++k)
        points.append(QPointF(LastRadii[k], bShowDerivative ? Derivative[k] : LastSignals[k]));
    // Ten hues 36 degrees apart, from 0 to 324, give each height its own colour; 360 would be the
    // first colour again.
    Series[i]->setPen(QPen(QColor::fromHsv(i * 36, 255, 255), 1));
    Series[i]->replace(points);
    if (bShowDerivative) {
        LeftAxis->setTitleText(QStringLiteral("First Derivative"));
        FitAxes(false, true);
    } else {
        LeftAxis->setTitleText(QStringLiteral("Intensity"));
        LeftAxis->setRange(0, 4095);
    }
    --AutoFocusCounter;
    if (AutoFocusCounter > 0) {
        AutoFocusTarget += FocusStep;
        // This must be cleared before the next move: left true, it would let the next tick start a
        // scan without waiting for the lens.
        bFocusMoveDone = false;
        // A height outside the axis ends the run early. The resolutions measured so far are not
        // evaluated, so no focus is proposed.
        if (!SetFocusPosition(AutoFocusTarget)) {
            AutoFocusCounter = 0;
            AddMessage(QStringLiteral("AutoFocus stopped: ") + Whole(AutoFocusTarget)
                       + QStringLiteral(" um lies outside the focus axis"));
            SetCaption(AutoFocus, QStringLiteral("Auto Focus"));
            EnableControls();
        }
    } else {
        AutoFocusFinished();
    }
    UpdatePositionDisplays();
}

QString TFocusSys::AutoFocusProgress(int done) const
{
    if (done <= 0)
        return QStringLiteral("Auto Focus: scan 1 of %1").arg(AutoFocusPoints);
    QString text = QStringLiteral("Auto Focus: %1 of %2 scans done").arg(done).arg(AutoFocusPoints);
    if (done < AutoFocusPoints) {
        // The scans so far tell how long one takes.
        const double each = double(uint32_t(TClock::Current().TickCount() - FAutoFocusStart)) / done;
        // Three scans done in 60000 ms make 20000 ms each; the seven left take 140 s, shown as "2
        // min 20 s".
        const int seconds = int(std::lround(each * (AutoFocusPoints - done) / 1000.0));
        text += QStringLiteral(", about ") +
                (seconds >= 60 ? QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60)
                               : QStringLiteral("%1 s").arg(seconds)) +
                QStringLiteral(" left");
    }
    return text;
}

QString TFocusSys::ResolutionText(double resolution) const
{
    // The edge's width is counted in whole radial steps inside its half
    // height: 0 or less means no step lay inside, not a width of nothing.
    if (resolution <= 0)
        return QStringLiteral("under ") + QString::number(RadialStep) + QStringLiteral(" um (sharper than one radial step)");
    return Whole(resolution) + QStringLiteral(" um");
}

// Resolutions of 80, 60, 40, 40, 40, 60 and larger ones after that give first = 2 and last = 4.
// Only neighbours count: an equal value further on, after a larger one, is not part of the run.
int TFocusSys::SharpestRun(const std::array<double, AutoFocusPoints> &resolutions, int &last)
{
    int first = 0;
    for (int k = 1; k < AutoFocusPoints; ++k)
        if (resolutions[k] < resolutions[first])
            first = k;
    last = first;
    // Comparing doubles for equality works here because ComputeResolution yields whole numbers.
    while (last + 1 < AutoFocusPoints && resolutions[last + 1] == resolutions[first])
        ++last;
    return first;
}

void TFocusSys::AutoFocusFinished()
{
    // The edge is equally sharp over a run of heights when the steps are
    // finer than the scan can tell apart: the focus is the run's middle,
    // not its first height.
    int last = 0;
    const int first = SharpestRun(AutoFocusResolutions, last);
    FocusMessages->clear();
    AddMessage(AutoFocusProgress(AutoFocusPoints));
    // A smallest value that reaches the first or last height has no blunter one beyond it, so the
    // true focus may lie outside the range and no height is proposed.
    if (first == 0 || last == AutoFocusPoints - 1) {
        AddMessage(QStringLiteral("AutoFocus at begining or end of region scanned"));
    } else {
        // With heights from 4500 in steps of 100, a run from index 2 to 4 spans 4700 to 4900 and
        // gives 4800. The height is only reported here; neither FocusPosition nor the stepper's
        // calibration is written.
        AddMessage(QStringLiteral("New Focus: ") + Whole((AutoFocusHeights[first] + AutoFocusHeights[last]) / 2) +
                   QStringLiteral(" um"));
        AddMessage(QStringLiteral("Resolution: ") + ResolutionText(AutoFocusResolutions[first]));
    }
    SetCaption(AutoFocus, QStringLiteral("Auto Focus"));
    EnableControls();
}
