#include "core/Utility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Samples = std::vector<uint16_t>;
using Values = std::vector<double>;

TEST(UtilityStatistics, MeansAndPopulationDeviation)
{
    const Values v{2, 4, 4, 4, 5, 5, 7, 9};
    double mean = -1, dev = -1;
    ASSERT_TRUE(Utility::MeanAndStdDev(v, 8, mean, dev));
    EXPECT_DOUBLE_EQ(mean, 5.0);
    EXPECT_DOUBLE_EQ(dev, 2.0);

    const std::vector<int32_t> iv{2, 4, 4, 4, 5, 5, 7, 9};
    mean = dev = -1;
    ASSERT_TRUE(Utility::MeanAndStdDevInt(iv, 8, mean, dev));
    EXPECT_DOUBLE_EQ(mean, 5.0);
    EXPECT_DOUBLE_EQ(dev, 2.0);

    // No values: false, outputs untouched.
    mean = dev = -1;
    EXPECT_FALSE(Utility::MeanAndStdDev(v, 0, mean, dev));
    EXPECT_EQ(mean, -1);
    EXPECT_EQ(dev, -1);
    // More than there are, or an overflow: false with both 0.
    EXPECT_FALSE(Utility::MeanAndStdDev(v, 9, mean, dev));
    EXPECT_EQ(mean, 0);
    EXPECT_EQ(dev, 0);
    mean = dev = -1;
    EXPECT_FALSE(Utility::MeanAndStdDev(Values{1e308, 1e308}, 2, mean, dev));
    EXPECT_EQ(mean, 0);
    EXPECT_EQ(dev, 0);

    struct Range {
        int32_t first, last;
        double mean;
    };
    const Values r{1, 2, 3, 4};
    for (const Range &c : {Range{1, 2, 2.5}, Range{0, 3, 2.5}, Range{3, 3, 4}, Range{-1, 2, 0}, Range{2, 1, 0},
                           Range{2, 4, 0}})
        EXPECT_DOUBLE_EQ(Utility::MeanOfRange(r, c.first, c.last), c.mean) << c.first << ".." << c.last;

    EXPECT_EQ(Utility::MeanOfSamples(Samples{1, 2}, 0, 1), 1); // truncated
    EXPECT_EQ(Utility::MeanOfSamples(Samples{1, 2}, 1, 0), 0);
    EXPECT_EQ(Utility::MeanOfSamples(Samples{1, 2}, 0, 2), 0);
    // One channel of an interleaved block: every stride-th sample, the view
    // ending at the channel's last one.
    EXPECT_EQ(Utility::MeanOfSamples(Samples{1, 9, 3, 9, 5}, 0, 2, 2), 3);
    EXPECT_EQ(Utility::MeanOfSamples(Samples{1, 9, 3, 9, 5}, 0, 3, 2), 0);
    EXPECT_EQ(Utility::MeanOfSamples(Samples{7, 9, 9, 9, 8}, 0, 1, 4), 7);
    EXPECT_EQ(Utility::MeanOfSamples(Samples{7, 9, 9, 9, 8}, 1, 1, 4), 8);
    // A long block of full-scale counts sums beyond the 32-bit range.
    const Samples block(600000, 4095);
    EXPECT_EQ(Utility::MeanOfSamples(block, 0, 599999), 4095);
}

TEST(UtilityStatistics, MovingAverage)
{
    struct Case {
        Values in;
        int32_t window;
        bool ok;
        Values out;
    };
    const Case cases[] = {
        {{0, 0, 9, 0, 0, 0}, 3, true, {0, 3, 3, 3, 0, 0}},
        // An even window grows by one: 4 acts as 5.
        {{0, 0, 0, 0, 10, 0, 0, 0}, 4, true, {0, 0, 2, 2, 2, 0, 0, 0}},
        {{1, 2, 3, 4, 5}, 5, false, {1, 2, 3, 4, 5}}, // n <= w
        {{1, 2, 3, 4, 5}, 1, false, {1, 2, 3, 4, 5}}, // w < 3
        {{}, 3, false, {}},
    };
    for (const Case &c : cases) {
        Values v = c.in;
        EXPECT_EQ(Utility::MovingAverage(v, c.window, static_cast<int32_t>(v.size())), c.ok) << c.window;
        EXPECT_EQ(v, c.out) << c.window;
    }
    Values v{0, 0, 9, 0, 0, 0};
    EXPECT_FALSE(Utility::MovingAverage(v, 3, 7)); // count beyond the array
}

TEST(UtilityStatistics, SmoothCurveKeepsLinesAndMeans)
{
    // Straight lines, with even and uneven spacing, come back unchanged.
    for (const Values &x : {Values{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, Values{0, 1, 2, 4, 7, 11, 16, 22}}) {
        Values y;
        for (double xi : x)
            y.push_back(3 * xi - 5);
        y[0] = 1000; // index 0 is neither read nor written
        const Values before = y;
        const int32_t n = static_cast<int32_t>(x.size()) - 1;
        ASSERT_TRUE(Utility::SmoothCurve(x, y, n));
        EXPECT_EQ(y[0], 1000);
        for (int32_t i = 1; i <= n; ++i)
            EXPECT_NEAR(y[i], before[i], 1e-9) << i;
    }

    // A bumpy curve keeps its mean and loses its spike.
    Values x, y;
    for (int i = 0; i <= 30; ++i) {
        x.push_back(i);
        y.push_back(i == 15 ? 100 : 10);
    }
    double before = 0, after = 0;
    for (int i = 1; i <= 30; ++i)
        before += y[i];
    ASSERT_TRUE(Utility::SmoothCurve(x, y, 30));
    for (int i = 1; i <= 30; ++i)
        after += y[i];
    EXPECT_NEAR(after, before, 1e-9);
    EXPECT_LT(y[15], 60);

    // Too short, or equal x where it divides: false and untouched.
    Values sx{0, 1, 2, 3, 4, 5}, sy{5, 1, 7, 2, 9, 3};
    const Values keep = sy;
    EXPECT_FALSE(Utility::SmoothCurve(sx, sy, 5));
    EXPECT_EQ(sy, keep);
    Values ex{0, 1, 2, 3, 3, 3, 6, 7};
    Values ey{0, 1, 2, 3, 4, 5, 6, 7};
    const Values keepE = ey;
    EXPECT_FALSE(Utility::SmoothCurve(ex, ey, 7));
    EXPECT_EQ(ey, keepE);
    EXPECT_FALSE(Utility::SmoothCurve(sx, sy, 8)); // beyond the arrays
}

TEST(UtilityStatistics, ExtremesOfSamples)
{
    int32_t lo = -9, hi = -9;
    // Raw: the earliest largest wins; the smallest at last is not beaten by an equal one.
    ASSERT_TRUE(Utility::FindPeak(Samples{5, 1, 3, 1}, 0, 3, lo, hi, false));
    EXPECT_EQ(hi, 0);
    EXPECT_EQ(lo, 3);
    ASSERT_TRUE(Utility::FindPeak(Samples{1, 7, 7, 0, 2}, 0, 4, lo, hi, false));
    EXPECT_EQ(hi, 1);
    EXPECT_EQ(lo, 3);

    // Empty, reversed or outside ranges: false with both indices at first.
    for (auto [first, last] : {std::pair{2, 2}, std::pair{3, 1}, std::pair{0, 4}, std::pair{-1, 2}}) {
        EXPECT_FALSE(Utility::FindPeak(Samples{5, 1, 3, 1}, first, last, lo, hi, false));
        EXPECT_EQ(lo, first);
        EXPECT_EQ(hi, first);
        EXPECT_FALSE(Utility::FindPeak(Samples{5, 1, 3, 1}, first, last, lo, hi, true));
        EXPECT_EQ(lo, first);
        EXPECT_EQ(hi, first);
    }

    // Smoothed: a one-sample spike loses against a broad pulse that raw search misses.
    Samples pulse(61, 0);
    for (int k = 0; k <= 60; ++k)
        pulse[k] = static_cast<uint16_t>(std::lround(1000 * std::exp(-std::pow((k - 40) / 6.0, 2))));
    pulse[10] = 1200;
    ASSERT_TRUE(Utility::FindPeak(pulse, 0, 60, lo, hi, false));
    EXPECT_EQ(hi, 10);
    ASSERT_TRUE(Utility::FindPeak(pulse, 0, 60, lo, hi, true));
    EXPECT_NEAR(hi, 40, 1);
    ASSERT_TRUE(Utility::SmoothedExtremes(pulse, 0, 60, lo, hi));
    EXPECT_NEAR(hi, 40, 1);

    // Too short a range to smooth: no extremes.
    EXPECT_FALSE(Utility::SmoothedExtremes(Samples{1, 2, 9, 2, 1, 0}, 0, 5, lo, hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
}

TEST(UtilityStatistics, Edges)
{
    struct Case {
        Samples s;
        int32_t first, last, width;
        bool ok;
        int32_t rising, falling;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 10, 10, 10, 10}, 0, 7, 4, true, 3, 0},
        {{10, 10, 10, 10, 0, 0, 0, 0}, 0, 7, 4, true, 0, 3},
        {{7, 7, 7, 7, 7, 7}, 0, 5, 2, true, 0, 0},           // nothing beats the start
        {{0, 0, 5, 5, 0, 0, 9, 9, 9}, 0, 8, 2, true, 5, 3},   // steepest wins; odd width split h / w-h
        {{0, 0, 0, 0, 10, 10, 10, 10}, 0, 7, 3, true, 3, 0},
        {{0, 0, 0, 0, 10, 10, 10, 10}, 2, 5, 4, false, 2, 2}, // first + w > last
        {{0, 0, 0, 0, 10, 10, 10, 10}, 3, 3, 1, false, 3, 3}, // last - first < 1
        {{0, 0, 0}, 0, 5, 2, false, 0, 0},                    // beyond the samples
        {{0, 0, 0, 9}, 0, 3, 0, false, 0, 0},                 // no window
    };
    for (const Case &c : cases) {
        int32_t edge = -9;
        EXPECT_EQ(Utility::FindRisingEdge(c.s, c.first, c.last, edge, c.width), c.ok);
        EXPECT_EQ(edge, c.rising) << "rising, width " << c.width;
        edge = -9;
        EXPECT_EQ(Utility::FindFallingEdge(c.s, c.first, c.last, edge, c.width), c.ok);
        EXPECT_EQ(edge, c.falling) << "falling, width " << c.width;
    }
}

TEST(UtilityStatistics, PeakIndexAndHalfHeightWidth)
{
    Values rising, falling;
    for (int k = 0; k < 10; ++k) {
        rising.push_back(k);
        falling.push_back(-k);
    }
    struct Case {
        Values v;
        int32_t mode;
        bool ok;
        int32_t peak, width;
    };
    const Case cases[] = {
        {Values(10, 5.0), 1, true, 0, 8},   // first of equal maxima; the whole range is above half
        {rising, 1, true, 9, 3},            // 5..9 above 4.5
        {falling, 0, true, 9, 3},           // minimum mode
        {Values(10, 5.0), -1, false, -1, -1}, // nothing below zero
        {falling, 1, false, -1, -1},        // nothing above zero
        {Values(10, 0.0), 1, false, -1, -1},
        {Values{1, 2, 3, 2, 1, 0}, 1, false, -1, -1}, // too short to smooth
        {Values{}, 1, false, -1, -1},
    };
    for (const Case &c : cases) {
        int32_t peak = 99, width = 99;
        EXPECT_EQ(Utility::PeakIndexAndWidth(c.v, static_cast<int32_t>(c.v.size()), c.mode, peak, width), c.ok);
        EXPECT_EQ(peak, c.peak);
        EXPECT_EQ(width, c.width);
    }
    int32_t peak = 0, width = 0;
    EXPECT_FALSE(Utility::PeakIndexAndWidth(rising, 11, 1, peak, width)); // count beyond the values
}

TEST(UtilityStatistics, SevenPointDerivative)
{
    Values line, d(20, -1);
    for (int k = 0; k < 20; ++k)
        line.push_back(2 * k);
    ASSERT_TRUE(Utility::Derivative(line, 20, d));
    for (int k = 0; k < 20; ++k)
        EXPECT_NEAR(d[k], (k >= 3 && k <= 15) ? 4.0 : 0.0, 1e-9) << k;

    Values shortOut(5, -1);
    EXPECT_FALSE(Utility::Derivative(Values{1, 2, 3, 4, 5}, 5, shortOut));
    EXPECT_EQ(shortOut, Values(5, 0.0));
    EXPECT_FALSE(Utility::Derivative(line, 0, d));
    EXPECT_FALSE(Utility::Derivative(line, 20, shortOut)); // output too small
}
