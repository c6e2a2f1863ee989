/*
 * Filters the events of a text edit and its viewport so that drags and drops are refused before
 * the edit handles them, while other events pass through.
 */
#include "reports/Richeditolecallback.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QTextEdit>

TIRichEditOleCallback::TIRichEditOleCallback(QTextEdit *richEdit) : FRichEdit(richEdit)
{
    // Drops arrive at the viewport.
    FRichEdit->viewport()->installEventFilter(this);
    FRichEdit->installEventFilter(this);
}

TIRichEditOleCallback::~TIRichEditOleCallback() = default;

bool TIRichEditOleCallback::QueryAcceptData(const QMimeData *data, bool drop) const
{
    Q_UNUSED(data);
    return !drop;
}

bool TIRichEditOleCallback::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // Drag enter and drag move events derive from QDropEvent, so this cast holds for the three
        // cases.
        auto *drop = static_cast<QDropEvent *>(event);
        if (QueryAcceptData(drop->mimeData(), true))
            break;
        drop->setDropAction(GetDragDropEffect());
        drop->ignore();
        // Returning true stops the event here; otherwise the edit would still process the drop.
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
