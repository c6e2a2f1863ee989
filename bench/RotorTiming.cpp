// Rotor timing on one 4-channel block: the speed measurement (the board's
// scan call, the pulse search and its smoothing, wherever they read the
// timing channel from) and the signal and noise of the 24 windows of an 8-hole
// set-up, at the sample rates that rotor timing chooses, for 5 and 10
// averaged revolutions.
// Before each iteration the block is written afresh into the board's buffer
// and flushed from the caches, as the board's transfer leaves it: in memory,
// not in the cache. Reports the block's acquisition time over the processing
// time, and the processing time in read passes: one streamed read of the
// same block, as cold, the least any processing of it can cost. The read pass
// is the fastest of several ways of reading (16-byte SSE2 vectors, 32-byte AVX2
// and 64-byte AVX-512 vectors where the processor has them, one to four lines
// a round, with and without a prefetch ahead; `fastest_read_pass_way` names it
// by its place in that list, and `sse2_read_pass_us` gives the SSE2 loop's own
// time).
// `speed_us` is the speed measurement's part of the processing.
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

// The floor: every sample of the block read once, front to back, as fast as
// this processor can read a cold block. Several ways of reading are timed and
// the fastest is the floor, so that the processing is held against the best
// read there is, not against one loop that may leave the memory idle.
uint64_t Tail(const uint16_t *v, int i, int count, uint64_t sum)
{
    for (; i < count; ++i)
        sum += v[i];
    return sum;
}

// 64 bytes (a cache line) a round in four 128-bit loads, each summed into its own lanes.
[[gnu::noinline]] uint64_t ReadPassSse2(const uint16_t *v, int count)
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
    return Tail(v, i, count, sum);
}

#if defined(__x86_64__) || defined(__i386__)
// Lines a round in 256-bit loads, two to a line, with a prefetch that many
// bytes ahead (0: the hardware's own prefetch only).
template <int Lines, int Ahead>
[[gnu::noinline, gnu::target("avx2")]] uint64_t ReadPassAvx2(const uint16_t *v, int count)
{
    constexpr int Loads = 2 * Lines;
    const __m256i ones = _mm256_set1_epi16(1);
    __m256i acc[Loads];
    for (__m256i &a : acc)
        a = _mm256_setzero_si256();
    int i = 0;
    for (; i + 16 * Loads <= count; i += 16 * Loads) {
        const auto *p = reinterpret_cast<const __m256i *>(v + i);
        if constexpr (Ahead > 0)
            for (int line = 0; line < Lines; ++line)
                _mm_prefetch(reinterpret_cast<const char *>(p) + Ahead + 64 * line, _MM_HINT_T0);
        for (int k = 0; k < Loads; ++k)
            acc[k] = _mm256_add_epi32(acc[k], _mm256_madd_epi16(_mm256_loadu_si256(p + k), ones));
    }
    __m256i all = acc[0];
    for (int k = 1; k < Loads; ++k)
        all = _mm256_add_epi32(all, acc[k]);
    alignas(32) int32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(lanes), all);
    uint64_t sum = 0;
    for (const int32_t lane : lanes)
        sum += static_cast<uint32_t>(lane);
    return Tail(v, i, count, sum);
}
#endif

// Lines a round in 512-bit loads, one to a line, with a prefetch that many
// bytes ahead (0: the hardware's own prefetch only).
template <int Lines, int Ahead>
[[gnu::noinline, gnu::target("avx512f,avx512bw")]] uint64_t ReadPassAvx512(const uint16_t *v, int count)
{
    const __m512i ones = _mm512_set1_epi16(1);
    __m512i acc[Lines];
    for (__m512i &a : acc)
        a = _mm512_setzero_si512();
    int i = 0;
    for (; i + 32 * Lines <= count; i += 32 * Lines) {
        const auto *p = reinterpret_cast<const __m512i *>(v + i);
        if constexpr (Ahead > 0)
            for (int line = 0; line < Lines; ++line)
                _mm_prefetch(reinterpret_cast<const char *>(p) + Ahead + 64 * line, _MM_HINT_T0);
        for (int k = 0; k < Lines; ++k)
            acc[k] = _mm512_add_epi32(acc[k], _mm512_madd_epi16(_mm512_loadu_si512(p + k), ones));
    }
    __m512i all = acc[0];
    for (int k = 1; k < Lines; ++k)
        all = _mm512_add_epi32(all, acc[k]);
    alignas(64) int32_t lanes[16];
    _mm512_store_si512(lanes, all);
    uint64_t sum = 0;
    for (const int32_t lane : lanes)
        sum += static_cast<uint32_t>(lane);
    return Tail(v, i, count, sum);
}

using TReadPass = uint64_t (*)(const uint16_t *, int);

std::vector<TReadPass> ReadPasses()
{
    std::vector<TReadPass> passes{ReadPassSse2};
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2"))
        passes.insert(passes.end(), {ReadPassAvx2<1, 0>, ReadPassAvx2<2, 0>, ReadPassAvx2<4, 0>, ReadPassAvx2<2, 512>,
                                     ReadPassAvx2<2, 1024>, ReadPassAvx2<4, 2048>});
    if (__builtin_cpu_supports("avx512bw"))
        passes.insert(passes.end(), {ReadPassAvx512<1, 0>, ReadPassAvx512<2, 0>, ReadPassAvx512<4, 0>,
                                     ReadPassAvx512<2, 512>, ReadPassAvx512<4, 1024>, ReadPassAvx512<4, 2048>});
#endif
    return passes;
}

void RotorTimingBlock(benchmark::State &state)
{
    const int rpm = static_cast<int>(state.range(0));
    const int revolutions = static_cast<int>(state.range(1));
    // The pulse search's windows smoothed by blocks (where the processor has
    // 512-bit registers), or point by point.
    const bool blocked = RotorTiming::BlockSmoothing;
    RotorTiming::BlockSmoothing = blocked && state.range(2) != 0;
    Bench b(rpm, revolutions);
    int accepted = 0, points = 0;
    double work = 0.0, speed = 0.0;
    const std::vector<TReadPass> passes = ReadPasses();
    std::vector<double> reads(passes.size(), 0.0);
    uint64_t expected = 0;
    for (auto _ : state) {
        // The floor: the block's samples read once, as cold as the processing
        // finds them, in each way; every way must give the same sum.
        const int count = static_cast<int>(4.0 * b.Board->GetRate() * (revolutions + 2) * 60.0 / rpm);
        const int limit = std::min(count, static_cast<int>(TADBoard::BufferSamples));
        for (size_t k = 0; k < passes.size(); ++k) {
            b.FreshBlock(limit);
            const auto r0 = Clock::now();
            const uint64_t sum = passes[k](b.Board->ADValues, limit);
            const auto r1 = Clock::now();
            benchmark::DoNotOptimize(sum);
            if (k == 0)
                expected = sum;
            else if (sum != expected)
                state.SkipWithError("the ways of reading the block disagree");
            reads[k] += Seconds(r0, r1);
        }

        b.FreshBlock(limit);
        const auto t0 = Clock::now();
        accepted += b.Timing->MeasureSpeed();
        const auto ts = Clock::now();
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
        speed += Seconds(t0, ts);
        state.SetIterationTime(Seconds(t0, t1));
    }
    if (accepted != state.iterations() || points != 24 * state.iterations())
        state.SkipWithError("a block gave no speed or no point");
    const double iterations = static_cast<double>(state.iterations());
    const double acquisition = static_cast<double>(b.Board->GetSamplesPerChannel() + 1) / b.Board->GetRate();
    const double processing = work / iterations;
    const double readPass = *std::min_element(reads.begin(), reads.end()) / iterations;
    const double sse2Pass = reads[0] / iterations;
    state.SetLabel(QStringLiteral("block 4 x %1 samples, %2 averaged revolutions")
                       .arg(b.Board->GetSamplesPerChannel() + 1)
                       .arg(revolutions)
                       .toStdString());
    state.counters["samples_per_channel"] = b.Board->GetSamplesPerChannel() + 1;
    state.counters["revolutions"] = revolutions;
    state.counters["rate_per_channel_hz"] = b.Board->GetRate();
    state.counters["acquisition_ms"] = acquisition * 1000.0;
    state.counters["processing_us"] = processing * 1e6;
    state.counters["speed_us"] = speed / iterations * 1e6;
    state.counters["read_pass_us"] = readPass * 1e6;
    state.counters["read_pass_ways"] = static_cast<double>(passes.size());
    state.counters["sse2_read_pass_us"] = sse2Pass * 1e6;
    state.counters["fastest_read_pass_way"] =
        static_cast<double>(std::min_element(reads.begin(), reads.end()) - reads.begin());
    state.counters["acq_over_proc_ratio"] = acquisition / processing;
    state.counters["proc_in_read_passes"] = processing / readPass;
    state.counters["measured_rpm"] = b.Timing->Rpm;
    state.counters["blocked_smoothing"] = RotorTiming::BlockSmoothing;
    RotorTiming::BlockSmoothing = blocked;
}

} // namespace

BENCHMARK(RotorTimingBlock)
    ->ArgNames({"rpm", "revolutions", "blocked"})
    ->ArgsProduct({{3000, 20000, 60000}, {5, 10}, {1, 0}})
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
