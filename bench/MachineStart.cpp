// The shipped program's start in testing mode, as a process, from its exec:
// when the main window first paints (answers_s), when the machine start is
// over (ready_s: the File menu and the Start button lit up), and how long a
// SIGTERM takes to end it (sigterm_s) sent once it is ready, or at a given
// moment of the start (SigtermDuringStart/at_ms). Each pass starts on a
// machine folder of its own: a first start (fresh:1) or a second one on the
// folder a first start has left (fresh:0). Targets: ready in under 1 s, a
// SIGTERM at any moment of the start answered in under 1 s.
//   bench_MachineStart
#include <benchmark/benchmark.h>
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <csignal>
#include <ctime>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace {

double MonotonicS()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One start of the program, with the watch loaded into it.
class TStart
{
public:
    explicit TStart(const QString &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZEV_STARTWATCH));
        FProcess.setProcessEnvironment(env);
        FStart = MonotonicS();
        FProcess.start(QStringLiteral(ZEV_EXECUTABLE), {});
    }
    ~TStart()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(10000);
        }
    }
    bool Started() { return FProcess.waitForStarted(10000); }

    // Reads what the watch wrote, waiting up to ms; false once the program has ended.
    bool Read(int ms)
    {
        if (FProcess.state() == QProcess::NotRunning)
            return false;
        FProcess.waitForReadyRead(ms);
        FErr += FProcess.readAllStandardError();
        qsizetype end;
        while ((end = FErr.indexOf('\n')) >= 0) {
            const QByteArray line = FErr.left(end);
            FErr.remove(0, end + 1);
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 3 && words[0] == "startwatch:") {
                const double at = words[2].toLongLong() / 1e9 - FStart;
                (words[1] == "answers" ? Answers : Ready) = at;
            }
        }
        return FProcess.state() != QProcess::NotRunning;
    }
    // Waits for the machine start's end, up to 60 s.
    bool WaitReady()
    {
        while ((Ready < 0 || Answers < 0) && MonotonicS() - FStart < 60 && Read(50)) {
        }
        return Ready >= 0;
    }
    // Sends SIGTERM at the given seconds after the exec (at once if later)
    // and returns the seconds until the program has ended; -1 if it did not
    // within 60 s or ended with a failure.
    double Terminate(double at)
    {
        while (MonotonicS() - FStart < at && Read(1)) {
        }
        const double sent = MonotonicS();
        SentAt = sent - FStart;
        ::kill(pid_t(FProcess.processId()), SIGTERM);
        if (!FProcess.waitForFinished(60000))
            return -1;
        const double ended = MonotonicS();
        Read(0);
        // Before the program's handlers are in place the signal ends it
        // (nothing is open then).
        BySignal = FProcess.exitStatus() == QProcess::CrashExit && Answers < 0;
        if (!BySignal && (FProcess.exitStatus() != QProcess::NormalExit || FProcess.exitCode() != 0))
            return -1;
        return ended - sent;
    }

    double Answers = -1, Ready = -1, SentAt = -1;
    bool BySignal = false;

private:
    QProcess FProcess;
    QByteArray FErr;
    double FStart = 0;
};

// A machine folder for one pass: empty, or left by a first start.
std::unique_ptr<QTemporaryDir> Folder(benchmark::State &state, bool fresh)
{
    auto home = std::make_unique<QTemporaryDir>();
    if (fresh)
        return home;
    TStart first(home->path());
    if (!first.Started() || !first.WaitReady() || first.Terminate(0) < 0) {
        state.SkipWithError("the first start did not end well");
        return nullptr;
    }
    return home;
}

void MachineStart(benchmark::State &state)
{
    const bool fresh = state.range(0) != 0;
    double answers = 0, ready = 0, sigterm = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QTemporaryDir> home = Folder(state, fresh);
        if (!home)
            break;
        state.ResumeTiming();
        TStart start(home->path());
        if (!start.Started() || !start.WaitReady()) {
            state.SkipWithError("the machine start did not end");
            break;
        }
        answers = start.Answers;
        ready = start.Ready;
        sigterm = start.Terminate(0);
        if (sigterm < 0) {
            state.SkipWithError("the SIGTERM did not end the program well");
            break;
        }
        state.SetIterationTime(ready);
    }
    state.counters["answers_s"] = answers;
    state.counters["ready_s"] = ready;
    state.counters["sigterm_s"] = sigterm;
}

// A SIGTERM at_ms after the exec: the time it takes to end the program.
void SigtermDuringStart(benchmark::State &state)
{
    const double at = double(state.range(0)) / 1000.0;
    double sigterm = 0, ready = 0, sent = 0, bySignal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QTemporaryDir> home = Folder(state, state.range(1) != 0);
        if (!home)
            break;
        state.ResumeTiming();
        TStart start(home->path());
        if (!start.Started()) {
            state.SkipWithError("the program did not start");
            break;
        }
        sigterm = start.Terminate(at);
        if (sigterm < 0) {
            state.SkipWithError("the SIGTERM did not end the program well");
            break;
        }
        ready = start.Ready;
        sent = start.SentAt;
        bySignal = start.BySignal;
        state.SetIterationTime(sigterm);
    }
    state.counters["sigterm_s"] = sigterm;
    state.counters["sent_s"] = sent;
    // -1: the machine start was not over when the signal came.
    state.counters["ready_s"] = ready;
    // 1: it came before the program's handlers were in place.
    state.counters["by_signal"] = bySignal;
}

} // namespace

BENCHMARK(MachineStart)
    ->ArgNames({"fresh"})
    ->Args({1})
    ->Args({0})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SigtermDuringStart)
    ->ArgNames({"at_ms", "fresh"})
    ->ArgsProduct({{0, 50, 100, 150, 200, 250, 300, 400, 500, 700, 1000, 1500, 2500, 3500}, {1}})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
