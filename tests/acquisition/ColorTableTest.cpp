/*
 * Checks the colour tables from loading to use: how a value picks an entry and becomes three bytes
 * of a pixel, what entries the loaders leave, and how the preview image shows them. Each test
 * loads a table before it reads entries, pixels or the preview. The selector form works on a table
 * passed in by pointer, so a choice in its box is read back from that same table. The last test
 * reaches the form through the menu registry, with a scripted prompt in place of a user.
 */
#include "acquisition/ColorTableSelect.h"
#include "acquisition/Colortable.h"
#include "support/ParamNames.h"

#include <QColor>
#include <QComboBox>
#include <QStringList>
#include <array>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The entries of one loaded table as (red, green, blue).
std::array<int, 3> Entry(const TColorTable &t, int i)
{
    return {t.Red[i], t.Green[i], t.Blue[i]};
}

// Max stands before Min, as in the arguments of MapToPixels.
struct TMapCase {
    int Value, Max, Min, Entry;
};

class ColorTableMapping : public ::testing::TestWithParam<TMapCase>
{
};

TEST_P(ColorTableMapping, EachEntryCoversAnEqualShareOfTheRange)
{
    TColorTable table;
    table.LoadGrayLinear();
    const TMapCase c = GetParam();
    // Starts at values no case expects, so a case for entry 0 cannot pass on bytes that were never
    // written.
    uint8_t pixel[3] = {1, 2, 3};
    table.MapToPixels(pixel, 1, &c.Value, c.Max, c.Min);
    EXPECT_EQ(pixel[0], c.Entry);
    EXPECT_EQ(pixel[1], c.Entry);
    EXPECT_EQ(pixel[2], c.Entry);
}

// The range is cut into 256 equal shares and the result is held within 0 to 255. 500 of 0 to 1000
// gives 500 * 256 / 1000 = 128, and -50 of -100 to 50 gives 50 * 256 / 150 = 85.3, so 85. The top
// value itself would give 256 and is held at 255.
INSTANTIATE_TEST_SUITE_P(Values, ColorTableMapping,
                         ::testing::Values(TMapCase{0, 255, 0, 0}, TMapCase{254, 255, 0, 254},
                                           TMapCase{255, 255, 0, 255}, TMapCase{500, 1000, 0, 128},
                                           TMapCase{-20, 1000, 0, 0}, TMapCase{5000, 1000, 0, 255},
                                           TMapCase{-50, 50, -100, 85},
                                           // A range with no width gives entry 0 instead of dividing by zero.
                                           TMapCase{7, 7, 7, 0}, TMapCase{9, 3, 7, 0}),
                         [](const auto &info) {
                             const TMapCase &c = info.param;
                             return ParamName("value " + std::to_string(c.Value) + " of " + std::to_string(c.Min) +
                                              " to " + std::to_string(c.Max));
                         });

TEST(ColorTable, PixelsComeOutBlueFirst)
{
    TColorTable table;
    table.LoadBlueLinear();
    // Entry 255 is white and reads the same in either byte order; only entry 32, with its 43 in
    // the first byte, shows that blue leads.
    const int values[2] = {255, 32};
    uint8_t pixels[6] = {};
    table.MapToPixels(pixels, 2, values, 255, 0);
    EXPECT_EQ((std::array<int, 6>{pixels[0], pixels[1], pixels[2], pixels[3], pixels[4], pixels[5]}),
              (std::array<int, 6>{255, 255, 255, 43, 0, 0}));
}

TEST(ColorTable, TheAnchoredTablesHoldTheirAnchorsAndRunStraightBetween)
{
    TColorTable table;
    table.LoadBlueGreenRedYellow();
    EXPECT_EQ(Entry(table, 128), (std::array<int, 3>{120, 100, 0}));
    EXPECT_EQ(Entry(table, 80), (std::array<int, 3>{0, 150, 100}));
    EXPECT_NEAR(table.Green[40], 25, 1); // a sixth of the way from (32, 0) to (80, 150)
    table.LoadBlueRed();
    EXPECT_EQ(Entry(table, 0), (std::array<int, 3>{0, 0, 131}));
    EXPECT_EQ(Entry(table, 255), (std::array<int, 3>{131, 0, 0}));
    table.LoadPrism();
    EXPECT_EQ(Entry(table, 67)[0], 255);
    EXPECT_EQ(Entry(table, 128), (std::array<int, 3>{0, 255, 8}));
    table.LoadGreenExponential();
    EXPECT_EQ(Entry(table, 0)[0], 1);
    EXPECT_EQ(Entry(table, 153)[0], 64);
}

// The rows of the curved tables are exact and every entry stays within 8 of
// the hue sweep that describes it.
TEST(ColorTable, TheCurvedTablesHoldTheirRowsAndFollowTheirSweeps)
{
    struct TCurve {
        int Index;
        std::array<int, 3> At0, At128, At255;
        double HueFrom, HueTo;
    };
    const TCurve curves[] = {
        {10, {255, 253, 253}, {127, 250, 255}, {255, 29, 2}, 360, 6},
        {11, {124, 0, 255}, {0, 254, 62}, {255, 5, 0}, 270, 0},
        {12, {0, 0, 0}, {0, 255, 157}, {255, 0, 0}, 315, 0},
    };
    TColorTable table;
    for (const TCurve &c : curves) {
        // Stops here on a refused index, since the table would still hold the entries of the curve
        // before.
        ASSERT_TRUE(table.LoadByIndex(c.Index));
        EXPECT_EQ(Entry(table, 0), c.At0);
        EXPECT_EQ(Entry(table, 128), c.At128);
        EXPECT_EQ(Entry(table, 255), c.At255);
        for (int i = 0; i < 256; ++i) {
            // Hue in degrees runs evenly with the entry: for index 12, entry 128 lies at 315 - 315
            // * 128 / 255 = 156.9, which is the green with blue 157 of its row.
            const double hue = c.HueFrom + (c.HueTo - c.HueFrom) * i / 255.0;
            double s = 1.0, v = 1.0;
            // Index 10 starts near white and gains its colour evenly up to the last entry.
            if (c.Index == 10)
                s = i / 255.0;
            if (c.Index == 11)
                v = 254.0 / 255.0;
            // Index 12 rises from black and reaches full brightness at entry 56; entry 28 is half
            // as bright.
            if (c.Index == 12)
                v = std::min(1.0, i / 56.0);
            // The remainder turns the 360 degrees at which index 10 starts into 0, the same red.
            const QColor d = QColor::fromHsvF(std::fmod(hue, 360.0) / 360.0, s, v);
            EXPECT_NEAR(table.Red[i], d.red(), 8) << c.Index << " entry " << i;
            EXPECT_NEAR(table.Green[i], d.green(), 8) << c.Index << " entry " << i;
            EXPECT_NEAR(table.Blue[i], d.blue(), 8) << c.Index << " entry " << i;
        }
    }
    table.LoadPinkLinear();
    EXPECT_EQ(Entry(table, 160), (std::array<int, 3>{252, 20, 140}));
    EXPECT_EQ(table.Red[200], 252);
}

TEST(ColorTable, ThePreviewShowsEntryXInColumnXOnEveryRow)
{
    TColorTable table;
    table.LoadGrayLinear();
    ASSERT_EQ(table.Preview.size(), QSize(256, 256));
    for (int y : {0, 255})
        for (int x : {0, 100, 254, 255})
            EXPECT_EQ(table.Preview.pixelColor(x, y), QColor(x, x, x)) << x << "," << y;
    // Loading another table must redraw the preview too, not just the entries.
    table.LoadRainbow();
    EXPECT_EQ(table.Preview.pixelColor(128, 17), QColor(0, 255, 157));
}

TEST(ColorTableSelector, PicksTheTableOfItsPositionAndKeepsItAfterClosing)
{
    TColorTable table;
    table.LoadGrayLinear();
    {
        TColorTableSelectForm form(&table);
        EXPECT_EQ(form.windowTitle(), "Color Table Selector");
        EXPECT_EQ(form.ComboBox1->count(), 13);
        EXPECT_EQ(form.ComboBox1->itemText(6), "Blue Green Red Yellow");
        EXPECT_EQ(form.ComboBox1->itemText(7), "Prism");
        // Position 3 has to load the pink table: entry 160 is the one LoadPinkLinear gives above.
        form.ComboBox1->setCurrentIndex(3);
        EXPECT_EQ(Entry(table, 160), (std::array<int, 3>{252, 20, 140}));
        form.ComboBox1->setCurrentIndex(12);
        form.FormShow();
        EXPECT_EQ(form.Chart1->Image(), table.Preview);
    }
    // A second opening shows the first name in its box but the loaded table in its grid.
    TColorTableSelectForm again(&table);
    again.FormShow();
    EXPECT_EQ(again.ComboBox1->currentText(), "Gray Linear");
    EXPECT_EQ(Entry(table, 128), (std::array<int, 3>{0, 255, 157}));
    EXPECT_EQ(again.Chart1->Image(), table.Preview);
    // The 13 names take indexes 0 to 12, so 13 is refused and the entries loaded before stay.
    EXPECT_FALSE(table.LoadByIndex(13));
    EXPECT_EQ(Entry(table, 128), (std::array<int, 3>{0, 255, 157}));
}

} // namespace

#include "core/Prompt.h"
#include "run/MenuWindows.h"

TEST(ColorTableSelector, ItsMenuItemRunsItModally)
{
    QWidget window;
    new TColorTable(&window); // the program's, made over the main window
    RegisterAllMenuWindows();
    const TMenuOpen open = FindMenuWindow("ColorTable1");
    ASSERT_TRUE(open);
    // Has to be in place before the form is run, so that the modal run is recorded instead of
    // waiting for a user.
    TScriptedPromptScope prompt;
    EXPECT_EQ(open(&window), nullptr);
    EXPECT_EQ(prompt.Prompt.Executed, QStringList{"ColorTableSelectForm"});
}
