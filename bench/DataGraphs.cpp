// Loading and painting the data graphs: 50 scan data files of 1,400 points
// (a long pass) or 5,000 points each, as a run writes them, read into the
// curves of one channel and the chart painted once, as the window shows it.
// Targets: 50 ms for 50 x 1,400 points, 150 ms for 50 x 5,000.
#include "BenchMain.h"
#include "acquisition/Cellgraphs.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/Options.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Rotordata.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

namespace {

constexpr int Files = 50;

void DataGraphsLoad(benchmark::State &state)
{
    const int points = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    TXLMTables db;
    XLMTables = &db;
    if (!db.Open(dir.filePath("MachineDB.sqlite"))) {
        state.SkipWithError("no machine database");
        return;
    }
    TOptions options;
    Options = &options;
    TDefinitions definitions;
    Definitions = &definitions;
    RotorData rotor;
    rotor.SetNumberOfHoles(4);
    TheRotorData = &rotor;
    ChannelData *channel = rotor.GetCell(0)->GetChannel(0);
    for (int f = 0; f < Files; ++f) {
        for (int p = 0; p < points; ++p)
        {
            // A scan's shape: a plateau past the meniscus, with a little noise.
            const double r = 5.9 + 1.4 / points * p;
            channel->StorePoint(r, 1000.0 + 10 * f + 400 * std::tanh((r - 6.3) / 0.02) + (p * 7919 % 13), 2.5, 40);
        }
        const QString prefix = dir.path() + "/A" + QString::number(f + 1).rightJustified(5, '0');
        channel->WriteScanFile(0, " Voltage: 800", "1", "20.0", "03000", "0000600", "5.9218E07", "488", prefix);
    }
    {
        TDataGraphs graphs;
        graphs.resize(1200, 520);
        graphs.show();
        graphs.NumEd->setText(QString::number(Files));
        graphs.FormShow();
        QImage image(graphs.Chart1View->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        for (auto _ : state) {
            graphs.Reload();
            QPainter painter(&image);
            graphs.Chart1View->viewport()->render(&painter);
            benchmark::DoNotOptimize(image.constBits());
        }
        qint64 loaded = 0;
        for (const auto *curve : graphs.Curves())
            loaded += curve->count();
        state.counters["files"] = Files;
        state.counters["points_loaded"] = static_cast<double>(loaded);
    }
    TheRotorData = nullptr;
    Definitions = nullptr;
    Options = nullptr;
    XLMTables = nullptr;
}

} // namespace

BENCHMARK(DataGraphsLoad)->ArgName("points")->Arg(1400)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
