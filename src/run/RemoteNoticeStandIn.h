#pragma once
#include <QString>
#include <functional>

// Notices for the remote clients ("<Optics,New Data File,...>",
// "<Machine,Start Machine>"), for the subsystems below the remote-control
// window: the text goes to the window's SendToAllClients when the window
// exists (which sends only while serving, and only to logged-in clients),
// and to the installed sink when there is one (tests watch notices there).
namespace RemoteClients {
void SendToAllClients(const QString &text);
// Installs the sink; an empty function removes it.
void SetSink(std::function<void(const QString &)> sink);
}
