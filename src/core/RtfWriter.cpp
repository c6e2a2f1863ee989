/*
 * Turns a text document into RTF bytes and can save them to a file. The writer walks the frame
 * tree from the root and appends paragraphs, tables and pictures to a body; each font or colour
 * met on the way is looked up in a shared list, added if new, and written as its number. The
 * header with both tables is built afterwards and put in front. The result is plain ASCII: other
 * characters become escapes and pictures become hex digits. Saving goes through a temporary file
 * that replaces the target only on success.
 */
#include "core/RtfWriter.h"

#include "core/Utility.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QVariant>
#include <cmath>

// Gives the Windows-1252 byte for a UTF-16 code unit, or -1 if there is none. Below 0x80 and from
// 0xA0 to 0xFF the two codes agree; the rest is searched in the table, where entry i stands for
// byte 0x80 + i.
int TRtfWriter::Cp1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (Cp1252High[i] == c && c != 0)
            return 0x80 + i;
    return -1;
}

namespace {

// Text width of a table written across the page (6.25 inches).
constexpr int TableWidthTwips = 9000;
// The reader takes the same 360 twips off again when it builds a list, so a change here needs one
// there, or list margins shift with each save and load.
constexpr int ListIndentTwips = 360;

QByteArray Num(qint64 n)
{
    return QByteArray::number(n);
}

// Rounds to the nearest twip, since cutting off could lose one when a margin read from twips is
// written again.
int Twips(qreal pixels)
{
    return int(std::lround(pixels * TRtfWriter::TwipsPerPixel));
}

// Text escaped for RTF; tabs and soft line breaks become their control words.
void AppendText(QByteArray &out, QStringView text)
{
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
        } else if (c == '\t') {
            // The space ends the control word and is not shown. Without it, a tab before "le"
            // would read as the unknown word \table.
            out += "\\tab ";
        } else if (c == QChar::LineSeparator || c == '\n' || c == QChar::ParagraphSeparator) {
            // Even a paragraph separator becomes a soft break here; real paragraph ends are
            // written by the callers of WriteParagraph.
            out += "\\line ";
        } else if (c < 0x20 || c == QChar::ObjectReplacementCharacter) {
            // control characters and stray object marks carry no text
        } else if (c < 0x80) {
            out += char(c);
        } else if (const int b = TRtfWriter::Cp1252Byte(c); b >= 0) {
            static const char Hex[] = "0123456789abcdef";
            // Two hex digits, high half first: U+00E9 is byte 0xE9 and gives \'e9.
            out += "\\'";
            out += Hex[b >> 4];
            out += Hex[b & 15];
        } else {
            // A signed 16-bit code unit, then the one-byte fallback "?".
            out += "\\u" + Num(static_cast<int16_t>(c)) + "\\'3f";
        }
    }
}

// Guesses the font class from parts of the name, and the order of the tests matters: "DejaVu Sans
// Mono" has to match "mono" before "sans", and a name with both "sans" and "serif" must not count
// as roman.
QByteArray FontFamilyWord(const QString &family)
{
    const QString f = family.toLower();
    if (f.contains(QLatin1String("symbol")))
        return "\\ftech";
    if (f.contains(QLatin1String("courier")) || f.contains(QLatin1String("mono")) || f.contains(QLatin1String("consol")))
        return "\\fmodern";
    if (f.contains(QLatin1String("times")) || (f.contains(QLatin1String("serif")) && !f.contains(QLatin1String("sans"))) ||
        f.contains(QLatin1String("roman")) || f.contains(QLatin1String("georgia")) || f.contains(QLatin1String("garamond")))
        return "\\froman";
    if (f.contains(QLatin1String("arial")) || f.contains(QLatin1String("helvetica")) || f.contains(QLatin1String("sans")) ||
        f.contains(QLatin1String("verdana")) || f.contains(QLatin1String("tahoma")))
        return "\\fswiss";
    return "\\fnil";
}

class TWriter
{
public:
    explicit TWriter(const QTextDocument *document) : Doc(document)
    {
        DefaultFont = Doc->defaultFont();
        // The default font is entered first and so gets number 0, the one \deff0 in the header
        // refers to.
        FontIndex(DefaultFont.family());
    }

    QByteArray Run()
    {
        // The body first, so that the font and colour tables hold what it uses.
        QByteArray body;
        WriteFrame(body, Doc->rootFrame(), false);

        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < Fonts.size(); ++i) {
            // Charset 2 marks the symbol encoding, in which byte b7 is the bullet used for list
            // marks.
            out += "{\\f" + Num(i) + FontFamilyWord(Fonts[i]) + (Fonts[i] == SymbolFont ? "\\fcharset2 " : "\\fcharset0 ");
            // ";" ends a name in the table
            AppendText(out, QString(Fonts[i]).replace(QLatin1Char(';'), QLatin1Char(' ')));
            out += ";}";
        }
        out += "}\n";
        if (!Colours.isEmpty()) {
            // The first ";" closes an empty entry 0, the automatic colour, so the colours listed
            // here count from 1.
            out += "{\\colortbl;";
            for (const QRgb rgb : Colours)
                out += "\\red" + Num(qRed(rgb)) + "\\green" + Num(qGreen(rgb)) + "\\blue" + Num(qBlue(rgb)) + ';';
            out += "}\n";
        }
        out += "\\viewkind4\\pard\\plain\n";
        out += body;
        out += "}\n";
        return out;
    }

private:
    // Returns the family's place in the font table, adding it if new. An empty family means the
    // default font.
    int FontIndex(const QString &family)
    {
        const QString name = family.isEmpty() ? DefaultFont.family() : family;
        int i = Fonts.indexOf(name);
        if (i < 0) {
            Fonts.append(name);
            i = int(Fonts.size()) - 1;
        }
        return i;
    }

    // Index into the colour table (1 and up; 0 is the automatic colour).
    int ColourIndex(const QColor &colour)
    {
        // Opacity is dropped, so colours that differ only in alpha share one entry. The first
        // colour is stored at position 0 and returned as 1.
        const QRgb rgb = colour.rgb() & 0xFFFFFF;
        int i = Colours.indexOf(rgb);
        if (i < 0) {
            Colours.append(rgb);
            i = int(Colours.size()) - 1;
        }
        return i + 1;
    }

    void WriteFrame(QByteArray &out, const QTextFrame *frame, bool inTable)
    {
        for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextFrame *child = it.currentFrame()) {
                // The cast gives null for an ordinary frame, whose contents are then written as if
                // they stood in the parent.
                if (auto *table = qobject_cast<QTextTable *>(child); table && !inTable)
                    WriteTable(out, table);
                else
                    WriteFrame(out, child, inTable); // nested frames and tables in cells: their paragraphs
            } else {
                // An empty block gets its \par as well, which keeps blank lines.
                WriteParagraph(out, it.currentBlock(), inTable);
                out += "\\par\n";
            }
        }
    }

    // Each row is written as a definition with the right edge of every cell, then the cells'
    // contents, then \row. Both loops over the columns must advance by the same spans, so that
    // there are as many \cellx as \cell.
    void WriteTable(QByteArray &out, const QTextTable *table)
    {
        const int rows = table->rows();
        const int columns = table->columns();
        if (rows <= 0 || columns <= 0)
            return;
        // Whole twips only: 7 columns get 1285 each, and the table ends at 8995.
        const int columnWidth = TableWidthTwips / columns;
        for (int r = 0; r < rows; ++r) {
            out += "\\trowd\\trgaph108\\trleft0";
            for (int c = 0; c < columns;) {
                const QTextTableCell cell = table->cellAt(r, c);
                // For a spanned position cellAt returns the spanning cell, so only its top left
                // corner matches r and c. In 3 columns, a cell over the first two gives edges at
                // 6000 and 9000. In a lower row of such a cell each covered position counts as one
                // column.
                const int span = (cell.row() == r && cell.column() == c) ? std::max(1, cell.columnSpan()) : 1;
                c += span;
                out += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10"
                       "\\cellx" + Num(qint64(columnWidth) * std::min(c, columns));
            }
            out += '\n';
            for (int c = 0; c < columns;) {
                const QTextTableCell cell = table->cellAt(r, c);
                const bool own = cell.row() == r && cell.column() == c;
                c += own ? std::max(1, cell.columnSpan()) : 1;
                if (!own) {
                    // the lower part of a cell spanning rows: an empty cell
                    out += "\\pard\\intbl\\cell\n";
                    continue;
                }
                // Every paragraph of the cell but the last ends in \par, the last in \cell.
                QList<QTextBlock> blocks;
                CollectBlocks(cell.begin(), cell.end(), blocks);
                // Even a cell without blocks must be marked as table text before its \cell.
                if (blocks.isEmpty())
                    out += "\\pard\\intbl";
                for (int i = 0; i < blocks.size(); ++i) {
                    WriteParagraph(out, blocks[i], true);
                    out += i + 1 < blocks.size() ? "\\par\n" : "";
                }
                out += "\\cell\n";
            }
            out += "\\row\n";
        }
        // Ends the table formatting, so that \intbl does not carry on into what follows.
        out += "\\pard\n";
    }

    // Gathers the blocks of a cell in document order, going down into nested frames and tables,
    // whose paragraphs thus become the cell's own. The end has to be passed in because a cell is
    // only a stretch of its table's frame.
    static void CollectBlocks(QTextFrame::iterator it, QTextFrame::iterator end, QList<QTextBlock> &blocks)
    {
        for (; it != end && !it.atEnd(); ++it) {
            if (QTextFrame *child = it.currentFrame())
                CollectBlocks(child->begin(), child->end(), blocks);
            else
                blocks.append(it.currentBlock());
        }
    }

    // Writes the paragraph's properties and contents but not its end; the caller adds \par or
    // \cell.
    void WriteParagraph(QByteArray &out, const QTextBlock &block, bool inTable)
    {
        const QTextBlockFormat format = block.blockFormat();
        int left = Twips(format.leftMargin());
        int first = Twips(format.textIndent());
        const QTextList *list = block.textList();
        QByteArray listText;
        if (list) {
            const QTextListFormat listFormat = list->format();
            // The first line hangs back by one step to make room for the mark: a level 1 item
            // without margins gets \li360\fi-360.
            left += ListIndentTwips * std::max(1, listFormat.indent());
            first -= ListIndentTwips;
            // Letters and Roman numerals count as numbered but are written as \pndec, so they come
            // back as decimal numbers. Other styles become bullets.
            const bool numbered = listFormat.style() == QTextListFormat::ListDecimal ||
                                  listFormat.style() == QTextListFormat::ListLowerAlpha ||
                                  listFormat.style() == QTextListFormat::ListUpperAlpha ||
                                  listFormat.style() == QTextListFormat::ListLowerRoman ||
                                  listFormat.style() == QTextListFormat::ListUpperRoman;
            // itemNumber counts from 0, so the third item is written as "3.".
            if (numbered) {
                // Readers that know lists number the items themselves; \pntext is for the others.
                listText = "{\\pntext\\f" + Num(FontIndex(DefaultFont.family())) + ' ' +
                           Num(list->itemNumber(block) + 1) + ".\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent0"
                           "{\\pntxta .}}";
            } else {
                // The symbol font enters the font table only when a bulleted paragraph is met.
                const QByteArray symbol = Num(FontIndex(SymbolFont));
                listText = "{\\pntext\\f" + symbol + "\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf" + symbol +
                           "\\pnindent0{\\pntxtb\\'b7}}";
            }
        }
        // The list mark's groups come first, so that a control word always
        // ends the paragraph's words and the space after it is no text.
        out += "\\pard";
        if (inTable)
            out += "\\intbl";
        out += listText;
        // The mask removes the vertical flags, which would otherwise keep the cases from matching.
        switch (format.alignment() & Qt::AlignHorizontal_Mask) {
        case Qt::AlignRight:
            out += "\\qr";
            break;
        case Qt::AlignHCenter:
            out += "\\qc";
            break;
        case Qt::AlignJustify:
            out += "\\qj";
            break;
        default:
            out += "\\ql";
        }
        // \pard has just set indents and spacing to zero, so zero values need no word.
        if (left)
            out += "\\li" + Num(left);
        if (first)
            out += "\\fi" + Num(first);
        if (const int right = Twips(format.rightMargin()))
            out += "\\ri" + Num(right);
        if (const int before = Twips(format.topMargin()))
            out += "\\sb" + Num(before);
        if (const int after = Twips(format.bottomMargin()))
            out += "\\sa" + Num(after);
        out += ' ';

        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat charFormat = fragment.charFormat();
            // Must come before the text branch: AppendText drops object marks, and the picture
            // would be lost.
            if (charFormat.isImageFormat()) {
                const QTextImageFormat image = charFormat.toImageFormat();
                // An image fragment holds one object mark per picture.
                for (int i = 0; i < fragment.length(); ++i)
                    WritePicture(out, image);
                continue;
            }
            // The group confines the formatting to this fragment. The next one starts afresh, so
            // bold and the like are only ever switched on.
            out += '{';
            out += CharFormatWords(charFormat);
            out += ' ';
            AppendText(out, fragment.text());
            out += '}';
        }
    }

    QByteArray CharFormatWords(const QTextCharFormat &format)
    {
        // Attributes the fragment does not set itself are filled in from the default font.
        QFont font = format.font().resolve(DefaultFont);
        QByteArray words = "\\f" + Num(FontIndex(font.family()));
        // A font sized in pixels has no point size; 16 pixels then count as 12 points. \fs takes
        // half points, so 10.5 points give 21, and the lower limit of 2 is one point.
        qreal points = font.pointSizeF();
        if (points <= 0 && font.pixelSize() > 0)
            points = font.pixelSize() * 0.75;
        if (points <= 0)
            points = 12;
        words += "\\fs" + Num(std::max<qint64>(2, std::lround(points * 2)));
        if (font.bold())
            words += "\\b";
        if (font.italic())
            words += "\\i";
        if (font.underline())
            words += "\\ul";
        if (font.strikeOut())
            words += "\\strike";
        if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            words += "\\super";
        else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
            words += "\\sub";
        // Only a colour set on the text itself is written; other text keeps the automatic colour.
        if (format.hasProperty(QTextFormat::ForegroundBrush)) {
            const QBrush brush = format.foreground();
            if (brush.style() != Qt::NoBrush)
                words += "\\cf" + Num(ColourIndex(brush.color()));
        }
        if (format.hasProperty(QTextFormat::BackgroundBrush)) {
            const QBrush brush = format.background();
            if (brush.style() != Qt::NoBrush) {
                const QByteArray n = Num(ColourIndex(brush.color()));
                // Two words carry the same background, since some readers heed only one of them.
                words += "\\chcbpat" + n + "\\cb" + n;
            }
        }
        return words;
    }

    // An image resource may be stored as an image, a pixmap or encoded bytes. Other types, and
    // bytes that cannot be decoded, give a null image.
    QImage ImageOf(const QTextImageFormat &format) const
    {
        const QVariant resource = Doc->resource(QTextDocument::ImageResource, QUrl(format.name()));
        switch (resource.typeId()) {
        case QMetaType::QImage:
            return resource.value<QImage>();
        case QMetaType::QPixmap:
            return resource.value<QPixmap>().toImage();
        case QMetaType::QByteArray:
            return QImage::fromData(resource.toByteArray());
        default:
            return QImage();
        }
    }

    void WritePicture(QByteArray &out, const QTextImageFormat &format)
    {
        const QImage image = ImageOf(format);
        // A picture that is missing, or cannot be encoded below, is left out and the text around
        // it goes on.
        if (image.isNull())
            return;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return;
        // A size set in the format wins over the image's own. \picw and \pich give the stored
        // pixels, the two goal words the shown size in twips.
        const qreal width = format.width() > 0 ? format.width() : image.width();
        const qreal height = format.height() > 0 ? format.height() : image.height();
        out += "{\\pict\\pngblip\\picw" + Num(image.width()) + "\\pich" + Num(image.height()) + "\\picwgoal" +
               Num(Twips(width)) + "\\pichgoal" + Num(Twips(height)) + '\n';
        const QByteArray hex = png.toHex();
        // Breaks the digits into lines of 128, or 64 bytes of the picture; line ends among the
        // digits mean nothing in RTF.
        for (qsizetype i = 0; i < hex.size(); i += 128) {
            out += hex.mid(i, 128);
            out += '\n';
        }
        out += '}';
    }

    const QTextDocument *Doc;
    QFont DefaultFont;
    // Positions in this list and in Colours are already used in the written body, so entries may
    // be added but not moved or removed.
    QStringList Fonts;
    QList<QRgb> Colours;
    const QString SymbolFont = QStringLiteral("Symbol");
};

} // namespace

// No document gives an empty array, while an empty document still gives a complete RTF frame.
QByteArray TRtfWriter::Write(const QTextDocument *document)
{
    if (!document)
        return QByteArray();
    return TWriter(document).Run();
}

bool TRtfWriter::WriteFile(const QTextDocument *document, const QString &fileName, QString *error)
{
    // QSaveFile writes beside the target and replaces it on commit, so a failure at any step below
    // leaves an earlier file untouched.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QString reason;
    if (!Utility::WriteWhole(file, Write(document), reason)) {
        if (error)
            *error = reason;
        file.cancelWriting();
        return false;
    }
    // The replacement itself can still fail after all bytes were written, so success is reported
    // only after this.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
