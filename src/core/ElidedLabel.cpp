/*
 * Keeps the full text apart from the shown one and shortens it again whenever the text or the
 * width changes.
 */
#include "core/ElidedLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

TElidedLabel::TElidedLabel(QWidget *parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TElidedLabel::SetFullText(const QString &text)
{
    FFullText = text;
    setToolTip(text);
    // The size hint depends on the full text, so the layout must ask for it again.
    updateGeometry();
    Elide();
}

QSize TElidedLabel::minimumSizeHint() const
{
    // Room for a few characters either side of the ellipsis.
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("/abc...xyz")) + 2 * margin(), QLabel::minimumSizeHint().height()};
}

// Measured on the full text, not the shortened one, so a label once squeezed still asks for its
// whole width.
QSize TElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(FFullText) + 2 * margin() + 2, QLabel::sizeHint().height()};
}

void TElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    Elide();
}

void TElidedLabel::Elide()
{
    const int room = contentsRect().width();
    setText(fontMetrics().elidedText(FFullText, Qt::ElideMiddle, room));
}
