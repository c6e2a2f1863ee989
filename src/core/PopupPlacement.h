#pragma once
#include <QObject>
#include <QPointer>

class QWidget;

// Keeps a non-modal pop-up above the modal window open when it is shown. A
// modal window covers and blocks every window but its own children, so the
// pop-up becomes the modal window's child until that window is hidden, and
// then goes back to its own parent.
class TPopupPlacement : public QObject
{
    Q_OBJECT
public:
    explicit TPopupPlacement(QWidget *popup);

    // Before each showing of the pop-up.
    void Place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // True when the pop-up was moved to the active modal window.
    bool PlaceNow();
    void ShowAboveModal();
    void ShowWaiting();
    void GoHome();

    QWidget *FPopup;
    QPointer<QWidget> FHome;
    QPointer<QWidget> FModal;
    bool FWaiting = false; // to be shown once the modal window is active
};
