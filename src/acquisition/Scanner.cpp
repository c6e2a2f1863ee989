/*
 * Runs a sweep with three timers that hand over to one another. Start commands the move to the
 * start position; VerifyTimer then polls until the axis is there and stays stopped. WaitTimer
 * looks for that state and starts StepTimer, whose ticks take data and move one increment until
 * the count is passed and Finish ends the scan. The handlers stop their own timer on entry and
 * restart it when more is to be done, so the interval runs from the end of the work. An axis must
 * be set before the range, because SetStart and SetEnd do nothing without one.
 */
#include "acquisition/Scanner.h"

#include "core/Clock.h"
#include "core/ErrorLog.h"
#include "core/Options.h"
#include "core/Utility.h"
#include "instrument/Adboard.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

baStepper *Controller()
{
    // Null when neither controller exists, so callers test the result before sending a command.
    return SteppingMotors ? SteppingMotors : baStepper::Instance;
}

double Now()
{
    return Utility::GetSeconds();
}
}

TScanner::TScanner(QObject *owner) : QObject(owner)
{
    VerifyTimer = new QTimer(this);
    VerifyTimer->setObjectName(QStringLiteral("VerifyTimer"));
    VerifyTimer->setInterval(2000);
    StepTimer = new QTimer(this);
    StepTimer->setObjectName(QStringLiteral("StepTimer"));
    StepTimer->setInterval(100);
    WaitTimer = new QTimer(this);
    WaitTimer->setObjectName(QStringLiteral("WaitTimer"));
    WaitTimer->setInterval(1000);
    connect(VerifyTimer, &QTimer::timeout, this, &TScanner::VerifyTimerTimer);
    connect(StepTimer, &QTimer::timeout, this, &TScanner::StepTimerTimer);
    connect(WaitTimer, &QTimer::timeout, this, &TScanner::WaitTimerTimer);
}

TScanner::~TScanner() = default;

bool TScanner::SetStepper(Stepper *axis)
{
    ScanStepper = axis;
    if (!axis)
        return false;
    UnitNumber = axis->GetUnitNumber();
    bArmed = true;
    bPositionFailure = false;
    CalcNumberOfSteps();
    return true;
}

void TScanner::SetRange(double start, double end, int increment)
{
    SetStart(start);
    SetEnd(end);
    // Comes last because it recomputes the step count from both ends; SetStart or SetEnd called
    // alone leaves the old StepCount in place.
    SetIncrement(increment);
}

// Outside the axis's travel a position goes to the nearer limit, so that a
// request beyond one end still sweeps the part that lies within it.
double TScanner::Clamp(double position) const
{
    if (IsInRange(position))
        return position;
    return std::clamp(position, GetMinPosition(), GetMaxPosition());
}

void TScanner::SetStart(double value)
{
    if (!ScanStepper)
        return;
    StartPosition = Clamp(ScanStepper->ToSteps(value));
}

void TScanner::SetEnd(double value)
{
    if (!ScanStepper)
        return;
    EndPosition = Clamp(ScanStepper->ToSteps(value));
}

void TScanner::SetIncrement(int value)
{
    if (value < 1) {
        AddError(QStringLiteral("TScanner::SetIncrement StepSize ") + QString::number(value) +
                 QStringLiteral(" um must be > 1"));
        // An increment of 0 would make CalcNumberOfSteps divide by zero, so a value below 1 is
        // reported and replaced by 10 µm.
        value = 10;
    }
    Increment = value;
    if (ScanStepper)
        ScanStepper->SetStepSize(Increment);
    CalcNumberOfSteps();
    SetStepInterval();
}

double TScanner::GetMinPosition() const
{
    if (!ScanStepper)
        return 0.0;
    // A calibration that runs against the axis turns the limits round when they are converted, so
    // the smaller result is taken, whichever limit it came from.
    return std::min(ScanStepper->ToSteps(ScanStepper->GetMinimum()), ScanStepper->ToSteps(ScanStepper->GetMaximum()));
}

double TScanner::GetMaxPosition() const
{
    if (!ScanStepper)
        return 0.0;
    return std::max(ScanStepper->ToSteps(ScanStepper->GetMinimum()), ScanStepper->ToSteps(ScanStepper->GetMaximum()));
}

bool TScanner::IsInRange(double position) const
{
    return GetMinPosition() <= position && position <= GetMaxPosition();
}

double TScanner::GetPosition() const
{
    if (!ScanStepper)
        return 0.0;
    return ScanStepper->ToUnits(static_cast<int>(std::trunc(ScanStepper->GetPosition())));
}

void TScanner::Start()
{
    if (bActive)
        return;
    SetStepInterval();
    bDone = false;
    bArmed = true;
    bActive = true;
    // The flags are cleared before the move, because MoveToStart sets them at once when the axis
    // already stands at the start. The verify ticks then report the arrival again, so the hooks
    // must bear repeated calls.
    bAtStart = false;
    StepCounter = 0;
    bAtTarget = false;
    MoveToStart();
    VerifyTimer->start();
    WaitTimer->start();
}

void TScanner::MoveToStart()
{
    MoveToPosition(StartPosition);
    MoveStartTime = Now();
}

bool TScanner::Stop()
{
    VerifyTimer->stop();
    StepTimer->stop();
    WaitTimer->stop();
    bActive = false;
    if (baStepper *c = Controller())
        c->SetMode2(UnitNumber);
    return true;
}

void TScanner::Finish()
{
    StepTimer->stop();
    if (baStepper *c = Controller())
        c->SetMode2(UnitNumber);
    bDone = true;
    bActive = false;
    bArmed = false;
    // Called last, with bActive already false, so that a hook which calls Start for another sweep
    // is not turned away.
    ScanFinished();
}

void TScanner::RecordTarget(double position)
{
    // Linear calibration: with calibration point 1000, slope 0.0001 and offset 5.8, position 11000
    // becomes 10000 * 0.0001 + 5.8 = 6.8.
    if (ScanStepper)
        ScanStepper->SetPositionInUnits((position - ScanStepper->GetCalibrationPoint()) * ScanStepper->GetSlope() +
                                        ScanStepper->GetOffset());
}

// Sends the move and returns without waiting for it to end; the verify ticks confirm the arrival.
// An axis already within tolerance gets no command, and its arrival is reported from here. The
// target is stored first because IsAtTarget compares against it.
void TScanner::MoveToPosition(double position)
{
    TargetPosition = position;
    if (!IsAtTarget()) {
        bAtStart = false;
        bAtTarget = false;
        bCarriageReturn = true;
        const int32_t counts = Stepper::ToMicrosteps(position);
        // The controller needs this pause before it takes an absolute move.
        TClock::Current().Sleep(2000);
        if (!TestingMode()) {
            baStepper *c = Controller();
            if (!c || !c->MoveAbsolute(UnitNumber, counts)) {
                AddError(QStringLiteral("Scanner::MoveToPosition. Moving stepper write error."));
                // When the failed move came from Start, the cleared flag makes the first verify
                // tick command the start position again.
                bCarriageReturn = false;
                return;
            }
        } else {
            TClock::Current().Sleep(1000);
        }
        // Taken after the pauses, so that they don't use up part of VerifyTimeout.
        MoveStartTime = Now();
        VerifyTimer->start();
        return;
    }
    bAtTarget = true;
    OnTargetReached();
    if (std::fabs(position - StartPosition) < PositionTolerance) {
        bAtStart = true;
        OnStartReached();
    }
    bCarriageReturn = false;
}

bool TScanner::IsAtTarget() const
{
    if (!ScanStepper)
        return false;
    return std::fabs(TargetPosition - ScanStepper->GetPosition()) <= PositionTolerance;
}

void TScanner::SetStepInterval()
{
    // The increment in µm serves as the wait in ms, with a floor of 50: 100 µm waits 100 ms, 10 µm
    // waits 50 ms.
    StepTimer->setInterval(Increment > 50 ? Increment : 50);
}

void TScanner::CalcNumberOfSteps()
{
    // A range given backwards is turned round, so the sweep runs from the lower position to the
    // higher.
    if (EndPosition < StartPosition)
        std::swap(StartPosition, EndPosition);
    // The margin keeps a range computed from radii (9.9999... increments) from losing a step.
    StepCount = static_cast<int32_t>(std::trunc(std::fabs(EndPosition - StartPosition) / Increment + 1e-6));
}

void TScanner::VerifyTimerTimer()
{
    VerifyTimer->stop();
    baStepper *c = Controller();
    // No move is under way, because none was sent, the last one failed, or the target was already
    // reached: command the start position.
    if (!bCarriageReturn) {
        MoveToStart();
        TClock::Current().Sleep(100);
        if (c)
            c->SetMode2(UnitNumber);
        TClock::Current().Sleep(100);
        // Set even if MoveToPosition has just cleared it, so that the next tick goes on to compare
        // positions instead of commanding the move again.
        bCarriageReturn = true;
        bAtTarget = false;
        VerifyTimer->start();
        return;
    }
    if (!ScanStepper) {
        VerifyTimer->start();
        return;
    }
    const bool testing = TestingMode();
    if (testing) {
        // In testing mode the axis is simply put on its target, and the distance below is taken as
        // 0, so this tick succeeds.
        ScanStepper->SetPosition(TargetPosition);
        RecordTarget(TargetPosition);
    }
    const double elapsed = Now() - MoveStartTime;
    if (c)
        c->RequestPosition(UnitNumber);
    // The reply comes later; this compares with the last position reported.
    const double distance = testing ? 0.0 : std::fabs(ScanStepper->GetPosition() - TargetPosition);
    if (distance < PositionTolerance) {
        StepCounter = 0;
        RecordTarget(TargetPosition);
        // The exact target replaces a reading that may be almost 5 µm off; StepTimerTimer adds its
        // increments to this value, so the error isn't carried along the sweep.
        ScanStepper->SetPosition(TargetPosition);
        if (c)
            c->SetMode3(UnitNumber);
        bCarriageReturn = false;
        bAtTarget = true;
        OnTargetReached();
        if (std::fabs(TargetPosition - StartPosition) < PositionTolerance) {
            bDone = false;
            bAtStart = true;
            OnStartReached();
        }
        // VerifyTimer stays stopped here; WaitTimerTimer needs that, together with bAtStart,
        // before it lets the steps begin.
        return;
    }
    if (elapsed > VerifyTimeout) {
        AddError(QStringLiteral("Scanner::Stepper position verification failure, retry!"));
        OnPositionFailure();
        bAtStart = false;
        bAtTarget = false;
        // Makes the next tick command the start position again, so retries go on until a move is
        // verified or Stop is called.
        bCarriageReturn = false;
    }
    VerifyTimer->start();
}

void TScanner::WaitTimerTimer()
{
    WaitTimer->stop();
    if (bAtStart && !VerifyTimer->isActive() && bArmed) {
        SetStepInterval();
        StepTimer->start();
        return;
    }
    WaitTimer->start();
}

bool TScanner::AcquisitionAllowed() const
{
    const TSignalSimulator *simulator = ProgramSignalSimulator();
    return simulator && !simulator->Busy && TheRotorTiming;
}

bool TScanner::AcquireBlock()
{
    return TheRotorTiming->MeasureSpeed();
}

void TScanner::StepTimerTimer()
{
    StepTimer->stop();
    bAtTarget = true;
    // The order matters: AcquireBlock uses TheRotorTiming without a test and relies on
    // AcquisitionAllowed having checked it.
    if (AcquisitionAllowed() && AcquireBlock())
        AcquireAtPosition();
    // The axis moves on even when no data was taken, so a busy simulator or an invalid speed costs
    // a point but doesn't hold up the scan.
    if (baStepper *c = Controller())
        c->MoveRelative(UnitNumber, Stepper::ToMicrosteps(Increment));
    bAtStart = false;
    if (ScanStepper) {
        // The position is counted forward from the commanded increment; no reply from the
        // controller is awaited between steps.
        const double next = ScanStepper->GetPosition() + Increment;
        ScanStepper->SetPosition(next);
        RecordTarget(next);
    }
    ++StepCounter;
    // StepCount + 1 ticks run, so both ends are visited: 0 to 1000 µm by 10 gives StepCount 100
    // and 101 ticks. The last tick also moves, which leaves the axis one increment beyond the end.
    if (StepCounter > StepCount) {
        StepCounter = 0;
        bDone = true;
        bArmed = false;
        bAtStart = false;
        Finish();
        return;
    }
    StepTimer->start();
}
