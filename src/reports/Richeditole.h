#pragma once
#include <QPointer>
#include <QString>
#include <memory>

class QImage;
class QTextEdit;
class TIRichEditOleCallback;

// Lets a rich edit hold pictures in its text: the report places the monitor
// charts into its edit this way. Pictures are embedded in the edit's
// document and saved with it (TRtfWriter writes them as PNG).
//
// Failures are results with a text (LastError), never exceptions.
class TIRichEditOle
{
public:
    explicit TIRichEditOle(QTextEdit *richEdit);
    ~TIRichEditOle();
    TIRichEditOle(const TIRichEditOle &) = delete;
    TIRichEditOle &operator=(const TIRichEditOle &) = delete;

    // Inserts the clipboard's picture at the insertion point. False, with
    // PasteRefused, when the clipboard holds none.
    bool PasteBitmap();
    // Inserts the picture at the insertion point (false, with PasteRefused,
    // for a null picture).
    bool InsertBitmap(const QImage &image);
    // Pictures need no closing: true while the edit exists; false, with
    // NotValid, when there is no edit.
    bool CloseObjects(bool promptToSave);
    // The number of pictures in the edit's text.
    int ObjectCount() const;

    QString LastError() const { return FLastError; }

    static const QString PasteRefused; // "RichEdit refused to paste object."
    static const QString NotValid;     // "RichEdit OLE interface is not valid."

private:
    QPointer<QTextEdit> FRichEdit;
    std::unique_ptr<TIRichEditOleCallback> FCallback;
    QString FLastError;
};
