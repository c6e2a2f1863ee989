#pragma once
#include <QPlainTextEdit>
#include <memory>

class QTextDocument;

// The viewers' text pane: one paragraph a line, each with a bullet in the
// margin. Its layout reaches only the lines in sight, so a pane of a million
// lines opens, scrolls and takes appended lines at once; the text is edited,
// searched, cut and pasted as in any editor.
class TBulletPane : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TBulletPane(QWidget *parent = nullptr);

    // Lines (separated by '\n') as new paragraphs at the end; not undoable.
    void AppendLines(const QString &lines);
    // The text as a rich-text document whose paragraphs are bulleted, for
    // saving and printing.
    std::unique_ptr<QTextDocument> BulletedDocument() const;
    // The margin that holds the bullets, in pixels.
    int BulletMargin() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TBulletMargin;
    void PaintBullets(QPaintEvent *event);
    QWidget *FMargin = nullptr;
};
