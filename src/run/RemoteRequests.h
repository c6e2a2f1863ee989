#pragma once
#include "run/RemoteFraming.h"
#include "run/RemoteQueries.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <span>

class QIODevice;
class TRemoteControls;
class TSimpleZEVSocket;

// One request of a logged-in connection while it is answered: what was
// asked and by which account, what can be asked in turn, and the answers.
struct TRemoteRow;

struct TRemoteRequest
{
    TSimpleZEVSocket &Server;
    const TRemoteRow &Row;
    QIODevice *Socket;
    const TRemoteMessage &Message;
    QString Account; // the connection's name
    int AccessID;    // the account's level (TXLUser::TAccessLevel)
    // Either may be null (before the main window has handed them over).
    TRemoteQueries *Queries;
    TRemoteControls *Window;

    // "<" target "," command "," value ">".
    void Reply(const QByteArray &value) const;
    void Reply(const QString &value) const;
    void Reply(qint64 value) const;
    void ReplyBool(bool value) const;
    // One "<" target ", " entry ">" per entry.
    void ReplyList(const QStringList &entries) const;
    // Answers whether the control is pressed ("True" or "False": the press
    // row's level, the control's rules for the account's level, no other
    // press running, a value its dialog takes) and then runs its command,
    // whose dialog opens showing the value when one is given.
    void Press(TRemoteQueries::TControl control, std::optional<double> value = std::nullopt) const;
    // Whether the connection may add a note of that many characters now (its
    // notes a minute are bounded); the client is told when not.
    bool AdmitNote(qsizetype chars) const;
    // A note was buffered: the server writes the notes before the next press
    // and at the end of the batch.
    void NoteAdded() const;
};

using TRemoteHandler = void (*)(const TRemoteRequest &request);

// A row of the request table: a request as the client sends it, whether the
// target's "Get Command List" names it, the lowest access level that may
// press (or Read, or Writes), and its handler.
struct TRemoteRow
{
    // A request that only reads, answered at once even during the program's
    // fixed waits; one that writes (the status line, a note) but presses
    // nothing. Either takes no level.
    static constexpr int Read = -1;
    static constexpr int Writes = -2;

    const char *Target;
    const char *Name;
    bool Listed;
    int PressLevel;
    TRemoteHandler Handler;
    bool IsPress() const { return PressLevel >= 0; }
    // Presses and writes wait for the end of a fixed wait.
    bool Acts() const { return PressLevel != Read; }
};

// Every request the server answers, by target in the order of "Get
// Systems", each target's listed ones in the order of its command list.
std::span<const TRemoteRow> RemoteRequestTable();
// The row of that exact target and name (letter case included), null when none.
const TRemoteRow *FindRemoteRequest(const QByteArray &target, const QByteArray &name);
// The targets, and one target's command list, as the list replies give them.
QStringList RemoteTargets();
QStringList RemoteCommandList(const QString &target);
