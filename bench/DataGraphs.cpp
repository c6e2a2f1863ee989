// Loading the data graphs: 50 scan data files of 500 points each, as a run
// writes them, read into the curves of one channel (the parse of every row
// and the replacement of every curve's points). Target: 50 ms.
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
#include <QLineEdit>
#include <QtCharts/QLineSeries>
#include <QTemporaryDir>
#include <memory>

namespace {

constexpr int Files = 50;
constexpr int Points = 500;

void DataGraphsLoad(benchmark::State &state)
{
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
        for (int p = 0; p < Points; ++p)
            channel->StorePoint(5.9 + 0.002 * p, 1000.0 + f + p, 2.5, 40);
        const QString prefix = dir.path() + "/A" + QString::number(f + 1).rightJustified(5, '0');
        channel->WriteScanFile(0, " Voltage: 800", "1", "20.0", "03000", "0000600", "5.9218E07", "488", prefix);
    }
    {
        TDataGraphs graphs;
        graphs.FormShow();
        graphs.NumEd->setText(QString::number(Files));
        for (auto _ : state) {
            graphs.Reload();
            benchmark::DoNotOptimize(graphs.Curves().size());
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

BENCHMARK(DataGraphsLoad)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
