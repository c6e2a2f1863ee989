// Calibration on the channels and ranges in use: files in comedi_calibrate's
// own layout, read by libcomedi's parser, and the caldacs each use writes.
#include "ComediFake.h"

#include "core/Clock.h"
#include "platform/ComediBoardLibrary.h"
#include "platform/ComediSettings.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << "\n    " << list.join("\n    ").toStdString();
}

namespace {

const QStringList ThreeDevices{"/dev/comedi0", "/dev/comedi1", "/dev/comedi2"};

class ComediCalibration : public ::testing::Test
{
protected:
    void Open()
    {
        ASSERT_EQ(Layer.Open(ThreeDevices, TComediSettings::DefaultBoardTypes(), Log), 3);
        Comedi.Calls.clear();
        Buffer = Layer.AllocateBuffer(4000);
    }
    int Scan(int range)
    {
        int32_t rate = 1000;
        return Layer.AnalogInScan(0, 0, 3, 4000, rate, range, Buffer, 0);
    }
    // The caldac writes of one use, and no others.
    QStringList WritesOf(const std::function<int()> &use)
    {
        Comedi.Calls.clear();
        EXPECT_EQ(use(), 0);
        return Comedi.CaldacWrites();
    }
    static QStringList Fast(unsigned channel, unsigned range)
    {
        return {QStringLiteral("caldac /dev/comedi0 6 %1 %2").arg(channel).arg(100 + 10 * channel + range),
                QStringLiteral("caldac /dev/comedi0 6 %1 %2").arg(4 + channel).arg(200 + 10 * channel + range)};
    }

    TVirtualClockScope Time;
    TComediFake Comedi;
    QStringList Logged;
    TComediBoardLibrary::TLog Log = [this](const QString &text) { Logged.append(text); };
    TComediBoardLibrary Layer{TComediFake::Table};
    TBoardLibrary::Handle Buffer = 0;
};

} // namespace

// One use after the other on the instrument's boards: each writes the
// settings of its own channel and range where the caldacs hold others, and
// nothing where they hold its own already.
TEST_F(ComediCalibration, EachChannelAndRangeInUseGetsItsOwnSetting)
{
    Comedi.AddInstrumentBoards();
    Open();
    ASSERT_TRUE(Logged.isEmpty()) << Logged.join(" | ").toStdString();
    uint16_t count = 0;
    const QStringList pmt{"caldac /dev/comedi1 4 1 41", "caldac /dev/comedi1 4 2 41", "caldac /dev/comedi1 4 0 41",
                          "caldac /dev/comedi1 4 6 41"};
    const QStringList second{"caldac /dev/comedi1 4 5 51", "caldac /dev/comedi1 4 3 51", "caldac /dev/comedi1 4 4 51",
                             "caldac /dev/comedi1 4 7 51"};
    const struct
    {
        const char *What;
        std::function<int()> Use;
        QStringList Writes;
    } uses[] = {
        {"the block scan at +/-1 V", [&] { return Scan(4); }, Fast(0, 1) + Fast(1, 1) + Fast(2, 1) + Fast(3, 1)},
        {"the same scan again", [&] { return Scan(4); }, {}},
        {"the block scan at +/-5 V", [&] { return Scan(0); }, Fast(0, 0) + Fast(1, 0) + Fast(2, 0) + Fast(3, 0)},
        {"the detector's input read alone at +/-1 V", [&] { return Layer.AnalogIn(0, 1, 4, count); }, Fast(1, 1)},
        {"the vacuum gauge on input 1 at +/-10 V",
         [&] { return Layer.AnalogIn(1, 1, 1, count); },
         {"caldac /dev/comedi1 5 1 33", "caldac /dev/comedi1 5 0 10", "caldac /dev/comedi1 6 0 20"}},
        {"the gauge again", [&] { return Layer.AnalogIn(1, 1, 1, count); }, {}},
        {"the laser's temperature on input 0 at +/-5 V",
         [&] { return Layer.AnalogIn(1, 0, 0, count); },
         {"caldac /dev/comedi1 5 0 11", "caldac /dev/comedi1 6 0 21"}}, // caldac 5 1 holds 33 already
        {"the photomultiplier's output 0 at +/-10 V", [&] { return Layer.AnalogOut(1, 0, 1, 2048); }, pmt},
        {"output 1 at +/-10 V", [&] { return Layer.AnalogOut(1, 1, 1, 2048); }, second},
        {"output 0 again", [&] { return Layer.AnalogOut(1, 0, 1, 3000); }, {}},
        {"the fast board's output, calibrated without caldacs", [&] { return Layer.AnalogOut(0, 0, 0, 2048); }, {}},
    };
    for (const auto &use : uses)
        EXPECT_EQ(WritesOf(use.Use), use.Writes) << use.What;
    EXPECT_TRUE(Logged.isEmpty()) << Logged.join(" | ").toStdString();

    // The caldacs are set before the conversion they serve.
    Comedi.Calls.clear();
    ASSERT_EQ(Scan(4), 0);
    ASSERT_EQ(Layer.AnalogIn(1, 1, 1, count), 0);
    const int lastCaldac = int(Comedi.Calls.lastIndexOf(QRegularExpression("^caldac /dev/comedi0 ")));
    EXPECT_LT(lastCaldac, int(Comedi.Calls.indexOf("comedi_command /dev/comedi0")));
    EXPECT_LT(int(Comedi.Calls.lastIndexOf(QRegularExpression("^caldac /dev/comedi1 "))),
              int(Comedi.Calls.indexOf("comedi_data_read /dev/comedi1 0 1 0 0")));
}

// A file that cannot serve is named once at open, and the board runs
// uncalibrated: nothing is written and the scans go on.
TEST_F(ComediCalibration, AFileThatCannotServeIsLoggedAtOpen)
{
    const struct
    {
        const char *Name;
        QByteArray Text;
        QString Says;
    } cases[] = {
        {"not parsed", "calibrations => [ {", "does not parse; the board runs uncalibrated"},
        {"empty", "", "does not parse; the board runs uncalibrated"},
        {"another board's", FakeCalibration::Text("cb_pcidas", "pci-das1602/16", FakeCalibration::CounterBoard()),
         "is for \"pci-das1602/16\" of driver cb_pcidas, not for \"pci-das4020/12\" of driver cb_pcidas64 on"
         " /dev/comedi0; the board runs uncalibrated"},
        // The driver's name alone does not make the file this board's.
        {"another board's of the same driver",
         FakeCalibration::Text("cb_pcidas64", "pci-das6402/16", FakeCalibration::FastBoard()),
         "is for \"pci-das6402/16\" of driver cb_pcidas64, not for \"pci-das4020/12\" of driver cb_pcidas64 on"
         " /dev/comedi0; the board runs uncalibrated"},
    };
    for (const auto &c : cases) {
        TComediFake comedi;
        comedi.AddInstrumentBoards();
        comedi.WriteCalibration(*comedi.Device("/dev/comedi0"), c.Text);
        QStringList logged;
        TComediBoardLibrary layer{TComediFake::Table};
        ASSERT_EQ(layer.Open(ThreeDevices, TComediSettings::DefaultBoardTypes(),
                             [&logged](const QString &t) { logged << t; }),
                  3);
        ASSERT_EQ(logged.size(), 1) << c.Name << logged.join(" | ").toStdString();
        EXPECT_TRUE(
            logged[0].startsWith("Comedi: the calibration file " + comedi.Device("/dev/comedi0")->CalibrationPath))
            << c.Name;
        EXPECT_TRUE(logged[0].contains(c.Says)) << c.Name << " " << logged[0].toStdString();
        EXPECT_TRUE(logged[0].endsWith("comedi_calibrate --file /dev/comedi0 writes one"));
        const TBoardLibrary::Handle buffer = layer.AllocateBuffer(400);
        int32_t rate = 1000;
        EXPECT_EQ(layer.AnalogInScan(0, 0, 3, 400, rate, 4, buffer, 0), 0) << c.Name;
        EXPECT_TRUE(comedi.CaldacWrites().isEmpty()) << c.Name;
        EXPECT_EQ(logged.size(), 1) << c.Name;
    }
}

// A channel and range the file has no setting for is logged once and used
// uncalibrated; those it has are written.
TEST_F(ComediCalibration, AUseTheFileHasNoSettingForIsLoggedOnce)
{
    Comedi.AddInstrumentBoards();
    TFakeDevice &fast = *Comedi.Device("/dev/comedi0");
    std::vector<TFakeCalibration> settings = FakeCalibration::FastBoard();
    std::erase_if(settings, [](const TFakeCalibration &s) { return s.Subdevice == 0 && s.Channels[0] >= 2; });
    Comedi.WriteCalibration(fast, settings);
    Open();
    EXPECT_EQ(WritesOf([&] { return Scan(4); }), Fast(0, 1) + Fast(1, 1));
    EXPECT_EQ(WritesOf([&] { return Scan(4); }), QStringList());
    const QString file = fast.CalibrationPath;
    const QStringList logged{"Comedi: the calibration file " + file
                                 + " has no setting for subdevice 0, channel 2, range 1 of /dev/comedi0;"
                                   " it is used uncalibrated",
                             "Comedi: the calibration file " + file
                                 + " has no setting for subdevice 0, channel 3, range 1 of /dev/comedi0;"
                                   " it is used uncalibrated"};
    EXPECT_EQ(Logged, logged);
}

// Caldacs the driver refuses are logged once; the reading goes on, and a
// caldac whose write failed is no longer taken to hold anything: the next
// use that needs it writes it again, and only it.
TEST_F(ComediCalibration, ACalibrationTheDriverRefusesIsLoggedOnceAndForgotten)
{
    Comedi.AddInstrumentBoards();
    Open();
    uint16_t count = 0;
    const QStringList gauge{"caldac /dev/comedi1 5 1 33", "caldac /dev/comedi1 5 0 10", "caldac /dev/comedi1 6 0 20"};
    EXPECT_EQ(WritesOf([&] { return Layer.AnalogIn(1, 1, 1, count); }), gauge);

    Comedi.Failures["comedi_data_write"] = EIO;
    Comedi.Calls.clear();
    for (int read = 0; read < 2; ++read)
        EXPECT_EQ(Layer.AnalogIn(1, 0, 0, count), 0);
    EXPECT_EQ(Comedi.CallsOf("comedi_data_write"),
              QStringList({"comedi_data_write /dev/comedi1 5 0 0 0 11", "comedi_data_write /dev/comedi1 5 0 0 0 11"}));
    EXPECT_EQ(Comedi.CallsOf("comedi_data_read").size(), 2);
    EXPECT_EQ(Logged, QStringList{"Comedi: the calibration " + Comedi.Device("/dev/comedi1")->CalibrationPath
                                  + " does not apply to subdevice 0, channel 0, range 1 of /dev/comedi1: Input/output"
                                    " error"});
    Comedi.Failures.clear();
    EXPECT_EQ(WritesOf([&] { return Layer.AnalogIn(1, 1, 1, count); }), QStringList{"caldac /dev/comedi1 5 0 10"});
}

// Reads of two inputs whose settings differ, one after the other: only the
// caldacs whose values change are written, and each read waits for them to
// settle; a read that changes none waits for nothing.
TEST_F(ComediCalibration, AChangedCaldacIsWrittenAloneAndSettlesBeforeTheRead)
{
    Comedi.AddInstrumentBoards();
    Open();
    uint16_t count = 0;
    ASSERT_EQ(Layer.AnalogIn(1, 1, 1, count), 0);
    Comedi.Calls.clear();
    Time.Clock.Sleeps.clear();
    for (int read = 0; read < 10; ++read) {
        ASSERT_EQ(Layer.AnalogIn(1, read % 2 ? 1 : 0, read % 2 ? 1 : 0, count), 0);
        // The read comes after the wait.
        EXPECT_EQ(Time.Clock.Sleeps.size(), read + 1);
        EXPECT_EQ(Comedi.Calls.last().section(' ', 0, 0), "comedi_data_read");
    }
    EXPECT_EQ(Comedi.CaldacWrites().size(), 20); // two caldacs a read, not three
    EXPECT_EQ(Time.Clock.Sleeps, QList<uint32_t>(10, TComediBoardLibrary::CaldacSettleMs));

    Time.Clock.Sleeps.clear();
    Comedi.Calls.clear();
    ASSERT_EQ(Layer.AnalogIn(1, 1, 1, count), 0);
    ASSERT_EQ(Layer.AnalogIn(1, 2, 1, count), 0); // the inputs share their caldacs by range
    EXPECT_TRUE(Comedi.CaldacWrites().isEmpty());
    EXPECT_TRUE(Time.Clock.Sleeps.isEmpty());
}
