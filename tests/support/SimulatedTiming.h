#pragma once
// The board, rotor timing and signal simulator of testing mode, made and
// installed as the program's globals; Remove takes them away in the reverse
// order. Setting up and starting the simulator is the test's.
#include "instrument/Adboard.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"

#include <memory>

struct TSimulatedTiming
{
    void Install()
    {
        Board = std::make_unique<TADBoard>();
        ADBoard = Board.get();
        Timing = std::make_unique<RotorTiming>();
        TheRotorTiming = Timing.get();
        Simulator = std::make_unique<TSignalSimulator>();
        ADBoard->SetSimulator(Simulator.get());
    }
    void Remove()
    {
        Simulator.reset();
        TheRotorTiming = nullptr;
        Timing.reset();
        ADBoard = nullptr;
        Board.reset();
    }

    std::unique_ptr<TADBoard> Board;
    std::unique_ptr<RotorTiming> Timing;
    std::unique_ptr<TSignalSimulator> Simulator;
};
