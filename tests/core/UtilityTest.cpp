/*
 * Checks the small helpers for durations, time stamps, rounding, cell letters, file names, version
 * texts and charts, mostly with tables of inputs and expected results. Tests that depend on the
 * time first put a virtual clock in place, which the helpers then read, so the results are exact.
 * File tests work in a temporary folder. The axis test makes its calls on one chart, so each call
 * starts from the range the one before left, and their order matters.
 */
#include "core/Clock.h"
#include "core/Utility.h"
#include "core/VerInfo.h"

#include <QChart>
#include <QDir>
#include <QFile>
#include <QLineSeries>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
// Makes an empty file. ASSERT_TRUE returns without a value, so this helper has to be void.
void Touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}
}

TEST(UtilityTime, DurationTextsBothWays)
{
    struct Written {
        double seconds;
        const char *hms;
        const char *shortTime;
    };
    // Fractions are cut, not rounded, and hours run on past 24. The upper end is 4294967295
    // seconds, which is 1193046 hours, 28 minutes and 15 seconds.
    const Written written[] = {
        {0, "00:00:00", "00:00"},          {59, "00:00:59", "00:00"},
        {59.9, "00:00:59", "00:00"},       {3599, "00:59:59", "00:59"},
        {3600, "01:00:00", "01:00"},       {3661, "01:01:01", "01:01"},
        {86399.999, "23:59:59", "23:59"},  {86400, "24:00:00", "24:00"},
        {90061, "25:01:01", "25:01"},      {360000, "100:00:00", "100:00"},
        // Out of the unsigned 32-bit range: the nearest end, never undefined.
        {-5, "00:00:00", "00:00"},         {1e12, "1193046:28:15", "1193046:28"},
        {std::nan(""), "00:00:00", "00:00"},
    };
    for (const auto &w : written) {
        EXPECT_EQ(Utility::SecondsToHMS(w.seconds), w.hms) << w.seconds;
        EXPECT_EQ(Utility::SecondsToShortTime(w.seconds), w.shortTime) << w.seconds;
    }

    struct Read {
        const char *text;
        std::optional<int32_t> seconds;
    };
    // Two parts are hours and minutes, so "10:5" is 36000 + 300 = 36300. With seconds present the
    // minutes need two digits: "1:02:03" is read, "1:2:03" is not. An empty optional means the
    // text is no time, or too large for the result.
    const Read read[] = {
        {"0:00", 0},          {"1:30", 5400},        {"12:05", 43500},     {"10:5", 36300},
        {" 1:3 ", 5400},      {"1: 5", 3900},        {"1:02:03", 3723},    {"100:00:00", 360000},
        {"  1:02:03", 3723},  {"1:2:03", {}},        {"1:30:", {}},        {"130", {}},
        {"", {}},             {":30", {}},           {"a:30", {}},         {"99999999999:00", {}},
    };
    for (const auto &r : read)
        EXPECT_EQ(Utility::TimeStringToSeconds(QString::fromLatin1(r.text)), r.seconds) << r.text;

    // The writer's texts read back to the whole seconds.
    for (int32_t s : {0, 59, 3661, 86399, 360000})
        EXPECT_EQ(Utility::TimeStringToSeconds(Utility::SecondsToHMS(s)), s);
    // The short form drops the seconds, so only whole minutes can come back unchanged.
    for (int32_t s : {0, 5400, 90060})
        EXPECT_EQ(Utility::TimeStringToSeconds(Utility::SecondsToShortTime(s)), s);
}

TEST(UtilityTime, StepValueTextShowsDurationsAndCounts)
{
    // Zero and negative values are durations in seconds, positive ones are counts: -5400 shows as
    // 01:30, 12 as "12".
    EXPECT_EQ(Utility::StepValueText(0), "00:00");
    EXPECT_EQ(Utility::StepValueText(-5400), "01:30");
    EXPECT_EQ(Utility::StepValueText(12), "12");
    EXPECT_EQ(Utility::StepValueText(1), "1");
    // The smallest value has no positive 32-bit counterpart, so its sign can't be turned in 32
    // bits. The right size is 2147483648 seconds, or 596523 hours and 14 minutes.
    EXPECT_EQ(Utility::StepValueText(std::numeric_limits<int32_t>::min()), "596523:14");
}

TEST(UtilityTime, StampsFollowTheClockInFixedForms)
{
    TVirtualClockScope scope; // starts 2026-01-02 03:04:05
    EXPECT_EQ(Utility::StampText(), "2026-01-02 03:04:05");
    EXPECT_EQ(Utility::ScanFileDateText(), "1/2/2026 3:04:05 AM");
    scope.Clock.Advance(12 * 3600 * 1000);
    EXPECT_EQ(Utility::StampText(), "2026-01-02 15:04:05");
    EXPECT_EQ(Utility::ScanFileDateText(), "1/2/2026 3:04:05 PM");
    // Whatever the user's locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Utility::ScanFileDateText(QDateTime(QDate(2025, 12, 24), QTime(0, 0, 9))), "12/24/2025 12:00:09 AM");
    EXPECT_EQ(Utility::StampText(QDateTime(QDate(2025, 12, 24), QTime(0, 0, 9))), "2025-12-24 00:00:09");
    // The default locale belongs to the whole process, so it is set back for the tests that
    // follow.
    QLocale::setDefault(QLocale::c());
}

TEST(UtilityClock, SecondsTicksAndDelayGoThroughTheClock)
{
    TVirtualClockScope scope;
    scope.Clock.Advance(4294967295ull); // the last tick before the wrap
    EXPECT_EQ(Utility::TickCount(), 4294967295u);
    // Ticks are milliseconds, and the division by 1000 cuts the rest.
    EXPECT_EQ(Utility::GetSeconds(), 4294967u);
    EXPECT_FALSE(Utility::Delay(0));
    EXPECT_EQ(Utility::TickCount(), 4294967295u);
    EXPECT_TRUE(Utility::Delay(5));
    // Five ticks past 4294967295 is 4 after the wrap. A wait that compared plain end times would
    // go wrong here.
    EXPECT_EQ(Utility::TickCount(), 4u); // wrapped like a 32-bit tick count
    EXPECT_TRUE(scope.Clock.Sleeps.isEmpty()); // a busy wait, not a sleep
}

TEST(UtilityNumbers, Rounding)
{
    struct Case {
        double x;
        int32_t rounded;
    };
    // The results match adding a half and cutting toward zero: 2.5 becomes 3, but -2.7 becomes
    // -2.2 and then -2. For the value just below 0.5, a plain sum in doubles would already round
    // up to 1, so that row catches the simple formula.
    const Case cases[] = {
        {0.5, 1},   {0.4999, 0}, {2.5, 3},  {2.49, 2},  {2.96, 3},  {-0.5, 0},
        {-2.5, -2}, {-2.7, -2},  {0, 0},    {1e10, std::numeric_limits<int32_t>::max()},
        {2147483647.4, std::numeric_limits<int32_t>::max()},
        {-1e10, std::numeric_limits<int32_t>::min()}, {std::nan(""), 0},
        // Just below and at a half, tiny, and the last half below the 32-bit limit.
        {std::nextafter(0.5, 0.0), 0}, {std::nextafter(1234567.5, 0.0), 1234567}, {1234567.5, 1234568},
        {1e-300, 0}, {2147483646.5, 2147483647},
        {HUGE_VAL, std::numeric_limits<int32_t>::max()}, {-HUGE_VAL, std::numeric_limits<int32_t>::min()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Utility::Round(c.x), c.rounded) << c.x;

    // The first argument is the power of ten to round to: -2 keeps hundredths, 1 keeps tens. 1235
    // / 10 is 123.5, which goes up to 124 and gives 1240.
    EXPECT_DOUBLE_EQ(Utility::RoundToPowerOfTen(-2, 3.14159), 3.14);
    EXPECT_DOUBLE_EQ(Utility::RoundToPowerOfTen(1, 1234.0), 1230.0);
    EXPECT_DOUBLE_EQ(Utility::RoundToPowerOfTen(1, 1235.0), 1240.0);
    // Powers this far out leave the value as it is.
    EXPECT_DOUBLE_EQ(Utility::RoundToPowerOfTen(40, 123.456), 123.456);
    EXPECT_DOUBLE_EQ(Utility::RoundToPowerOfTen(-38, 123.456), 123.456);
    // Beyond the 32-bit range the quotient is not cut to it.
    EXPECT_NEAR(Utility::RoundToPowerOfTen(-2, 1e8 + 0.123), 1e8 + 0.12, 1e-6);
    // Quotients past 2^62 / 10, where the digit comes from the remainder of the double itself.
    EXPECT_DOUBLE_EQ(Utility::RoundToPowerOfTen(-1, 4.6e17 + 64), 4.6e17 + 64);
    EXPECT_DOUBLE_EQ(Utility::RoundToPowerOfTen(0, 1e300), 1e300);
}

TEST(UtilityNumbers, CellLetters)
{
    EXPECT_EQ(Utility::CellIndexToLetter(0), "A");
    EXPECT_EQ(Utility::CellIndexToLetter(7), "H");
    EXPECT_EQ(Utility::CellLetterToIndex("A"), 0);
    // The last character decides, so a label in front of the letter does no harm.
    EXPECT_EQ(Utility::CellLetterToIndex("Cell C"), 2);
    EXPECT_EQ(Utility::CellLetterToIndex(""), -1);
}

TEST(UtilityFiles, UniqueFileNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/";
    const QString free = folder + "00002.FI1";
    EXPECT_EQ(Utility::MakeUniqueFileName(free), free);
    EXPECT_FALSE(QFile::exists(free)); // only tests names

    Touch(folder + "00001.FI1");
    // The number goes in front of the file name, not the folder, and counts up until a name is
    // free.
    EXPECT_EQ(Utility::MakeUniqueFileName(folder + "00001.FI1"), folder + "1_00001.FI1");
    Touch(folder + "1_00001.FI1");
    EXPECT_EQ(Utility::MakeUniqueFileName(folder + "00001.FI1"), folder + "2_00001.FI1");
    // A dangling link is taken too: writing through it would create its target.
    ASSERT_TRUE(QFile::link(folder + "nowhere", folder + "2_00001.FI1"));
    // QFile::exists follows links and reports a dangling one as missing, so that check alone would
    // offer the 2_ name.
    EXPECT_EQ(Utility::MakeUniqueFileName(folder + "00001.FI1"), folder + "3_00001.FI1");
}

TEST(UtilityFiles, FluorescenceFileExtensions)
{
    // The extension has to start with FI in either case; what follows is free and may be nothing.
    for (const char *yes : {"/d/A00001.FI1", "a.fi3", "B.FIX", "SCAN.FI", "/x.y/scan.Fi2"})
        EXPECT_TRUE(Utility::IsFluorescenceFile(yes)) << yes;
    // A dot in a folder name doesn't count, and neither does FI without a dot or later in the
    // extension.
    for (const char *no : {"a.F", "a.TXT", "FI", "/d.FI1/scan", "", "a.XFI"})
        EXPECT_FALSE(Utility::IsFluorescenceFile(no)) << no;
}

TEST(UtilityVersion, ProgramVersionFromBuildConstants)
{
    const VerInfo info;
    EXPECT_EQ(info.LastError(), 0u);
    EXPECT_FALSE(Utility::GetProductVersion().isEmpty());
    EXPECT_EQ(Utility::GetProductVersion(), info.GetProductVersion());
    EXPECT_EQ(info.GetFileVersionText().count('.'), 3);
    // Only the first two parts of the file version have to lead the product version.
    EXPECT_TRUE(Utility::GetProductVersion().startsWith(info.GetFileVersionText().section('.', 0, 1)));
    EXPECT_FALSE(info.GetProductName().isEmpty());

    // Another file carries no version: empty texts and an error code.
    QTemporaryDir dir;
    const QString other = dir.path() + "/other";
    Touch(other);
    const VerInfo none(other);
    EXPECT_NE(none.LastError(), 0u);
    EXPECT_TRUE(none.GetProductVersion().isEmpty());
    EXPECT_EQ(none.GetFileVersionText(), "0.0.0.0");
}

TEST(UtilityCharts, AxisFollowsDataLoosely)
{
    QChart chart;
    auto *axis = new QValueAxis;
    chart.addAxis(axis, Qt::AlignLeft);
    QSignalSpy moves(axis, &QValueAxis::rangeChanged);

    axis->setRange(0, 1000);
    // Setting the range was itself a move, so the spy is emptied before counting.
    moves.clear();
    // The larger value comes first. The minimum goes to 500 - 200 = 300; the maximum stays at
    // 1000, which is 800 + 200, so the axis reports one move.
    Utility::SetAxisMinMax(&chart, 800, 500);
    EXPECT_EQ(moves.count(), 1);
    EXPECT_DOUBLE_EQ(axis->min(), 300);
    EXPECT_DOUBLE_EQ(axis->max(), 1000);

    // Inside both bands: untouched.
    moves.clear();
    // Both ends keep a gap of 150 to the data, which is close enough to stay.
    Utility::SetAxisMinMax(&chart, 850, 450);
    EXPECT_EQ(moves.count(), 0);

    // Data above the band: the maximum follows.
    Utility::SetAxisMinMax(&chart, 950, 450);
    // Only 50 were left above 950, so the maximum becomes 950 + 200 = 1150, while the minimum
    // keeps its gap of 150.
    EXPECT_DOUBLE_EQ(axis->max(), 1150);
    EXPECT_DOUBLE_EQ(axis->min(), 300);

    // A flat or inverted result falls back to 0..50.
    Utility::SetAxisMinMax(&chart, -1000, 1000);
    EXPECT_DOUBLE_EQ(axis->min(), 0);
    EXPECT_DOUBLE_EQ(axis->max(), 50);

    Utility::SetAxisMinMax(nullptr, 1, 0); // no chart: nothing
}

TEST(UtilityCharts, ClearAllSeriesEmptiesEverySeries)
{
    QChart chart;
    auto *a = new QLineSeries;
    auto *b = new QLineSeries;
    a->append({QPointF(0, 1), QPointF(1, 2)});
    b->append(QPointF(5, 5));
    chart.addSeries(a);
    chart.addSeries(b);
    Utility::ClearAllSeries(&chart);
    // The series keep their place in the chart and lose only their points.
    EXPECT_EQ(a->count(), 0);
    EXPECT_EQ(b->count(), 0);
    EXPECT_TRUE(chart.isEnabled());
}
