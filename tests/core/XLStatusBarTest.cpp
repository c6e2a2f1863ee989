#include "core/XLStatusBar.h"

#include <QEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
}

TEST(XLStatusBar, WritesAndPaintsAtOnce)
{
    TXLStatusBar status;
    status.SetText("before binding"); // nothing, no failure

    QStatusBar bar;
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    PaintCounter counter;
    bar.installEventFilter(&counter);
    status.SetStatusBar(&bar);
    status.SetText("Initialize the stepping motors- takes 6 seconds");
    EXPECT_EQ(bar.currentMessage(), "Initialize the stepping motors- takes 6 seconds");
    // Painted before SetText returned, with no event loop turn: a caller that
    // now blocks still shows the text.
    EXPECT_GE(counter.paints, 1);

    QLabel label;
    status.SetStatusBar(&label);
    status.SetText(" ");
    EXPECT_EQ(label.text(), " ");
    EXPECT_EQ(bar.currentMessage(), "Initialize the stepping motors- takes 6 seconds");
}

TEST(XLStatusBar, ControlThatIsGoneIsLeftAlone)
{
    TXLStatusBar status;
    auto *label = new QLabel;
    status.SetStatusBar(label);
    delete label;
    status.SetText("after"); // must not touch the deleted label
    SUCCEED();
}
