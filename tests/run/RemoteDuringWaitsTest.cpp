// The server while the program sits in its fixed waits (a stepper move's
// 2 s and 1 s, the pauses of a park): a client asking every 100 ms from
// another program is answered throughout, and a press it sends meanwhile
// runs only after the waits, outside them, as the operator's input does.
#include "RemoteFixture.h"

#include "core/Clock.h"
#include "core/LiveWait.h"
#include "setup/Notes.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using TControl = TRemoteQueries::TControl;
using Steady = std::chrono::steady_clock;

// How often the client asks.
constexpr int AskEveryMs = 100;

// A client of its own thread, on a plain socket: logs in, then asks a read
// every AskEveryMs and takes its answer, and sends one press along the way.
class TAskingClient
{
public:
    TAskingClient(quint16 port, int asks, int pressAt) : FPort(port), FAsks(asks), FPressAt(pressAt) {}
    ~TAskingClient()
    {
        if (FThread.joinable())
            FThread.join();
    }
    void Start() { FThread = std::thread([this] { Run(); }); }
    void Join() { FThread.join(); }

    std::atomic<bool> LoggedIn{false}, Done{false};
    std::vector<double> LatenciesMs; // of every read, in order
    Steady::time_point PressAnswered{};
    bool Failed = false;

private:
    void Run()
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(FPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Failed = FSocket < 0 || ::connect(FSocket, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0
                 || !Send("UserName=Operator") || !Await("Operator has connected.", 5000);
        LoggedIn = true;
        for (int i = 0; i < FAsks && !Failed; ++i) {
            const auto asked = Steady::now();
            if (i == FPressAt)
                Failed = !Send("<Experiment,Start/Resume>");
            Failed = Failed || !Send("<ZEV,Get ZEV Status>") || !Await("<ZEV,Get ZEV Status,Scanning>", 5000);
            LatenciesMs.push_back(std::chrono::duration<double, std::milli>(Steady::now() - asked).count());
            std::this_thread::sleep_until(asked + std::chrono::milliseconds(AskEveryMs));
        }
        if (!Failed && PressAnswered == Steady::time_point{})
            Failed = !Await("", 5000);
        ::close(FSocket);
        Done = true;
    }
    bool Send(const char *text) { return ::send(FSocket, text, strlen(text), MSG_NOSIGNAL) == ssize_t(strlen(text)); }
    // Reads until the text has come (an empty text: the press's answer).
    bool Await(const std::string &text, int ms)
    {
        const auto until = Steady::now() + std::chrono::milliseconds(ms);
        for (;;) {
            Take();
            if (!text.empty()) {
                const size_t at = FGot.find(text);
                if (at != std::string::npos) {
                    FGot.erase(0, at + text.size());
                    return true;
                }
            } else if (PressAnswered != Steady::time_point{}) {
                return true;
            }
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - Steady::now()).count());
            if (left <= 0)
                return false;
            pollfd p{FSocket, POLLIN, 0};
            if (::poll(&p, 1, left) < 0)
                return false;
            char buffer[4096];
            const ssize_t n = ::recv(FSocket, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0)
                FGot.append(buffer, size_t(n));
        }
    }
    // The press's answer, whenever it comes among the others.
    void Take()
    {
        static const std::string press = "<Experiment,Start/Resume,True>";
        const size_t at = FGot.find(press);
        if (at != std::string::npos) {
            PressAnswered = Steady::now();
            FGot.erase(at, press.size());
        }
    }

    quint16 FPort;
    int FAsks, FPressAt;
    int FSocket = -1;
    std::string FGot;
    std::thread FThread;
};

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
    TAskingClient client(Window->ListeningPort(), 40, 8);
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
    ASSERT_EQ(client.LatenciesMs.size(), 40u);
    // An answer held by the 2 s wait would be later than five of the client's
    // intervals, and so would every one asked during it.
    const auto late = [](double ms) { return ms > 5 * AskEveryMs; };
    EXPECT_LE(std::count_if(client.LatenciesMs.begin(), client.LatenciesMs.end(), late), 2);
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
    XLStatusBar->SetText(QStringLiteral("before"));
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
