#include "core/FieldMessage.h"

#include <QLabel>
#include <QTimer>

namespace {
const QString Name = QStringLiteral("FieldMessage");
}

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
        label = new QLabel(window);
        label->setObjectName(Name);
        label->setWordWrap(true);
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setMargin(4);
        label->setAutoFillBackground(true);
        label->setForegroundRole(QPalette::ToolTipText);
        label->setBackgroundRole(QPalette::ToolTipBase);
        auto *timer = new QTimer(label);
        timer->setObjectName(QStringLiteral("FieldMessageTimer"));
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, label, &QLabel::hide);
    }
    label->setText(text);
    const int width = std::max(field->width(), std::min(360, window->width() - 8));
    label->setFixedWidth(std::min(width, window->width() - 8));
    label->adjustSize();
    // Under the field, inside the window; above it where there is no room.
    QPoint at = field->mapTo(window, QPoint(0, field->height() + 2));
    if (at.y() + label->height() > window->height())
        at.setY(std::max(0, field->mapTo(window, QPoint(0, 0)).y() - label->height() - 2));
    at.setX(std::clamp(at.x(), 4, std::max(4, window->width() - label->width() - 4)));
    label->move(at);
    label->raise();
    label->show();
    if (auto *timer = label->findChild<QTimer *>(QStringLiteral("FieldMessageTimer")))
        timer->start(ShownMs);
}
