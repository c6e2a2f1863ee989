#include "reports/BulletPane.h"

#include <QPainter>
#include <QPaintEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

class TBulletMargin : public QWidget
{
public:
    explicit TBulletMargin(TBulletPane *pane) : QWidget(pane), FPane(pane) {}

protected:
    void paintEvent(QPaintEvent *event) override { FPane->PaintBullets(event); }

private:
    TBulletPane *FPane;
};

TBulletPane::TBulletPane(QWidget *parent) : QPlainTextEdit(parent)
{
    FMargin = new TBulletMargin(this);
    setViewportMargins(BulletMargin(), 0, 0, 0);
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        if (dy != 0)
            FMargin->scroll(0, dy);
        else
            FMargin->update(0, rect.y(), FMargin->width(), rect.height());
    });
}

int TBulletPane::BulletMargin() const
{
    return fontMetrics().height() + 4;
}

void TBulletPane::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    FMargin->setGeometry(area.left(), area.top(), BulletMargin(), area.height());
}

void TBulletPane::PaintBullets(QPaintEvent *event)
{
    QPainter painter(FMargin);
    painter.fillRect(event->rect(), palette().base());
    if (document()->isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().text());
    const qreal radius = fontMetrics().height() / 7.0 + 0.5;
    const QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingGeometry(block).translated(offset);
        if (box.top() > event->rect().bottom())
            break;
        if (!block.isVisible() || box.bottom() < event->rect().top())
            continue;
        // Beside the paragraph's first line, at the middle of its text height.
        const qreal lineHeight = block.layout() && block.layout()->lineCount() > 0
                                     ? block.layout()->lineAt(0).height()
                                     : fontMetrics().height();
        painter.drawEllipse(QPointF(BulletMargin() - radius - 4, box.top() + document()->documentMargin() + lineHeight / 2),
                            radius, radius);
    }
}

void TBulletPane::AppendLines(const QString &lines)
{
    QTextDocument *doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    if (!doc->isEmpty())
        cursor.insertBlock();
    cursor.insertText(lines);
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(undo);
}

std::unique_ptr<QTextDocument> TBulletPane::BulletedDocument() const
{
    std::unique_ptr<QTextDocument> copy(document()->clone());
    if (copy->isEmpty())
        return copy;
    QTextCursor cursor(copy.get());
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    QTextList *list = cursor.createList(bullets);
    for (QTextBlock block = copy->begin().next(); block.isValid(); block = block.next())
        list->add(block);
    return copy;
}
