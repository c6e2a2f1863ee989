#pragma once
#include <QPointer>

class TMachineWatch;
class TRunControl;
class TSequencer;

// Pauses the drive's polling (Polling) or the polling and the step sequencer
// (PollingAndScan) for its lifetime, and restores what was running: the
// sequencer if it was active, the polling when the last of the pauses ends,
// unless the start-up is still pending.
class TPollingPause
{
public:
    enum TScope { Polling, PollingAndScan };
    // The polling of watch (none: nothing to pause) and the steps of sequencer.
    TPollingPause(TMachineWatch *watch, TSequencer &sequencer, TScope scope);
    // Run control's polling and sequencer.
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
    QPointer<TMachineWatch> FWatch;
    TSequencer &FSequencer;
    bool FScanning = false;
    bool FRestoreScan = false;
};
