/*
 * Drives the acquisition board against a fake board library: the search for boards with its fall
 * back to testing mode, the scan of a block and its split into four channels, and what is logged
 * when a call fails. A test first sets up Fake and E, because Create already searches the boards
 * and reads the range. SetRate and SetPeriod then give the block size, ForceAcquire fetches the
 * block, and GetChannelBuffer or GetChannelView hands out one channel. Fake keeps the calls made
 * and E the errors logged, and the tests check both.
 */
#include "TimingFixture.h"

TEST_F(TimingFixture, NoBoardMeansTestingModeAndNoDeviceIsTouched)
{
    // Starts as false, so the true found below can only come from the failed search.
    E.Settings.Testing = false;
    Create(false);
    EXPECT_EQ(Board->FindBoards(), -1);
    EXPECT_TRUE(E.Settings.Testing);
    EXPECT_EQ(E.TestingRow, 1);
    EXPECT_FALSE(E.Settings.HasADBoard);

    uint16_t *flo = Board->GetChannelBuffer(1);
    // ForceAcquire succeeds in testing mode without writing samples, so this value must still be
    // there afterwards.
    flo[10] = 1234;
    EXPECT_TRUE(Board->StartADBoard());
    EXPECT_TRUE(Board->SetupADMemory());
    EXPECT_EQ(Board->Count, 0);
    EXPECT_TRUE(Board->ForceAcquire());
    EXPECT_EQ(flo[10], 1234);
    EXPECT_TRUE(Board->StopADBoard());
    EXPECT_EQ(Board->GetCurrentValues(), "In test mode:  Acquire 0 samples at 5 MHz using +/-1 volts full scale.");
    EXPECT_TRUE(E.Errors.isEmpty());
    EXPECT_EQ(Board->GetChannelBuffer(4), nullptr);
    EXPECT_EQ(Board->GetChannelBuffer(-1), nullptr);
}

// The rate in the unit that fits it; none while no rate is set.
TEST_F(TimingFixture, CurrentValuesGiveTheRateInItsUnit)
{
    Create(false);
    const struct {
        int32_t Rate;
        const char *Text;
    } cases[] = {{175000, " samples at 175 kHz using"}, {5000000, " samples at 5 MHz using"},
                 {1250000, " samples at 1.25 MHz using"}, {800, " samples at 800 Hz using"},
                 {0, " samples using"}};
    for (const auto &c : cases) {
        Board->SetRate(c.Rate);
        EXPECT_TRUE(Board->GetCurrentValues().contains(QLatin1String(c.Text))) << qPrintable(Board->GetCurrentValues());
    }
}

// The map goes from board number to board type. The count is what FindBoards returns, one less
// than the known boards found: three give 2, none gives -1.
struct BoardScanCase {
    std::map<int, int> boards;
    bool testing;
    int counted;
};

class BoardScan : public TimingFixture, public ::testing::WithParamInterface<BoardScanCase>
{
};

// Three means exactly three: a fourth known board turns testing on again, and a board of unknown
// type is not counted, so Fast, Ctr and Unnamed give 1.
TEST_P(BoardScan, OnlyThreeKnownBoardsTurnTestingOff)
{
    Fake.Boards = GetParam().boards;
    Create(true);
    EXPECT_EQ(E.Settings.Testing, GetParam().testing);
    EXPECT_EQ(E.TestingRow, GetParam().testing ? 1 : 0);
    EXPECT_EQ(Board->FindBoards(), GetParam().counted);
}

constexpr int Fast = TFakeBoardLibrary::FastADType, Ctr = TFakeBoardLibrary::CounterType,
              Dio = TFakeBoardLibrary::DigitalType, Unnamed = 999;
INSTANTIATE_TEST_SUITE_P(Counts, BoardScan,
                         ::testing::Values(BoardScanCase{{}, true, -1}, BoardScanCase{{{0, Fast}, {1, Ctr}}, true, 1},
                                           BoardScanCase{{{0, Fast}, {1, Ctr}, {2, Dio}}, false, 2},
                                           BoardScanCase{{{0, Fast}, {1, Ctr}, {2, Dio}, {7, Dio}}, true, 3},
                                           BoardScanCase{{{0, Fast}, {1, Ctr}, {2, Unnamed}}, true, 1}),
                         [](const auto &info) {
                             // Names must differ within the suite. Two cases have three boards, so
                             // the known count is added: Boards3Known3 and Boards3Known2.
                             return "Boards" + std::to_string(info.param.boards.size()) + "Known" +
                                    std::to_string(info.param.counted + 1);
                         });

TEST_F(TimingFixture, FoundBoardsGiveTheBoardNumbersAndCentreTheCounterOutputs)
{
    // The numbers are neither consecutive nor in the order of the types, so each setting has to
    // follow the type found, not the position.
    Fake.Boards = {{4, Dio}, {5, Ctr}, {9, Fast}};
    Create(true);
    EXPECT_FALSE(E.Settings.Testing);
    EXPECT_EQ(E.Settings.ADBoard, 9);
    EXPECT_EQ(E.Settings.CTRBoard, 5);
    EXPECT_TRUE(E.Settings.HasADBoard);
    EXPECT_TRUE(E.Settings.HasCTRBoard);
    const QList<TFakeBoardLibrary::AnalogOutput> expected{{5, 0, 1, 2048}, {5, 1, 1, 2048}};
    EXPECT_EQ(Fake.AnalogOutputs, expected);
}

TEST_F(TimingFixture, BlockScanSplitsChannelsAndDropsTheLastGroup)
{
    E.IntensityRange = 2;
    Create(true);
    EXPECT_EQ(Board->Range, 2);
    ASSERT_TRUE(Board->StartADBoard());
    Board->SetRate(1000);
    // 1000 a second for one second on 4 channels. Sample k of channel c lies at 4 * k + c; of the
    // 1000 groups the last is dropped, so 999 remain and 998 is the last index.
    Board->SetPeriod(1.0); // 4000 samples
    Fake.Generator = [](uint16_t *s, int32_t count, int32_t &) {
        // Each sample holds its own index, so a value read back shows where in the block it came
        // from.
        for (int i = 0; i < count; ++i)
            s[i] = static_cast<uint16_t>(i);
    };
    ASSERT_TRUE(Board->ForceAcquire());
    EXPECT_EQ(Board->GetCount(), 4000);
    EXPECT_EQ(Board->GetSamplesPerChannel(), 999);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(Board->GetChannelBuffer(c)[0], c);
        EXPECT_EQ(Board->GetChannelBuffer(c)[998], 4 * 998 + c);
    }
    // The next block: a channel is split from it when first asked for, in any order.
    Fake.Generator = [](uint16_t *s, int32_t count, int32_t &) {
        // The offset tells this block from the first: a channel left over from the old split would
        // lack the 10000.
        for (int i = 0; i < count; ++i)
            s[i] = static_cast<uint16_t>(10000 + i);
    };
    ASSERT_TRUE(Board->ForceAcquire());
    // A view reads the block where it lies until the channel is split.
    EXPECT_EQ(Board->GetChannelView(2).Stride, 4);
    EXPECT_EQ(Board->GetChannelView(2)[998], 10000 + 4 * 998 + 2);
    for (int c : {3, 0, 2, 1})
        EXPECT_EQ(Board->GetChannelBuffer(c)[998], 10000 + 4 * 998 + c);
    // After the split the view moves to the channel's own buffer, where samples are adjacent, and
    // still gives 10000 + 3992 + 2 = 13994.
    EXPECT_EQ(Board->GetChannelView(2).Stride, 1);
    EXPECT_EQ(Board->GetChannelView(2)[998], 10000 + 4 * 998 + 2);
    EXPECT_EQ(Board->GetChannelView(4).Samples, nullptr);
    Fake.Scans.erase(Fake.Scans.begin() + 1, Fake.Scans.end());
    ASSERT_EQ(Fake.Scans.size(), 1);
    EXPECT_EQ(Fake.Scans[0].LowChan, 0);
    EXPECT_EQ(Fake.Scans[0].HighChan, 3);
    EXPECT_EQ(Fake.Scans[0].Range, 2);
    // The first scan stopped a background scan first, the second does not.
    EXPECT_EQ(Fake.Calls.count("StopBackground"), 1);
}

TEST_F(TimingFixture, AfterOneBoardErrorNothingMoreIsLoggedOrScanned)
{
    Create(true);
    ASSERT_TRUE(Board->StartADBoard());
    Fake.Failures["AnalogInScan"] = 7;
    EXPECT_FALSE(Board->ForceAcquire());
    ASSERT_EQ(E.Errors.size(), 1);
    EXPECT_EQ(E.Errors[0], "Critical interface error: ForceAcquire, cbAInScan Fake board error 7");
    Fake.Failures.clear();
    // The fault is gone, yet the board stays out of use: a further ForceAcquire fails without
    // reaching the library.
    const int scans = Fake.Calls.count("AnalogInScan");
    EXPECT_FALSE(Board->ForceAcquire());
    Board->SetAnalogOut(1, 0, 1, 100);
    // This output fails too, but the first error has already been logged, so the list stays at one
    // entry.
    Fake.Failures["AnalogOut"] = 3;
    Board->SetAnalogOut(1, 0, 1, 100);
    EXPECT_EQ(Fake.Calls.count("AnalogInScan"), scans);
    EXPECT_EQ(E.Errors.size(), 1);
    EXPECT_EQ(Fake.AnalogOutputs.last().Value, 100); // outputs still work
}

TEST_F(TimingFixture, OversizedBlockIsNeitherScannedNorSplit)
{
    Create(true);
    ASSERT_TRUE(Board->StartADBoard());
    Board->SetRate(10000000);
    Board->SetPeriod(0.2); // 8,000,000 samples
    // Planted before the attempt, to show that a refused block leaves the channel buffers alone.
    Board->GetChannelBuffer(0)[0] = 77;
    EXPECT_FALSE(Board->ForceAcquire());
    EXPECT_TRUE(Fake.Scans.isEmpty());
    EXPECT_EQ(Board->GetChannelBuffer(0)[0], 77);
}

TEST_F(TimingFixture, CurrentValuesSingleReadsAndDigitalPorts)
{
    Create(true);
    Board->SetRate(500000);
    Board->SetRange(1);
    EXPECT_EQ(Board->GetCurrentValues(), "Fake board Acquire 0 samples at 500 kHz using +/-5 volts full scale. Board is: idle.");
    Fake.Status = 1;
    Board->SetRange(4);
    EXPECT_TRUE(Board->GetCurrentValues().endsWith("+/-1 volts full scale. Board is: running."));

    Fake.AnalogInputs[{0, 2}] = 2560; // 0.25 V on the +/-1 V range
    EXPECT_EQ(Board->GetAnalogIn(0, 2, 4), 2560);
    // 2560 lies 512 above the centre value 2048, a quarter of the way to +1 V, hence 250 mV.
    EXPECT_FLOAT_EQ(Board->GetAnalogInMillivolts(0, 2, 4), 250.0f);
    Fake.BitInputs[{1, 10, 4}] = 1;
    EXPECT_EQ(Board->GetBit(1, 10, 4), 1);

    // Drops what Create has recorded, so that index 0 below is the first call of
    // ConfigureDIOPorts.
    Fake.Calls.clear();
    Fake.BitOutputs.clear();
    EXPECT_TRUE(Board->ConfigureDIOPorts(1));
    // Each port in one call: the auxiliary lines too.
    const QStringList expected{"ConfigurePort 1 1 1", "ConfigurePort 1 10 2", "ConfigurePort 1 11 2",
                               "ConfigurePort 1 12 1", "ConfigurePort 1 13 1"};
    EXPECT_EQ(Fake.Calls.mid(0, 5), expected);
    ASSERT_EQ(Fake.BitOutputs.size(), 16);
    // All 16 writes are counted, but only three are compared: bit 0 on port 1, and the two ends of
    // the group on port 10, bits 16 and 23.
    EXPECT_EQ(Fake.BitOutputs[0], (TFakeBoardLibrary::BitOutput{1, 1, 0, 0}));
    EXPECT_EQ(Fake.BitOutputs[8], (TFakeBoardLibrary::BitOutput{1, 10, 16, 0}));
    EXPECT_EQ(Fake.BitOutputs[15], (TFakeBoardLibrary::BitOutput{1, 10, 23, 0}));
}

TEST_F(TimingFixture, ZeroBlockSizeIsLoggedOnce)
{
    Create(true);
    Board->SetRate(0);
    EXPECT_FALSE(Board->SetupADMemory());
    EXPECT_FALSE(Board->SetupADMemory());
    // The whole list is compared, so the second failing call must not add its message again.
    EXPECT_EQ(E.Errors, QStringList{"Rate: 0 Period: 0.1 is zero! No data will be acquired"});
}

TEST_F(TimingFixture, RangeReadFailureIsLoggedAndKeepsTheRange)
{
    E.IntensityRangeFails = true;
    Create(false);
    // The read failed, so the board keeps the range it had before.
    EXPECT_EQ(Board->Range, 4);
    EXPECT_EQ(E.Errors, QStringList{"ADBoard::ReadDB() Range setting for Fluorescence system Intensity_Input"});
}

// A block taken again after an overrun is timed from its own start: the
// failed try's time is no sign of samples lost in the block that came.
TEST_F(TimingFixture, ARetriedBlockIsTimedWithoutTheFailedTry)
{
    Create(true);
    ASSERT_TRUE(Board->StartADBoard());
    Board->SetRate(100000);
    Board->SetPeriod(0.01);
    // A code listed here lets ForceAcquire try again, where another failure puts the board out of
    // use.
    Fake.TransientCodes = {31};
    int tries = 0;
    Fake.ScanStart = [&](int32_t) {
        // The first try takes 800 ms and fails, the second takes 12 ms and succeeds, so
        // ScanSeconds must be 0.012 and not 0.812.
        Clock.Clock.Advance(++tries == 1 ? 800 : 12);
        return tries == 1 ? 31 : 0;
    };
    ASSERT_TRUE(Board->ForceAcquire());
    EXPECT_EQ(tries, 2);
    EXPECT_DOUBLE_EQ(Board->ScanSeconds, 0.012);
    ASSERT_EQ(E.Errors.size(), 1);
    EXPECT_TRUE(E.Errors[0].endsWith("; the block is taken again")) << E.Errors[0].toStdString();
}

// A board that runs faster than asked spans the period in more samples; the
// block is held to what the channel buffers take.
TEST_F(TimingFixture, ABoardFasterThanAskedIsHeldToTheChannelBuffers)
{
    Create(true);
    ASSERT_TRUE(Board->StartADBoard());
    const int32_t asked = 1000000;
    const double period = TADBoard::ChannelSamples / double(asked); // just fits at the rate asked
    Board->SetRate(asked);
    Board->SetPeriod(period);
    Fake.RunsAt = [](int32_t rate) { return rate + rate / 5; };
    ASSERT_TRUE(Board->ForceAcquire());
    ASSERT_EQ(Fake.Scans.size(), 1);
    // Running a fifth faster would need 1.2 times ChannelSamples per channel. The scan stops at
    // one group more than the buffers hold, and as the last group is dropped, the rest just fits.
    EXPECT_EQ(Fake.Scans[0].Count, 4 * (TADBoard::ChannelSamples + 1));
    EXPECT_LE(Board->GetSamplesPerChannel(), TADBoard::ChannelSamples);
    // A board a little faster spans the period in the samples it runs.
    Fake.Scans.clear();
    Board->SetPeriod(0.1);
    // 1,010,000 a second for 0.1 s is 101,000 samples per channel, which fits and is not cut.
    Fake.RunsAt = [](int32_t rate) { return rate + rate / 100; };
    ASSERT_TRUE(Board->ForceAcquire());
    EXPECT_EQ(Fake.Scans[0].Count, 4 * 101000);
}
