#include "core/Prompt.h"
#include "setup/Doodleform.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);

int Count(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}

QImage White32()
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// View pixels of picture pixel (x, y) in the 128-pixel view.
QPoint At(int x, int y)
{
    return QPoint(x * 4 + 1, y * 4 + 2);
}

} // namespace

TEST(Doodle, FloodFillCoversOnlyTheConnectedArea)
{
    QImage image = White32();
    // A closed black ring around (10, 10) .. (19, 19), and a white pixel inside a black block elsewhere.
    for (int i = 8; i <= 21; ++i) {
        image.setPixel(i, 8, Black);
        image.setPixel(i, 21, Black);
        image.setPixel(8, i, Black);
        image.setPixel(21, i, Black);
    }
    TDoodleForm::FloodFill(image, QPoint(12, 12), qRgb(255, 0, 0));
    EXPECT_EQ(Count(image, qRgb(255, 0, 0)), 12 * 12);
    EXPECT_EQ(image.pixel(0, 0), White);
    EXPECT_EQ(image.pixel(8, 8), Black);
    // Filling the outside leaves the ring and its inside alone; a diagonal gap does not leak.
    image.setPixel(21, 21, White);
    TDoodleForm::FloodFill(image, QPoint(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(Count(image, qRgb(255, 0, 0)), 144);
    EXPECT_EQ(Count(image, qRgb(0, 0, 255)), 32 * 32 - 14 * 14 + 1);
    TDoodleForm::FloodFill(image, QPoint(40, 40), Black); // outside: nothing
}

TEST(Doodle, ToolsDrawInPicturePixels)
{
    TScriptedPromptScope prompt;
    TDoodleForm f;
    f.SetPicture(White32());
    f.show();
    // Fill with the right button takes the background colour; pencil ignores it.
    f.ColorGrid1->BackgroundColor = QColor(0, 255, 0);
    f.SetTool(TDoodleForm::Fill);
    f.MouseDown(Qt::RightButton, At(3, 3));
    EXPECT_EQ(Count(f.Picture(), qRgb(0, 255, 0)), 32 * 32);
    f.SetTool(TDoodleForm::Pencil);
    f.MouseDown(Qt::RightButton, At(3, 3));
    f.MouseMove(Qt::RightButton, At(20, 3));
    f.MouseUp(Qt::RightButton, At(20, 3));
    EXPECT_EQ(Count(f.Picture(), Black), 0);
    for (TDoodleForm::TTool tool : {TDoodleForm::Erase, TDoodleForm::Square}) {
        f.SetTool(tool);
        f.MouseDown(Qt::RightButton, At(3, 3));
        f.MouseUp(Qt::RightButton, At(20, 20));
        EXPECT_EQ(Count(f.Picture(), qRgb(0, 255, 0)), 32 * 32) << tool;
    }
    f.SetTool(TDoodleForm::Pencil);
    f.MouseDown(Qt::LeftButton, At(3, 3));
    f.MouseMove(Qt::LeftButton, At(10, 3));
    f.MouseUp(Qt::LeftButton, At(10, 3));
    EXPECT_EQ(f.ActualPicture().pixel(3, 3), Black);
    EXPECT_EQ(f.ActualPicture().pixel(6, 3), Black);
    EXPECT_EQ(f.ActualPicture().pixel(6, 6), qRgb(0, 255, 0));

    // A square dragged either way is the same square, and no trace of the drag stays.
    QImage forward, backward;
    for (bool reverse : {false, true}) {
        f.SetPicture(White32());
        f.SetTool(TDoodleForm::SolidSquare);
        const QPoint a = At(4, 5), b = At(12, 15);
        f.MouseDown(Qt::LeftButton, reverse ? b : a);
        f.MouseMove(Qt::LeftButton, At(30, 30));
        f.MouseMove(Qt::LeftButton, reverse ? a : b);
        f.MouseUp(Qt::LeftButton, reverse ? a : b);
        (reverse ? backward : forward) = f.Picture();
    }
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(Count(forward, Black), 8 * 10);
    EXPECT_EQ(forward.pixel(4, 5), Black);
    EXPECT_EQ(forward.pixel(12, 15), White);
}

TEST(Doodle, ASavedPictureIsAlways32By32)
{
    QTemporaryDir dir;
    TScriptedPromptScope prompt;
    TDoodleForm f;
    QImage big(96, 64, QImage::Format_RGB32);
    big.fill(Qt::red);
    f.SetPicture(big);
    const QString file = dir.filePath("CellType30.bmp");
    prompt.Prompt.FileAnswers = {file};
    f.SaveAs1Click();
    const QImage saved(file);
    EXPECT_EQ(saved.size(), QSize(32, 32));
    EXPECT_EQ(saved.pixel(31, 31), qRgb(255, 0, 0));

    // Open loads it into both views.
    TDoodleForm g;
    prompt.Prompt.FileAnswers = {file};
    g.Open1Click();
    EXPECT_EQ(g.Picture().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(g.ActualPicture().size(), QSize(32, 32));
}
