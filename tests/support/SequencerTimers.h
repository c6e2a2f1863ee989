#pragma once
// The step sequencer's timers, found by their names, for tests that start
// them or see whether they run.
#include "run/RunControl.h"
#include "run/Sequencer.h"

#include <QTimer>

inline QTimer *SequencerTimer(TRunControl &run, const char *name)
{
    return run.Sequencer().findChild<QTimer *>(QString::fromLatin1(name));
}
inline QTimer *ScanTimer(TRunControl &run) { return SequencerTimer(run, "ScanTimer"); }
inline QTimer *ManualScanTimer(TRunControl &run) { return SequencerTimer(run, "ManualScanTimer"); }
inline QTimer *ForcedWaitTimer(TRunControl &run) { return SequencerTimer(run, "ForcedWaitTimer"); }
