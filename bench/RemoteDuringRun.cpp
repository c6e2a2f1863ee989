// A whole short method in testing mode (one step at 3000 rpm, a 10 s delay at
// speed, two scans of two cells), the program in this process on the real
// clock, with a remote client asking every 100 ms from another thread: how
// long its answers took in each phase of the run (median, worst, and the
// count later than 300 ms). Goal: none slower than 250 ms in a whole run.
//   bench_RemoteDuringRun --benchmark_repetitions=5
// With ZEV_BENCH_STALL_TRACE=ms set, each time the event loop has not turned
// for that long, the window thread's stack is written to stderr (addresses
// as the binary's offsets, for addr2line -Cfip -e).
#include "BenchMain.h"
#include "OneStepMachine.h"
#include "../tests/support/AskingClient.h"
#include "core/Datamod.h"
#include "core/Notices.h"
#include "core/Prompt.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "run/Openingform.h"
#include "run/RunControl.h"
#include "run/Services.h"
#include "run/ZEVsocket.h"
#include "setup/ZEVUpdateFrm.h"

#include <benchmark/benchmark.h>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <execinfo.h>
#include <functional>
#include <pthread.h>

namespace {

using Steady = std::chrono::steady_clock;

constexpr int AskEveryMs = 100;
constexpr int Rpm = 3000, DelaySeconds = 10, Scans = 2, ScannedCells = 2;

enum TPhase { PumpDown, Acceleration, AtSpeed, ScanPasses, EndAndReport, PhaseCount };
const char *const PhaseNames[PhaseCount] = {"pumpdown", "accel", "atspeed", "scans", "end"};

// The machine folder made and closed, as the program finds it at its start.
bool PrepareMachine(QString &error)
{
    TXLMTables db;
    XLMTables = &db;
    db.DatabaseUpdate = &TZEVUpdateFrm::StartupUpdate;
    bool ok = db.Open();
    if (!ok)
        error = db.OpenError();
    else
        ok = AddOneStepMachine(db, error, Rpm, DelaySeconds, Scans);
    XLMTables = nullptr;
    return ok;
}

// The window thread's stack, each time its event loop has not turned for
// the given time, and again every such time while it lasts; at its end, how
// long it lasted. Times are milliseconds from the trace's start.
class TStallTrace
{
public:
    explicit TStallTrace(int ms) : FMs(ms), FThread(pthread_self())
    {
        void *warm[1];
        backtrace(warm, 1); // loads the unwinder outside the handler
        struct sigaction sa = {};
        sa.sa_handler = [](int) {
            void *frames[64];
            const int n = backtrace(frames, 64);
            const char line[] = "---- the event loop stalls here:\n";
            (void)!::write(2, line, sizeof line - 1);
            backtrace_symbols_fd(frames, n, 2);
        };
        sigaction(SIGUSR2, &sa, &FOld);
        FBeat.setInterval(5);
        QObject::connect(&FBeat, &QTimer::timeout, [this] { FLast = Steady::now().time_since_epoch().count(); });
        FLast = Steady::now().time_since_epoch().count();
        FBeat.start();
        FWatch = std::thread([this] {
            Steady::time_point told{}, from{};
            while (!FStop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                const Steady::time_point last{Steady::duration(FLast.load())};
                if (Steady::now() - last < std::chrono::milliseconds(FMs)) {
                    if (told != Steady::time_point{})
                        fprintf(stderr, "---- stall at %lld ms for %lld ms\n", Ms(from - FBegin), Ms(last - from));
                    told = {};
                } else if (Steady::now() - told >= std::chrono::milliseconds(FMs)) {
                    if (told == Steady::time_point{})
                        from = last;
                    told = Steady::now();
                    pthread_kill(FThread, SIGUSR2);
                }
            }
        });
    }
    ~TStallTrace()
    {
        FStop = true;
        FWatch.join();
        sigaction(SIGUSR2, &FOld, nullptr);
    }
    long long Ms(Steady::duration d) const { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }
    Steady::time_point Begin() const { return FBegin; }

private:
    int FMs;
    pthread_t FThread;
    Steady::time_point FBegin = Steady::now();
    struct sigaction FOld = {};
    QTimer FBeat;
    std::atomic<Steady::rep> FLast{0};
    std::atomic<bool> FStop{false};
    std::thread FWatch;
};

// Runs the event loop (as the program's own, which the fixed waits need to
// stay live) until done says so or the bound passes.
void RunLoopUntil(const std::function<bool()> &done, std::chrono::seconds bound)
{
    const auto until = Steady::now() + bound;
    QEventLoop loop;
    QTimer check;
    check.setInterval(5);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || Steady::now() > until)
            loop.quit();
    });
    check.start();
    if (!done())
        loop.exec();
}

void RemoteDuringRun(benchmark::State &state)
{
    const int traceMs = qEnvironmentVariableIntValue("ZEV_BENCH_STALL_TRACE");
    std::vector<double> latencies[PhaseCount];
    for (auto _ : state) {
        QTemporaryDir home;
        UseHome(home);
        QString error;
        if (!PrepareMachine(error)) {
            state.SkipWithError(error.toUtf8().constData());
            break;
        }
        TScriptedPromptScope prompt;
        prompt.Prompt.OnExec = [](QDialog *) { return int(QDialog::Accepted); };
        auto db = std::make_unique<TXLMTables>();
        XLMTables = db.get();
        db->DatabaseUpdate = &TZEVUpdateFrm::StartupUpdate;
        if (!db->Open()) {
            state.SkipWithError(db->OpenError().toUtf8().constData());
            break;
        }
        {
            TMainForm form;
            form.show();
            form.Services->StartUpSoon();
            RunLoopUntil([&] { return !form.Services->StartUpPending && !form.Services->MachineStartPending; },
                         std::chrono::seconds(120));
            form.Services->Server->ServerAddress->setText(QStringLiteral("127.0.0.1"));
            form.Services->Server->ServerPort->setText(QStringLiteral("0"));
            form.Services->Server->StartButtonClick();

            // The phases begin at what the clients are told and what the run shows.
            Steady::time_point begins[PhaseCount + 1] = {};
            int files = 0;
            const auto serverHook = Notices::ClientHook;
            Notices::ClientHook = [&](const QString &notice) {
                if (notice.startsWith(QLatin1String("<Experiment,Start Taking Data>")) && !begins[ScanPasses].time_since_epoch().count())
                    begins[ScanPasses] = Steady::now();
                if (notice.startsWith(QLatin1String("<Optics,New Data File,")) && ++files == Scans * ScannedCells)
                    begins[EndAndReport] = Steady::now();
                if (notice.startsWith(QLatin1String("<Machine,Stop Machine>")) && begins[EndAndReport].time_since_epoch().count())
                    begins[PhaseCount] = Steady::now() + std::chrono::seconds(3);
                serverHook(notice);
            };
            QTimer phases;
            phases.setInterval(20);
            QObject::connect(&phases, &QTimer::timeout, [&] {
                if (!begins[Acceleration].time_since_epoch().count() && Machine->VacuumSystem->bVacuumOK)
                    begins[Acceleration] = Steady::now();
                if (begins[Acceleration].time_since_epoch().count() && !begins[AtSpeed].time_since_epoch().count() &&
                    TheRotorTiming && TheRotorTiming->NearRpm(Rpm, 100))
                    begins[AtSpeed] = Steady::now();
            });
            std::unique_ptr<TStallTrace> trace;
            if (traceMs > 0)
                trace = std::make_unique<TStallTrace>(traceMs);

            TAskingClient client(form.Services->Server->ListeningPort(), AskEveryMs);
            client.Start();
            RunLoopUntil([&] { return client.LoggedIn.load(); }, std::chrono::seconds(10));
            begins[PumpDown] = Steady::now();
            phases.start();
            // Pressed from the loop, as a click is.
            QTimer::singleShot(0, form.Run, [&] { form.Run->Commands().StartBtnClick(); });
            RunLoopUntil(
                [&] {
                    return (begins[PhaseCount].time_since_epoch().count() && Steady::now() > begins[PhaseCount]) ||
                           client.Done;
                },
                std::chrono::minutes(10));
            client.Stop();
            RunLoopUntil([&] { return client.Done.load(); }, std::chrono::seconds(10));
            client.Join();
            if (trace) {
                for (int phase = 0; phase < PhaseCount; ++phase)
                    fprintf(stderr, "---- %s from %lld ms\n", PhaseNames[phase], trace->Ms(begins[phase] - trace->Begin()));
                for (const TAskingClient::TAsk &ask : client.Asks)
                    if (ask.LatencyMs > 3 * AskEveryMs)
                        fprintf(stderr, "---- asked at %lld ms, answered in %.0f ms\n",
                                trace->Ms(ask.Asked - trace->Begin()), ask.LatencyMs);
            }
            trace.reset();
            Notices::ClientHook = serverHook;
            if (client.Failed || !begins[PhaseCount].time_since_epoch().count()) {
                state.SkipWithError("the run did not reach its end, or the client was not answered");
                break;
            }
            for (const TAskingClient::TAsk &ask : client.Asks) {
                int phase = PhaseCount - 1;
                while (phase > 0 && ask.Asked < begins[phase])
                    --phase;
                latencies[phase].push_back(ask.LatencyMs);
            }
            form.Services->StopStartUp = true;
        }
        XLMTables = nullptr;
        db.reset();
    }
    for (int phase = 0; phase < PhaseCount; ++phase) {
        std::vector<double> &l = latencies[phase];
        if (l.empty())
            continue;
        std::sort(l.begin(), l.end());
        const std::string name = PhaseNames[phase];
        state.counters[name + "_median_ms"] = l[l.size() / 2];
        state.counters[name + "_worst_ms"] = l.back();
        state.counters[name + "_over300"] = double(std::count_if(l.begin(), l.end(), [](double ms) { return ms > 300; }));
    }
}

} // namespace

BENCHMARK(RemoteDuringRun)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
