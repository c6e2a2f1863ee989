// The dispatch of a logged-in connection's messages to the rows of the
// request table (RemoteRequests.cpp), the answers and the presses.
#include "run/ZEVsocket.h"

#include "core/Clock.h"
#include "core/LiveWait.h"
#include "run/RemoteRequests.h"
#include "setup/Notes.h"

#include <QPointer>
#include <QTcpSocket>

namespace {
const QByteArray TrueText("True");
const QByteArray FalseText("False");
}

size_t TSimpleZEVSocket::Dispatch(QIODevice *socket, const std::vector<TRemoteMessage> &batch, uint32_t budgetMs)
{
    // What acts during a fixed wait of the program, kept for the wait's end
    // in its order, as the operator's input is; reads are answered at once.
    std::vector<TRemoteMessage> afterWait;
    const uint32_t start = TClock::Current().TickCount();
    size_t taken = 0;
    for (; taken < batch.size(); ++taken) {
        const TRemoteMessage &message = batch[taken];
        if (taken > 0 && budgetMs > 0 && TClock::Current().TickCount() - start >= budgetMs)
            break;
        // A press may have run dialogs during which this connection went away.
        const int index = FindConnection(socket);
        if (index < 0)
            break;
        const TRemoteRow *row = FindRemoteRequest(message.Target, message.Command);
        if (!row)
            continue;
        if (row->Acts() && (!afterWait.empty() || TLiveWait::Active())) {
            afterWait.push_back(message);
            continue;
        }
        // The notes before a press are stored before its dialogs open.
        if (row->IsPress())
            WriteNotes();
        const TConnection &connection = FConnections[size_t(index)];
        const TRemoteRequest request{*this,          *row,      socket,   message, connection.Name,
                                     connection.AccessID, FQueries, FControls};
        row->Handler(request);
    }
    WriteNotes();
    if (!afterWait.empty()) {
        const QPointer<QIODevice> from(socket);
        const bool kept = TLiveWait::RunAfterWait(this, [this, from, afterWait] {
            if (from)
                Dispatch(from, afterWait);
        });
        if (!kept) // the wait is over already
            Dispatch(socket, afterWait);
    }
    return taken;
}

void TSimpleZEVSocket::WriteNotes()
{
    if (!FNotesToWrite)
        return;
    FNotesToWrite = false;
    if (Notes)
        Notes->WriteDB(false);
}

void TSimpleZEVSocket::Press(const TRemoteRequest &request, TRemoteQueries::TControl control,
                             std::optional<double> value)
{
    const int access = request.AccessID;
    const bool enabled = FQueries && !FPressing && access >= request.Row.PressLevel
                         && FQueries->IsControlEnabled(control, access)
                         && (!value || FQueries->TakesValue(control, *value));
    // What the command would refuse is refused here, with the operator's
    // reason, rather than answered "True" with nothing following.
    const QString refusal = enabled ? FQueries->PressRefusal(control) : QString();
    request.ReplyBool(enabled && refusal.isEmpty());
    if (!refusal.isEmpty())
        TellRefusal(request, refusal);
    if (!enabled || !refusal.isEmpty())
        return;
    // The answer goes out before the command opens its dialogs.
    if (auto *tcp = qobject_cast<QTcpSocket *>(request.Socket))
        tcp->flush();
    FPressing = true;
    FQueries->PressControl(control, value);
    FPressing = false;
}

void TSimpleZEVSocket::TellRefusal(const TRemoteRequest &request, const QString &reason)
{
    // Unframed, as the server's other words to a client: no "<" or ">", so
    // that a client reading only framed messages skips it.
    const int index = FindConnection(request.Socket);
    if (index < 0)
        return;
    QString text = TRemoteFraming::CleanText(QString::fromUtf8(request.Message.Command) + QStringLiteral(" refused: ")
                                                 + reason,
                                             MaxRefusalText);
    text.replace(QLatin1Char('<'), QLatin1Char('(')).replace(QLatin1Char('>'), QLatin1Char(')'));
    SendTo(text, index);
}

bool TSimpleZEVSocket::AdmitNote(const TRemoteRequest &request, qsizetype chars)
{
    const int index = FindConnection(request.Socket);
    if (index < 0)
        return false;
    TConnection &connection = FConnections[size_t(index)];
    const uint32_t now = TClock::Current().TickCount();
    std::deque<std::pair<uint32_t, qsizetype>> &taken = connection.NotesTaken;
    while (!taken.empty() && now - taken.front().first >= 60000) // ticks wrap
        taken.pop_front();
    qsizetype total = chars;
    for (const auto &note : taken)
        total += note.second;
    if (int(taken.size()) < NotesPerMinute && total <= NoteCharsPerMinute) {
        taken.emplace_back(now, chars);
        connection.NotesRefusalTold = false;
        return true;
    }
    // Told once, not once a note: a flood of notes must not become a flood
    // of answers.
    if (!connection.NotesRefusalTold) {
        connection.NotesRefusalTold = true;
        TellRefusal(request, QStringLiteral("a connection adds at most %1 notes and %2 characters of notes in a "
                                            "minute; this note and those after it are not stored until the "
                                            "minute's notes allow them.")
                                 .arg(NotesPerMinute)
                                 .arg(NoteCharsPerMinute));
        ShowStatus(QStringLiteral("Notes from %1 refused: more than %2 notes or %3 characters in a minute")
                       .arg(connection.Name)
                       .arg(NotesPerMinute)
                       .arg(NoteCharsPerMinute));
    }
    return false;
}

void TRemoteRequest::Reply(const QByteArray &value) const
{
    Server.SendReply(Socket, Message.Target, Message.Command, value);
}

void TRemoteRequest::Reply(const QString &value) const
{
    Reply(value.toUtf8());
}

void TRemoteRequest::Reply(qint64 value) const
{
    Reply(QByteArray::number(value));
}

void TRemoteRequest::ReplyBool(bool value) const
{
    Reply(value ? TrueText : FalseText);
}

void TRemoteRequest::ReplyList(const QStringList &entries) const
{
    const int index = Server.FindConnection(Socket);
    if (index < 0)
        return;
    const QString target = QString::fromUtf8(Message.Target);
    for (const QString &entry : entries)
        Server.SendTo(QStringLiteral("<%1, %2>").arg(target, entry), index);
}

bool TRemoteRequest::AdmitNote(qsizetype chars) const
{
    return Server.AdmitNote(*this, chars);
}

void TRemoteRequest::NoteAdded() const
{
    Server.FNotesToWrite = true;
}

void TRemoteRequest::Press(TRemoteQueries::TControl control, std::optional<double> value) const
{
    Server.Press(*this, control, value);
}
