#include "core/CloseSignals.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

TEST(CloseSignals, EachCloseSignalReachesTheEventLoopAndTheOldHandlersReturn)
{
    {
        TCloseSignals handlers;
        ASSERT_TRUE(handlers.Installed());
        QSignalSpy spy(&handlers, &TCloseSignals::CloseRequested);
        // Without the handlers each of these would end the test program.
        for (int number : {SIGTERM, SIGINT, SIGHUP}) {
            ASSERT_EQ(::raise(number), 0);
            ASSERT_TRUE(spy.wait(2000)) << number;
            EXPECT_EQ(spy.takeFirst().at(0).toInt(), number);
        }
        EXPECT_EQ(handlers.LastSignal(), SIGHUP);
    }
    struct sigaction now = {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}
