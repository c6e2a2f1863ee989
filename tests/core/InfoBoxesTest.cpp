/*
 * Tests picture rotation and two information windows. The rotation tests build small pictures
 * whose pixels can be told apart, rotate them and compare the pixels. The flash box is run once
 * with its real timer and once under a scripted prompt, which records the boxes shown. The about
 * box is examined from the prompt's OnExec callback, while Execute is still running.
 */
#include "core/AboutBox.h"
#include "support/LiveWidgets.h"
#include "core/FlashBox.h"
#include "core/GraphUtil.h"
#include "core/Prompt.h"
#include "core/VerInfo.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>

namespace {
// Encodes a pixel's position in its colour, so a rotated picture shows where each pixel came from:
// (2, 1) gives (21, 11, 200).
QColor Marked(int x, int y)
{
    return QColor(10 * x + 1, 10 * y + 1, 200);
}

QImage Marked3x3()
{
    QImage image(3, 3, QImage::Format_RGB888);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixelColor(x, y, Marked(x, y));
    image.setPixelColor(0, 0, QColor(255, 0, 0)); // the background colour
    return image;
}
}

TEST(GraphUtil, RotateByZeroCopiesExactly)
{
    // 5 pixels of 3 bytes: rows are padded, so a copy must go line by line.
    QImage source(5, 4, QImage::Format_RGB888);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            source.setPixelColor(x, y, QColor(x * 40, y * 60, (x * y * 13) % 256));
    // Starts null, so the rotation itself has to give it a size and format.
    QImage target;
    TGraphUtil::RotateBitmap(source, target, 0.0);
    ASSERT_EQ(target.format(), QImage::Format_RGB888);
    ASSERT_EQ(target.size(), source.size());
    // Compares the 15 bytes of pixels in a row and leaves out the sixteenth, which is padding and
    // may differ.
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(0, memcmp(target.constScanLine(y), source.constScanLine(y), 15)) << y;
}

TEST(GraphUtil, QuarterTurnMapsPixelsAndFillsFromPixelZero)
{
    QImage source = Marked3x3();
    QImage target;
    TGraphUtil::RotateBitmap(source, target, M_PI / 2);
    // Target (x, y) takes source (1 - y, x). So (2, 0) takes (1, 2), and (0, 1) takes (0, 0),
    // which is itself the background colour. In the bottom row 1 - y is -1, outside the source, so
    // it is filled.
    const QColor background(255, 0, 0);
    // Worked by hand from the mapping about the centre (1, 1).
    const QColor expected[3][3] = {
        {Marked(1, 0), Marked(1, 1), Marked(1, 2)},
        {background, Marked(0, 1), Marked(0, 2)},
        {background, background, background},
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(target.pixelColor(x, y), expected[y][x]) << x << "," << y;

    // Source and target may be the same picture.
    QImage same = Marked3x3();
    // Fails if the rotation reads pixels it has already overwritten.
    TGraphUtil::RotateBitmap(same, same, M_PI / 2);
    EXPECT_EQ(same, target);
}

TEST(GraphUtil, OtherFormatsAreConvertedTo24Bits)
{
    QImage indexed(4, 4, QImage::Format_Indexed8);
    // Entry 0 is blue and entry 1 green. Only pixel (0, 0) is blue, so blue in the far corner
    // below can only be the fill colour.
    indexed.setColorTable({qRgb(0, 0, 255), qRgb(0, 255, 0)});
    indexed.fill(1);
    indexed.setPixel(0, 0, 0);
    QImage target;
    TGraphUtil::RotateBitmap(indexed, target, 0.3);
    // The source is converted in place, so the caller's own picture changes format too.
    EXPECT_EQ(indexed.format(), QImage::Format_RGB888);
    EXPECT_EQ(target.format(), QImage::Format_RGB888);
    EXPECT_EQ(target.size(), QSize(4, 4));
    EXPECT_EQ(target.pixelColor(3, 3), QColor(0, 0, 255)); // rotated in from outside

    QImage empty;
    // An empty source also empties the target, which still held the 4 by 4 picture.
    TGraphUtil::RotateBitmap(empty, target, 1.0);
    EXPECT_TRUE(target.isNull());
}

TEST(FlashBox, ClosesByItselfAndRestartsWhenShownAgain)
{
    TFlashBox box;
    EXPECT_EQ(box.windowTitle(), "Information");
    EXPECT_EQ(box.Timer1->interval(), 10000);
    EXPECT_FALSE(box.Timer1->isActive());
    EXPECT_FALSE(box.InfoAVI->pixmap().isNull());
    EXPECT_FALSE(box.ExcAVI->pixmap().isNull());

    // Shortens the ten seconds checked above, so the test needn't wait them out.
    box.Timer1->setInterval(100);
    ASSERT_TRUE(box.Notify("Rotor timing", "No timing pulses found"));
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.windowTitle(), "Rotor timing");
    EXPECT_EQ(box.Text->text(), "No timing pulses found");
    EXPECT_TRUE(box.Timer1->isActive());
    // qWaitFor runs the event loop, without which the timer couldn't fire.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box.isVisible(); }, 5000));
    EXPECT_FALSE(box.Timer1->isActive());

    // A plain show, without Notify, starts the timer as well; closing by the button must stop it
    // again.
    box.show();
    EXPECT_TRUE(box.Timer1->isActive());
    box.OKBtn->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_FALSE(box.Timer1->isActive());
}

TEST(FlashBox, DoNotShowAgainSuppressesNotices)
{
    TScriptedPromptScope prompt;
    TFlashBox box;
    EXPECT_TRUE(box.Notify("a", "b"));
    EXPECT_EQ(prompt.Prompt.Shown, QList<QWidget *>{&box}); // never waits
    box.NoShow->setChecked(true);
    EXPECT_FALSE(box.Notify("c", "d"));
    EXPECT_EQ(prompt.Prompt.Shown.size(), 1);
    // The refused notice leaves the earlier text in place.
    EXPECT_EQ(box.Text->text(), "b");
}

TEST(AboutBox, ShowsTheVersionInformationModally)
{
    TScriptedPromptScope prompt;
    const VerInfo info;
    bool checked = false;
    // The checks run inside the callback because the box no longer exists once Execute has
    // returned, as the last line confirms.
    prompt.Prompt.OnExec = [&](QDialog *dialog) {
        auto *box = qobject_cast<TAboutBox *>(dialog);
        EXPECT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "RUV Operating system");
        EXPECT_EQ(box->ProductName->text(), info.GetProductName());
        EXPECT_EQ(box->Version->text(), "Version " + info.GetFileVersionText());
        EXPECT_EQ(box->Comments->text(), info.GetComments());
        EXPECT_EQ(box->CompanyName->text(), info.GetCompanyName());
        EXPECT_EQ(box->InternalName->text(), info.GetInternalName());
        EXPECT_EQ(box->SupportedBy->text(), "Development supported by:");
        // No support lines here: no empty panel under its heading.
        EXPECT_TRUE(box->SupportedBy->isHidden());
        // isHidden reads the label's own state, so it doesn't depend on the dialog being on
        // screen.
        for (QLabel *line : box->SupportLines)
            EXPECT_TRUE(line->isHidden());
        box->SupportLines[0]->setText("An institute");
        // Run again to apply the new text: one filled line brings back the heading and itself,
        // while the empty second line stays hidden.
        box->ShowVersionInfo();
        EXPECT_FALSE(box->SupportedBy->isHidden());
        EXPECT_FALSE(box->SupportLines[0]->isHidden());
        EXPECT_TRUE(box->SupportLines[1]->isHidden());
        EXPECT_FALSE(box->ProgramIcon->pixmap().isNull());
        checked = true;
        return int(QDialog::Accepted);
    };
    TAboutBox::Execute();
    // Without this, the test would pass even if the callback had never run.
    EXPECT_TRUE(checked);
    EXPECT_EQ(prompt.Prompt.Executed, QStringList{"AboutBox"});
    EXPECT_FALSE(WidgetAlive(QStringLiteral("AboutBox")));
}
