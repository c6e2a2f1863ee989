// Fuzzes the remote-control framing and dispatch. The input is a client's
// text split into reads at every zero byte.
//
// Framing: every message runs from "<" to its only ">", within the length
// cap; the carried text is bounded and holds no ">"; fields are trimmed; a
// login name holds no line end; and cutting the reads one by one gives the
// same requests as cutting their concatenation.
// Dispatch: fed to the server window as one logged-in connection, every
// framed text that comes back names a known target (and, for a value reply,
// one of its commands).
#include "FuzzSupport.h"

#include "core/Datamod.h"
#include "core/Options.h"
#include "instrument/Machine.h"
#include "../support/FakeRemote.h"
#include "run/RemoteRequests.h"
#include "run/RemoteFraming.h"
#include "run/ZEVsocket.h"
#include "setup/Experiment.h"
#include "setup/Rotordata.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QBuffer>
#include <QLineEdit>
#include <QSet>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

TSimpleZEVSocket *Window = nullptr;
QBuffer *Client = nullptr;
TFakeRemote Controls;
QSet<QByteArray> Targets;
QSet<QByteArray> Commands;

void SetUp()
{
    FuzzSetUp();
    static QTemporaryDir dir;
    XLMTables = new TXLMTables;
    if (!XLMTables->Open(dir.filePath("MachineDB.sqlite")))
        std::abort();
    Options = new TOptions;
    Machine = new TMachine;
    Experiment = new TExperiment;
    XLMethod = new TXLMethod;
    TheRotorData = new RotorData;
    Steps = new TSteps;
    Steps->RotorSpeed = {3000, 40000};
    Steps->Temperature = {20, 4};
    Steps->Delay = {0, 60};
    Steps->Interval = {30, 90};
    Steps->Repetitions = {5, -60};
    Steps->StepID = {1, 2};
    Steps->Count = 2;

    Window = new TSimpleZEVSocket;
    Controls.EnableAll(0);
    Controls.Banner = QStringLiteral("Experiment in progress");
    Controls.AnySpeed = true;
    Window->SetQueries(&Controls);
    Window->SetControls(&Controls);
    Window->ServerAddress->setText(QStringLiteral("127.0.0.1"));
    Window->ServerPort->setText(QStringLiteral("0"));
    Window->StartButtonClick();
    if (!Window->ListeningPort())
        std::abort();
    for (const TRemoteRow &row : RemoteRequestTable()) {
        Targets.insert(row.Target);
        Commands.insert(row.Name);
    }
    Client = new QBuffer;
}

void CheckFraming(const TRemoteFraming &framing, const TRemoteFraming::TRead &read)
{
    for (const TRemoteMessage &m : read.Messages) {
        const QByteArray &t = m.Text;
        if (t.size() < 2 || t.front() != '<' || t.back() != '>' || t.indexOf('>') != t.size() - 1)
            std::abort();
        if (t.size() > TRemoteFraming::MaxMessageLength)
            std::abort();
        for (const QByteArray *field : {&m.Target, &m.Command, &m.Argument})
            if (TRemoteFraming::Trim(*field).size() != field->size())
                std::abort();
        if (m.Target.contains(',') || m.Command.contains(','))
            std::abort();
    }
    const QByteArray &pending = framing.Pending();
    if (pending.size() >= TRemoteFraming::MaxMessageLength || pending.contains('>'))
        std::abort();
    if (!pending.isEmpty() && pending.front() != '<')
        std::abort();
    if (read.HasLogin && (read.LoginName.contains('\r') || read.LoginName.contains('\n')))
        std::abort();
}

std::vector<QByteArray> Requests(const std::vector<TRemoteMessage> &messages)
{
    std::vector<QByteArray> texts;
    for (const TRemoteMessage &m : messages)
        if (m.Text.contains(','))
            texts.push_back(m.Text);
    return texts;
}

// Every framed text sent back: "<" target "," command "," value ">" or
// "<" target ", " entry ">".
void CheckReplies(const QByteArray &sent)
{
    qsizetype pos = 0;
    while ((pos = sent.indexOf('<', pos)) >= 0) {
        const qsizetype comma = sent.indexOf(',', pos);
        if (comma < 0)
            std::abort();
        if (!Targets.contains(sent.mid(pos + 1, comma - pos - 1)))
            std::abort();
        const qsizetype close = sent.indexOf('>', comma);
        if (close < 0)
            std::abort();
        if (sent[comma + 1] != ' ') {
            const qsizetype second = sent.indexOf(',', comma + 1);
            if (second < 0 || second > close || !Commands.contains(sent.mid(comma + 1, second - comma - 1)))
                std::abort();
        }
        pos = close + 1;
    }
}

}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> reads = input.split('\0');

    TRemoteFraming chunked;
    std::vector<TRemoteMessage> cut;
    bool comparable = true;
    for (qsizetype i = 0; i < reads.size(); ++i) {
        const TRemoteFraming::TRead read = chunked.Feed(reads[i]);
        CheckFraming(chunked, read);
        cut.insert(cut.end(), read.Messages.begin(), read.Messages.end());
        if (read.Dropped || (i > 0 && TRemoteFraming::IsLogin(reads[i])))
            comparable = false;
    }
    TRemoteFraming whole;
    const TRemoteFraming::TRead all = whole.Feed(reads.join());
    CheckFraming(whole, all);
    if (comparable && !all.Dropped) {
        if (Requests(cut) != Requests(all.Messages))
            std::abort();
        if (chunked.Pending() != whole.Pending())
            std::abort();
    }

    // The same reads at the server, after a login.
    Client->close();
    Client->setData(QByteArray());
    Client->open(QIODevice::WriteOnly);
    Window->ZEVServerClientConnect(Client, QStringLiteral("127.0.0.1"));
    Window->ZEVServerClientRead(Client, "UserName=Operator");
    for (const QByteArray &read : reads)
        Window->ZEVServerClientRead(Client, read);
    Window->ZEVServerClientDisconnect(Client);
    if (Window->ConnectionCount() != 0)
        std::abort();
    CheckReplies(Client->data());
    return 0;
}
