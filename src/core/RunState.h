#pragma once
#include <QString>

// Where the run stands: a method started (and running or paused), its
// protocol under way (its start conditions met), or its run over. Run
// control alone changes them, and tells that they changed.
struct TRunFlags
{
    bool ExperimentStarted = false;
    bool ExperimentPaused = false;
    bool ExperimentDone = false;
    bool ProtocolStarted = false;

    bool IsActive() const { return ExperimentStarted && !ExperimentPaused; }
    bool operator==(const TRunFlags &) const = default;
};

// The state of a run: its flags, what the polling reads and the step
// sequencer and the run commands write. Run control owns it; the layers
// below the run read it through CurrentRun(), so it sits below them all.
struct TRunState : TRunFlags
{
    // Drive polling.
    bool PowerWasOff = false;
    double LastStatusTime = 0.0;
    double Omega2T = 0.0;
    double RunSeconds = 0.0;
    double LastRSTime = 0.0; // the last status request
    // The speed request the operator sees: the drive model's request as it
    // was last shown. A manual start of the simulated drive goes to it, and a
    // speed change is logged against it.
    QString ShownSpeed = QStringLiteral("0");
    // The run time as the operator set it last ("Hold" or hours and
    // minutes), which decides whether the watch's run time counts up or down.
    QString ShownRunTime = QStringLiteral("Hold");

    // Temperature, vacuum and waits.
    bool WaitForTemp = false;
    bool TempEquilibrated = true;
    bool TempEquilibrating = false;
    bool TemperatureOverride = false;
    double TempReachedTime = -1.0;
    bool TempInSpecLogged = false;
    bool TempOutOfSpecNoted = false;
    bool WaitingForZeroRpm = false;
    bool ForcedWaitActive = false;
    double ForcedWaitStart = 0.0;
    int ForcedWait = 0; // s
    bool DelayShown = false;
    bool WaitShown = false;
    bool TakeScans = false;
    bool WaitingBetweenScans = false;
    bool TemperatureOK = false; // the temperature-OK flag of the run

    // The step sequencer.
    bool StepFinished = false;
    bool ScanDone = false;
    bool StepDelayPending = false;
    int StepSpeed = 0;
    int ScanCount = 0;
    double FirstScanTime = -1.0;
    double StepStartTime = 0.0;
    double ScanStartTime = 0.0;
    double ProtocolStartTime = 0.0;
    bool MethodStopped = false; // the last run was stopped before its end
    bool ProtocolAborted = false; // the last run could not go on to its end
};

// The run state as the layers below the run read it (the set-up windows, the
// monitor's markers, the temperature's hold while a method waits): run
// control's while it lives, a state at rest otherwise. A way up to run
// control, installed by it through TCurrentRun.
const TRunState &CurrentRun();

// Makes state the one CurrentRun() reads for its lifetime; the one installed
// before comes back after it.
class TCurrentRun
{
public:
    explicit TCurrentRun(const TRunState &state);
    ~TCurrentRun();
    TCurrentRun(const TCurrentRun &) = delete;
    TCurrentRun &operator=(const TCurrentRun &) = delete;

private:
    const TRunState *FState;
};
