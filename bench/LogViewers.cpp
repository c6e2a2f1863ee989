// "All experiments" in the notes viewer and the run-log viewer over 100,000
// and 1,000,000 rows: the time from the click until the last line is in the
// pane, the longest the window went without answering meanwhile (a 5 ms
// timer's longest gap), the memory the listing holds (the heap in use, and
// the resident size) and a search that finds only the last line. Targets:
// 1 s and 3 s, no gap over 100 ms, under 120 bytes a row.
#include "BenchMain.h"
#include "GapWatch.h"
#include "ListingMemory.h"
#include "core/Datamod.h"
#include "reports/LogRows.h"
#include "reports/Noteviewfrm.h"

#include <benchmark/benchmark.h>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// Notes, 100 to an experiment, as many as the bound value.
const char *const NoteRows =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
    "INSERT INTO ExperimentNotes (ExperimentNumber, NoteType, Note, TimeStamp) "
    "SELECT 1 + i / 100, 8 + i % 4, 'Channel A: 0.5 mg/ml protein in buffer, scan ' || i || "
    "' done at 3000 rpm', '2026-03-0' || (1 + i % 9) || ' 10:' || (10 + i % 50) || ':00' FROM n";

// A machine database in dir, made the program's, holding the rows that fill
// inserts (its one value bound to rows); false, the benchmark skipped, when
// it could not be opened or filled.
bool FillDatabase(benchmark::State &state, TXLMTables &db, const QTemporaryDir &dir, const char *fill, int rows)
{
    XLMTables = &db;
    if (!db.Open(dir.filePath(QStringLiteral("MachineDB.sqlite")))) {
        state.SkipWithError("no machine database");
        return false;
    }
    QSqlQuery q(db.Mdb());
    q.prepare(QString::fromLatin1(fill));
    q.addBindValue(rows);
    if (!q.exec()) {
        state.SkipWithError("no rows");
        return false;
    }
    return true;
}

// Column: a field that only the last row holds, searched for; -1 for none.
template <class TView, int Column>
void ShowAll(benchmark::State &state, const char *fill)
{
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    TXLMTables db;
    if (!FillDatabase(state, db, dir, fill, rows))
        return;
    double longest = 0, heap = 0, resident = 0, find = 0;
    for (auto _ : state) {
        TView view;
        view.resize(900, 620);
        view.show();
        view.WaitForListing();
        const double heapBefore = HeapInUseMB(), residentBefore = ResidentMB();
        TGapWatch watch;
        view.ShowAllClick();
        view.WaitForListing();
        QCoreApplication::processEvents(); // the first paint of the full pane
        state.SetIterationTime(watch.Seconds());
        longest = std::max(longest, double(watch.LongestGap()));
        heap = HeapInUseMB() - heapBefore;
        resident = ResidentMB() - residentBefore;
        if (Column >= 0) {
            const QString last = view.NoteQuery->Field(view.NoteQuery->rowCount() - 1, Column);
            QElapsedTimer searching;
            searching.start();
            if (!view.FindNext(last))
                state.SkipWithError("the last line not found");
            find = double(searching.nsecsElapsed()) / 1e6;
        }
        if (view.Lines().size() < rows)
            state.SkipWithError("lines missing");
    }
    state.counters["longest_gap_ms"] = longest;
    state.counters["heap_MB"] = heap;
    state.counters["bytes_per_row"] = heap * 1048576.0 / rows;
    state.counters["resident_MB"] = resident;
    if (Column >= 0)
        state.counters["find_last_ms"] = find;
    XLMTables = nullptr;
}

void Notes(benchmark::State &state)
{
    ShowAll<TNoteView, 1>(state, NoteRows);
}

// The notes viewer's opening over a year of notes: from the show until the
// current experiment's notes are listed, with the longest gap meanwhile.
void NotesOpening(benchmark::State &state)
{
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    TXLMTables db;
    if (!FillDatabase(state, db, dir, NoteRows, rows))
        return;
    QSqlQuery q(db.Mdb());
    q.prepare(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO Experiment (ExperimentNumber, ExperimentName, ExperimentDate) "
        "SELECT i, 'Experiment ' || i, '2026-03-0' || (1 + i % 9) FROM n"));
    q.addBindValue(rows / 100);
    q.exec();
    q.finish();
    double longest = 0;
    for (auto _ : state) {
        TNoteView view;
        view.SetExperimentNumber(rows / 200);
        view.resize(900, 620);
        TGapWatch watch;
        view.show();
        view.WaitForListing();
        QCoreApplication::processEvents();
        state.SetIterationTime(watch.Seconds());
        longest = std::max(longest, double(watch.LongestGap()));
        if (view.Lines().size() != 100)
            state.SkipWithError("lines missing");
    }
    state.counters["longest_gap_ms"] = longest;
    XLMTables = nullptr;
}

void RunLog(benchmark::State &state)
{
    ShowAll<TRunLogFrm, -1>(state, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                               "INSERT INTO RunLog (ExperimentNumber, StepNumber, TimeStamp, NotesType) "
                               "SELECT 1 + i / 20, 1 + i % 5, '2026-03-0' || (1 + i % 9) || ' 10:' || (10 + i % 50) || ':00', "
                               "26 + i % 8 FROM n");
}

} // namespace

BENCHMARK(Notes)->Arg(100000)->Arg(1000000)->Apply(FiveTimedPasses);
BENCHMARK(NotesOpening)->Arg(1000000)->Apply(FiveTimedPasses);
BENCHMARK(RunLog)->Arg(100000)->Arg(1000000)->Apply(FiveTimedPasses);

int main(int argc, char **argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
