// Rotor timing on one 4-channel block: the speed measurement (the board's
// scan call, the pulse search and its smoothing, wherever they read the
// timing channel from) and the signal and noise of the 24 windows of an 8-hole
// set-up, at the sample rates that rotor timing chooses, for 5 and 10
// averaged revolutions.
// Before each iteration the block is written afresh into the board's buffer
// and flushed from the caches, as the board's transfer leaves it: in memory,
// not in the cache. Reports the block's acquisition time over the processing
// time, and the processing time in read passes: one streamed read of the
// same block, as cold, in 16-byte vectors (SSE2: pmaddwd and paddd, four
// sums side by side; objdump shows the loop), the least any processing of
// it can cost.
#include "instrument/Adboard.h"
#include "instrument/Rotortiming.h"
#include "instrument/TimingEnvironment.h"
#include "platform/FakeBoardLibrary.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

struct Bench {
    TTimingEnvironment Env;
    TFakeBoardLibrary Fake;
    std::unique_ptr<TADBoard> Board;
    std::unique_ptr<RotorTiming> Timing;

    std::vector<uint16_t> Block; // the block as the board delivers it

    Bench(int rpm, int revolutions)
    {
        Env.BoardNames = {{TFakeBoardLibrary::FastADType, "Fast A/D"},
                          {TFakeBoardLibrary::CounterType, "Counter/timer"},
                          {TFakeBoardLibrary::DigitalType, "Digital I/O"}};
        Env.FunctionIds = {{"High_SpeedAD", 3}, {"Counter_Timer", 4}};
        Env.BoardFunctions = {{TFakeBoardLibrary::FastADType, 3}, {TFakeBoardLibrary::CounterType, 4}};
        Env.Settings.XformDiscriminator = 1500;
        Env.ActualRpm = rpm;
        Env.Revolutions = revolutions;
        Board = std::make_unique<TADBoard>(nullptr, &Fake, &Env);
        ADBoard = Board.get();
        Timing = std::make_unique<RotorTiming>(nullptr, &Env);
        TheRotorTiming = Timing.get();
        Board->StartADBoard();
        // The rate rotor timing settles on for this speed.
        Timing->RevolutionPeriod = 60.0 / rpm;
        Board->SetRate(100000);
        Timing->SetSampleRate(rpm);
        const double spr = Board->GetRate() * 60.0 / rpm;
        const int width = static_cast<int>(spr * 14 / 360);
        // The library buffer holds a steady stream; the fake scan leaves it as it is.
        uint16_t *s = Board->ADValues;
        for (int k = 0; k < TADBoard::BufferSamples / 4; ++k) {
            const double phase = std::fmod(k + 0.37 * spr, spr);
            s[4 * k] = static_cast<uint16_t>(
                phase < width ? 2047 + std::sin(phase / width * 2 * M_PI) * 2000 : 2047 + (unsigned(k) * 7919u) % 31u);
            s[4 * k + 1] = static_cast<uint16_t>(100 + (unsigned(k) * 104729u) % 61u + (std::fmod(phase, 45.0 * spr / 360) < spr / 180 ? 2000 : 0));
            s[4 * k + 2] = static_cast<uint16_t>(2000 + (unsigned(k) * 31u) % 60u);
            s[4 * k + 3] = static_cast<uint16_t>(2000 + (unsigned(k) * 17u) % 60u);
        }
        Block.assign(s, s + TADBoard::BufferSamples);
        Fake.Generator = [](uint16_t *, int32_t, int32_t &) {};
    }
    // The block's samples written again into the board's buffer and flushed
    // from every cache, so that no iteration finds them where the last one,
    // or the writing, left them.
    void FreshBlock(int samples)
    {
        const size_t bytes = std::min(size_t(samples), Block.size()) * sizeof(uint16_t);
        std::memcpy(Board->ADValues, Block.data(), bytes);
#if defined(__x86_64__) || defined(__i386__)
        const char *p = reinterpret_cast<const char *>(Board->ADValues);
        for (size_t at = 0; at < bytes; at += 64)
            _mm_clflush(p + at);
        _mm_mfence();
#endif
    }
    ~Bench()
    {
        TheRotorTiming = nullptr;
        ADBoard = nullptr;
    }
};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The floor: every sample of the block read once, front to back, 64 bytes (a
// cache line) a round in four vector loads, each summed into its own lanes.
[[gnu::noinline]] uint64_t ReadPass(const uint16_t *v, int count)
{
    uint64_t sum = 0;
    int i = 0;
#if defined(__SSE2__)
    const __m128i ones = _mm_set1_epi16(1);
    __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;
    for (; i + 32 <= count; i += 32) {
        const auto *p = reinterpret_cast<const __m128i *>(v + i);
        a = _mm_add_epi32(a, _mm_madd_epi16(_mm_loadu_si128(p), ones));
        b = _mm_add_epi32(b, _mm_madd_epi16(_mm_loadu_si128(p + 1), ones));
        c = _mm_add_epi32(c, _mm_madd_epi16(_mm_loadu_si128(p + 2), ones));
        d = _mm_add_epi32(d, _mm_madd_epi16(_mm_loadu_si128(p + 3), ones));
    }
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(lanes), _mm_add_epi32(_mm_add_epi32(a, b), _mm_add_epi32(c, d)));
    for (const int32_t lane : lanes)
        sum += static_cast<uint32_t>(lane);
#endif
    for (; i < count; ++i)
        sum += v[i];
    return sum;
}

void RotorTimingBlock(benchmark::State &state)
{
    const int rpm = static_cast<int>(state.range(0));
    const int revolutions = static_cast<int>(state.range(1));
    Bench b(rpm, revolutions);
    int accepted = 0, points = 0;
    double work = 0.0, reads = 0.0;
    for (auto _ : state) {
        // The floor: the block's samples read once, as cold as the processing finds them.
        const int count = static_cast<int>(4.0 * b.Board->GetRate() * (revolutions + 2) * 60.0 / rpm);
        const int limit = std::min(count, static_cast<int>(TADBoard::BufferSamples));
        b.FreshBlock(limit);
        const auto r0 = Clock::now();
        const uint64_t sum = ReadPass(b.Board->ADValues, limit);
        const auto r1 = Clock::now();
        benchmark::DoNotOptimize(sum);
        reads += Seconds(r0, r1);

        b.FreshBlock(limit);
        const auto t0 = Clock::now();
        accepted += b.Timing->MeasureSpeed();
        for (int cell = 0; cell < 8; ++cell)
            for (int channel = 0; channel < 3; ++channel) {
                int n = 0;
                double signal = 0, noise = 0;
                points += b.Timing->GetSignalAndNoise(n, signal, 0.0, 2, 1.0, 20.0 + 45.0 * cell + 12.0 * channel,
                                                      noise);
                benchmark::DoNotOptimize(signal);
            }
        const auto t1 = Clock::now();
        work += Seconds(t0, t1);
        state.SetIterationTime(Seconds(t0, t1));
    }
    if (accepted != state.iterations() || points != 24 * state.iterations())
        state.SkipWithError("a block gave no speed or no point");
    const double iterations = static_cast<double>(state.iterations());
    const double acquisition = static_cast<double>(b.Board->GetSamplesPerChannel() + 1) / b.Board->GetRate();
    const double processing = work / iterations;
    const double readPass = reads / iterations;
    state.SetLabel(QStringLiteral("block 4 x %1 samples, %2 averaged revolutions")
                       .arg(b.Board->GetSamplesPerChannel() + 1)
                       .arg(revolutions)
                       .toStdString());
    state.counters["samples_per_channel"] = b.Board->GetSamplesPerChannel() + 1;
    state.counters["revolutions"] = revolutions;
    state.counters["rate_per_channel_hz"] = b.Board->GetRate();
    state.counters["acquisition_ms"] = acquisition * 1000.0;
    state.counters["processing_us"] = processing * 1e6;
    state.counters["read_pass_us"] = readPass * 1e6;
    state.counters["acq_over_proc_ratio"] = acquisition / processing;
    state.counters["proc_in_read_passes"] = processing / readPass;
    state.counters["measured_rpm"] = b.Timing->Rpm;
}

} // namespace

BENCHMARK(RotorTimingBlock)
    ->ArgNames({"rpm", "revolutions"})
    ->ArgsProduct({{3000, 20000, 60000}, {5, 10}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
