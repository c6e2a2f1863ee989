// The fast board's block scans as rotor timing takes them: the counts it
// hands over, and the rate chosen for each speed at the rates the board runs.
#include "ComediLayerFixture.h"

#include "instrument/Rotortiming.h"

#include <cmath>

// Words the converter does not fill (bits above its 12) come as the top count.
TEST_F(ComediBoardLibrary, TwelveBitBlockSamplesStayWithinTheirCounts)
{
    OpenInstrument();
    Comedi.Device("/dev/comedi0")->Sample = [](unsigned channel, size_t scan) -> uint32_t {
        const uint32_t words[] = {uint32_t(scan % 4096), 4095, 4096, 0xffff};
        return words[channel];
    };
    const TBoardLibrary::Handle buffer = Layer.AllocateBuffer(4000);
    int32_t rate = 100000;
    ASSERT_EQ(Layer.AnalogInScan(0, 0, 3, 4000, rate, 4, buffer, 0), 0);
    const uint16_t *samples = Layer.LockBuffer(buffer);
    for (int scan = 0; scan < 1000; ++scan) {
        EXPECT_EQ(samples[4 * scan], scan % 4096);
        EXPECT_EQ(samples[4 * scan + 1], 4095);
        EXPECT_EQ(samples[4 * scan + 2], 4095);
        ASSERT_EQ(samples[4 * scan + 3], 4095) << "scan " << scan;
    }
}

// Speeds from 1,000 to 60,000 rpm, each held until the rate has settled
// (the rotor's period measured in whole samples at the rate the board ran):
// every one is sampled at 10,000 samples a revolution at the least, at a
// rate the board runs, in a block the channel buffers hold, with few
// revolutions averaged and with many.
TEST_F(ComediBoardLibrary, EverySpeedHasTenThousandSamplesARevolution)
{
    OpenInstrument();
    auto board = MakeBoard();
    ADBoard = board.get();
    RotorTiming timing(nullptr, &Env);
    QStringList few;
    for (int averages : {5, 60})
    for (int k = 0; k <= 228; ++k) {
        Env.Revolutions = averages;
        const int rpm = 1000 + 59000 * k / 228;
        Env.ActualRpm = rpm;
        board->SetRate(100000);
        timing.SetSampleRate(0);
        double perRevolution = 0;
        for (int block = 0; block < 6; ++block) {
            const int32_t runs = Layer.ScanRate(0, board->GetRate());
            board->SetRate(runs);
            timing.SamplesPerRevolution = int(std::lround(runs * 60.0 / rpm));
            timing.RevolutionPeriod = double(timing.SamplesPerRevolution) / runs;
            timing.SetSampleRate(rpm);
            perRevolution = Layer.ScanRate(0, board->GetRate()) * 60.0 / rpm;
            ASSERT_LE(board->GetRate() * board->GetPeriod(), 1000020.0);
        }
        if (perRevolution < 10000)
            few << QStringLiteral("%1 rpm, %2 revolutions: %3").arg(rpm).arg(averages).arg(perRevolution);
    }
    ADBoard = nullptr;
    EXPECT_TRUE(few.isEmpty()) << few.size() << " speeds: " << few.join(", ").toStdString();
    EXPECT_TRUE(Env.Errors.isEmpty()) << Env.Errors.join(" | ").toStdString();
}

struct TFewCase
{
    const char *Name;
    double Period; // of a revolution, s
    int Averages;
    int32_t Rate;
    const char *Says;
};

class ComediFewSamples : public ComediBoardLibrary, public ::testing::WithParamInterface<TFewCase>
{};

// Where the board's fastest rate or the block's size leaves fewer than 10,000
// samples a revolution, the rate is the best they allow and the log says so once.
TEST_P(ComediFewSamples, AreTheMostTheBoardAllowsAndAreLoggedOnce)
{
    OpenInstrument();
    auto board = MakeBoard();
    ADBoard = board.get();
    RotorTiming timing(nullptr, &Env);
    Env.Revolutions = GetParam().Averages;
    for (int block = 0; block < 3; ++block) {
        board->SetRate(100000);
        timing.RevolutionPeriod = GetParam().Period;
        timing.SetSampleRate(1000);
        EXPECT_EQ(board->GetRate(), GetParam().Rate);
    }
    ADBoard = nullptr;
    EXPECT_EQ(Env.Errors, QStringList{QString::fromUtf8(GetParam().Says)});
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ComediFewSamples,
    ::testing::Values(TFewCase{"AboveTheTopRate", 60.0 / 60200, 5, 10000000,
                               "RotorTiming, SetSampleRate: 9966 samples a revolution at 60200 rpm, fewer than 10000:"
                               " the board's fastest rate is 10000000 Hz"},
                      // 102 revolutions at 10,000 samples would be 1,020,000 samples.
                      TFewCase{"ABlockOfManyRevolutions", 0.06, 100, 163401,
                               "RotorTiming, SetSampleRate: 9804 samples a revolution at 1000 rpm, fewer than 10000:"
                               " a block of 102 revolutions holds at most 1000020 samples a channel"}),
    [](const auto &info) { return std::string(info.param.Name); });

struct TSilentFault
{
    const char *Name;
    int Blocks;            // the spoilt blocks in a row
    size_t LostScans;      // a hole in the stream, no error
    double Stretch;        // the stream drawn at another rate than the one reported
    double ExtraSeconds;   // a scan that took longer than its samples
    const char *Says;      // the start of what the log says of the block
};

class ComediSilentFault : public ComediBoardLibrary, public ::testing::WithParamInterface<TSilentFault>
{};

// A block that lost samples without an error at 40,000 rpm: its speed is
// not taken; the block is taken again with one line in the log, and a second
// in a row is a critical interface error that stops the block scans.
TEST_P(ComediSilentFault, IsTakenAgainOnceAndThenLatchesTheBoard)
{
    OpenInstrument();
    TFakeDevice &fast = *Comedi.Device("/dev/comedi0");
    const int rpm = 40000;
    fast.Sample = [&fast](unsigned channel, size_t scan) -> uint32_t {
        if (channel != 0)
            return 2047;
        const double spacing = 1e9 / fast.RunScanNs * 60.0 / rpm;
        const double phase = std::fmod(scan + 0.5, spacing);
        const int width = std::max(8, int(spacing * 14 / 360));
        return phase < width ? uint32_t(2047 + 2000 * std::sin(phase / width * 2 * M_PI)) : 2047;
    };
    Env.Settings.XformDiscriminator = 1500;
    Env.ActualRpm = rpm;
    auto board = MakeBoard();
    ADBoard = board.get();
    RotorTiming timing(nullptr, &Env);
    ASSERT_TRUE(board->StartADBoard());
    timing.SetSampleRate(0);
    for (int block = 0; block < 3; ++block)
        ASSERT_TRUE(timing.MeasureSpeed()) << "block " << block;
    ASSERT_NEAR(timing.Rpm, rpm, 40);
    ASSERT_TRUE(Env.Errors.isEmpty()) << Env.Errors.join(" | ").toStdString();

    const TSilentFault &fault = GetParam();
    fast.FaultyCommands = fault.Blocks;
    fast.LostAt = 20000;
    fast.LostScans = fault.LostScans;
    fast.Stretch = fault.Stretch;
    fast.ExtraSeconds = fault.ExtraSeconds;
    timing.Rpm = 1234; // what the spoilt blocks must not change
    Comedi.Calls.clear();
    const bool taken = timing.MeasureSpeed();
    EXPECT_EQ(taken, fault.Blocks == 1);
    EXPECT_EQ(Comedi.CallsOf("comedi_command").size(), 2);
    const QString said = "RotorTiming, GetRpm: the block is not plausible (" + QString::fromUtf8(fault.Says);
    ASSERT_EQ(Env.Errors.size(), fault.Blocks) << Env.Errors.join(" | ").toStdString();
    EXPECT_TRUE(Env.Errors[0].startsWith(said)) << Env.Errors[0].toStdString();
    EXPECT_TRUE(Env.Errors[0].endsWith("; it is taken again")) << Env.Errors[0].toStdString();
    if (taken) {
        EXPECT_NEAR(timing.Rpm, rpm, 40);
        EXPECT_FALSE(board->ErrorReported);
    } else {
        EXPECT_EQ(timing.Rpm, 1234);
        EXPECT_TRUE(Env.Errors[1].startsWith("Critical interface error: RotorTiming, GetRpm: two blocks in a row are"
                                             " not plausible (" + QString::fromUtf8(fault.Says)))
            << Env.Errors[1].toStdString();
        EXPECT_TRUE(board->ErrorReported);
        // The block scans have stopped.
        Comedi.Calls.clear();
        EXPECT_FALSE(timing.MeasureSpeed());
        EXPECT_TRUE(Comedi.CallsOf("comedi_command").isEmpty());
    }
    ADBoard = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ComediSilentFault,
    ::testing::Values(TSilentFault{"AHole", 1, 3000, 1.0, 0.0, "pulses "},
                      TSilentFault{"HolesInARow", 2, 3000, 1.0, 0.0, "pulses "},
                      // A hundred whole revolutions lost keep the pulses' spacing: the time shows them.
                      TSilentFault{"AHoleOfWholeRevolutions", 1, 1200000, 1.0, 0.0, "the scan of "},
                      TSilentFault{"ScansAtAnotherRate", 2, 0, 2.0, 0.0, "the pulses lie "},
                      TSilentFault{"AScanThatTookLongerThanItsSamples", 1, 0, 1.0, 0.5, "the scan of "}),
    [](const auto &info) { return std::string(info.param.Name); });
