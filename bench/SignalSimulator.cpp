// The simulator's block at 60,000 rpm in testing mode: a full rebuild of all
// four channels with the pulses and the windows of an 8-hole set-up.
#include "instrument/Adboard.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "instrument/TimingEnvironment.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <memory>

namespace {

void SimulatorBlock(benchmark::State &state)
{
    // Declared first, so it is destroyed last: the board, the timing and the simulator below are
    // all given its address.
    TTimingEnvironment env;
    env.Revolutions = static_cast<int>(state.range(1));
    env.ActualRpm = static_cast<int>(state.range(0));
    env.Spinning = true;
    env.PMTOn = env.LightStable = true;
    env.SimDataOffset = 7.0;
    env.UseFullSimulation = true;
    for (int c = 0; c < 8; ++c) {
        TSimCell cell;
        cell.HasSettings = true;
        cell.Voltage = 1000;
        cell.Gain = 1;
        for (int k = 0; k < 3; ++k) {
            TSimChannel ch;
            // Holes lie 45 degrees apart and channels 12: cell 0 gets 20, 32 and 44, cell 7 gets
            // 335, 347 and 359, so no angle reaches 360.
            ch.AcquisitionAngle = 20.0 + 45.0 * c + 12.0 * k;
            cell.Channels.append(ch);
        }
        env.Cells.append(cell);
    }
    TADBoard board(nullptr, nullptr, &env);
    ADBoard = &board;
    RotorTiming timing(nullptr, &env);
    TheRotorTiming = &timing;
    TSignalSimulator simulator(nullptr, &env);
    ADBoard->SetSimulator(&simulator);
    simulator.Setup();
    simulator.Restart(env.ActualRpm);
    // The set-up above stays outside the timed loop, so only the block's rebuild is measured.
    for (auto _ : state)
        benchmark::DoNotOptimize(simulator.Simulate(false));
    state.counters["points"] = simulator.Points;
    state.counters["sim_rate"] = simulator.SimRate;
    // Both globals point at locals of this function and would dangle after it returns.
    TheRotorTiming = nullptr;
    ADBoard = nullptr;
}

} // namespace

// Speed first, then revolutions: 10 revolutions last 10 ms at 60000 rpm but 200 ms at 3000.
BENCHMARK(SimulatorBlock)->Args({60000, 5})->Args({60000, 10})->Args({3000, 10})->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
