// The viewers' pane with many lines: every line a line of its own wherever
// its paragraph ends (the text, the bullets, a third click, saving and
// printing), and a scroll bar that spans the lines at any width.
#include "reports/BulletPane.h"
#include "support/DarkRuns.h"

#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <gtest/gtest.h>

namespace {

QStringList Numbered(int first, int count)
{
    QStringList lines;
    for (int i = first; i < first + count; ++i)
        lines << QStringLiteral("2024-02-01 10:00:00   Cell 1:   Scan %1").arg(i);
    return lines;
}

// The pane's position of the start of a line.
int LineStart(const TBulletPane &pane, int line)
{
    int position = 0;
    const QStringList lines = pane.Lines();
    for (int i = 0; i < line; ++i)
        position += int(lines[i].size()) + 1;
    return position;
}

} // namespace

TEST(BulletPaneTest, LinesAppendedStayLinesInTextSavingAndCopying)
{
    TBulletPane pane;
    const QStringList first = Numbered(1, 70), second = Numbered(71, 5);
    pane.AppendLines(first.join('\n'));
    pane.AppendLines(second.join('\n'));
    EXPECT_EQ(pane.Lines(), first + second);
    EXPECT_EQ(pane.toPlainText(), (first + second).join('\n'));

    // A word of line 40 made bold: saved and printed, each line is a bulleted
    // paragraph of its own and the bold word stays bold.
    QTextCursor bold(pane.document());
    bold.setPosition(LineStart(pane, 40));
    bold.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    bold.mergeCharFormat(format);
    const std::unique_ptr<QTextDocument> bulleted = pane.BulletedDocument();
    ASSERT_EQ(bulleted->blockCount(), 75);
    QStringList paragraphs;
    int bullets = 0;
    for (QTextBlock block = bulleted->begin(); block.isValid(); block = block.next()) {
        paragraphs << block.text();
        bullets += block.textList() && block.textList()->format().style() == QTextListFormat::ListDisc;
    }
    EXPECT_EQ(bullets, 75);
    EXPECT_EQ(paragraphs, first + second);
    const QTextBlock forty = bulleted->findBlockByNumber(40);
    EXPECT_EQ(forty.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(forty.begin().fragment().text(), "2024");
    EXPECT_NE(bulleted->findBlockByNumber(39).begin().fragment().charFormat().fontWeight(), QFont::Bold);

    // Copied, lines come apart by line feeds.
    QTextCursor some(pane.document());
    some.setPosition(LineStart(pane, 30));
    some.setPosition(LineStart(pane, 33) - 1, QTextCursor::KeepAnchor);
    pane.setTextCursor(some);
    pane.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), first.mid(30, 3).join('\n'));
}

// Bullets stand beside the first line of each line of text, a wrapped
// one too, in whichever paragraph it is.
TEST(BulletPaneTest, ABulletBesideEveryLineOfText)
{
    TBulletPane pane;
    pane.resize(400, 300);
    QStringList lines = Numbered(1, 6);
    lines[2] += QStringLiteral(" and a long remark that goes on past the pane's width, so it wraps");
    pane.AppendLines(lines.join('\n'));
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    // Dark runs down the margin, a run a bullet.
    const QList<int> bullets = DarkRunStarts(pane, pane.BulletMargin() / 2 + pane.contentsRect().left() + 2);
    ASSERT_EQ(bullets.size(), 6);
    // The wrapped line takes two lines' height.
    const int step = bullets[1] - bullets[0];
    EXPECT_GT(step, 0);
    EXPECT_EQ(bullets[2] - bullets[1], step);
    EXPECT_EQ(bullets[3] - bullets[2], 2 * step);
    EXPECT_EQ(bullets[5] - bullets[4], step);
}

// A third click selects the line under the mouse with its line end, as it
// would a paragraph; dragging on adds whole lines.
TEST(BulletPaneTest, AThirdClickSelectsTheLine)
{
    TBulletPane pane;
    pane.resize(500, 400);
    const QStringList lines = Numbered(1, 10);
    pane.AppendLines(lines.join('\n'));
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QTextCursor at(pane.document());
    at.setPosition(LineStart(pane, 3) + 12);
    const QPoint point = pane.cursorRect(at).center();
    QTest::mouseDClick(pane.viewport(), Qt::LeftButton, {}, point);
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(pane.textCursor().selectionStart(), LineStart(pane, 3));
    EXPECT_EQ(pane.textCursor().selectionEnd(), LineStart(pane, 4));

    QTest::mouseDClick(pane.viewport(), Qt::LeftButton, {}, point);
    QTest::mousePress(pane.viewport(), Qt::LeftButton, {}, point);
    at.setPosition(LineStart(pane, 5) + 3);
    QMouseEvent move(QEvent::MouseMove, pane.cursorRect(at).center(), pane.viewport()->mapToGlobal(pane.cursorRect(at).center()),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane.viewport(), &move);
    QTest::mouseRelease(pane.viewport(), Qt::LeftButton, {}, pane.cursorRect(at).center());
    EXPECT_EQ(pane.textCursor().selectionStart(), LineStart(pane, 3));
    EXPECT_EQ(pane.textCursor().selectionEnd(), LineStart(pane, 6));
}

// Laid out or not, every line counts on the scroll bar, also after a new
// width has dropped the layouts.
TEST(BulletPaneTest, TheScrollBarSpansTheLinesAtAnyWidth)
{
    TBulletPane pane;
    pane.resize(500, 200);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QApplication::processEvents();
    pane.AppendLines(Numbered(1, 400).join('\n'));
    for (const int width : {0, 640, 420}) {
        SCOPED_TRACE(width);
        if (width > 0) {
            pane.resize(width, 200);
            QApplication::processEvents();
        }
        const QScrollBar *bar = pane.verticalScrollBar();
        EXPECT_GE(bar->maximum() + bar->pageStep(), 400);
        EXPECT_LE(bar->maximum() + bar->pageStep(), 402);
    }
    // The middle of the bar shows the middle lines.
    pane.verticalScrollBar()->setValue(200);
    QApplication::processEvents();
    const int top = pane.cursorForPosition(QPoint(5, 5)).position();
    EXPECT_GE(top, LineStart(pane, 199));
    EXPECT_LE(top, LineStart(pane, 202));
}

// Selected over its end, a line shows the highlight past its text as far as
// a paragraph's end does.
TEST(BulletPaneTest, ASelectedLineEndShowsAsAParagraphEnd)
{
    TBulletPane pane;
    pane.resize(400, 200);
    pane.AppendLines(QStringLiteral("Scan 1\nScan 2"));
    pane.AppendLines(QStringLiteral("Scan 3"));
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    pane.setFocus();
    QTextCursor all(pane.document());
    all.setPosition(LineStart(pane, 2), QTextCursor::KeepAnchor);
    pane.setTextCursor(all);
    QApplication::processEvents();
    const QImage image = pane.viewport()->grab().toImage();
    const QColor highlight = pane.palette().color(QPalette::Active, QPalette::Highlight);
    const auto lastHighlighted = [&](int line) {
        QTextCursor at(pane.document());
        at.setPosition(LineStart(pane, line));
        const int y = pane.cursorRect(at).center().y();
        int last = -1;
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == highlight)
                last = x;
        return last;
    };
    // The first line ends in its paragraph, the second ends the paragraph.
    EXPECT_GT(lastHighlighted(0), 0);
    EXPECT_EQ(lastHighlighted(0), lastHighlighted(1));
}

// Saved or printed, a long listing is bulleted in time in proportion to its
// length, not its square: every line its own bulleted paragraph, in lists
// short enough that adding a line to one costs little.
TEST(BulletPaneTest, ManyLinesAreBulletedForSavingAtOnce)
{
    constexpr int Many = 20000;
    TBulletPane pane;
    const QStringList lines = Numbered(1, Many);
    pane.AppendLines(lines.join('\n'));
    const std::unique_ptr<QTextDocument> bulleted = pane.BulletedDocument();
    ASSERT_EQ(bulleted->blockCount(), Many);
    EXPECT_EQ(bulleted->lastBlock().text(), lines.last());
    QHash<const QTextList *, int> lists;
    for (QTextBlock block = bulleted->begin(); block.isValid(); block = block.next()) {
        ASSERT_NE(block.textList(), nullptr) << block.blockNumber();
        ++lists[block.textList()];
    }
    for (const int count : std::as_const(lists))
        EXPECT_LE(count, TBulletPane::LinesPerList);
    EXPECT_EQ(lists.size(), (Many + TBulletPane::LinesPerList - 1) / TBulletPane::LinesPerList);
}
