/*
 * Runs the magnet-angle search as a chain of timer ticks, so DetermineMagnetAngle returns long
 * before there is a result. PositionTimer first orders the radial move and then checks the
 * position until the radius is reached; SearchTimer then measures one window and looks for the
 * strip in it. A rejected window is measured again, and later the radius is stepped, which hands
 * control back to PositionTimer. Each handler stops its own timer on entry and restarts one only
 * if the search goes on. The outcome is read from the flags; only a failure is also reported,
 * through DeterminationFailed.
 */
#include "acquisition/Magnetangle.h"

#include "acquisition/Lightdetector.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/Pga.h"
#include "acquisition/Pmt.h"
#include "core/Clock.h"
#include "core/ErrorLog.h"
#include "core/Options.h"
#include "core/Registryfrm.h"
#include "core/Utility.h"
#include "core/XLStatusBar.h"
#include "instrument/Adboard.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "setup/Averaging.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Experiment.h"
#include "setup/Rotordata.h"
#include "setup/Rotordatafrm.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {
constexpr double NoCellRadius = 5.6;      // cm
constexpr double RadiusTolerance = 0.055; // cm
constexpr double VerifyTimeout = 20.0;    // s
constexpr int SearchRevolutions = 10;

double Now()
{
    return Utility::GetSeconds();
}

int ActualRpm()
{
    return Machine ? Machine->GetActualSpeed() : 0;
}

// "#.####": up to four decimals, no trailing zeros.
QString RadiusText(double r)
{
    QString s = QString::number(r, 'f', 4);
    // The loop ends at the decimal point at the latest: 5.6 becomes "5.6000" and then "5.6", while
    // 6 becomes "6.0000", then "6." and, after the step below, "6".
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

ChannelData *CalibrationChannel(int hole)
{
    // Takes the -1 of FindCalibrationCell directly, so callers need to test only for null.
    if (hole < 0 || !TheRotorData)
        return nullptr;
    CellData *cell = TheRotorData->GetCell(hole);
    return cell ? cell->GetChannel(0) : nullptr;
}
}

TMagnetAngle::TMagnetAngle(QObject *owner, TRegFrm *settings) : QObject(owner), FSettings(settings)
{
    PositionTimer = new QTimer(this);
    PositionTimer->setObjectName(QStringLiteral("PositionTimer"));
    PositionTimer->setInterval(2000);
    SearchTimer = new QTimer(this);
    SearchTimer->setObjectName(QStringLiteral("SearchTimer"));
    SearchTimer->setInterval(50);
    connect(PositionTimer, &QTimer::timeout, this, &TMagnetAngle::PositionTimerTimer);
    connect(SearchTimer, &QTimer::timeout, this, &TMagnetAngle::SearchTimerTimer);
    // The set-up records and windows sit below the engine: they reach the
    // engine made last through these hooks, which do nothing once it is gone.
    RotorData::CalibrationCellFound = [engine = QPointer<TMagnetAngle>(this)](RotorData &rotor) {
        if (!engine)
            return;
        engine->SetCalibrationOffset();
        engine->SetSearchCenter();
        rotor.SetMagnetAngle(engine->GetSearchCenter());
    };
    // Flags of an earlier search describe the set-up being replaced, so they are cleared and the
    // new set-up counts as unchecked.
    TRotorFrm::SetupReplacing = [engine = QPointer<TMagnetAngle>(this)] {
        if (!engine)
            return;
        engine->bAngleChecked = false;
        engine->bAngleFailed = false;
    };
    if (SteppingMotors) {
        Axis = SteppingMotors->FloPositioner();
        Unit = Axis ? Axis->GetUnitNumber() : -1;
    }
    SearchRadius = GetCalibrationRadius();
    SetSearchCenter();
    // Made after the start-up read the set-up: its calibration cell takes
    // effect now, as at a set-up read while the engine exists, so the first
    // search looks where the hole table puts the strip.
    if (TheRotorData && FindCalibrationCell() >= 0) {
        SetCalibrationOffset();
        TheRotorData->SetMagnetAngle(SearchCenter);
    }
}

// Defined here, where TRegFrm is a complete type, because the unique_ptr to it could not be
// destroyed from the header's forward declaration.
TMagnetAngle::~TMagnetAngle() = default;

void TMagnetAngle::SetStatusLine(TXLStatusBar *line)
{
    FStatusLine = line;
}

void TMagnetAngle::ShowStatus(const QString &text)
{
    if (FStatusLine)
        FStatusLine->SetText(text);
}

TSynchroFrm::TSynchroFrm(QObject *owner, TRegFrm *settings) : TMagnetAngle(owner, settings)
{
    setObjectName(QStringLiteral("SynchroFrm"));
}

TRegFrm &TMagnetAngle::Registry()
{
    // A store handed in wins; otherwise one is made at the first use and kept for the life of the
    // engine.
    if (FSettings)
        return *FSettings;
    if (!FRegFrm)
        FRegFrm = std::make_unique<TRegFrm>();
    return *FRegFrm;
}

double TMagnetAngle::GetDiscriminator() { return Registry().ReadNumber(Setting::CalStripThreshold); }
void TMagnetAngle::SetDiscriminator(double value) { Registry().WriteNumber(Setting::CalStripThreshold, value); }
double TMagnetAngle::GetAngleVoltage() { return Registry().ReadNumber(Setting::FloMagnetAngleVoltage); }
void TMagnetAngle::SetAngleVoltage(double value) { Registry().WriteNumber(Setting::FloMagnetAngleVoltage, value); }

int TMagnetAngle::FindCalibrationCell() const
{
    if (!TheRotorData)
        return -1;
    const QList<CellData *> &cells = TheRotorData->GetCells();
    for (int i = 0; i < cells.size(); ++i)
        if (cells[i]->CellName == CalibrationName)
            return i;
    return -1;
}

double TMagnetAngle::GetCalibrationRadius() const
{
    // The middle of the channel, so a top of 5.8 and a bottom of 6.2 give 6.0; without a
    // calibration cell the fixed fallback radius is used.
    const ChannelData *ch = CalibrationChannel(FindCalibrationCell());
    return ch ? (ch->GetTop() + ch->GetBottom()) / 2.0 : NoCellRadius;
}

double TMagnetAngle::GetExpectedStripWidth()
{
    const ChannelData *ch = CalibrationChannel(FindCalibrationCell());
    // Without a calibration cell the lower width limit stands in for the strip width.
    return ch ? ch->GetSectorWidth() : Registry().ReadNumber(Setting::CalStripWidthMin);
}

void TMagnetAngle::SetSearchCenter()
{
    const int hole = FindCalibrationCell();
    if (hole < 0)
        return;
    // Window centres in degrees, indexed by hole: neighbours lie 90 degrees apart with four holes
    // and 45 with eight. With another number of holes, or no calibration cell, the previous centre
    // stays.
    static constexpr double Four[] = {77.5, 347.5, 257.5, 167.5};
    static constexpr double Eight[] = {100.0, 55.0, 10.0, 325.0, 280.0, 235.0, 190.0, 145.0};
    const int holes = TheRotorData->GetNumberOfCells();
    if (holes == 4 && hole < 4)
        SearchCenter = Four[hole];
    else if (holes == 8 && hole < 8)
        SearchCenter = Eight[hole];
}

void TMagnetAngle::SetCalibrationOffset()
{
    if (!TheRotorData)
        return;
    const int hole = FindCalibrationCell();
    double offset = 0.0;
    const int holes = TheRotorData->GetNumberOfCells();
    // Hole 0 of four gives -90 and hole 2 gives -270; the last hole keeps 0, the full turn. With
    // eight holes the step is 45, so hole 6 gives -315. Unlike the search centre, the offset is
    // reset to 0 when no case applies.
    if (hole >= 0 && holes == 4 && hole < 3)
        offset = -90.0 * (hole + 1);
    else if (hole >= 0 && holes == 8 && hole < 7)
        offset = -45.0 * (hole + 1);
    TheRotorData->SetCalibrationOffset(offset);
}

void TMagnetAngle::SetupDetector()
{
    TLightDetector *detector = OpticalSystems ? OpticalSystems->FluorescenceDetector() : nullptr;
    if (!detector)
        return;
    // Voltage and gain are set before the photomultiplier is switched on, so it starts with the
    // search's values. Gain code 1 puts both amplifier bits low, and a photomultiplier already on
    // is not switched again.
    detector->PMT->SetPMTVoltage(static_cast<float>(GetAngleVoltage()));
    detector->PGA->SetGain(1);
    if (!detector->PMT->bOn)
        detector->PMT->On();
}

void TMagnetAngle::DetermineMagnetAngle()
{
    bBusy = true;
    bAngleFailed = false;
    bAngleChecked = false;
    // Looked up again for each determination, so a positioner that was absent or different at
    // construction is picked up.
    if (SteppingMotors) {
        Axis = SteppingMotors->FloPositioner();
        Unit = Axis ? Axis->GetUnitNumber() : -1;
    }
    RadialStep = 0;
    SearchRadius = GetCalibrationRadius();
    const double w = GetExpectedStripWidth();
    TRegFrm &reg = Registry();
    // The limits are widened to admit the expected strip and stay so in the store. With an
    // expected width of 5, an upper limit below 6 becomes 10, and a lower limit above 5 becomes 5,
    // though never less than 0.1.
    if (reg.ReadNumber(Setting::CalStripWidthMax) - 1.0 < w)
        reg.WriteNumber(Setting::CalStripWidthMax, 2.0 * w);
    if (w < reg.ReadNumber(Setting::CalStripWidthMin))
        reg.WriteNumber(Setting::CalStripWidthMin, std::max(w, 0.1));
    // Half the window in degrees: a strip of 5 gives 20, so 40 degrees are sampled and the strip's
    // edges stay inside even if it lies off its nominal place.
    HalfWindow = 2.0 * w + 10.0;
    SetSearchCenter();
    SetupDetector();
    StartRpm = ActualRpm();
    ShowStatus(QStringLiteral("Determining rotor magnet angle"));
    PositionTimer->start();
}

void TMagnetAngle::MoveStepper()
{
    if (!Axis)
        return;
    const double target = Axis->ToSteps(SearchRadius);
    const int32_t counts = Stepper::ToMicrosteps(target);
    // In testing the axis is put at the target at once, so that the position check can pass
    // without a real movement.
    if (TestingMode()) {
        Axis->SetPositionInUnits(SearchRadius);
        Axis->SetPosition(target);
    }
    if (SteppingMotors && SteppingMotors->MoveAbsolute(Unit, counts))
        MoveStartTime = Now();
    else
        AddError(QStringLiteral("MagnetAngle. Moving stepper write error."));
}

void TMagnetAngle::PositionTimerTimer()
{
    PositionTimer->stop();
    // The first tick only orders the move; checking starts one timer interval later, when the
    // stepper has had time to travel.
    if (!bMoveIssued) {
        MoveStepper();
        if (SteppingMotors)
            SteppingMotors->SetMode2(Unit);
        bMoveIssued = true;
        PositionTimer->start();
        return;
    }
    if (SteppingMotors)
        SteppingMotors->RequestPosition(Unit);
    // Leaves time for the requested position to arrive before it is read from the axis below.
    TClock::Current().Sleep(300);
    // Stays at -1 without an axis, so the check below cannot pass and the search ends by the
    // timeout.
    double r = -1.0;
    if (Axis) {
        const int32_t counts = Stepper::ToMicrosteps(std::trunc(Axis->GetPosition()));
        // Undoes the axis calibration: counts are scaled to travel, and the radius is the offset
        // plus the slope times the distance from the calibration point.
        r = Axis->GetOffset() + Axis->GetSlope() * (counts * 6.35 * 0.015625 - Axis->GetCalibrationPoint());
    }
    // For a wanted radius of 5.60 a reading of 5.65 passes and 5.66 does not. The radius read, not
    // the one asked for, is then stored as the axis position.
    if (Axis && std::fabs(r - SearchRadius) < RadiusTolerance) {
        bMoveIssued = false;
        Axis->SetPositionInUnits(r);
        SearchTimer->start();
        return;
    }
    if (Now() - MoveStartTime > VerifyTimeout) {
        AddError(QStringLiteral("Stepper position verification failed in auto angle detection!"));
        ShowStatus(QString());
        bAngleFailed = true;
        bBusy = false;
        // Cleared here as on success, so that the next use of the timer orders a new move instead
        // of checking this one.
        bMoveIssued = false;
        Done();
        return;
    }
    PositionTimer->start();
}

bool TMagnetAngle::AcquireWindow()
{
    RotorTiming *timing = TheRotorTiming;
    if (!timing)
        return false;
    TAveraging *averaging = CurrentAveraging();
    // The averaging object is shared with the rest of the program, so its number of revolutions is
    // only borrowed for this window and put back below, whether or not the measurement worked.
    const int saved = averaging ? averaging->NumberOfRevolutions : 0;
    if (averaging)
        averaging->NumberOfRevolutions = SearchRevolutions;
    const bool testing = TestingMode();
    if (TSignalSimulator *simulator = ProgramSignalSimulator(); testing && simulator)
        simulator->Simulate(false);
    timing->SetSampleRate(ActualRpm());
    bool ok = false;
    if (timing->MeasureSpeed()) {
        const double width = 2.0 * HalfWindow;
        const int points = timing->AngleToSample(width);
        if (points > 0) {
            // Two spare points are allowed for, and the check after the call accepts a count up to
            // that same size and no more.
            Intensity.assign(static_cast<size_t>(points) + 2, 0.0);
            std::vector<double> spread(Intensity.size(), 0.0);
            int revolutions = 0, w = 0;
            // The window relative to the pulse itself: no speed-dependent delay.
            ok = timing->MeanAndStdDev(revolutions, w, 0.0, TOpticalSystems::Fluorescence,
                                       width, SearchCenter - HalfWindow, spread.data(), Intensity.data()) &&
                 w > 0 && w <= points + 2;
            WindowPoints = ok ? w : 0;
        }
    }
    if (averaging)
        averaging->NumberOfRevolutions = saved;
    if (TSignalSimulator *simulator = ProgramSignalSimulator(); testing && simulator)
        simulator->Simulate(false);
    timing->SetSampleRate(ActualRpm());
    return ok;
}

void TMagnetAngle::SearchTimerTimer()
{
    SearchTimer->stop();
    // A window that could not be taken counts as a rejection, so that an
    // earlier window is never accepted for this attempt.
    bool accepted = false;
    // Fewer than 8 points are too few to look for two edges, so such a window is rejected too.
    if (AcquireWindow() && WindowPoints >= 8) {
        const int n = WindowPoints;
        DerivativeData.assign(static_cast<size_t>(n) + 2, 0.0);
        Utility::Derivative(Intensity, n, DerivativeData);
        // The strip's edges are the extremes of the derivative: the negative peak marks where the
        // intensity falls, the positive one where it rises.
        Utility::PeakIndexAndWidth(DerivativeData, n, -1, FallIndex, FallWidth);
        Utility::PeakIndexAndWidth(DerivativeData, n, 1, RiseIndex, RiseWidth);
        // Example: a half window of 20 and 400 points give 0.1 degree per point, so edges at 175
        // and 225 make a width of 5. Around a centre of 77.5 the window starts at 57.5, and the
        // strip's middle is 57.5 + 17.5 + 2.5 = 77.5.
        const double perPoint = 2.0 * HalfWindow / n;
        const double level = Utility::MeanOfRange(Intensity, RiseIndex, FallIndex);
        const double width = (FallIndex - RiseIndex) * perPoint;
        TRegFrm &reg = Registry();
        // The fall must follow the rise, since a reversed pair gives a negative width and fails
        // the lower limit.
        if (RiseIndex >= 0 && FallIndex >= 0 && width >= reg.ReadNumber(Setting::CalStripWidthMin) &&
            width <= reg.ReadNumber(Setting::CalStripWidthMax) && level >= reg.ReadNumber(Setting::CalStripThreshold)) {
            MagnetAngleFound = (SearchCenter - HalfWindow) + RiseIndex * perPoint + width * 0.5;
            if (TheRotorData)
                TheRotorData->SetMagnetAngle(MagnetAngleFound);
            SetCalibrationOffset();
            AngleFound();
            accepted = true;
        }
    }
    if (accepted)
        return;
    // Two repeats follow the first rejection, making three windows at the calibration radius.
    // RetryCount then stays at 2, so each radius of the scan gets a single window.
    if (RetryCount < 2) {
        ++RetryCount;
        SearchTimer->start();
    } else if (!bRadialScan) {
        bRadialScan = true;
        // The scan starts 0.05 cm below the calibration radius and goes up by 0.01. The test comes
        // before the increment, so step 6 is still measured: around 5.6 the radii run from 5.55 to
        // 5.66.
        RadialStep -= 5;
        SearchRadius = GetCalibrationRadius() + 0.01 * RadialStep;
        PositionTimer->start();
    } else if (RadialStep > 5) {
        AngleFailed();
        return;
    } else {
        ++RadialStep;
        SearchRadius = GetCalibrationRadius() + 0.01 * RadialStep;
        PositionTimer->start();
    }
    ShowStatus(QStringLiteral("Checking for magnet angle at ") + RadiusText(SearchRadius) + QStringLiteral(" cm"));
}

void TMagnetAngle::AngleFound()
{
    RetryCount = 0;
    bAngleChecked = true;
    bAngleChanged = true;
    bBusy = false;
    bRadialScan = false;
    ShowStatus(QString());
}

void TMagnetAngle::AngleFailed()
{
    AddError(QStringLiteral("Calibration strip outside of size limits"));
    bBusy = false;
    // Says that the search has run to its end, not that it succeeded; bAngleFailed tells the two
    // apart.
    bAngleChecked = true;
    bAngleChanged = false;
    ShowStatus(QString());
    RetryCount = 0;
    bAngleFailed = true;
    Done();
}

void TMagnetAngle::Done()
{
    // Reached only from the failing paths. The hook may be empty, and it is called after the flags
    // are set, so the receiver sees the final state.
    if (DeterminationFailed)
        DeterminationFailed();
}
