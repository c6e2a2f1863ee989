// Narrow dialogs are wide enough for their titles in a window frame.
#include "acquisition/AlignMirror.h"
#include "core/AboutBox.h"
#include "core/UpdateTime.h"
#include "core/WindowFit.h"
#include "instrument/MachineFlagFrm.h"

#include <QApplication>
#include <QFontMetrics>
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
