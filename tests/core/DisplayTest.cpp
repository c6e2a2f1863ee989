#include "support/OnDisplay.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// What the tests run on the display count on: a shown window is mapped,
// given a frame by the window manager and made the active one, and a second
// window shown takes the activation from the first.
TEST(Display, AShownWindowIsFramedAndActivatedByTheWindowManagerOnDisplay)
{
    if (const std::string why = NoDisplay(); !why.empty())
        GTEST_SKIP() << why;
    QWidget first;
    first.setWindowTitle(QStringLiteral("First"));
    first.setGeometry(100, 100, 320, 200);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first, 5000)) << "the window was never mapped";
    ASSERT_TRUE(QTest::qWaitForWindowActive(&first, 5000)) << "the window was never made active";
    // Only a window manager draws a frame: a bare X server leaves none.
    QDeadlineTimer framed(5000);
    while (first.frameGeometry() == first.geometry() && !framed.hasExpired())
        QTest::qWait(20);
    EXPECT_GT(first.frameGeometry().height(), first.geometry().height()) << "no window manager framed the window";

    QWidget second;
    second.setWindowTitle(QStringLiteral("Second"));
    second.setGeometry(300, 300, 320, 200);
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second, 5000)) << "the second window was never made active";
    EXPECT_FALSE(first.isActiveWindow());
}
