/*
 * Paints cells onto small white pictures and checks single pixels, corner points and colour
 * counts. The first four tests build a cell in memory and hand it to TDrawCell; the last two name
 * a cell type by number, so the cell comes from the database or its picture from a file. Corners
 * describes the latest drawing only, so it has to be read before the next one.
 */
#include "SetupFixture.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Drawcell.h"

#include <QDomDocument>
#include <QImage>
#include "core/Utility.h"
#include <QTemporaryDir>

namespace {

const QRgb Black = qRgb(0, 0, 0);
const QRgb White = qRgb(255, 255, 255);
const QRgb Lime = qRgb(0, 255, 0);
const QRgb Cream = qRgb(255, 251, 240);

QImage Blank(int w, int h)
{
    // Pixels of this format read back fully opaque, as qRgb values are, so pixel() can be compared
    // with a colour constant by a plain ==.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// A cell with one channel per (offset, width), top 5.9 and bottom 7.1 cm.
void MakeCell(CellData &cell, const QString &name, const QString &material,
              const QList<std::pair<double, double>> &sectors)
{
    cell.CellName = name;
    cell.Material = material;
    // The count is set before GetChannel is asked for indexes 0 to size - 1. An empty list gives a
    // cell without sectors.
    cell.SetNumberOfChannels(static_cast<int>(sectors.size()));
    cell.NumberOfChannels = static_cast<int>(sectors.size());
    for (int i = 0; i < sectors.size(); ++i) {
        ChannelData *c = cell.GetChannel(i);
        c->SetSectorOffset(sectors[i].first);
        c->SetSectorWidth(sectors[i].second);
        c->SetTop(5.9);
        c->SetBottom(7.1);
    }
}

int CountColour(const QImage &image, QRgb colour, const QRect &area)
{
    // bottom() and right() are the last row and column inside the area, hence <=. QRect(6, 2, 4,
    // 2) covers x 6 to 9 and y 2 to 3, which is 8 pixels. The area must lie inside the picture,
    // since pixel() has no valid answer outside it.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}

} // namespace

using DrawCellTest = SetupTest;

TEST_F(DrawCellTest, HoleTopMarkAndSectorOnA200PixelPicture)
{
    TDrawCell draw;
    ASSERT_DOUBLE_EQ(draw.CellCenter, 6.5);
    CellData cell;
    MakeCell(cell, "Velocity", "Charcoal-epon", {{0.0, 4.0}});
    QImage image = Blank(200, 200);
    draw.DrawCell(&cell, image, false);

    const QRgb grey = qRgb(128, 128, 128); // Charcoal-Epon, whatever the case of the name
    EXPECT_EQ(image.pixel(0, 0), White);
    EXPECT_EQ(image.pixel(40, 100), grey);
    EXPECT_EQ(image.pixel(0, 100), White); // the hole spans 1 .. W - 1
    EXPECT_EQ(image.pixel(199, 100), Black);
    // Top mark: hw = hh = 7, from (93, 2) to (107, 9) exclusive.
    EXPECT_EQ(image.pixel(93, 2), Black);
    EXPECT_EQ(image.pixel(106, 8), Black);
    EXPECT_EQ(image.pixel(92, 4), grey);
    EXPECT_EQ(image.pixel(107, 4), grey);
    EXPECT_EQ(image.pixel(100, 9), grey);
    // The sector: corners at x = 82 and 116, from Y(5.9) = 147 to Y(7.1) = 53.
    EXPECT_EQ(draw.Corners[0], QPoint(82, 147));
    // The two rows lie evenly about y = 100, where CellCenter 6.5 falls: 5.9 and 7.1 are each 0.6
    // away from it, and 147 and 53 each 47 pixels. The larger value lies higher in the picture.
    EXPECT_EQ(draw.Corners[1], QPoint(116, 147));
    EXPECT_EQ(draw.Corners[2], QPoint(116, 53));
    for (int x : {82, 99, 116})
        EXPECT_EQ(image.pixel(x, 100), Black) << x;
    EXPECT_EQ(image.pixel(81, 100), grey);
    EXPECT_EQ(image.pixel(117, 100), grey);
    EXPECT_EQ(image.pixel(99, 51), grey);
    EXPECT_EQ(TDrawCell::LetterFontSize(200), 7);
}

TEST_F(DrawCellTest, NamedCellsAndMaterials)
{
    TDrawCell draw;
    struct Case {
        const char *name;
        const char *material;
        QRgb hole;
        bool topMark;
        QRgb sector; // at the sector's middle; the hole colour when none is drawn
    };
    const QRgb silver = qRgb(192, 192, 192);
    const QRgb grey = qRgb(128, 128, 128);
    // Counterweight has a sector but no top mark, Blank and Unknown have neither, and Calibration
    // paints its sector lime instead of black. The lower-case aluminum must give the same silver
    // as Aluminum.
    const Case cases[] = {
        {"Counterweight", "Aluminum", qRgb(255, 0, 0), false, Black},
        {"Blank", "Aluminum", silver, false, silver},
        {"Unknown", "unknown", qRgb(160, 160, 164), false, qRgb(160, 160, 164)},
        {"Calibration", "aluminum", silver, true, Lime},
        {"Velocity", "Kel-F", Cream, true, Black},
        {"Velocity", "Titanium", grey, true, Black},
    };
    for (const Case &c : cases) {
        CellData cell;
        MakeCell(cell, c.name, c.material, {{0.0, 4.0}});
        QImage image = Blank(200, 200);
        draw.DrawCell(&cell, image, false);
        EXPECT_EQ(image.pixel(40, 100), c.hole) << c.name << " " << c.material;
        // (100, 4) lies inside the top mark, which covers x 93 to 106 and y 2 to 8. (99, 100) is
        // the middle of a sector from 82 to 116.
        EXPECT_EQ(image.pixel(100, 4) == Black, c.topMark) << c.name;
        EXPECT_EQ(image.pixel(99, 100), c.sector) << c.name;
    }
}

TEST_F(DrawCellTest, SmallPicturesKeepATopMarkOfTwoPixels)
{
    TDrawCell draw;
    CellData cell;
    MakeCell(cell, "Velocity", "Aluminum", {});
    QImage image = Blank(16, 16);
    draw.DrawCell(&cell, image, false);
    // hw = hh = 2: x 6 .. 9, y 2 .. 3.
    EXPECT_EQ(CountColour(image, Black, QRect(6, 2, 4, 2)), 8);
    EXPECT_EQ(image.pixel(8, 4), qRgb(192, 192, 192));
}

TEST_F(DrawCellTest, LettersAndTheTurnedPicture)
{
    TDrawCell draw;
    CellData cell;
    MakeCell(cell, "Velocity", "Charcoal-Epon", {{3.0, 2.0}});
    QImage plain = Blank(200, 200);
    draw.DrawCellNumbered(&cell, plain, false);
    // The letter sits right of the sector's first corner, around its middle.
    const QRect letterArea(draw.Corners[0].x(), 85, 14, 30);
    EXPECT_GT(CountColour(plain, Cream, letterArea), 5);

    QImage unlettered = Blank(200, 200);
    draw.DrawCell(&cell, unlettered, false);
    EXPECT_EQ(CountColour(unlettered, Cream, letterArea), 0);

    // Turned: the sector lies mirrored, the top mark at the bottom.
    QImage turned = Blank(200, 200);
    draw.DrawCellNumbered(&cell, turned, true);
    // The turn reflects columns about 99, so x becomes 198 - x. The sector has to lie off the
    // centre for this to show: one from 82 to 116 would land on itself.
    EXPECT_EQ(draw.Corners[0].x(), 99 + (99 - draw.XOf(-4.0, 200, false)));
    EXPECT_EQ(turned.pixel(100, 196), Black);
    EXPECT_NE(turned.pixel(100, 4), Black);
    // Corners now belongs to the turned drawing. The same column is black there and not in the
    // plain picture, so the sector has really changed sides.
    const int sectorX = (draw.Corners[0].x() + draw.Corners[1].x()) / 2;
    EXPECT_EQ(turned.pixel(sectorX, 100), Black);
    EXPECT_NE(plain.pixel(sectorX, 100), Black);
    EXPECT_GT(CountColour(turned, Cream, QRect(draw.Corners[2].x(), 85, 14, 30)), 5);

    // Letters alone onto a ready picture; none for a blank.
    QImage ready = Blank(200, 200);
    draw.DrawChannelLetters(&cell, ready, false);
    EXPECT_GT(CountColour(ready, Cream, letterArea), 5);
    EXPECT_EQ(CountColour(ready, Black, ready.rect()), 0);
    cell.CellName = "Blank";
    QImage blank = Blank(200, 200);
    draw.DrawChannelLetters(&cell, blank, false);
    EXPECT_EQ(CountColour(blank, Cream, blank.rect()), 0);
}

TEST_F(DrawCellTest, EveryShippedCellTypeIsDrawnFromTheDatabase)
{
    // The update file's types, stored as the program stores them.
    for (int id : {1, 2, 3, 4, 8, 10}) {
        CellData file;
        QDomDocument doc;
        ASSERT_TRUE(Utility::LoadXMLFile(doc, QStringLiteral(ZEV_SOURCE_RESOURCES "/XML/CellType%1.XML").arg(id)));
        ASSERT_TRUE(file.ReadXML(doc.documentElement()));
        // The types are stored first because DrawCellTypeId is given only a number below and fills
        // draw.Cell itself.
        file.WriteCellType(id);
    }
    TDrawCell draw;
    struct Case {
        int id;
        int sectors; // black or lime sector pixels expected at all
        QRgb hole;
    };
    for (const Case &c : {Case{1, 2, qRgb(128, 128, 128)}, Case{3, 0, qRgb(255, 0, 0)},
                          Case{4, 0, qRgb(128, 128, 128)}, Case{10, 4, qRgb(192, 192, 192)}}) {
        QImage image = Blank(132, 132);
        draw.DrawCellTypeId(c.id, image, false);
        EXPECT_EQ(draw.Cell->GetCellTypeID(), c.id);
        EXPECT_EQ(image.pixel(20, 66), c.hole) << c.id;
        const QRgb sector = c.id == 10 ? Lime : Black;
        // The area covers x 20 to 111 and y 40 to 91, the middle of the picture. It leaves out the
        // top mark and the outline, whose black would otherwise count as a sector.
        EXPECT_EQ(CountColour(image, sector, QRect(20, 40, 92, 52)) > 0, c.sectors > 0) << c.id;
    }
}

TEST_F(DrawCellTest, AReadyPictureFileIsPreferredToTheDrawing)
{
    QTemporaryDir pictures;
    // The folder is a static setting that outlives draw, so the test clears it at its end.
    // Otherwise later tests would be pointed at a temporary directory that has been removed.
    TDrawCell::SetPictureFolder(pictures.path());
    QImage file(32, 32, QImage::Format_RGB32);
    file.fill(qRgb(10, 20, 30));
    // One odd pixel in a corner shows the orientation: a half turn of a 32 by 32 picture moves (0,
    // 0) to (31, 31).
    file.setPixel(0, 0, qRgb(200, 0, 0));
    ASSERT_TRUE(file.save(pictures.filePath("CellType10.bmp"), "BMP"));
    Exec("INSERT INTO Channels (CellTypeID, ChannelNumber, Bottom, Top, SectorOffset, SectorWidth) "
         "VALUES (10, 0, 7.1, 5.9, 0, 4)");

    TDrawCell draw;
    QImage fromFile = Blank(32, 32);
    EXPECT_TRUE(draw.LoadCellTypeBitmap(10, fromFile, false));
    EXPECT_EQ(fromFile.pixel(16, 16), qRgb(10, 20, 30));
    QImage turned = Blank(32, 32);
    EXPECT_TRUE(draw.LoadCellTypeBitmap(10, turned, true));
    EXPECT_EQ(turned.pixel(31, 31), qRgb(200, 0, 0));

    QImage drawn = Blank(32, 32);
    EXPECT_TRUE(draw.LoadCellTypeBitmap(9, drawn, false)); // no file: the stored "Unknown" type drawn
    EXPECT_EQ(drawn.pixel(0, 0), White);
    EXPECT_EQ(drawn.pixel(16, 16), qRgb(128, 128, 128));
    TDrawCell::SetPictureFolder(QString());
}
