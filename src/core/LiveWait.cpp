#include "core/LiveWait.h"

#include "core/BusyBar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <algorithm>

namespace {
int Depth = 0;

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
            // Not every dispatcher honours ExcludeSocketNotifiers; the
            // descriptor stays ready, so its notifier fires again afterwards.
            return true;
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

bool TLiveWait::Run(uint32_t ms)
{
    QCoreApplication *app = QCoreApplication::instance();
    QThread *thread = QThread::currentThread();
    if (!app || thread != app->thread() || thread->loopLevel() == 0)
        return false;
    QElapsedTimer elapsed;
    elapsed.start();
    THeldWork held;
    app->installEventFilter(&held);
    ++Depth;
    constexpr QEventLoop::ProcessEventsFlags flags =
        QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;
    for (;;) {
        QCoreApplication::processEvents(flags);
        // Style animations run on timers, which are held: the wait moves the bars.
        TBusyBar::StepAll();
        const qint64 left = qint64(ms) - elapsed.elapsed();
        if (left <= 0)
            break;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, SliceMs)));
    }
    --Depth;
    app->removeEventFilter(&held);
    held.Release();
    return true;
}
