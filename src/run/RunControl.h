#pragma once
#include "core/RunState.h"

#include <QObject>
#include <functional>

class QTimer;

// Owns the run state and the run's timers: ScanTimer runs the step
// sequencer, ManualScanTimer a single scan outside a method, ForcedWaitTimer
// the wait at rest. The drive's polling timer belongs to the window; the run
// control only pauses it (TPollingPause) while a command or a window runs.
class TRunControl : public QObject
{
    Q_OBJECT
public:
    explicit TRunControl(QObject *parent = nullptr);

    TRunState State;

    QTimer *ScanTimer = nullptr;
    QTimer *ManualScanTimer = nullptr;
    QTimer *ForcedWaitTimer = nullptr;

    // The polling timer a pause stops, and whether the start-up is still to
    // run (the pause then leaves polling off: the start-up starts it).
    QTimer *UpdateTimer = nullptr;
    std::function<bool()> StartUpPending;

    void StopTimers();
};

// Pauses the drive's polling (U) or the polling and the step sequencer (US)
// for its lifetime, and restores what was running: the sequencer if it was
// active, the polling unless the start-up is still pending.
class TPollingPause
{
public:
    enum TScope { Polling, PollingAndScan };
    TPollingPause(TRunControl &run, TScope scope);
    ~TPollingPause();
    TPollingPause(const TPollingPause &) = delete;
    TPollingPause &operator=(const TPollingPause &) = delete;

    // Whether the sequencer ran when the pause began.
    bool WasScanning() const { return FScanning; }
    // Restores the sequencer at the end only when on is true (a command that
    // ended or started a run decides for itself).
    void RestoreScan(bool on) { FRestoreScan = on; }

private:
    TRunControl &FRun;
    bool FScanning = false;
    bool FRestoreScan = false;
};
