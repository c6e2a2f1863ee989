#pragma once
// The main of a benchmark of windows and runs: offscreen, with the machine
// folder and settings in a folder of the run's own.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QTemporaryDir>

// Five repetitions of one pass each, timed by the benchmark, in milliseconds:
// for passes too long to repeat in a loop.
inline void FiveTimedPasses(benchmark::internal::Benchmark *family)
{
    family->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
}

// The machine folder and settings in home from here on.
inline void UseHome(const QTemporaryDir &home)
{
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("HOME", home.path().toUtf8());
}

inline int RunOffscreenBenchmarks(int argc, char **argv)
{
    QTemporaryDir home;
    UseHome(home);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
