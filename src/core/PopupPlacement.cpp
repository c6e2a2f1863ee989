#include "core/PopupPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {
// How long a pop-up waits for a modal window that is opening to become the
// active window before it shows anyway (no window manager, or a slow one).
constexpr int ActivationWait = 1000; // ms
}

TPopupPlacement::TPopupPlacement(QWidget *popup) : QObject(popup), FPopup(popup) {}

void TPopupPlacement::Place()
{
    PlaceNow();
    // Raised while a modal window is being shown (from its own show), the
    // pop-up is placed again once that window counts as the active modal one.
    QTimer::singleShot(0, this, [this] {
        if (FPopup->isVisible() && PlaceNow())
            ShowAboveModal();
    });
}

bool TPopupPlacement::PlaceNow()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == FPopup || modal == FModal || FPopup->isAncestorOf(modal))
        return false;
    if (FModal)
        FModal->removeEventFilter(this);
    else
        FHome = FPopup->parentWidget();
    FModal = modal;
    FPopup->setParent(modal, FPopup->windowFlags());
    modal->installEventFilter(this);
    return true;
}

void TPopupPlacement::ShowAboveModal()
{
    // A window manager stacks a window above its modal parent only once it
    // manages that parent: until the modal window is active the pop-up waits.
    if (FModal && !FModal->isActiveWindow()) {
        FWaiting = true;
        QTimer::singleShot(ActivationWait, this, [this] { ShowWaiting(); });
        return;
    }
    FPopup->show();
}

void TPopupPlacement::ShowWaiting()
{
    if (!FWaiting)
        return;
    FWaiting = false;
    FPopup->show();
    FPopup->raise();
}

bool TPopupPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FModal) {
        if (event->type() == QEvent::Hide)
            GoHome();
        else if (event->type() == QEvent::WindowActivate)
            ShowWaiting();
    }
    return QObject::eventFilter(watched, event);
}

void TPopupPlacement::GoHome()
{
    const bool shown = FPopup->isVisible() || FWaiting;
    FWaiting = false;
    if (FModal)
        FModal->removeEventFilter(this);
    FModal = nullptr;
    FPopup->setParent(FHome, FPopup->windowFlags());
    // Still wanted: shown again above whatever is active now.
    if (shown) {
        PlaceNow();
        FPopup->show();
    }
}
