// One scan pass of an 8-hole set-up under the virtual clock, at 60,000 rpm:
// the program's own work per radial position (take the block, find the speed,
// one point of every channel, the move to the next position), against the
// time the rotor needs for the position's revolutions.
//
// hardware:1 - the board on the fake board library, testing mode off: before
// each position the block is written afresh into the library's buffer, as the
// board's transfer leaves it, and the board's split of it is part of the
// timed work.
// hardware:0 - testing mode: the simulator builds each block (with its
// default full simulation) before the position's work; that is timed and
// reported apart, and with the work as what a testing-mode position costs.
#include "BenchMain.h"
#include "BenchMachine.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Opticalsystems.h"
#include "core/Clock.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/Options.h"
#include "instrument/Adboard.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "instrument/TimingEnvironment.h"
#include "platform/FakeBoardLibrary.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Experiment.h"
#include "setup/RadialIncrements.h"
#include "setup/Rotordata.h"
#include "setup/Xlmethod.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int Rpm = TBenchMachine::Rpm;
constexpr int Holes = TBenchMachine::Holes;
constexpr int ChannelsPerCell = TBenchMachine::ChannelsPerCell;

struct Bench : TBenchMachine {
    TFakeBoardLibrary Fake;
    std::unique_ptr<TADBoard> Board;
    std::unique_ptr<RotorTiming> Timing;
    std::unique_ptr<TOpticalSystems> Systems;
    std::unique_ptr<TSignalSimulator> Simulator;
    TFluorescenceSystem *Fs = nullptr;
    bool Ready = false;
    const bool Hardware;
    std::vector<uint16_t> Block; // the hardware path's block as the board delivers it

    explicit Bench(bool hardware) : Hardware(hardware)
    {
        if (!MachineReady)
            return;
        if (Hardware) {
            // The fake answers with the boards the definitions know: the board's scan takes testing mode off.
            TimingEnv.BoardNames = {{TFakeBoardLibrary::FastADType, "Fast A/D"},
                                    {TFakeBoardLibrary::CounterType, "Counter/timer"},
                                    {TFakeBoardLibrary::DigitalType, "Digital I/O"}};
            TimingEnv.FunctionIds = {{"High_SpeedAD", 3}, {"Counter_Timer", 4}};
            TimingEnv.BoardFunctions = {{TFakeBoardLibrary::FastADType, 3}, {TFakeBoardLibrary::CounterType, 4}};
            // The transfer is the board's, not the program's: the buffer is written before the position.
            Fake.Generator = [](uint16_t *, int32_t, int32_t &) {};
            Board = std::make_unique<TADBoard>(nullptr, &Fake, &TimingEnv);
        } else {
            Board = std::make_unique<TADBoard>(nullptr, nullptr, &Env);
        }
        ADBoard = Board.get();
        Timing = std::make_unique<RotorTiming>(nullptr, &TimingEnv);
        TheRotorTiming = Timing.get();
        Systems = std::make_unique<TOpticalSystems>();
        OpticalSystems = Systems.get();
        Fs = ProgramFluorescenceSystem();
        Fs->SetRunRecords(Machine, Experiment);
        Simulator = std::make_unique<TSignalSimulator>(nullptr, &Env);
        ADBoard->SetSimulator(Simulator.get());
        Simulator->Setup();
        Simulator->Restart(Rpm);
        if (Hardware) {
            if (!Board->StartADBoard() || TimingEnv.ReadOptions().Testing)
                return;
            // The rate rotor timing settles on for this speed.
            Timing->RevolutionPeriod = 60.0 / Rpm;
            Board->SetRate(100000);
            Timing->SetSampleRate(Rpm);
        }
        Fs->SetupCells();
        Ready = Fs && !Fs->bNothingToScan && StartPass();
    }
    ~Bench()
    {
        if (Fs)
            Fs->Stop();
        Simulator.reset();
        OpticalSystems = nullptr;
        Systems.reset();
        TheRotorTiming = nullptr;
        Timing.reset();
        ADBoard = nullptr;
        Board.reset();
    }

    // The hardware path's next block written into the library's buffer, drawn
    // by the simulator's model when the block's size changes.
    void FreshBlock()
    {
        const double samples = std::trunc(4.0 * Board->GetRate() * Board->GetPeriod());
        const auto count = static_cast<size_t>(std::min<double>(samples, TADBoard::BufferSamples));
        if (Block.size() != count) {
            Block.assign(count, 0);
            Simulator->DrawBlock(Block.data(), static_cast<int32_t>(count), Board->GetRate());
        }
        std::memcpy(Board->ADValues, Block.data(), count * sizeof(uint16_t));
    }

    // A new pass, brought to its first position.
    bool StartPass()
    {
        if (!Fs->StartScan())
            return false;
        for (int guard = 0; guard < 100 && !Fs->StepTimer->isActive(); ++guard) {
            if (Fs->VerifyTimer->isActive())
                Fs->VerifyTimerTimer();
            else if (Fs->WaitTimer->isActive())
                Fs->WaitTimerTimer();
        }
        return Fs->StepTimer->isActive();
    }
};

void ScanPassPosition(benchmark::State &state)
{
    const bool hardware = state.range(0) != 0;
    Bench b(hardware);
    if (!b.Ready) {
        state.SkipWithError("the pass did not start");
        return;
    }
    int64_t points = 0;
    double seconds = 0.0, simulated = 0.0, endSeconds = 0.0;
    int64_t passes = 0;
    for (auto _ : state) {
        if (!b.Fs->StepTimer->isActive() && !b.StartPass()) {
            state.SkipWithError("the next pass did not start");
            break;
        }
        if (hardware) {
            b.FreshBlock();
        } else {
            const auto s0 = std::chrono::steady_clock::now();
            b.Simulator->Simulate(false); // the board's block
            simulated += std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count();
        }
        const int before = b.Rotor.GetCell(1)->GetChannel(0)->GetPointCount();
        const auto t0 = std::chrono::steady_clock::now();
        b.Fs->StepTimerTimer();
        const auto t1 = std::chrono::steady_clock::now();
        const double took = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(took);
        seconds += took;
        // The position that ends a pass also writes the pass's scan files.
        if (!b.Fs->StepTimer->isActive()) {
            endSeconds += took;
            ++passes;
        }
        points += b.Rotor.GetCell(1)->GetChannel(0)->GetPointCount() > before;
    }
    if (points == 0 && state.iterations() > 10)
        state.SkipWithError("no point was taken");
    // The rotor's time for the revolutions of one position's block.
    const double revolutions = b.TimingEnv.Averages() + 2;
    const double rotorMs = revolutions * 60000.0 / Rpm;
    const double iterations = static_cast<double>(state.iterations());
    const double workMs = seconds * 1000.0 / iterations;
    state.SetLabel(QStringLiteral("block of %1 samples per channel (4 channels), %2 averaged revolutions, %3")
                       .arg(b.Board->GetSamplesPerChannel())
                       .arg(b.TimingEnv.Averages())
                       .arg(hardware ? QStringLiteral("fake board, testing mode off, split timed")
                                     : QStringLiteral("testing mode, simulator apart"))
                       .toStdString());
    state.counters["revolutions"] = b.TimingEnv.Averages();
    state.counters["channels"] = Holes * ChannelsPerCell;
    state.counters["samples_per_channel"] = b.Board->GetSamplesPerChannel();
    state.counters["rotor_ms"] = rotorMs;
    state.counters["work_ms"] = workMs;
    state.counters["work_pct_of_rotor"] = 100.0 * workMs / rotorMs;
    // Apart: the positions inside a pass, and the share of the pass ends (scan files written).
    const double inner = iterations - static_cast<double>(passes);
    if (inner > 0) {
        const double innerMs = (seconds - endSeconds) * 1000.0 / inner;
        state.counters["inner_position_ms"] = innerMs;
        state.counters["inner_position_pct_of_rotor"] = 100.0 * innerMs / rotorMs;
    }
    state.counters["positions_per_pass"] = passes > 0 ? iterations / static_cast<double>(passes) : 0.0;
    state.counters["pass_end_share_of_work_pct"] = seconds > 0 ? 100.0 * endSeconds / seconds : 0.0;
    if (!hardware) {
        const double simulatorMs = simulated * 1000.0 / iterations;
        state.counters["simulator_block_ms"] = simulatorMs;
        state.counters["simulator_pct_of_rotor"] = 100.0 * simulatorMs / rotorMs;
        state.counters["with_simulator_pct_of_rotor"] = 100.0 * (workMs + simulatorMs) / rotorMs;
    }
    state.counters["positions_with_points_pct"] = 100.0 * static_cast<double>(points) / iterations;
}

} // namespace

BENCHMARK(ScanPassPosition)->ArgName("hardware")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
