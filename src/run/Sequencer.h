#pragma once
#include "run/RunEnd.h"

#include <QObject>
#include <QString>

class QTimer;
class TMachineWatch;
class TRunDisplay;
struct TRunBanner;
struct TRunContext;
struct TRunFlags;
struct TRunState;

// The step sequencer: runs the current method step by step on its scan timer
// (a step's set-up, its delay, the interval between scans, the passes), with
// the forced wait at rest and the single scan outside a method on timers of
// their own, and ends the protocol: the report, the drive's stop at a
// method's end, the next experiment record. It writes the run state's
// counters and waits; the run's flags it has run control write.
class TSequencer : public QObject
{
    Q_OBJECT
public:
    // What the sequencer needs of the rest of run control.
    class TRun
    {
    public:
        virtual void SetRunFlags(const TRunFlags &flags) = 0;
        // The drive's polling (none in a run control without services).
        virtual TMachineWatch *DriveWatch() const = 0;
        virtual bool IsAtSpeed(int rpm) const = 0;
        // A running method paused, the drive stopped (optics off, steppers
        // home), the next experiment set up.
        virtual void PauseMethod() = 0;
        virtual void StopDrive() = 0;
        virtual void SetupExperiment() = 0;
        // What the window shows of the run.
        virtual TRunBanner Banner() const = 0;
        virtual void UpdateBanner() = 0;
        virtual void UpdateControls() = 0;
        virtual void UpdateRunButtons() = 0;
        virtual void ShowRequestedSpeed() = 0;
        virtual void ShowRequestedTemperature() = 0;
        virtual void ShowMagnetAngleLamp(const QString &color) = 0;
        virtual void ShowDataPath() = 0;
        virtual void ShowStepDisplay(bool initial) = 0;
        virtual void ShowDelay() = 0;
        virtual void ShowWait() = 0;
        virtual void ResetScanDisplay() = 0;
        virtual void ShowScanProgress() = 0;

    protected:
        ~TRun() = default;
    };

    TSequencer(const TRunContext &context, TRunState &state, TRunDisplay *display, TRun &run,
               QObject *parent = nullptr);
    ~TSequencer() override;

    // The timers and the end of a magnet angle's determination drive the
    // sequencer (the program's run control; a bare one is ticked by hand).
    void Connect();

    // One tick of the scan timer: the step moves on as the run stands.
    void ScanTimerTimer();
    // The sequencer off, and whether it ran; on again; every timer off.
    bool StopSequencer();
    void StartSequencer();
    void StopTimers();

    // Sets up the current step; false (noted, the run ended) when the step
    // has no speed or temperature. A step set up again on a resume leaves the
    // method's start (its notes, notice and run-log event) as the start told it.
    bool NextMethodStep(bool resumed = false);
    // The one end of a run, whichever way it ends: the run's timers and the
    // scanner stop, what ended it is noted, the experiment's flags and the
    // banner say the run is over, and the end of the protocol follows: the
    // report, the drive's stop at a method's end, the next experiment record.
    // An abort notes note (its whole text).
    void EndRun(TRunEnd end, const QString &note = QString());
    // Ends a run that cannot go on, with the reason as a note.
    void AbortRun(const QString &reason);
    // The experiment's report composed afresh from its records.
    void SaveExperimentReport();
    // Writes the kept scan data files before a resume or restart; when they
    // still can't be written the method stays paused and the operator is told why.
    bool WriteKeptScanFiles();

    // The forced wait at rest: its length, set before the rotor comes to
    // rest; whether it is counting; its end before its time, if it counts.
    void SetForcedWait(int ms);
    bool ForcedWaitRunning() const;
    void EndForcedWait();
    // The rotor has come to rest for the zero-speed wait: the wait begins.
    void ZeroSpeedReached();

    // The single scan outside a method: its pass is followed until it is done.
    void StartSingleScan();
    void StopSingleScan();
    bool SingleScanRunning() const;

    // A determination of the magnet angle: started now; one due at rest of
    // the method starts from the polling.
    void StartMagnetAngle();
    void CheckMagnetAngle();

private:
    bool CheckStartConditions();
    bool DelayOver();
    bool IntervalOver();
    void TakeScanCycle();
    bool MagnetAngleNeeded(const QString &requestedSpeed);
    // A failed determination pauses the method.
    void MagnetAngleDone();
    // A pass could not write its scan data files: the method is paused and
    // the operator told why; the files are kept and go first on Resume.
    void PauseForUnsavedFiles();
    // The end of the protocol, the last part of EndRun.
    void ProtocolDone(TRunEnd end);
    void ForcedWaitTimerTimer();
    void ManualScanTimerTimer();

    const TRunContext &FContext;
    TRunState &FState;
    TRunDisplay *FDisplay;
    TRun &FRun;
    QTimer *FScanTimer;
    QTimer *FManualScanTimer;
    QTimer *FForcedWaitTimer;
    bool FConnected = false;
};
