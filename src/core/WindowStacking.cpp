#include "core/WindowStacking.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// How many suspensions cover each window.
QHash<const QWidget *, int> Depth;

// The platform window's state alone changes: the widget keeps its own flags,
// so the window is neither hidden nor moved.
void ShowTopMost(QWidget *window, bool on)
{
    if (QWindow *handle = window->windowHandle()) {
        Qt::WindowFlags flags = window->windowFlags();
        if (!on)
            flags &= ~Qt::WindowStaysOnTopHint;
        handle->setFlags(flags);
    }
}

// Holds a suspension for a window brought to front until the focus has left
// it or it is hidden. A box or dialog over it (its transient child) does not
// end the hold: answered, it gives the focus back to the window still in front.
class TFrontHolder : public QObject
{
public:
    explicit TFrontHolder(QWidget *window) : QObject(window), FWindow(window), FSuspension(window)
    {
        setObjectName(QStringLiteral("FrontHolder"));
        FActivated = window->isActiveWindow() || Holds(QGuiApplication::focusWindow());
        window->installEventFilter(this);
        // The window manager may pass the focus on and back while it stacks
        // the windows anew: the hold ends only when the focus stays away.
        FLeft.setSingleShot(true);
        FLeft.setInterval(LeaveGraceMs);
        connect(&FLeft, &QTimer::timeout, this, [this] {
            if (!Holds(QGuiApplication::focusWindow()))
                deleteLater();
        });
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
            if (Holds(focus)) {
                FActivated = true;
                FLeft.stop();
            } else if (FActivated) {
                FLeft.start();
            }
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == FWindow && event->type() == QEvent::Hide)
            deleteLater();
        return QObject::eventFilter(watched, event);
    }

private:
    // The window or one of the boxes and dialogs over it has the focus.
    bool Holds(const QWindow *focus) const
    {
        const QWindow *own = FWindow->windowHandle();
        for (const QWindow *w = focus; w && own; w = w->transientParent())
            if (w == own)
                return true;
        return false;
    }

    static constexpr int LeaveGraceMs = 150;
    QWidget *FWindow;
    TTopMostSuspension FSuspension;
    QTimer FLeft;
    bool FActivated = false;
};

}

TTopMostSuspension::TTopMostSuspension(const QWidget *except)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == except || !window->isVisible() || !(window->windowFlags() & Qt::WindowStaysOnTopHint))
            continue;
        FSuspended.append(window);
        if (Depth[window]++ == 0)
            ShowTopMost(window, false);
    }
}

TTopMostSuspension::~TTopMostSuspension()
{
    for (const QPointer<QWidget> &window : FSuspended) {
        if (!window)
            continue; // gone meanwhile: its count went with it
        if (--Depth[window] > 0)
            continue;
        Depth.remove(window);
        ShowTopMost(window, true);
    }
    // Windows destroyed while suspended.
    for (auto it = Depth.begin(); it != Depth.end();) {
        const bool alive = QApplication::topLevelWidgets().contains(const_cast<QWidget *>(it.key()));
        it = alive ? std::next(it) : Depth.erase(it);
    }
}

bool TTopMostSuspension::Suspended(const QWidget *window)
{
    return Depth.value(window) > 0;
}

void WindowStacking::BringToFront(QWidget *window)
{
    delete window->findChild<QObject *>(QStringLiteral("FrontHolder"), Qt::FindDirectChildrenOnly);
    window->show();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    new TFrontHolder(window);
    window->raise();
    window->activateWindow();
}
