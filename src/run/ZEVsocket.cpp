#include "run/ZEVsocket.h"

#include "core/Clock.h"
#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Notices.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "core/Utility.h"
#include "core/XLStatusBar.h"
#include "core/XLUser.h"
#include "instrument/Fxldata.h"
#include "instrument/Machine.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TSimpleZEVSocket *SimpleZEVSocket = nullptr;

namespace {

const QString ZEVTarget = QStringLiteral("ZEV");
const QString MachineTarget = QStringLiteral("Machine");
const QString ExperimentTarget = QStringLiteral("Experiment");
const QString OpticsTarget = QStringLiteral("Optics");

const QByteArray TrueText("True");
const QByteArray FalseText("False");

// A peer that lets its closing hang is cut off after this long.
constexpr int CloseGraceMs = 5000;

// Commands of all four targets, looked up once per message.
enum TCommand {
    // ZEV
    ZevGetCommandList, ZevGetSystems, ZevGetZEVVersion, ZevGetDBVersion, ZevGetOperatingMode,
    ZevGetConnectionList, ZevWriteStatusBar, ZevGetZEVStatus,
    // Machine
    MacGetCommandList, MacGetActualTemperature, MacGetDesiredTemperature, MacSetDesiredTemperature,
    MacGetActualRotorSpeed, MacGetDesiredRotorSpeed, MacSetDesiredRotorSpeed, MacGetVacuumStatus,
    MacGetMachineStatus, MacGetOmegaSquared, MacGetRunTime, MacGetRunTimeString, MacIsTemperatureStable,
    MacIsStableState, MacIsRotorSpinning, MacIsRotorStopping, MacIsMachineStarted, MacIsXLAConnected,
    // Experiment
    ExpGetCommandList, ExpShowSetup, ExpGetSetupName, ExpGetSetupID, ExpShowMethod, ExpGetMethodName,
    ExpGetExperimentID, ExpGetExperimentName, ExpStartResume, ExpStopPause, ExpGetLogin, ExpSetLogin,
    ExpGetNumberOfSteps, ExpGetStepNumber, ExpGetMethodRpm, ExpGetMethodRpmStep, ExpGetMethodTemp,
    ExpGetMethodTempStep, ExpGetMethodDelay, ExpGetMethodDelayStep, ExpGetMethodInterval,
    ExpGetMethodIntervalStep, ExpGetMethodRepeats, ExpGetMethodRepeatsStep, ExpGetDataPath,
    ExpAddExperimentalNote, ExpIsExperimentStarted, ExpIsProtocolStarted, ExpIsExperimentPaused,
    ExpIsExperimentDone, ExpGetMethodID,
    // Optics
    OptGetCommandList, OptGetAvailableOptics
};

struct TCommandName
{
    const char *Name;
    TCommand Command;
};

// Each target's commands in the order of its command list.
const TCommandName ZEVNames[] = {
    {"Get Command List", ZevGetCommandList}, {"Get Systems", ZevGetSystems},
    {"Get ZEV Version", ZevGetZEVVersion}, {"Get DB Version", ZevGetDBVersion},
    {"Get Operating Mode", ZevGetOperatingMode}, {"Get Connection List", ZevGetConnectionList},
    {"Write Status Bar", ZevWriteStatusBar}, {"Get ZEV Status", ZevGetZEVStatus}};

const TCommandName MachineNames[] = {
    {"Get Command List", MacGetCommandList}, {"Get Actual Temperature", MacGetActualTemperature},
    {"Get Desired Temperature", MacGetDesiredTemperature}, {"Set Desired Temperature", MacSetDesiredTemperature},
    {"Get Actual Rotor Speed", MacGetActualRotorSpeed}, {"Get Desired Rotor Speed", MacGetDesiredRotorSpeed},
    {"Set Desired Rotor Speed", MacSetDesiredRotorSpeed}, {"Get Vacuum Status", MacGetVacuumStatus},
    {"Get Machine Status", MacGetMachineStatus}, {"Get Omega Squared", MacGetOmegaSquared},
    {"Get Run Time", MacGetRunTime}, {"Get Run Time String", MacGetRunTimeString},
    {"Is Temperature Stable", MacIsTemperatureStable}, {"Is Stable State", MacIsStableState},
    {"Is Rotor Spinning", MacIsRotorSpinning}, {"Is Rotor Stopping", MacIsRotorStopping},
    {"Is Machine Started", MacIsMachineStarted}, {"Is XLA Connected", MacIsXLAConnected}};

const TCommandName ExperimentNames[] = {
    {"Get Command List", ExpGetCommandList}, {"Show Setup", ExpShowSetup}, {"Get Setup Name", ExpGetSetupName},
    {"Get Setup ID", ExpGetSetupID}, {"Show Method", ExpShowMethod}, {"Get Method Name", ExpGetMethodName},
    {"Get Experiment ID", ExpGetExperimentID}, {"Get Experiment Name", ExpGetExperimentName},
    {"Start/Resume", ExpStartResume}, {"Stop/Pause", ExpStopPause}, {"Get Login", ExpGetLogin},
    {"Set Login", ExpSetLogin}, {"Get Number Of Steps", ExpGetNumberOfSteps}, {"Get Step Number", ExpGetStepNumber},
    {"Get Method Rpm", ExpGetMethodRpm}, {"Get Method Rpm Step", ExpGetMethodRpmStep},
    {"Get Method Temp", ExpGetMethodTemp}, {"Get Method Temp Step", ExpGetMethodTempStep},
    {"Get Method Delay", ExpGetMethodDelay}, {"Get Method Delay Step", ExpGetMethodDelayStep},
    {"Get Method Interval", ExpGetMethodInterval}, {"Get Method Interval Step", ExpGetMethodIntervalStep},
    {"Get Method Repeats", ExpGetMethodRepeats}, {"Get Method Repeats Step", ExpGetMethodRepeatsStep},
    {"Get Data Path", ExpGetDataPath}, {"Add Experimental Note", ExpAddExperimentalNote},
    {"Is Experiment Started", ExpIsExperimentStarted}, {"Is Protocol Started", ExpIsProtocolStarted},
    {"Is Experiment Paused", ExpIsExperimentPaused}, {"Is Experiment Done", ExpIsExperimentDone}};

const TCommandName OpticsNames[] = {{"Get Command List", OptGetCommandList},
                                    {"Get Available Optics", OptGetAvailableOptics}};

template <size_t N>
QStringList NameList(const TCommandName (&names)[N])
{
    QStringList list;
    for (const TCommandName &n : names)
        list << QString::fromLatin1(n.Name);
    return list;
}

template <size_t N>
QHash<QByteArray, TCommand> NameTable(const TCommandName (&names)[N])
{
    QHash<QByteArray, TCommand> table;
    for (const TCommandName &n : names)
        table.insert(QByteArray(n.Name), n.Command);
    return table;
}

const QHash<QByteArray, TCommand> &ZEVTable()
{
    static const QHash<QByteArray, TCommand> table = NameTable(ZEVNames);
    return table;
}

const QHash<QByteArray, TCommand> &MachineTable()
{
    static const QHash<QByteArray, TCommand> table = NameTable(MachineNames);
    return table;
}

const QHash<QByteArray, TCommand> &ExperimentTable()
{
    static const QHash<QByteArray, TCommand> table = [] {
        QHash<QByteArray, TCommand> t = NameTable(ExperimentNames);
        // Answered although the command list does not name it.
        t.insert(QByteArray("Get Method ID"), ExpGetMethodID);
        return t;
    }();
    return table;
}

const QHash<QByteArray, TCommand> &OpticsTable()
{
    static const QHash<QByteArray, TCommand> table = NameTable(OpticsNames);
    return table;
}

bool Lookup(const QHash<QByteArray, TCommand> &table, const QByteArray &command, TCommand &found)
{
    const auto it = table.constFind(command);
    if (it == table.constEnd())
        return false;
    found = it.value();
    return true;
}

QByteArray Number(qint64 value)
{
    return QByteArray::number(value);
}

QByteArray Text(const QString &value)
{
    return value.toUtf8();
}

// A step index from a client: the argument as a whole number, 0 when it is none.
int StepIndex(const QByteArray &argument)
{
    bool ok = false;
    const int index = argument.toInt(&ok);
    return ok ? index : 0;
}

// At least seven digits, to the nearest whole second.
QByteArray SevenDigits(double seconds)
{
    const qint64 n = qRound64(seconds);
    const QByteArray digits = QByteArray::number(n < 0 ? -n : n).rightJustified(7, '0');
    return n < 0 ? "-" + digits : digits;
}

// The peer's address as a plain IPv4 text when it is one.
QString AddressText(const QHostAddress &address)
{
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : address.toString();
}

}

TSimpleZEVSocket::TSimpleZEVSocket(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("SimpleZEVSocket"));
    setWindowTitle(QStringLiteral("Simple ZEV Socket"));
    FormCreate();
}

TSimpleZEVSocket::~TSimpleZEVSocket()
{
    // The server goes inactive and every client is closed; sockets still
    // closing are freed with the window and tell it nothing more.
    StopButtonClick();
    for (QTcpSocket *socket : findChildren<QTcpSocket *>())
        socket->disconnect(this);
    if (TheUtility && TheUtility->parent() == this)
        TheUtility = nullptr;
    if (SimpleZEVSocket == this)
        SimpleZEVSocket = nullptr;
}

void TSimpleZEVSocket::FormCreate()
{
    if (!RegFrm)
        RegFrm = new TRegFrm(this);
    if (!TheUtility)
        TheUtility = new Utility(this);
    // Notices to the clients come to the window (unless something else listens).
    if (!Notices::ClientHook)
        Notices::ClientHook = [](const QString &text) {
            if (SimpleZEVSocket)
                SimpleZEVSocket->SendToAllClients(text);
        };

    FLoginTimer = new QTimer(this);
    FLoginTimer->setObjectName(QStringLiteral("LoginTimer"));
    FLoginTimer->setInterval(1000);
    connect(FLoginTimer, &QTimer::timeout, this, &TSimpleZEVSocket::LoginTimerTimer);

    TargetList = QStringList{ZEVTarget, MachineTarget, ExperimentTarget, OpticsTarget};
    ZEVCommands = NameList(ZEVNames);
    MachineCommands = NameList(MachineNames);
    ExperimentCommands = NameList(ExperimentNames);
    OpticsCommands = NameList(OpticsNames);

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
    ZEVClient->setReadBufferSize(MaxPendingInput);
    connect(ZEVClient, &QTcpSocket::connected, this, &TSimpleZEVSocket::ZEVClientConnect);
    connect(ZEVClient, &QTcpSocket::readyRead, this, &TSimpleZEVSocket::ZEVClientRead);
    connect(ZEVClient, &QTcpSocket::errorOccurred, this, &TSimpleZEVSocket::ZEVClientError);

    ServerAddress->setText(RegFrm->GetServerSocketAddress());
    ServerPort->setText(RegFrm->GetServerSocketPort());
    ClientAddress->setText(RegFrm->GetClientSocketAddress());
    ClientPort->setText(RegFrm->GetClientSocketPort());
}

// --- Start and stop ---

quint16 TSimpleZEVSocket::PortNumber(const QString &text)
{
    // A whole number that is no port would wrap: such a text counts as none.
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok && port >= 0 && port <= 65535 ? quint16(port) : quint16(10000);
}

void TSimpleZEVSocket::StartButtonClick()
{
    const quint16 port = PortNumber(ServerPort->text());
    setWindowTitle(QStringLiteral("ZEV Server- ") + QString::number(port));

    // Only the configured address is listened on (this machine alone by default).
    const QString addressText = ServerAddress->text().trimmed();
    QHostAddress address;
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

bool TSimpleZEVSocket::IsServing() const
{
    return ZEVServer->isListening() && !FConnections.empty();
}

quint16 TSimpleZEVSocket::ListeningPort() const
{
    return ZEVServer->isListening() ? ZEVServer->serverPort() : quint16(0);
}

// --- Connections ---

void TSimpleZEVSocket::ServerNewConnection()
{
    while (QTcpSocket *socket = ZEVServer->nextPendingConnection()) {
        socket->setParent(this);
        // A full list makes room by closing its oldest connection that has not
        // logged in, so that silent ones never keep out a client that would;
        // only logged-in connections hold their places.
        if (int(FConnections.size()) >= MaxConnections) {
            const auto unlogged = std::find_if(FConnections.begin(), FConnections.end(),
                                               [](const TConnection &c) { return !c.LoggedIn; });
            if (unlogged == FConnections.end()) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            CloseConnection(int(unlogged - FConnections.begin()));
        }
        socket->setReadBufferSize(MaxPendingInput);
        connect(socket, &QTcpSocket::readyRead, this, &TSimpleZEVSocket::SocketReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, &TSimpleZEVSocket::SocketDisconnected);
        ZEVServerClientConnect(socket, AddressText(socket->peerAddress()));
    }
}

void TSimpleZEVSocket::SocketReadyRead()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        return;
    FReading.push_back(socket);
    // Everything that has arrived (the read buffer bounds it), and again for
    // what came while a press ran its dialogs: the socket does not signal
    // that data a second time. The socket lives until this read is over.
    while (socket->bytesAvailable() > 0) {
        const QByteArray text = socket->readAll();
        ZEVServerClientRead(socket, text);
    }
    FReading.erase(std::find(FReading.begin(), FReading.end(), socket));
    const auto doomed = std::find(FReleaseAfterRead.begin(), FReleaseAfterRead.end(), socket);
    if (doomed != FReleaseAfterRead.end() && std::find(FReading.begin(), FReading.end(), socket) == FReading.end()) {
        FReleaseAfterRead.erase(doomed);
        socket->deleteLater();
    }
}

void TSimpleZEVSocket::SocketDisconnected()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        return;
    ZEVServerClientDisconnect(socket);
    ReleaseSocket(socket);
}

void TSimpleZEVSocket::ReleaseSocket(QTcpSocket *socket)
{
    socket->disconnect(this);
    if (std::find(FReading.begin(), FReading.end(), socket) == FReading.end()) {
        socket->deleteLater();
        return;
    }
    // Freed at the end of its read (SocketReadyRead), which still uses it.
    if (std::find(FReleaseAfterRead.begin(), FReleaseAfterRead.end(), socket) == FReleaseAfterRead.end())
        FReleaseAfterRead.push_back(socket);
}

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
    FConnections.push_back(std::move(connection));
    if (!FLoginTimer->isActive())
        FLoginTimer->start();
}

void TSimpleZEVSocket::LoginTimerTimer()
{
    const uint32_t now = TClock::Current().TickCount();
    bool waiting = false;
    for (int i = ConnectionCount() - 1; i >= 0; --i) {
        const TConnection &connection = FConnections[size_t(i)];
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

void TSimpleZEVSocket::ZEVServerClientRead(QIODevice *socket, QByteArrayView text)
{
    int index = FindConnection(socket);
    if (index < 0)
        return;
    if (isVisible())
        AddToList(ServerReceived, QString::fromUtf8(text.first(qMin<qsizetype>(text.size(), MaxListText * 4))));

    TRemoteFraming::TRead read;
    FConnections[size_t(index)].Framing.FeedInto(text, read);
    if (read.HasLogin)
        HandleLogin(index, read.LoginName);
    if (!FConnections[size_t(index)].LoggedIn || read.Messages.empty())
        return;
    Dispatch(socket, read.Messages);
}

void TSimpleZEVSocket::ZEVServerClientDisconnect(QIODevice *socket)
{
    const int index = FindConnection(socket);
    if (index >= 0)
        CloseConnection(index);
}

void TSimpleZEVSocket::CloseConnection(int index)
{
    TConnection &connection = FConnections[size_t(index)];
    if (isVisible())
        MemoLine(connection.Address + QStringLiteral(" has disconnected."));
    const QString text = QStringLiteral("%1 has disconneted.").arg(connection.Name);
    ShowStatus(text);
    // Sent before the connection is gone; a peer that closed first never sees it.
    SendTo(text, index);

    QPointer<QIODevice> socket = FConnections[size_t(index)].Socket;
    FConnections.erase(FConnections.begin() + index);
    if (!socket)
        return;
    socket->disconnect(this);
    if (auto *tcp = qobject_cast<QTcpSocket *>(socket.data())) {
        if (tcp->parent() != this)
            return; // not one of the server's
        if (tcp->state() == QAbstractSocket::UnconnectedState) {
            ReleaseSocket(tcp);
            return;
        }
        connect(tcp, &QTcpSocket::disconnected, this, [this, tcp] { ReleaseSocket(tcp); });
        QTimer::singleShot(CloseGraceMs, tcp, [tcp] { tcp->abort(); });
        tcp->disconnectFromHost();
    } else {
        socket->close();
    }
}

int TSimpleZEVSocket::FindConnection(const QObject *socket) const
{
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
    return index >= 0 && index < ConnectionCount() ? FConnections[size_t(index)].AccessID : -1;
}

// --- Login and dispatch ---

int TSimpleZEVSocket::AccountAccessID(const QString &name)
{
    if (name.isEmpty() || name.size() > TRemoteFraming::MaxLoginName || !XLMTables || !XLMTables->Connected())
        return -1;
    TXLTable *users = XLMTables->Users;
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

void TSimpleZEVSocket::HandleLogin(int index, const QByteArray &nameBytes)
{
    const QString name = QString::fromUtf8(nameBytes);
    const int access = AccountAccessID(name);
    if (access < 0)
        return;
    TConnection &connection = FConnections[size_t(index)];
    connection.Name = name;
    connection.LoggedIn = true;
    connection.AccessID = access;
    const QString text = name + QStringLiteral(" has connected.");
    SendTo(text, index);
    ShowStatus(text);
}

void TSimpleZEVSocket::Dispatch(QIODevice *socket, const std::vector<TRemoteMessage> &batch)
{
    static const QByteArray zev = ZEVTarget.toLatin1();
    static const QByteArray machine = MachineTarget.toLatin1();
    static const QByteArray experiment = ExperimentTarget.toLatin1();
    static const QByteArray optics = OpticsTarget.toLatin1();
    for (const TRemoteMessage &message : batch) {
        // A press may have run dialogs during which this connection went away.
        if (FindConnection(socket) < 0)
            return;
        if (message.Target == zev)
            HandleZEV(socket, message);
        else if (message.Target == machine)
            HandleMachine(socket, message);
        else if (message.Target == experiment)
            HandleExperiment(socket, message);
        else if (message.Target == optics)
            HandleOptics(socket, message);
    }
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
            connection.Closing = true;
            QMetaObject::invokeMethod(tcp, &QTcpSocket::abort, Qt::QueuedConnection);
        }
        return;
    }
    if (socket->isWritable())
        socket->write(bytes);
}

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

void TSimpleZEVSocket::SendToAllClients(const QString &text)
{
    if (!IsServing())
        return;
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
    const int index = FindConnection(socket);
    if (index < 0)
        return;
    QByteArray text;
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

void TSimpleZEVSocket::SendBool(QIODevice *socket, const TRemoteMessage &message, bool value)
{
    SendReply(socket, message.Target, message.Command, value ? TrueText : FalseText);
}

void TSimpleZEVSocket::SendList(QIODevice *socket, const QString &target, const QStringList &entries)
{
    const int index = FindConnection(socket);
    if (index < 0)
        return;
    for (const QString &entry : entries)
        SendTo(QStringLiteral("<%1, %2>").arg(target, entry), index);
}

void TSimpleZEVSocket::SendCommandList(QIODevice *socket, const QString &target)
{
    if (target == ZEVTarget)
        SendList(socket, target, ZEVCommands);
    else if (target == MachineTarget)
        SendList(socket, target, MachineCommands);
    else if (target == ExperimentTarget)
        SendList(socket, target, ExperimentCommands);
    else if (target == OpticsTarget)
        SendList(socket, target, OpticsCommands);
}

void TSimpleZEVSocket::SendSystems(QIODevice *socket, const QString &target)
{
    SendList(socket, target, TargetList);
}

void TSimpleZEVSocket::SendConnectionList(QIODevice *socket, const QString &target)
{
    QStringList names;
    for (const TConnection &connection : FConnections)
        names << connection.Name;
    SendList(socket, target, names);
}

// --- Press commands ---

void TSimpleZEVSocket::Press(QIODevice *socket, const TRemoteMessage &message, TRemoteControls::TControl control)
{
    const int index = FindConnection(socket);
    if (index < 0)
        return;
    const int access = FConnections[size_t(index)].AccessID;
    const bool enabled = FControls && !FPressing && FControls->IsControlEnabled(control, access);
    SendBool(socket, message, enabled);
    if (!enabled)
        return;
    // The answer goes out before the handler opens its dialogs.
    if (auto *tcp = qobject_cast<QTcpSocket *>(socket))
        tcp->flush();
    FPressing = true;
    FControls->PressControl(control, this);
    FPressing = false;
}

// --- Target handlers ---

void TSimpleZEVSocket::HandleZEV(QIODevice *socket, const TRemoteMessage &message)
{
    TCommand command;
    if (!Lookup(ZEVTable(), message.Command, command))
        return;
    switch (command) {
    case ZevGetCommandList:
        SendCommandList(socket, ZEVTarget);
        break;
    case ZevGetSystems:
        SendSystems(socket, ZEVTarget);
        break;
    case ZevGetZEVVersion:
        SendReply(socket, message.Target, message.Command, Utility::GetProductVersion().toUtf8());
        break;
    case ZevGetDBVersion: {
        QString version;
        if (XLMTables && XLMTables->Connected()) {
            if (XLMTables->LocateTableEntry(XLMTables->Versions, QStringLiteral("VersionID"), 10))
                version = XLMTables->Versions->FieldByName(DBField::Versions::Version).AsString();
            XLMTables->ClearTableFilter(XLMTables->Versions);
        }
        SendReply(socket, message.Target, message.Command, version.toUtf8());
        break;
    }
    case ZevGetOperatingMode:
        // "Tesk" is what clients have always been answered outside testing mode.
        SendReply(socket, message.Target, message.Command,
                  QByteArray(Options && Options->Testing ? "Testing" : "Tesk"));
        break;
    case ZevGetConnectionList:
        SendConnectionList(socket, ZEVTarget);
        break;
    case ZevWriteStatusBar:
        if (XLStatusBar)
            XLStatusBar->SetText(TRemoteFraming::CleanText(QString::fromUtf8(message.Argument), MaxStatusText));
        break;
    case ZevGetZEVStatus: {
        const QString banner = FControls ? FControls->RunBannerText() : QString();
        SendReply(socket, message.Target, message.Command, banner.isEmpty() ? QByteArray(" ") : banner.toUtf8());
        break;
    }
    default:
        break;
    }
}

void TSimpleZEVSocket::HandleMachine(QIODevice *socket, const TRemoteMessage &message)
{
    TCommand command;
    if (!Lookup(MachineTable(), message.Command, command))
        return;
    const auto reply = [&](const QByteArray &value) { SendReply(socket, message.Target, message.Command, value); };
    switch (command) {
    case MacGetCommandList:
        SendCommandList(socket, MachineTarget);
        return;
    case MacSetDesiredTemperature:
        Press(socket, message, TRemoteControls::TBtn);
        return;
    case MacSetDesiredRotorSpeed:
        Press(socket, message, TRemoteControls::RpmBtn);
        return;
    case MacIsStableState: {
        bool ok = false;
        const int rpm = message.Argument.toInt(&ok);
        if (!ok || rpm == -1)
            return;
        SendBool(socket, message, FControls && FControls->IsAtSpeed(rpm));
        return;
    }
    default:
        break;
    }

    // The rest read the drive model, which exists once the start-up has made it.
    if (!Machine)
        return;
    switch (command) {
    case MacGetActualTemperature:
        reply(Text(Machine->GetActualTemperatureText()));
        break;
    case MacGetDesiredTemperature:
        reply(Text(Machine->RequestedTemperature));
        break;
    case MacGetActualRotorSpeed:
        reply(Text(Machine->Actual->GetSpeed()));
        break;
    case MacGetDesiredRotorSpeed:
        reply(Text(Machine->RequestedSpeed));
        break;
    case MacGetVacuumStatus:
        reply(Text(Machine->VacuumText));
        break;
    case MacGetMachineStatus:
        reply(Text(Machine->StateText()));
        break;
    case MacGetOmegaSquared:
        reply(Text(Machine->Actual->FormatOmega2T()));
        break;
    case MacGetRunTime:
        reply(SevenDigits(double(Utility::GetSeconds()) - Machine->SpeedRequestTime));
        break;
    case MacGetRunTimeString:
        reply(Text(Machine->Actual->FormatRunTime()));
        break;
    case MacIsTemperatureStable:
        // The run's tolerance test on the last reading: asking records nothing.
        SendBool(socket, message, Machine->TemperatureSystem->InSpec(Experiment && Experiment->ProtocolStarted));
        break;
    case MacIsRotorSpinning:
        SendBool(socket, message, Machine->bRotorSpinning);
        break;
    case MacIsRotorStopping:
        SendBool(socket, message, Machine->bStopping);
        break;
    case MacIsMachineStarted:
        SendBool(socket, message, Machine->bMachineStarted);
        break;
    case MacIsXLAConnected:
        // A link fallen silent is not connected, whatever was received before.
        SendBool(socket, message, Machine->Connected());
        break;
    default:
        break;
    }
}

void TSimpleZEVSocket::HandleExperiment(QIODevice *socket, const TRemoteMessage &message)
{
    TCommand command;
    if (!Lookup(ExperimentTable(), message.Command, command))
        return;
    const auto reply = [&](const QByteArray &value) { SendReply(socket, message.Target, message.Command, value); };
    // The step-indexed reads: no answer for a negative index.
    const auto stepReply = [&](int (TSteps::*get)(int32_t) const) {
        const int index = StepIndex(message.Argument);
        if (Steps && index >= 0)
            reply(Number((Steps->*get)(index)));
    };
    switch (command) {
    case ExpGetCommandList:
        SendCommandList(socket, ExperimentTarget);
        break;
    case ExpShowSetup:
        Press(socket, message, TRemoteControls::RtrBtn);
        break;
    case ExpShowMethod:
        Press(socket, message, TRemoteControls::MetBtn);
        break;
    case ExpStartResume:
        Press(socket, message, TRemoteControls::StartBtn);
        break;
    case ExpStopPause:
        Press(socket, message, TRemoteControls::StopBtn);
        break;
    case ExpSetLogin:
        Press(socket, message, TRemoteControls::Login1);
        break;
    case ExpGetSetupName:
        if (TheRotorData)
            reply(Text(TheRotorData->Description));
        break;
    case ExpGetSetupID:
        if (TheRotorData)
            reply(Number(TheRotorData->GetSetupID()));
        break;
    case ExpGetMethodName:
        if (XLMethod)
            reply(Text(XLMethod->MethodName));
        break;
    case ExpGetMethodID:
        if (XLMethod)
            reply(Number(XLMethod->MethodID));
        break;
    case ExpGetExperimentID:
        if (Experiment)
            reply(Number(Experiment->GetExperimentID()));
        break;
    case ExpGetExperimentName:
        if (Experiment)
            reply(Text(Experiment->GetName()));
        break;
    case ExpGetLogin:
        if (Experiment && XLUser)
            reply(Text(XLUser->GetUserName(Experiment->GetUserID())));
        break;
    case ExpGetNumberOfSteps:
        if (Steps)
            reply(Number(Steps->Count));
        break;
    case ExpGetStepNumber:
        if (Steps)
            reply(Number(Steps->Current));
        break;
    case ExpGetMethodRpm:
        // Unlike the "... Step" reads, any index is answered here.
        if (Steps)
            reply(Number(message.Argument.isEmpty() ? Steps->CurrentRotorSpeed()
                                                    : Steps->GetRotorSpeed(StepIndex(message.Argument))));
        break;
    case ExpGetMethodRpmStep:
        stepReply(&TSteps::GetRotorSpeed);
        break;
    case ExpGetMethodTemp:
        if (Steps)
            reply(Number(Steps->CurrentTemperature()));
        break;
    case ExpGetMethodTempStep:
        stepReply(&TSteps::GetTemperature);
        break;
    case ExpGetMethodDelay:
        if (Steps)
            reply(Number(Steps->CurrentDelay()));
        break;
    case ExpGetMethodDelayStep:
        stepReply(&TSteps::GetDelay);
        break;
    case ExpGetMethodInterval:
        if (Steps)
            reply(Number(Steps->CurrentInterval()));
        break;
    case ExpGetMethodIntervalStep:
        stepReply(&TSteps::GetInterval);
        break;
    case ExpGetMethodRepeats:
        if (Steps)
            reply(Number(Steps->CurrentRepetitions()));
        break;
    case ExpGetMethodRepeatsStep:
        stepReply(&TSteps::GetRepetitions);
        break;
    case ExpGetDataPath:
        if (Experiment)
            reply(Text(Experiment->GetDataPath()));
        break;
    case ExpAddExperimentalNote: {
        const int index = FindConnection(socket);
        if (!Notes || index < 0)
            break;
        const QString note = QStringLiteral("Added by ") + FConnections[size_t(index)].Name + QStringLiteral(": ")
                             + QString::fromUtf8(message.Argument);
        Notes->AddNote(TRemoteFraming::CleanText(note, MaxNoteText), TNotes::GeneralNote);
        Notes->WriteDB();
        break;
    }
    case ExpIsExperimentStarted:
        if (Experiment)
            SendBool(socket, message, Experiment->ExperimentStarted);
        break;
    case ExpIsProtocolStarted:
        if (Experiment)
            SendBool(socket, message, Experiment->ProtocolStarted);
        break;
    case ExpIsExperimentPaused:
        if (Experiment)
            SendBool(socket, message, Experiment->ExperimentPaused);
        break;
    case ExpIsExperimentDone:
        if (Experiment)
            SendBool(socket, message, Experiment->ExperimentDone);
        break;
    default:
        break;
    }
}

void TSimpleZEVSocket::HandleOptics(QIODevice *socket, const TRemoteMessage &message)
{
    TCommand command;
    if (!Lookup(OpticsTable(), message.Command, command))
        return;
    // "Get Available Optics" has no action and no reply.
    if (command == OptGetCommandList)
        SendCommandList(socket, OpticsTarget);
}

// --- Test client ---

void TSimpleZEVSocket::ConnectButtonClick()
{
    ZEVClient->abort();
    ZEVClient->connectToHost(ClientAddress->text().trimmed(), PortNumber(ClientPort->text()));
    ConnectButton->setEnabled(false);
    ClientAddress->setEnabled(false);
    ClientPort->setEnabled(false);
    DisconnectButton->setEnabled(true);
}

void TSimpleZEVSocket::DisconnectButtonClick()
{
    ZEVClient->abort();
    ConnectButton->setEnabled(true);
    ClientAddress->setEnabled(true);
    ClientPort->setEnabled(true);
    DisconnectButton->setEnabled(false);
}

void TSimpleZEVSocket::ZEVClientConnect()
{
    if (Notes)
        Notes->AddNote(QStringLiteral("ZEV Connected to ") + ClientAddress->text() + QStringLiteral(" Port ")
                           + ClientPort->text(),
                       TNotes::GeneralNote);
}

void TSimpleZEVSocket::ZEVClientRead()
{
    AddToList(ClientReceived, QString::fromUtf8(ZEVClient->readAll()));
}

void TSimpleZEVSocket::ZEVClientError()
{
    // Suppressed: the buttons stay as they are.
}

// --- Lists, memo and menus ---

void TSimpleZEVSocket::AddToList(QStringList &list, const QString &text)
{
    list.append(TRemoteFraming::CleanText(text, MaxListText));
    while (list.size() > MaxListEntries)
        list.removeFirst();
}

void TSimpleZEVSocket::MemoLine(const QString &line)
{
    LogMemo->appendPlainText(line);
}

void TSimpleZEVSocket::ShowStatus(const QString &text)
{
    // Names in these texts may come from a client.
    if (XLStatusBar)
        XLStatusBar->SetText(TRemoteFraming::CleanText(text, MaxStatusText));
}

void TSimpleZEVSocket::ShowList(const QStringList &list, const QString &caption)
{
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
    RegFrm->SetServerSocketAddress(ServerAddress->text());
}

void TSimpleZEVSocket::Saveserverport1Click()
{
    RegFrm->SetServerSocketPort(ServerPort->text());
}

void TSimpleZEVSocket::Saveserversettings1Click()
{
    Saveserveraddress1Click();
    Saveserverport1Click();
}

void TSimpleZEVSocket::Saveclientaddress1Click()
{
    RegFrm->SetClientSocketAddress(ClientAddress->text());
}

void TSimpleZEVSocket::Saveclientport1Click()
{
    RegFrm->SetClientSocketPort(ClientPort->text());
}

void TSimpleZEVSocket::Saveclientsettings1Click()
{
    Saveclientaddress1Click();
    Saveclientport1Click();
}
