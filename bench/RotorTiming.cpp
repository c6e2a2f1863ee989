// Rotor timing on one 4-channel block: the split, the speed measurement and
// the signal and noise of every channel's window of an 8-hole set-up, at the
// sample rates that rotor timing chooses. Reports acquisition time over
// processing time.
#include "instrument/Adboard.h"
#include "instrument/Rotortiming.h"
#include "instrument/TimingEnvironment.h"
#include "platform/FakeBoardLibrary.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <cmath>
#include <memory>

namespace {

struct Bench {
    TTimingEnvironment Env;
    TFakeBoardLibrary Fake;
    std::unique_ptr<TADBoard> Board;
    std::unique_ptr<RotorTiming> Timing;

    explicit Bench(int rpm)
    {
        Env.BoardNames = {{TFakeBoardLibrary::FastADType, "Fast A/D"},
                          {TFakeBoardLibrary::CounterType, "Counter/timer"},
                          {TFakeBoardLibrary::DigitalType, "Digital I/O"}};
        Env.FunctionIds = {{"High_SpeedAD", 3}, {"Counter_Timer", 4}};
        Env.BoardFunctions = {{TFakeBoardLibrary::FastADType, 3}, {TFakeBoardLibrary::CounterType, 4}};
        Env.Settings.XformDiscriminator = 1500;
        Env.ActualRpm = rpm;
        Env.Revolutions = 5;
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
        Fake.Generator = [](uint16_t *, int32_t, int32_t &) {};
    }
    ~Bench()
    {
        TheRotorTiming = nullptr;
        ADBoard = nullptr;
    }
};

void RotorTimingBlock(benchmark::State &state)
{
    const int rpm = static_cast<int>(state.range(0));
    Bench b(rpm);
    int accepted = 0, points = 0;
    for (auto _ : state) {
        accepted += b.Timing->MeasureSpeed();
        for (int cell = 0; cell < 8; ++cell)
            for (int channel = 0; channel < 3; ++channel) {
                int count = 0;
                double signal = 0, noise = 0;
                points += b.Timing->GetSignalAndNoise(count, signal, 0.0, 2, 1.0, 20.0 + 45.0 * cell + 12.0 * channel,
                                                      noise);
                benchmark::DoNotOptimize(signal);
            }
    }
    if (accepted != state.iterations() || points != 24 * state.iterations())
        state.SkipWithError("a block gave no speed or no point");
    const double acquisition = static_cast<double>(b.Board->GetSamplesPerChannel() + 1) / b.Board->GetRate();
    state.counters["rate_per_channel"] = b.Board->GetRate();
    state.counters["samples_per_channel"] = b.Board->GetSamplesPerChannel();
    state.counters["acquisition_ms"] = acquisition * 1000.0;
    state.counters["acq_over_proc"] =
        benchmark::Counter(acquisition, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["measured_rpm"] = b.Timing->Rpm;
}

} // namespace

BENCHMARK(RotorTimingBlock)->Arg(3000)->Arg(20000)->Arg(60000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
