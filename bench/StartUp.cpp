// The start-up with a machine database of 1, 10 and 100 years, warm and with
// the file out of the page cache (cold): the time from the database's open to
// the window's full caption (the versions read) and to the end of the
// start-up (the program ready), and the check's own time. Targets: ready in
// under 1 s at 1x, at 100x cold within 1.5 times the 1x figure.
//   bench_MachineDbGenerator DIR/db1.sqlite 1   (and 10, 100)
//   ZEV_BENCH_DB_DIR=DIR bench_StartUp
// Each start writes its rows into the file, as a start does.
#include "BenchMain.h"
#include "GeneratedStart.h"
#include "core/Datamod.h"
#include "core/Prompt.h"
#include "run/Openingform.h"
#include "run/Services.h"

#include <benchmark/benchmark.h>
#include <QElapsedTimer>
#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Drops the file's pages from the page cache (written back first).
void DropFromCache(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

void StartUp(benchmark::State &state)
{
    const int scale = int(state.range(0));
    const bool cold = state.range(1) != 0;
    // The machine folder's file is the generated one itself.
    const QString file = GeneratedInMachineFolder(state, scale, TPlacing::Link);
    if (file.isEmpty())
        return;
    TScriptedPromptScope prompt;
    double caption = 0, ready = 0, check = 0;
    for (auto _ : state) {
        if (cold)
            DropFromCache(file);
        QElapsedTimer clock;
        clock.start();
        auto db = std::make_unique<TXLMTables>();
        XLMTables = db.get();
        if (!db->Open()) {
            state.SkipWithError(db->OpenError().toUtf8().constData());
            break;
        }
        QObject::connect(db.get(), &TXLMTables::CheckEnded, [&] { check = clock.nsecsElapsed() / 1e9; });
        {
            TMainForm form;
            caption = 0;
            RunStartUp(form, clock, false, [&] {
                if (caption == 0 && form.windowTitle().contains(QLatin1String("Ver.")))
                    caption = clock.nsecsElapsed() / 1e9;
            });
            ready = clock.nsecsElapsed() / 1e9;
            if (caption == 0)
                caption = ready;
            state.SetIterationTime(ready);
            form.Services->StopStartUp = true;
        }
        XLMTables = nullptr;
        db.reset();
    }
    state.counters["caption_s"] = caption;
    state.counters["ready_s"] = ready;
    state.counters["check_s"] = check;
    QFile::remove(file);
}

} // namespace

BENCHMARK(StartUp)->ArgNames({"years", "cold"})->ArgsProduct({{1, 10, 100}, {0, 1}})->Apply(FiveTimedPasses);

int main(int argc, char **argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
