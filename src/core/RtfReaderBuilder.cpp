// The rich-text reader's second half: what the parser found becomes the
// text document's blocks, lists, tables, character formats and pictures.
#include "core/RtfReaderBuilder.h"

#include "core/RtfReader.h"
#include "core/RtfWriter.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <algorithm>

namespace RtfReading {

namespace {

// Meant for one Run(). List and ListKind carry over from paragraph to paragraph, so that
// neighbouring items join one list.
class TBuilder
{
public:
    TBuilder(const TContent &content, QTextDocument *document) : P(content), Doc(document) {}

    void Run()
    {
        // Loading is no step to undo.
        const bool undo = Doc->isUndoRedoEnabled();
        Doc->setUndoRedoEnabled(false);
        Doc->clear();
        QFont font = Doc->defaultFont();
        // A default font number absent from the table leaves the family as it was; the size is set
        // either way, 24 half points giving 12 pt.
        if (const auto it = P.Fonts.constFind(P.DefaultFont); it != P.Fonts.constEnd())
            font.setFamilies({it->Name});
        font.setPointSizeF(DefaultHalfPoints / 2.0);
        Doc->setDefaultFont(font);

        QTextCursor cursor(Doc);
        cursor.beginEditBlock();
        // A cleared document still holds one empty block. The first paragraph fills it instead of
        // inserting another, which would leave a blank line on top. Paragraph() resets the flag.
        bool useCurrent = true;
        for (const TItem &item : P.Items) {
            if (!item.IsTable) {
                Paragraph(cursor, item.Paragraph, useCurrent);
                continue;
            }
            List = nullptr;
            // Rows may differ in length, so the longest sets the width: rows of 2 and 3 cells give
            // 3 columns, and the short row's last cell stays empty.
            int columns = 1;
            for (const TRow &row : item.Rows)
                columns = std::max(columns, int(row.size()));
            QTextTableFormat tableFormat;
            tableFormat.setCellPadding(2);
            tableFormat.setBorder(1);
            tableFormat.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            QTextTable *table = cursor.insertTable(int(item.Rows.size()), columns, tableFormat);
            for (int r = 0; r < item.Rows.size(); ++r) {
                for (int c = 0; c < item.Rows[r].size(); ++c) {
                    // A new cell also starts with one empty block, which its first paragraph takes
                    // over.
                    QTextCursor cell = table->cellAt(r, c).firstCursorPosition();
                    bool first = true;
                    for (const TParagraph &paragraph : item.Rows[r][c])
                        Paragraph(cell, paragraph, first);
                    // Items in the next cell, or after the table, start a list of their own.
                    List = nullptr;
                }
            }
            // This position is still inside the last cell. One block further lies the block that
            // follows a table in its parent frame, and the next paragraph fills it.
            cursor = table->lastCursorPosition();
            cursor.movePosition(QTextCursor::NextBlock);
            useCurrent = true;
        }
        cursor.endEditBlock();
        Doc->setUndoRedoEnabled(undo);
        // The edits above marked the document as changed.
        Doc->setModified(false);
    }

private:
    void Paragraph(QTextCursor &cursor, const TParagraph &paragraph, bool &useCurrent)
    {
        const TParaState &p = paragraph.Para;
        QTextBlockFormat format;
        static const Qt::Alignment Aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
        format.setAlignment(Aligns[std::clamp(p.Align, 0, 3)]);
        int left = p.Left;
        int first = p.First;
        // An item with left 720 and first -360 keeps a margin of 360 and no text indent; the list
        // format supplies the rest. The limits keep the margin from going negative and drop a
        // positive first-line indent.
        if (p.List) {
            // The list's own indent stands for the usual hanging indent of its items.
            left = std::max(0, left - 360);
            first = std::min(0, first + 360);
        }
        const qreal px = TRtfWriter::TwipsPerPixel;
        if (left)
            format.setLeftMargin(left / px);
        if (first)
            format.setTextIndent(first / px);
        if (p.Right)
            format.setRightMargin(p.Right / px);
        if (p.Before)
            format.setTopMargin(p.Before / px);
        if (p.After)
            format.setBottomMargin(p.After / px);
        // The empty character format keeps a new block from inheriting the format of the text
        // before it.
        if (useCurrent)
            cursor.setBlockFormat(format);
        else
            cursor.insertBlock(format, QTextCharFormat());
        useCurrent = false;

        if (p.List) {
            // Bullets after numbers start a new list, and so do items after an ordinary paragraph,
            // because that one clears List.
            if (List && ListKind == p.List) {
                List->add(cursor.block());
            } else {
                QTextListFormat listFormat;
                listFormat.setStyle(p.List == 1 ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal);
                listFormat.setIndent(1);
                List = cursor.createList(listFormat);
                ListKind = p.List;
            }
        } else {
            // The written mark is inserted only here; in a real list Qt draws the mark, and it
            // would show twice.
            List = nullptr;
            for (const TRun &run : paragraph.ListText)
                Insert(cursor, run);
        }
        for (const TRun &run : paragraph.Runs)
            Insert(cursor, run);
    }

    void Insert(QTextCursor &cursor, const TRun &run)
    {
        if (!run.Image.isNull()) {
            QTextImageFormat image;
            image.setName(TRtfReader::AddImage(Doc, run.Image));
            // Without a size the format sets none, and the picture shows at its own.
            if (!run.Size.isEmpty()) {
                image.setWidth(run.Size.width());
                image.setHeight(run.Size.height());
            }
            cursor.insertImage(image);
            return;
        }
        cursor.insertText(run.Text, CharFormat(run.Char));
    }

    QTextCharFormat CharFormat(const TCharState &c) const
    {
        QTextCharFormat format;
        // A font number that is not in the table leaves the family unset, so the document's
        // default font applies.
        const auto it = P.Fonts.constFind(c.Font < 0 ? P.DefaultFont : c.Font);
        if (it != P.Fonts.constEnd())
            format.setFontFamilies({it->Name});
        format.setFontPointSize(c.HalfPoints / 2.0);
        format.setFontWeight(c.Bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(c.Italic);
        format.setFontUnderline(c.Underline);
        format.setFontStrikeOut(c.Strike);
        if (c.Vertical == 1)
            format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (c.Vertical == 2)
            format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        // Index 0, an index past the table and an invalid entry all leave the colour unset. With 3
        // entries, only 1 and 2 can take effect.
        if (c.Fore > 0 && c.Fore < P.Colours.size() && P.Colours[c.Fore].isValid())
            format.setForeground(P.Colours[c.Fore]);
        if (c.Back > 0 && c.Back < P.Colours.size() && P.Colours[c.Back].isValid())
            format.setBackground(P.Colours[c.Back]);
        return format;
    }

    const TContent &P;
    QTextDocument *Doc;
    QTextList *List = nullptr;
    int ListKind = 0;
};

} // namespace

void BuildDocument(const TContent &content, QTextDocument *document)
{
    TBuilder(content, document).Run();
}

} // namespace RtfReading
