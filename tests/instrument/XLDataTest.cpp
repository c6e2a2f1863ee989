/*
 * Checks how XLData turns typed text and numbers into the short strings it keeps, and how it
 * formats those strings for reading. A value goes in through a setter and is compared either as
 * stored, through a getter, or as displayed, through a Format call. The tests build their own
 * XLData objects, so they can run in any order. The one state they share is Qt's default locale,
 * which the German test changes and then sets to C.
 */
#include "instrument/Fxldata.h"

#include <QLocale>
#include <functional>
#include <gtest/gtest.h>

namespace {
struct Case {
    const char *Name;
    std::function<void(XLData &)> Act;
    std::function<QString(const XLData &)> Read;
    // Compared as text, so a numeric reading such as the run time value must be turned into a
    // string by Read first.
    QString Expected;
};

TEST(XLData, DefaultsAreTheDrivesStartValues)
{
    XLData d;
    EXPECT_EQ(d.GetSpeed(), "3000");
    // Stored in tenths without a decimal point: "200" formats as 20.0.
    EXPECT_EQ(d.GetRunTime(), "hold");
    EXPECT_EQ(d.GetTemperature(), "200");
    EXPECT_EQ(d.GetOmega2T(), "0");
    EXPECT_EQ(d.GetVacuum(), "5000");
    EXPECT_EQ(d.GetAcceleration(), "0");
    EXPECT_EQ(d.GetAnDeceleration(), "0");
    // A new object already counts as waiting to be sent, although nothing has been received yet.
    EXPECT_TRUE(d.SendPending);
    EXPECT_FALSE(d.GetActualReceived());
    EXPECT_FALSE(d.GetDesiredReceived());
}

TEST(XLData, SettersAndFormatters)
{
    auto speed = [](const XLData &d) { return d.GetSpeed(); };
    auto temp = [](const XLData &d) { return d.GetTemperature(); };
    // The digits on both sides of the colon run together and are not converted to one unit: "1:30"
    // gives 130, not 90. "hold" in either case gives 0.
    auto run = [](const XLData &d) { return QString::number(d.GetRunTimeValue()); };
    // Empty text leaves the default in place, whereas a speed that is not a number becomes "0".
    // Speeds round to the nearest hundred, with the half going up: 3049 gives 3000, 3050 gives
    // 3100. A temperature given as a number is stored in tenths, padded to three digits, so 4.0
    // becomes "040"; a minus sign comes on top of those digits, as in "-160".
    const QList<Case> cases = {
        {"speed empty", [](XLData &d) { d.SetSpeed(""); }, speed, "3000"},
        {"speed 3049", [](XLData &d) { d.SetSpeed("3049"); }, speed, "3000"},
        {"speed 3050", [](XLData &d) { d.SetSpeed("3050"); }, speed, "3100"},
        {"speed 0", [](XLData &d) { d.SetSpeed("0"); }, speed, "0"},
        {"speed not a number", [](XLData &d) { d.SetSpeed("fast"); }, speed, "0"},
        {"temperature 5", [](XLData &d) { d.SetTemperature(QString("5")); }, temp, "05"},
        {"temperature empty", [](XLData &d) { d.SetTemperature(QString("")); }, temp, "200"},
        {"temperature 2005", [](XLData &d) { d.SetTemperature(QString("2005")); }, temp, "200"},
        {"temperature 4.0", [](XLData &d) { d.SetTemperature(4.0); }, temp, "040"},
        {"temperature 0.0", [](XLData &d) { d.SetTemperature(0.0); }, temp, "000"},
        {"temperature 20.0", [](XLData &d) { d.SetTemperature(20.0); }, temp, "200"},
        {"temperature text 20.5", [](XLData &d) { d.SetTemperatureText("20.5"); }, temp, "205"},
        {"temperature text 4,5", [](XLData &d) { d.SetTemperatureText("4,5"); }, temp, "045"},
        {"temperature -16.0", [](XLData &d) { d.SetTemperature(-16.0); }, temp, "-160"},
        {"temperature -0.5", [](XLData &d) { d.SetTemperature(-0.5); }, temp, "-005"},
        {"temperature text -160", [](XLData &d) { d.SetTemperature(QString("-160")); }, temp, "-160"},
        {"format temperature -16.0", [](XLData &d) { d.SetTemperature(-16.0); }, [](const XLData &d) { return d.FormatTemperature(); }, "-16.0"},
        {"temperature tenths -1", [](XLData &d) { d.SetTemperatureTenths(-1); }, temp, "0.-1"},
        {"run time 1:30", [](XLData &d) { d.SetRunTime("1:30"); }, run, "130"},
        {"run time 2:05", [](XLData &d) { d.SetRunTime("2:05"); }, run, "205"},
        {"run time 10:00", [](XLData &d) { d.SetRunTime("10:00"); }, run, "1000"},
        {"run time hold", [](XLData &d) { d.SetRunTime("hold"); }, run, "0"},
        {"run time Hold", [](XLData &d) { d.SetRunTime("Hold"); }, run, "0"},
        {"run time empty is hold", [](XLData &d) { d.SetRunTime(""); }, [](const XLData &d) { return d.GetRunTime(); }, "hold"},
        {"format temperature 375", [](XLData &d) { d.SetTemperature(QString("375")); }, [](const XLData &d) { return d.FormatTemperature(); }, "37.5"},
        {"format temperature 005", [](XLData &d) { d.SetTemperature(QString("005")); }, [](const XLData &d) { return d.FormatTemperature(); }, ".5"},
        {"format temperature 200", [](XLData &d) { d.SetTemperature(QString("200")); }, [](const XLData &d) { return d.FormatTemperature(); }, "20.0"},
        {"format w2t 12312", [](XLData &d) { d.SetOmega2T("12312"); }, [](const XLData &d) { return d.FormatOmega2T(); }, "1.2300E12"},
        {"format w2t 50005", [](XLData &d) { d.SetOmega2T("50005"); }, [](const XLData &d) { return d.FormatOmega2T(); }, "5.0000E05"},
        {"format w2t XXXXX", [](XLData &d) { d.SetOmega2T("XXXXX"); }, [](const XLData &d) { return d.FormatOmega2T(); }, "0"},
        {"format run time 12345", [](XLData &d) { d.SetRunTime("12345"); }, [](const XLData &d) { return d.FormatRunTime(); }, "123:45"},
        {"format run time 00130", [](XLData &d) { d.SetRunTime("00130"); }, [](const XLData &d) { return d.FormatRunTime(); }, "001:30"},
        {"format run time hold", [](XLData &d) { d.SetRunTime("hold"); }, [](const XLData &d) { return d.FormatRunTime(); }, "000:00"},
        {"vacuum empty", [](XLData &d) { d.SetVacuum(""); }, [](const XLData &d) { return d.GetVacuum(); }, "5000"},
        {"w2t empty", [](XLData &d) { d.SetOmega2T(""); }, [](const XLData &d) { return d.GetOmega2T(); }, "0"},
    };
    for (const Case &c : cases) {
        // A fresh object for each row: the rows with empty text expect the defaults, which a value
        // left by an earlier row would hide.
        XLData d;
        c.Act(d);
        EXPECT_EQ(c.Read(d), c.Expected) << c.Name;
    }
}

// What the simulated drive stores reads back as the value, to its three
// digits.
TEST(XLData, Omega2TRoundTrip)
{
    const struct {
        double Value;
        // Stored as three mantissa digits followed by a two-digit exponent: 1.2345e12 becomes 123
        // and 12. Further digits are cut, not rounded, so 9.999e9 gives 99909 and does not carry
        // into the next power of ten. 0.5 is stored as zero.
        const char *Stored, *Read;
    } cases[] = {{1.2345e12, "12312", "1.2300E12"}, {5.9218e7, "59207", "5.9200E07"}, {9.999e9, "99909", "9.9900E09"},
                 {42.0, "42001", "4.2000E01"},      {0.0, "00000", "0.0000E00"},     {0.5, "00000", "0.0000E00"}};
    for (const auto &c : cases) {
        XLData d;
        d.SetOmega2TValue(c.Value);
        // Stored and displayed forms are checked separately, so a failure shows which half of the
        // round trip broke.
        EXPECT_EQ(d.GetOmega2T(), c.Stored) << c.Value;
        EXPECT_EQ(d.FormatOmega2T(), c.Read) << c.Value;
    }
}

TEST(XLData, TextsAreCutToTheirFieldWidths)
{
    XLData d;
    d.SetSpeed("123456789");
    d.SetRunTime("1234567");
    d.SetOmega2T("1234567890123456");
    d.SetAnDeceleration("12345");
    d.SetAcceleration("abcdefg");
    d.SetVacuum("123456");
    // Only the length is compared, since SetSpeed also rounds the number. The width is one more
    // than the characters kept.
    EXPECT_EQ(d.GetSpeed().size(), XLData::SpeedWidth - 1);
    // The leading characters survive and the tail is dropped.
    EXPECT_EQ(d.GetRunTime(), "12345");
    EXPECT_EQ(d.GetOmega2T(), "12345678901");
    EXPECT_EQ(d.GetAnDeceleration(), "123");
    EXPECT_EQ(d.GetAcceleration(), "abcd");
    EXPECT_EQ(d.GetVacuum(), "1234");
}

TEST(XLData, StatusLetters)
{
    XLData d;
    // X stands for an unknown letter. It comes last, after D has set 4 on the same object, so the
    // 0 also proves that an old code is not kept.
    const QList<QPair<char, int>> letters = {{'R', 1}, {'S', 2}, {'A', 3}, {'D', 4}, {'X', 0}};
    for (const auto &[letter, code] : letters) {
        d.SetStatusLetter(QLatin1Char(letter));
        EXPECT_EQ(d.GetStatusCode(), code) << letter;
    }
}

TEST(XLData, TemperatureTextInTheUsersLocale)
{
    // The default locale holds for the whole process, so it must be reset at the end. The checks
    // between are EXPECTs, which carry on after a failure; an ASSERT would return before the
    // reset.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    XLData d;
    d.SetTemperatureText("20,5");
    EXPECT_EQ(d.GetTemperature(), "205");
    // The point still works as a decimal sign here, although German uses it to group thousands.
    d.SetTemperatureText("4.5");
    EXPECT_EQ(d.GetTemperature(), "045");
    QLocale::setDefault(QLocale::c());
}

TEST(XLData, ExponentFormat)
{
    EXPECT_EQ(XLData::FormatExponent(1.23e12), "1.2300E12");
    EXPECT_EQ(XLData::FormatExponent(0.0), "0.0000E00");
    // The exponent carries a sign only when negative and has at least two digits; 1e100 takes
    // three.
    EXPECT_EQ(XLData::FormatExponent(1.5e-3), "1.5000E-03");
    EXPECT_EQ(XLData::FormatExponent(1e100), "1.0000E100");
    EXPECT_EQ(XLData::FormatExponent(-2.5e7), "-2.5000E07");
}
}
