/*
 * Puts pictures into a text edit's document at the cursor and counts them there. Clipboard
 * pictures take the same path as images handed in directly, after the callback has been asked for
 * permission. The edit is held by a guarded pointer, so once it is destroyed, calls fail with a
 * text or return zero instead of touching it.
 */
#include "reports/Richeditole.h"

#include "reports/Richeditolecallback.h"
#include "core/RtfReader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextImageFormat>

const QString TIRichEditOle::PasteRefused = QStringLiteral("RichEdit refused to paste object.");
const QString TIRichEditOle::NotValid = QStringLiteral("RichEdit OLE interface is not valid.");

TIRichEditOle::TIRichEditOle(QTextEdit *richEdit) : FRichEdit(richEdit)
{
    // The callback's constructor uses the edit at once, so none is made for a null one.
    if (FRichEdit)
        FCallback = std::make_unique<TIRichEditOleCallback>(FRichEdit);
}

TIRichEditOle::~TIRichEditOle()
{
    // The callback leaves the edit with its own destruction (an event filter
    // is removed when its object goes); an edit already gone needs nothing.
    FCallback.reset();
}

bool TIRichEditOle::PasteBitmap()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    // An empty clipboard yields a null image, which InsertBitmap turns into PasteRefused.
    return InsertBitmap(clipboard ? clipboard->image() : QImage());
}

bool TIRichEditOle::InsertBitmap(const QImage &image)
{
    FLastError.clear();
    if (!FRichEdit || image.isNull() || (FCallback && !FCallback->QueryInsertObject())) {
        FLastError = PasteRefused;
        return false;
    }
    QTextImageFormat format;
    // The image must be a resource of this same document, because the format refers to it only by
    // name.
    format.setName(TRtfReader::AddImage(FRichEdit->document(), image));
    QTextCursor cursor = FRichEdit->textCursor();
    cursor.insertImage(format);
    // textCursor() returned a copy; setting it back moves the visible insertion point past the
    // picture.
    FRichEdit->setTextCursor(cursor);
    return true;
}

bool TIRichEditOle::CloseObjects(bool promptToSave)
{
    Q_UNUSED(promptToSave); // a picture has nothing to save of its own
    FLastError.clear();
    if (!FRichEdit) {
        FLastError = NotValid;
        return false;
    }
    return true;
}

int TIRichEditOle::ObjectCount() const
{
    if (!FRichEdit)
        return 0;
    int count = 0;
    const QTextDocument *doc = FRichEdit->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                count += it.fragment().length();
    return count;
}
