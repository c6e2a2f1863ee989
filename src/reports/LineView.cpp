/*
 * Shows a list of text lines as bulleted, word-wrapped paragraphs and lets the user move through,
 * select and copy them, without changing them itself. The scroll bar counts lines, not pixels, and
 * a line is laid out when it is first needed, so drawing, hit testing and caret moves share one
 * store of layouts. The selection runs between an anchor and a caret, in either order; when they
 * are equal nothing is selected. Keys and events that would edit the text are passed out through
 * EditWanted. After the lines change, LinesChanged must run before the view is used again, since
 * layouts, places and scroll range depend on them.
 */
#include "reports/LineView.h"

#include "reports/PaneLines.h"

#include <cmath>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTextLayout>

namespace {

// The text's distance from the pane's edges, as a text document's margin.
constexpr qreal Margin = 4;
// Lines laid out at most before the layouts are made again.
constexpr int KeptLayouts = 2000;

// Decides what a double click takes as one word: "gain_2" is selected whole, while in "1.5" the
// point separates two words.
bool InWord(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

TLineView::TLineView(const TPaneLines &lines, QWidget *parent) : QAbstractScrollArea(parent), FLines(lines)
{
    // The text starts with the widget's own font and changes through SetTextFont; the bullet's
    // size and margin keep following the widget's font.
    FTextFont = font();
    setFocusPolicy(Qt::StrongFocus);
    // Lines wrap to the pane's width, so there is nothing to scroll sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // Without this attribute Qt delivers no input method events, and inputMethodEvent would not
    // see composed text.
    setAttribute(Qt::WA_InputMethodEnabled);
    verticalScrollBar()->setSingleStep(1);
}

TLineView::~TLineView() = default;

int TLineView::BulletMargin() const
{
    return fontMetrics().height() + 4;
}

qreal TLineView::TextLeft() const
{
    return BulletMargin() + Margin;
}

// With a font height of 14 the bullet margin is 18 and the text starts at 22, so a pane 300 wide
// wraps at 300 - 22 - 4 - 1 = 273. The lower bound of 1 keeps the width positive in a pane
// narrower than its margins.
qreal TLineView::WrapWidth() const
{
    // One pixel kept for the caret at a row's end.
    return std::max<qreal>(1, viewport()->width() - TextLeft() - Margin - 1);
}

// Gives the line's layout from the store, or makes and stores it. The reference is good until the
// store is cleared, which a call for another line can do; callers therefore take what they need
// from one layout before asking for the next.
QTextLayout &TLineView::Layout(int line) const
{
    if (const auto found = FLayouts.constFind(line); found != FLayouts.cend())
        return **found;
    // The whole store is dropped at the limit; the lines still on view are laid out again as they
    // are asked for.
    if (FLayouts.size() >= KeptLayouts)
        FLayouts.clear();
    auto layout = std::make_shared<QTextLayout>(FLines.Line(line), FTextFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
        // The leading has to be included and the width set before the height is read, because
        // setting the width is what fills the row. Rows are then stacked from 0, so positions are
        // relative to the line's own top.
        row.setLeadingIncluded(true);
        row.setLineWidth(WrapWidth());
        row.setPosition(QPointF(0, y));
        y += row.height();
    }
    layout->endLayout();
    return *FLayouts.insert(line, std::move(layout)).value();
}

// The rows are stacked from 0, so the bottom of the last one is the height of the whole line.
qreal TLineView::Height(int line) const
{
    const QTextLayout &layout = Layout(line);
    if (layout.lineCount() == 0)
        return QFontMetricsF(FTextFont).lineSpacing();
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    return last.y() + last.height();
}

int TLineView::TopLine() const
{
    return verticalScrollBar()->value();
}

int TLineView::LastTop() const
{
    // The last line at the bottom, as far down as the pane scrolls.
    const qreal room = viewport()->height() - Margin;
    qreal used = 0;
    for (int line = FLines.Count() - 1; line >= 0; --line) {
        used += Height(line);
        if (used > room)
            return std::min(line + 1, FLines.Count() - 1);
    }
    return 0;
}

// An estimate from the text font's line spacing, at least 1, so that a page move in a very low
// pane still moves.
int TLineView::VisibleRows() const
{
    return std::max(1, int(viewport()->height() / QFontMetricsF(FTextFont).lineSpacing()));
}

// Must follow every change of heights or pane size. Setting the range also pulls the present value
// back into it, so the top line stays within the list.
void TLineView::AdjustScrollBar()
{
    verticalScrollBar()->setPageStep(VisibleRows());
    verticalScrollBar()->setRange(0, LastTop());
}

void TLineView::LinesChanged()
{
    FLayouts.clear();
    const int count = FLines.Count();
    const auto clamp = [&](TPlace &place) {
        if (count == 0)
            place = TPlace();
        else if (place.Line >= count)
            place = {count - 1, int(FLines.Line(count - 1).size())};
    };
    clamp(FAnchor);
    clamp(FCaret);
    AdjustScrollBar();
    viewport()->update();
}

void TLineView::SetTextFont(const QFont &font)
{
    FTextFont = font;
    LinesChanged();
}

void TLineView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width breaks the rows elsewhere, so no stored layout can be kept.
    FLayouts.clear();
    AdjustScrollBar();
}

void TLineView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // The bullet margin comes from the widget's font, so a change of it alters the wrap width even
    // though the text font stays the same.
    if (event->type() == QEvent::FontChange)
        LinesChanged();
}

// The scroll distance is in lines of differing heights, so the old pixels can't simply be shifted;
// the pane is painted anew.
void TLineView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void TLineView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().base());
    const int count = FLines.Count();
    if (count == 0)
        return;
    const TPlace from = std::min(FAnchor, FCaret), to = std::max(FAnchor, FCaret);
    // Without the focus the selection takes the inactive colours and, further down, the caret
    // isn't drawn.
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    QTextCharFormat selected;
    selected.setBackground(palette().brush(group, QPalette::Highlight));
    selected.setForeground(palette().brush(group, QPalette::HighlightedText));
    const qreal left = TextLeft();
    const qreal radius = fontMetrics().height() / 7.0 + 0.5;
    const qreal blank = QFontMetricsF(FTextFont).horizontalAdvance(QLatin1Char(' '));
    // The top margin shows just when the first line is at the top. PlaceAt and ShowCaret start
    // from the same offset and must stay in step with this, or clicks would land beside the drawn
    // text.
    qreal y = TopLine() == 0 ? Margin : 0;
    for (int line = TopLine(); line < count && y <= event->rect().bottom(); ++line) {
        QTextLayout &layout = Layout(line);
        const qreal height = Height(line);
        // A line above the area to repaint still has to move y on, so that the lines below it keep
        // their place.
        if (y + height < event->rect().top() || layout.lineCount() == 0) {
            y += height;
            continue;
        }
        QList<QTextLayout::FormatRange> ranges;
        if (from != to && from.Line <= line && to.Line >= line) {
            const int start = from.Line == line ? from.Column : 0;
            const int end = to.Line == line ? to.Column : int(layout.text().size());
            if (end > start)
                ranges << QTextLayout::FormatRange{start, end - start, selected};
        }
        painter.setPen(palette().color(group, QPalette::Text));
        layout.draw(&painter, QPointF(left, y), ranges);
        // A selection over the line's end shows about a blank's width past
        // its text, to the same pixel, as the text pane shows it.
        if (from != to && from.Line <= line && to.Line > line) {
            const QTextLine last = layout.lineAt(layout.lineCount() - 1);
            // The width is chosen so that the right edge falls on a whole pixel: text ending at
            // 50.4 and a blank of 3.3 give an edge at 50 + 4 = 54.
            const qreal right = left + last.naturalTextRect().right();
            painter.fillRect(QRectF(right, y + last.y(), std::floor(right) + std::ceil(blank) - right, last.height()),
                             palette().brush(group, QPalette::Highlight));
        }
        // The bullet beside the line's first row, where the text pane puts it.
        const QTextLine first = layout.lineAt(0);
        // Saved and restored so that the bullet's missing pen and smoothing don't carry over to
        // the caret, which is drawn with the painter's pen.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().text());
        painter.drawEllipse(QPointF(BulletMargin() - radius - 4, y + Margin + first.y() + first.height() / 2), radius, radius);
        painter.restore();
        if (hasFocus() && FCaret.Line == line)
            layout.drawCursor(&painter, QPointF(left, y), FCaret.Column);
        y += height;
    }
}

// Turns a point of the pane into a line and column. The walk stops at the last line, so a point
// below the text falls on its last row, and a point above the pane falls on the first row of the
// top line.
TLineView::TPlace TLineView::PlaceAt(const QPoint &at) const
{
    const int count = FLines.Count();
    if (count == 0)
        return TPlace();
    int line = TopLine();
    qreal y = line == 0 ? Margin : 0;
    for (; line < count - 1; ++line) {
        const qreal height = Height(line);
        if (at.y() < y + height)
            break;
        y += height;
    }
    const QTextLayout &layout = Layout(line);
    for (int r = 0; r < layout.lineCount(); ++r) {
        const QTextLine row = layout.lineAt(r);
        if (at.y() < y + row.y() + row.height() || r == layout.lineCount() - 1)
            return {line, row.xToCursor(at.x() - TextLeft())};
    }
    return {line, 0};
}

// Works out where a move leads without changing the caret, which lets page moves call it
// repeatedly. Lines join up for the caret: going on from a line's end leads to column 0 of the
// next, and going back from column 0 leads to the end of the one before. At either end of the text
// the place stays inside it.
TLineView::TPlace TLineView::Moved(TPlace from, TMove move) const
{
    const int count = FLines.Count();
    if (count == 0)
        return TPlace();
    const QTextLayout &layout = Layout(from.Line);
    const int length = int(layout.text().size());
    const auto lineEnd = [&](int line) { return TPlace{line, int(Layout(line).text().size())}; };
    // The row holding the column; when the layout finds none for it, the last row stands in.
    QTextLine row = layout.lineForTextPosition(from.Column);
    if (!row.isValid())
        row = layout.lineAt(layout.lineCount() - 1);
    switch (move) {
    case TMove::NextChar:
        if (from.Column < length)
            return {from.Line, layout.nextCursorPosition(from.Column)};
        return from.Line + 1 < count ? TPlace{from.Line + 1, 0} : from;
    case TMove::PreviousChar:
        if (from.Column > 0)
            return {from.Line, layout.previousCursorPosition(from.Column)};
        return from.Line > 0 ? lineEnd(from.Line - 1) : from;
    case TMove::NextWord:
        if (from.Column < length)
            return {from.Line, layout.nextCursorPosition(from.Column, QTextLayout::SkipWords)};
        return from.Line + 1 < count ? TPlace{from.Line + 1, 0} : from;
    case TMove::PreviousWord:
        if (from.Column > 0)
            return {from.Line, layout.previousCursorPosition(from.Column, QTextLayout::SkipWords)};
        return from.Line > 0 ? lineEnd(from.Line - 1) : from;
    case TMove::NextRow: {
        // Row moves keep the horizontal position, not the column, because rows hold different
        // numbers of characters. Past the last row the caret goes to the end of the text, before
        // the first to its start.
        const qreal x = row.cursorToX(from.Column);
        if (row.lineNumber() + 1 < layout.lineCount())
            return {from.Line, layout.lineAt(row.lineNumber() + 1).xToCursor(x)};
        if (from.Line + 1 < count)
            return {from.Line + 1, Layout(from.Line + 1).lineAt(0).xToCursor(x)};
        return lineEnd(from.Line);
    }
    case TMove::PreviousRow: {
        const qreal x = row.cursorToX(from.Column);
        if (row.lineNumber() > 0)
            return {from.Line, layout.lineAt(row.lineNumber() - 1).xToCursor(x)};
        if (from.Line > 0) {
            const QTextLayout &above = Layout(from.Line - 1);
            return {from.Line - 1, above.lineAt(above.lineCount() - 1).xToCursor(x)};
        }
        return TPlace();
    }
    case TMove::RowStart:
        return {from.Line, row.textStart()};
    case TMove::RowEnd: {
        int end = row.textStart() + row.textLength();
        // A wrapped row's end is before the blank it broke at.
        if (row.lineNumber() + 1 < layout.lineCount() && end > row.textStart() && layout.text().at(end - 1).isSpace())
            --end;
        return {from.Line, end};
    }
    case TMove::NextPage:
    case TMove::PreviousPage: {
        TPlace place = from;
        // A page is as many single row moves as rows fit the pane, so it stops by itself at either
        // end of the text.
        for (int i = VisibleRows(); i > 0; --i)
            place = Moved(place, move == TMove::NextPage ? TMove::NextRow : TMove::PreviousRow);
        return place;
    }
    case TMove::Start:
        return TPlace();
    case TMove::End:
        return lineEnd(count - 1);
    }
    return from;
}

// Scrolls no further than needed: a caret line above the top becomes the top line, one below the
// pane is brought to the bottom.
void TLineView::ShowCaret()
{
    const int line = FCaret.Line;
    if (line < TopLine()) {
        verticalScrollBar()->setValue(line);
    } else {
        qreal bottom = TopLine() == 0 ? Margin : 0;
        // The sum stops once it passes the pane's height, so a jump far down doesn't lay out all
        // the lines between.
        for (int i = TopLine(); i <= line && bottom <= viewport()->height(); ++i)
            bottom += Height(i);
        if (bottom > viewport()->height()) {
            qreal used = 0;
            int top = line;
            for (; top > 0; --top) {
                used += Height(top);
                if (used > viewport()->height())
                    break;
            }
            verticalScrollBar()->setValue(used > viewport()->height() ? std::min(top + 1, line) : top);
        }
    }
    viewport()->update();
}

void TLineView::Select(TPlace anchor, TPlace caret)
{
    FAnchor = anchor;
    FCaret = caret;
    ShowCaret();
}

// Lines are joined by a line feed, so a selection ending at column 0 of the next line ends with
// one.
QString TLineView::SelectedText() const
{
    const TPlace from = std::min(FAnchor, FCaret), to = std::max(FAnchor, FCaret);
    if (from == to)
        return QString();
    if (from.Line == to.Line)
        return FLines.Line(from.Line).mid(from.Column, to.Column - from.Column);
    QString text = FLines.Line(from.Line).mid(from.Column);
    for (int line = from.Line + 1; line < to.Line; ++line)
        text += QLatin1Char('\n') + FLines.Line(line);
    return text + QLatin1Char('\n') + FLines.Line(to.Line).left(to.Column);
}

// Searches on from the end of the selection, or from the start of the text when nothing is
// selected. A match becomes the selection, so calling it again finds the next one; without a match
// the selection stays as it was.
bool TLineView::Find(const QString &text)
{
    if (text.isEmpty())
        return false;
    const TPlace from = HasSelection() ? std::max(FAnchor, FCaret) : TPlace();
    const auto [line, column] = FLines.Find(text, from.Line, from.Column);
    if (line < 0)
        return false;
    Select({line, column}, {line, column + int(text.size())});
    setFocus();
    return true;
}

void TLineView::Copy() const
{
    if (HasSelection())
        QApplication::clipboard()->setText(SelectedText());
}

// Supplies the selection clipboard of platforms that have one, such as X11, where selected text
// can be pasted with the middle button. It runs when a selection is finished, not at each step of
// a drag.
void TLineView::KeepSelection() const
{
    QClipboard *clipboard = QApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

void TLineView::keyPressEvent(QKeyEvent *event)
{
    // One table row serves both forms of a move: the plain key brings the anchor along and so ends
    // the selection, the extending key leaves the anchor where it is.
    struct TKey
    {
        QKeySequence::StandardKey Move, Extend;
        TMove How;
    };
    static const TKey Keys[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, TMove::NextChar},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, TMove::PreviousChar},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, TMove::NextWord},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, TMove::PreviousWord},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, TMove::NextRow},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, TMove::PreviousRow},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, TMove::RowStart},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, TMove::RowEnd},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, TMove::NextPage},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, TMove::PreviousPage},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, TMove::Start},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, TMove::End},
    };
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        // Selects without ShowCaret, so the pane keeps its scroll position although the caret goes
        // to the end.
        FAnchor = TPlace();
        FCaret = Moved(FCaret, TMove::End);
        viewport()->update();
        KeepSelection();
        return;
    }
    for (const TKey &key : Keys) {
        const bool move = event->matches(key.Move), extend = event->matches(key.Extend);
        if (!move && !extend)
            continue;
        FCaret = Moved(FCaret, key.How);
        if (move)
            FAnchor = FCaret;
        ShowCaret();
        if (extend)
            KeepSelection();
        return;
    }
    const int k = event->key();
    // Backspace, Delete, Return and Tab are named by key because their text isn't printable. A key
    // that is none of these, such as F5, is ignored and goes on to the parent widget.
    const bool editing = k == Qt::Key_Backspace || k == Qt::Key_Delete || k == Qt::Key_Return || k == Qt::Key_Enter
                         || k == Qt::Key_Tab || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)
                         || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)
                         || (!event->text().isEmpty() && event->text().at(0).isPrint());
    if (editing) {
        // The event lives just as long as this handler, so a receiver has to use it during the
        // signal, not through a queued connection.
        Q_EMIT EditWanted(event);
        return;
    }
    event->ignore();
}

void TLineView::inputMethodEvent(QInputMethodEvent *event)
{
    if (event->commitString().isEmpty() && event->preeditString().isEmpty()) {
        event->ignore();
        return;
    }
    Q_EMIT EditWanted(event);
}

void TLineView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    // Qt reports a third click as an ordinary press, so it is recognised by its closeness in time
    // and position to the last double click. The mark is then cleared, and a fourth click counts
    // as a first.
    const bool third = FDoubleClick.isValid() && FDoubleClick.elapsed() < QApplication::doubleClickInterval()
                       && (at - FDoubleClickPos).manhattanLength() < QApplication::startDragDistance();
    FDoubleClick.invalidate();
    const TPlace place = PlaceAt(at);
    FSelectingLines = third;
    if (third) {
        // A third click selects the line, as it would a paragraph.
        FLinesFrom = place;
        FAnchor = {place.Line, 0};
        // The selection runs to the start of the next line and so takes in the line break; the
        // last line has none and ends at its own end.
        FCaret = place.Line + 1 < FLines.Count() ? TPlace{place.Line + 1, 0} : Moved(place, TMove::End);
    } else {
        FCaret = place;
        // With Shift the anchor stays, so the click extends the selection to the new place.
        if (!(event->modifiers() & Qt::ShiftModifier))
            FAnchor = place;
    }
    FDragging = true;
    viewport()->update();
}

void TLineView::mouseMoveEvent(QMouseEvent *event)
{
    if (!FDragging || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint at = event->position().toPoint();
    // Outside the pane each mouse move scrolls by one line before the place is worked out, so the
    // selection grows with the scrolling.
    if (at.y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (at.y() > viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    const TPlace place = PlaceAt(at);
    if (FSelectingLines) {
        const auto after = [&](int line) {
            return line + 1 < FLines.Count() ? TPlace{line + 1, 0} : TPlace{line, int(FLines.Line(line).size())};
        };
        if (place.Line < FLinesFrom.Line) {
            FAnchor = after(FLinesFrom.Line);
            FCaret = {place.Line, 0};
        } else {
            FAnchor = {FLinesFrom.Line, 0};
            FCaret = after(place.Line);
        }
    } else {
        FCaret = place;
    }
    viewport()->update();
}

void TLineView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        Q_EMIT EditWanted(event);
        return;
    }
    // After a double click no drag is on, so its release does nothing here; the double click has
    // already kept its selection.
    if (event->button() == Qt::LeftButton && FDragging) {
        FDragging = false;
        KeepSelection();
    }
}

void TLineView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const TPlace place = PlaceAt(event->position().toPoint());
    const QString text = FLines.Line(place.Line);
    int start = place.Column, end = place.Column;
    // The character after the place decides: in a word the selection grows both ways, any other
    // character is selected alone, and past the line's end nothing is. In "gain_2 ok", column 2
    // gives 0 to 6.
    if (end < text.size() && InWord(text.at(end))) {
        while (start > 0 && InWord(text.at(start - 1)))
            --start;
        while (end < text.size() && InWord(text.at(end)))
            ++end;
    } else if (end < text.size()) {
        ++end;
    }
    FAnchor = {place.Line, start};
    FCaret = {place.Line, end};
    FSelectingLines = false;
    // Moving the mouse with the button still down after a double click must not change the
    // selected word.
    FDragging = false;
    FDoubleClick.start();
    FDoubleClickPos = event->position().toPoint();
    viewport()->update();
    KeepSelection();
}

void TLineView::contextMenuEvent(QContextMenuEvent *event)
{
    Q_EMIT EditWanted(event);
}

void TLineView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The caret and the selection colours depend on the focus, so the pane is repainted when it
    // comes and when it goes.
    viewport()->update();
}

void TLineView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
