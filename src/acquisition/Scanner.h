#pragma once
#include <QObject>
#include <cstdint>

class QTimer;
class Stepper;

// Sweeps one stepper axis from a start to an end position in equal
// increments. The axis is first brought to the start by an absolute move that
// is verified against the controller's position replies; then each step tick
// takes data and moves one increment. Derived scanners do their work in the
// five hooks; the state flags are read directly by the windows and run control.
//
// Positions are micrometres along the axis; start and end are given in the
// axis's physical units and converted with its calibration.
class TScanner : public QObject
{
    Q_OBJECT
public:
    // A position within this distance of its target counts as reached (µm).
    static constexpr double PositionTolerance = 5.0;
    // An absolute move not verified within this time is retried (s).
    static constexpr double VerifyTimeout = 20.0;

    explicit TScanner(QObject *owner = nullptr);
    ~TScanner() override;

    bool SetStepper(Stepper *axis);
    void SetRange(double start, double end, int increment);
    void SetStart(double value);
    void SetEnd(double value);
    void SetIncrement(int value);
    double GetMinPosition() const;
    double GetMaxPosition() const;
    bool IsInRange(double position) const;
    // The axis's present position in physical units.
    double GetPosition() const;
    void Start();
    bool Stop();
    void Finish();
    void MoveToPosition(double position);
    bool IsAtTarget() const;
    void SetStepInterval();
    void CalcNumberOfSteps();

    int32_t Increment = 10;
    double StartPosition = 0.0;
    double EndPosition = 0.0;
    double TargetPosition = 0.0;
    double MoveStartTime = 0.0;
    QTimer *VerifyTimer = nullptr;
    QTimer *StepTimer = nullptr;
    QTimer *WaitTimer = nullptr;
    Stepper *ScanStepper = nullptr;
    int32_t UnitNumber = -1;
    bool bNothingToScan = true;
    bool bCarriageReturn = false;
    bool bActive = false;
    bool bDone = false;
    bool bAtStart = false;
    bool bArmed = false;
    bool bAtTarget = false;
    int32_t StepCount = 0;
    int32_t StepCounter = 0;
    bool bPositionFailure = false;

public Q_SLOTS:
    void VerifyTimerTimer();
    void WaitTimerTimer();
    void StepTimerTimer();

protected:
    // The hooks, empty here.
    virtual void AcquireAtPosition() {}
    virtual void OnStartReached() {}
    virtual void ScanFinished() {}
    virtual void OnTargetReached() {}
    virtual void OnPositionFailure() {}


private:
    // The physical value of a position, recorded as the axis's target.
    void RecordTarget(double position);
    void MoveToStart();
    // Whether a point may be taken now: the simulator is free and rotor
    // timing exists. Reads nothing from the board.
    bool AcquisitionAllowed() const;
    // Reads one board block for rotor timing (the costliest step of a radial
    // position); true when it gave a valid speed.
    bool AcquireBlock();
    double Clamp(double position) const;
};
