// The remote-control server: requests cut and dispatched from one read, and a
// notice fanned out to 8 logged-in clients over loopback.
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Options.h"
#include "../tests/support/FakeRemote.h"
#include "run/RemoteFraming.h"
#include "run/ZEVsocket.h"

#include <QApplication>
#include <QBuffer>
#include <QHostAddress>
#include <QLineEdit>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

// Nothing pressable; the banner of a run.
TFakeRemote &Controls()
{
    // Built on the first call and kept until the process ends, so the pointers that each server
    // window gets from StartedServer stay valid for the window's whole life.
    static TFakeRemote controls = [] {
        TFakeRemote c;
        c.Banner = QStringLiteral("Experiment in progress");
        c.AnySpeed = true;
        return c;
    }();
    return controls;
}


// Gives a server already listening on loopback. Port 0 lets the system pick a free port, so a
// client has to ask ListeningPort() for the real one.
std::unique_ptr<TSimpleZEVSocket> StartedServer()
{
    auto window = std::make_unique<TSimpleZEVSocket>();
    window->SetQueries(&Controls());
    window->SetControls(&Controls());
    window->ServerAddress->setText(QStringLiteral("127.0.0.1"));
    window->ServerPort->setText(QStringLiteral("0"));
    window->StartButtonClick();
    return window;
}

// A read of 1000 requests of the kinds a monitoring client polls with.
QByteArray PollingRead()
{
    const QByteArray kinds[] = {"<ZEV,Get Operating Mode>", "<ZEV,Get ZEV Status>", "<Machine,Is Stable State,30000>",
                                "<Optics,Get Available Optics>", "<Experiment, Stop/Pause >"};
    QByteArray read;
    // Each of the five kinds comes 200 times, interleaved: request 7 is kinds[2].
    for (int i = 0; i < 1000; ++i)
        read += kinds[i % 5];
    return read;
}

void CutMessages(benchmark::State &state)
{
    const QByteArray read = PollingRead();
    TRemoteFraming framing;
    TRemoteFraming::TRead batch;
    int64_t messages = 0;
    for (auto _ : state) {
        // The total below adds the batch's size after each pass, so a pass begins with an empty
        // batch.
        batch.Messages.clear();
        framing.FeedInto(read, batch);
        messages += int64_t(batch.Messages.size());
    }
    state.SetItemsProcessed(messages);
}
BENCHMARK(CutMessages);

// The client is a memory buffer and the read is handed over directly, so no socket time is
// measured. The login comes before the timed loop.
void CutAndDispatch(benchmark::State &state)
{
    auto window = StartedServer();
    QBuffer client;
    client.open(QIODevice::WriteOnly);
    window->ZEVServerClientConnect(&client, QStringLiteral("127.0.0.1"));
    window->ZEVServerClientRead(&client, "UserName=Operator");
    const QByteArray read = PollingRead();
    for (auto _ : state) {
        // Rewinding makes each pass write its answers over the last ones, so the buffer does not
        // grow with the number of passes.
        client.seek(0);
        window->ZEVServerClientRead(&client, read);
    }
    // The 1000 is the number of requests in PollingRead and has to change with it.
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
    window->StopServer();
}
BENCHMARK(CutAndDispatch);

void NoticeToEightClients(benchmark::State &state)
{
    auto window = StartedServer();
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), window->ListeningPort());
        clients.back()->waitForConnected(5000);
    }
    // The system can complete a connection before the server has accepted it. Both ends share this
    // thread, so the event loop has to turn here until the server counts all eight.
    while (window->ConnectionCount() < 8)
        QCoreApplication::processEvents();
    for (auto &c : clients)
        c->write("UserName=Operator");
    int ready = 0;
    while (ready < 8) {
        QCoreApplication::processEvents();
        // Recounted from zero on every turn; otherwise a client logged in early would be counted
        // again.
        ready = 0;
        for (int i = 0; i < window->ConnectionCount(); ++i)
            ready += window->IsLoggedIn(i) ? 1 : 0;
    }
    // Takes away what the login brought, so that bytesAvailable() below starts from the notice.
    for (auto &c : clients) {
        c->waitForReadyRead(1000);
        c->readAll();
    }
    const QString notice = QStringLiteral("<Optics,New Data File,/home/operator/ZEV Data/121926/013000/A1.FI1>");
    // Measured in UTF-8 bytes, because bytesAvailable() counts bytes and not characters.
    const qint64 size = notice.toUtf8().size();
    for (auto _ : state) {
        window->SendToAllClients(notice);
        // Until every client holds the whole notice.
        for (auto &c : clients) {
            while (c->bytesAvailable() < size)
                c->waitForReadyRead(1000);
            c->read(size);
        }
    }
    // One item is one notice delivered to all eight clients, not one delivery.
    state.SetItemsProcessed(int64_t(state.iterations()));
    window->StopServer();
}
// Waiting on a socket uses hardly any CPU time, so the rate is taken from the wall clock.
BENCHMARK(NoticeToEightClients)->UseRealTime();

}

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // Set before QApplication is constructed, which is when Qt chooses its platform plugin.
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ErrorLog = new TErrorLog();
    XLMTables = new TXLMTables;
    if (!XLMTables->Open(home.filePath("MachineDB.sqlite")))
        return 1;
    Options = new TOptions;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete Options;
    delete XLMTables;
    delete ErrorLog;
    return 0;
}
