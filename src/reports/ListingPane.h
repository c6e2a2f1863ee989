#pragma once
#include "reports/LogRows.h"
#include "reports/PaneLines.h"

#include <QFont>
#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>

class QEvent;
class QStackedLayout;
class QTextCharFormat;
class QTextDocument;
class TBulletPane;
class TLineView;

// The viewers' rich-text pane: one bulleted line a row listed. As long as it
// holds only the rows listed, their lines are drawn from the grid's rows
// (TLineView), which cost no copy of their text; the first edit (a key, a
// cut or paste, a replace, a font on a selection, a file opened) puts the
// lines into an editable bulleted document (TBulletPane), the selection and
// the place kept, and the pane goes on as an editor until it is cleared.
class TListingPane : public QWidget
{
    Q_OBJECT
public:
    explicit TListingPane(QWidget *parent = nullptr);
    ~TListingPane() override;

    // Rows as new lines at the end (see TPaneLines for a line).
    void AppendRows(const QList<TLogRows::TBlock> &blocks, int columns, std::array<int, 3> lineColumns);
    // Empties the pane, which holds rows listed again.
    void clear();
    // The lines of the pane (none when it is empty).
    QStringList Lines() const;
    QString toPlainText() const;
    // The lines as a rich-text document with a bulleted paragraph a line,
    // for saving and printing.
    std::unique_ptr<QTextDocument> BulletedDocument() const;

    // Search from the end of the selection (the start when nothing is
    // selected), case-sensitive; a match is selected and the pane focused.
    bool Find(const QString &text);
    // Replaces the first occurrence in the whole pane.
    bool ReplaceFirst(const QString &text, const QString &replacement);
    // Lines parted by '\n'.
    QString SelectedText() const;
    // The selection's start as a position in the text, a line's end counted
    // as one character.
    int SelectionStart() const;
    // Replaces the lines by a rich-text file's; on an error nothing changes.
    bool Open(const QString &fileName, QString *error);

    QFont CurrentFont() const;
    // The format given to the selection (to what is typed next without one).
    void MergeCurrentCharFormat(const QTextCharFormat &format);
    void SetDefaultFont(const QFont &font);

    // Whether the lines are an editable document by now.
    bool Editing() const { return FEditing; }
    TLineView *View() const { return FView; }
    // The editable document's pane; the lines are put into it first.
    TBulletPane *Editor();

public Q_SLOTS:
    void cut();
    void copy();
    void paste();

private:
    void Edit();
    void HandOn(QEvent *event);
    int Position(int line, int column) const;

    TPaneLines FLines;
    TLineView *FView = nullptr;
    TBulletPane *FEditor = nullptr;
    QStackedLayout *FStack = nullptr;
    bool FEditing = false;
};
