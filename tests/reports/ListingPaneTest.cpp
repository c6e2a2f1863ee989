// The viewers' pane while it holds only the rows listed: it shows, selects,
// copies, finds and saves as the editor would with the same lines, and the
// first edit carries on in the editor as if it had been made there.
#include "reports/ListingPane.h"

#include "core/RtfWriter.h"
#include "reports/BulletPane.h"
#include "reports/LineView.h"
#include "support/DarkRuns.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr std::array<int, 3> NoteLine{0, 2, 1};

// Rows of notes (time, note, type) in blocks of seven, and their lines.
struct TRows
{
    QList<TLogRows::TBlock> Blocks;
    QStringList Lines;
    explicit TRows(int count, const QString &longOne = QString())
    {
        for (int i = 0; i < count; ++i) {
            if (i % 7 == 0)
                Blocks << TLogRows::TBlock();
            const QString note = i == 2 && !longOne.isEmpty() ? longOne : QStringLiteral("Scan %1 done").arg(i);
            Blocks.last().Add(QStringLiteral("2024-02-01 10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')));
            Blocks.last().Add(note);
            Blocks.last().Add(QStringLiteral("Cell %1").arg(i % 3));
            Lines << Blocks.last().Field(Blocks.last().Ends.size() - 3) + "   Cell " + QString::number(i % 3) + ":   " + note;
        }
    }
};

// A listing pane and an editor holding the same lines, at the same size.
struct TPanes
{
    TListingPane Listed;
    TBulletPane Editor;
    explicit TPanes(const TRows &rows, QSize size = QSize(500, 300))
    {
        Listed.AppendRows(rows.Blocks, 3, NoteLine);
        Editor.AppendLines(rows.Lines.join('\n'));
        Listed.resize(size);
        Editor.resize(size);
    }
    // The same selection in both, from (line, column) to (line, column).
    void Select(int fromLine, int fromColumn, int toLine, int toColumn)
    {
        Listed.View()->Select({fromLine, fromColumn}, {toLine, toColumn});
        QTextCursor cursor(Editor.document());
        cursor.setPosition(Position(fromLine, fromColumn));
        cursor.setPosition(Position(toLine, toColumn), QTextCursor::KeepAnchor);
        Editor.setTextCursor(cursor);
    }
    int Position(int line, int column) const
    {
        int position = 0;
        const QStringList lines = Editor.Lines();
        for (int i = 0; i < line; ++i)
            position += int(lines[i].size()) + 1;
        return position + column;
    }
    static QString Plain(QString text)
    {
        for (QChar &c : text)
            if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
                c = '\n';
        return text;
    }
};

} // namespace

// Keys that move and select: the same text selected as in the editor, from
// the same caret, across the paragraphs the editor keeps its lines in.
TEST(ListingPaneTest, KeysSelectWhatTheEditorsKeysSelect)
{
    const TRows rows(70);
    struct TCase
    {
        const char *Name;
        QList<QKeySequence> Keys;
    };
    const TCase cases[] = {
        {"three characters on", {Qt::SHIFT | Qt::Key_Right, Qt::SHIFT | Qt::Key_Right, Qt::SHIFT | Qt::Key_Right}},
        {"back over the line's start", {Qt::SHIFT | Qt::Key_Home, Qt::SHIFT | Qt::Key_Left, Qt::SHIFT | Qt::Key_Left}},
        {"to the line's end", {Qt::SHIFT | Qt::Key_End}},
        {"two lines down", {Qt::SHIFT | Qt::Key_Down, Qt::SHIFT | Qt::Key_Down}},
        {"a line up", {Qt::SHIFT | Qt::Key_Up}},
        {"words", {Qt::CTRL | Qt::SHIFT | Qt::Key_Right, Qt::CTRL | Qt::SHIFT | Qt::Key_Right}},
        {"to the end", {Qt::CTRL | Qt::SHIFT | Qt::Key_End}},
        {"to the start", {Qt::CTRL | Qt::SHIFT | Qt::Key_Home}},
        {"moved, then on", {Qt::Key_Down, Qt::Key_End, Qt::SHIFT | Qt::Key_Left}},
        {"all", {QKeySequence(QKeySequence::SelectAll)}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TPanes panes(rows);
        panes.Listed.show();
        panes.Editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panes.Editor));
        panes.Select(31, 5, 31, 5);
        for (const QKeySequence &key : c.Keys) {
            QTest::keySequence(panes.Listed.View(), key);
            QTest::keySequence(&panes.Editor, key);
        }
        EXPECT_FALSE(panes.Listed.Editing());
        EXPECT_EQ(panes.Listed.SelectedText(), TPanes::Plain(panes.Editor.textCursor().selectedText()));
        EXPECT_EQ(panes.Listed.SelectionStart(), panes.Editor.textCursor().selectionStart());
    }
}

// The first edit makes the lines a document, the selection kept: what it
// gives is what the same edit gives in the editor, and the pane edits on.
TEST(ListingPaneTest, TheFirstEditGoesOnInTheEditorAsIfMadeThere)
{
    const TRows rows(70);
    struct TCase
    {
        const char *Name;
        std::function<void(TListingPane &)> Listed;
        std::function<void(TBulletPane &)> Editor;
    };
    const auto key = [](int k) {
        return TCase{"", [k](TListingPane &p) { QTest::keyClick(p.View(), Qt::Key(k)); },
                     [k](TBulletPane &p) { QTest::keyClick(&p, Qt::Key(k)); }};
    };
    TCase typed = key(Qt::Key_Z), erased = key(Qt::Key_Backspace), broken = key(Qt::Key_Return);
    typed.Name = "a letter typed";
    erased.Name = "backspace";
    broken.Name = "a line broken";
    const TCase cases[] = {
        typed,
        erased,
        broken,
        {"cut", [](TListingPane &p) { p.cut(); }, [](TBulletPane &p) { p.cut(); }},
        {"pasted", [](TListingPane &p) { p.paste(); }, [](TBulletPane &p) { p.paste(); }},
        {"pasted by keys", [](TListingPane &p) { QTest::keySequence(p.View(), QKeySequence::Paste); },
         [](TBulletPane &p) { QTest::keySequence(&p, QKeySequence::Paste); }},
        {"bold", [](TListingPane &p) {
             QTextCharFormat bold;
             bold.setFontWeight(QFont::Bold);
             p.MergeCurrentCharFormat(bold);
         },
         [](TBulletPane &p) {
             QTextCharFormat bold;
             bold.setFontWeight(QFont::Bold);
             p.mergeCurrentCharFormat(bold);
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QApplication::clipboard()->setText("pasted\ntwice");
        TPanes panes(rows);
        panes.Select(40, 30, 33, 22); // backwards, over a paragraph's end
        c.Listed(panes.Listed);
        const QString listedClipboard = QApplication::clipboard()->text();
        QApplication::clipboard()->setText("pasted\ntwice");
        c.Editor(panes.Editor);
        EXPECT_EQ(listedClipboard, QApplication::clipboard()->text());
        ASSERT_TRUE(panes.Listed.Editing());
        EXPECT_EQ(panes.Listed.Lines(), panes.Editor.Lines());
        const QTextCursor listed = panes.Listed.Editor()->textCursor(), editor = panes.Editor.textCursor();
        EXPECT_EQ(listed.anchor(), editor.anchor());
        EXPECT_EQ(listed.position(), editor.position());
        EXPECT_EQ(listed.charFormat().fontWeight(), editor.charFormat().fontWeight());
        // A key goes on where the edit left off.
        QTest::keyClick(panes.Listed.Editor(), Qt::Key_Q);
        QTest::keyClick(&panes.Editor, Qt::Key_Q);
        EXPECT_EQ(panes.Listed.Lines(), panes.Editor.Lines());
        // Cleared, it lists rows again.
        panes.Listed.clear();
        EXPECT_FALSE(panes.Listed.Editing());
        EXPECT_TRUE(panes.Listed.Lines().isEmpty());
        panes.Listed.AppendRows(rows.Blocks, 3, NoteLine);
        EXPECT_EQ(panes.Listed.Lines(), rows.Lines);
        EXPECT_FALSE(panes.Listed.Editing());
    }
}

// Found, copied, saved and opened: as the editor with the same lines.
TEST(ListingPaneTest, FindCopySaveAndOpenAsTheEditorWould)
{
    const TRows rows(40);
    TPanes panes(rows);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(panes.Listed.Find("Cell 2:   Scan")) << i;
        const QTextCursor current = panes.Editor.textCursor();
        const QTextCursor found = panes.Editor.document()->find("Cell 2:   Scan", current.hasSelection() ? current.selectionEnd() : 0,
                                                               QTextDocument::FindCaseSensitively);
        panes.Editor.setTextCursor(found);
        EXPECT_EQ(panes.Listed.SelectionStart(), found.selectionStart());
        EXPECT_EQ(panes.Listed.SelectedText(), "Cell 2:   Scan");
    }
    EXPECT_FALSE(panes.Listed.Find("cell 2")) << "case counts";
    EXPECT_FALSE(panes.Listed.ReplaceFirst("no such text", "x"));
    EXPECT_FALSE(panes.Listed.Editing()) << "a text not there needs no document";

    panes.Select(3, 10, 6, 4);
    panes.Listed.copy();
    const QString copied = QApplication::clipboard()->text();
    panes.Editor.copy();
    EXPECT_EQ(copied, QApplication::clipboard()->text());
    EXPECT_EQ(panes.Listed.toPlainText(), panes.Editor.toPlainText());

    // Saved: the same file as the editor's.
    EXPECT_EQ(TRtfWriter::Write(panes.Listed.BulletedDocument().get()), TRtfWriter::Write(panes.Editor.BulletedDocument().get()));
    EXPECT_FALSE(panes.Listed.Editing());

    // A file that is no rich text changes nothing; one that is replaces the lines.
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.rtf"), good = dir.filePath("good.rtf");
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("plain words");
    }
    QString error;
    EXPECT_FALSE(panes.Listed.Open(bad, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(panes.Listed.Lines(), rows.Lines);
    TBulletPane other;
    other.AppendLines("one\ntwo");
    ASSERT_TRUE(TRtfWriter::WriteFile(other.BulletedDocument().get(), good));
    EXPECT_TRUE(panes.Listed.Open(good, &error));
    EXPECT_EQ(panes.Listed.Lines(), QStringList({"one", "two"}));
}

// Shown, the lines stand where the editor's do: a bullet beside each, a
// wrapped one too, and a click lands on the same character.
TEST(ListingPaneTest, ShownWhereTheEditorShowsThem)
{
    const TRows rows(12, QStringLiteral("a long remark that goes on past the pane's width, so that it wraps at a blank"));
    TPanes panes(rows, QSize(420, 300));
    panes.Listed.show();
    panes.Editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panes.Listed));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panes.Editor));
    const int x = panes.Editor.BulletMargin() / 2 + panes.Editor.contentsRect().left() + 2;
    const QList<int> listed = DarkRunStarts(panes.Listed, x), editor = DarkRunStarts(panes.Editor, x);
    EXPECT_EQ(DarkRunStarts(panes.Listed, 60), DarkRunStarts(panes.Editor, 60)) << "the text's rows";
    ASSERT_GE(editor.size(), 8);
    EXPECT_EQ(listed.mid(0, editor.size()), editor);
    for (const QPoint at : {QPoint(120, 30), QPoint(200, 65), QPoint(60, 150)}) {
        SCOPED_TRACE(at.y());
        QTest::mouseClick(panes.Listed.View()->viewport(), Qt::LeftButton, {}, at);
        const QPoint inEditor = panes.Editor.viewport()->mapFromGlobal(panes.Listed.View()->viewport()->mapToGlobal(at));
        QTest::mouseClick(panes.Editor.viewport(), Qt::LeftButton, {}, inEditor);
        EXPECT_EQ(panes.Listed.SelectionStart(), panes.Editor.textCursor().position());
    }
    // A third click selects the line with its end.
    const QPoint at(150, 30);
    QTest::mouseDClick(panes.Listed.View()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(panes.Listed.View()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(panes.Listed.SelectedText(), rows.Lines[1] + "\n");
}
