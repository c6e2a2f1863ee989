// A fixed wait under the real clock, run from the event loop as the program
// runs it: the window paints and its busy bar moves meanwhile, while the
// program's own work (a timer, a link's data, a deferred deletion) waits
// until the wait is over; a TCP connection is served, and the work it asks
// for waits too.
#include "core/BusyBar.h"
#include "core/Clock.h"
#include "core/LiveWait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Counts the paints of the object it watches, and for a busy bar the places
// of its block that were painted.
class TPaintCount : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++Paints;
            if (auto *bar = qobject_cast<TBusyBar *>(watched))
                Phases.insert(bar->Phase());
        }
        return false;
    }
    int Paints = 0;
    QSet<int> Phases;
};

// Runs fn from inside the event loop, as a handler of the program runs.
void FromTheEventLoop(const std::function<void()> &fn)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        fn();
        loop.quit();
    });
    loop.exec();
}

constexpr uint32_t WaitMs = 300;

} // namespace

TEST(LiveWait, TheWindowPaintsWhileTimersSocketsAndDeletionsWaitTheirTurn)
{
    ASSERT_EQ(dynamic_cast<TVirtualClock *>(&TClock::Current()), nullptr);
    QWidget window;
    window.resize(200, 60);
    TBusyBar bar(&window);
    bar.setGeometry(10, 10, 180, 20);
    bar.setRange(0, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TPaintCount windowPaints, barPaints;
    window.installEventFilter(&windowPaints);
    bar.installEventFilter(&barPaints);

    // Work of the program that is due during the wait.
    bool ticked = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] { ticked = true; });
    // A link that is no TCP connection (as the serial lines are).
    QLocalServer server;
    ASSERT_TRUE(server.listen(QStringLiteral("zev-livewait-%1").arg(QCoreApplication::applicationPid())));
    QLocalSocket client;
    client.connectToServer(server.fullServerName());
    ASSERT_TRUE(client.waitForConnected(5000));
    ASSERT_TRUE(server.waitForNewConnection(5000));
    QLocalSocket *peer = server.nextPendingConnection();
    ASSERT_NE(peer, nullptr);
    bool read = false;
    QObject::connect(peer, &QLocalSocket::readyRead, [&] { read = true; });
    QPointer<QObject> doomed = new QObject;

    struct TDuringWait {
        int WindowPaints = 0, BarPaints = 0, BarPlaces = 0;
        bool Ticked = false, Read = false, Deleted = false;
    } during;
    qint64 waited = 0;
    const uint64_t waitedBefore = TClock::Current().WaitedMs();
    FromTheEventLoop([&] {
        timer.start(10);
        client.write("RX");
        ASSERT_TRUE(client.waitForBytesWritten(5000));
        // Asked for while the window is busy: a deletion posted by a posted call.
        QTimer::singleShot(0, [&] { doomed->deleteLater(); });
        window.update();
        barPaints.Phases.clear();
        QElapsedTimer elapsed;
        elapsed.start();
        TClock::Current().Sleep(WaitMs);
        waited = elapsed.elapsed();
        during = {windowPaints.Paints, barPaints.Paints, int(barPaints.Phases.size()), ticked, read, doomed.isNull()};
    });
    EXPECT_GE(waited, qint64(WaitMs));
    EXPECT_GE(TClock::Current().WaitedMs() - waitedBefore, uint64_t(WaitMs));
    EXPECT_GE(during.WindowPaints, 1);
    EXPECT_GE(during.BarPaints, 3);
    EXPECT_GE(during.BarPlaces, 3); // the block painted in several places: it moved
    EXPECT_FALSE(during.Ticked);
    EXPECT_FALSE(during.Read);
    EXPECT_FALSE(during.Deleted);
    EXPECT_FALSE(TLiveWait::Active());

    // Once the wait is over, the held work runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked && read && doomed.isNull(); }, 5000))
        << ticked << read << doomed.isNull();
    delete doomed.data();
}

TEST(LiveWait, OutsideTheEventLoopAWaitIsAPlainSleep)
{
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_FALSE(TLiveWait::Run(50));
    TClock::Current().Sleep(50);
    EXPECT_FALSE(ticked); // nothing ran meanwhile
    QCoreApplication::processEvents();
    EXPECT_TRUE(ticked);
}

// A TCP connection's data is read during the wait and its reads answered;
// work it asks for is kept, and runs after the wait from the event loop, in
// its order, each piece on a pass of its own.
TEST(LiveWait, ATcpClientIsServedDuringTheWaitAndWhatItAsksForRunsAfterIt)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(client.waitForConnected(5000));
    ASSERT_TRUE(server.waitForNewConnection(5000));
    QTcpSocket *peer = server.nextPendingConnection();
    ASSERT_NE(peer, nullptr);
    QStringList done;
    QObject context;
    auto gone = std::make_unique<QObject>();
    QObject::connect(peer, &QTcpSocket::readyRead, [&] {
        const QByteArray asked = peer->readAll();
        peer->write("answer to " + asked);
        peer->flush();
        for (QObject *owner : {&context, gone.get(), &context}) {
            const bool kept = TLiveWait::RunAfterWait(owner, [&done, asked] {
                done << QString::fromLatin1(asked) + (TLiveWait::Active() ? " inside" : " outside");
            });
            EXPECT_TRUE(kept);
        }
    });
    QByteArray answered;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] {
        if (TLiveWait::Active())
            answered += client.readAll();
    });
    QStringList doneDuring;
    FromTheEventLoop([&] {
        client.write("ask");
        ASSERT_TRUE(client.waitForBytesWritten(5000));
        TClock::Current().Sleep(WaitMs);
        doneDuring = done;
        gone.reset();
    });
    EXPECT_EQ(answered, "answer to ask");
    EXPECT_TRUE(doneDuring.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.size() == 2; }, 5000));
    QTest::qWait(20);
    EXPECT_EQ(done, QStringList({"ask outside", "ask outside"}));
    // With no wait running, the caller does the work itself.
    EXPECT_FALSE(TLiveWait::RunAfterWait(&context, [] {}));
}
