// One redraw of the detector signals window: a 4-channel block at 3,000 rpm,
// the transform of the timing channel, every curve thinned to about 3,600
// points and handed to the chart, then the chart painted once. Target: 20 ms.
#include "BenchMain.h"
#include "acquisition/Detectortest.h"
#include "core/Datamod.h"
#include "core/Options.h"
#include "instrument/Adboard.h"
#include "instrument/Rotortiming.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int Rpm = 3000;

void DetectorSignalsRedraw(benchmark::State &state)
{
    const bool paint = state.range(0) != 0;
    QTemporaryDir dir;
    TXLMTables db;
    XLMTables = &db;
    if (!db.Open(dir.filePath("MachineDB.sqlite"))) {
        state.SkipWithError("no machine database");
        return;
    }
    TOptions options;
    Options = &options;
    options.Testing = true;
    options.RTPChan = 0;
    {
        TADBoard board;
        ADBoard = &board;
        RotorTiming timing;
        TheRotorTiming = &timing;
        // The block length rotor timing chooses at this speed.
        timing.RevolutionPeriod = 60.0 / Rpm;
        board.SetRate(100000);
        timing.SetSampleRate(Rpm);
        const int n = std::min(static_cast<int>(board.GetRate() * board.GetPeriod()), TADBoard::ChannelSamples);
        board.SetSamplesPerChannel(n);
        timing.SamplesPerChannel = n;
        const double spr = board.GetRate() * 60.0 / Rpm;
        const int width = static_cast<int>(spr * 14 / 360);
        for (int k = 0; k < n; ++k) {
            const double phase = std::fmod(k + 0.37 * spr, spr);
            board.GetChannelBuffer(0)[k] = static_cast<uint16_t>(
                phase < width ? 2047 + std::sin(phase / width * 2 * M_PI) * 2000 : 2047 + (unsigned(k) * 7919u) % 31u);
            for (int c = 1; c < 4; ++c)
                board.GetChannelBuffer(c)[k] = static_cast<uint16_t>(1000 * c + (unsigned(k) * 104729u * c) % 61u);
        }
        TDetTest form;
        for (QCheckBox *box : form.ChCB)
            box->setChecked(true);
        form.resize(1000, 640);
        form.show(); // the first showing only reads the board's buffers: no simulator, no new block
        QApplication::processEvents();
        for (auto _ : state) {
            form.PlotSignals();
            if (paint)
                benchmark::DoNotOptimize(form.ChartView->grab());
        }
        state.counters["samples_per_channel"] = n;
        state.counters["points_per_curve"] = form.Series[0]->count();
        ADBoard = nullptr;
        TheRotorTiming = nullptr;
    }
    Options = nullptr;
    XLMTables = nullptr;
}

} // namespace

// 0: the curves replaced; 1: replaced and the chart painted.
BENCHMARK(DetectorSignalsRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
