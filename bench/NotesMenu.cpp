// The notes viewer opened as the operator opens it, through the main window's
// View > Notes over a machine database of 1 and 10 years (100,000 and
// 1,000,000 notes): from the menu item until the current experiment's notes
// are listed (the opening), then "All experiments" until the last note is in
// the pane, with the longest the window went without answering over both,
// and the memory "All experiments" holds (the heap in use, and the resident
// size). Targets: no gap over 100 ms, 1,000,000 notes in under 3 s, under
// 120 bytes a note.
//   bench_MachineDbGenerator DIR/db1.sqlite 1   (and 10)
//   ZEV_BENCH_DB_DIR=DIR bench_NotesMenu
#include "BenchMain.h"
#include "GapWatch.h"
#include "ListingMemory.h"
#include "GeneratedStart.h"
#include "core/Datamod.h"
#include "core/Prompt.h"
#include "reports/Noteviewfrm.h"
#include "run/MainMenuBar.h"
#include "run/Openingform.h"
#include "run/Services.h"

#include <benchmark/benchmark.h>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace {

void NotesMenu(benchmark::State &state)
{
    const int scale = int(state.range(0));
    const QString file = GeneratedInMachineFolder(state, scale, TPlacing::Copy);
    if (file.isEmpty())
        return;
    auto db = std::make_unique<TXLMTables>();
    XLMTables = db.get();
    if (!db->Open()) {
        state.SkipWithError(db->OpenError().toUtf8().constData());
        return;
    }
    TScriptedPromptScope prompt;
    double opening = 0, openingGap = 0, all = 0, longest = 0, heap = 0, resident = 0;
    qsizetype lines = 0;
    {
        TMainForm form;
        QElapsedTimer wait;
        wait.start();
        // The operator opens the viewer once the program is ready: the start-up
        // and the machine start over.
        RunStartUp(form, wait, true);
        for (auto _ : state) {
            // The viewer runs as the menu runs it; the scripted prompt hands it
            // over here in place of its modal loop, shown as that loop shows it.
            TGapWatch watch;
            double whole = 0;
            prompt.Prompt.OnExec = [&](QDialog *dialog) {
                auto *view = qobject_cast<TNoteView *>(dialog);
                if (!view)
                    return int(QDialog::Rejected);
                view->show();
                view->WaitForListing();
                QCoreApplication::processEvents();
                opening = watch.Seconds();
                openingGap = double(watch.LongestGap());
                const double heapBefore = HeapInUseMB(), residentBefore = ResidentMB();
                view->ShowAllClick();
                view->WaitForListing();
                QCoreApplication::processEvents();
                whole = watch.Seconds();
                heap = HeapInUseMB() - heapBefore;
                resident = ResidentMB() - residentBefore;
                longest = std::max(longest, double(watch.LongestGap()));
                // Counted after the watch: reading the pane back is no part of the listing.
                lines = view->Lines().size();
                return int(QDialog::Rejected);
            };
            // From the event loop, as the menu runs it.
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                form.Menus->RunMenuItem(QStringLiteral("Notes1"));
                loop.quit();
            });
            loop.exec();
            all = whole - opening;
            state.SetIterationTime(whole);
        }
        form.Services->StopStartUp = true;
    }
    state.counters["opening_ms"] = opening * 1000.0;
    state.counters["opening_gap_ms"] = openingGap;
    state.counters["all_s"] = all;
    state.counters["longest_gap_ms"] = longest;
    state.counters["lines"] = double(lines);
    state.counters["heap_MB"] = heap;
    state.counters["bytes_per_row"] = lines > 0 ? heap * 1048576.0 / double(lines) : 0;
    state.counters["resident_MB"] = resident;
    XLMTables = nullptr;
    db.reset();
    QFile::remove(file);
}

} // namespace

BENCHMARK(NotesMenu)->ArgName("years")->Arg(1)->Arg(10)->Apply(FiveTimedPasses);

int main(int argc, char **argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
