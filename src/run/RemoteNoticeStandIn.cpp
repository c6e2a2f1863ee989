/*
 * Hands each notice first to the sink, when one is installed, then to the server window, when it
 * exists; neither replaces the other.
 */
#include "run/RemoteNoticeStandIn.h"

#include "run/ZEVsocket.h"

namespace {
std::function<void(const QString &)> &Sink()
{
    static std::function<void(const QString &)> sink;
    return sink;
}
}

namespace RemoteClients {

void SendToAllClients(const QString &text)
{
    if (Sink())
        Sink()(text);
    if (SimpleZEVSocket)
        SimpleZEVSocket->SendToAllClients(text);
}

void SetSink(std::function<void(const QString &)> sink)
{
    Sink() = std::move(sink);
}

}
