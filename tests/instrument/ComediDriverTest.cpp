// The stand-in for Comedi as strict as its drivers: each command test stage
// returns what the driver's returns and adjusts what it adjusts, libcomedi's
// generic timed command runs the test inside, a read is what comedi_read
// gives; and the layer's block scans on it at the rate the driver runs.
#include "ComediFake.h"

#include "platform/ComediBoardLibrary.h"

#include <gtest/gtest.h>

namespace {

struct TStageCase
{
    const char *Name;
    TFakeDevice::TDriver Driver;
    unsigned Start, ScanBegin, ScanBeginArg, Convert, ConvertArg, Channels;
    std::vector<unsigned> Chanlist;
    int Stage;                             // what the driver's test returns
    unsigned ScanBeginAfter, ConvertAfter; // the arguments as it leaves them
    unsigned StartArg = 0, Flags = 0, StartArgAfter = 0;
};

class ComediDriverStages : public ::testing::TestWithParam<TStageCase>
{};

constexpr unsigned G = AREF_GROUND;

} // namespace

TEST_P(ComediDriverStages, ReturnAndAdjustWhatTheDriverDoes)
{
    TComediFake comedi;
    const TStageCase &c = GetParam();
    std::vector<TFakeSubdevice> layout = c.Driver == TFakeDevice::Pcidas64 ? TComediFake::FastBoard()
                                         : c.Driver == TFakeDevice::Pcidas ? TComediFake::CounterBoard()
                                                                           : TComediFake::TestDevice();
    TFakeDevice &d = comedi.Add("/dev/comedi0", "board", layout);
    d.Driver = c.Driver;
    comedi_cmd cmd{};
    cmd.start_src = c.Start;
    cmd.start_arg = c.StartArg;
    cmd.flags = c.Flags;
    cmd.scan_begin_src = c.ScanBegin;
    cmd.scan_begin_arg = c.ScanBeginArg;
    cmd.convert_src = c.Convert;
    cmd.convert_arg = c.ConvertArg;
    cmd.scan_end_src = TRIG_COUNT;
    cmd.scan_end_arg = c.Channels;
    cmd.stop_src = TRIG_COUNT;
    cmd.stop_arg = 10;
    cmd.chanlist_len = c.Channels;
    std::vector<unsigned> chanlist = c.Chanlist;
    cmd.chanlist = chanlist.empty() ? nullptr : chanlist.data();
    comedi_t *device = TComediFake::Table.Open("/dev/comedi0");
    EXPECT_EQ(TComediFake::Table.CommandTest(device, &cmd), c.Stage);
    EXPECT_EQ(cmd.scan_begin_arg, c.ScanBeginAfter);
    EXPECT_EQ(cmd.convert_arg, c.ConvertAfter);
    EXPECT_EQ(cmd.start_arg, c.StartArgAfter);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Drivers, ComediDriverStages,
    ::testing::Values(
        // cb_pcidas64 on the 4020: a timed scan of conversions at once is kept as asked.
        TStageCase{"FastBoardKeepsTheScanAsAsked", TFakeDevice::Pcidas64, TRIG_NOW, TRIG_TIMER, 130, TRIG_NOW, 0, 4,
                   {CR_PACK(0, 1, G), CR_PACK(1, 1, G), CR_PACK(2, 1, G), CR_PACK(3, 1, G)}, 0, 130, 0},
        TStageCase{"FastBoardHasNoScanFollow", TFakeDevice::Pcidas64, TRIG_NOW, TRIG_FOLLOW, 0, TRIG_TIMER, 100, 1,
                   {}, 1, 0, 100},
        TStageCase{"FastBoardTimedConversionsAreRoundedToItsClock", TFakeDevice::Pcidas64, TRIG_NOW, TRIG_TIMER, 130,
                   TRIG_TIMER, 0, 1, {}, 4, 125, 0},
        // Timed conversions leave the scan no least divisor, and 0xfffffe the largest.
        TStageCase{"FastBoardTimedConversionsLeaveTheScanNoLeastDivisor", TFakeDevice::Pcidas64, TRIG_NOW, TRIG_TIMER,
                   30, TRIG_TIMER, 0, 1, {}, 4, 25, 0},
        TStageCase{"FastBoardTimedConversionsStopTheScanAtItsLargestDivisor", TFakeDevice::Pcidas64, TRIG_NOW,
                   TRIG_TIMER, 1000000000, TRIG_TIMER, 0, 1, {}, 4, 0xfffffe * 25, 0},
        TStageCase{"FastBoardRoundsAsTheCommandAsks", TFakeDevice::Pcidas64, TRIG_NOW, TRIG_TIMER, 130, TRIG_TIMER, 0,
                   1, {}, 4, 150, 0, 0, CMDF_ROUND_UP},
        TStageCase{"FastBoardTimedConversionsTakeNoPeriod", TFakeDevice::Pcidas64, TRIG_NOW, TRIG_TIMER, 100,
                   TRIG_TIMER, 100, 4, {}, 3, 100, 0},
        TStageCase{"FastBoardTakesConsecutiveChannelsOnly", TFakeDevice::Pcidas64, TRIG_NOW, TRIG_TIMER, 100,
                   TRIG_NOW, 0, 2, {CR_PACK(0, 1, G), CR_PACK(2, 1, G)}, 5, 100, 0},
        TStageCase{"FastBoardTakesNoThreeChannels", TFakeDevice::Pcidas64, TRIG_NOW, TRIG_TIMER, 100, TRIG_NOW, 0, 3,
                   {CR_PACK(0, 1, G), CR_PACK(1, 1, G), CR_PACK(2, 1, G)}, 5, 100, 0},
        TStageCase{"FastBoardTakesOneAref", TFakeDevice::Pcidas64, TRIG_NOW, TRIG_TIMER, 100, TRIG_NOW, 0, 2,
                   {CR_PACK(0, 1, G), CR_PACK(1, 1, AREF_DIFF)}, 5, 100, 0},
        // cb_pcidas on the 1602/16: ai_speed 5 us, its pacer's 100 ns steps.
        TStageCase{"CounterBoardRaisesToItsSpeed", TFakeDevice::Pcidas, TRIG_NOW, TRIG_FOLLOW, 0, TRIG_TIMER, 1000, 2,
                   {}, 3, 0, 5000},
        TStageCase{"CounterBoardRoundsToItsPacer", TFakeDevice::Pcidas, TRIG_NOW, TRIG_FOLLOW, 0, TRIG_TIMER, 25049,
                   2, {}, 4, 0, 25000},
        TStageCase{"CounterBoardTimesScansOrConversions", TFakeDevice::Pcidas, TRIG_NOW, TRIG_TIMER, 100000,
                   TRIG_TIMER, 25000, 2, {}, 2, 100000, 25000},
        TStageCase{"CounterBoardStartsOnAnEdgeOrAnInvertedExternalTrigger", TFakeDevice::Pcidas, TRIG_EXT, TRIG_FOLLOW,
                   0, TRIG_TIMER, 25000, 2, {}, 0, 0, 25000, CR_EDGE | CR_INVERT | 1, 0, CR_EDGE | CR_INVERT | 1},
        TStageCase{"CounterBoardClearsOtherFlagsOfAnExternalStart", TFakeDevice::Pcidas, TRIG_EXT, TRIG_FOLLOW, 0,
                   TRIG_TIMER, 25000, 2, {}, 3, 0, 25000, CR_ALT_FILTER | CR_EDGE | 1, 0, CR_EDGE | 1},
        TStageCase{"CounterBoardKeepsOneGain", TFakeDevice::Pcidas, TRIG_NOW, TRIG_FOLLOW, 0, TRIG_TIMER, 25000, 2,
                   {CR_PACK(0, 0, G), CR_PACK(1, 1, G)}, 5, 0, 25000},
        // comedi_test: 1 us at the least, to the microsecond.
        TStageCase{"TestDeviceRaisesToAMicrosecond", TFakeDevice::Waveform, TRIG_NOW, TRIG_FOLLOW, 0, TRIG_TIMER, 50,
                   4, {}, 3, 0, 1000},
        TStageCase{"TestDeviceRoundsToTheMicrosecond", TFakeDevice::Waveform, TRIG_NOW, TRIG_FOLLOW, 0, TRIG_TIMER,
                   83333, 4, {}, 4, 0, 83000},
        TStageCase{"TestDeviceStartsNowOnly", TFakeDevice::Waveform, TRIG_EXT, TRIG_FOLLOW, 0, TRIG_TIMER, 1000, 4, {},
                   1, 0, 1000}),
    [](const auto &info) { return std::string(info.param.Name); });
// clang-format on

// libcomedi's generic timed command on each driver: the source mask from a
// test of every source, then the test of the timing, once more after an
// adjustment.
TEST(ComediGenericTimed, RunsTheDriversTestAsLibcomediDoes)
{
    TComediFake comedi;
    comedi.AddInstrumentBoards();
    comedi.AddTestDevice("/dev/comedi3");
    const struct
    {
        const char *File;
        unsigned ScanBegin, ScanBeginArg, Convert, ConvertArg;
        size_t Tests;
    } cases[] = {
        {"/dev/comedi0", TRIG_TIMER, 200, TRIG_NOW, 0, 2},     // the mask, the timing
        {"/dev/comedi1", TRIG_FOLLOW, 0, TRIG_TIMER, 5000, 3}, // 50 ns raised to 5 us, then accepted
        {"/dev/comedi3", TRIG_FOLLOW, 0, TRIG_TIMER, 1000, 3}, // 50 ns raised to 1 us, then accepted
    };
    for (const auto &c : cases) {
        comedi.Tested.clear();
        comedi_cmd cmd{};
        comedi_t *device = TComediFake::Table.Open(c.File);
        ASSERT_EQ(TComediFake::Table.GetCmdGenericTimed(device, 0, &cmd, 4, 200), 0) << c.File;
        EXPECT_EQ(cmd.start_src, unsigned(TRIG_NOW));
        EXPECT_EQ(cmd.scan_begin_src, c.ScanBegin) << c.File;
        EXPECT_EQ(cmd.scan_begin_arg, c.ScanBeginArg) << c.File;
        EXPECT_EQ(cmd.convert_src, c.Convert) << c.File;
        EXPECT_EQ(cmd.convert_arg, c.ConvertArg) << c.File;
        EXPECT_EQ(cmd.scan_end_arg, 4u);
        EXPECT_EQ(cmd.chanlist_len, 4u);
        EXPECT_EQ(comedi.Tested.size(), c.Tests) << c.File;
        ASSERT_FALSE(comedi.Tested.empty());
        EXPECT_EQ(comedi.Tested.front().start_src, unsigned(TRIG_ANY));
    }
    // The digital board's subdevice takes no command.
    comedi_cmd cmd{};
    EXPECT_EQ(TComediFake::Table.GetCmdGenericTimed(TComediFake::Table.Open("/dev/comedi2"), 0, &cmd, 1, 1000), -1);
    EXPECT_EQ(comedi.Error, EIO);
}

// comedi_read: EINVAL with no command running, the end of the stream once,
// EINTR when a blocking read is interrupted, EAGAIN only where it would wait
// on a non-blocking one.
TEST(ComediRead, IsWhatTheCoreGives)
{
    TComediFake comedi;
    TFakeDevice &d = comedi.AddTestDevice("/dev/comedi0");
    char buffer[16];
    errno = 0;
    EXPECT_EQ(TComediFake::Table.Read(d.Fd, buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, EINVAL);

    comedi_t *device = TComediFake::Table.Open("/dev/comedi0");
    comedi_cmd cmd{};
    ASSERT_EQ(TComediFake::Table.GetCmdGenericTimed(device, 0, &cmd, 1, 1000), 0);
    unsigned chanlist[] = {CR_PACK(0, 0, AREF_GROUND)};
    cmd.chanlist = chanlist;
    cmd.stop_arg = 4;
    ASSERT_EQ(TComediFake::Table.Command(device, &cmd), 0);
    EXPECT_EQ(TComediFake::Table.Command(device, &cmd), -1); // one command at a time
    EXPECT_EQ(comedi.Error, EBUSY);
    EXPECT_EQ(TComediFake::Table.Read(d.Fd, buffer, sizeof buffer), 8);
    EXPECT_EQ(TComediFake::Table.Read(d.Fd, buffer, sizeof buffer), 0);
    EXPECT_EQ(TComediFake::Table.Read(d.Fd, buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, EINVAL);

    ASSERT_EQ(TComediFake::Table.Command(device, &cmd), 0);
    d.Interruptions = 1;
    EXPECT_EQ(TComediFake::Table.Read(d.Fd, buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, EINTR);
    d.Interruptions = 1;
    d.NonBlocking = true;
    EXPECT_EQ(TComediFake::Table.Read(d.Fd, buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, EAGAIN);
}

namespace {
struct TRateCase
{
    const char *Name;
    int32_t Asked, Handed;
    unsigned ScanNs;
};
class ComediTestDeviceRates : public ::testing::TestWithParam<TRateCase>
{};
} // namespace

// A block scan of four channels on comedi_test as the fast board: the rate
// handed back is the one the driver runs, never faster than a microsecond a
// conversion.
TEST_P(ComediTestDeviceRates, AreTheRatesTheDriverRuns)
{
    TComediFake comedi;
    TFakeDevice &d = comedi.AddTestDevice("/dev/comedi0");
    TComediBoardLibrary layer{TComediFake::Table};
    ASSERT_EQ(layer.Open({"/dev/comedi0"}, {{"comedi_test", 201}}, nullptr), 1);
    const TBoardLibrary::Handle buffer = layer.AllocateBuffer(400);
    int32_t rate = GetParam().Asked;
    ASSERT_EQ(layer.AnalogInScan(0, 0, 3, 400, rate, 0, buffer, 0), 0);
    EXPECT_EQ(rate, GetParam().Handed);
    EXPECT_EQ(d.RunScanNs, GetParam().ScanNs);
}

INSTANTIATE_TEST_SUITE_P(Rates, ComediTestDeviceRates,
                         ::testing::Values(TRateCase{"FiveMegahertzRunsAtAMicrosecondAConversion", 5000000, 250000,
                                                     4000},
                                           TRateCase{"TenKilohertzRunsAsAsked", 10000, 10000, 100000},
                                           TRateCase{"ThreeKilohertzRunsToTheMicrosecond", 3000, 3012, 332000}),
                         [](const auto &info) { return std::string(info.param.Name); });
