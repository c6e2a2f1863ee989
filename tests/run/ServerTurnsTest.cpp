// The remote server's turns: a batch cut by a turn's time budget is answered
// over the next turns in the order it came; nothing is served ahead of a
// turn already posted; the notes before a press are stored before it runs;
// the notice hook goes with the server.
#include "RemoteFixture.h"

#include "core/Clock.h"
#include "core/Notices.h"
#include "setup/Notes.h"

#include <QCoreApplication>

using TControl = TRemoteQueries::TControl;

namespace {

class ServerTurnsTest : public RemoteTest
{
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        Controls.EnableAll(0);
        Controls.OnPress = [this](TControl) { Clock.Clock.Advance(PressMs); };
    }
    // The presses of the batch, alternating, that the client sent.
    static QByteArray Presses(int count)
    {
        QByteArray batch;
        for (int i = 0; i < count; ++i)
            batch += i % 2 ? "<Experiment,Show Method>" : "<Experiment,Show Setup>";
        return batch;
    }
    static std::vector<TControl> Order(int count)
    {
        std::vector<TControl> order;
        for (int i = 0; i < count; ++i)
            order.push_back(i % 2 ? TControl::MetBtn : TControl::RtrBtn);
        return order;
    }

    TVirtualClockScope Clock;
    uint32_t PressMs = 0;
};

} // namespace

// A turn answers while less than its budget has passed, at least one message.
TEST_F(ServerTurnsTest, ATurnTakesMessagesUntilItsBudgetHasPassed)
{
    ASSERT_EQ(TSimpleZEVSocket::TurnMs, 20u);
    const struct {
        uint32_t PressMs;
        size_t FirstTurn;
    } cases[] = {{0, TSimpleZEVSocket::MessagesPerTurn}, {4, 5}, {19, 2}, {20, 1}, {500, 1}};
    for (const auto &c : cases) {
        PressMs = c.PressMs;
        Controls.Pressed.clear();
        QBuffer *client = LoggedIn();
        Send(client, Presses(40));
        EXPECT_EQ(Controls.Pressed.size(), c.FirstTurn) << c.PressMs << " ms a press";
        // The rest follows turn by turn, each press once and in its order.
        for (int turn = 0; turn < 100 && Controls.Pressed.size() < 40; ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(Controls.Pressed, Order(40)) << c.PressMs << " ms a press";
        EXPECT_EQ(Taken(client).count("True>"), 40);
        Window->ZEVServerClientDisconnect(client);
    }
}

// What a client sends while a turn of its own is posted waits behind what is
// left, so the answers keep the order of the requests.
TEST_F(ServerTurnsTest, NothingIsServedAheadOfAPostedTurn)
{
    PressMs = 15;
    Options->Testing = true;
    QBuffer *client = LoggedIn();
    Send(client, Presses(5));
    ASSERT_EQ(Controls.Pressed.size(), 2u);
    Send(client, "<ZEV,Get Operating Mode>");
    EXPECT_EQ(Controls.Pressed.size(), 2u);
    EXPECT_FALSE(Taken(client).contains("Get Operating Mode"));
    for (int turn = 0; turn < 20 && !client->data().contains("Get Operating Mode"); ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(Controls.Pressed, Order(5));
    const QByteArray rest = Taken(client);
    EXPECT_EQ(rest.count("True>"), 3) << rest.toStdString();
    EXPECT_TRUE(rest.endsWith("<ZEV,Get Operating Mode,Testing>")) << rest.toStdString();
}

// A press may open dialogs for minutes; the notes sent before it in the same
// read are in the database by then.
TEST_F(ServerTurnsTest, NotesBeforeAPressAreStoredBeforeItRuns)
{
    TNotes notes;
    Notes = &notes;
    Options->Testing = true;
    int storedAtPress = -1;
    Controls.OnPress = [&](TControl) {
        storedAtPress = Value("SELECT COUNT(*) FROM ExperimentNotes WHERE NoteType = 7").toInt();
    };
    QBuffer *client = LoggedIn();
    Send(client, "<Experiment,Add Experimental Note,one><Experiment,Add Experimental Note,two><Experiment,Show Setup>");
    EXPECT_EQ(storedAtPress, 2);
    Notes = nullptr;
}

// A copy of the server's notice hook kept elsewhere (a wrapper that forwards
// to it) sends nothing once the server is gone, and the hook is cleared.
TEST_F(ServerTurnsTest, TheNoticeHookGoesWithTheServer)
{
    QBuffer *client = LoggedIn();
    const auto hook = Notices::ClientHook;
    ASSERT_TRUE(hook);
    hook(QStringLiteral("<Machine,Start Machine>"));
    EXPECT_EQ(Taken(client), "<Machine,Start Machine>");
    Window.reset();
    client->buffer().clear(); // the server's farewell
    EXPECT_FALSE(Notices::ClientHook);
    hook(QStringLiteral("<Machine,Stop Machine>"));
    NotifyClients(QStringLiteral("<Machine,Stop Machine>"));
    EXPECT_TRUE(client->data().isEmpty());
}
