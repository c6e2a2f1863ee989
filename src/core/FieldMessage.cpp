/*
 * Shows a short text in a small window of its own beside a field. The label is the only state:
 * Show creates it as a named direct child of the field's window, and Of finds it again by that
 * name, so it is reused and deleted with its window. A timer and an event filter, both owned by
 * the label, hide it.
 */
#include "core/FieldMessage.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace {
const QString Name = QStringLiteral("FieldMessage");

// The message goes with its window: hidden when the window is hidden.
class THideWithWindow : public QObject
{
public:
    THideWithWindow(QLabel *label, QWidget *window) : QObject(label), FLabel(label) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sees Close before the window does, so the message goes even if the window
        // then refuses to close.
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close)
            FLabel->hide();
        return QObject::eventFilter(watched, event);
    }

private:
    QLabel *FLabel;
};
} // namespace

// Looks at direct children only, so the message of a dialog nested under this window is not taken
// for the window's own.
QLabel *TFieldMessage::Of(const QWidget *window)
{
    return window ? window->findChild<QLabel *>(Name, Qt::FindDirectChildrenOnly) : nullptr;
}

QString TFieldMessage::Shown(const QWidget *field)
{
    const QLabel *label = field ? Of(field->window()) : nullptr;
    return label && !label->isHidden() ? label->text() : QString();
}

void TFieldMessage::Hide(const QWidget *field)
{
    if (QLabel *label = field ? Of(field->window()) : nullptr)
        label->hide();
}

void TFieldMessage::Show(QWidget *field, const QString &text)
{
    if (!field)
        return;
    QWidget *window = field->window();
    QLabel *label = Of(window);
    if (!label) {
        // A window of its own above the window, so that neither a small window
        // clips it nor it covers the field it speaks of.
        label = new QLabel(window, Qt::ToolTip | Qt::FramelessWindowHint);
        label->setObjectName(Name);
        label->setWordWrap(true);
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setMargin(4);
        label->setAutoFillBackground(true);
        label->setForegroundRole(QPalette::ToolTipText);
        label->setBackgroundRole(QPalette::ToolTipBase);
        new THideWithWindow(label, window);
        auto *timer = new QTimer(label);
        timer->setObjectName(QStringLiteral("FieldMessageTimer"));
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, label, &QLabel::hide);
    }
    label->setText(text);
    // The width is fixed before adjustSize, which derives the wrapped text's height from it. A
    // field 80 wide gives 360, one 500 wide gives 500.
    label->setFixedWidth(std::max(field->width(), 360));
    label->adjustSize();
    // Under the field, inside the screen's free area; above it where there
    // is no room below.
    QPoint at = field->mapToGlobal(QPoint(0, field->height() + 2));
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect room = screen->availableGeometry();
        // With the free area's bottom at 1039, a field at y 1000 and 24 high puts the label at
        // 1026; a label 40 high would reach 1066, so it goes to 1000 - 40 - 2 = 958.
        if (at.y() + label->height() > room.bottom())
            at.setY(field->mapToGlobal(QPoint(0, 0)).y() - label->height() - 2);
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // forbids, when the label is wider than the screen.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - label->width())));
    }
    label->move(at);
    label->show();
    label->raise();
    // Restarting gives a new text its full time, even when an earlier message's timer is still
    // running.
    if (auto *timer = label->findChild<QTimer *>(QStringLiteral("FieldMessageTimer")))
        timer->start(ShownMs);
}
