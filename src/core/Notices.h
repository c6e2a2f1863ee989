#pragma once
#include <QString>
#include <functional>

// Notices to the remote clients (the drive's state changes, the run's steps).
// The drive model and run control tell them here; the remote server installs
// the hook that sends them, so that nothing below it needs the server. With
// no hook installed a notice goes nowhere. The new data files reach the
// server by the fluorescence system's signal instead.
namespace Notices {
inline std::function<void(const QString &notice)> ClientHook;
}

inline void NotifyClients(const QString &notice)
{
    if (Notices::ClientHook)
        Notices::ClientHook(notice);
}
