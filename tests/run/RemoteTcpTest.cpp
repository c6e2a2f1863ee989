// The server against real TCP clients on the loopback address.
#include "RemoteFixture.h"

#include "core/Clock.h"

#include <QHostAddress>
#include <QPointer>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>

namespace {

using TControl = TRemoteQueries::TControl;

class RemoteTcpTest : public RemoteTest
{
protected:
    void TearDown() override
    {
        Sockets.clear();
        RemoteTest::TearDown();
    }

    // A client, once the server has taken its connection (unless it is one too many).
    QTcpSocket *Open(bool counted = true)
    {
        const int before = Window->ConnectionCount();
        Sockets.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket *socket = Sockets.back().get();
        socket->connectToHost(QHostAddress(QHostAddress::LocalHost), Window->ListeningPort());
        EXPECT_TRUE(socket->waitForConnected(5000));
        if (counted) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return Window->ConnectionCount() == before + 1; }, 5000));
        }
        return socket;
    }
    QTcpSocket *OpenAs(const QByteArray &account)
    {
        QTcpSocket *socket = Open();
        socket->write("UserName=" + account);
        EXPECT_EQ(ReadUntil(socket, account + " has connected."), account + " has connected.");
        return socket;
    }
    // Reads until the text has arrived (or 5 s have passed); returns all that came.
    static QByteArray ReadUntil(QTcpSocket *socket, const QByteArray &expected)
    {
        QByteArray got;
        (void)QTest::qWaitFor(
            [&] {
                got += socket->readAll();
                return got.contains(expected);
            },
            5000);
        return got;
    }
    // Lets the loop run a while and returns what arrived meanwhile.
    static QByteArray Quiet(QTcpSocket *socket, int ms = 200)
    {
        QTest::qWait(ms);
        return socket->readAll();
    }

    std::vector<std::unique_ptr<QTcpSocket>> Sockets;
};

TEST_F(RemoteTcpTest, LoginThenRequestsAndSplitMessagesOverTheWire)
{
    Options->Testing = false;
    QTcpSocket *client = Open();
    client->write("<ZEV,Get DB Version>");
    EXPECT_EQ(Quiet(client), "");
    client->write("UserName=nobody");
    EXPECT_EQ(ReadUntil(client, "name."), "nobody refused: no account has that name.");
    ASSERT_EQ(Window->ConnectionCount(), 1);
    EXPECT_EQ(Window->ConnectionName(0), "127.0.0.1");

    client->write("UserName=Operator\r\n<ZEV,Get DB Version>");
    EXPECT_EQ(ReadUntil(client, "<ZEV,Get DB Version,1.0>"), "Operator has connected.<ZEV,Get DB Version,1.0>");

    // A message cut in two reads is answered once it is whole.
    client->write("<ZEV,Get DB");
    client->flush();
    EXPECT_EQ(Quiet(client), "");
    client->write(" Version><ZEV,Get Operating Mode>");
    EXPECT_EQ(ReadUntil(client, "Mode,Tesk>"), "<ZEV,Get DB Version,1.0><ZEV,Get Operating Mode,Tesk>");
}

TEST_F(RemoteTcpTest, RequestsThatArriveWhileAPressRunsItsDialogAreAnswered)
{
    Controls.Enabled[TControl::StartBtn] = 0;
    QTcpSocket *client = OpenAs("Operator");
    QByteArray duringPress;
    Controls.OnPress = [&](TControl) {
        duringPress = ReadUntil(client, "True>");
        client->write("<ZEV,Get DB Version>");
        client->flush();
        QTest::qWait(200); // the dialog's own loop
    };
    client->write("<Experiment,Start/Resume>");
    EXPECT_EQ(ReadUntil(client, "<ZEV,Get DB Version,1.0>"), "<ZEV,Get DB Version,1.0>");
    EXPECT_EQ(duringPress, "<Experiment,Start/Resume,True>");
}

// A press runs in a turn of its own, once the socket's signal has returned:
// what it runs (its dialogs, for minutes) does not nest in the signal.
TEST_F(RemoteTcpTest, APressRunsOnceTheSocketsSignalHasReturned)
{
    Controls.Enabled[TControl::StartBtn] = 0;
    QTcpSocket *client = OpenAs("Operator");
    QTcpSocket *serverSide = nullptr;
    for (QTcpSocket *socket : Window->findChildren<QTcpSocket *>())
        if (socket->peerPort() == client->localPort())
            serverSide = socket;
    ASSERT_TRUE(serverSide);
    // Connected after the server's own slot, so called once that has returned.
    int signalsReturned = 0;
    QObject::connect(serverSide, &QTcpSocket::channelReadyRead, Window.get(), [&] { ++signalsReturned; });
    int returnedAtPress = -1;
    Controls.OnPress = [&](TControl) { returnedAtPress = signalsReturned; };
    client->write("<Experiment,Start/Resume>");
    EXPECT_EQ(ReadUntil(client, "True>"), "<Experiment,Start/Resume,True>");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Controls.Pressed.empty(); }, 5000));
    EXPECT_GE(returnedAtPress, 1);
}

// While a press's dialog is open at the instrument, its own client and the
// others are answered from the dialog's loop; the requests that came in the
// press's own read wait for it, as the handler finishes before the next
// message is taken.
TEST_F(RemoteTcpTest, ReadsAreAnsweredWhileAPressHasItsDialogOpen)
{
    Controls.Enabled[TControl::RpmBtn] = 0;
    QTcpSocket *client = OpenAs("Operator");
    QTcpSocket *other = OpenAs("User");
    QByteArray ownDuring, otherDuring;
    Controls.OnPress = [&](TControl) {
        client->write("<ZEV,Get DB Version>");
        other->write("<ZEV,Get Operating Mode>");
        ownDuring = ReadUntil(client, "<ZEV,Get DB Version,1.0>");
        otherDuring = ReadUntil(other, "<ZEV,Get Operating Mode,Tesk>");
    };
    Options->Testing = false;
    client->write("<Machine,Set Desired Rotor Speed><ZEV,Get Operating Mode>");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Controls.Pressed.size() == 1; }, 5000));
    EXPECT_EQ(ownDuring, "<Machine,Set Desired Rotor Speed,True><ZEV,Get DB Version,1.0>");
    EXPECT_EQ(otherDuring, "<ZEV,Get Operating Mode,Tesk>");
    EXPECT_EQ(ReadUntil(client, "Tesk>"), "<ZEV,Get Operating Mode,Tesk>");
}

// A client that leaves while its press runs the dialog (whose own loop
// sees it go): the server's socket of it lives until the press has returned
// (the read that runs the press still uses it), the press answers nobody,
// and the socket is freed afterwards.
TEST_F(RemoteTcpTest, AClientThatLeavesDuringItsPressIsFreedOnlyAfterThePress)
{
    Controls.Enabled[TControl::StartBtn] = 0;
    QTcpSocket *client = OpenAs("Operator");
    QTcpSocket *other = OpenAs("User");
    QPointer<QTcpSocket> serverSide;
    for (QTcpSocket *socket : Window->findChildren<QTcpSocket *>())
        if (socket->peerPort() == client->localPort())
            serverSide = socket;
    ASSERT_TRUE(serverSide);
    bool aliveThroughThePress = false;
    Controls.OnPress = [&](TControl) {
        client->abort();
        (void)QTest::qWaitFor([&] { return Window->ConnectionCount() == 1; }, 5000);
        QTest::qWait(50); // the dialog's loop frees what it may
        aliveThroughThePress = !serverSide.isNull();
        Window->SendToAllClients(QStringLiteral("<Machine,Start Machine>"));
    };
    client->write("<Experiment,Start/Resume><Experiment,Get Method Name>");
    EXPECT_EQ(ReadUntil(other, "<Machine,Start Machine>"), "<Machine,Start Machine>");
    EXPECT_EQ(Controls.Pressed.size(), 1u);
    EXPECT_TRUE(aliveThroughThePress);
    EXPECT_TRUE(QTest::qWaitFor([&] { return serverSide.isNull(); }, 5000));
    EXPECT_EQ(Window->ConnectionCount(), 1);
    EXPECT_EQ(Window->ConnectionName(0), "User");
}

TEST_F(RemoteTcpTest, NoticesFanOutToEveryLoggedInClient)
{
    QTcpSocket *silent = Open();
    std::vector<QTcpSocket *> clients;
    for (const char *account : {"Operator", "User", "Administrator"})
        clients.push_back(OpenAs(account));
    Window->SendToAllClients(QStringLiteral("<Experiment,Method Step,Method step: 1 Rpm: 3000 Temp: 20>"));
    Window->SendToAllClients(QStringLiteral("<Experiment,Start Taking Data>"));
    for (QTcpSocket *client : clients)
        EXPECT_EQ(ReadUntil(client, "Data>"),
                  "<Experiment,Method Step,Method step: 1 Rpm: 3000 Temp: 20><Experiment,Start Taking Data>");
    EXPECT_EQ(Quiet(silent, 50), "");
}

// Silent connections that reconnect as soon as each is closed never keep
// out a client that logs in; only logged-in connections hold their places.
TEST_F(RemoteTcpTest, SilentConnectionsGiveWayToAClientThatLogsIn)
{
    for (int i = 0; i < TSimpleZEVSocket::MaxConnections; ++i)
        Open();
    std::vector<QTcpSocket *> silent;
    for (const auto &socket : Sockets)
        silent.push_back(socket.get());
    const auto reconnect = [&] {
        for (QTcpSocket *socket : silent)
            if (socket->state() == QAbstractSocket::UnconnectedState)
                socket->connectToHost(QHostAddress(QHostAddress::LocalHost), Window->ListeningPort());
    };
    for (int attempt = 0; attempt < 5; ++attempt) {
        QTcpSocket client;
        client.connectToHost(QHostAddress(QHostAddress::LocalHost), Window->ListeningPort());
        ASSERT_TRUE(client.waitForConnected(5000));
        client.write("UserName=Operator");
        QByteArray got;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                reconnect();
                got += client.readAll();
                return got.contains("Operator has connected.");
            },
            5000))
            << attempt << ": " << got.toStdString();
        client.disconnectFromHost();
    }

}

// Eight idle logins keep out no one of a higher access level: the longest
// idle of the lowest level gives way. A login of no higher level than any is
// refused; both are told why.
TEST_F(RemoteTcpTest, EveryPlaceLoggedInGivesWayOnlyToAHigherLevel)
{
    TVirtualClockScope clock;
    std::vector<QTcpSocket *> remote;
    for (int i = 0; i < TSimpleZEVSocket::MaxConnections; ++i) {
        remote.push_back(OpenAs("Remote"));
        clock.Clock.Advance(1000);
    }
    // The first asks now: the second has been idle the longest.
    remote[0]->write("<ZEV,Get DB Version>");
    ASSERT_EQ(ReadUntil(remote[0], "1.0>"), "<ZEV,Get DB Version,1.0>");
    clock.Clock.Advance(1000);

    QTcpSocket *another = Open();
    another->write("UserName=Remote");
    EXPECT_EQ(ReadUntil(another, "has disconneted."),
              "Remote refused: all 8 places are taken by accounts of the same or a higher access level; a place "
              "silent for 30 s is given up to a new login.127.0.0.1 has disconneted.");
    EXPECT_TRUE(QTest::qWaitFor([&] { return another->state() == QAbstractSocket::UnconnectedState; }, 5000));

    QTcpSocket *operatorClient = OpenAs("Operator");
    EXPECT_EQ(ReadUntil(remote[1], "has disconneted."),
              "Remote disconnected: its place went to Operator, an account of a higher access level."
              "Remote has disconneted.");
    EXPECT_TRUE(QTest::qWaitFor([&] { return remote[1]->state() == QAbstractSocket::UnconnectedState; }, 5000));
    operatorClient->write("<ZEV,Get DB Version>");
    EXPECT_EQ(ReadUntil(operatorClient, "1.0>"), "<ZEV,Get DB Version,1.0>");
    // A Service login takes the place of a Remote one, never the operator's.
    OpenAs("Service");
    EXPECT_EQ(ReadUntil(remote[2], "has disconneted.").endsWith("Remote has disconneted."), true);
    EXPECT_EQ(Window->ConnectionCount(), TSimpleZEVSocket::MaxConnections);
    EXPECT_EQ(Quiet(remote[0], 50), "");
    EXPECT_EQ(Quiet(operatorClient, 50), "");
    for (int i = 0; i < Window->ConnectionCount(); ++i)
        EXPECT_TRUE(Window->IsLoggedIn(i)) << i;

    // A second login of one already in renames it and needs no place.
    remote[0]->write("UserName=Administrator");
    EXPECT_EQ(ReadUntil(remote[0], "has connected."), "Administrator has connected.");
    EXPECT_EQ(Window->ConnectionCount(), TSimpleZEVSocket::MaxConnections);
}

// Eight connections may wait to log in; each one beyond puts out the oldest
// waiting, which is told.
TEST_F(RemoteTcpTest, AtMostEightConnectionsWaitToLogIn)
{
    ASSERT_EQ(TSimpleZEVSocket::MaxWaitingConnections, 8);
    QTcpSocket *member = OpenAs("Operator"); // holds a place, waits for nothing
    for (const int opened : {7, 8, 9, 10}) {
        SCOPED_TRACE(opened);
        const int kept = std::min(opened, 8);
        std::vector<std::unique_ptr<QTcpSocket>> waiting;
        for (int i = 0; i < opened; ++i) {
            waiting.push_back(std::make_unique<QTcpSocket>());
            waiting.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), Window->ListeningPort());
            ASSERT_TRUE(waiting.back()->waitForConnected(5000));
            // One at a time, so that the oldest is known.
            ASSERT_TRUE(QTest::qWaitFor([&] { return Window->ConnectionCount() == 1 + std::min(i + 1, 8); }, 5000));
        }
        for (int i = 0; i < opened - kept; ++i)
            EXPECT_EQ(ReadUntil(waiting[size_t(i)].get(), "has disconneted."), "127.0.0.1 has disconneted.") << i;
        for (int i = opened - kept; i < opened; ++i)
            EXPECT_EQ(Quiet(waiting[size_t(i)].get(), i == opened - kept ? 200 : 0), "") << i;
        EXPECT_EQ(Window->ConnectionCount(), 1 + kept);
        waiting.clear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Window->ConnectionCount() == 1; }, 5000));
    }
    EXPECT_EQ(Quiet(member, 0), "");
}

TEST_F(RemoteTcpTest, ConnectionsThatNeverLogInAreClosedAfterTheTimeOut)
{
    TVirtualClockScope clock;
    for (int i = 0; i < TSimpleZEVSocket::MaxConnections; ++i)
        Open();
    QTcpSocket *member = Sockets.front().get();
    member->write("UserName=Operator");
    ASSERT_EQ(ReadUntil(member, "Operator has connected."), "Operator has connected.");
    clock.Clock.Advance(TSimpleZEVSocket::LoginTimeoutMs - 1);
    EXPECT_EQ(Quiet(Sockets.back().get(), 1200), "");
    EXPECT_EQ(Window->ConnectionCount(), TSimpleZEVSocket::MaxConnections);

    clock.Clock.Advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->ConnectionCount() == 1; }, 5000));
    QTcpSocket *silent = Sockets.back().get();
    EXPECT_EQ(ReadUntil(silent, "has disconneted."), "127.0.0.1 has disconneted.");
    EXPECT_TRUE(QTest::qWaitFor([&] { return silent->state() == QAbstractSocket::UnconnectedState; }, 5000));
    // The logged-in client stays; new clients get in again.
    EXPECT_EQ(Window->ConnectionName(0), "Operator");
    OpenAs("Service");
}

TEST_F(RemoteTcpTest, AClientThatDoesNotReadIsLetGo)
{
    QTcpSocket *reader = OpenAs("Operator");
    QTcpSocket *stuck = OpenAs("User");
    stuck->setReadBufferSize(1);
    const QString notice = QStringLiteral("<Optics,New Data File,") + QString(1000, QLatin1Char('f')) + QLatin1Char('>');
    // Far more than the system's socket buffers hold, in bursts.
    for (int burst = 0; burst < 200 && Window->ConnectionCount() == 2; ++burst) {
        for (int i = 0; i < 200; ++i)
            Window->SendToAllClients(notice);
        QTest::qWait(5);
        reader->readAll();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window->ConnectionCount() == 1; }, 5000));
    EXPECT_EQ(Window->ConnectionName(0), "Operator");
    // The one that reads still gets every notice.
    Window->SendToAllClients(QStringLiteral("<Machine,Stop Machine>"));
    EXPECT_TRUE(ReadUntil(reader, "<Machine,Stop Machine>").endsWith("<Machine,Stop Machine>"));
}

TEST_F(RemoteTcpTest, StoppingTheServerClosesEveryClient)
{
    QTcpSocket *anonymous = Open();
    QTcpSocket *client = OpenAs("Service");
    const quint16 port = Window->ListeningPort();
    Window->StopServer();
    EXPECT_EQ(Window->ConnectionCount(), 0);
    EXPECT_EQ(ReadUntil(client, "disconneted."), "Service has disconneted.");
    for (QTcpSocket *socket : {anonymous, client})
        EXPECT_TRUE(QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::UnconnectedState; }, 5000));
    // Nothing listens any more.
    EXPECT_EQ(Window->ListeningPort(), 0);
    QTcpSocket late;
    late.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    EXPECT_FALSE(late.waitForConnected(2000));
}

TEST_F(RemoteTcpTest, TheTestClientRecordsWhatItReceives)
{
    Window->ClientAddress->setText(QStringLiteral("127.0.0.1"));
    Window->ClientPort->setText(QString::number(Window->ListeningPort()));
    Window->ConnectButtonClick();
    EXPECT_FALSE(Window->ConnectButton->isEnabled());
    EXPECT_TRUE(Window->DisconnectButton->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->ConnectionCount() == 1; }, 5000));
    Window->StopServer();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Window->ClientReceived.isEmpty(); }, 5000));
    EXPECT_EQ(Window->ClientReceived.first(), "127.0.0.1 has disconneted.");
    Window->DisconnectButtonClick();
    EXPECT_TRUE(Window->ConnectButton->isEnabled());
    EXPECT_TRUE(Window->ClientPort->isEnabled());
    EXPECT_TRUE(Window->ClientSent.isEmpty());
}

}
