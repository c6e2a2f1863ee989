#include "core/LiveWait.h"

#include "core/BusyBar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QAbstractSocket>
#include <QLocalSocket>
#include <QPointer>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <deque>

namespace {
int Depth = 0;

// A socket notifier of a TCP connection or server (the remote server's):
// its engine's owner, one or two levels up.
bool OfTcp(const QObject *notifier)
{
    const QObject *up = notifier->parent();
    for (int level = 0; up && level < 2; ++level, up = up->parent()) {
        // A local socket is a TCP socket object underneath, owned by the local one.
        if (const auto *socket = qobject_cast<const QAbstractSocket *>(up))
            return socket->socketType() == QAbstractSocket::TcpSocket
                   && !qobject_cast<const QLocalSocket *>(socket->parent());
        if (qobject_cast<const QTcpServer *>(up))
            return true;
    }
    return false;
}

// Work kept for after the waits. Its timer is a real one, which no wait
// hands out (a posted call would run in the next wait).
struct TAfterWait {
    QPointer<QObject> Context;
    std::function<void()> Work;
};
std::deque<TAfterWait> AfterWait;
QPointer<QTimer> AfterWaitTimer;

void RunNextAfterWait()
{
    while (!AfterWait.empty()) {
        TAfterWait next = std::move(AfterWait.front());
        AfterWait.pop_front();
        if (!AfterWait.empty() && AfterWaitTimer)
            AfterWaitTimer->start();
        if (next.Context) {
            next.Work();
            return;
        }
    }
}

// What the event loop must not hand out during a wait. Timers and user input
// are held by the loop's flags; the rest here.
class THeldWork : public QObject
{
public:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::SockAct:
        case QEvent::SockClose:
            // The descriptor stays ready, so a held notifier fires again afterwards.
            return !OfTcp(receiver);
        case QEvent::DeferredDelete:
            Deletes.append(receiver);
            return true;
        case QEvent::Close:
            if (event->spontaneous() && receiver->isWidgetType()) {
                event->ignore();
                Closes.append(static_cast<QWidget *>(receiver));
                return true;
            }
            return false;
        default:
            return false;
        }
    }

    // Hands the held work back to the event loop, in its order.
    void Release()
    {
        for (const QPointer<QObject> &object : std::as_const(Deletes))
            if (object)
                object->deleteLater();
        for (const QPointer<QWidget> &window : std::as_const(Closes))
            if (window)
                QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    }

private:
    QList<QPointer<QObject>> Deletes;
    QList<QPointer<QWidget>> Closes;
};
}

bool TLiveWait::Active()
{
    return Depth > 0;
}

bool TLiveWait::RunAfterWait(QObject *context, std::function<void()> work)
{
    if (!Active())
        return false;
    if (!AfterWaitTimer) {
        AfterWaitTimer = new QTimer(QCoreApplication::instance());
        AfterWaitTimer->setSingleShot(true);
        AfterWaitTimer->setInterval(0);
        QObject::connect(AfterWaitTimer, &QTimer::timeout, AfterWaitTimer, [] { RunNextAfterWait(); });
    }
    AfterWait.push_back({context, std::move(work)});
    AfterWaitTimer->start();
    return true;
}

bool TLiveWait::Run(uint32_t ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    return Serve([&] { return int64_t(ms) - elapsed.elapsed(); });
}

bool TLiveWait::RunUntil(const std::function<bool()> &done)
{
    return Serve([&] { return done() ? int64_t(0) : int64_t(SliceMs); });
}

bool TLiveWait::Serve(const std::function<int64_t()> &left)
{
    QCoreApplication *app = QCoreApplication::instance();
    QThread *thread = QThread::currentThread();
    if (!app || thread != app->thread() || thread->loopLevel() == 0)
        return false;
    THeldWork held;
    app->installEventFilter(&held);
    ++Depth;
    // Socket notifiers are sorted by the filter: the TCP ones are served.
    constexpr QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers;
    for (;;) {
        QCoreApplication::processEvents(flags);
        // Style animations run on timers, which are held: the wait moves the bars.
        TBusyBar::StepAll();
        const int64_t remaining = left();
        if (remaining <= 0)
            break;
        QThread::msleep(static_cast<unsigned long>(std::min<int64_t>(remaining, SliceMs)));
    }
    --Depth;
    app->removeEventFilter(&held);
    held.Release();
    return true;
}
