#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;
class QWidget;

// Allows one running copy of the program per machine folder, whatever its
// runtime folder. The first start holds a lock file beside the machine
// database and listens on a user-only local socket in the runtime folder,
// named after the machine folder. A later start finds the lock taken; where
// it shares the runtime folder it sends "activate" to the running copy and
// ends, otherwise it has no way to reach it and says the folder is in use.
// The running copy accepts nothing but that one word.
class TSingleInstance : public QObject
{
    Q_OBJECT
public:
    // machineFolder defaults to the machine folder; runtimeFolder to the
    // user's runtime folder (the temporary folder when there is none).
    explicit TSingleInstance(const QString &machineFolder = QString(), const QString &runtimeFolder = QString(),
                             QObject *parent = nullptr);
    ~TSingleInstance() override;

    // True when this is the first copy: the lock is now held and the socket
    // listens. False when another copy holds the lock. When no lock can be
    // made at all (the folder can't be written), true as well, unguarded.
    bool TryStart();
    bool IsPrimary() const { return FPrimary; }

    // From a later start: asks the running copy to come to the front. True when
    // the word was delivered; false when no copy listens in this runtime folder.
    bool ActivateRunning(int timeoutMs = 1000);

    QString LockPath() const;
    QString SocketPath() const;

    // Restores and raises the window, or the modal window open above it.
    static void BringToFront(QWidget *mainWindow);

    static constexpr const char *ActivateWord = "activate";

Q_SIGNALS:
    // The running copy was asked to come to the front.
    void Activated();

private:
    void NewConnection();

    QString FMachineFolder;
    QString FRuntimeFolder;
    std::unique_ptr<QLockFile> FLock;
    QLocalServer *FServer = nullptr;
    bool FPrimary = false;
};
