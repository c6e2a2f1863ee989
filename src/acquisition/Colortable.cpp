/*
 * Builds thirteen 256-colour tables by calculation and maps integer values through the one loaded.
 * Some tables are straight lines between anchor points; others follow a hue formula that is bent
 * to pass through fixed rows. They are computed together on first use and then shared, unchanged,
 * by every TColorTable. Loading copies one into the Red, Green and Blue arrays and redraws the
 * preview through the same mapping that callers use for their pixels.
 */
#include "acquisition/Colortable.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>

namespace {
using TTable = std::array<uint8_t, 768>;
using TAnchors = std::initializer_list<std::pair<int, int>>;
using TRgb = std::array<double, 3>;

// Rounds to the nearest whole number and then limits it, so a formula or correction that
// overshoots cannot wrap round: 257.3 gives 255 and not 1.
uint8_t Byte(double v)
{
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// One channel running in straight lines between its anchor points.
void FillAnchored(TTable &t, int channel, TAnchors anchors)
{
    // Needs at least one anchor, in rising order of entry. Neighbouring stretches share an anchor
    // and both write the same value there. With anchors {192, 0} and {255, 255}, entry 224 lies
    // 32/63 of the way along and gets 129.5, stored as 130.
    auto a = anchors.begin();
    for (auto b = a + 1; b != anchors.end(); a = b++) {
        for (int i = a->first; i <= b->first; ++i) {
            const double f = b->first == a->first ? 0.0 : double(i - a->first) / (b->first - a->first);
            t[3 * i + channel] = Byte(a->second + f * (b->second - a->second));
        }
    }
}

TTable Anchored(TAnchors red, TAnchors green, TAnchors blue)
{
    // Starts at zero, so an entry that no pair of anchors covers stays 0; the anchor lists
    // therefore run from 0 to 255.
    TTable t{};
    FillAnchored(t, 0, red);
    FillAnchored(t, 1, green);
    FillAnchored(t, 2, blue);
    return t;
}

// The rows that the curved tables must hold exactly, at entries 0, 32, ..., 224 and 255.
constexpr int RowEntries[9] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
using TRows = std::array<std::array<int, 3>, 9>;

// A curve: its description at every entry, pulled onto the exact rows by a
// correction that runs in straight lines between them.
TTable Curved(const TRows &rows, const std::function<TRgb(int)> &describe)
{
    TTable t{};
    for (int k = 0; k + 1 < 9; ++k) {
        const int a = RowEntries[k], b = RowEntries[k + 1];
        const TRgb da = describe(a), db = describe(b);
        for (int i = a; i <= b; ++i) {
            const double f = double(i - a) / (b - a);
            const TRgb d = describe(i);
            for (int c = 0; c < 3; ++c) {
                // At a row f is 0 or 1, so the description cancels out and the row's own value
                // remains. For the first HslRows entry the formula gives about 252.45 in each
                // channel; the corrections of +0.55, -0.45 and -0.45 turn that into 253, 252, 252.
                // Between rows the two end corrections are blended, which keeps the curve's shape
                // without a jump.
                const double correction = (rows[k][c] - da[c]) * (1.0 - f) + (rows[k + 1][c] - db[c]) * f;
                t[3 * i + c] = Byte(d[c] + correction);
            }
        }
    }
    return t;
}

TRgb Hsv(double hue, double saturation, double value)
{
    // QColor takes the hue as a fraction of a turn. The fmod brings 360 back to 0, the same red,
    // and a negative hue is raised to 0 first.
    const QColor c = QColor::fromHsvF(std::fmod(std::max(hue, 0.0), 360.0) / 360.0, std::clamp(saturation, 0.0, 1.0),
                                      std::clamp(value, 0.0, 1.0));
    return {c.redF() * 255.0, c.greenF() * 255.0, c.blueF() * 255.0};
}

TRgb Hsl(double hue, double saturation, double lightness)
{
    const QColor c = QColor::fromHslF(std::fmod(std::max(hue, 0.0), 360.0) / 360.0, std::clamp(saturation, 0.0, 1.0),
                                      std::clamp(lightness, 0.0, 1.0));
    return {c.redF() * 255.0, c.greenF() * 255.0, c.blueF() * 255.0};
}

// The hue falling evenly with the entry, from `from` at entry 0 to `to` at 255.
double Hue(int i, double from, double to)
{
    // For example, entry 51 is a fifth of the way: from 270 to 0 it gives 216.
    return from + (to - from) * i / 255.0;
}

// Straight lines between the rows alone (no description beyond them).
TRgb BetweenRows(const TRows &rows, int i)
{
    // Stopping at 7 keeps k + 1 within the nine rows. Entry 40 passes row 32 and stops at k = 1
    // with f = 8/32; the red of PinkRows is then 88 + 0.25 x 48 = 100.
    int k = 0;
    while (k < 7 && i > RowEntries[k + 1])
        ++k;
    const double f = double(i - RowEntries[k]) / (RowEntries[k + 1] - RowEntries[k]);
    TRgb v{};
    for (int c = 0; c < 3; ++c)
        v[c] = rows[k][c] + f * (rows[k + 1][c] - rows[k][c]);
    return v;
}

const TRows PinkRows{{{0, 0, 0}, {88, 0, 9}, {136, 0, 39}, {184, 8, 68}, {220, 12, 103}, {252, 20, 140},
                      {252, 64, 186}, {252, 140, 226}, {254, 254, 254}}};
const TRows HslRows{{{253, 252, 252}, {238, 233, 237}, {220, 211, 229}, {185, 195, 224}, {156, 222, 222},
                     {121, 225, 150}, {152, 231, 83}, {241, 201, 42}, {254, 27, 0}}};
const TRows HsvRows{{{255, 253, 253}, {255, 222, 246}, {224, 190, 255}, {159, 180, 255}, {127, 250, 255},
                     {95, 255, 142}, {150, 255, 64}, {255, 211, 32}, {255, 29, 2}}};
const TRows MacRows{{{124, 0, 255}, {0, 15, 254}, {0, 158, 254}, {0, 254, 205}, {0, 254, 62}, {82, 254, 0},
                     {225, 254, 0}, {254, 139, 0}, {255, 5, 0}}};
const TRows RainbowRows{{{0, 0, 0}, {87, 0, 145}, {0, 16, 255}, {0, 182, 255}, {0, 255, 157}, {8, 255, 0},
                         {178, 255, 0}, {255, 165, 0}, {255, 0, 0}}};

std::array<TTable, 13> MakeTables()
{
    // The position in this array is the table's number everywhere: TableNames and the Load...
    // methods must keep the same order.
    std::array<TTable, 13> t{};
    for (int i = 0; i < 256; ++i)
        t[0][3 * i] = t[0][3 * i + 1] = t[0][3 * i + 2] = static_cast<uint8_t>(i);
    t[1] = Anchored({{0, 0}, {192, 0}, {255, 255}}, {{0, 0}, {96, 0}, {255, 255}}, {{0, 0}, {188, 255}, {255, 255}});
    t[2] = Anchored({{0, 0}, {176, 255}, {255, 255}}, {{0, 0}, {120, 0}, {255, 255}}, {{0, 0}, {190, 0}, {255, 255}});
    // The description already meets the rows, so the correction is zero and this table is plain
    // lines between them.
    t[3] = Curved(PinkRows, [](int i) { return BetweenRows(PinkRows, i); });
    t[4] = Anchored({{0, 0}, {97, 0}, {255, 255}}, {{0, 0}, {255, 255}}, {{0, 0}, {181, 0}, {255, 255}});
    t[5] = Anchored({{0, 1}, {133, 51}, {153, 64}, {255, 255}}, {{0, 0}, {129, 86}, {255, 255}},
                    {{0, 0}, {179, 47}, {184, 47}, {255, 255}});
    t[6] = Anchored({{0, 0}, {112, 0}, {128, 120}, {144, 200}, {255, 255}},
                    {{0, 0}, {32, 0}, {80, 150}, {95, 150}, {112, 140}, {128, 100}, {144, 0}, {255, 255}},
                    {{0, 0}, {48, 100}, {80, 100}, {112, 0}, {255, 0}});
    t[7] = Anchored({{0, 0}, {67, 255}, {128, 0}, {255, 0}}, {{0, 0}, {64, 0}, {128, 255}, {191, 0}, {255, 0}},
                    {{0, 0}, {126, 0}, {192, 255}, {255, 0}});
    t[8] = Anchored({{0, 0}, {98, 0}, {162, 255}, {226, 255}, {254, 131}, {255, 131}},
                    {{0, 0}, {33, 0}, {97, 255}, {162, 255}, {226, 0}, {255, 0}},
                    {{0, 131}, {1, 131}, {32, 255}, {98, 255}, {162, 0}, {255, 0}});
    // Entry 0 has no saturation and a lightness of 0.99, hence nearly white; entry 255 is fully
    // saturated at a lightness of 0.5.
    t[9] = Curved(HslRows, [](int i) { return Hsl(Hue(i, 360.0, 6.0), i / 255.0, 0.99 - 0.49 * i / 255.0); });
    t[10] = Curved(HsvRows, [](int i) { return Hsv(Hue(i, 360.0, 6.0), i / 255.0, 1.0); });
    t[11] = Curved(MacRows, [](int i) { return Hsv(Hue(i, 270.0, 0.0), 1.0, 254.0 / 255.0); });
    // The brightness climbs from black and is full from entry 56 on; entry 28 has half of it.
    t[12] = Curved(RainbowRows, [](int i) { return Hsv(Hue(i, 315.0, 0.0), 1.0, std::min(1.0, i / 56.0)); });
    return t;
}
} // namespace

const std::array<uint8_t, 768> &TColorTable::BuiltIn(int index)
{
    // Built once, at the first call. An index outside the range is moved to the nearest table
    // here, whereas LoadByIndex refuses it.
    static const std::array<TTable, 13> tables = MakeTables();
    return tables.at(static_cast<size_t>(std::clamp(index, 0, 12)));
}

TColorTable::TColorTable(QObject *owner) : QObject(owner), Preview(256, 256, QImage::Format_RGB888)
{
    Preview.fill(Qt::black);
}

TColorTable::~TColorTable() = default;

QStringList TColorTable::TableNames()
{
    return {QStringLiteral("Gray Linear"),
            QStringLiteral("Blue Linear"),
            QStringLiteral("Red Linear"),
            QStringLiteral("Pink Linear"),
            QStringLiteral("Green Linear"),
            QStringLiteral("Green Exponential"),
            QStringLiteral("Blue Green Red Yellow"),
            QStringLiteral("Prism"),
            QStringLiteral("Blue Red"),
            QStringLiteral("Hue Saturation Lightness"),
            QStringLiteral("Hue Saturation Value"),
            QStringLiteral("Mac Style"),
            QStringLiteral("Rainbow")};
}

void TColorTable::Load(int index)
{
    const TTable &t = BuiltIn(index);
    for (int i = 0; i < 256; ++i) {
        Red[i] = t[3 * i];
        Green[i] = t[3 * i + 1];
        Blue[i] = t[3 * i + 2];
    }
    DrawPreview();
}

bool TColorTable::LoadByIndex(int index)
{
    if (index < 0 || index > 12)
        return false;
    Load(index);
    return true;
}

void TColorTable::LoadGrayLinear() { Load(0); }
void TColorTable::LoadBlueLinear() { Load(1); }
void TColorTable::LoadRedLinear() { Load(2); }
void TColorTable::LoadPinkLinear() { Load(3); }
void TColorTable::LoadGreenLinear() { Load(4); }
void TColorTable::LoadGreenExponential() { Load(5); }
void TColorTable::LoadBlueGreenRedYellow() { Load(6); }
void TColorTable::LoadPrism() { Load(7); }
void TColorTable::LoadBlueRed() { Load(8); }
void TColorTable::LoadHueSaturationLightness() { Load(9); }
void TColorTable::LoadHueSaturationValue() { Load(10); }
void TColorTable::LoadMacStyle() { Load(11); }
void TColorTable::LoadRainbow() { Load(12); }

void TColorTable::MapToPixels(uint8_t *pixels, int count, const int *values, int max, int min) const
{
    if (!pixels || !values)
        return;
    // Taken in double, because the difference of two int limits can overflow an int.
    const double span = double(max) - double(min);
    for (int i = 0; i < count; ++i) {
        int index = 0;
        if (span > 0.0) {
            // The range is cut into 256 equal parts: with 0 to 1000, the value 500 gives entry
            // 128. The value at max itself gives 256 and is brought back to 255.
            const double scaled = std::trunc((double(values[i]) - double(min)) * 256.0 / span);
            // Limited before the cast, since converting a double beyond the int range is
            // undefined; a value far outside a narrow range can get there.
            index = static_cast<int>(std::clamp(scaled, 0.0, 255.0));
        }
        pixels[3 * i] = Blue[index];
        pixels[3 * i + 1] = Green[index];
        pixels[3 * i + 2] = Red[index];
    }
}

void TColorTable::DrawPreview()
{
    // With limits 0 and 255, value i scales to i + i/255, which truncates to i, and 255 is limited
    // to itself. Each column thus shows exactly its own entry.
    std::array<int, 256> ramp{};
    for (int i = 0; i < 256; ++i)
        ramp[i] = i;
    std::array<uint8_t, 768> row{};
    MapToPixels(row.data(), 256, ramp.data(), 255, 0);
    // The picture is stored red first; the bitmap row order is blue first.
    for (int i = 0; i < 256; ++i)
        std::swap(row[3 * i], row[3 * i + 2]);
    // A row of 256 pixels fills 768 bytes, exactly the array copied. scanLine detaches the image
    // first if it is shared, so a QImage copied from Preview earlier keeps the old picture.
    for (int y = 0; y < Preview.height(); ++y)
        std::copy(row.begin(), row.end(), Preview.scanLine(y));
}
