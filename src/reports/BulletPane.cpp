/*
 * Keeps a plain-text pane in which a paragraph holds many lines, parted by line separators, and
 * paints a bullet beside the start of a line in a margin widget. AppendLines packs incoming text
 * into such paragraphs and stores their line counts as user state, from which KeepLineCounts
 * restores them after a change of width. Lines and BulletedDocument take the paragraphs apart
 * again. The mouse handlers share the double-click time and place and the anchor of the line
 * selection: a third press sets the anchor, a drag extends from it, and the next press clears it.
 */
#include "reports/BulletPane.h"

#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>

namespace {

constexpr QChar LineBreak = QChar::LineSeparator;

// The span of the line around a position: from its first character to the
// separator (or the paragraph's end) after it.
std::pair<int, int> LineAround(const QTextDocument *doc, int position)
{
    // With "ab", a separator and "cd" in a block at 10, position 13 gives at = 3, start = 3 and no
    // later separator, so the span is 13 to 15. A position on the separator itself (12) belongs to
    // the line before it: 10 to 12.
    const QTextBlock block = doc->findBlock(position);
    const QString text = block.text();
    const int at = position - block.position();
    // The first character needs its own case: lastIndexOf takes a start of -1 as the last
    // character and would search the whole paragraph backwards.
    const int start = at == 0 ? 0 : int(text.lastIndexOf(LineBreak, at - 1)) + 1;
    const qsizetype end = text.indexOf(LineBreak, at);
    return {block.position() + start, block.position() + int(end < 0 ? text.size() : end)};
}

} // namespace

// Has no drawing of its own: its paint events go to the pane, which knows where the rows lie. It
// is a friend of the pane because PaintBullets is private.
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
    // The pane is the parent, so Qt deletes the margin with it. The viewport margin set next keeps
    // the text clear of the strip the widget covers.
    FMargin = new TBulletMargin(this);
    setViewportMargins(BulletMargin(), 0, 0, 0);
    // On a vertical scroll the margin's pixels move by the same distance and only the uncovered
    // strip is painted anew; otherwise just the rows the text repaints are repainted here.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        if (dy != 0)
            FMargin->scroll(0, dy);
        else
            FMargin->update(0, rect.y(), FMargin->width(), rect.height());
    });
}

int TBulletPane::BulletMargin() const
{
    // The viewport margin, the widget's width and the bullets' place all come from this one value,
    // so they stay in step. A font height of 16 gives 20 pixels.
    return fontMetrics().height() + 4;
}

void TBulletPane::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    FMargin->setGeometry(area.left(), area.top(), BulletMargin(), area.height());
    // A change of height alone wraps nothing anew, so the walk over all paragraphs is spared.
    if (event->size().width() != event->oldSize().width())
        KeepLineCounts();
}

void TBulletPane::paintEvent(QPaintEvent *event)
{
    // The text is painted first; the strips below then go on top of it, past the ends of the rows.
    QPlainTextEdit::paintEvent(event);
    // A selection over the end of a paragraph shows about a blank's width
    // past its text, to the same pixel; it shows the same past each line's end.
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return;
    const int from = cursor.selectionStart(), to = cursor.selectionEnd();
    QPainter painter(viewport());
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
    const QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && block.position() < to; block = block.next()) {
        const QRectF box = blockBoundingGeometry(block).translated(offset);
        if (box.top() > event->rect().bottom())
            break;
        const QTextLayout *layout = block.layout();
        if (!layout || block.position() + block.length() <= from)
            continue;
        const QString text = block.text();
        const qreal blank = QFontMetricsF(layout->font()).horizontalAdvance(QLatin1Char(' '));
        // The last row is left out because it ends with the paragraph, where the base class shows
        // the selection itself.
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine row = layout->lineAt(i);
            const int end = row.textStart() + row.textLength() - 1;
            // A row that ends by wrapping has no separator as its last character and gets no
            // strip. The separator must itself be selected: when it is at position 2, a selection
            // from 1 to 3 paints the strip and one from 1 to 2 does not.
            if (end < 0 || text.at(end) != LineBreak || block.position() + end < from || block.position() + end >= to)
                continue;
            const QRectF line = row.naturalTextRect().translated(box.topLeft());
            QPainterPath path;
            // The right edge falls on a whole pixel. A line ending at 50.4 with a blank of 3.2
            // gets a strip up to 50 + 4 = 54, which is 3.6 wide.
            path.addRect(QRectF(line.right(), line.top(), std::floor(line.right()) + std::ceil(blank) - line.right(), line.height()));
            painter.drawPath(path);
        }
    }
}

void TBulletPane::KeepLineCounts()
{
    // A new width has counted every paragraph as one line until laid out.
    QTextDocument *doc = document();
    bool changed = false;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // A state of 1 needs no correction and -1 is Qt's value for none set. Paragraphs already
        // laid out are passed over, since their count includes wrapped rows.
        if (block.userState() > 1 && block.isVisible() && block.layout()->lineCount() == 0
            && block.lineCount() != block.userState()) {
            block.setLineCount(block.userState());
            changed = true;
        }
    }
    // Sent once after the loop, so that the scroll bar takes up the restored counts together.
    if (changed)
        Q_EMIT doc->documentLayout()->documentSizeChanged(doc->documentLayout()->documentSize());
}

void TBulletPane::PaintBullets(QPaintEvent *event)
{
    QPainter painter(FMargin);
    painter.fillRect(event->rect(), palette().base());
    // An empty document still has one empty paragraph, which would otherwise get a bullet.
    if (document()->isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().text());
    const qreal radius = fontMetrics().height() / 7.0 + 0.5;
    const QPointF offset = contentOffset();
    const qreal top = document()->documentMargin();
    // The bullet's right edge stays 4 pixels short of the margin's: with a font height of 16 the
    // radius is about 2.8 and the centre lies about 13.2 of 20 pixels in.
    const auto bullet = [&](qreal y) { painter.drawEllipse(QPointF(BulletMargin() - radius - 4, y), radius, radius); };
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingGeometry(block).translated(offset);
        if (box.top() > event->rect().bottom())
            break;
        if (!block.isVisible() || box.bottom() < event->rect().top())
            continue;
        const QTextLayout *layout = block.layout();
        // Without rows there is nothing to place bullets by, so the paragraph gets a single one,
        // half a font height down.
        if (!layout || layout->lineCount() == 0) {
            bullet(box.top() + top + fontMetrics().height() / 2.0);
            continue;
        }
        // Beside each line's first row of text, at the middle of its height.
        const QString text = block.text();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine row = layout->lineAt(i);
            const int start = row.textStart();
            // A wrapped row continues its line and gets no bullet. If "ab cd", a separator and "e"
            // wrap at the blank, the rows start at 0, 3 and 6, and bullets go to 0 and 6.
            if (start == 0 || text.at(start - 1) == LineBreak)
                bullet(box.top() + top + row.y() + row.height() / 2);
        }
    }
}

void TBulletPane::AppendLines(QString lines)
{
    // Within a paragraph the lines are parted by line separators.
    QString text = std::move(lines);
    // Counts the lines of the current paragraph, the first included. Of the 39 newlines in 40
    // lines, 31 become separators, the 32nd stays and starts a paragraph, and 7 more become
    // separators: paragraphs of 32 and 8 lines.
    int inParagraph = 1;
    for (QChar &c : text) {
        if (c != QLatin1Char('\n'))
            continue;
        if (inParagraph == LinesPerParagraph)
            inParagraph = 1;
        else {
            c = LineBreak;
            ++inParagraph;
        }
    }
    QTextDocument *doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    // Turning undo off also drops the steps recorded before, so an append ends the undo history;
    // the earlier setting is put back at the end.
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    // The one empty paragraph of an empty document takes the first line. Otherwise a new paragraph
    // begins, even if the last one has room for more lines.
    if (!doc->isEmpty())
        cursor.insertBlock();
    // Taken before the insertion, so that the loop below starts at the first new paragraph and
    // leaves the earlier ones alone.
    QTextBlock block = cursor.block();
    cursor.insertText(text);
    // A paragraph not laid out yet counts as its lines, as one a line would:
    // the scroll bar then spans the lines, laid out or not. The count is kept
    // for when a new width drops every layout.
    for (; block.isValid(); block = block.next()) {
        const int count = int(block.text().count(LineBreak)) + 1;
        block.setUserState(count);
        block.setLineCount(count);
    }
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(undo);
}

QStringList TBulletPane::Lines() const
{
    QStringList lines;
    // Splitting the empty paragraph would give one empty line instead of none.
    if (document()->isEmpty())
        return lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += block.text().split(LineBreak);
    return lines;
}

std::unique_ptr<QTextDocument> TBulletPane::BulletedDocument() const
{
    // The work is done on a clone, so the pane's own text and selection stay as they are.
    std::unique_ptr<QTextDocument> copy(document()->clone());
    if (copy->isEmpty())
        return copy;
    copy->setUndoRedoEnabled(false);
    // Every line its own paragraph, keeping the formats of its text.
    QList<int> breaks;
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (qsizetype i = text.indexOf(LineBreak); i >= 0; i = text.indexOf(LineBreak, i + 1))
            breaks << block.position() + int(i);
    }
    QTextCursor cursor(copy.get());
    cursor.beginEditBlock();
    // A paragraph break takes up one position, as the separator it replaces did, so the positions
    // gathered above hold throughout.
    for (qsizetype i = breaks.size() - 1; i >= 0; --i) {
        cursor.setPosition(breaks[i]);
        cursor.setPosition(breaks[i] + 1, QTextCursor::KeepAnchor);
        cursor.insertBlock(cursor.blockFormat(), cursor.charFormat());
    }
    cursor.endEditBlock();
    BulletParagraphs(copy.get());
    return copy;
}

void TBulletPane::BulletParagraphs(QTextDocument *document)
{
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // Bulleted in short lists (LinesPerList); the bullets and the file are
    // the same as with one list.
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    QTextList *list = nullptr;
    int inList = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Starts a list at the first paragraph and whenever the current one is full: 40 paragraphs
        // give lists of 16, 16 and 8.
        if (!list || inList == LinesPerList) {
            list = QTextCursor(block).createList(bullets);
            inList = 1;
        } else {
            list->add(block);
            ++inList;
        }
    }
    cursor.endEditBlock();
}

void TBulletPane::mouseDoubleClickEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    // Qt delivers the second press as a double click, so the third comes to mousePressEvent as a
    // plain press; time and place are kept for it to compare.
    FDoubleClick.start();
    FDoubleClickPos = event->position().toPoint();
}

void TBulletPane::mousePressEvent(QMouseEvent *event)
{
    const bool third = event->button() == Qt::LeftButton && FDoubleClick.isValid()
                       && FDoubleClick.elapsed() < QApplication::doubleClickInterval()
                       && (event->position().toPoint() - FDoubleClickPos).manhattanLength() < QApplication::startDragDistance();
    // Cleared after the test above, so a fourth press does not count as another third one. The
    // anchor goes too, and a drag after a plain press selects by character as usual.
    FDoubleClick.invalidate();
    FLineAnchorStart = FLineAnchorEnd = -1;
    // The base class places the cursor on a press, so the line selection has to come after it.
    QPlainTextEdit::mousePressEvent(event);
    if (third)
        SelectLines(event->position().toPoint(), false);
}

void TBulletPane::mouseMoveEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseMoveEvent(event);
    if (FLineAnchorStart >= 0 && (event->buttons() & Qt::LeftButton))
        SelectLines(event->position().toPoint(), true);
}

void TBulletPane::SelectLines(const QPoint &at, bool extend)
{
    const QTextDocument *doc = document();
    // The character count includes the final paragraph's end, so one less is the last position a
    // cursor can take.
    const int last = doc->characterCount() - 1;
    const auto [start, end] = LineAround(doc, cursorForPosition(at).position());
    QTextCursor cursor(document());
    if (!extend) {
        FLineAnchorStart = start;
        // The break after the line is selected with it, except on the last line, which has none.
        // In "ab" and "cd" on two lines, the first gives 0 to 3, the second 3 to 5.
        FLineAnchorEnd = std::min(end + 1, last);
        cursor.setPosition(FLineAnchorStart);
        cursor.setPosition(FLineAnchorEnd, QTextCursor::KeepAnchor);
    } else if (start < FLineAnchorStart) {
        // Above the first line the selection turns round and is anchored at that line's end, so
        // the line stays selected whichever way the mouse goes.
        cursor.setPosition(FLineAnchorEnd);
        cursor.setPosition(start, QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(FLineAnchorStart);
        cursor.setPosition(std::min(end + 1, last), QTextCursor::KeepAnchor);
    }
    setTextCursor(cursor);
}
