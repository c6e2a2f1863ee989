#pragma once
#include <QByteArray>
#include <QString>

class QImage;
class QTextDocument;

// Reads rich text (RTF) into a text document: what TRtfWriter writes and
// the ordinary RTF of word processors. Kept: paragraphs, tabs and line
// breaks, fonts and sizes, bold, italic, underline, strike-out, raised and
// lowered text, colours, alignment and indents, bullet and numbered lists,
// simple tables (one level; deeper ones are flattened into their cells),
// field results, and PNG, JPEG and device-independent bitmap pictures.
// Style sheets, document information, headers, footers, footnotes, unknown
// "\*" destinations and other pictures are skipped.
//
// The reader works through the input once, with a bounded group depth and
// bounded numbers; malformed input gives whatever text could be read and
// never a crash.
class TRtfReader
{
public:
    // Replaces the document's content. False, with the reason, when the data
    // is not rich text (it must open with "{\rtf").
    static bool Read(const QByteArray &rtf, QTextDocument *document, QString *error = nullptr);
    // Reads a file of at most MaxFileSize bytes.
    static bool ReadFile(const QString &fileName, QTextDocument *document, QString *error = nullptr);

    // Adds the picture to the document as a resource of its own and returns
    // the name under which a QTextImageFormat shows it.
    static QString AddImage(QTextDocument *document, const QImage &image);

    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;
    static constexpr int MaxDepth = 256;
    static constexpr int MaxTableColumns = 63;
};
