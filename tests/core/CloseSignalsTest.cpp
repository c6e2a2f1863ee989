#include "core/CloseSignals.h"

#include <QDialog>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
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

namespace {
// A window closed only by OK: Escape does nothing.
class TOkOnlyDialog : public QDialog
{
public:
    void reject() override {}
};
}

// A window open when a close is asked for is answered as its Cancel would;
// one that keeps Escape for itself is ended at the second try.
TEST(CloseSignals, TheOpenModalWindowIsAnsweredAsItsCancel)
{
    EXPECT_FALSE(TCloseSignals::DismissModal());

    QMessageBox box(QMessageBox::Question, QStringLiteral("Question"), QStringLiteral("Go on?"),
                    QMessageBox::Yes | QMessageBox::Cancel);
    QTimer::singleShot(50, &box, [] { EXPECT_TRUE(TCloseSignals::DismissModal()); });
    EXPECT_EQ(box.exec(), QMessageBox::Cancel);

    TOkOnlyDialog dialog;
    int tries = 0;
    QTimer again;
    QObject::connect(&again, &QTimer::timeout, &dialog, [&] {
        ++tries;
        TCloseSignals::DismissModal();
    });
    again.start(50);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(tries, 2);
}
