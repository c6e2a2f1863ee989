#pragma once
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QStringList>
#include <memory>

class QTextDocument;

// The viewers' text pane: a line of its own for each row, with a bullet in
// the margin. Rows appended are kept a few dozen to a paragraph, separated
// within it by line separators: the document then has a paragraph for every
// few dozen rows, not one a row, so a million rows go in at a fraction of
// the cost and find runs over far fewer paragraphs. Its layout reaches only
// the lines in sight. The text is edited, searched, cut and pasted as in any
// editor; a paragraph break and a line separator both begin a line.
class TBulletPane : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TBulletPane(QWidget *parent = nullptr);

    // Lines (separated by '\n') as new lines at the end; not undoable.
    void AppendLines(QString lines);
    // The lines of the pane (none when it is empty).
    QStringList Lines() const;
    // The text as a rich-text document with a bulleted paragraph a line, for
    // saving and printing.
    std::unique_ptr<QTextDocument> BulletedDocument() const;
    // The margin that holds the bullets, in pixels.
    int BulletMargin() const;
    // Bullets every paragraph of a document, as saving and printing show them.
    static void BulletParagraphs(QTextDocument *document);

    // Rows appended together share a paragraph, this many at most.
    static constexpr int LinesPerParagraph = 32;
    // The bulleted document's lists hold this many lines at most: each block
    // a list takes marks all its blocks changed, so one long list would cost
    // the square of its length.
    static constexpr int LinesPerList = 16;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    friend class TBulletMargin;
    void PaintBullets(QPaintEvent *event);
    void KeepLineCounts();
    // A third click selects the line under the mouse, as it would a paragraph.
    void SelectLines(const QPoint &at, bool extend);
    QWidget *FMargin = nullptr;
    QElapsedTimer FDoubleClick;
    QPoint FDoubleClickPos;
    int FLineAnchorStart = -1;
    int FLineAnchorEnd = -1;
};
