#include "core/RunState.h"

#include <algorithm>
#include <vector>

namespace {
// The states installed, newest last.
std::vector<const TRunState *> &Installed()
{
    static std::vector<const TRunState *> states;
    return states;
}
}

const TRunState &CurrentRun()
{
    static const TRunState atRest;
    return Installed().empty() ? atRest : *Installed().back();
}

TCurrentRun::TCurrentRun(const TRunState &state) : FState(&state)
{
    Installed().push_back(FState);
}

TCurrentRun::~TCurrentRun()
{
    // Lifetimes that do not nest leave no state behind that has gone.
    auto &states = Installed();
    states.erase(std::find(states.rbegin(), states.rend(), FState).base() - 1);
}
