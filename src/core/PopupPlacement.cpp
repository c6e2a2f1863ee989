#include "core/PopupPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

TPopupPlacement::TPopupPlacement(QWidget *popup) : QObject(popup), FPopup(popup) {}

void TPopupPlacement::Place()
{
    PlaceNow();
    // Raised while a modal window is being shown (from its own show), the
    // pop-up is placed again once that window counts as the active modal one.
    QTimer::singleShot(0, this, [this] {
        if (FPopup->isVisible() && PlaceNow())
            FPopup->show();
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

bool TPopupPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FModal && event->type() == QEvent::Hide)
        GoHome();
    return QObject::eventFilter(watched, event);
}

void TPopupPlacement::GoHome()
{
    const bool shown = FPopup->isVisible();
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
