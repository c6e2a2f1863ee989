#pragma once
#include <QByteArray>
#include <QString>

class QTextDocument;

// Writes a text document as rich text (RTF 1.x in the Windows-1252 code
// page), so that word processors and other readers open it: fonts, sizes,
// bold, italic, underline, strike-out, raised and lowered text, colours,
// paragraph alignment and indents, bullet and numbered lists, simple tables,
// and pictures embedded as PNG.
//
// Characters of Windows-1252 are written as \'xx, all others as \uN with a
// "?" fallback; "\", "{" and "}" are escaped.
class TRtfWriter
{
public:
    static QByteArray Write(const QTextDocument *document);
    // Writes the file in one piece (an older file is replaced only when the
    // whole text was written). False, with the reason, when it cannot.
    static bool WriteFile(const QTextDocument *document, const QString &fileName, QString *error = nullptr);

    // Twips per pixel of the document (96 pixels per inch).
    static constexpr int TwipsPerPixel = 15;

    // Windows-1252: the characters of bytes 0x80 to 0x9F (0 where the code
    // page has none); bytes 0xA0 to 0xFF are the same as in Unicode.
    static constexpr char16_t Cp1252High[32] = {
        0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
        0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    // The Windows-1252 byte of a character, or -1 when the code page lacks it.
    static int Cp1252Byte(char16_t c);
};
