// One tick of the cell set-up window's live display at 60,000 rpm with an
// 8-hole set-up in testing mode, offscreen: read the block's revolutions for
// the shown portion of the rotation, build the series, replace the chart's
// points, and the signal and noise of the channel's window; apart, the same
// with the chart painted. The simulator
// builds each block before the tick; that is timed apart, as testing mode
// pays it and the hardware path does not. Target: 10 ms a tick (5% of its
// 200 ms period).
#include "BenchMain.h"
#include "BenchMachine.h"
#include "acquisition/FastLines.h"
#include "acquisition/Flocellsetfrm.h"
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
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Experiment.h"
#include "setup/RadialIncrements.h"
#include "setup/Rotordata.h"
#include "setup/Xlmethod.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <chrono>
#include <memory>

namespace {

constexpr int Rpm = TBenchMachine::Rpm;

struct Bench : TBenchMachine {
    std::unique_ptr<TADBoard> Board;
    std::unique_ptr<RotorTiming> Timing;
    std::unique_ptr<TOpticalSystems> Systems;
    std::unique_ptr<TSignalSimulator> Simulator;
    std::unique_ptr<TFloCellSetupFrm> Window;
    bool Ready = false;

    explicit Bench(bool wholeRotation)
    {
        if (!MachineReady)
            return;
        Board = std::make_unique<TADBoard>(nullptr, nullptr, &Env);
        ADBoard = Board.get();
        Timing = std::make_unique<RotorTiming>(nullptr, &TimingEnv);
        TheRotorTiming = Timing.get();
        Systems = std::make_unique<TOpticalSystems>();
        OpticalSystems = Systems.get();
        Simulator = std::make_unique<TSignalSimulator>(nullptr, &Env);
        ADBoard->SetSimulator(Simulator.get());
        Simulator->Setup();
        Simulator->Restart(Rpm);

        // The window on cell 2, channel A's gain settings: the live display.
        Window = std::make_unique<TFloCellSetupFrm>();
        Window->resize(1180, 760);
        Window->show();
        QApplication::processEvents();
        Window->CellDownBtnClick(Window->CellUpBtn);
        QTreeWidgetItem *gains = Window->TV->topLevelItem(0)->child(0)->child(0);
        Window->TV->setCurrentItem(gains);
        if (wholeRotation) {
            Window->DisplayStart = 0.0;
            Window->DisplayWidth = 360.0;
        }
        Simulator->Simulate(false);
        Window->Timer1Timer(); // the first tick moves to the channel's centre
        Ready = Window->bLiveDisplay && Window->OverlayLines->Count(0) > 0;
    }
    ~Bench()
    {
        Window.reset();
        Simulator.reset();
        OpticalSystems = nullptr;
        Systems.reset();
        TheRotorTiming = nullptr;
        Timing.reset();
        ADBoard = nullptr;
        Board.reset();
    }
};

// First argument 0: the default portion (10 degrees about the channel); 1:
// the whole rotation. Second argument 1: the chart is painted after the tick
// as well (offscreen), which the tick itself leaves to the event loop.
void CellSetupLiveTick(benchmark::State &state)
{
    Bench b(state.range(0) != 0);
    const bool paint = state.range(1) != 0;
    if (!b.Ready) {
        state.SkipWithError("the live display did not start");
        return;
    }
    double seconds = 0.0, simulated = 0.0;
    int points = 0;
    for (auto _ : state) {
        const auto s0 = std::chrono::steady_clock::now();
        b.Simulator->Simulate(false); // the board's block
        simulated += std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count();
        const auto t0 = std::chrono::steady_clock::now();
        b.Window->Timer1Timer();
        if (paint)
            benchmark::DoNotOptimize(b.Window->ChartView->grab());
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        seconds += std::chrono::duration<double>(t1 - t0).count();
        points = 0;
        for (int i = 0; i < b.Window->OverlayLines->LineCount(); ++i)
            points += b.Window->OverlayLines->Count(i);
    }
    if (!b.Window->Instructions->text().startsWith(QLatin1String("Signal")))
        state.SkipWithError(b.Window->Instructions->text().toStdString().c_str());
    const double n = static_cast<double>(state.iterations());
    state.counters["tick_ms"] = seconds * 1000.0 / n;
    state.counters["tick_pct_of_period"] = 100.0 * (seconds * 1000.0 / n) / 200.0;
    state.counters["simulator_block_ms"] = simulated * 1000.0 / n;
    state.counters["points_plotted"] = points;
    state.counters["samples_per_revolution"] = b.Timing->GetSamplesPerRevolution();
}

} // namespace

BENCHMARK(CellSetupLiveTick)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
