#pragma once
#include <QString>
#include <functional>

// Notices to the remote clients ("<Optics,New Data File,...>", the drive's
// state changes). The records and the drive model tell them here; the remote
// server installs the hook that sends them, so that nothing below it needs
// the server. With no hook installed a notice goes nowhere.
namespace Notices {
inline std::function<void(const QString &notice)> ClientHook;
}

inline void NotifyClients(const QString &notice)
{
    if (Notices::ClientHook)
        Notices::ClientHook(notice);
}
