#include "core/SingleInstance.h"

#include "core/MachineFolder.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace {
// A peer that says nothing useful is dropped after this long.
constexpr int PeerTimeoutMs = 2000;

QString DefaultRuntimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return folder;
}
}

TSingleInstance::TSingleInstance(const QString &machineFolder, const QString &runtimeFolder, QObject *parent)
    : QObject(parent), FMachineFolder(machineFolder.isEmpty() ? MachineFolder::Path() : machineFolder),
      FRuntimeFolder(runtimeFolder.isEmpty() ? DefaultRuntimeFolder() : runtimeFolder)
{
}

TSingleInstance::~TSingleInstance()
{
    if (FServer)
        FServer->close();
    if (FLock)
        FLock->unlock();
}

QString TSingleInstance::LockPath() const
{
    return QDir(FMachineFolder).filePath(QStringLiteral("ZEV.lock"));
}

QString TSingleInstance::SocketPath() const
{
    // Copies of other machine folders may share the runtime folder.
    const QByteArray folder = QDir(FMachineFolder).absolutePath().toUtf8();
    const QString id =
        QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16));
    return QDir(FRuntimeFolder).filePath(QStringLiteral("ZEV-") + id + QStringLiteral(".socket"));
}

bool TSingleInstance::TryStart()
{
    if (FPrimary)
        return true;
    QDir().mkpath(FMachineFolder);
    QDir().mkpath(FRuntimeFolder);
    FLock = std::make_unique<QLockFile>(LockPath());
    // The lock is held for the life of the process: only a dead owner makes it stale.
    FLock->setStaleLockTime(0);
    if (!FLock->tryLock(0)) {
        const QLockFile::LockError error = FLock->error();
        FLock.reset();
        if (error == QLockFile::LockFailedError)
            return false; // another copy holds it
        // The folder can't hold a lock: run unguarded rather than not at all.
        qWarning("SingleInstance: cannot create %s; running without the single-instance guard",
                 qPrintable(LockPath()));
        FPrimary = true;
        return true;
    }
    FPrimary = true;

    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    FServer->setMaxPendingConnections(4);
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::NewConnection);
    // We hold the lock, so a socket file left behind belongs to a copy that died.
    if (!FServer->listen(SocketPath())) {
        QLocalServer::removeServer(SocketPath());
        if (!FServer->listen(SocketPath()))
            qWarning("SingleInstance: cannot listen on %s: %s", qPrintable(SocketPath()),
                     qPrintable(FServer->errorString()));
    }
    return true;
}

bool TSingleInstance::ActivateRunning(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(ActivateWord);
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return written;
}

void TSingleInstance::NewConnection()
{
    while (QLocalSocket *socket = FServer->nextPendingConnection()) {
        // What this peer sent, at most one byte more than the word.
        auto got = std::make_shared<QByteArray>();
        auto refused = std::make_shared<bool>(false);
        const QByteArray word(ActivateWord);
        auto take = [socket, got, refused, word] {
            if (*refused)
                return;
            *got += socket->read(word.size() + 1 - got->size());
            if (!word.startsWith(*got)) {
                *refused = true;
                socket->abort();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, take);
        // The word counts only once the peer has finished: "activate" and nothing after it.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, got, refused, word, take] {
            take();
            socket->deleteLater();
            if (!*refused && *got == word)
                Q_EMIT Activated();
        });
        QTimer::singleShot(PeerTimeoutMs, socket, [socket, refused] {
            *refused = true;
            socket->abort();
        });
        if (socket->bytesAvailable() > 0)
            take();
        if (socket->state() == QLocalSocket::UnconnectedState) {
            socket->deleteLater();
            if (!*refused && *got == word)
                Q_EMIT Activated();
        }
    }
}

void TSingleInstance::BringToFront(QWidget *mainWindow)
{
    if (mainWindow) {
        if (mainWindow->isMinimized())
            mainWindow->showNormal();
        mainWindow->show();
        mainWindow->raise();
        mainWindow->activateWindow();
    }
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}
