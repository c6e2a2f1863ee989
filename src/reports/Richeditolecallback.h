#pragma once
#include <QObject>

class QMimeData;
class QTextEdit;

// The container side of a rich edit that holds pictures: it says what the
// edit may take in. Pictures may be inserted and deleted; pasted data is
// taken (the edit chooses the format); data dropped on the edit is refused.
// Installed on the edit by TIRichEditOle and owned by it.
class TIRichEditOleCallback : public QObject
{
public:
    explicit TIRichEditOleCallback(QTextEdit *richEdit);
    ~TIRichEditOleCallback() override;

    bool QueryInsertObject() const { return true; }
    bool DeleteObject() const { return true; }
    // Whether the edit takes the data: never by drag and drop.
    bool QueryAcceptData(const QMimeData *data, bool drop) const;
    // The effect offered to a drag over the edit: none.
    Qt::DropAction GetDragDropEffect() const { return Qt::IgnoreAction; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTextEdit *FRichEdit;
};
