// The focusing tool: the detector's state kept and restored, the readings of
// its timer, the lens and positioner moved by hand, the cell and channel, the
// PMT voltage and gain, and the closing.
#include "acquisition/Focusandalignment.h"

#include "acquisition/Dataatposition.h"
#include "acquisition/Flolaser.h"
#include "acquisition/Lightdetector.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/Pga.h"
#include "acquisition/Pmt.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "core/Utility.h"
#include "instrument/ADSetting.h"
#include "instrument/Adboard.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Flowavelength.h"
#include "setup/Rotordata.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

// Compared with CellName letter for letter, case included; a cell named differently in any way is
// treated as an ordinary cell.
constexpr const char *CalibrationName = "Calibration";
// The gain code that the amplifier's two bits stand for.
int GainCodeOf(int low, int high)
{
    // Both bits must be tested first, because the single tests below would also match. Neither bit
    // gives 1, low alone 2, high alone 4 and both 8, so a saved pair of bits turns back into the
    // code that SetGain takes.
    if (low && high)
        return 8;
    if (high)
        return 4;
    return low ? 2 : 1;
}

// Looked up afresh at each use instead of being kept. The result is null while there are no
// optical systems, so callers test it before touching the PMT or PGA.
TLightDetector *Detector()
{
    return OpticalSystems ? OpticalSystems->FluorescenceDetector() : nullptr;
}

} // namespace

// A number with at least minDecimals and at most maxDecimals decimals, in the
// C locale (the texts of the original number formats).
QString TFocusSys::Fixed(double value, int minDecimals, int maxDecimals)
{
    // The number is written with maxDecimals first and zeros are then cut from the end. Fixed(5.1,
    // 1, 4) starts as "5.1000" and stops at "5.1"; Fixed(5, 0, 2) starts as "5.00" and ends as
    // "5".
    QString s = QString::number(value, 'f', maxDecimals);
    const int dot = static_cast<int>(s.indexOf(QLatin1Char('.')));
    // Without a decimal point nothing may be cut, or the zeros of a whole number such as 100 would
    // be lost.
    if (dot < 0 || maxDecimals <= minDecimals)
        return s;
    int keep = static_cast<int>(s.size());
    while (keep > dot + 1 + minDecimals && s[keep - 1] == QLatin1Char('0'))
        --keep;
    // When no decimal is left, the point goes too, so "5." becomes "5".
    if (keep == dot + 1)
        --keep;
    s.truncate(keep);
    return s;
}

QString TFocusSys::Whole(double value)
{
    // Rounds to the nearest whole number: 35.6 gives "36", where std::trunc would give 35.
    return Fixed(value, 0, 0);
}

// What the detector, the simulator and the laser were when the window opened.
struct TFocusSys::TDetectorState {
    // While false, the PMT and PGA values below were never read, and RestoreDetectorState leaves
    // the detector alone.
    bool HaveDetector = false;
    bool PMTOn = false;
    uint16_t Count = 0;
    int GainLow = 0;
    int GainHigh = 0;
    // Voltage and gain are kept for the simulator's whole arrays, not just the cell on show,
    // because the user can change cells while the window is open.
    std::vector<int> SimVoltage;
    std::vector<int> SimGain;
    bool HaveLaser = false;
    bool LaserOn = false;
};

// The order matters. The controls must exist before the selectors are filled, the cell must be
// chosen before its channels are listed, and the steppers and readers must be there before the
// focus is set up and moved. Voltage and gain are not applied here; that waits for FormShow.
TFocusSys::TFocusSys(QWidget *owner, TRegFrm *settings) : QDialog(owner), FSettings(settings)
{
    setObjectName(QStringLiteral("FocusSys"));
    setWindowTitle(QStringLiteral("Fluorescence focusing"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Must come before anything that changes the detector: showing the window sets a PMT voltage
    // and switches the tube on.
    SaveDetectorState();

    SystemNumber = TSystem::Fluorescence;
    MagnetAngleVoltage = RegistryAngleVoltage();
    // Kept so that FormClose can write it back if the user declines to save a changed level.
    DiscriminatorAtOpen = RegistryDiscriminator();
    BuildControls();

    FindSteppers();
    FillCellSelector();
    SelectCalibrationCell();
    // The window works on this copy of the selected channel. It must exist before SelectChannel
    // runs, which copies into it.
    ChannelCopy = new ChannelData(this);
    FillChannelSelector(CellIndex);
    if (Cell && Cell->GetChannel(ChannelIndex))
        Cell->CopyChannel(Cell->GetChannel(ChannelIndex), ChannelCopy);
    PMTCntl->setChecked(OpticalSystems && OpticalSystems->IsPMTOn(SystemNumber));
    RadialStep = RadialStepSize->currentText().toInt();
    FocusStep = FocusStepSize->currentText().toInt();
    FocusPosition = FocusStepper ? FocusStepper->GetPositionInUnits() : 0.0;
    RadialResolution = 0.0;
    ProposedRadialPoint = -1.0;
    DisplayMode = NoDisplay;

    RadialReader = std::make_unique<TDataAtPosition>();
    FocusReader = std::make_unique<TDataAtPosition>();
    SetupFocusReader();
    RadialPosition = RadialStepper ? RadialStepper->GetPositionInUnits() : 0.0;
    MoveFocusToStoredPosition();
}

TFocusSys::~TFocusSys()
{
    // Deleted without being closed: nothing is asked, but nothing is left running.
    if (!FClosed) {
        // Set before the clean-up, because the timer handlers restart DVMTimer only while FClosed
        // is false.
        FClosed = true;
        DVMTimer->stop();
        for (TDataAtPosition *reader : {RadialReader.get(), FocusReader.get()})
            if (reader && reader->bActive)
                reader->Stop();
        DeleteHelp();
        RestoreDetectorState();
    }
}

// --- Services the window reads and writes ---

void TFocusSys::ResetLaserIdle()
{
    // Runs at each timer tick, so the laser's idle time does not build up while the window is in
    // use.
    if (TFloLaser *laser = OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr)
        laser->ResetIdleTime();
}

double TFocusSys::RegistryDiscriminator() const
{
    // The magnet-angle engine comes first and the settings stand in when there is none.
    // StoreDiscriminator chooses in the same order, so a level is read from the place it was
    // written to.
    if (TMagnetAngle *engine = ProgramMagnetAngle())
        return engine->GetDiscriminator();
    return TSettingsAccess(FSettings)->ReadNumber(Setting::CalStripThreshold);
}

void TFocusSys::StoreDiscriminator(double level)
{
    if (TMagnetAngle *engine = ProgramMagnetAngle())
        engine->SetDiscriminator(level);
    else
        TSettingsAccess(FSettings)->WriteNumber(Setting::CalStripThreshold, level);
}

double TFocusSys::RegistryAngleVoltage() const
{
    // A fraction of full scale, not a count: SelectChannel multiplies it by 4095 for the slider.
    // The source is chosen as for the discriminator.
    if (TMagnetAngle *engine = ProgramMagnetAngle())
        return engine->GetAngleVoltage();
    return TSettingsAccess(FSettings)->ReadNumber(Setting::FloMagnetAngleVoltage);
}

void TFocusSys::StoreAngleVoltage(double volts)
{
    if (TMagnetAngle *engine = ProgramMagnetAngle())
        engine->SetAngleVoltage(volts);
    else
        TSettingsAccess(FSettings)->WriteNumber(Setting::FloMagnetAngleVoltage, volts);
}

bool TFocusSys::IsCalibrationCell() const
{
    // False as well when no cell is selected.
    return Cell && Cell->CellName == QLatin1String(CalibrationName);
}

bool TFocusSys::AnyMoveOutstanding() const
{
    // A reader's bCarriageReturn stands for a move still under way. The null tests allow a call
    // before the constructor has made the readers.
    return (RadialReader && RadialReader->bCarriageReturn) || (FocusReader && FocusReader->bCarriageReturn);
}

void TFocusSys::SaveDetectorState()
{
    // Each part is saved only if its device exists, and the Have flags record that, so restoring
    // never writes default values to a device that was absent at opening.
    FDetectorAtOpen = std::make_unique<TDetectorState>();
    TDetectorState &s = *FDetectorAtOpen;
    if (TLightDetector *d = Detector()) {
        s.HaveDetector = true;
        s.PMTOn = d->PMT->bOn;
        s.Count = d->PMT->Count;
        s.GainLow = d->PGA->LowValue();
        s.GainHigh = d->PGA->HighValue();
    }
    if (TSignalSimulator *simulator = ProgramSignalSimulator()) {
        s.SimVoltage = simulator->Voltage;
        s.SimGain = simulator->Gain;
    }
    if (TFloLaser *laser = OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr) {
        s.HaveLaser = true;
        s.LaserOn = laser->bOn;
    }
}

void TFocusSys::RestoreDetectorState()
{
    // The saved state is used once: it is dropped at the end of a restore, and a further call then
    // does nothing.
    if (!FDetectorAtOpen)
        return;
    // A magnet-angle search started here owns the detector until it ends.
    if (const TMagnetAngle *engine = ProgramMagnetAngle(); engine && engine->bBusy)
        return;
    const TDetectorState &s = *FDetectorAtOpen;
    if (TLightDetector *d = Detector(); d && s.HaveDetector) {
        d->PGA->SetGain(GainCodeOf(s.GainLow, s.GainHigh));
        // Put back before the tube is switched, so it is not turned on while the count from this
        // window still stands.
        d->PMT->Count = s.Count;
        if (s.PMTOn)
            d->PMT->On();
        else if (OpticalSystems)
            OpticalSystems->PMTOffFor(SystemNumber);
    }
    // Empty saved arrays mean there was nothing to save at opening; copying them would wipe the
    // simulator's present values.
    if (TSignalSimulator *simulator = ProgramSignalSimulator(); simulator && !s.SimVoltage.empty()) {
        simulator->Voltage = s.SimVoltage;
        simulator->Gain = s.SimGain;
    }
    if (TFloLaser *laser = OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr; laser && s.HaveLaser) {
        // The laser is turned off only if it was off at opening and is on now. Otherwise its state
        // stays as it is, and its idle time starts again from here.
        if (!s.LaserOn && laser->bOn)
            laser->TurnOff();
        else
            laser->ResetIdleTime();
    }
    FDetectorAtOpen.reset();
}

// --- Creation and showing ---

void TFocusSys::FindSteppers()
{
    // Cleared first, so that a return below leaves null pointers, which the rest of the window
    // reads as "axis not installed".
    RadialStepper = nullptr;
    FocusStepper = nullptr;
    if (!SteppingMotors || !Definitions)
        return;
    // Only an axis of that very definition: no other axis stands in for a missing one.
    const auto axis = [](const QString &name) -> Stepper * {
        const int id = Definitions->GetSystemInt(name);
        Stepper *a = id >= 0 ? SteppingMotors->FindUnit(id) : nullptr;
        return a && a->GetID() == id ? a : nullptr;
    };
    RadialStepper = axis(QStringLiteral("FloPositioner"));
    FocusStepper = axis(QStringLiteral("FloFocus"));
}

void TFocusSys::FillCellSelector()
{
    // Filling a combo box changes its current index. The flag makes CellSelectorSelect ignore
    // that, so it is not taken for the user's choice.
    bUpdating = true;
    CellSelector->clear();
    const int n = TheRotorData ? TheRotorData->GetNumberOfCells() : 0;
    for (int i = 1; i <= n; ++i)
        CellSelector->addItem(QString::number(i));
    bUpdating = false;
}

void TFocusSys::SelectCalibrationCell()
{
    bUpdating = true;
    // The first cell is the fallback when no cell bears the calibration name. The loop does not
    // stop at a match, so with several such cells the last one is selected.
    CellIndex = 0;
    CellSelector->setCurrentIndex(CellSelector->count() > 0 ? 0 : -1);
    const int n = TheRotorData ? TheRotorData->GetNumberOfCells() : 0;
    for (int i = 0; i < n; ++i) {
        CellData *c = TheRotorData->GetCell(i);
        if (c && c->CellName == QLatin1String(CalibrationName)) {
            CellIndex = i;
            CellSelector->setCurrentIndex(i);
        }
    }
    bUpdating = false;
}

void TFocusSys::FillChannelSelector(int cell)
{
    // Also sets Cell for the rest of the window. A null cell leaves the list empty with no
    // selection.
    Cell = TheRotorData ? TheRotorData->GetCell(cell) : nullptr;
    bUpdating = true;
    ChannelSelector->clear();
    const int n = Cell ? Cell->GetNumberOfChannels() : 0;
    for (int i = 0; i < n; ++i)
        ChannelSelector->addItem(Utility::CellIndexToLetter(i));
    ChannelSelector->setCurrentIndex(n > 0 ? 0 : -1);
    bUpdating = false;
    // A newly chosen cell starts at channel A, whichever letter was selected before. With no
    // channels these values stay too, and the lookups by index test for null.
    ChannelIndex = 0;
    ChannelLetter = QStringLiteral("A");
}

void TFocusSys::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The set-up belongs to the first showing; hiding and showing the window again does not repeat
    // it.
    if (!FShown)
        FormShow();
}

void TFocusSys::FormShow()
{
    FShown = true;
    // Setting a range can move a bar's value to fit it, which must not count as a move by hand.
    bUpdating = true;
    if (FocusStepper)
        FocusPositionBar->setRange(static_cast<int>(std::trunc(FocusStepper->GetMinimum())),
                                   static_cast<int>(std::trunc(FocusStepper->GetMaximum())));
    if (RadialStepper) {
        // The counts of the two limit radii, in whichever order the calibration's slope gives them.
        const int32_t a = Stepper::ToMicrosteps(RadialStepper->ToSteps(RadialStepper->GetMinimum()));
        const int32_t b = Stepper::ToMicrosteps(RadialStepper->ToSteps(RadialStepper->GetMaximum()));
        const int32_t low = std::min(a, b), high = std::max(a, b);
        // A negative count is not taken over; the bar then keeps the limit it has.
        if (low >= 0)
            RadialPositionBar->setMinimum(low);
        if (high >= 0)
            RadialPositionBar->setMaximum(high);
    }
    bUpdating = false;
    ShowDiscriminator();
    FocusPosition = FocusStepper ? FocusStepper->GetPositionInUnits() : FocusPosition;
    SelectChannel(CellIndex, ChannelLetter);
    UpdatePositionDisplays();
    // Must follow SelectChannel, which loads the selected cell's own voltage; this puts the stored
    // magnet-angle voltage in its place. RealTimeClick then applies that value and starts the
    // timer.
    ApplyMagnetAngleGain();
    RealTimeClick();
}

// --- The timer ---

void TFocusSys::DVMTimerTimer()
{
    // Stopped for the length of the tick, so that a slow reading or plot is not overtaken by the
    // next one; the end of the method starts it again.
    DVMTimer->stop();
    ResetLaserIdle();
    PMTCntl->setChecked(OpticalSystems && OpticalSystems->IsPMTOn(SystemNumber));
    Series11->clear();
    switch (DisplayMode) {
    case IntensityDisplay:
        Label2->setText(QStringLiteral("Average Intensity"));
        ClearSeries();
        UpdatePositionDisplays();
        // At zero speed there is no rotor angle to plot against, so only the positions are shown.
        if (TheRotorTiming && TheRotorTiming->Rpm != 0 && PlotRotorAngle())
            UpdatePositionDisplays();
        break;
    case FocusScanMode:
        Label2->setText(QStringLiteral("Vertical Position (um)"));
        if (FocusStepper)
            FocusPosition = FocusStepper->GetPositionInUnits();
        DVMTxt->setText(Whole(FocusPosition));
        // Until the sweep is done, a tick only reports the lens height. The plot is drawn once the
        // reader is done and a scan had been started.
        if (FocusReader->bDone && bScanStarted) {
            ShowFocusScan();
            SetFocusPosition(FocusPosition);
        }
        UpdatePositionDisplays();
        break;
    case RadialScanMode:
        Label2->setText(QStringLiteral("Radial Position (cm)"));
        DVMTxt->setText(Fixed(RadialReader->GetPosition(), 4, 4));
        if (RadialReader->bDone && bScanStarted) {
            // The order counts: the last readings are fetched, then the channel gets its saved top
            // and bottom back, and only then does the reader centre on it and the plot appear.
            ReadLastScan(*RadialReader);
            if (ChannelData *ch = RadialReader->GetChannel()) {
                ch->SetTop(SavedTop);
                ch->SetBottom(SavedBottom);
            }
            RadialReader->CenterOnChannel();
            ShowRadialScan();
        }
        UpdatePositionDisplays();
        break;
    case AutoFocusMode:
        AutoFocusTick();
        break;
    // Reached with NoDisplay, the mode set at construction. RealTimeClick switches to
    // IntensityDisplay, so the next tick takes the first case.
    default:
        RealTimeClick();
        break;
    }
    // The window may have been closed during the tick, and the timer must then stay stopped.
    if (!FClosed)
        DVMTimer->start();
}

void TFocusSys::RealTimeClick()
{
    DVMTimer->stop();
    DisplayMode = IntensityDisplay;
    DVMTxt->clear();
    VTxt->setText(Whole(PMTFraction * 100.0));
    // The result is not needed here: PlotRotorAngle sets the reader up again at each tick and
    // draws nothing while that fails.
    SetupRadialReader();
    PMTCntl->setChecked(true);
    if (!TestingMode()) {
        if (TLightDetector *d = Detector()) {
            // The voltage is set before the tube is switched on, so that it comes on at the wanted
            // level.
            d->PMT->SetPMTVoltage(PMTFraction);
            if (!d->PMT->bOn)
                d->PMT->On();
        }
    }
    if (!FClosed)
        DVMTimer->start();
}

bool TFocusSys::SetupRadialReader()
{
    // During a move the reader keeps its present channel and range, since changing them would
    // disturb the move. This counts as success.
    if (RadialReader->bCarriageReturn)
        return true;
    if (!RadialReader->SetChannel(CellIndex, ChannelIndex, SystemNumber, RadialStepper))
        return false;
    ChannelData *ch = RadialReader->GetChannel();
    AcquisitionAngle = ch->GetAcquisitionAngle(SystemNumber);
    // The data angle is half the window's width: a data angle of 1 gives a window of 2, beginning
    // at the acquisition angle.
    DataWindow = 2.0 * ch->GetDataAngle(SystemNumber);
    // The plot is 12 wide with the acquisition angle in its middle: 90 is shown as 84 to 96. An
    // angle below 6 would begin below zero, so 4 is shown as 0 to 12.
    DisplayStart = std::max(0.0, AcquisitionAngle - 6.0);
    DisplayWidth = 12.0;
    RadialReader->SetStartAngle(DisplayStart);
    RadialReader->SetAngleWidth(DisplayWidth);
    // The range runs from the outer radius inwards and reaches ScanMargin beyond the channel at
    // both ends.
    RadialReader->SetRange(OuterRadius + ScanMargin, InnerRadius - ScanMargin, RadialStep);
    return true;
}

bool TFocusSys::PlotRotorAngle()
{
    if (!SetupRadialReader())
        return false;
    int revolutions = 0, n = 0;
    if (!RadialReader->MeanAndStdDev(MeanArray, SDArray, revolutions, n))
        return false;
    // The reader's count is cut to what both arrays hold, so that the loop cannot run past either.
    n = std::min({n, static_cast<int>(MeanArray.size()), static_cast<int>(SDArray.size())});
    if (n <= 0)
        return false;
    if (TestingMode()) {
        const double cal = FocusStepper ? FocusStepper->GetCalibrationPoint() : FocusPosition;
        SimulateDefocus(MeanArray, n, std::fabs(cal - FocusPosition));
        std::fill(SDArray.begin(), SDArray.begin() + n, 0.0);
    }
    BottomAxis->setTitleText(QStringLiteral("Rotor Angle"));
    BottomAxis->setLabelFormat(QStringLiteral("%.1f"));
    LeftAxis->setTitleText(QStringLiteral("Intensity"));
    QList<QPointF> low, mean, high;
    low.reserve(n);
    mean.reserve(n);
    high.reserve(n);
    double sum = 0.0;
    int inWindow = 0;
    double largest = 0.0, smallest = 4096.0;
    for (int i = 0; i < n; ++i) {
        // The points are spread evenly over the window. With 240 points from 84, point 120 lies at
        // 90 and the last at 95.95, just short of the end.
        const double a = double(i) / n * DisplayWidth + DisplayStart;
        const double m = MeanArray[i];
        double sd = SDArray[i];
        // Both ends count. With an acquisition angle of 90 and a window of 2, the points from 90
        // to 92 make up the average shown.
        if (AcquisitionAngle <= a && a <= AcquisitionAngle + DataWindow) {
            sum += m;
            ++inWindow;
        }
        // A deviation of zero would put both outer curves on top of the mean; 1 keeps the band
        // visible.
        if (sd == 0.0)
            sd = 1.0;
        low.append(QPointF(a, m - sd));
        mean.append(QPointF(a, m));
        high.append(QPointF(a, m + sd));
        largest = std::max(largest, m + sd);
        smallest = std::min(smallest, m - sd);
    }
    Series[0]->setPen(QPen(Qt::yellow, 1));
    Series[1]->setPen(QPen(QColor(0, 255, 0), 1));
    Series[2]->setPen(QPen(Qt::yellow, 1));
    Series[0]->replace(low);
    Series[1]->replace(mean);
    Series[2]->replace(high);
    // The average is cut to a whole number, and 0 is shown when no point fell inside the window.
    DVMTxt->setText(QString::number(inWindow > 0 ? static_cast<long long>(std::trunc(sum / inWindow)) : 0));
    BottomAxis->setRange(DisplayStart, DisplayStart + DisplayWidth);
    PlaceDiscriminator(RegistryDiscriminator(), DisplayStart + DisplayWidth);
    // The largest value is passed before the smallest, each with 10 to spare: a band from 300 to
    // 500 gives an axis from 290 to 510.
    if (AutoScaleCB->isChecked())
        Utility::SetAxisMinMax(Chart1, largest + 10, smallest - 10);
    else
        FitAxes(false, true);
    return true;
}

void TFocusSys::UpdatePositionDisplays()
{
    // setValue on the bars would otherwise reach their change handlers, which stop the timer as
    // for a move by hand.
    bUpdating = true;
    const bool focusMoving = FocusReader && FocusReader->bCarriageReturn;
    const bool radialMoving = RadialReader && RadialReader->bCarriageReturn;
    setCursor((focusMoving || radialMoving) ? Qt::WaitCursor : Qt::ArrowCursor);
    // While a scan runs the bars stay off as well: a hand move would spoil the sweep.
    const bool locked = !CellSelector->isEnabled();
    // A disabled cell selector is the sign that a scan is running.
    FocusPositionBar->setEnabled(!focusMoving && !locked);
    RadialPositionBar->setEnabled(!radialMoving && !locked);
    FocusPositionBar->setValue(static_cast<int>(std::trunc(FocusPosition)));
    DesiredFocusPositionTxt->setText(Whole(FocusPosition) + QStringLiteral(" um"));
    // During a radial move the position is not read, so the bar and text keep their last values
    // until it ends.
    if (!radialMoving && RadialStepper) {
        RadialPosition = RadialReader && RadialReader->ScanStepper ? RadialReader->GetPosition()
                                                                   : RadialStepper->GetPositionInUnits();
        // The bar takes the motor's count, while the text beside it gives the radius in cm.
        RadialPositionBar->setValue(Stepper::ToMicrosteps(RadialStepper->GetPosition()));
        DesiredRadialPositionTxt->setText(Fixed(RadialPosition, 4, 4) + QStringLiteral(" cm"));
    }
    bUpdating = false;
}

// --- Lens and positioner by hand ---

void TFocusSys::FocusPositionBarChange()
{
    // Dragging only previews the target; MoveToFocusPosition does the moving. The timer is stopped
    // because a tick would set the bar back to the lens's real position.
    if (bUpdating || FocusReader->bCarriageReturn)
        return;
    DVMTimer->stop();
    DesiredFocusPositionTxt->setText(Whole(FocusPositionBar->value()) + QStringLiteral(" um"));
}

void TFocusSys::MoveToFocusPosition(int scrollCode, int position)
{
    // ScrollTrack comes while the bar is still being dragged. The move waits for another scroll
    // code, so the lens does not chase every step of the drag.
    if (bUpdating || FocusReader->bCarriageReturn || scrollCode == ScrollTrack)
        return;
    FocusPosition = position;
    SetFocusPosition(FocusPosition);
    if (!FClosed)
        DVMTimer->start();
}

bool TFocusSys::SetFocusPosition(double height)
{
    // Refused without a log entry when the axis or its reader is not ready or a move is under way.
    // Only a height outside the axis is logged; the two limits themselves are allowed.
    if (!FocusStepper || !FocusReader->ScanStepper || FocusReader->bCarriageReturn)
        return false;
    if (height < FocusStepper->GetMinimum() || height > FocusStepper->GetMaximum()) {
        AddError(QStringLiteral("Focus position ") + Whole(height) + QStringLiteral(" um lies outside the focus axis (")
                 + Whole(FocusStepper->GetMinimum()) + QStringLiteral(" to ") + Whole(FocusStepper->GetMaximum())
                 + QStringLiteral(" um); the lens is not moved."));
        return false;
    }
    FocusReader->MoveToPosition(height);
    return true;
}

bool TFocusSys::MoveFocusToStoredPosition()
{
    if (!FocusStepper)
        return false;
    // The stored position is the focus axis's calibration point. It is checked against the limits
    // here because this move goes straight to the motors and not through SetFocusPosition.
    const double height = FocusStepper->GetCalibrationPoint();
    if (height < FocusStepper->GetMinimum() || height > FocusStepper->GetMaximum()) {
        AddError(QStringLiteral("Stored focus position ") + QString::number(height)
                 + QStringLiteral(" um lies outside the focus axis; the lens is not moved."));
        return false;
    }
    if (!SteppingMotors || !SteppingMotors->MoveAbsolute(FocusStepper->GetUnitNumber(), Stepper::ToMicrosteps(height)))
        AddError(QStringLiteral("Moving flo focus to position: ") + QString::number(height));
    // On the focus axis the position in units and in steps is the same number of micrometres. The
    // radial axis differs: there ToUnits and ToSteps convert between cm and steps.
    FocusStepper->SetPositionInUnits(height);
    FocusStepper->SetPosition(height);
    return true;
}

void TFocusSys::RadialPositionBarChange()
{
    if (bUpdating)
        return;
    DVMTimer->stop();
    if (!RadialStepper)
        return;
    // The bar's count becomes micrometres first and then, through the axis's calibration, the
    // radius in cm for the text.
    const int um = static_cast<int>(std::trunc(Stepper::CountToMicrometers(RadialPositionBar->value())));
    DesiredRadialPositionTxt->setText(Fixed(RadialStepper->ToUnits(um), 4, 4));
}

void TFocusSys::MoveToRadialPosition(int scrollCode, int position)
{
    if (bUpdating || RadialReader->bCarriageReturn || scrollCode == ScrollTrack)
        return;
    if (RadialStepper && RadialReader->ScanStepper) {
        const double p = Stepper::CountToMicrometers(position);
        RadialReader->MoveToPosition(p);
        // In testing mode the stepper's position is set to the target here, as radius and as
        // micrometres, so that the displays follow the bar.
        if (TestingMode()) {
            RadialPosition = RadialStepper->ToUnits(static_cast<int>(std::trunc(p)));
            RadialStepper->SetPositionInUnits(RadialPosition);
            RadialStepper->SetPosition(p);
        }
    }
    if (!FClosed)
        DVMTimer->start();
}

void TFocusSys::RadialStepSizeChange()
{
    // Takes effect at the next SetupRadialReader, which passes the step to the reader's range.
    RadialStep = RadialStepSize->currentText().toInt();
}

void TFocusSys::FocusStepSizeChange()
{
    FocusStep = FocusStepSize->currentText().toInt();
}

// --- Cell and channel ---

void TFocusSys::CellSelectorSelect()
{
    if (bUpdating || CellSelector->currentIndex() < 0)
        return;
    // The list shows cells from 1 while the index counts from 0, so the entry "3" selects index 2.
    CellIndex = CellSelector->currentText().toInt() - 1;
    FillChannelSelector(CellIndex);
    SelectChannel(CellIndex, ChannelLetter);
}

void TFocusSys::ChannelSelectorSelect()
{
    if (bUpdating || ChannelSelector->currentIndex() < 0)
        return;
    ChannelLetter = ChannelSelector->currentText();
    SelectChannel(CellIndex, ChannelLetter);
}

void TFocusSys::SelectChannel(int cell, const QString &letter)
{
    // The letter gives the index by its distance from A: "A" is 0, "C" is 2, and an empty text
    // counts as A.
    ChannelIndex = letter.isEmpty() ? 0 : letter.at(0).unicode() - u'A';
    Cell = TheRotorData ? TheRotorData->GetCell(cell) : nullptr;
    ChannelData *source = Cell ? Cell->GetChannel(ChannelIndex) : nullptr;
    // Without such a channel the voltage, gain and radii already loaded stay as they are.
    if (!source)
        return;
    Cell->CopyChannel(source, ChannelCopy);
    AcquisitionAngle = ChannelCopy->GetAcquisitionAngle(SystemNumber);
    DataWindow = 2.0 * ChannelCopy->GetDataAngle(SystemNumber);

    const ADSetting *item = Cell->GetWavelengths() ? Cell->GetWavelengths()->GetCurrent() : nullptr;
    if (IsCalibrationCell()) {
        // The calibration cell takes the magnet-angle voltage instead of a wavelength setting,
        // with gain code 1. A fraction of 0.5 gives 2047.5, cut to the count 2047.
        PMTFraction = static_cast<float>(MagnetAngleVoltage);
        PMTCount = static_cast<int>(std::trunc(PMTFraction * 4095.0));
        GainCode = 1;
    } else {
        // A cell without settings gets the defaults a new settings item has.
        PMTCount = item ? item->Voltage : TFloWavelength::DefaultVoltage;
        PMTFraction = static_cast<float>(PMTCount / 4095.0);
        GainCode = item ? item->Gain : TFloWavelength::DefaultGain;
    }
    // Marks the slider's change as the program's own; otherwise PMTVoltageChange would record it
    // as a new magnet-angle voltage and closing would ask about it.
    bUpdating = true;
    PMTVoltage->setValue(PMTCount);
    bUpdating = false;
    VTxt->setText(Whole(PMTFraction * 100.0));

    InnerRadius = ChannelCopy->GetTop();
    OuterRadius = ChannelCopy->GetBottom();
    EndScanEdit->setText(Fixed(InnerRadius, 4, 4));
    StartScanEdit->setText(Fixed(OuterRadius, 4, 4));
    EndScanEdit->setToolTip(QStringLiteral("The inner radius in cm, ") + RadiusRange(true));
    StartScanEdit->setToolTip(QStringLiteral("The outer radius in cm, ") + RadiusRange(false));
    // Needs the radii set just above, since SetupRadialReader builds the scan range from them.
    if (SetupRadialReader())
        RadialReader->CenterOnChannel();
}

// --- PMT voltage and gain ---

void TFocusSys::ApplyVoltageAndGain()
{
    if (PMTFraction < 0)
        PMTFraction = 0;
    // In testing mode the values go to the simulator, for the selected cell only and with the gain
    // fixed at 1; otherwise they go to the real tube and amplifier.
    if (TestingMode()) {
        if (TSignalSimulator *simulator = ProgramSignalSimulator()) {
            simulator->SetVoltage(CellIndex, SystemNumber, static_cast<int>(std::trunc(PMTFraction * 4095.0)));
            simulator->SetGain(CellIndex, SystemNumber, 1);
        }
    } else if (TLightDetector *d = Detector()) {
        d->PMT->SetPMTVoltage(PMTFraction);
        d->PGA->SetGain(GainCode);
    }
}

void TFocusSys::PMTCntlClick()
{
    if (!OpticalSystems)
        return;
    if (PMTCntl->isChecked()) {
        if (PMTFraction < 0)
            PMTFraction = 0;
        OpticalSystems->PMTOnFor(SystemNumber);
        ApplyVoltageAndGain();
    } else {
        OpticalSystems->PMTOffFor(SystemNumber);
    }
}

void TFocusSys::PMTVoltageChange()
{
    PMTFraction = static_cast<float>(PMTVoltage->value() / 4095.0);
    VTxt->setText(Whole(PMTFraction * 100.0));
    // The fraction passed on ends at 0.9, which slider values from 3686 upwards reach; 3685 still
    // gives slightly less.
    if (PMTFraction > 0.9f)
        PMTFraction = 0.9f;
    if (PMTCntl->isChecked())
        ApplyVoltageAndGain();
    // Only the user's own change on the calibration cell, with the PMT on, becomes the new
    // magnet-angle voltage. It is held here until FormClose asks whether to save it.
    if (PMTCntl->isChecked() && IsCalibrationCell() && !bUpdating) {
        MagnetAngleVoltage = PMTFraction;
        bGainChanged = true;
    }
}

void TFocusSys::ApplyMagnetAngleGain()
{
    PMTFraction = static_cast<float>(RegistryAngleVoltage());
    if (TLightDetector *d = Detector()) {
        d->PMT->SetPMTVoltage(PMTFraction);
        if (!d->PMT->bOn)
            d->PMT->On();
    }
    bUpdating = true;
    PMTVoltage->setValue(static_cast<int>(std::trunc(PMTFraction * 4095.0)));
    bUpdating = false;
    VTxt->setText(Whole(PMTFraction * 100.0));
    PMTCntl->setChecked(true);
}

// --- Closing ---

void TFocusSys::FormClose()
{
    if (FClosed)
        return;
    // Set before the questions below: a message box lets events run, and a handler called
    // meanwhile must not start the timer again.
    FClosed = true;
    DVMTimer->stop();
    unsetCursor();
    // The readers stop here; nothing of a sweep goes on after the window.
    for (TDataAtPosition *reader : {RadialReader.get(), FocusReader.get()})
        if (reader->bActive)
            reader->Stop();
    if (bGainChanged &&
        TPrompt::Current().Message(TPrompt::Question, QStringLiteral("Magnet angle gain has changed"),
                                   QStringLiteral("Do you want to save new PMT voltage"),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes)
        StoreAngleVoltage(MagnetAngleVoltage);
    // The reverse of the voltage question: Yes leaves the stored level alone, and any other answer
    // writes the level from opening back over it.
    if (bDiscriminatorChanged &&
        TPrompt::Current().Message(TPrompt::Question, QStringLiteral("Magnet angle discriminator has changed"),
                                   QStringLiteral("Do you want to save new DISCRIMINATOR value"),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
        StoreDiscriminator(DiscriminatorAtOpen);
    DeleteHelp();
    // Comes last, after the readers have stopped, so that no sweep goes on with the detector
    // already put back.
    RestoreDetectorState();
}

void TFocusSys::done(int result)
{
    // Accepting, rejecting and closing a QDialog all pass through done, so the clean-up belongs
    // here. It runs before the base class hides the window, and FClosed makes a second call
    // harmless.
    FormClose();
    QDialog::done(result);
}
