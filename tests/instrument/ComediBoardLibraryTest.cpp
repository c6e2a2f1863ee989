// The board layer over a recording stand-in for Comedi: the calls, their
// arguments and the command each operation makes, and what the board object
// logs of a failure.
#include "platform/ComediBoardLibrary.h"
#include "core/Clock.h"
#include "instrument/Adboard.h"
#include "instrument/TimingEnvironment.h"
#include "platform/BoardLibrarySelection.h"
#include "platform/ComediSettings.h"
#include "platform/FakeBoardLibrary.h"
#include "instrument/Rotortiming.h"
#include "instrument/HardwareMap.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

#include "ComediLayerFixture.h"



// The device files come in the order the drivers probe; the boards are
// numbered by their type, and what cannot serve is left out with a reason.
TEST_F(ComediBoardLibrary, BoardsAreNumberedByTypeAndTheRestIsLeftOut)
{
    Comedi.AddInstrumentBoards({"/dev/comedi1", "/dev/comedi0", "/dev/comedi2"});
    Comedi.Add("/dev/comedi3", "ni_pcimio", {{COMEDI_SUBD_AI, 16, {}, 0xffff, 0}});
    Comedi.Add("/dev/comedi5", "pci-das4020/12", TComediFake::FastBoard());
    Comedi.OpenErrors["/dev/comedi4"] = EACCES;
    const QList<TComediBoardType> types{{"PCI-DAS4020/12", 201}, {"pci-das1602/16", 202}};
    const QStringList files{"/dev/comedi6", "/dev/comedi0", "/dev/comedi3", "/dev/comedi1",
                            "/dev/comedi4", "/dev/comedi2", "/dev/comedi5"};
    EXPECT_EQ(Layer.Open(files, types, Log), 2);

    const QStringList logged{
        "Comedi: the board \"ni_pcimio\" on /dev/comedi3 has no type id in the board table of Config.ini; it is"
        " left out",
        "Comedi: /dev/comedi4 does not open as a board: Permission denied",
        "Comedi: the board \"cb_pci-dio24\" on /dev/comedi2 has no type id in the board table of Config.ini; it is"
        " left out",
        "Comedi: \"pci-das4020/12\" on /dev/comedi5 is a second fast A/D board (board 0 is \"pci-das4020/12\" on"
        " /dev/comedi1); it is left out",
        "Comedi: no device is the digital I/O board (board 2, type id 203); check that its driver is loaded and that"
        " the board table in [Comedi] of Config.ini names its board",
        "Comedi: The auxiliary output lines are set to board 2, subdevice 0, lines 0-7 (AuxBoard, AuxSubdevice and"
        " AuxFirstLine in [Comedi] of Config.ini), but no board answers at that number; comedi_board_info lists"
        " each board's subdevices and lines"};
    EXPECT_EQ(Logged, logged);

    int type = 0;
    for (const auto &[board, expected] : {std::pair{0, 201}, std::pair{1, 202}}) {
        EXPECT_EQ(Layer.Configuration(TBoardLibrary::BoardInfo, board, 0, TBoardLibrary::BoardTypeItem, type), 0);
        EXPECT_EQ(type, expected);
    }
    QString name;
    EXPECT_EQ(Layer.BoardName(1, name), 0);
    EXPECT_EQ(name, "pci-das1602/16");
    // A number with no board fails every operation with one code.
    for (int board : {2, 3, 4}) {
        const int code = Layer.Configuration(TBoardLibrary::BoardInfo, board, 0, TBoardLibrary::BoardTypeItem, type);
        EXPECT_EQ(code, TComediBoardLibrary::NoDevice);
        EXPECT_EQ(Text(code), QString("Comedi: no board answers at number %1").arg(board));
    }
    uint16_t count = 0;
    EXPECT_EQ(Layer.AnalogIn(2, 0, 4, count), TComediBoardLibrary::NoDevice);
}

struct TScanCase
{
    const char *Name;
    int32_t Asked;
    int32_t Achieved;
    unsigned ScanNs;
};

class ComediBlockScan : public ComediBoardLibrary, public ::testing::WithParamInterface<TScanCase>
{};

// The largest block: four channels of 1,000,020 samples at 10 MHz.
TEST_P(ComediBlockScan, IsOneTimedCommandReadWholeIntoTheBuffer)
{
    OpenInstrument();
    const TBoardLibrary::Handle buffer = Layer.AllocateBuffer(4033080);
    uint16_t *samples = Layer.LockBuffer(buffer);
    ASSERT_NE(samples, nullptr);
    const int32_t count = 4 * 1000020;
    int32_t rate = GetParam().Asked;

    const int code = Layer.AnalogInScan(0, 0, 3, count, rate, 4, buffer, 0);
    ASSERT_EQ(code, 0) << qPrintable(Text(code));
    EXPECT_EQ(rate, GetParam().Achieved);
    EXPECT_EQ(Comedi.Device("/dev/comedi0")->RunScanNs, GetParam().ScanNs); // the rate handed back is the one run

    const QStringList calls{"comedi_find_range /dev/comedi0 0 0 0 -1 1", "comedi_get_buffer_size /dev/comedi0 0",
                            "comedi_set_buffer_size /dev/comedi0 0 8000160",
                            QString("comedi_get_cmd_generic_timed /dev/comedi0 0 4 %1").arg(GetParam().ScanNs)};
    EXPECT_EQ(Comedi.Calls.mid(0, 4), calls);
    EXPECT_EQ(Comedi.Calls.last(), "comedi_cancel /dev/comedi0 0");
    // libcomedi's first test of a timed scan asks the driver for a period of the board's clock.
    const auto timed = std::find_if(Comedi.Tested.begin(), Comedi.Tested.end(),
                                    [](const comedi_cmd &c) { return c.scan_begin_src == TRIG_TIMER; });
    ASSERT_NE(timed, Comedi.Tested.end());
    EXPECT_EQ(timed->scan_begin_arg, GetParam().ScanNs);

    const comedi_cmd &cmd = Comedi.Commanded;
    EXPECT_EQ(cmd.subdev, 0u);
    EXPECT_EQ(cmd.start_src, unsigned(TRIG_NOW));
    EXPECT_EQ(cmd.scan_begin_src, unsigned(TRIG_TIMER));
    EXPECT_EQ(cmd.scan_begin_arg, GetParam().ScanNs);
    EXPECT_EQ(cmd.convert_src, unsigned(TRIG_NOW));
    EXPECT_EQ(cmd.scan_end_src, unsigned(TRIG_COUNT));
    EXPECT_EQ(cmd.scan_end_arg, 4u);
    EXPECT_EQ(cmd.stop_src, unsigned(TRIG_COUNT));
    EXPECT_EQ(cmd.stop_arg, 1000020u);
    // Channels 0..3 in order, on range 1 of the board (+/-1 V), against ground.
    const std::vector<unsigned> chanlist{CR_PACK(0, 1, AREF_GROUND), CR_PACK(1, 1, AREF_GROUND),
                                         CR_PACK(2, 1, AREF_GROUND), CR_PACK(3, 1, AREF_GROUND)};
    EXPECT_EQ(Comedi.CommandedChanlist, chanlist);

    int wrong = 0;
    for (int32_t i = 0; i < count; ++i)
        wrong += samples[i] != uint16_t(i % 4093);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(samples[count], 0); // nothing past the block
    EXPECT_GT(Comedi.Reads, 100); // the stream came in pieces

    int16_t status = -1;
    int32_t curCount = 0, curIndex = 0;
    EXPECT_EQ(Layer.ScanStatus(0, status, curCount, curIndex, TBoardLibrary::AnalogInFunction), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(curCount, count);
}

INSTANTIATE_TEST_SUITE_P(Rates, ComediBlockScan,
                         ::testing::Values(TScanCase{"TenMegahertz", 10000000, 10000000, 100},
                                           TScanCase{"EightPointNineRunsAtTen", 8900000, 10000000, 100},
                                           TScanCase{"SevenPointTwoRunsAtTheNextRateAbove", 7200000, 8000000, 125},
                                           TScanCase{"SlowerThanTheClockRunsAtTheLargestDivisor", 2, 2, 419430425},
                                           TScanCase{"FasterThanTheClockRunsAtDivisorTwo", 40000000, 20000000, 50}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(ComediBoardLibrary, ABlockTheStreamingBufferCannotTakeIsRefusedWithTheReason)
{
    OpenInstrument();
    TFakeDevice &fast = *Comedi.Device("/dev/comedi0");
    fast.BufferSize = 4096;
    fast.MaxBufferSize = 4096;
    auto board = MakeBoard();
    ASSERT_FALSE(Env.Settings.Testing);
    ASSERT_TRUE(board->StartADBoard());
    board->SetRate(1000);
    board->SetPeriod(1.0); // 4000 samples, 8000 bytes

    EXPECT_FALSE(board->ForceAcquire());
    EXPECT_TRUE(Comedi.CallsOf("comedi_command").isEmpty());
    const QStringList logged{
        "Critical interface error: ForceAcquire, cbAInScan Comedi: the streaming buffer of /dev/comedi0 (4096 bytes)"
        " cannot take a block of 4000 samples at 1000 per channel (8000 bytes), comedi_set_buffer_size: Operation"
        " not permitted. Raise the device's buffer limit (as root: comedi_config --read-buffer 8 /dev/comedi0) or"
        " lower the rate"};
    EXPECT_EQ(Env.Errors, logged);
}

struct TBrokenStream
{
    const char *Name;
    size_t EndAfter;
    int ReadError;
    bool Stalls;
    const char *Says;
};

class ComediBrokenStream : public ComediBoardLibrary, public ::testing::WithParamInterface<TBrokenStream>
{};

TEST_P(ComediBrokenStream, FailsTheScanAndStopsTheCommand)
{
    OpenInstrument();
    TFakeDevice &fast = *Comedi.Device("/dev/comedi0");
    fast.EndAfter = GetParam().EndAfter;
    fast.ReadError = GetParam().ReadError;
    fast.Stalls = GetParam().Stalls;
    const TBoardLibrary::Handle buffer = Layer.AllocateBuffer(4000);
    int32_t rate = 1000;
    const int code = Layer.AnalogInScan(0, 0, 3, 4000, rate, 4, buffer, 0);
    EXPECT_NE(code, 0);
    EXPECT_EQ(Text(code), QString::fromUtf8(GetParam().Says));
    EXPECT_EQ(Comedi.Calls.last(), "comedi_cancel /dev/comedi0 0");
    EXPECT_EQ(rate, 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ComediBrokenStream,
    ::testing::Values(TBrokenStream{"EndsEarly", 4000, 0, false,
                                    "Comedi: the acquisition on /dev/comedi0 ended after 2000 of 4000 samples"},
                      TBrokenStream{"Overruns", 1000, EPIPE, false,
                                    "Comedi: reading samples after 500 of 4000 samples on /dev/comedi0: Broken pipe"},
                      TBrokenStream{"Stalls", SIZE_MAX, 0, true,
                                    "Comedi: no samples from /dev/comedi0 for 4000 ms, after 0 of 4000 samples"}),
    [](const auto &info) { return std::string(info.param.Name); });

struct TRetryCase
{
    const char *Name;
    int FaultyCommands;
    size_t EndAfter;
    int ReadError;
    bool Stalls;
    bool Taken;   // the block comes in the end
    int Commands; // the commands the scan ran
    const char *Says;
};

class ComediBlockRetry : public ComediBoardLibrary, public ::testing::WithParamInterface<TRetryCase>
{};

// One overrun or one stalled block is cancelled, logged and taken again
// once; a second in a row, or a failure that persists, latches the board.
TEST_P(ComediBlockRetry, TakesTheBlockAgainOnceAfterAnOverrunOrAStall)
{
    OpenInstrument();
    TFakeDevice &fast = *Comedi.Device("/dev/comedi0");
    fast.FaultyCommands = GetParam().FaultyCommands;
    fast.EndAfter = GetParam().EndAfter;
    fast.ReadError = GetParam().ReadError;
    fast.Stalls = GetParam().Stalls;
    auto board = MakeBoard();
    ASSERT_TRUE(board->StartADBoard());
    board->SetRate(1000);
    board->SetPeriod(1.0);
    Comedi.Calls.clear();
    const QString says = QString::fromUtf8(GetParam().Says);

    EXPECT_EQ(board->ForceAcquire(), GetParam().Taken);
    EXPECT_EQ(Comedi.CallsOf("comedi_command").size(), GetParam().Commands);
    // The stop of a background scan before the first block, then each command ended before the next.
    EXPECT_EQ(Comedi.CallsOf("comedi_cancel").size(), GetParam().Commands + 1);
    EXPECT_FALSE(fast.Running);
    const QString again = "ForceAcquire, cbAInScan " + says + "; the block is taken again";
    const QString latched = "Critical interface error: ForceAcquire, cbAInScan " + says;
    QStringList logged;
    if (GetParam().Commands == 2)
        logged << again;
    if (!GetParam().Taken)
        logged << latched;
    EXPECT_EQ(Env.Errors, logged);
    EXPECT_EQ(board->ErrorReported, !GetParam().Taken);
    if (GetParam().Taken) {
        EXPECT_EQ(board->GetSamplesPerChannel(), 999);
        EXPECT_EQ(board->GetChannelBuffer(1)[10], 41 % 4093); // sample 4 * 10 + 1 of the block taken again
        // The next block runs as any.
        EXPECT_TRUE(board->ForceAcquire());
        EXPECT_EQ(Env.Errors, logged);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ComediBlockRetry,
    ::testing::Values(
        TRetryCase{"OneOverrun", 1, 1000, EPIPE, false, true, 2,
                   "Comedi: reading samples after 500 of 4000 samples on /dev/comedi0: Broken pipe"},
        TRetryCase{"OneStall", 1, SIZE_MAX, 0, true, true, 2,
                   "Comedi: no samples from /dev/comedi0 for 4000 ms, after 0 of 4000 samples"},
        TRetryCase{"TwoOverrunsInARow", 2, 1000, EPIPE, false, false, 2,
                   "Comedi: reading samples after 500 of 4000 samples on /dev/comedi0: Broken pipe"},
        TRetryCase{"AStreamThatEndsIsNoOverrun", 1, 4000, 0, false, false, 1,
                   "Comedi: the acquisition on /dev/comedi0 ended after 2000 of 4000 samples"}),
    [](const auto &info) { return std::string(info.param.Name); });

struct TLineCase
{
    const char *Name;
    int Port, Bit;
    QString Line; // device, subdevice and channel: the auxiliary lines are on the digital I/O board
};

class ComediDigitalLine : public ComediBoardLibrary, public ::testing::WithParamInterface<TLineCase>
{};

TEST_P(ComediDigitalLine, IsAChannelOfTheBoardsDigitalSubdevices)
{
    OpenInstrument();
    EXPECT_EQ(Layer.ConfigureBit(1, GetParam().Port, GetParam().Bit, TBoardLibrary::DigitalOut), 0);
    EXPECT_EQ(Layer.BitOut(1, GetParam().Port, GetParam().Bit, 1), 0);
    uint16_t value = 0;
    EXPECT_EQ(Layer.BitIn(1, GetParam().Port, GetParam().Bit, value), 0);
    EXPECT_EQ(value, 1);
    const QStringList calls{"comedi_dio_config " + GetParam().Line + " 1", "comedi_dio_write " + GetParam().Line + " 1",
                            "comedi_dio_read " + GetParam().Line};
    EXPECT_EQ(Comedi.Calls, calls);
}

INSTANTIATE_TEST_SUITE_P(Ports, ComediDigitalLine,
                         ::testing::Values(TLineCase{"PortCHigh", TBoardLibrary::FirstPortCH, 2, "/dev/comedi1 2 22"},
                                           TLineCase{"PortCLow", TBoardLibrary::FirstPortCL, 3, "/dev/comedi1 2 19"},
                                           TLineCase{"PortB", TBoardLibrary::FirstPortB, 0, "/dev/comedi1 2 8"},
                                           TLineCase{"PortAOnToC", TBoardLibrary::FirstPortA, 21, "/dev/comedi1 2 21"},
                                           TLineCase{"Auxiliary", TBoardLibrary::AuxPort, 5, "/dev/comedi2 0 5"}),
                         [](const auto &info) { return std::string(info.param.Name); });

// An 8255 port takes its direction at once, and each mode write clears the
// outputs: one call per port, the auxiliary lines too.
TEST_F(ComediBoardLibrary, APortsDirectionIsSetInOneCall)
{
    OpenInstrument();
    EXPECT_EQ(Layer.ConfigurePort(1, TBoardLibrary::FirstPortCH, TBoardLibrary::DigitalOut), 0);
    EXPECT_EQ(Layer.ConfigurePort(1, TBoardLibrary::FirstPortB, TBoardLibrary::DigitalIn), 0);
    EXPECT_EQ(Layer.ConfigurePort(1, TBoardLibrary::AuxPort, TBoardLibrary::DigitalOut), 0);
    const QStringList calls{"comedi_dio_config /dev/comedi1 2 20 1", "comedi_dio_config /dev/comedi1 2 8 0",
                            "comedi_dio_config /dev/comedi2 0 0 1"};
    EXPECT_EQ(Comedi.Calls, calls);

    // Lines that are not there touch nothing.
    Comedi.Calls.clear();
    EXPECT_EQ(Layer.BitOut(1, TBoardLibrary::FirstPortCH, 4, 1), TComediBoardLibrary::BadArgument);
    EXPECT_EQ(Text(TComediBoardLibrary::BadArgument),
              "Comedi: port code 13 bit 4 is not on /dev/comedi1 (1 8255 ports)");
    EXPECT_EQ(Layer.BitOut(1, TBoardLibrary::AuxPort, 8, 1), TComediBoardLibrary::BadArgument);
    EXPECT_EQ(Layer.ConfigurePort(1, 5, TBoardLibrary::DigitalOut), TComediBoardLibrary::BadArgument);
    EXPECT_EQ(Layer.ConfigurePort(1, TBoardLibrary::FirstPortA, 3), TComediBoardLibrary::BadArgument);
    EXPECT_TRUE(Comedi.Calls.isEmpty());
}

TEST_F(ComediBoardLibrary, ACountConvertsBothWaysWithTheBoardsRangeTable)
{
    OpenInstrument();
    float volts = 0.0f;
    EXPECT_EQ(Layer.CountToVolts(0, 4, 3071, volts), 0);
    EXPECT_NEAR(volts, -1.0 + 2.0 * 3071 / 4095, 1e-6);
    uint16_t count = 0;
    EXPECT_EQ(Layer.VoltsToCount(1, 1, 2.5f, count), 0);
    EXPECT_EQ(count, 2559); // 12.5 / 20 of 4095, rounded: the 16-bit output's count in 12 bits
    // Counts on the analog input's table, voltages on the analog output's.
    const QStringList calls{"comedi_find_range /dev/comedi0 0 0 0 -1 1", "comedi_to_phys 3071 -1 1 4095",
                            "comedi_find_range /dev/comedi1 1 0 0 -10 10", "comedi_from_phys 2.5 -10 10 65535"};
    EXPECT_EQ(Comedi.Calls, calls);

    EXPECT_EQ(Layer.CountToVolts(0, 2, 3071, volts), TComediBoardLibrary::NoRange);
    EXPECT_EQ(Text(TComediBoardLibrary::NoRange),
              "Comedi: range code 2 is none of 0 (+/-5 V), 1 (+/-10 V) and 4 (+/-1 V)");
    EXPECT_EQ(Layer.CountToVolts(0, 1, 3071, volts), TComediBoardLibrary::NoRange); // its inputs reach +/-5 V
    EXPECT_EQ(Text(TComediBoardLibrary::NoRange),
              "Comedi: subdevice 0 of /dev/comedi0 has no range that holds +/-10 V");
}

// A driver's failure reaches the error log as one critical line with Comedi's reason.
TEST_F(ComediBoardLibrary, ADriverErrorIsLoggedWithComedisReason)
{
    OpenInstrument();
    auto board = MakeBoard();
    ASSERT_FALSE(Env.Settings.Testing);
    // The board scan centred the counter/timer board's 16-bit outputs on its
    // +/-10 V range (range 1 of the driver): 2048 of 4095 is 32776 of 65535.
    EXPECT_EQ(Comedi.CallsOf("comedi_data_write").filter(QRegularExpression("^comedi_data_write /dev/comedi1 1 ")),
              QStringList({"comedi_data_write /dev/comedi1 1 0 1 0 32776",
                           "comedi_data_write /dev/comedi1 1 1 1 0 32776"}));

    Comedi.Failures["comedi_data_read"] = EBUSY;
    EXPECT_EQ(board->GetAnalogIn(0, 1, 4), 0);
    const QStringList logged{"Critical interface error: GetAnalogIn, cbAIn Comedi: comedi_data_read (subdevice 0,"
                             " channel 1) on /dev/comedi0: Device or resource busy"};
    EXPECT_EQ(Env.Errors, logged);
    Comedi.Failures.clear();
    uint16_t count = 0;
    EXPECT_EQ(Layer.AnalogIn(0, 1, 4, count), 0);
    EXPECT_EQ(count, 1001);
}

TEST_F(ComediBoardLibrary, WithNoDeviceTheProgramStartsInTestingMode)
{
    QTemporaryDir dir;
    const QString config = dir.filePath("Config.ini");
    {
        TBoardLibrarySelection selection(config, Log, TComediFake::Table);
        EXPECT_EQ(selection.Comedi(), nullptr);
        EXPECT_EQ(TBoardLibrary::Installed(), nullptr);
        EXPECT_EQ(Comedi.CallsOf("comedi_open").size(), 16);
        EXPECT_EQ(Comedi.CallsOf("comedi_open").last(), "comedi_open /dev/comedi15");
        TADBoard board(nullptr, nullptr, &Env);
        EXPECT_TRUE(Env.Settings.Testing);
        EXPECT_EQ(Env.TestingRow, 1);
    }
    EXPECT_TRUE(Logged.isEmpty());
    EXPECT_TRUE(Env.Errors.isEmpty());

    // The settings are there to be edited.
    QSettings settings(config, QSettings::IniFormat);
    EXPECT_EQ(settings.value("Comedi/DeviceFiles").toString(), "");
    EXPECT_EQ(settings.value("Comedi/BoardTypes/size").toInt(), TComediSettings::DefaultBoardTypes().size());
    EXPECT_EQ(settings.value("Comedi/BoardTypes/1/Name").toString(), "pci-das4020/12");
    EXPECT_EQ(settings.value("Comedi/BoardTypes/1/TypeId").toInt(), 201);
    EXPECT_EQ(settings.value("Comedi/BoardTypes/1/TimebaseNs").toInt(), 25);
    EXPECT_EQ(settings.value("Comedi/BoardTypes/1/MinDivisor").toInt(), 2);
    EXPECT_EQ(settings.value("Comedi/BoardTypes/1/MaxDivisor").toInt(), 0xffffff + 2);
    EXPECT_EQ(settings.value("Comedi/AuxBoard").toInt(), 2);
    EXPECT_EQ(settings.value("Comedi/AuxSubdevice").toInt(), 0);
    EXPECT_EQ(settings.value("Comedi/AuxFirstLine").toInt(), 0);
}

// A board table written before the scan clock was known takes it from the
// defaults by name; one given in the file wins.
TEST_F(ComediBoardLibrary, AnOlderBoardTableTakesTheClockOfItsBoards)
{
    QTemporaryDir dir;
    const QString config = dir.filePath("Config.ini");
    {
        QSettings settings(config, QSettings::IniFormat);
        settings.beginWriteArray("Comedi/BoardTypes");
        settings.setArrayIndex(0);
        settings.setValue("Name", "PCI-DAS4020/12");
        settings.setValue("TypeId", 201);
        settings.setArrayIndex(1);
        settings.setValue("Name", "pci-das1602/16");
        settings.setValue("TypeId", 202);
        settings.setValue("TimebaseNs", 100);
        settings.endArray();
        settings.setValue("Comedi/AuxBoard", 1);
    }
    const TComediSettings read = TComediSettings::Read(config);
    ASSERT_EQ(read.BoardTypes.size(), 2);
    EXPECT_EQ(read.BoardTypes[0].TimebaseNs, 25);
    EXPECT_EQ(read.BoardTypes[0].MinDivisor, 2);
    EXPECT_EQ(read.BoardTypes[0].MaxDivisor, 0xffffff + 2);
    EXPECT_EQ(read.BoardTypes[1].TimebaseNs, 100);
    EXPECT_EQ(read.BoardTypes[1].MaxDivisor, 0);
    EXPECT_EQ(read.Aux.Board, 1);
    EXPECT_EQ(read.Aux.FirstLine, 0);
}

TEST_F(ComediBoardLibrary, TheSettingsNameTheDevicesAndTheTypesAndABoardInstallsTheLayer)
{
    Comedi.AddInstrumentBoards();
    QTemporaryDir dir;
    const QString config = dir.filePath("Config.ini");
    {
        QSettings settings(config, QSettings::IniFormat);
        settings.setValue("Comedi/DeviceFiles", QStringList{"/dev/comedi2", "/dev/comedi0"});
        settings.beginWriteArray("Comedi/BoardTypes");
        settings.setArrayIndex(0);
        settings.setValue("Name", "pci-das4020/12");
        settings.setValue("TypeId", 201);
        settings.setArrayIndex(1);
        settings.setValue("Name", "cb_pci-dio24");
        settings.setValue("TypeId", "two hundred");
        settings.endArray();
    }
    {
        TBoardLibrarySelection selection(config, Log, TComediFake::Table);
        ASSERT_NE(selection.Comedi(), nullptr);
        EXPECT_EQ(TBoardLibrary::Installed(), selection.Comedi());
        EXPECT_EQ(Comedi.CallsOf("comedi_open"), QStringList({"comedi_open /dev/comedi2", "comedi_open /dev/comedi0"}));
        int type = 0;
        EXPECT_EQ(TBoardLibrary::Current().Configuration(2, 0, 0, 1, type), 0);
        EXPECT_EQ(type, 201);
        EXPECT_EQ(selection.Comedi()->BoardCount(), 1); // cb_pci-dio24 has no usable type id
    }
    EXPECT_EQ(TBoardLibrary::Installed(), nullptr);

    // A test's own library stays as it is.
    TFakeBoardScope fake;
    TBoardLibrarySelection selection(config, Log, TComediFake::Table);
    EXPECT_EQ(selection.Comedi(), nullptr);
    EXPECT_EQ(TBoardLibrary::Installed(), &fake.Library);
}

// The auxiliary lines where [Comedi] puts them reach the layer through the
// board selection; an 8255's last eight lines (16-23) are eight lines, 17-24 not.
TEST_F(ComediBoardLibrary, TheAuxiliaryLinesGoWhereTheSettingsPutThem)
{
    Comedi.AddInstrumentBoards();
    QTemporaryDir dir;
    const QString config = dir.filePath("Config.ini");
    {
        QSettings settings(config, QSettings::IniFormat);
        settings.setValue("Comedi/DeviceFiles", ThreeDevices);
        settings.setValue("Comedi/AuxBoard", 1);
        settings.setValue("Comedi/AuxSubdevice", 2);
        settings.setValue("Comedi/AuxFirstLine", 16);
    }
    {
        TBoardLibrarySelection selection(config, Log, TComediFake::Table);
        ASSERT_NE(selection.Comedi(), nullptr);
        EXPECT_TRUE(Logged.isEmpty()) << Logged.join(" | ").toStdString();
        Comedi.Calls.clear();
        EXPECT_EQ(selection.Comedi()->BitOut(1, TBoardLibrary::AuxPort, 0, 1), 0);
        EXPECT_EQ(selection.Comedi()->BitOut(1, TBoardLibrary::AuxPort, 7, 1), 0);
        EXPECT_EQ(Comedi.Calls,
                  QStringList({"comedi_dio_write /dev/comedi1 2 16 1", "comedi_dio_write /dev/comedi1 2 23 1"}));
    }
    QSettings(config, QSettings::IniFormat).setValue("Comedi/AuxFirstLine", 17);
    TBoardLibrarySelection selection(config, Log, TComediFake::Table);
    EXPECT_EQ(Logged, QStringList{"Comedi: The auxiliary output lines are set to board 1, subdevice 2, lines 17-24"
                                  " (AuxBoard, AuxSubdevice and AuxFirstLine in [Comedi] of Config.ini), but that"
                                  " subdevice has lines 0-23; comedi_board_info lists each board's subdevices and"
                                  " lines"});
}

// The real libcomedi, with no board on this machine: a device file that is
// no Comedi device is logged and nothing is installed.
TEST(ComediBoardLibraryOnThisMachine, AFileThatIsNoBoardIsLoggedAndLeavesNoBoard)
{
    QTemporaryDir dir;
    const QString config = dir.filePath("Config.ini");
    QSettings(config, QSettings::IniFormat).setValue("Comedi/DeviceFiles", "/dev/null");
    QStringList logged;
    TBoardLibrarySelection selection(config, [&logged](const QString &text) { logged.append(text); });
    EXPECT_EQ(selection.Comedi(), nullptr);
    EXPECT_EQ(TBoardLibrary::Installed(), nullptr);
    EXPECT_EQ(logged, QStringList{"Comedi: /dev/null does not open as a board: Inappropriate ioctl for device"});
}

// The instrument's boards as their drivers lay them out open with nothing
// missing, and the board object starts on them without an interface error
// (the auxiliary lines on the digital I/O board, each port in one call).
TEST_F(ComediBoardLibrary, TheDefaultBoardsHaveWhatTheProgramUses)
{
    Comedi.AddInstrumentBoards();
    ASSERT_EQ(Layer.Open(ThreeDevices, TComediSettings::DefaultBoardTypes(), Log), 3);
    EXPECT_TRUE(Logged.isEmpty()) << Logged.join(" | ").toStdString();
    // The fast board's analog input is its read subdevice; the digital board has none to set.
    EXPECT_EQ(Comedi.CallsOf("comedi_set_read_subdevice").size(), 0);
    // The calibration files are read at open and applied as each channel is used.
    EXPECT_EQ(Comedi.CallsOf("comedi_parse_calibration_file").size(), 2);
    EXPECT_TRUE(Comedi.CaldacWrites().isEmpty());
    auto board = MakeBoard();
    ASSERT_FALSE(Env.Settings.Testing);
    // The board object centres both outputs at +/-10 V: each with its own setting.
    EXPECT_EQ(Comedi.CaldacWrites(),
              QStringList({"caldac /dev/comedi1 4 1 41", "caldac /dev/comedi1 4 2 41", "caldac /dev/comedi1 4 0 41",
                           "caldac /dev/comedi1 4 6 41", "caldac /dev/comedi1 4 5 51", "caldac /dev/comedi1 4 3 51",
                           "caldac /dev/comedi1 4 4 51", "caldac /dev/comedi1 4 7 51"}));
    EXPECT_TRUE(board->StartADBoard());
    EXPECT_TRUE(Env.Errors.isEmpty()) << Env.Errors.join(" | ").toStdString();
    EXPECT_FALSE(board->ErrorReported);
}

// A board that lacks what the program uses of it, a fast board whose input
// is not the read subdevice and a board without calibration: each logged once.
TEST_F(ComediBoardLibrary, WhatABoardLacksIsLoggedOnceAtOpen)
{
    Comedi.Add("/dev/comedi0", "pci-das4020/12", TComediFake::FastBoard()).ReadSubdevice = 4;
    auto counter = TComediFake::CounterBoard();
    counter[2].Type = COMEDI_SUBD_UNUSED; // no 8255
    counter[1].Channels = 1;
    Comedi.Add("/dev/comedi1", "pci-das1602/16", counter).CalibrationPath = "/nonexistent/calibration";
    Comedi.Add("/dev/comedi2", "cb_pci-dio24", TComediFake::DigitalBoard());
    TComediAuxLines aux;
    aux.FirstLine = 20; // past the 8255's last line
    Layer.SetAuxLines(aux);
    ASSERT_EQ(Layer.Open(ThreeDevices, TComediSettings::DefaultBoardTypes(), Log), 3);
    const QStringList logged{
        "Comedi: the counter/timer board \"pci-das1602/16\" on /dev/comedi1 has no two analog outputs, no an 8255"
        " digital port; name a board that has them in the board table in [Comedi] of Config.ini",
        "Comedi: no calibration file for \"pci-das1602/16\" on /dev/comedi1 (/nonexistent/calibration); the board"
        " runs uncalibrated. As root, comedi_calibrate --file /dev/comedi1 writes one",
        "Comedi: The auxiliary output lines are set to board 2, subdevice 0, lines 20-27 (AuxBoard, AuxSubdevice and"
        " AuxFirstLine in [Comedi] of Config.ini), but that subdevice has lines 0-23; comedi_board_info lists each"
        " board's subdevices and lines"};
    EXPECT_EQ(Logged, logged);
    EXPECT_EQ(Comedi.CallsOf("comedi_set_read_subdevice"), QStringList{"comedi_set_read_subdevice /dev/comedi0 0"});
    EXPECT_EQ(Layer.ConfigurePort(1, TBoardLibrary::AuxPort, TBoardLibrary::DigitalOut), TComediBoardLibrary::NoSubdevice);
}

// A row of the hardware map that no board serves is logged once by its
// system and function, reads as unavailable and latches no board error, so
// that the block scans go on.
TEST_F(ComediBoardLibrary, AHardwareMapRowNoBoardServesReadsAsUnavailable)
{
    OpenInstrument();
    auto board = MakeBoard();
    ASSERT_TRUE(board->StartADBoard());
    const QList<THardwareMapRow> rows{{TBoardLibrary::AnalogInput, "Vacuum", "Get_Data", 0, 4, 1},
                                      {TBoardLibrary::AnalogInput, "Fluorescence", "Intensity_Input", 0, 1, 4},
                                      {TBoardLibrary::AnalogOutput, "Fluorescence", "PMT_Voltage", 1, 0, 1},
                                      {TBoardLibrary::AnalogOutput, "Fluorescence", "Spare_Output", 1, 2, 1},
                                      {TBoardLibrary::DigitalLine, "FloLaser", "Locked", 1, 10, 11},
                                      {TBoardLibrary::DigitalLine, "FloLaser", "Spare", 1, 10, 30}};
    board->CheckHardwareMap(rows);
    board->CheckHardwareMap(rows);
    const QString CounterHas =
        " analog inputs 0-15 (+/-10 V, +/-5 V, +/-2.5 V, +/-1.25 V, 0 to 10 V, 0 to 5 V, 0 to 2.5 V, 0 to 1.25 V),"
        " analog outputs 0-1 (+/-5 V, +/-10 V, 0 to 5 V, 0 to 10 V), 1 8255 port(s)); it reads as unavailable";
    const QStringList errors{
        "Hardware map: Vacuum Get_Data on board 0 analog input channel 4 range 1 cannot be served (analog input 4 at"
        " range code 1 is not there: board 0 (\"pci-das4020/12\" on /dev/comedi0) has analog inputs 0-3 (+/-5 V,"
        " +/-1 V), analog outputs 0-1 (+/-5 V, +/-10 V), 1 8255 port(s)); it reads as unavailable",
        "Hardware map: Fluorescence Spare_Output on board 1 analog output channel 2 range 1 cannot be served (analog"
        " output 2 at range code 1 is not there: board 1 (\"pci-das1602/16\" on /dev/comedi1) has" + CounterHas,
        "Hardware map: FloLaser Spare on board 1 port 10 bit 30 cannot be served (port code 10 bit 30 is not there:"
        " board 1 (\"pci-das1602/16\" on /dev/comedi1) has" + CounterHas};
    EXPECT_EQ(Env.Errors, errors);
    Comedi.Calls.clear();
    EXPECT_EQ(board->GetAnalogInMillivolts(0, 4, 1), 0.0f);
    EXPECT_EQ(board->GetAnalogIn(0, 4, 1), 0);
    board->SetAnalogOut(1, 2, 1, 3000);
    EXPECT_EQ(board->GetBit(1, 10, 30), 0);
    board->SetBit(1, 10, 30, 1);
    EXPECT_TRUE(Comedi.Calls.isEmpty()) << Comedi.Calls.join(" | ").toStdString();
    EXPECT_FALSE(board->ErrorReported);
    board->SetRate(100000);
    board->SetPeriod(0.01);
    EXPECT_TRUE(board->ForceAcquire());
    EXPECT_EQ(Env.Errors.size(), 3);
}

// The counter/timer board's 16-bit outputs and inputs in the program's
// 12-bit counts: a count from VoltsToCount sets that voltage, a reading
// comes back in 12 bits, and the photomultiplier's off code is 0 V.
TEST_F(ComediBoardLibrary, CountsAreTwelveBitWhateverTheBoardsWidth)
{
    OpenInstrument();
    uint16_t count = 0;
    ASSERT_EQ(Layer.VoltsToCount(1, 1, 5.0f, count), 0);
    EXPECT_EQ(count, 3071);
    ASSERT_EQ(Layer.AnalogOut(1, 0, 1, count), 0);
    const lsampl_t raw = Comedi.Device("/dev/comedi1")->Outputs[0];
    comedi_range bip10{-10, 10, UNIT_volt};
    EXPECT_NEAR(comedi_to_phys(raw, &bip10, 0xffff), 5.0, 20.0 / 4095);
    ASSERT_EQ(Layer.AnalogOut(1, 1, 1, 2048), 0);
    EXPECT_NEAR(comedi_to_phys(Comedi.Device("/dev/comedi1")->Outputs[1], &bip10, 0xffff), 0.0, 20.0 / 4095);

    Comedi.Device("/dev/comedi1")->Inputs[2] = 0xffff;
    ASSERT_EQ(Layer.AnalogIn(1, 2, 1, count), 0);
    EXPECT_EQ(count, 4095);
    float volts = 0;
    ASSERT_EQ(Layer.CountToVolts(1, 1, 3071, volts), 0);
    EXPECT_NEAR(volts, 5.0, 20.0 / 4095);
}

// comedi_test's 16-bit inputs in a block scan: 12-bit counts, a range the
// device does not have exactly logged once, and reads and polls that are
// interrupted go on.
TEST_F(ComediBoardLibrary, ABlockOnSixteenBitsComesInTwelveAndAWiderRangeIsLoggedOnce)
{
    TFakeDevice &test = Comedi.AddTestDevice("/dev/comedi0");
    test.Sample = [](unsigned channel, size_t scan) { return uint32_t(channel == 0 ? 0xffff : scan % 2 ? 0 : 0x8000); };
    test.Interruptions = 4;
    const QList<TComediBoardType> types{{"comedi_test", 201}};
    ASSERT_EQ(Layer.Open({"/dev/comedi0"}, types, Log), 1);
    Logged.clear();
    const TBoardLibrary::Handle buffer = Layer.AllocateBuffer(400);
    uint16_t *samples = Layer.LockBuffer(buffer);
    for (int pass = 0; pass < 2; ++pass) {
        int32_t rate = 10000;
        ASSERT_EQ(Layer.AnalogInScan(0, 0, 3, 400, rate, 4, buffer, 0), 0);
        EXPECT_EQ(rate, 10000);
    }
    EXPECT_EQ(samples[0], 4095);
    EXPECT_EQ(samples[1], 2048);
    EXPECT_EQ(samples[5], 0);
    EXPECT_EQ(Logged, QStringList{"Comedi: /dev/comedi0 has no range of +/-1 V for block scans; they are read on its"
                                  " range -5 to 5 V"});
    EXPECT_EQ(test.Interruptions, 0);
}

// A subdevice of 32-bit samples is read whole and comes in 12-bit counts.
TEST_F(ComediBoardLibrary, ThirtyTwoBitSamplesAreRead)
{
    auto layout = TComediFake::TestDevice();
    layout[0].Flags |= SDF_LSAMPL;
    layout[0].Maxdata = 0xffffff;
    TFakeDevice &wide = Comedi.Add("/dev/comedi0", "wide", layout);
    wide.Driver = TFakeDevice::Waveform;
    wide.Sample = [](unsigned channel, size_t) { return uint32_t(channel == 1 ? 0xffffff : 0x800000); };
    ASSERT_EQ(Layer.Open({"/dev/comedi0"}, {{"wide", 201}}, Log), 1);
    const TBoardLibrary::Handle buffer = Layer.AllocateBuffer(40);
    int32_t rate = 1000;
    ASSERT_EQ(Layer.AnalogInScan(0, 0, 3, 40, rate, 0, buffer, 0), 0) << qPrintable(Text(TComediBoardLibrary::Unsupported));
    const uint16_t *samples = Layer.LockBuffer(buffer);
    EXPECT_EQ(samples[0], 2048);
    EXPECT_EQ(samples[1], 4095);
}

// Rotor timing over the layer, on a fast board whose hardware runs the
// period rounded to its clock: the speed read is the rotor's.
TEST_F(ComediBoardLibrary, RotorTimingReadsTheTrueSpeedAtTheRateTheBoardRuns)
{
    OpenInstrument();
    TFakeDevice &fast = *Comedi.Device("/dev/comedi0");
    int rpm = 0;
    fast.Sample = [&fast, &rpm](unsigned channel, size_t scan) -> uint32_t {
        if (channel != 0)
            return 2047;
        const double spacing = 1e9 / fast.RunScanNs * 60.0 / rpm;
        const double phase = std::fmod(scan + 0.5, spacing);
        const int width = std::max(8, int(spacing * 14 / 360));
        return phase < width ? uint32_t(2047 + 2000 * std::sin(phase / width * 2 * M_PI)) : 2047;
    };
    Env.Settings.XformDiscriminator = 1500;
    auto board = MakeBoard();
    ADBoard = board.get();
    RotorTiming timing(nullptr, &Env);
    ASSERT_TRUE(board->StartADBoard());
    for (int speed : {40000, 50000}) {
        rpm = speed;
        Env.ActualRpm = speed;
        timing.SetSampleRate(0);
        for (int block = 0; block < 4; ++block) {
            ASSERT_TRUE(timing.MeasureSpeed()) << speed << " rpm, block " << block;
            // The first block is sized for 1,200 rpm: a 14-degree pulse is a
            // few samples wide there (the rotor timing tests read it).
            if (block > 0) {
                EXPECT_NEAR(timing.Rpm, speed, speed * 0.001) << "block " << block << " at " << timing.Rate << " Hz";
            }
        }
    }
    ADBoard = nullptr;
    EXPECT_TRUE(Env.Errors.isEmpty()) << Env.Errors.join(" | ").toStdString();
}

// The layer against a real Comedi device, when ZEV_COMEDI_DEVICE names one
// (modprobe comedi_test, then ZEV_COMEDI_DEVICE=/dev/comedi0): output to
// input loopback, a timed scan of the device's waveform at the rate asked,
// and a block past the buffer limit the device reports refused with the reason.
TEST(ComediBoardLibraryOnADevice, LoopbackTimedScanAndBufferLimit)
{
    const QString file = qEnvironmentVariable("ZEV_COMEDI_DEVICE");
    if (file.isEmpty())
        GTEST_SKIP() << "ZEV_COMEDI_DEVICE names no Comedi device: it needs one that this account may read and write"
                        " (for example /dev/comedi0 after modprobe comedi_test and comedi_config /dev/comedi0"
                        " comedi_test, the account in the group iocard)";
    QStringList logged;
    TComediBoardLibrary layer;
    ASSERT_EQ(layer.Open({file}, {{"comedi_test", 201}}, [&logged](const QString &t) { logged << t; }), 1)
        << logged.join(" | ").toStdString();
    uint16_t count = 0;
    ASSERT_EQ(layer.AnalogOut(0, 2, 1, 3000), 0);
    ASSERT_EQ(layer.AnalogIn(0, 2, 1, count), 0);
    EXPECT_NEAR(count, 3000, 1);

    // Channel 0 is a sawtooth of 1 V and 0.1 s: at 10 kHz, 1000 samples from
    // one fall to the next (on +/-5 V a volt is 409 counts).
    const int32_t scans = 4000;
    const TBoardLibrary::Handle buffer = layer.AllocateBuffer(4 * scans);
    int32_t rate = 10000;
    QString text;
    const int code = layer.AnalogInScan(0, 0, 3, 4 * scans, rate, 0, buffer, 0);
    layer.ErrorText(code, text);
    ASSERT_EQ(code, 0) << text.toStdString();
    EXPECT_EQ(rate, 10000);
    const uint16_t *s = layer.LockBuffer(buffer);
    std::vector<int> falls;
    for (int k = 1; k < scans; ++k)
        if (s[4 * k] + 200 < s[4 * (k - 1)])
            falls.push_back(k);
    ASSERT_GE(falls.size(), 2u);
    EXPECT_NEAR(falls[1] - falls[0], 1000, 5);

    // A block past the streaming buffer's limit: the kernel refuses a buffer
    // past it to root too (resize_async_buffer); only the limit is root's.
    comedi_t *own = comedi_open(QFile::encodeName(file).constData());
    ASSERT_NE(own, nullptr);
    const int limit = comedi_get_max_buffer_size(own, 0);
    const int flags = comedi_get_subdevice_flags(own, 0);
    comedi_close(own);
    ASSERT_GT(limit, 0);
    const int32_t width = (flags & SDF_LSAMPL) ? 4 : 2;
    const int32_t past = (limit / width / 4 + 1) * 4;
    const TBoardLibrary::Handle big = layer.AllocateBuffer(past);
    ASSERT_NE(big, 0);
    rate = 10000;
    const int refused = layer.AnalogInScan(0, 0, 3, past, rate, 1, big, 0);
    EXPECT_EQ(refused, TComediBoardLibrary::BufferTooSmall) << past << " samples over a limit of " << limit << " bytes";
    layer.ErrorText(refused, text);
    EXPECT_TRUE(text.contains("comedi_config --read-buffer")) << text.toStdString();
}
