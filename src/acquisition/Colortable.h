#pragma once
#include <QImage>
#include <QObject>
#include <QStringList>
#include <array>
#include <cstdint>

// The one current colour table: 256 colours for the values of a range, from
// its lowest (entry 0) to its highest (entry 255), with a preview picture of
// it. Thirteen tables are built in; the choice lives only in memory.
class TColorTable : public QObject
{
    Q_OBJECT
public:
    explicit TColorTable(QObject *owner = nullptr);
    ~TColorTable() override;

    std::array<uint8_t, 256> Red{};
    std::array<uint8_t, 256> Green{};
    std::array<uint8_t, 256> Blue{};
    // 256 x 256, 24 bits; every row shows the table, entry x in column x.
    QImage Preview;

    void LoadGrayLinear();
    void LoadBlueLinear();
    void LoadRedLinear();
    void LoadPinkLinear();
    void LoadGreenLinear();
    void LoadGreenExponential();
    void LoadBlueGreenRedYellow();
    void LoadPrism();
    void LoadBlueRed();
    void LoadHueSaturationLightness();
    void LoadHueSaturationValue();
    void LoadMacStyle();
    void LoadRainbow();

    // The names in the selector's order, and the loader of a position;
    // false (nothing loaded) outside 0 ... 12.
    static QStringList TableNames();
    bool LoadByIndex(int index);

    // Values into 24-bit pixels (blue, green, red bytes) with the current
    // table; pixels holds 3 x count bytes. Values below min take entry 0,
    // above max entry 255; a range with max not above min maps to entry 0.
    void MapToPixels(uint8_t *pixels, int count, const int *values, int max, int min) const;
    void DrawPreview();

    // The built-in table of a position: entry i's red, green and blue at 3i.
    static const std::array<uint8_t, 768> &BuiltIn(int index);

private:
    void Load(int index);
};
