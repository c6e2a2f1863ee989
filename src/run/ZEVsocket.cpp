// The remote-control window: its server and test client, the connections,
// their framing and login, the sending and the message lists.
#include "run/ZEVsocket.h"

#include "core/Clock.h"
#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Notices.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "core/Utility.h"
#include "core/XLStatusBar.h"
#include "setup/Notes.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>


namespace {

// A peer that lets its closing hang is cut off after this long.
constexpr int CloseGraceMs = 5000;

// The peer's address as a plain IPv4 text when it is one.
QString AddressText(const QHostAddress &address)
{
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : address.toString();
}

}

TSimpleZEVSocket::TSimpleZEVSocket(QWidget *parent, TRegFrm *settings) : QMainWindow(parent), FSettings(settings)
{
    setObjectName(QStringLiteral("SimpleZEVSocket"));
    setWindowTitle(QStringLiteral("Simple ZEV Socket"));
    // A main window of its own, so Escape is not a dialog's cancel here.
    connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this, &QWidget::close);
    FormCreate();
}

TSimpleZEVSocket::~TSimpleZEVSocket()
{
    // The server goes inactive and every client is closed; sockets still
    // closing are freed with the window and tell it nothing more.
    StopButtonClick();
    // The sockets are children of the window and are freed by the base class, after this class's
    // lists are gone. A disconnected signal reaching ReleaseSocket then would use those lists.
    for (QTcpSocket *socket : findChildren<QTcpSocket *>())
        socket->disconnect(this);
    // Cleared only when this window set it, so a listener put there by others stays.
    if (FOwnsClientHook)
        Notices::ClientHook = {};
}

// Builds the whole window, the server and the test client, but opens no connection: the server
// listens from StartButtonClick on, and the client connects from ConnectButtonClick on. The stored
// settings are read last, over the addresses and ports given to the fields above.
void TSimpleZEVSocket::FormCreate()
{
    // Used when the constructor was given no settings; this one is a child of the window and is
    // freed with it.
    if (!FSettings)
        FSettings = new TRegFrm(this);
    // Notices to the clients come to the window (unless something else listens).
    if (!Notices::ClientHook) {
        // A copy of the hook kept elsewhere must not reach a server that is gone.
        Notices::ClientHook = [server = QPointer<TSimpleZEVSocket>(this)](const QString &text) {
            if (server)
                server->SendToAllClients(text);
        };
        FOwnsClientHook = true;
    }

    // Looks once a second for connections that have not logged in. ZEVServerClientConnect starts
    // it, and LoginTimerTimer stops it when no such connection is left.
    FLoginTimer = new QTimer(this);
    FLoginTimer->setObjectName(QStringLiteral("LoginTimer"));
    FLoginTimer->setInterval(1000);
    connect(FLoginTimer, &QTimer::timeout, this, &TSimpleZEVSocket::LoginTimerTimer);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);

    auto *serverBox = new QGroupBox(QStringLiteral("Server"), central);
    auto *serverForm = new QFormLayout(serverBox);
    ServerAddress = new QLineEdit(QStringLiteral("127.0.0.1"), serverBox);
    ServerAddress->setObjectName(QStringLiteral("ServerAddress"));
    ServerPort = new QLineEdit(QStringLiteral("10000"), serverBox);
    ServerPort->setObjectName(QStringLiteral("ServerPort"));
    StartButton = new QPushButton(QStringLiteral("Start server"), serverBox);
    StartButton->setObjectName(QStringLiteral("StartButton"));
    StopButton = new QPushButton(QStringLiteral("Stop server"), serverBox);
    StopButton->setObjectName(QStringLiteral("StopButton"));
    StopButton->setEnabled(false);
    serverForm->addRow(QStringLiteral("Address"), ServerAddress);
    serverForm->addRow(QStringLiteral("Port"), ServerPort);
    auto *serverButtons = new QHBoxLayout;
    serverButtons->addWidget(StartButton);
    serverButtons->addWidget(StopButton);
    serverForm->addRow(serverButtons);

    auto *clientBox = new QGroupBox(QStringLiteral("Client"), central);
    auto *clientForm = new QFormLayout(clientBox);
    ClientAddress = new QLineEdit(QStringLiteral("127.0.0.1"), clientBox);
    ClientAddress->setObjectName(QStringLiteral("ClientAddress"));
    ClientPort = new QLineEdit(QStringLiteral("10001"), clientBox);
    ClientPort->setObjectName(QStringLiteral("ClientPort"));
    ConnectButton = new QPushButton(QStringLiteral("Connect"), clientBox);
    ConnectButton->setObjectName(QStringLiteral("ConnectButton"));
    DisconnectButton = new QPushButton(QStringLiteral("Disconnect"), clientBox);
    DisconnectButton->setObjectName(QStringLiteral("DisconnectButton"));
    DisconnectButton->setEnabled(false);
    clientForm->addRow(QStringLiteral("Address"), ClientAddress);
    clientForm->addRow(QStringLiteral("Port"), ClientPort);
    auto *clientButtons = new QHBoxLayout;
    clientButtons->addWidget(ConnectButton);
    clientButtons->addWidget(DisconnectButton);
    clientForm->addRow(clientButtons);

    auto *boxes = new QHBoxLayout;
    boxes->addWidget(serverBox);
    boxes->addWidget(clientBox);
    layout->addLayout(boxes);

    auto *memoHeader = new QHBoxLayout;
    MemoTxt = new QLabel(QStringLiteral("Received messages"), central);
    MemoTxt->setObjectName(QStringLiteral("MemoTxt"));
    SpeedButton2 = new QToolButton(central);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("Clear all messages"));
    memoHeader->addWidget(MemoTxt, 1);
    memoHeader->addWidget(SpeedButton2);
    layout->addLayout(memoHeader);
    LogMemo = new QPlainTextEdit(central);
    LogMemo->setObjectName(QStringLiteral("LogMemo"));
    LogMemo->setReadOnly(true);
    // Older lines drop out at the top, so a long session cannot make the memo grow without end.
    LogMemo->setMaximumBlockCount(MaxListEntries);
    layout->addWidget(LogMemo, 1);
    setCentralWidget(central);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("E&xit"), this, &TSimpleZEVSocket::Exit1Click);
    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(QStringLiteral("&Connections to server"), this, &TSimpleZEVSocket::Connectionstoserver1Click);
    view->addAction(QStringLiteral("S&erver- Messages sent"), this, &TSimpleZEVSocket::ServerMessagessent1Click);
    view->addAction(QStringLiteral("Se&rver- Messages received"), this, &TSimpleZEVSocket::ServerMessagesreceived1Click);
    view->addAction(QStringLiteral("C&lient- Messages sent"), this, &TSimpleZEVSocket::ClientMessagessent1Click);
    view->addAction(QStringLiteral("Clien&t- Messages received"), this, &TSimpleZEVSocket::ClientMessagesreceived1Click);
    QMenu *server = menuBar()->addMenu(QStringLiteral("&Server"));
    server->addAction(QStringLiteral("Save server &address"), this, &TSimpleZEVSocket::Saveserveraddress1Click);
    server->addAction(QStringLiteral("Save server &port"), this, &TSimpleZEVSocket::Saveserverport1Click);
    server->addAction(QStringLiteral("&Save server settings"), this, &TSimpleZEVSocket::Saveserversettings1Click);
    QMenu *client = menuBar()->addMenu(QStringLiteral("&Client"));
    client->addAction(QStringLiteral("Save client &address"), this, &TSimpleZEVSocket::Saveclientaddress1Click);
    client->addAction(QStringLiteral("Save client &port"), this, &TSimpleZEVSocket::Saveclientport1Click);
    client->addAction(QStringLiteral("&Save client settings"), this, &TSimpleZEVSocket::Saveclientsettings1Click);

    connect(StartButton, &QPushButton::clicked, this, &TSimpleZEVSocket::StartButtonClick);
    connect(StopButton, &QPushButton::clicked, this, &TSimpleZEVSocket::StopButtonClick);
    connect(ConnectButton, &QPushButton::clicked, this, &TSimpleZEVSocket::ConnectButtonClick);
    connect(DisconnectButton, &QPushButton::clicked, this, &TSimpleZEVSocket::DisconnectButtonClick);
    connect(SpeedButton2, &QToolButton::clicked, this, &TSimpleZEVSocket::SpeedButton2Click);

    ZEVServer = new QTcpServer(this);
    ZEVServer->setObjectName(QStringLiteral("ZEVServer"));
    connect(ZEVServer, &QTcpServer::newConnection, this, &TSimpleZEVSocket::ServerNewConnection);

    ZEVClient = new QTcpSocket(this);
    ZEVClient->setObjectName(QStringLiteral("ZEVClient"));
    // Limits what is held unread; beyond that, TCP itself slows the sender down.
    ZEVClient->setReadBufferSize(MaxPendingInput);
    connect(ZEVClient, &QTcpSocket::connected, this, &TSimpleZEVSocket::ZEVClientConnect);
    connect(ZEVClient, &QTcpSocket::readyRead, this, &TSimpleZEVSocket::ZEVClientRead);
    connect(ZEVClient, &QTcpSocket::errorOccurred, this, &TSimpleZEVSocket::ZEVClientError);

    ServerAddress->setText(FSettings->ReadText(Setting::ServerSocketAddress));
    ServerPort->setText(FSettings->ReadText(Setting::ServerSocketPort));
    ClientAddress->setText(FSettings->ReadText(Setting::ClientSocketAddress));
    ClientPort->setText(FSettings->ReadText(Setting::ClientSocketPort));
}

// --- Start and stop ---

quint16 TSimpleZEVSocket::PortNumber(const QString &text)
{
    // A whole number that is no port would wrap: such a text counts as none,
    // and the log says which port is used instead (0 is any free port).
    bool ok = false;
    // For example, 70000 would become 4464 in 16 bits. Empty text and text that is not a number
    // fail the conversion and also lead to port 10000. The test client's port is read through here
    // too.
    const int port = text.toInt(&ok);
    if (ok && port >= 0 && port <= 65535)
        return quint16(port);
    AddError(QStringLiteral("ZEV Server: \"%1\" is no port number of 0 to 65535; the port 10000 is used").arg(text));
    return quint16(10000);
}

// The controls change over only once listen has succeeded. After a bad address or a port in use,
// the fields stay open for correction and Start can be pressed again.
void TSimpleZEVSocket::StartButtonClick()
{
    const quint16 port = PortNumber(ServerPort->text());
    setWindowTitle(QStringLiteral("ZEV Server- ") + QString::number(port));

    // Only the configured address is listened on (this machine alone by default).
    const QString addressText = ServerAddress->text().trimmed();
    QHostAddress address;
    // setAddress reads numeric addresses and looks up no names, so this one name is handled by
    // hand.
    if (addressText.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        address = QHostAddress(QHostAddress::LocalHost);
    else if (!address.setAddress(addressText)) {
        TPrompt::Error(QStringLiteral("The server address is not valid: ") + addressText);
        return;
    }
    if (!ZEVServer->listen(address, port)) {
        TPrompt::Error(ZEVServer->errorString());
        return;
    }
    StopButton->setEnabled(true);
    StartButton->setEnabled(false);
    ServerPort->setEnabled(false);
    ServerAddress->setEnabled(false);
}

void TSimpleZEVSocket::StopButtonClick()
{
    // Closing the server leaves accepted connections open: each is closed
    // here, while its goodbye can still be sent.
    while (!FConnections.empty())
        CloseConnection(0);
    // Closed last: SendTo asks IsServing, which is false once the server stops listening, and the
    // goodbyes sent by CloseConnection would be dropped.
    ZEVServer->close();
    StartButton->setEnabled(true);
    ServerPort->setEnabled(true);
    ServerAddress->setEnabled(true);
    StopButton->setEnabled(false);
}

void TSimpleZEVSocket::StopServer()
{
    StopButtonClick();
}

// Listening alone is not enough: without a connection this is false, and the sending methods
// return early.
bool TSimpleZEVSocket::IsServing() const
{
    return ZEVServer->isListening() && !FConnections.empty();
}

// With port 0 the system picks the port, and this gives the one picked; 0 here means not
// listening.
quint16 TSimpleZEVSocket::ListeningPort() const
{
    return ZEVServer->isListening() ? ZEVServer->serverPort() : quint16(0);
}

// --- Connections ---

void TSimpleZEVSocket::ServerNewConnection()
{
    // One signal can stand for several waiting connections, so all of them are taken.
    while (QTcpSocket *socket = ZEVServer->nextPendingConnection()) {
        // The parent also marks the socket as one of the server's: PostTurn and CloseConnection
        // test for it, and the destructor finds the sockets by it.
        socket->setParent(this);
        // Silent connections never keep out a client that would log in: the
        // oldest of them makes room. Whether a login finds a place is decided
        // when it comes (HandleLogin).
        const auto waiting = [](const TConnection &c) { return !c.LoggedIn; };
        // The first entry not logged in is the oldest one, as new connections are added at the
        // end.
        if (std::count_if(FConnections.begin(), FConnections.end(), waiting) >= MaxWaitingConnections)
            CloseConnection(int(std::find_if(FConnections.begin(), FConnections.end(), waiting) - FConnections.begin()));
        socket->setReadBufferSize(MaxPendingInput);
        // Unlike readyRead, signalled again while a turn of the socket runs:
        // what a client sends while its press has a dialog open is answered
        // from the dialog's loop.
        connect(socket, &QTcpSocket::channelReadyRead, this, &TSimpleZEVSocket::SocketReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, &TSimpleZEVSocket::SocketDisconnected);
        ZEVServerClientConnect(socket, AddressText(socket->peerAddress()));
    }
}

void TSimpleZEVSocket::SocketReadyRead()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    const int index = FindConnection(socket);
    // Read in a turn of its own, not in the socket's signal: a press runs its
    // dialogs there, and comes back to the event loop when they are
    // answered. A connection with a turn to come is read in that turn.
    if (socket && index >= 0)
        PostTurn(socket);
}

// Runs one turn of a server socket: queued messages if there are some, else one read. While a
// message is handled, a dialog's event loop may run a further turn of the same socket, so calls
// for it can be nested.
void TSimpleZEVSocket::ServeSocket(QTcpSocket *socket)
{
    const int index = FindConnection(socket);
    if (index < 0)
        return;
    // The socket lives until this read is over.
    FReading.push_back(socket);
    // The messages of the last part first, then the next part of what has
    // arrived: one part a turn.
    if (!FConnections[size_t(index)].Queue.empty())
        ServeTurn(socket);
    else if (const QByteArray text = socket->read(MaxPendingInput); !text.isEmpty())
        ZEVServerClientRead(socket, text);
    // Removes a single entry, since a nested turn has one of its own for the same socket. Only
    // when the last entry is gone is a socket marked for release freed; sooner, the outer turn
    // would go on with a dead socket.
    FReading.erase(std::find(FReading.begin(), FReading.end(), socket));
    const auto doomed = std::find(FReleaseAfterRead.begin(), FReleaseAfterRead.end(), socket);
    if (doomed != FReleaseAfterRead.end() && std::find(FReading.begin(), FReading.end(), socket) == FReading.end()) {
        FReleaseAfterRead.erase(doomed);
        socket->deleteLater();
    }
}

// The connection's entry goes first, while the socket can still be matched to it, and the socket
// is released after that.
void TSimpleZEVSocket::SocketDisconnected()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        return;
    ZEVServerClientDisconnect(socket);
    ReleaseSocket(socket);
}

// May run twice for one socket, as when SocketDisconnected comes after CloseConnection has already
// released it. A second deleteLater does no harm, and the waiting list is checked so that it holds
// the socket once.
void TSimpleZEVSocket::ReleaseSocket(QTcpSocket *socket)
{
    socket->disconnect(this);
    if (std::find(FReading.begin(), FReading.end(), socket) == FReading.end()) {
        socket->deleteLater();
        return;
    }
    // Freed at the end of its turn (ServeSocket), which still uses it.
    if (std::find(FReleaseAfterRead.begin(), FReleaseAfterRead.end(), socket) == FReleaseAfterRead.end())
        FReleaseAfterRead.push_back(socket);
}

// Enters a connection under its address, which serves as its name until a login replaces it. The
// device need not be a TCP socket. The activity time starts at the connection time, so idleness
// can be reckoned from the beginning.
void TSimpleZEVSocket::ZEVServerClientConnect(QIODevice *socket, const QString &address)
{
    if (isVisible())
        MemoLine(address + QStringLiteral(" has connected."));
    ShowStatus(address + QStringLiteral(" has connected"));
    TConnection connection;
    connection.Socket = socket;
    connection.Name = address;
    connection.Address = address;
    connection.ConnectedAt = TClock::Current().TickCount();
    connection.LastActive = connection.ConnectedAt;
    FConnections.push_back(std::move(connection));
    if (!FLoginTimer->isActive())
        FLoginTimer->start();
}

void TSimpleZEVSocket::LoginTimerTimer()
{
    const uint32_t now = TClock::Current().TickCount();
    bool waiting = false;
    // Goes from the end because CloseConnection removes the entry: the lower positions still to be
    // visited do not move.
    for (int i = ConnectionCount() - 1; i >= 0; --i) {
        const TConnection &connection = FConnections[size_t(i)];
        // One marked Closing is already on its way out through the abort queued in Write.
        if (connection.LoggedIn || connection.Closing)
            continue;
        if (now - connection.ConnectedAt >= LoginTimeoutMs)
            CloseConnection(i);
        else
            waiting = true;
    }
    if (!waiting)
        FLoginTimer->stop();
}

// Feeds one part of the received bytes to the connection's framing, which may give a login,
// messages or neither, and puts the messages in the queue. The time of activity is renewed for
// whatever arrives, even before it makes a complete message.
void TSimpleZEVSocket::ZEVServerClientRead(QIODevice *socket, QByteArrayView text)
{
    int index = FindConnection(socket);
    if (index < 0)
        return;
    // A UTF-8 character has at most four bytes, so four times the text limit leaves enough bytes
    // for a full entry without converting a long part whole.
    if (isVisible())
        AddToList(ServerReceived, QString::fromUtf8(text.first(qMin<qsizetype>(text.size(), MaxListText * 4))));

    TRemoteFraming::TRead read;
    FConnections[size_t(index)].LastActive = TClock::Current().TickCount();
    FConnections[size_t(index)].Framing.FeedInto(text, read);
    // The login comes before the messages, so messages that arrive together with an accepted login
    // are queued. Messages of a connection that is still not logged in are dropped below. The
    // position is looked up anew afterwards because a login can also close another connection and
    // shift this one.
    if (read.HasLogin) {
        HandleLogin(index, read.LoginName);
        // A refused login closes the connection.
        index = FindConnection(socket);
        if (index < 0)
            return;
    }
    TConnection &connection = FConnections[size_t(index)];
    if (!connection.LoggedIn || read.Messages.empty())
        return;
    connection.Queue.insert(connection.Queue.end(), std::make_move_iterator(read.Messages.begin()),
                            std::make_move_iterator(read.Messages.end()));
    // Behind a turn to come, the messages wait for it, in their order.
    if (!connection.TurnPosted)
        ServeTurn(socket);
}

// Hands a limited batch to Dispatch, so that one busy client does not hold up the event loop. The
// batch is moved out of the queue first: Dispatch may let the event loop run, and messages
// arriving meanwhile are added to the queue without touching the batch.
void TSimpleZEVSocket::ServeTurn(QIODevice *socket)
{
    int index = FindConnection(socket);
    if (index < 0)
        return;
    std::deque<TRemoteMessage> &queue = FConnections[size_t(index)].Queue;
    const auto end = queue.begin() + qsizetype(std::min<size_t>(queue.size(), MessagesPerTurn));
    std::vector<TRemoteMessage> batch(std::make_move_iterator(queue.begin()), std::make_move_iterator(end));
    queue.erase(queue.begin(), end);
    const size_t taken = Dispatch(socket, batch, TurnMs);

    // What is left waits for the connection's next turn, after the other
    // work of the event loop (the other clients' reads among it).
    index = FindConnection(socket);
    if (index < 0)
        return;
    TConnection &connection = FConnections[size_t(index)];
    // The messages not dealt with go back to the front, ahead of those that came meanwhile. With a
    // batch of five and three taken, the fourth and fifth are next. If the connection has gone,
    // they are dropped with it.
    connection.Queue.insert(connection.Queue.begin(), std::make_move_iterator(batch.begin() + qsizetype(taken)),
                            std::make_move_iterator(batch.end()));
    // Unread bytes also call for a turn, since ServeSocket reads only one part at a time and no
    // further signal need come for them. Another kind of device has only its queue to go by.
    const auto *tcp = qobject_cast<const QTcpSocket *>(socket);
    if (connection.Queue.empty() && (!tcp || tcp->bytesAvailable() == 0))
        return;
    PostTurn(socket);
}

// Asks for one later turn of the connection. TurnPosted keeps it to one at a time, so many
// arrivals do not pile up calls, and ZEVServerClientRead holds back new messages while it is set.
void TSimpleZEVSocket::PostTurn(QIODevice *socket)
{
    const int index = FindConnection(socket);
    if (index < 0 || FConnections[size_t(index)].TurnPosted)
        return;
    FConnections[size_t(index)].TurnPosted = true;
    // Becomes null if the socket is freed before the call runs; FindConnection then gives -1 and
    // the turn ends.
    const QPointer<QIODevice> from(socket);
    // A posted call, not a timer: the program's fixed waits let it run.
    QMetaObject::invokeMethod(
        this,
        [this, from] {
            const int at = FindConnection(from.data());
            if (at < 0)
                return;
            // Cleared before the turn is served, or the turn could not post the next one and what
            // is left would wait for new input.
            FConnections[size_t(at)].TurnPosted = false;
            auto *tcp = qobject_cast<QTcpSocket *>(from.data());
            if (tcp && tcp->parent() == this)
                ServeSocket(tcp);
            else
                ServeTurn(from.data());
        },
        Qt::QueuedConnection);
}

// A connection closed from this side is no longer listed, so its goodbye is not repeated here.
void TSimpleZEVSocket::ZEVServerClientDisconnect(QIODevice *socket)
{
    const int index = FindConnection(socket);
    if (index >= 0)
        CloseConnection(index);
}

// Removes the connection at once, while its socket may live on until the last bytes are out.
// Positions behind it move down by one, so callers look theirs up again or stop using them.
void TSimpleZEVSocket::CloseConnection(int index)
{
    TConnection &connection = FConnections[size_t(index)];
    if (isVisible())
        MemoLine(connection.Address + QStringLiteral(" has disconnected."));
    const QString text = QStringLiteral("%1 has disconneted.").arg(connection.Name);
    ShowStatus(text);
    // Sent before the connection is gone; a peer that closed first never sees it.
    SendTo(text, index);

    // Copied out before the erase, after which the reference above is no longer valid.
    QPointer<QIODevice> socket = FConnections[size_t(index)].Socket;
    FConnections.erase(FConnections.begin() + index);
    if (!socket)
        return;
    // Ends the signals set up in ServerNewConnection; otherwise the coming disconnect would run
    // SocketDisconnected for a connection already removed.
    socket->disconnect(this);
    if (auto *tcp = qobject_cast<QTcpSocket *>(socket.data())) {
        if (tcp->parent() != this)
            return; // not one of the server's
        // No disconnected signal will follow from here, so the socket is released directly.
        if (tcp->state() == QAbstractSocket::UnconnectedState) {
            ReleaseSocket(tcp);
            return;
        }
        // Connected before disconnectFromHost, which can signal at once when nothing waits to be
        // written.
        connect(tcp, &QTcpSocket::disconnected, this, [this, tcp] { ReleaseSocket(tcp); });
        // The socket is the timer's context, so the call lapses if it is freed earlier. An abort
        // also signals disconnected and thus leads to ReleaseSocket.
        QTimer::singleShot(CloseGraceMs, tcp, [tcp] { tcp->abort(); });
        // Closes after the pending bytes are written, so the goodbye can still go out; abort would
        // discard it.
        tcp->disconnectFromHost();
    } else {
        socket->close();
    }
}

int TSimpleZEVSocket::FindConnection(const QObject *socket) const
{
    // An entry whose socket was freed holds a null pointer, and a search for null would wrongly
    // match it.
    if (!socket)
        return -1;
    for (size_t i = 0; i < FConnections.size(); ++i)
        if (FConnections[i].Socket.data() == socket)
            return int(i);
    return -1;
}

QString TSimpleZEVSocket::ConnectionName(int index) const
{
    return index >= 0 && index < ConnectionCount() ? FConnections[size_t(index)].Name : QString();
}

bool TSimpleZEVSocket::IsLoggedIn(int index) const
{
    return index >= 0 && index < ConnectionCount() && FConnections[size_t(index)].LoggedIn;
}

int TSimpleZEVSocket::ConnectionAccessID(int index) const
{
    // An unknown position gives -1, which no account level can be, as AccountAccessID turns a
    // negative level into -1 as well.
    return index >= 0 && index < ConnectionCount() ? FConnections[size_t(index)].AccessID : -1;
}

// --- Login ---

int TSimpleZEVSocket::AccountAccessID(const QString &name)
{
    // An empty or overlong name is turned away before the database is touched, and without a
    // connected database no name is accepted.
    if (name.isEmpty() || name.size() > TRemoteFraming::MaxLoginName || !XLMTables || !XLMTables->Connected())
        return -1;
    TXLTable *users = XLMTables->Users;
    // A filter left on the table could hide the account, and the refresh brings in accounts
    // changed since the table was opened.
    users->SetFiltered(false);
    const bool open = users->Active() ? users->Refresh() : users->Open();
    int access = -1;
    if (open) {
        users->First();
        // The name as the client wrote it, letter case included.
        if (users->Locate(QStringLiteral("UserName"), QVariant(name), false))
            access = users->FieldByName(DBField::User::AccessID).AsInteger();
    }
    XLMTables->ClearTableFilter(users);
    return access < 0 ? -1 : access;
}

// Looks up the account, finds a place if the server is full, and only then marks the connection as
// logged in. A connection already logged in may log in again: it needs no new place and takes over
// the new name and level.
void TSimpleZEVSocket::HandleLogin(int index, const QByteArray &nameBytes)
{
    const QString name = QString::fromUtf8(nameBytes);
    const int access = AccountAccessID(name);
    if (access < 0) {
        // Told, so that a client does not wait for an answer that never comes;
        // the connection stays as it was.
        SendTo(TRemoteFraming::CleanText(name, MaxStatusText) + QStringLiteral(" refused: no account has that name."),
               index);
        return;
    }
    // The socket identifies the connection while places are being cleared. If this one is at
    // position 3 and position 1 is closed, it is at 2 afterwards.
    QIODevice *socket = FConnections[size_t(index)].Socket.data();
    if (!FConnections[size_t(index)].LoggedIn && LoggedInCount() >= MaxConnections) {
        if (!MakeRoomForLogin(socket, name, access)) {
            const QString text = QStringLiteral("%1 refused: all %2 places are taken by accounts of the same or a "
                                                "higher access level; a place silent for %3 s is given up to a "
                                                "new login.")
                                     .arg(name)
                                     .arg(MaxConnections)
                                     .arg(IdleLimitMs() / 1000.0);
            // Sent before the close, since the entry is gone after it.
            SendTo(text, index);
            ShowStatus(text);
            CloseConnection(index);
            return;
        }
        index = FindConnection(socket);
        if (index < 0)
            return;
    }
    TConnection &connection = FConnections[size_t(index)];
    connection.Name = name;
    connection.LoggedIn = true;
    connection.AccessID = access;
    const QString text = name + QStringLiteral(" has connected.");
    SendTo(text, index);
    ShowStatus(text);
}

uint32_t TSimpleZEVSocket::IdleLimitMs() const
{
    // The setting is in seconds: 1.5 gives 1500 ms.
    return uint32_t(std::lround(FSettings->ReadNumber(Setting::ServerIdleLimit) * 1000.0));
}

int TSimpleZEVSocket::LoggedInCount() const
{
    // One marked Closing no longer holds a place, although its entry is still listed.
    return int(std::count_if(FConnections.begin(), FConnections.end(),
                             [](const TConnection &c) { return c.LoggedIn && !c.Closing; }));
}

// Closes one connection to free a place and returns true, or returns false with nothing changed.
// The first pass looks for one past the idle limit; only when there is none does the second look
// for one of a lower level than the new login.
bool TSimpleZEVSocket::MakeRoomForLogin(QIODevice *socket, const QString &name, int access)
{
    // No one keeps a place by holding it silent: past the idle limit the
    // longest idle gives way, whatever its level (ticks wrap).
    const uint32_t now = TClock::Current().TickCount();
    const uint32_t limit = IdleLimitMs();
    int idle = -1;
    for (int i = 0; i < ConnectionCount(); ++i) {
        const TConnection &c = FConnections[size_t(i)];
        // The unsigned difference stays right when the tick count wraps: last active at 4294967000
        // and now at 704 gives 1000 ms. The connection asking for the place is never chosen.
        if (!c.LoggedIn || c.Closing || c.Socket.data() == socket || now - c.LastActive < limit)
            continue;
        if (idle < 0 || now - c.LastActive > now - FConnections[size_t(idle)].LastActive)
            idle = i;
    }
    if (idle >= 0) {
        const QString text = QStringLiteral("%1 disconnected: it sent nothing for %2 s, and its place went to %3.")
                                 .arg(FConnections[size_t(idle)].Name)
                                 .arg(limit / 1000.0)
                                 .arg(name);
        SendTo(text, idle);
        CloseConnection(idle);
        return true;
    }

    int victim = -1;
    for (int i = 0; i < ConnectionCount(); ++i) {
        const TConnection &c = FConnections[size_t(i)];
        // Equal levels are passed over, so a login cannot push out one of its own rank. For a
        // login of level 3 against levels 2, 1 and 1, the choice falls on the level 1 connection
        // that has been idle longer.
        if (!c.LoggedIn || c.Closing || c.Socket.data() == socket || c.AccessID >= access)
            continue;
        if (victim < 0)
            victim = i;
        const TConnection &v = FConnections[size_t(victim)];
        // The lowest level first, then the one idle the longest.
        if (c.AccessID < v.AccessID || (c.AccessID == v.AccessID && now - c.LastActive > now - v.LastActive))
            victim = i;
    }
    if (victim < 0)
        return false;
    const QString text = QStringLiteral("%1 disconnected: its place went to %2, an account of a higher access level.")
                             .arg(FConnections[size_t(victim)].Name, name);
    // Sent first so that the client learns why; CloseConnection then adds its usual goodbye.
    SendTo(text, victim);
    CloseConnection(victim);
    return true;
}

QString TSimpleZEVSocket::GetTarget(const QByteArray &message)
{
    return QString::fromUtf8(TRemoteFraming::GetTarget(message));
}

QString TSimpleZEVSocket::GetCommand(const QByteArray &message)
{
    return QString::fromUtf8(TRemoteFraming::GetCommand(message));
}

QString TSimpleZEVSocket::GetArgument(const QByteArray &message)
{
    return QString::fromUtf8(TRemoteFraming::GetArgument(message));
}

// --- Sending ---

void TSimpleZEVSocket::Write(TConnection &connection, const QByteArray &bytes)
{
    // The device may have been freed while its entry is still listed. Text for it, or for a
    // connection being closed, is dropped without a word to the caller.
    QIODevice *socket = connection.Socket.data();
    if (!socket || connection.Closing)
        return;
    if (auto *tcp = qobject_cast<QTcpSocket *>(socket)) {
        if (tcp->state() != QAbstractSocket::ConnectedState)
            return;
        tcp->write(bytes);
        // A burst goes on to the system's buffers; what still piles up then
        // is a client that does not read what it is sent: let it go.
        if (tcp->bytesToWrite() > MaxPendingOutput)
            tcp->flush();
        if (tcp->bytesToWrite() > MaxPendingOutput) {
            // Marked at once, so nothing more is written to it and its place counts as free. The
            // abort itself is queued because its disconnected signal leads to the entry being
            // erased, while a caller such as SendToAllClients may still be going through the list.
            connection.Closing = true;
            QMetaObject::invokeMethod(tcp, &QTcpSocket::abort, Qt::QueuedConnection);
        }
        return;
    }
    if (socket->isWritable())
        socket->write(bytes);
}

// Does nothing for a position out of range or while the server is not serving, so callers need not
// check first. The sent list is kept only while the window is visible.
void TSimpleZEVSocket::SendTo(const QByteArray &text, int index)
{
    if (!IsServing() || index < 0 || index >= ConnectionCount())
        return;
    Write(FConnections[size_t(index)], text);
    if (isVisible())
        AddToList(ServerSent, QString::fromUtf8(text));
}

void TSimpleZEVSocket::SendTo(const QString &text, int index)
{
    SendTo(text.toUtf8(), index);
}

// One message for each file: run1.dat is sent as "<Optics,New Data File,run1.dat>".
void TSimpleZEVSocket::SendNewDataFiles(const QStringList &files)
{
    for (const QString &file : files)
        SendToAllClients(QStringLiteral("<Optics,New Data File,") + file + QLatin1Char('>'));
}

void TSimpleZEVSocket::SendToAllClients(const QString &text)
{
    if (!IsServing())
        return;
    // Converted once for all clients. Connections without a login are passed over below and get no
    // notices.
    const QByteArray bytes = text.toUtf8();
    for (TConnection &connection : FConnections) {
        if (!connection.LoggedIn)
            continue;
        Write(connection, bytes);
        // A notice goes out at once, not when the loop next runs: the caller
        // may be about to block (a scan, a stepper wait).
        if (auto *tcp = qobject_cast<QTcpSocket *>(connection.Socket.data()); tcp && !connection.Closing)
            tcp->flush();
    }
}

void TSimpleZEVSocket::SendReply(QIODevice *socket, const QByteArray &target, const QByteArray &command,
                                 const QByteArray &value)
{
    // A reply goes by the device, not by a position kept from before: other connections may have
    // closed while the message was worked on. With the sender gone, the reply is dropped.
    const int index = FindConnection(socket);
    if (index < 0)
        return;
    QByteArray text;
    // The 4 stands for the two brackets and two commas: "<Optics,Scan,1>" is 6 + 4 + 1 + 4 = 15
    // bytes.
    text.reserve(target.size() + command.size() + value.size() + 4);
    text += '<';
    text += target;
    text += ',';
    text += command;
    text += ',';
    text += value;
    text += '>';
    SendTo(text, index);
}

void TSimpleZEVSocket::SendReply(QIODevice *socket, const QString &target, const QString &command,
                                 const QString &value)
{
    SendReply(socket, target.toUtf8(), command.toUtf8(), value.toUtf8());
}

// --- Test client ---

void TSimpleZEVSocket::ConnectButtonClick()
{
    // Drops an earlier connection first. connectToHost returns before the connection is made, so
    // the buttons change over at the attempt, and Disconnect also ends one that has not succeeded.
    ZEVClient->abort();
    ZEVClient->connectToHost(ClientAddress->text().trimmed(), PortNumber(ClientPort->text()));
    ConnectButton->setEnabled(false);
    ClientAddress->setEnabled(false);
    ClientPort->setEnabled(false);
    DisconnectButton->setEnabled(true);
}

void TSimpleZEVSocket::DisconnectButtonClick()
{
    // Cuts the connection without waiting, and what is still unsent is lost.
    ZEVClient->abort();
    ConnectButton->setEnabled(true);
    ClientAddress->setEnabled(true);
    ClientPort->setEnabled(true);
    DisconnectButton->setEnabled(false);
}

void TSimpleZEVSocket::ZEVClientConnect()
{
    // The note is made only once the connection stands, not at the attempt.
    if (Notes)
        Notes->AddNote(QStringLiteral("ZEV Connected to ") + ClientAddress->text() + QStringLiteral(" Port ")
                           + ClientPort->text(),
                       TNotes::GeneralNote);
}

void TSimpleZEVSocket::ZEVClientRead()
{
    // What arrives is only listed, in whatever pieces it comes; the test client does not split it
    // into messages.
    AddToList(ClientReceived, QString::fromUtf8(ZEVClient->readAll()));
}

void TSimpleZEVSocket::ZEVClientError()
{
    // Suppressed: the buttons stay as they are.
}

// --- Lists, memo and menus ---

void TSimpleZEVSocket::AddToList(QStringList &list, const QString &text)
{
    // The text is cleaned and shortened before it is kept, so neither one long entry nor many
    // entries can fill the memory. The oldest entries go first.
    list.append(TRemoteFraming::CleanText(text, MaxListText));
    while (list.size() > MaxListEntries)
        list.removeFirst();
}

void TSimpleZEVSocket::MemoLine(const QString &line)
{
    LogMemo->appendPlainText(line);
}

void TSimpleZEVSocket::SetStatusLine(TXLStatusBar *line)
{
    FStatusLine = line;
}

void TSimpleZEVSocket::ShowStatus(const QString &text)
{
    // Names in these texts may come from a client.
    if (FStatusLine)
        FStatusLine->SetText(TRemoteFraming::CleanText(text, MaxStatusText));
}

void TSimpleZEVSocket::ShowList(const QStringList &list, const QString &caption)
{
    // The caption changes in either case, but the memo is filled only while the window is visible.
    // It shows the list as it stands now; later entries appear when the list is chosen again.
    MemoTxt->setText(caption);
    if (isVisible())
        LogMemo->setPlainText(list.join(QLatin1Char('\n')));
}

void TSimpleZEVSocket::SpeedButton2Click()
{
    ServerReceived.clear();
    ServerSent.clear();
    ClientSent.clear();
    ClientReceived.clear();
}

void TSimpleZEVSocket::Exit1Click()
{
}

void TSimpleZEVSocket::Connectionstoserver1Click()
{
    QStringList names;
    // Shows connections that have not logged in too, under their address. The names are cleaned
    // because a client chose them.
    for (const TConnection &connection : FConnections)
        names << TRemoteFraming::CleanText(connection.Name, MaxListText);
    ShowList(names, QStringLiteral("Connection to the server"));
}

void TSimpleZEVSocket::ServerMessagessent1Click()
{
    ShowList(ServerSent, QStringLiteral("Server: Messages sent"));
}

void TSimpleZEVSocket::ServerMessagesreceived1Click()
{
    ShowList(ServerReceived, QStringLiteral("Server: Messages received"));
}

void TSimpleZEVSocket::ClientMessagessent1Click()
{
    ShowList(ClientSent, QStringLiteral("Client: Messages sent"));
}

void TSimpleZEVSocket::ClientMessagesreceived1Click()
{
    ShowList(ClientReceived, QStringLiteral("Client: Messages received"));
}

void TSimpleZEVSocket::Saveserveraddress1Click()
{
    // Stored as typed, without a check; a bad address is reported when the server is started.
    // FormCreate reads the value back for the next window.
    FSettings->WriteText(Setting::ServerSocketAddress, ServerAddress->text());
}

void TSimpleZEVSocket::Saveserverport1Click()
{
    FSettings->WriteText(Setting::ServerSocketPort, ServerPort->text());
}

void TSimpleZEVSocket::Saveserversettings1Click()
{
    Saveserveraddress1Click();
    Saveserverport1Click();
}

void TSimpleZEVSocket::Saveclientaddress1Click()
{
    FSettings->WriteText(Setting::ClientSocketAddress, ClientAddress->text());
}

void TSimpleZEVSocket::Saveclientport1Click()
{
    // Also stored unchecked: PortNumber judges the text when a connection is made.
    FSettings->WriteText(Setting::ClientSocketPort, ClientPort->text());
}

void TSimpleZEVSocket::Saveclientsettings1Click()
{
    Saveclientaddress1Click();
    Saveclientport1Click();
}
