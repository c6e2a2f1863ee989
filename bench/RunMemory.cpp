// Short methods run one after another in one process, as an operator runs
// them through a day: the main window on the virtual clock, each run a method
// of one step (3000 rpm, 10 s at speed, two scans of two cells) from Start to
// "** Protocol Complete **". After each run the process's resident memory
// and the heap in use are read; the figures are what each run adds, as the
// slope over the runs measured (rss_mb_per_run, heap_mb_per_run), which
// follow a few warm-up runs (what those add, from the end of the first run
// to the end of the last, is rss_warmup_mb). Goal: under 0.02 MB of resident
// memory a run over 20 runs. A repetition in a process of its own is the
// program's case (a later one finds the heap the first has left):
//   for i in 1 2 3 4 5; do bench_RunMemory --benchmark_filter='runs:20'; done
// Under a heap profiler, with ZEV_BENCH_HOLD set the process ends after its
// runs with nothing freed, so that what the program holds reads as leaked;
// the difference between 10 runs and 20 is what each run keeps:
//   ZEV_BENCH_HOLD=1 heaptrack -o runs10 bench_RunMemory --benchmark_filter='runs:10'
//   ZEV_BENCH_HOLD=1 heaptrack -o runs20 bench_RunMemory --benchmark_filter='runs:20'
//   heaptrack_print -f runs20.zst -d runs10.zst -l
#include "BenchMain.h"
#include "OneStepMachine.h"
#include "../tests/integration/TimerPump.h"
#include "core/Clock.h"
#include "core/Prompt.h"
#include "run/Openingform.h"
#include "run/RunControl.h"
#include "run/Services.h"
#include "setup/ZEVUpdateFrm.h"

#include <benchmark/benchmark.h>
#include <QDialog>
#include <QTemporaryDir>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Rpm = 3000, DelaySeconds = 10, Scans = 2;
// The first runs fill what settles once (the allocator's pools of each
// thread, the heap's first extensions, the fonts' and styles' caches): they
// are run before the runs measured, and what they add is given apart.
constexpr int WarmUpRuns = 5;

double ResidentMb()
{
    long pages = 0, resident = 0;
    if (FILE *f = fopen("/proc/self/statm", "r")) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The heap in use, with the large blocks the allocator maps apart.
double HeapMb()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// The least-squares slope of the values over their index.
double Slope(const std::vector<double> &v)
{
    const double n = double(v.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        sx += double(i);
        sy += v[i];
        sxx += double(i) * double(i);
        sxy += double(i) * v[i];
    }
    const double d = n * sxx - sx * sx;
    return d > 0 ? (n * sxy - sx * sy) / d : 0.0;
}

void RunMemory(benchmark::State &state)
{
    const int runs = int(state.range(0));
    std::vector<double> resident, heap;
    for (auto _ : state) {
        QTemporaryDir home;
        UseHome(home);
        TVirtualClockScope clock;
        TScriptedPromptScope prompt;
        prompt.Prompt.OnExec = [](QDialog *) { return int(QDialog::Accepted); };
        TTimerPump pump(clock.Clock);
        auto db = std::make_unique<TXLMTables>();
        XLMTables = db.get();
        db->DatabaseUpdate = &TZEVUpdateFrm::StartupUpdate;
        QString error;
        if (!db->Open())
            error = db->OpenError();
        else
            AddOneStepMachine(*db, error, Rpm, DelaySeconds, Scans);
        if (!error.isEmpty()) {
            state.SkipWithError(error.toUtf8().constData());
            break;
        }
        {
            TMainForm form;
            pump.Watch(&form);
            form.FormActivate();
            if (!pump.RunUntil([&] { return !form.Services->StartUpPending && !form.Services->MachineStartPending; },
                               600000)) {
                state.SkipWithError("the machine start did not end");
                break;
            }
            resident.clear();
            heap.clear();
            bool ended = true;
            for (int run = 1; run <= WarmUpRuns + runs && ended; ++run) {
                form.Run->Commands().StartBtnClick();
                ended = pump.RunUntil(
                    [&] { return form.RunDisplay.RunBannerText() == QLatin1String("** Protocol Complete **"); },
                    2 * 3600 * 1000);
                clock.Clock.Advance(2000); // the next run's own time folder
                pump.RunFor(1000);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents();
                // What the bench's own recorders hold is not the program's.
                clock.Clock.Sleeps.clear();
                prompt.Prompt.Messages.clear();
                prompt.Prompt.Executed.clear();
                prompt.Prompt.Shown.clear();
                resident.push_back(ResidentMb());
                heap.push_back(HeapMb());
            }
            if (!ended) {
                state.SkipWithError("a run did not reach its end");
                break;
            }
            if (qEnvironmentVariableIsSet("ZEV_BENCH_HOLD"))
                _exit(0);
            form.Services->StopStartUp = true;
        }
        XLMTables = nullptr;
        db.reset();
    }
    // Read after each run: the runs measured follow the last warm-up run.
    if (resident.size() < size_t(WarmUpRuns) + 2)
        return;
    const std::vector<double> measured(resident.begin() + WarmUpRuns - 1, resident.end());
    state.counters["rss_mb_per_run"] = Slope(measured);
    state.counters["heap_mb_per_run"] = Slope(std::vector<double>(heap.begin() + WarmUpRuns - 1, heap.end()));
    state.counters["rss_first_run_mb"] = resident.front();
    state.counters["rss_warmup_mb"] = measured.front() - resident.front();
    state.counters["rss_last_mb"] = resident.back();
}

} // namespace

BENCHMARK(RunMemory)->ArgName("runs")->Arg(10)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
