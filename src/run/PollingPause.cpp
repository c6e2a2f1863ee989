/*
 * Stops the sequencer, if asked, before pausing the polling, and on destruction restarts it before
 * ending the polling pause.
 */
#include "run/PollingPause.h"

#include "run/MachineWatch.h"
#include "run/RunControl.h"
#include "run/Sequencer.h"

TPollingPause::TPollingPause(TMachineWatch *watch, TSequencer &sequencer, TScope scope)
    : FWatch(watch), FSequencer(sequencer)
{
    if (scope == PollingAndScan) {
        FScanning = FSequencer.StopSequencer();
        FRestoreScan = FScanning;
    }
    if (FWatch)
        FWatch->PausePolling();
}

TPollingPause::TPollingPause(TRunControl &run, TScope scope) : TPollingPause(run.Watch, run.Sequencer(), scope) {}

TPollingPause::~TPollingPause()
{
    if (FRestoreScan)
        FSequencer.StartSequencer();
    // FWatch is a QPointer, so it is null if the watch was destroyed meanwhile.
    if (FWatch)
        FWatch->EndPollingPause();
}
