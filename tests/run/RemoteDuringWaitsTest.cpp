// The server while the program sits in its fixed waits (a stepper move's
// 2 s and 1 s, the pauses of a park): a client asking every 100 ms from
// another program is answered throughout, and a press it sends meanwhile
// runs only after the waits, outside them, as the operator's input does.
#include "RemoteFixture.h"

#include "core/Clock.h"
#include "core/LiveWait.h"
#include "setup/Notes.h"
#include "support/AskingClient.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

namespace {

using TControl = TRemoteQueries::TControl;
using Steady = std::chrono::steady_clock;

// How often the client asks.
constexpr int AskEveryMs = 100;

class RemoteDuringWaitsTest : public RemoteTest
{
};

TEST_F(RemoteDuringWaitsTest, ReadsAreAnsweredDuringTheWaitsAndAPressRunsAfterThem)
{
    ASSERT_EQ(dynamic_cast<TVirtualClock *>(&TClock::Current()), nullptr);
    Controls.Banner = QStringLiteral("Scanning");
    Controls.Enabled[TControl::StartBtn] = 0;
    std::vector<bool> pressedInsideAWait;
    Controls.OnPress = [&](TControl) { pressedInsideAWait.push_back(TLiveWait::Active()); };

    // 40 reads over 4 s; the press goes with the 8th, inside the first wait.
    TAskingClient client(Window->ListeningPort(), AskEveryMs, 40);
    client.Plan.Answer = "<ZEV,Get ZEV Status,Scanning>";
    client.Plan.PressAt = 8;
    client.Plan.Press = "<Experiment,Start/Resume>";
    client.Plan.PressAnswer = "<Experiment,Start/Resume,True>";
    client.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.LoggedIn.load(); }, 5000));
    QTest::qWait(300);

    Steady::time_point waitsOver;
    size_t pressesDuringWaits = 0;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        // A stepper move's waits, then the pauses of a park.
        for (uint32_t ms : {2000u, 1000u, 100u, 100u})
            TClock::Current().Sleep(ms);
        waitsOver = Steady::now();
        pressesDuringWaits = Controls.Pressed.size();
        loop.quit();
    });
    loop.exec();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Done.load(); }, 10000));
    client.Join();

    ASSERT_FALSE(client.Failed);
    ASSERT_EQ(client.Asks.size(), 40u);
    // An answer held by the 2 s wait would be later than five of the client's
    // intervals, and so would every one asked during it.
    EXPECT_LE(client.LateAnswers(5), 2);
    // The press was answered and run once the waits were over, outside them.
    EXPECT_EQ(pressesDuringWaits, 0u);
    EXPECT_EQ(Controls.Pressed, std::vector<TControl>{TControl::StartBtn});
    EXPECT_EQ(pressedInsideAWait, std::vector<bool>{false});
    EXPECT_GE(client.PressAnswered, waitsOver);
}

// What a client writes (a note, the status line) during a fixed wait is
// done after it, in its order; a read beside it is answered at once.
TEST_F(RemoteDuringWaitsTest, NotesAndTheStatusLineWaitForTheEndOfTheWait)
{
    TNotes notes;
    Notes = &notes;
    Options->Testing = true;
    QBuffer *client = LoggedIn();
    const auto stored = [&] { return Column("SELECT Note FROM ExperimentNotes WHERE NoteType = 7"); };
    StatusLine.SetText(QStringLiteral("before"));
    QByteArray answeredInWait;
    QStringList storedInWait, storedAtItsEnd;
    int pendingInWait = -1;
    QString statusInWait;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        // Reaches the server inside the wait, as a client's read does.
        QMetaObject::invokeMethod(
            &loop,
            [&] {
                Send(client, "<Experiment,Add Experimental Note,one><ZEV,Write Status Bar,from afar>"
                             "<ZEV,Get Operating Mode><Experiment,Add Experimental Note,two>");
                answeredInWait = Taken(client);
                pendingInWait = notes.PendingCount();
                storedInWait = stored();
                statusInWait = Status.text();
            },
            Qt::QueuedConnection);
        TClock::Current().Sleep(300);
        storedAtItsEnd = stored();
        loop.quit();
    });
    loop.exec();
    EXPECT_EQ(answeredInWait, "<ZEV,Get Operating Mode,Testing>");
    EXPECT_EQ(pendingInWait, 0);
    EXPECT_TRUE(storedInWait.isEmpty());
    EXPECT_EQ(statusInWait, "before");
    EXPECT_TRUE(storedAtItsEnd.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored().size() == 2; }, 5000));
    EXPECT_EQ(stored(), (QStringList{"Added by Operator: one", "Added by Operator: two"}));
    EXPECT_EQ(Status.text(), "from afar");
    Notes = nullptr;
}

} // namespace
