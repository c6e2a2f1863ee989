// The rules of the cell set-up window's live display: the reference window
// of the noise, the thinning of the revolutions and the status line.
#include "acquisition/Flocellsetfrm.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(CellSetupRules, TheReferenceWindowLiesTenDegreesAway)
{
    const struct {
        double Acquisition, Reference;
    } cases[] = {{5.0, 15.0}, {12.0, 2.0}, {10.0, 0.0}, {355.0, 345.0}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(TFloCellSetupFrm::ReferenceStart(c.Acquisition), c.Reference) << c.Acquisition;
}

TEST(CellSetupRules, RevolutionsAreThinnedToAbout3600PointsEach)
{
    const struct {
        int Rows, Points, Step, PlottedPerRow;
    } cases[] = {{2, 36000, 10, 3600}, {3, 3599, 1, 3599}, {1, 3600, 1, 3600}, {2, 7205, 2, 3602}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Points);
        EXPECT_EQ(TFloCellSetupFrm::PlotStep(c.Points), c.Step);
        std::vector<double> values(static_cast<size_t>(c.Rows) * c.Points);
        for (size_t k = 0; k < values.size(); ++k)
            values[k] = double(k);
        double lo = 4096, hi = 0;
        const auto rows = TFloCellSetupFrm::OverlayRows(values, c.Rows, c.Points, 20.0, 10.0, 11, lo, hi);
        ASSERT_EQ(rows.size(), c.Rows);
        // The skip counter runs on across rows: with an odd row length the
        // rows alternate between two counts.
        int total = 0;
        for (const auto &row : rows)
            total += row.size();
        EXPECT_NEAR(total, c.Rows * c.PlottedPerRow, c.Rows);
        // Every step-th sample, placed by its index within the revolution.
        EXPECT_DOUBLE_EQ(rows[0][0].y(), double(c.Step - 1));
        EXPECT_DOUBLE_EQ(rows[0][0].x(), 20.0 + double(c.Step - 1) / c.Points * 10.0);
        EXPECT_DOUBLE_EQ(hi, rows.last().last().y());
    }
}

TEST(CellSetupRules, OnlyElevenRevolutionsAndNoElementBeyondTheBufferArePlotted)
{
    std::vector<double> values(13 * 10, 1.0);
    double lo = 4096, hi = 0;
    EXPECT_EQ(TFloCellSetupFrm::OverlayRows(values, 13, 10, 0, 1, 11, lo, hi).size(), 11);
    // Rows claimed beyond the samples held are not read.
    values.resize(10 * 10);
    const auto rows = TFloCellSetupFrm::OverlayRows(values, 20, 10, 0, 1, 11, lo, hi);
    EXPECT_EQ(rows.size(), 11);
    EXPECT_TRUE(rows.last().isEmpty());
}

TEST(CellSetupRules, TheStatusLineWarnsFromTheSaturationLevel)
{
    const struct {
        double Signal, Noise;
        const char *Text;
        bool High;
    } cases[] = {
        {100.0, 10.0, "Signal: 100 +/-10 S/N:23 dB", false}, // 10 ln 10 = 23.03
        {0.0, 10.0, "Signal: 0 +/-10 S/N:0 dB", false},
        {250.7, 0.0, "Signal: 250 +/-0 S/N:0 dB", false},
        {3900.0, 39.0, "Signal too high! Signal: 3900 +/-39 S/N:46 dB", true},
        {3899.9, 39.0, "Signal: 3899 +/-39 S/N:46 dB", false},
    };
    for (const auto &c : cases) {
        bool high = !c.High;
        EXPECT_EQ(TFloCellSetupFrm::SignalText(c.Signal, c.Noise, &high), QLatin1String(c.Text));
        EXPECT_EQ(high, c.High) << c.Text;
    }
}

TEST(CellSetupRules, TheVoltageIsShownInPerCent)
{
    EXPECT_EQ(TFloCellSetupFrm::PercentText(2047), QStringLiteral("50"));
    EXPECT_EQ(TFloCellSetupFrm::PercentText(4095), QStringLiteral("100"));
    EXPECT_EQ(TFloCellSetupFrm::PercentText(0), QStringLiteral("0"));
}

} // namespace
