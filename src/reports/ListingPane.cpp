/*
 * Shows listed rows as bulleted lines in one of two stacked widgets: a view that draws from
 * FLines, or an editor with a document of its own. FEditing says which one is current, and the
 * text lives in that one alone: before the switch the editor's document is empty, after it FLines
 * is. Appending, searching, copying and saving go to the side that FEditing names. Cutting,
 * pasting, replacing and formatting call Edit() first, which moves the lines over once, and
 * clear() leads back to the view.
 */
#include "reports/ListingPane.h"

#include "core/RtfReader.h"
#include "reports/BulletPane.h"
#include "reports/LineView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Lines put into the document a piece at a time: the text of a million is
// never held whole beside it.
constexpr int LinesPerPiece = 32 * 1024;

} // namespace

// The view keeps a reference to FLines, so a change to FLines has to be followed by
// LinesChanged(). The view is added to the stack first and is therefore shown at the start, in
// step with FEditing being false.
TListingPane::TListingPane(QWidget *parent) : QWidget(parent)
{
    FView = new TLineView(FLines, this);
    FView->setObjectName(QStringLiteral("LineView"));
    FEditor = new TBulletPane(this);
    FEditor->setObjectName(QStringLiteral("BulletPane"));
    FStack = new QStackedLayout(this);
    FStack->setContentsMargins(0, 0, 0, 0);
    FStack->addWidget(FView);
    FStack->addWidget(FEditor);
    // Focus given to the pane lands on the proxy, so the proxy has to change together with the
    // widget shown.
    setFocusProxy(FView);
    connect(FView, &TLineView::EditWanted, this, &TListingPane::HandOn);
}

TListingPane::~TListingPane() = default;

void TListingPane::AppendRows(const QList<TLogRows::TBlock> &blocks, int columns, std::array<int, 3> lineColumns)
{
    if (!FEditing) {
        for (const TLogRows::TBlock &block : blocks)
            FLines.Append(block, columns, lineColumns);
        FView->LinesChanged();
        return;
    }
    // The lines are made by a temporary TPaneLines, so a row reads the same here as it does in the
    // view.
    TPaneLines rows;
    for (const TLogRows::TBlock &block : blocks)
        rows.Append(block, columns, lineColumns);
    QStringList lines;
    lines.reserve(rows.Count());
    for (int line = 0; line < rows.Count(); ++line)
        lines << rows.Line(line);
    // An empty join cannot be told from a single empty line, so no rows means no call.
    if (!lines.isEmpty())
        FEditor->AppendLines(lines.join(QLatin1Char('\n')));
}

void TListingPane::clear()
{
    // Asked before the switch, since hiding the editor takes the focus from it.
    const bool focused = FEditor->hasFocus();
    FLines.Clear();
    FView->LinesChanged();
    FEditor->clear();
    if (FEditing) {
        FEditing = false;
        FStack->setCurrentWidget(FView);
        setFocusProxy(FView);
        if (focused)
            FView->setFocus();
    }
}

QStringList TListingPane::Lines() const
{
    if (FEditing)
        return FEditor->Lines();
    QStringList lines;
    lines.reserve(FLines.Count());
    for (int line = 0; line < FLines.Count(); ++line)
        lines << FLines.Line(line);
    return lines;
}

QString TListingPane::toPlainText() const
{
    return FEditing ? FEditor->toPlainText() : Lines().join(QLatin1Char('\n'));
}

std::unique_ptr<QTextDocument> TListingPane::BulletedDocument() const
{
    // The caller owns the document in either case. From the view a fresh one is built and the pane
    // stays a view, so saving or printing does not turn it into an editor.
    if (FEditing)
        return FEditor->BulletedDocument();
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(FEditor->document()->defaultFont());
    document->setUndoRedoEnabled(false);
    // A text document has one paragraph even when empty; skipping this keeps an empty pane from
    // getting a lone bullet.
    if (FLines.Count() > 0) {
        document->setPlainText(toPlainText());
        TBulletPane::BulletParagraphs(document.get());
    }
    return document;
}

bool TListingPane::Find(const QString &text)
{
    if (text.isEmpty())
        return false;
    if (!FEditing)
        return FView->Find(text);
    // The last match is still selected, so a repeated search goes on behind it: for "ab" in "ab
    // ab" the first search selects 0 to 2, the next starts at 2 and finds 3. It does not wrap
    // round to the start.
    const QTextCursor current = FEditor->textCursor();
    const int from = current.hasSelection() ? current.selectionEnd() : 0;
    const QTextCursor found = FEditor->document()->find(text, from, QTextDocument::FindCaseSensitively);
    if (found.isNull())
        return false;
    FEditor->setTextCursor(found);
    FEditor->setFocus();
    return true;
}

bool TListingPane::ReplaceFirst(const QString &text, const QString &replacement)
{
    if (text.isEmpty())
        return false;
    if (!FEditing) {
        // No document made for a text that is not there.
        if (FLines.Find(text, 0, 0).first < 0)
            return false;
        Edit();
    }
    // Looked up again as a cursor in the document, whose selection insertText() replaces; the
    // cursor then stands behind the replacement.
    QTextCursor found = FEditor->document()->find(text, 0, QTextDocument::FindCaseSensitively);
    if (found.isNull())
        return false;
    found.insertText(replacement);
    FEditor->setTextCursor(found);
    return true;
}

QString TListingPane::SelectedText() const
{
    if (!FEditing)
        return FView->SelectedText();
    // QTextCursor parts paragraphs with U+2029 and line breaks with U+2028, while the view's text
    // has '\n'.
    QString text = FEditor->textCursor().selectedText();
    for (QChar &c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    return text;
}

int TListingPane::Position(int line, int column) const
{
    int position = 0;
    for (int i = 0; i < line; ++i)
        position += int(FLines.Line(i).size()) + 1;
    return position + column;
}

int TListingPane::SelectionStart() const
{
    if (FEditing)
        return FEditor->textCursor().selectionStart();
    // A selection made backwards has its caret before its anchor; places compare by line, then by
    // column, so the minimum is the start either way.
    const TLineView::TPlace start = std::min(FView->Anchor(), FView->Caret());
    return Position(start.Line, start.Column);
}

bool TListingPane::Open(const QString &fileName, QString *error)
{
    // Held rows leave the document empty: a file that cannot be read leaves it so.
    if (!TRtfReader::ReadFile(fileName, FEditor->document(), error))
        return false;
    // The file takes the place of the lines, so they are dropped and not carried over by Edit(),
    // and only once the reading has succeeded.
    if (!FEditing) {
        FLines.Clear();
        FView->LinesChanged();
        FEditing = true;
        FStack->setCurrentWidget(FEditor);
        setFocusProxy(FEditor);
    }
    return true;
}

QFont TListingPane::CurrentFont() const
{
    return FEditor->currentCharFormat().font();
}

void TListingPane::MergeCurrentCharFormat(const QTextCharFormat &format)
{
    Edit();
    FEditor->mergeCurrentCharFormat(format);
}

// Both sides get the font: the editor's document passes it on to BulletedDocument() even while the
// view is shown.
void TListingPane::SetDefaultFont(const QFont &font)
{
    FEditor->document()->setDefaultFont(font);
    FView->SetTextFont(font);
}

TBulletPane *TListingPane::Editor()
{
    Edit();
    return FEditor;
}

void TListingPane::cut()
{
    // Without a selection there is nothing to cut, and the rows need not become a document.
    if (!FEditing && !FView->HasSelection())
        return;
    Edit();
    FEditor->cut();
}

void TListingPane::copy()
{
    if (FEditing)
        FEditor->copy();
    else
        FView->Copy();
}

void TListingPane::paste()
{
    if (!FEditing && QApplication::clipboard()->text().isEmpty())
        return;
    Edit();
    FEditor->paste();
}

// Selection, top line and focus are read from the view first, because clearing FLines and
// switching widgets would lose them.
void TListingPane::Edit()
{
    if (FEditing)
        return;
    FEditing = true;
    const TLineView::TPlace anchor = FView->Anchor(), caret = FView->Caret();
    const int top = FView->TopLine();
    const bool focused = FView->hasFocus();
    const int count = FLines.Count();
    if (count > 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    int anchorAt = 0, caretAt = 0, position = 0;
    QString piece;
    for (int line = 0; line < count; ++line) {
        if (line == anchor.Line)
            anchorAt = position + anchor.Column;
        if (line == caret.Line)
            caretAt = position + caret.Column;
        const QString text = FLines.Line(line);
        position += int(text.size()) + 1;
        if (line % LinesPerPiece != 0)
            piece += QLatin1Char('\n');
        piece += text;
        if ((line + 1) % LinesPerPiece == 0 || line + 1 == count) {
            FEditor->AppendLines(std::move(piece));
            piece = QString();
        }
    }
    QTextCursor cursor(FEditor->document());
    cursor.setPosition(anchorAt);
    // Anchor first, then caret, so a selection made backwards keeps its direction.
    cursor.setPosition(caretAt, QTextCursor::KeepAnchor);
    FEditor->setTextCursor(cursor);
    FLines.Clear();
    FView->LinesChanged();
    FStack->setCurrentWidget(FEditor);
    setFocusProxy(FEditor);
    // Set after the cursor, as placing the cursor can scroll by itself.
    FEditor->verticalScrollBar()->setValue(top);
    if (focused)
        FEditor->setFocus();
    if (count > 0)
        QApplication::restoreOverrideCursor();
}

// Replays on the editor an event that was aimed at the view. Menu and mouse events carry positions
// within a widget, so they are built anew from the global position; others, such as keys, go on
// unchanged.
void TListingPane::HandOn(QEvent *event)
{
    Edit();
    switch (event->type()) {
    case QEvent::ContextMenu: {
        const auto *menu = static_cast<QContextMenuEvent *>(event);
        QContextMenuEvent moved(menu->reason(), FEditor->viewport()->mapFromGlobal(menu->globalPos()), menu->globalPos(),
                                menu->modifiers());
        QCoreApplication::sendEvent(FEditor->viewport(), &moved);
        break;
    }
    case QEvent::MouseButtonRelease: {
        // A middle click pastes the selection where it is.
        const auto *click = static_cast<QMouseEvent *>(event);
        const QPointF at = FEditor->viewport()->mapFromGlobal(click->globalPosition());
        // The view hands on one release, but the editor gets a whole click: the press with its
        // button held, then the release with none.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent moved(type, at, click->globalPosition(), click->button(),
                              type == QEvent::MouseButtonPress ? click->button() : Qt::NoButton, click->modifiers());
            QCoreApplication::sendEvent(FEditor->viewport(), &moved);
        }
        break;
    }
    default:
        QCoreApplication::sendEvent(FEditor, event);
        break;
    }
}
