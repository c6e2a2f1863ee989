#pragma once
#include "run/RemoteControls.h"
#include "run/RemoteFraming.h"
#include "run/RemoteQueries.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

class QIODevice;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTcpServer;
class QTcpSocket;
class QTimer;
class QToolButton;
class QStatusBar;
class TRegFrm;
class TXLStatusBar;
struct TRemoteRequest;

// The remote-control window "Simple ZEV Socket": the TCP server through which
// client programs monitor and steer the instrument, its connection list and
// message lists, the command handlers of the four targets, and a small test
// client for the operator. Created hidden by the main window; closing it only
// hides it. The server listens only after "Start server", on the configured
// address and port.
//
// A client names itself with "UserName=" and an account's name; until then
// its requests are dropped and it gets no notices. It may press a main-window
// control only where that control would be enabled for a local user of the
// account's access level.
//
// ZEVsocket.cpp holds the window, the connections, their framing and login
// and the sending; ZEVsocketCommands.cpp the dispatch to the request table
// (RemoteRequests.cpp), which holds every request the server answers.
class TSimpleZEVSocket : public QMainWindow
{
    Q_OBJECT
public:
    // Bounds on what clients can make the server hold. MaxConnections places
    // for logged-in connections, and MaxWaitingConnections for those not yet
    // logged in (one beyond takes the place of the oldest of them). A login
    // with every place taken is served when a connection has sent nothing
    // for the idle limit (the ServerIdleLimit setting), whatever its level:
    // the longest idle gives way; else when some connection is of a lower
    // access level: the longest idle of the lowest level gives way. Otherwise
    // it is refused; either connection is told why before it is closed.
    static constexpr int MaxConnections = 8;
    static constexpr int MaxWaitingConnections = 8;
    // Bytes read from one socket and not yet cut (the socket's read buffer),
    // and read in one turn.
    static constexpr qint64 MaxPendingInput = 16384;
    // Messages of one connection answered in one turn: the rest waits for
    // its next turn, after the other clients' reads, so that a flood of
    // requests on one connection holds no other for long.
    static constexpr size_t MessagesPerTurn = 16;
    static constexpr uint32_t TurnMs = 20; // and no more time than this
    // Bytes waiting to go out to one client; a client that lets more pile up
    // is disconnected.
    static constexpr qint64 MaxPendingOutput = 262144;
    // Entries kept in each message list and lines in the memo.
    static constexpr int MaxListEntries = 1000;
    // Characters of one received text kept in the list.
    static constexpr int MaxListText = 1024;
    // Characters of client text shown on the status line.
    static constexpr int MaxStatusText = 200;
    // Characters of a note added by a client (the note field's size).
    static constexpr int MaxNoteText = 240;
    // Characters of the reason a client is told for a refused request.
    static constexpr int MaxRefusalText = 400;
    // Notes one connection adds in any minute: more than a person at a
    // client types, so that a client program cannot fill the database. A
    // note past either bound is refused, and the client told once until
    // notes are taken again.
    static constexpr int MaxNotesPerMinute = 20;
    static constexpr int MaxNoteCharsPerMinute = 4000;
    // The bounds in force: a test of what the database does with a flood of
    // notes raises them for its length.
    static inline int NotesPerMinute = MaxNotesPerMinute;
    static inline int NoteCharsPerMinute = MaxNoteCharsPerMinute;
    // A connection that has not logged in by then is closed, so that silent
    // connections cannot hold every place of the connection list.
    static constexpr uint32_t LoginTimeoutMs = 10000;

    // The addresses, ports and the idle limit are kept in the settings store
    // handed (the program's), or else in a store of the file of its own.
    explicit TSimpleZEVSocket(QWidget *parent = nullptr, TRegFrm *settings = nullptr);
    ~TSimpleZEVSocket() override;

    // Run control's side of the questions and the presses, and what only the
    // window knows; not owned. Until they are set, presses answer "False".
    void SetQueries(TRemoteQueries *queries) { FQueries = queries; }
    void SetControls(TRemoteControls *controls) { FControls = controls; }
    // The program's status line, which connections and clients' texts are
    // told on (cleaned, cut to MaxStatusText); none: nothing is told.
    void SetStatusLine(TXLStatusBar *line);
    void ShowStatus(const QString &text);

    // Pushes one framed text to every logged-in connection, in list order,
    // while serving; otherwise nothing. Not recorded in the sent list.
    void SendToAllClients(const QString &text);
    // "<Optics,New Data File,name>" for each file, in order: what a pass of
    // the fluorescence system wrote.
    void SendNewDataFiles(const QStringList &files);
    // The same as pressing "Stop server".
    void StopServer();
    // Listening, with at least one connection.
    bool IsServing() const;
    // The port the server listens on (0 while stopped).
    quint16 ListeningPort() const;

    // The connection's index in the connection list, -1 when absent.
    int FindConnection(const QObject *socket) const;
    // "<" target "," command "," value ">" to the socket's connection.
    void SendReply(QIODevice *socket, const QString &target, const QString &command, const QString &value);
    void SendReply(QIODevice *socket, const QByteArray &target, const QByteArray &command, const QByteArray &value);
    // Sends a text to connection index while serving; recorded in the sent
    // list while the window is visible.
    void SendTo(const QByteArray &text, int index);
    void SendTo(const QString &text, int index);

    // The fields of a message as the wire format defines them.
    static QString GetTarget(const QByteArray &message);
    static QString GetCommand(const QByteArray &message);
    static QString GetArgument(const QByteArray &message);

    // A connection's name (address or account name) and state.
    int ConnectionCount() const { return int(FConnections.size()); }
    QString ConnectionName(int index) const;
    bool IsLoggedIn(int index) const;
    int ConnectionAccessID(int index) const;

    // The message lists: server received, server sent, client received,
    // client sent (the test client never sends).
    QStringList ServerReceived;
    QStringList ServerSent;
    QStringList ClientReceived;
    QStringList ClientSent;

    // The server's side of one connection, for a socket (or any device) that
    // the caller owns: added at connect, fed each read, removed at disconnect.
    void ZEVServerClientConnect(QIODevice *socket, const QString &address);
    void ZEVServerClientRead(QIODevice *socket, QByteArrayView text);
    void ZEVServerClientDisconnect(QIODevice *socket);
    // Closes the connections that have waited LoginTimeoutMs without logging
    // in (by the program clock); run every second while any is waiting.
    void LoginTimerTimer();


    QLineEdit *ServerAddress = nullptr;
    QLineEdit *ServerPort = nullptr;
    QPushButton *StartButton = nullptr;
    QPushButton *StopButton = nullptr;
    QPlainTextEdit *LogMemo = nullptr;
    QLabel *MemoTxt = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QLineEdit *ClientAddress = nullptr;
    QLineEdit *ClientPort = nullptr;
    QPushButton *ConnectButton = nullptr;
    QPushButton *DisconnectButton = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QTcpServer *ZEVServer = nullptr;
    QTcpSocket *ZEVClient = nullptr;

public Q_SLOTS:
    void StartButtonClick();
    void StopButtonClick();
    void ConnectButtonClick();
    void DisconnectButtonClick();
    void SpeedButton2Click();

    void Exit1Click();
    void Connectionstoserver1Click();
    void ServerMessagessent1Click();
    void ServerMessagesreceived1Click();
    void ClientMessagessent1Click();
    void ClientMessagesreceived1Click();
    void Saveserveraddress1Click();
    void Saveserverport1Click();
    void Saveserversettings1Click();
    void Saveclientaddress1Click();
    void Saveclientport1Click();
    void Saveclientsettings1Click();

    void ZEVClientConnect();
    void ZEVClientRead();
    void ZEVClientError();

private:
    struct TConnection
    {
        QPointer<QIODevice> Socket;
        QString Name;
        QString Address;
        bool LoggedIn = false;
        int AccessID = -1;
        // Set once the connection is on its way out: nothing more is sent.
        bool Closing = false;
        uint32_t ConnectedAt = 0; // the clock's tick count
        uint32_t LastActive = 0;  // the tick count of its last read
        TRemoteFraming Framing;
        // Messages cut and not yet answered, and whether its next turn is posted.
        std::deque<TRemoteMessage> Queue;
        bool TurnPosted = false;
        // The notes taken in the last minute (tick count, characters), and
        // whether the client has been told of a refusal since the last one.
        std::deque<std::pair<uint32_t, qsizetype>> NotesTaken;
        bool NotesRefusalTold = false;
    };

    friend struct TRemoteRequest;

    void FormCreate();
    void ServerNewConnection();
    void SocketReadyRead();
    // One turn of a server socket: its messages waiting, else the next part
    // of what it has sent.
    void ServeSocket(QTcpSocket *socket);
    // Answers the first MessagesPerTurn messages waiting and posts the
    // connection's next turn while more wait.
    void ServeTurn(QIODevice *socket);
    // The connection's next turn, after the other work of the event loop;
    // once, however often it is asked for before it runs.
    void PostTurn(QIODevice *socket);
    void SocketDisconnected();
    void HandleLogin(int index, const QByteArray &name);
    // Makes room for a login of that access level when every place is
    // taken; false when no connection gives way.
    bool MakeRoomForLogin(QIODevice *socket, const QString &name, int access);
    int LoggedInCount() const;
    // The idle limit of logged-in connections, from the settings.
    uint32_t IdleLimitMs() const;
    // Answers the batch in its order; with a budget, stops once that many
    // milliseconds have passed. Returns how many messages it took.
    size_t Dispatch(QIODevice *socket, const std::vector<TRemoteMessage> &batch, uint32_t budgetMs = 0);
    // Writes the notes clients added, if any (with no checkpoint: the
    // periodic write does that).
    void WriteNotes();
    void Press(const TRemoteRequest &request, TRemoteQueries::TControl control, std::optional<double> value);
    // Tells the asking client, unframed, why its request was refused.
    void TellRefusal(const TRemoteRequest &request, const QString &reason);
    // Whether a note of that many characters from the request's connection
    // stays within its bounds (and is counted); told when not.
    bool AdmitNote(const TRemoteRequest &request, qsizetype chars);
    void Write(TConnection &connection, const QByteArray &bytes);
    void CloseConnection(int index);
    // Frees a server socket once no turn of it is running: one that goes
    // away while a press runs its dialogs inside that socket's own turn is
    // freed only after the press has returned.
    void ReleaseSocket(QTcpSocket *socket);
    void ShowList(const QStringList &list, const QString &caption);
    void AddToList(QStringList &list, const QString &text);
    void MemoLine(const QString &line);
    // The account of that exact name: its access level, -1 when there is none.
    static int AccountAccessID(const QString &name);
    static quint16 PortNumber(const QString &text);

    std::vector<TConnection> FConnections;
    TRemoteQueries *FQueries = nullptr;
    TRemoteControls *FControls = nullptr;
    QPointer<TXLStatusBar> FStatusLine;
    TRegFrm *FSettings = nullptr;
    // While a press runs its handler (and its dialogs), no other press starts,
    // as no local click reaches the main window behind a modal dialog.
    bool FPressing = false;
    // Clients' notes buffered and not yet written.
    bool FNotesToWrite = false;
    QTimer *FLoginTimer = nullptr;
    // Server sockets whose turn runs now (a socket can be in it more than
    // once, through a press's dialog), and those to free when it has returned.
    std::vector<QTcpSocket *> FReading;
    std::vector<QTcpSocket *> FReleaseAfterRead;
    // The notices to the clients come here through the hook this server
    // installed; it lets go of it as it goes.
    bool FOwnsClientHook = false;
};
