#pragma once
// A run state that the layers below the run read as the current run's
// (CurrentRun()) while this lives: a test stages a run without run control.
#include "core/RunState.h"

struct TStagedRun
{
    TRunState State;
    TCurrentRun Current{State};
};
