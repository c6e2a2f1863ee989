#pragma once
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QPoint>
#include <memory>

class QTextLayout;
class TPaneLines;

// The viewers' pane while it holds only the rows listed: it draws the lines
// in sight from the rows themselves, as the bulleted text pane draws them
// (wrapped at its width, a bullet beside each line), and the operator
// scrolls, selects, copies and searches in it. What would change the text
// is handed on (EditWanted) for the pane to make the text editable first.
class TLineView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    struct TPlace
    {
        int Line = 0;
        int Column = 0;
        auto operator<=>(const TPlace &) const = default;
    };

    explicit TLineView(const TPaneLines &lines, QWidget *parent = nullptr);
    ~TLineView() override;

    // The lines were appended to or cleared.
    void LinesChanged();
    void SetTextFont(const QFont &font);

    TPlace Anchor() const { return FAnchor; }
    TPlace Caret() const { return FCaret; }
    // Selects from anchor to caret, the caret brought into sight.
    void Select(TPlace anchor, TPlace caret);
    bool HasSelection() const { return FAnchor != FCaret; }
    // Lines parted by '\n'.
    QString SelectedText() const;
    // Case-sensitive, from the end of the selection (the start when nothing
    // is selected); a match is selected.
    bool Find(const QString &text);
    void Copy() const;
    int TopLine() const;
    int BulletMargin() const;

Q_SIGNALS:
    // A key, click or menu that would change the text; handed on as it came.
    void EditWanted(QEvent *event);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    enum class TMove { NextChar, PreviousChar, NextWord, PreviousWord, NextRow, PreviousRow, RowStart, RowEnd,
                       NextPage, PreviousPage, Start, End };
    QTextLayout &Layout(int line) const;
    qreal Height(int line) const;
    qreal TextLeft() const;
    qreal WrapWidth() const;
    int LastTop() const;
    void AdjustScrollBar();
    void ShowCaret();
    TPlace PlaceAt(const QPoint &at) const;
    TPlace Moved(TPlace from, TMove move) const;
    int VisibleRows() const;
    void KeepSelection() const;

    const TPaneLines &FLines;
    QFont FTextFont;
    TPlace FAnchor, FCaret;
    // Only the lines in sight are laid out; the rest are made again when seen.
    mutable QHash<int, std::shared_ptr<QTextLayout>> FLayouts;
    bool FDragging = false;
    bool FSelectingLines = false;
    TPlace FLinesFrom;
    QElapsedTimer FDoubleClick;
    QPoint FDoubleClickPos;
};
