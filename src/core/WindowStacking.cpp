#include "core/WindowStacking.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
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

// Holds a suspension for a window brought to front until it has lost the
// focus or is hidden.
class TFrontHolder : public QObject
{
public:
    explicit TFrontHolder(QWidget *window) : QObject(window), FSuspension(window), FActivated(window->isActiveWindow())
    {
        setObjectName(QStringLiteral("FrontHolder"));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent()) {
            if (event->type() == QEvent::WindowActivate)
                FActivated = true;
            else if ((event->type() == QEvent::WindowDeactivate && FActivated) || event->type() == QEvent::Hide)
                deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TTopMostSuspension FSuspension;
    bool FActivated;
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
