#include "core/CloseSignals.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> Handled = {SIGTERM, SIGINT, SIGHUP};

// [0] written by the handler, [1] read by the notifier.
int Pipe[2] = {-1, -1};
struct sigaction Previous[Handled.size()];

extern "C" void OnCloseSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // Nothing to do when the pipe is full: a close is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(Pipe[0], &byte, 1);
    errno = saved;
}

}

TCloseSignals::TCloseSignals(QObject *parent) : QObject(parent)
{
    if (Pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, Pipe) != 0)
        return;
    FNotifier = new QSocketNotifier(Pipe[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TCloseSignals::ReadPipe);

    struct sigaction action = {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < Handled.size(); ++i)
        ::sigaction(Handled[i], &action, &Previous[i]);
    FInstalled = true;
}

TCloseSignals::~TCloseSignals()
{
    if (!FInstalled)
        return;
    for (size_t i = 0; i < Handled.size(); ++i)
        ::sigaction(Handled[i], &Previous[i], nullptr);
    delete FNotifier;
    ::close(Pipe[0]);
    ::close(Pipe[1]);
    Pipe[0] = Pipe[1] = -1;
}

void TCloseSignals::ReadPipe()
{
    unsigned char byte = 0;
    while (::read(Pipe[1], &byte, 1) == 1) {
        FLast = byte;
        Q_EMIT CloseRequested(FLast);
    }
}

bool TCloseSignals::DismissModal()
{
    static QPointer<QWidget> escaped;
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    if (modal != escaped) {
        escaped = modal;
        // A message box takes Escape as its escape button, a dialog as Cancel.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(modal, &escape);
        return true;
    }
    // Still open: it keeps Escape for itself (a window closed only by OK).
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->done(QDialog::Rejected);
    else
        modal->close();
    return true;
}
