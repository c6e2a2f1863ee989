// Narrow dialogs are wide enough for their titles in a window frame.
#include "acquisition/AlignMirror.h"
#include "core/AboutBox.h"
#include "core/UpdateTime.h"
#include "core/WindowFit.h"
#include "instrument/MachineFlagFrm.h"
#include "support/OnDisplay.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

TEST(WindowFit, TitleWidthLeavesRoomForTheFrameBesideTheText)
{
    const QString title = QStringLiteral("Change display update interval");
    EXPECT_GT(TWindowFit::TitleWidth(title), QFontMetrics(QApplication::font()).horizontalAdvance(title) + 100);
    EXPECT_GT(TWindowFit::TitleWidth(title + title), TWindowFit::TitleWidth(title));
}

TEST(WindowFit, NarrowDialogsShowTheirTitlesWhole)
{
    const struct {
        const char *Title;
        std::function<QWidget *()> Make;
    } cases[] = {
        {"Machine flags", [] { return new TMachineFlagFrm; }},
        {"Change display update interval", [] { return new TUpdateTime; }},
        {"Login to align mirror", [] { return new TAlignPswd; }},
        {"RUV Operating system",
         [] {
             auto *box = new TAboutBox;
             box->ShowVersionInfo();
             return box;
         }},
    };
    for (const auto &c : cases) {
        std::unique_ptr<QWidget> window(c.Make());
        ASSERT_EQ(window->windowTitle(), QLatin1String(c.Title));
        window->show();
        EXPECT_GE(window->width(), TWindowFit::TitleWidth(window->windowTitle())) << c.Title;
    }
}

// The start-up look is the main window at its design size, which with its
// frame may be taller than a small screen.
TEST(WindowFit, AWindowPastTheScreensEdgeIsBroughtInside)
{
    QWidget fits;
    fits.resize(200, 100);
    fits.show();
    const QRect before = fits.frameGeometry();
    TWindowFit::KeepOnScreen(&fits);
    EXPECT_EQ(fits.frameGeometry(), before);

    QWidget tall;
    const QRect room = tall.screen()->availableGeometry();
    tall.resize(room.width(), room.height() + 20);
    tall.show();
    QApplication::processEvents();
    TWindowFit::KeepOnScreen(&tall);
    EXPECT_TRUE(room.contains(tall.frameGeometry())) << tall.frameGeometry().height() << " in " << room.height();
    EXPECT_EQ(tall.width(), room.width() - (tall.frameGeometry().width() - tall.width()));
}

// Under a window manager the frame counts: once it has framed a window too
// tall for the screen, the window and its frame are brought inside the free
// area.
TEST(WindowFit, AFramedWindowPastTheScreensEdgeIsBroughtInsideOnDisplay)
{
    if (const std::string why = NoDisplay(); !why.empty())
        GTEST_SKIP() << why;
    QWidget tall;
    tall.setWindowTitle(QStringLiteral("Tall"));
    const QRect room = tall.screen()->availableGeometry();
    tall.setGeometry(room.left() + 20, room.top() + 40, room.width() - 100, room.height() + 20);
    tall.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tall, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tall.frameGeometry().height() > tall.height(); }, 5000))
        << "no window manager framed the window";
    TWindowFit::KeepOnScreen(&tall);
    EXPECT_TRUE(QTest::qWaitFor([&] { return room.contains(tall.frameGeometry()); }, 5000))
        << tall.frameGeometry().top() << ".." << tall.frameGeometry().bottom() << " in " << room.top() << ".."
        << room.bottom();
    EXPECT_GT(tall.frameGeometry().height(), tall.height());
}
