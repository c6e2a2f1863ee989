/*
 * Checks the rotor timing against synthetic pulse blocks: speed from pulse spacing, choice of
 * sample rate, pulse search, angular window statistics and the regularity check. The fixture
 * supplies the environment E, the board and the timing object. Tests set the environment, call
 * Create, then either deliver samples through the board and measure, or fill the timing's fields
 * and channel buffers directly. Create(true) leaves testing mode off and Create(false) turns it
 * on, as the assertions on Settings.Testing show.
 */
#include "TimingFixture.h"

namespace {
// One row of pulse spacing and expected result. previousRpm is put into Rpm beforehand, which
// shows whether a failure clears the old speed or keeps it; a negative samplesPerRevolution leaves
// that value unchecked.
struct SpeedCase {
    const char *name;
    int rate;
    double spacing;
    int pulses;
    int averages;
    int previousRpm;
    bool valid;
    int rpm;
    int samplesPerRevolution;
};
}

class SpeedMeasurement : public TimingFixture, public ::testing::WithParamInterface<SpeedCase>
{
};

// Blocks of Hall-sensor pulses from the fake board, measured outside testing mode.
TEST_P(SpeedMeasurement, FromPulseSpacing)
{
    const SpeedCase &c = GetParam();
    E.Revolutions = c.averages;
    E.Settings.XformDiscriminator = 1500;
    E.ActualRpm = 3000;
    Create(true);
    ASSERT_FALSE(E.Settings.Testing);
    ASSERT_TRUE(Board->StartADBoard());
    Timing->Rpm = c.previousRpm;
    // A pulse is 14 degrees wide: 972 samples at a spacing of 25,000.
    const int width = static_cast<int>(c.spacing * 14 / 360);
    // The block holds the pulses and then baseline up to averages + 2 revolutions.
    const int perChannel = static_cast<int>(c.spacing * (c.averages + 2));
    // Starting at 0.3 of a revolution, seven pulses end near 6.34 of the 7 revolutions delivered
    // for 5 averages, so the last one fits whole.
    const double first = c.spacing * 0.3;
    Deliver(c.rate, perChannel, [&](int ch, int k) -> uint16_t {
        if (ch != 0 || k > first + (c.pulses - 1) * c.spacing + width)
            return 2047;
        return PulseSample(k, first, c.spacing, width);
    });
    EXPECT_EQ(Timing->MeasureSpeed(), c.valid);
    EXPECT_EQ(Timing->Rpm, c.rpm);
    if (c.samplesPerRevolution >= 0) {
        EXPECT_EQ(Timing->SamplesPerRevolution, c.samplesPerRevolution);
    }
    EXPECT_FALSE(Timing->Busy);
}

// The speed is rate * 60 / spacing, cut to an integer: 1,000,000 * 60 / 20,001 = 2999.85 gives
// 2999. Five averages need six pulses, and with five the speed drops to 0. Above the top speed,
// 9,966 samples would mean 60,204 rpm: the measurement is refused and the old Rpm stays, though
// the samples per revolution are still updated.
INSTANTIATE_TEST_SUITE_P(
    Table, SpeedMeasurement,
    ::testing::Values(SpeedCase{"Rpm1920", 800000, 25000, 7, 5, 0, true, 1920, 25000},
                      SpeedCase{"Truncated", 1000000, 20001, 7, 5, 0, true, 2999, 20001},
                      SpeedCase{"SixPulsesEnough", 500000, 10000, 6, 5, 0, true, 3000, 10000},
                      SpeedCase{"FivePulsesTooFew", 500000, 10000, 5, 5, 1234, false, 0, 0},
                      SpeedCase{"AboveTopSpeed", 10000000, 9966, 7, 5, 1234, false, 1234, 9966},
                      SpeedCase{"TopSpeed", 10000000, 9967, 7, 5, 0, true, 60198, 9967}),
    [](const auto &info) { return std::string(info.param.name); });

// One revolution is 25,000 / 800,000 = 0.03125 s, and the board's period covers seven of them. The
// unchanged rate shows that an accepted speed does not restart the rate search.
TEST_F(TimingFixture, AcceptedSpeedKeepsTheRateWhileTheDriveTurns)
{
    E.Settings.XformDiscriminator = 1500;
    E.ActualRpm = 1900;
    Create(true);
    ASSERT_TRUE(Board->StartADBoard());
    Deliver(800000, 175000, [](int ch, int k) -> uint16_t { return ch == 0 ? PulseSample(k, 4000, 25000, 972) : 2047; });
    ASSERT_TRUE(Timing->MeasureSpeed());
    EXPECT_DOUBLE_EQ(Timing->RevolutionPeriod, 0.03125);
    EXPECT_EQ(Timing->LastGoodRpm, 1920);
    EXPECT_EQ(Board->GetRate(), 800000);
    EXPECT_DOUBLE_EQ(Board->GetPeriod(), 7 * 0.03125);
}

TEST_F(TimingFixture, FailedSearchResetsTheRateForTheNextBlock)
{
    Create(true);
    ASSERT_TRUE(Board->StartADBoard());
    Timing->Rpm = 5000;
    Timing->LastGoodRpm = 5000;
    Deliver(800000, 175000, [](int, int) -> uint16_t { return 2047; });
    EXPECT_FALSE(Timing->MeasureSpeed());
    EXPECT_EQ(Timing->Rpm, 0);
    EXPECT_EQ(Timing->LastGoodRpm, 5000);
    EXPECT_DOUBLE_EQ(Timing->RevolutionPeriod, 0.05);
    // 100,000 samples per second steps up to 300,000 (15,000 per revolution of 0.05 s).
    EXPECT_EQ(Board->GetRate(), 300000);
}

// The revolution period in seconds, the averages and the board's rate beforehand, with the rate
// expected afterwards.
struct RateCase {
    double period;
    int averages;
    int boardRate;
    int rate;
};

class SampleRate : public TimingFixture, public ::testing::WithParamInterface<RateCase>
{
};

TEST_P(SampleRate, LandsInTheBandAndWithinTheBuffers)
{
    E.Revolutions = GetParam().averages;
    Create(false);
    Timing->RevolutionPeriod = GetParam().period;
    Board->SetRate(GetParam().boardRate);
    Timing->SetSampleRate(1000);
    EXPECT_EQ(Board->GetRate(), GetParam().rate);
    EXPECT_LE(Board->GetRate() * Board->GetPeriod(), 1000020.0);
}

// Times the period, the rates give about 10,000 to 12,500 samples per revolution, except in the
// last row. There 102 revolutions of 20 s at 500 would need 1,020,000 samples, over the limit,
// while 490 needs 999,600.
INSTANTIATE_TEST_SUITE_P(Table, SampleRate,
                         ::testing::Values(RateCase{0.025, 5, 100000, 500000},   // 12,500 per revolution
                                           RateCase{0.001, 5, 100000, 10000000}, // 60,000 rpm: the top rate
                                           RateCase{0.003, 5, 100000, 3500000},
                                           RateCase{1.0, 10, 100000, 10000},     // steps cycle: the slowest rate in the band
                                           RateCase{20.0, 10, 100000, 500},
                                           RateCase{20.0, 100, 100000, 490}),    // the block limit holds
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // period is written in whole milliseconds. The averages keep the two
                             // 20 s rows apart, as names must be unique.
                             return "Period" + std::to_string(int(info.param.period * 1000)) + "msAverages" +
                                    std::to_string(info.param.averages);
                         });

// All samples but the first lie off the baseline, so a search with a window of no width would find
// the same start again without moving on. Both search modes have to return.
TEST_F(TimingFixture, TinyBlockEndsTheSearchWithoutPulses)
{
    Create(false);
    std::vector<uint16_t> samples(100, 4000);
    samples[0] = 2047;
    Timing->SamplesPerChannel = 100; // a pulse window of 0
    EXPECT_EQ(Timing->FindPulses(samples.data()), 0);
    E.Settings.UseTTLRtp = true;
    EXPECT_EQ(Timing->FindPulses(samples.data()), 0);
}

TEST_F(TimingFixture, PeakOnTheWindowEdgeIsNotCounted)
{
    Create(false);
    // By the arithmetic in PresentTiming the windows are then 1,600 samples long and nine fit into
    // the raised half. One average needs only two pulses, so the zero does not come from a lack of
    // windows.
    E.Revolutions = 1;
    // Steps that stay up: the largest sample lies on the last sample of every window.
    std::vector<uint16_t> samples(30000, 2047);
    for (int i = 15000; i < 30000; ++i)
        samples[i] = 4000;
    Timing->SamplesPerChannel = 30000;
    EXPECT_EQ(Timing->FindPulses(samples.data()), 0);
}

// Seven pulses of 80 samples, 10,000 apart. Either edge is reported as the last sample before the
// change: 3079 for the fall, 2999 for the rise.
TEST_F(TimingFixture, TtlEdgesAreFound)
{
    E.Settings.UseTTLRtp = true;
    Create(false);
    std::vector<uint16_t> samples(70000, 2047);
    for (int p = 0; p < 7; ++p)
        for (int i = 0; i < 80; ++i)
            samples[3000 + p * 10000 + i] = 4095;
    std::vector<int> trace(70000);
    Timing->SamplesPerChannel = 70000;
    ASSERT_EQ(Timing->FindPulses(samples.data(), trace.data()), 7);
    EXPECT_EQ(Timing->SamplesPerRevolution, 10000);
    EXPECT_EQ(Timing->PulsePositions[0], 3079); // the last high sample before the fall
    EXPECT_EQ(trace[3079], 4090);
    E.Settings.UsePlusEdgeRtp = true;
    ASSERT_EQ(Timing->FindPulses(samples.data()), 7);
    EXPECT_EQ(Timing->PulsePositions[0], 2999);
}

// An angular window over the revolutions of a block: per position the mean
// over revolutions; the signal is the mean of those and the noise their spread.
class AngularWindow : public TimingFixture
{
protected:
    // Five revolutions are filled but only three are averaged, so a result that included the later
    // ones would show in the means. The data goes into channel buffer 1, which the calls below
    // read as type 2.
    void SetUp() override
    {
        E.Revolutions = 3;
        Create(false);
        Timing->Rpm = 6000;
        Timing->Rate = 1000000;
        Timing->SamplesPerChannel = 50000;
        Timing->SamplesPerRevolution = 3600; // 10 samples per degree
        Timing->PulseCount = 5;
        for (int i = 0; i < 5; ++i)
            Timing->PulsePositions[i] = 100 + 3600 * i;
        Board->SetSamplesPerChannel(50000);
        uint16_t *flo = Board->GetChannelBuffer(1);
        std::fill_n(flo, 50000, 0);
        // At 90 degrees, 1 degree wide: revolution r reads 100 + 10 r + j at position j.
        for (int r = 0; r < 5; ++r)
            for (int j = 0; j < 10; ++j)
                flo[100 + 3600 * r + 900 + j] = static_cast<uint16_t>(100 + 10 * r + j);
    }
};

TEST_F(AngularWindow, SignalAndNoiseOverRevolutions)
{
    int count = 0;
    double signal = 0, noise = 0;
    ASSERT_TRUE(Timing->GetSignalAndNoise(count, signal, 0.0, 2, 1.0, 90.0, noise));
    EXPECT_EQ(count, 30); // 3 revolutions of 10 samples
    // Position means 110 + j over revolutions 0..2; their mean 114.5, spread sqrt(8.25).
    EXPECT_DOUBLE_EQ(signal, 114.5);
    // The positions run over ten consecutive values, whose population variance is (100 - 1) / 12 =
    // 8.25.
    EXPECT_DOUBLE_EQ(noise, std::sqrt(8.25));
    EXPECT_DOUBLE_EQ(Timing->AngleMeans[0], 110.0);
    // Position 0 reads 100, 110 and 120; the squared deviations add up to 200, divided by 3 and
    // not by 2.
    EXPECT_DOUBLE_EQ(Timing->AngleStdDevs[0], std::sqrt(200.0 / 3.0));
}

// 0.01 degrees is a tenth of a sample and would round to none. The samples are stored one
// revolution after another, so with one per window index 2 is the third revolution: 100 + 10 * 2.
TEST_F(AngularWindow, WidthBelowOneSampleUsesOne)
{
    int revs = 0, w = 0;
    ASSERT_TRUE(Timing->GetAverageIntensityArray(revs, w, 0.0, 2, 0.01, 90.0, Timing->WindowSamples.data()));
    EXPECT_EQ(w, 1);
    EXPECT_EQ(revs, 3);
    EXPECT_DOUBLE_EQ(Timing->WindowSamples[2], 120.0);
}

TEST_F(AngularWindow, SpeedFactorMovesTheWindowAndKeepsRevolutionsWhole)
{
    // 1.5 degrees per 1,000 rpm at 6,000 rpm: 9 degrees later.
    int count = 0;
    double signal = 0, noise = 0;
    ASSERT_TRUE(Timing->GetSignalAndNoise(count, signal, 1.5, 2, 1.0, 81.0, noise));
    EXPECT_DOUBLE_EQ(signal, 114.5);
    // Earlier than the block start: the first revolution is left out whole.
    Timing->PulsePositions[0] = 50;
    int revs = 0, w = 0;
    // The factor of -10 moves the window 60 degrees, or 600 samples, earlier: 50 + 10 - 600 is
    // negative, while the second pulse gives 3700 + 10 - 600 = 3110. Three of the remaining four
    // revolutions are still found.
    ASSERT_TRUE(Timing->GetAverageIntensityArray(revs, w, -10.0, 2, 1.0, 1.0, Timing->WindowSamples.data()));
    EXPECT_EQ(revs, 3);
    EXPECT_EQ(w, 10);
}

TEST_F(AngularWindow, NoRevolutionGivesNoPoint)
{
    int count = 0;
    double signal = 0, noise = 0;
    ASSERT_TRUE(Timing->GetSignalAndNoise(count, signal, 0.0, 2, 1.0, 90.0, noise));
    Timing->PulseCount = 0; // a failed block after a good one
    // A marker that no real result gives: it must survive the failed call, while count is set to
    // 0.
    signal = -1;
    EXPECT_FALSE(Timing->GetSignalAndNoise(count, signal, 0.0, 2, 1.0, 90.0, noise));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(signal, -1);
    // Compared before the type 3 call, so the list holds the message of the failed block alone.
    EXPECT_EQ(E.Errors, QStringList{"RotorTiming, MeanAndStdDev, GetAverageIntensityArray"});
    EXPECT_FALSE(Timing->GetSignalAndNoise(count, signal, 0.0, 3, 1.0, 90.0, noise)); // no channel for type 3
}

TEST_F(TimingFixture, SpeedComparisons)
{
    Create(false);
    Timing->LastGoodRpm = 9900;
    EXPECT_TRUE(Timing->NearRpm(10000, 100));
    Timing->LastGoodRpm = 9899;
    EXPECT_FALSE(Timing->NearRpm(10000, 100));
    // LastGoodRpm is still 9899, and 9899 - 9999 matches the -100 expected below. One rpm more
    // takes the gap to 101 and AtSpeed turns false, so a gap of exactly 100 still counts.
    Timing->Rpm = 9999;
    EXPECT_TRUE(Timing->AtSpeed());
    EXPECT_EQ(Timing->RpmDifference(), -100);
    Timing->Rpm = 10000;
    EXPECT_FALSE(Timing->AtSpeed());
}

TEST_F(TimingFixture, InTestingModeIrregularPulsesFailTheCheck)
{
    Create(false);
    ASSERT_TRUE(E.Settings.Testing);
    const int n = 70000;
    uint16_t *s = Board->GetChannelBuffer(0);
    // The spacings are 10,000 except for 13,000 and 7,000 in the middle. They average exactly
    // 10,000, so the speed alone looks right and only the single spacings give the jitter away.
    const int starts[] = {2000, 12000, 22000, 35000, 42000, 52000, 62000};
    for (int k = 0; k < n; ++k)
        s[k] = 2047;
    // One full sine per pulse puts a maximum and a minimum on either side of the baseline, each
    // 2,000 away and so beyond the discriminator of 1,500.
    for (int start : starts)
        for (int i = 0; i < 388; ++i)
            s[start + i] = static_cast<uint16_t>(2047 + std::sin(i / 388.0 * 2 * M_PI) * 2000);
    Board->SetSamplesPerChannel(n);
    E.Settings.XformDiscriminator = 1500;

    Timing->LastGoodRpm = 0; // no check before a first accepted speed
    EXPECT_NE(Timing->CheckTiming(), nullptr);
    Timing->LastGoodRpm = 3000;
    EXPECT_EQ(Timing->CheckTiming(), nullptr);
    EXPECT_TRUE(E.Notices.contains("Warning: Jitter detected in Peak array values: CheckPeaks return false"));
}

// The first block after the start is sized for 1,200 rpm: at full speed its
// search window spans several revolutions, and every pulse must still count.
TEST_F(TimingFixture, TheFirstBlockAfterTheStartReadsTheTrueSpeed)
{
    E.Settings.XformDiscriminator = 1500;
    Create(true);
    ASSERT_TRUE(Board->StartADBoard());
    // The speeds run on the same timing object without a reset, so 40,000 and 3,000 rpm each begin
    // with what the speed before them left behind.
    for (int rpm : {50000, 40000, 3000}) {
        E.ActualRpm = rpm;
        // Captured by value, because the stored generator outlives the loop variable.
        Fake.Generator = [rpm](uint16_t *s, int32_t count, int32_t &rate) {
            // The spacing follows the rate the board asks for, so the simulated speed holds when
            // the rate changes: at 300,000 samples per second, 50,000 rpm gives 360 samples.
            const double spacing = rate * 60.0 / rpm;
            // The four channels are interleaved, so every fourth value belongs to channel 0 at
            // sample i / 4. The pulse is kept at least 8 samples wide, which matters below a
            // spacing of about 206.
            for (int32_t i = 0; i < count; ++i)
                s[i] = i % 4 == 0 ? PulseSample(i / 4, 10.3, spacing, std::max(8, int(spacing * 14 / 360))) : 2047;
        };
        Timing->SetSampleRate(0);
        // The second block is measured after the first has updated the timing, so both the first
        // reading and the settled one must be within 0.1 percent.
        for (int block = 0; block < 2; ++block) {
            EXPECT_TRUE(Timing->MeasureSpeed());
            EXPECT_NEAR(Timing->Rpm, rpm, rpm * 0.001) << rpm << " rpm, block " << block;
        }
    }
}
