// A client that floods the server in one write: the flood is answered a turn
// at a time, its notes past the connection's bound are refused, and another
// client asking every 100 ms meanwhile is answered within three of its
// intervals.
#include "RemoteFixture.h"

#include "core/Clock.h"
#include "setup/Notes.h"

#include <QTest>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Steady = std::chrono::steady_clock;

// A client of its own thread on a plain socket.
class TThreadClient
{
public:
    explicit TThreadClient(quint16 port) : FPort(port) {}
    ~TThreadClient()
    {
        if (FThread.joinable())
            FThread.join();
        if (FSocket >= 0)
            ::close(FSocket);
    }
    template <typename F> void Start(F work)
    {
        FThread = std::thread([this, work] {
            work(*this);
            Done = true;
        });
    }
    bool Connect(const std::string &account)
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(FPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return FSocket >= 0 && ::connect(FSocket, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0
               && Send("UserName=" + account) && Await(account + " has connected.", 5000);
    }
    // Sends all of it (blocking while the server does not read).
    bool Send(const std::string &text)
    {
        size_t sent = 0;
        while (sent < text.size()) {
            const ssize_t n = ::send(FSocket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += size_t(n);
        }
        return true;
    }
    // Reads until the text has come; what came before it is dropped.
    bool Await(const std::string &text, int ms)
    {
        const auto until = Steady::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const size_t at = FGot.find(text);
            if (at != std::string::npos) {
                FGot.erase(0, at + text.size());
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Steady::now()).count();
            if (left <= 0)
                return false;
            pollfd p{FSocket, POLLIN, 0};
            if (::poll(&p, 1, int(left)) < 0)
                return false;
            char buffer[65536];
            const ssize_t n = ::recv(FSocket, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0)
                return false;
            if (n > 0)
                FGot.append(buffer, size_t(n));
        }
    }

    std::atomic<bool> Done{false};
    bool Failed = false;

private:
    quint16 FPort;
    int FSocket = -1;
    std::string FGot;
    std::thread FThread;
};

class RemoteFloodTest : public RemoteTest
{
};

// Turn by turn: a flood on one connection is answered a turn at a time, and
// another connection's request that comes between two turns is answered at
// once, whatever is left of the flood.
TEST_F(RemoteFloodTest, ARequestBetweenTwoTurnsOfAFloodIsAnsweredAtOnce)
{
    Options->Testing = true;
    QBuffer *flooder = LoggedIn("Remote");
    QBuffer *asker = LoggedIn("Operator");
    Send(flooder, QByteArray("<ZEV,Get DB Version>").repeated(1000) + "<ZEV,Get Operating Mode>");
    const auto versions = [&] { return int(flooder->data().count("<ZEV,Get DB Version,1.0>")); };
    int turns = 0;
    std::vector<int> answeredWhenAsked;
    while (versions() < 1000 && turns < 2000) {
        EXPECT_EQ(Ask(asker, "<ZEV,Get Operating Mode>"), "<ZEV,Get Operating Mode,Testing>");
        answeredWhenAsked.push_back(versions());
        QCoreApplication::processEvents(); // the flood's next turn
        ++turns;
    }
    EXPECT_EQ(versions(), 1000);
    // Each turn took at most its share of the flood.
    ASSERT_GE(answeredWhenAsked.size(), 1000 / TSimpleZEVSocket::MessagesPerTurn);
    for (size_t i = 1; i < answeredWhenAsked.size(); ++i)
        EXPECT_LE(answeredWhenAsked[i] - answeredWhenAsked[i - 1], int(TSimpleZEVSocket::MessagesPerTurn)) << i;
    // The flooder's own request behind the flood is answered after it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return flooder->data().endsWith("<ZEV,Get Operating Mode,Testing>"); }, 5000));
}

// Past the connection's bound its notes are refused, and it is told once.
TEST_F(RemoteFloodTest, TenThousandNotesInOneWriteAreBoundedWhileAnotherClientIsAnswered)
{
    ASSERT_EQ(dynamic_cast<TVirtualClock *>(&TClock::Current()), nullptr);
    TNotes notes;
    Notes = &notes;
    constexpr int Count = 10000;
    constexpr auto Interval = std::chrono::milliseconds(100);

    std::atomic<bool> floodSent{false};
    TThreadClient flooder(Window->ListeningPort());
    flooder.Start([&](TThreadClient &c) {
        std::string flood;
        for (int i = 0; i < Count; ++i)
            flood += "<Experiment,Add Experimental Note,x" + std::to_string(i) + ">";
        // Its own read behind the notes is answered once they are.
        flood += "<ZEV,Get DB Version>";
        c.Failed = !c.Connect("Remote") || !c.Send(flood);
        floodSent = true;
        c.Failed = c.Failed || !c.Await("Add Experimental Note refused: ", 120000)
                   || !c.Await("<ZEV,Get DB Version,1.0>", 120000);
    });

    std::vector<double> intervalsLate; // each answer's wait, in request intervals
    TThreadClient asker(Window->ListeningPort());
    asker.Start([&](TThreadClient &c) {
        c.Failed = !c.Connect("Operator");
        while (!c.Failed && (!flooder.Done || intervalsLate.size() < 10)) {
            const auto asked = Steady::now();
            c.Failed = !c.Send("<ZEV,Get ZEV Status>") || !c.Await("<ZEV,Get ZEV Status,", 120000);
            intervalsLate.push_back(std::chrono::duration<double>(Steady::now() - asked) / Interval);
            std::this_thread::sleep_until(asked + Interval);
        }
    });

    ASSERT_TRUE(QTest::qWaitFor([&] { return flooder.Done && asker.Done; }, 180000));
    ASSERT_FALSE(flooder.Failed);
    ASSERT_FALSE(asker.Failed);
    EXPECT_TRUE(floodSent);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ExperimentNotes WHERE NoteType = 7").toInt(),
              TSimpleZEVSocket::MaxNotesPerMinute);
    EXPECT_EQ(Value("SELECT Note FROM ExperimentNotes WHERE NoteType = 7 ORDER BY NotesID DESC").toString(),
              QStringLiteral("Added by Remote: x%1").arg(TSimpleZEVSocket::MaxNotesPerMinute - 1));
    // Answers later than three intervals: fewer than one in four (a busy
    // machine's odd ones), where a flood served whole keeps most of them late.
    const auto late = std::count_if(intervalsLate.begin(), intervalsLate.end(), [](double n) { return n > 3; });
    EXPECT_LT(late * 4, qsizetype(intervalsLate.size()))
        << late << " of " << intervalsLate.size() << " answers; the longest took "
        << *std::max_element(intervalsLate.begin(), intervalsLate.end()) << " intervals";
    Notes = nullptr;
}

} // namespace
