#pragma once
#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a desktop log-out, a service stop, Ctrl+C)
// into a signal on the event loop, so that the program closes through its own
// close sequence instead of dying with its buffers unwritten. The handler only
// writes the signal's number to a pipe; a notifier reads it on the GUI thread.
// One object at a time; its destruction puts the previous handlers back.
class TCloseSignals : public QObject
{
    Q_OBJECT
public:
    explicit TCloseSignals(QObject *parent = nullptr);
    ~TCloseSignals() override;

    // Whether the handlers are in place (false when the pipe could not be made).
    bool Installed() const { return FInstalled; }
    // The last signal received, 0 before any.
    int LastSignal() const { return FLast; }

    // Answers the modal window open now as its Cancel would (Escape; a
    // window that keeps Escape for itself is ended as rejected when asked a
    // second time), so that a close asked for meanwhile does not wait for
    // someone to answer it. False when none is open.
    static bool DismissModal();

Q_SIGNALS:
    // Emitted once per signal received, on the GUI thread.
    void CloseRequested(int signalNumber);

private:
    void ReadPipe();

    QSocketNotifier *FNotifier = nullptr;
    bool FInstalled = false;
    int FLast = 0;
};
