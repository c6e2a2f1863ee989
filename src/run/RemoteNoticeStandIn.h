#pragma once
#include <QString>
#include <functional>

// Notices for the remote clients ("<Optics,New Data File,...>"). Stands in for
// the remote-control server's SendToAllClients until the server exists: the
// text goes to the installed sink, or nowhere when none is installed, as it
// would with no server or no connection.
namespace RemoteClients {
void SendToAllClients(const QString &text);
// Installs the sink (the server, or a test); an empty function removes it.
void SetSink(std::function<void(const QString &)> sink);
}
