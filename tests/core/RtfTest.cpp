// The rich-text writer and reader: a round trip of every formatting feature,
// an independent reader (unrtf) on the output, ordinary RTF of other programs,
// and malformed input.
#include "core/RtfReader.h"
#include "core/RtfWriter.h"
#include "support/FileSizeLimit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

// GoogleTest finds this overload through the namespace of QString, the global one, so it must stay
// outside the unnamed namespace below. Without it a failed comparison prints the text in a form
// that is hard to read.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Two different colours on one diagonal of a white field, so that a picture that comes back
// mirrored, turned or cropped no longer equals this one.
QImage TestPicture()
{
    QImage image(40, 24, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, 20, 12, Qt::red);
    painter.fillRect(20, 12, 20, 12, QColor(0, 128, 255));
    painter.end();
    return image;
}

// Sets each property even when it is off, so that the text carries an explicit normal weight or an
// explicit lack of underline instead of leaving it unset.
QTextCharFormat Format(const QString &family, qreal points, bool bold = false, bool italic = false,
                       bool underline = false, bool strike = false)
{
    QTextCharFormat f;
    f.setFontFamilies({family});
    f.setFontPointSize(points);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(italic);
    f.setFontUnderline(underline);
    f.setFontStrikeOut(strike);
    return f;
}

// Holds nothing but the alignment. Handed to insertBlock, it replaces the format of the paragraph
// before, list membership included, which is how FillDocument ends its list.
QTextBlockFormat Aligned(Qt::Alignment alignment)
{
    QTextBlockFormat f;
    f.setAlignment(alignment);
    return f;
}

// A document with every feature the writer keeps.
void FillDocument(QTextDocument &doc)
{
    QFont base("Times New Roman");
    base.setPointSize(12);
    doc.setDefaultFont(base);
    QTextCursor c(&doc);
    // A new document already has one empty paragraph; inserting a block here would leave that one
    // in front of the title.
    c.setBlockFormat(Aligned(Qt::AlignHCenter));
    c.insertText("Title", Format("Times New Roman", 14, true, false, true));
    c.insertBlock(Aligned(Qt::AlignLeft));
    c.insertText("plain ", Format("Times New Roman", 12));
    c.insertText("bold ", Format("Times New Roman", 12, true));
    c.insertText("italic ", Format("Times New Roman", 12, false, true));
    c.insertText("struck", Format("Courier New", 10, false, false, false, true));
    c.insertBlock(Aligned(Qt::AlignRight));
    QTextCharFormat red = Format("Arial", 9);
    red.setForeground(QColor(200, 10, 20));
    c.insertText("red right", red);
    c.insertBlock(Aligned(Qt::AlignJustify));
    c.insertText(QString::fromUtf8("escapes \\ { } tab\there and line") + QChar::LineSeparator +
                     QString::fromUtf8("break: Grüße € Ω 😀"),
                 Format("Times New Roman", 12));
    c.insertBlock(Aligned(Qt::AlignLeft)); // an empty paragraph
    c.insertBlock(Aligned(Qt::AlignHCenter));
    QTextImageFormat image;
    // Adds the picture to the document's resources and gives the name by which the image format
    // refers to it.
    image.setName(TRtfReader::AddImage(&doc, TestPicture()));
    c.insertImage(image);
    c.insertBlock(Aligned(Qt::AlignLeft));
    c.insertText("first bullet", Format("Times New Roman", 12));
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    c.createList(bullets);
    // Without a format of its own the new block takes over the current one and so stays in the
    // list.
    c.insertBlock();
    c.insertText("second bullet", Format("Times New Roman", 12));
    c.insertBlock(Aligned(Qt::AlignLeft));
    c.insertText("before the table", Format("Times New Roman", 12));
    QTextTable *table = c.insertTable(2, 2);
    const char *cells[] = {"a1", "b1", "a2", "b2"};
    // Row and column come from one index: i = 2 gives row 1, column 0, which gets a2.
    for (int i = 0; i < 4; ++i)
        table->cellAt(i / 2, i % 2).firstCursorPosition().insertText(cells[i], Format("Times New Roman", 12));
    // The last position in the table is in its last cell, so the next block is the paragraph after
    // the table.
    c = table->lastCursorPosition();
    c.movePosition(QTextCursor::NextBlock);
    c.insertText("after the table", Format("Times New Roman", 12));
}

// Flattens a document into one string per top-level item, so that two documents can be compared at
// once. A paragraph gives its text, and a table gives one bracketed entry with the first paragraph
// of each cell, row by row: FillDocument's table becomes [a1|b1|a2|b2].
QStringList TopLevelTexts(const QTextDocument &doc)
{
    QStringList out;
    // The iterator stands on either a child frame or a paragraph. A frame that is no table has no
    // current block and adds nothing.
    for (QTextFrame::iterator it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (auto *table = qobject_cast<QTextTable *>(it.currentFrame())) {
            QStringList cells;
            for (int r = 0; r < table->rows(); ++r)
                for (int col = 0; col < table->columns(); ++col) {
                    const QTextTableCell cell = table->cellAt(r, col);
                    cells << QTextCursor(doc.findBlock(cell.firstPosition()))
                                 .document()
                                 ->findBlock(cell.firstPosition())
                                 .text();
                }
            out << "[" + cells.join('|') + "]";
        } else if (it.currentBlock().isValid()) {
            out << it.currentBlock().text();
        }
    }
    return out;
}

// A fragment is a run of text with one character format, so the text looked for must lie within
// such a run. The first match wins; without one the result is an invalid fragment.
QTextFragment FragmentWith(const QTextDocument &doc, const QString &text)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(text))
                return it.fragment();
    return QTextFragment();
}

// Looks through table cells too. Without a match the result is an invalid block, whose textList()
// is null.
QTextBlock BlockWith(const QTextDocument &doc, const QString &text)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text().contains(text))
            return b;
    return QTextBlock();
}

// Every paragraph's raw text (line separators and no-break spaces kept), cells included.
QString Text(const QTextDocument &doc)
{
    QStringList blocks;
    // QTextDocument::toPlainText() would turn line separators into newlines and no-break spaces
    // into plain ones, hiding differences that the cases of OrdinaryRtfGivesItsText depend on.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocks << b.text();
    return blocks.join('\n');
}

} // namespace

TEST(RtfRoundTrip, EveryFeatureComesBack)
{
    QTextDocument doc;
    FillDocument(doc);
    const QByteArray rtf = TRtfWriter::Write(&doc);
    ASSERT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    EXPECT_EQ(rtf.count("\\pngblip"), 1);

    QTextDocument back;
    ASSERT_TRUE(TRtfReader::Read(rtf, &back));
    EXPECT_EQ(TopLevelTexts(back), TopLevelTexts(doc));
    EXPECT_EQ(back.defaultFont().family(), "Times New Roman");

    const QTextCharFormat title = FragmentWith(back, "Title").charFormat();
    EXPECT_TRUE(title.font().bold());
    EXPECT_TRUE(title.fontUnderline());
    EXPECT_FALSE(title.fontItalic());
    EXPECT_EQ(title.fontPointSize(), 14);
    // Alignment flags can hold a vertical part as well, which the mask removes before the
    // comparison.
    EXPECT_EQ(BlockWith(back, "Title").blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    EXPECT_TRUE(FragmentWith(back, "bold").charFormat().font().bold());
    EXPECT_FALSE(FragmentWith(back, "plain").charFormat().font().bold());
    EXPECT_TRUE(FragmentWith(back, "italic").charFormat().fontItalic());
    const QTextCharFormat struck = FragmentWith(back, "struck").charFormat();
    EXPECT_TRUE(struck.fontStrikeOut());
    EXPECT_EQ(struck.fontFamilies().toStringList(), QStringList{"Courier New"});
    EXPECT_EQ(struck.fontPointSize(), 10);

    const QTextCharFormat red = FragmentWith(back, "red right").charFormat();
    EXPECT_EQ(red.foreground().color(), QColor(200, 10, 20));
    EXPECT_EQ(red.fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(BlockWith(back, "red right").blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(BlockWith(back, "escapes").blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);

    // Equal pointers mean that both paragraphs are in the same list. Two null pointers would be
    // equal as well, which the next line rules out before the list is used.
    EXPECT_EQ(BlockWith(back, "first bullet").textList(), BlockWith(back, "second bullet").textList());
    ASSERT_NE(BlockWith(back, "first bullet").textList(), nullptr);
    EXPECT_EQ(BlockWith(back, "first bullet").textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(BlockWith(back, "before the table").textList(), nullptr);

    // The picture, pixel for pixel.
    QImage picture;
    int pictures = 0;
    for (QTextBlock b = back.begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                ++pictures;
                const QString name = it.fragment().charFormat().toImageFormat().name();
                picture = back.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
            }
    EXPECT_EQ(pictures, 1);
    // QImage equality also looks at the pixel format, and a decoder may choose another one, so the
    // picture is converted to the format of TestPicture first.
    EXPECT_EQ(picture.convertToFormat(QImage::Format_ARGB32), TestPicture());

    // Writing what was read gives the same file again.
    EXPECT_EQ(TRtfWriter::Write(&back), rtf);
}

TEST(RtfRoundTrip, FileIsWrittenWholeAndReadBack)
{
    QTemporaryDir dir;
    QTextDocument doc;
    doc.setPlainText("one\ntwo");
    QString error;
    ASSERT_TRUE(TRtfWriter::WriteFile(&doc, dir.filePath("x.rtf"), &error)) << error.toStdString();
    QTextDocument back;
    ASSERT_TRUE(TRtfReader::ReadFile(dir.filePath("x.rtf"), &back, &error));
    EXPECT_EQ(back.toPlainText(), "one\ntwo");

    EXPECT_FALSE(TRtfWriter::WriteFile(&doc, dir.filePath("missing/x.rtf"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(TRtfReader::ReadFile(dir.filePath("none.rtf"), &back, &error));
}

TEST(RtfRoundTrip, AFileThatCannotBeWrittenWholeGivesTheSystemsReason)
{
    QTemporaryDir dir;
    // Below and above the file's own write buffer.
    for (int length : {2000, 100000}) {
        QTextDocument doc;
        doc.setPlainText(QString(length, 'x'));
        const QString name = dir.filePath(QStringLiteral("x%1.rtf").arg(length));
        QString error;
        {
            // Both texts exceed the limit, so neither file can be completed. A short text may sit
            // in the write buffer and fail only when it is flushed, while a long one fails during
            // writing; both must be reported. The inner block ends the limit before the results
            // are checked.
            TFileSizeLimit full(1000);
            EXPECT_FALSE(TRtfWriter::WriteFile(&doc, name, &error)) << length;
        }
        // EFBIG is the system's error for a write past the file size limit. Its text must reach
        // the caller, not that of a later error or a general message.
        EXPECT_EQ(error.toStdString(), std::strerror(EFBIG)) << length;
        EXPECT_FALSE(QFile::exists(name)); // no cut file left behind
    }
}

TEST(RtfRoundTrip, IndependentReaderFindsTheTextAndThePicture)
{
    const QString unrtf = QStandardPaths::findExecutable("unrtf");
    if (unrtf.isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    QTemporaryDir dir;
    QTextDocument doc;
    FillDocument(doc);
    ASSERT_TRUE(TRtfWriter::WriteFile(&doc, dir.filePath("doc.rtf")));

    // Runs unrtf in the given output mode and returns what it prints. The checks inside are
    // EXPECT, since the ASSERT macros return without a value and this lambda has a result.
    auto convert = [&](const QString &mode) {
        QProcess process;
        process.setWorkingDirectory(dir.path()); // unrtf writes pictures there
        process.start(unrtf, {mode, dir.filePath("doc.rtf")});
        EXPECT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        // Takes one character per byte, so Grüße is found only if ü and ß arrive as single Latin-1
        // bytes. € and Ω have no place in Latin-1, and the list below leaves them out.
        return QString::fromLatin1(process.readAllStandardOutput());
    };
    const QString text = convert("--text");
    for (const char *expected : {"Title", "plain bold italic struck", "red right", "escapes \\ { } tab",
                                 "Grüße", "first bullet", "second bullet", "a1", "b2", "after the table"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    const QString html = convert("--html");
    EXPECT_EQ(html.count("<img"), 1) << html.toStdString();
}

// What other programs write: each input and the plain text it must give.
TEST(RtfReaderInput, OrdinaryRtfGivesItsText)
{
    struct Case {
        const char *name;
        QByteArray rtf;
        QString text;
    };
    const QList<Case> cases = {
        {"paragraphs, tab and line", R"({\rtf1\ansi one\par two\tab x\line y\par})", QString("one\ntwo\tx") + QChar::LineSeparator + "y"},
        {"no final paragraph mark", R"({\rtf1 last words})", "last words"},
        {"empty paragraphs kept", R"({\rtf1 a\par\par b\par})", "a\n\nb"},
        {"delimiting space is not text", R"({\rtf1 \b bold\b0  plain})", "bold plain"},
        {"escaped symbols", R"({\rtf1 \\ \{ \} a\~b})", QString("\\ { } a") + QChar(0xA0) + "b"},
        {"ansi code page bytes", R"({\rtf1\ansi\ansicpg1252 caf\'e9 \'80 \'93q\'94})", QString::fromUtf8("café € “q”")},
        {"raw eight-bit bytes", "{\\rtf1\\ansi caf\xe9}", QString::fromUtf8("café")},
        {"unicode with one fallback", R"({\rtf1\uc1 \u937?\u8364\'80!})", QString::fromUtf8("Ω€!")},
        {"unicode with two fallbacks", R"({\rtf1\uc2 \u937??x})", QString::fromUtf8("Ωx")},
        {"no fallback", R"({\rtf1\uc0 \u937 x})", QString::fromUtf8("Ωx")},
        {"negative unicode and pairs", R"({\rtf1\u-3ab \u-10179?\u-8704?})", QString::fromUtf8("\xEF\xBF\xBD") + "b " + QString::fromUtf8("😀")},
        {"fallback ends at a group", R"({\rtf1\uc3 {\u937?}x})", QString::fromUtf8("Ωx")},
        {"unknown ignorable destination", R"({\rtf1 a{\*\unknownthing secret {nested}}b})", "ab"},
        {"unknown word is ignored", R"({\rtf1 a\madeupword12 b})", "ab"},
        {"skipped destinations", R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red1\green2\blue3;}{\stylesheet{\s1 Heading;}}{\info{\title T}}{\header H}body})", "body"},
        {"field result shown", R"({\rtf1{\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}} end})", "link end"},
        {"list marks shown when no list is known", R"({\rtf1{\listtext 1.\tab}item\par})", "1.\titem"},
        {"binary data skipped", QByteArray("{\\rtf1 a{\\*\\x\\bin4 }}{b}c}", 25), "ac"},
        {"binary outside a destination", QByteArray("{\\rtf1 a\\bin3 {}}b}", 19), "ab"},
        {"object shows its result", R"({\rtf1{\object\objemb{\*\objdata 0102}{\result shown}}})", "shown"},
        {"text after the document's group", R"({\rtf1 in}out)", "in"},
        {"font table without entry groups", R"({\rtf1{\fonttbl\f0\fswiss Helvetica;\f1\fmodern Courier;}\f1 mono})", "mono"},
        {"hidden text", R"({\rtf1 a{\v hidden}b})", "ab"},
        {"typographic words", R"({\rtf1 \lquote a\rquote \emdash \bullet})", QString::fromUtf8("‘a’—•")},
        {"a table: one paragraph per cell", R"({\rtf1\trowd\cellx1000\cellx2000\pard\intbl A\cell B\cell\row\pard after\par})", "\nA\nB\nafter"},
        {"table paragraphs without a cell mark", R"({\rtf1\intbl a\par\pard b\par})", "\na\nb"},
        {"whitespace before the group", "\r\n {\\rtf1 ok}", "ok"},
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        ASSERT_TRUE(TRtfReader::Read(c.rtf, &doc)) << c.name;
        EXPECT_EQ(Text(doc), c.text) << c.name;
    }
}

TEST(RtfReaderInput, FormatsOfOtherWriters)
{
    QTextDocument doc;
    // Colour 0 is the empty entry before the first semicolon, so \cf1 is red and \cf2 blue. \deff1
    // makes Arial the font of text that names none. What is set inside the inner braces ends with
    // them, while bold comes in from outside and is turned off by \b0 afterwards.
    ASSERT_TRUE(TRtfReader::Read(R"({\rtf1\ansi\deff1{\fonttbl{\f0\froman Times;}{\f1\fswiss Arial;}})"
                                 R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue255;})"
                                 R"(\pard\qc\fs32\b\cf1 big{\i\ul\cf2\highlight1  blue}\b0\ulnone  not\par)"
                                 R"(\pard\li720\fi-360\qr\plain plain\par)"
                                 R"(\pard{\pntext\'b7\tab}{\*\pn\pnlvlblt\pnf2{\pntxtb\'b7}}item\par})",
                                 &doc));
    EXPECT_EQ(doc.toPlainText(), "big blue not\nplain\nitem");
    EXPECT_EQ(doc.defaultFont().family(), "Arial");
    const QTextBlock first = doc.begin();
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextCharFormat big = FragmentWith(doc, "big").charFormat();
    // \fs counts half-points: 32 gives 16 points.
    EXPECT_EQ(big.fontPointSize(), 16);
    EXPECT_TRUE(big.font().bold());
    EXPECT_EQ(big.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(big.fontFamilies().toStringList(), QStringList{"Arial"});
    const QTextCharFormat blue = FragmentWith(doc, "blue").charFormat();
    EXPECT_TRUE(blue.fontItalic() && blue.fontUnderline() && blue.font().bold());
    EXPECT_EQ(blue.foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(blue.background().color(), QColor(255, 0, 0));
    const QTextCharFormat notBold = FragmentWith(doc, "not").charFormat();
    EXPECT_FALSE(notBold.font().bold());
    EXPECT_FALSE(notBold.fontUnderline());
    const QTextBlock second = first.next();
    EXPECT_EQ(second.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // Indents are in twips, 1440 to the inch; at 96 pixels per inch that is 15 to the pixel, so
    // 720 gives 48 and -360 gives -24.
    EXPECT_DOUBLE_EQ(second.blockFormat().leftMargin(), 48);
    EXPECT_DOUBLE_EQ(second.blockFormat().textIndent(), -24);
    // \plain drops the 16 points set earlier and goes back to RTF's default of 24 half-points.
    EXPECT_EQ(FragmentWith(doc, "plain").charFormat().fontPointSize(), 12);
    ASSERT_NE(second.next().textList(), nullptr); // the \pn bullet: a list, its mark not doubled as text
}

TEST(RtfReaderInput, PicturesOfOtherWriters)
{
    const QImage image = TestPicture();
    auto encoded = [&](const char *format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    const QByteArray png = encoded("PNG").toHex();
    const QByteArray jpeg = encoded("JPG").toHex();
    QByteArray dib = encoded("BMP").mid(14); // a device-independent bitmap is a BMP without its file header

    // Reads the input and returns one size per picture found in the document. Sizes are compared
    // and not pixels, since JPEG does not keep pixels exactly.
    auto pictures = [](const QByteArray &rtf) {
        QTextDocument doc;
        EXPECT_TRUE(TRtfReader::Read(rtf, &doc));
        QList<QSize> sizes;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat()) {
                    const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                    const QImage shown = doc.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
                    // A size stated in the format goes before the image's own. Goals of 1200 by
                    // 720 twips, at 15 to the pixel, give the 80 by 48 expected below.
                    sizes << (f.width() > 0 ? QSize(int(f.width()), int(f.height())) : shown.size());
                }
        return sizes;
    };
    const QList<QSize> one = {QSize(40, 24)};
    EXPECT_EQ(pictures("{\\rtf1{\\pict\\pngblip\\picw40\\pich24 " + png + "}}"), one);
    EXPECT_EQ(pictures("{\\rtf1{\\pict\\jpegblip " + jpeg + "}}"), one);
    EXPECT_EQ(pictures("{\\rtf1{\\pict\\dibitmap0 " + dib.toHex() + "}}"), one);
    // Binary picture data.
    const QByteArray raw = encoded("PNG");
    // The count covers the raw bytes after the one space that ends the word. PNG data can hold
    // bytes that look like braces or backslashes, so the reader has to go by the count.
    EXPECT_EQ(pictures("{\\rtf1{\\pict\\pngblip\\bin" + QByteArray::number(raw.size()) + " " + raw + "}}"), one);
    // The shown size from the goal in twips.
    EXPECT_EQ(pictures("{\\rtf1{\\pict\\pngblip\\picwgoal1200\\pichgoal720 " + png + "}}"), QList<QSize>{QSize(80, 48)});
    // The new-style picture is taken and its old-style copy left out.
    EXPECT_EQ(pictures("{\\rtf1{\\*\\shppict{\\pict{\\*\\blipuid ab}\\pngblip " + png +
                       "}}{\\nonshppict{\\pict\\wmetafile8 0102}}}"),
              one);
    // Metafiles, broken data and pictures in skipped destinations give nothing.
    EXPECT_TRUE(pictures("{\\rtf1{\\pict\\wmetafile8 0102}}").isEmpty());
    EXPECT_TRUE(pictures("{\\rtf1{\\pict\\pngblip 89504e47deadbeef}}").isEmpty());
    EXPECT_TRUE(pictures("{\\rtf1{\\header{\\pict\\pngblip " + png + "}}}").isEmpty());
}

// Malformed input: each must read without a crash (the sanitizers watch) and
// give the text expected, where any is.
TEST(RtfReaderInput, MalformedInputNeverCrashes)
{
    struct Case {
        const char *name;
        QByteArray rtf;
        const char *text; // nullptr: anything
    };
    // The braces balance, so the reader must keep counting the groups it leaves out: x is dropped,
    // while "after" is back at the document's own level and kept. A reader that called itself for
    // each group could use up the stack here.
    const QByteArray deep = "{\\rtf1 " + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "after}";
    const QByteArray deepUnclosed = "{\\rtf1 a" + QByteArray(50000, '{') + "b";
    // One row of 500 cells without a single \cellx and, below, 2000 rows of one cell each make a
    // table grow in both directions. Their text is not compared, but reading must succeed.
    QByteArray manyCells = "{\\rtf1\\trowd";
    for (int i = 0; i < 500; ++i)
        manyCells += "\\intbl x\\cell";
    manyCells += "\\row}";
    QByteArray manyRows = "{\\rtf1";
    for (int i = 0; i < 2000; ++i)
        manyRows += "\\intbl r\\cell\\row";
    manyRows += "}";
    const QList<Case> cases = {
        {"unclosed document", "{\\rtf1 open", "open"},
        {"extra closing braces", "{\\rtf1 a}}}}}b", "a"},
        {"closing brace first", "{\\rtf1}}", ""},
        {"deep nesting", deep, "after"}, // what lies deeper than the bound is left out
        {"deep and unclosed", deepUnclosed, "a"},
        {"huge numbers", "{\\rtf1\\fs999999999999999999999\\li-99999999999999\\f99999999999 big\\uc99999999999 \\u1 x}", nullptr},
        {"huge unicode", "{\\rtf1 \\u99999999999?\\u-99999999999?ok}", "ok"},
        {"truncated unicode", "{\\rtf1 a\\u12", "a"}, // a control character is no text
        {"truncated unicode sign", "{\\rtf1 a\\u-", "a"},
        {"truncated hex", "{\\rtf1 a\\'4", "a"},
        {"truncated hex escape", "{\\rtf1 a\\'", "a"},
        {"hex not hex", "{\\rtf1 a\\'zzb}", "azzb"},
        {"lone backslash", "{\\rtf1 a\\", "a"},
        {"binary longer than the data", "{\\rtf1 a\\bin999999999 xyz", "a"},
        {"negative binary", "{\\rtf1 a\\bin-5 b}", "ab"},
        {"binary without a count", "{\\rtf1 a\\bin b}", "ab"},
        {"very long control word", "{\\rtf1 a\\" + QByteArray(100000, 'x') + " b}", "ab"},
        {"very long number", "{\\rtf1 a\\fs" + QByteArray(100000, '9') + " b}", "ab"},
        {"nul bytes", QByteArray("{\\rtf1 a\0b}", 11), "ab"},
        {"picture never closed", "{\\rtf1 {\\pict\\pngblip 89504e", ""},
        {"odd hex digits", "{\\rtf1 {\\pict\\pngblip 895}x}", "x"},
        {"picture with a huge size", "{\\rtf1 {\\pict\\pngblip\\picwgoal999999999\\pichgoal999999999\\picscalex99999 00}x}", "x"},
        {"ignorable mark alone", "{\\rtf1 a\\*b}", "ab"},
        {"ignorable mark before a brace", "{\\rtf1 a{\\*{b}}c}", nullptr},
        {"cell outside a table", "{\\rtf1 a\\cell b\\row c\\par}", nullptr},
        {"row without cells", "{\\rtf1 \\row\\row a}", "a"},
        {"many cells", manyCells, nullptr},
        {"many rows", manyRows, nullptr},
        {"font table unclosed", "{\\rtf1{\\fonttbl{\\f0 Arial", ""},
        {"colour table overflow", "{\\rtf1{\\colortbl;\\red999\\green-5;}\\cf1 a\\cf99999 b}", "ab"},
        {"list props unclosed", "{\\rtf1{\\*\\pn\\pnlvlblt a", ""},
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        // Each of these inputs starts with {\rtf1, which is enough to be accepted: damage further
        // on may cost content but must not make Read fail.
        ASSERT_TRUE(TRtfReader::Read(c.rtf, &doc)) << c.name;
        if (c.text) {
            EXPECT_EQ(Text(doc), QString::fromLatin1(c.text)) << c.name;
        }
    }
}

TEST(RtfReaderInput, RefusesWhatIsNotRichText)
{
    for (const QByteArray &data : {QByteArray(), QByteArray("plain text"), QByteArray("{\\rtx1 a}"), QByteArray("{\\rt")}) {
        QTextDocument doc;
        // Text put in beforehand shows whether the reader clears the document before it has
        // checked how the data starts.
        doc.setPlainText("kept");
        QString error;
        EXPECT_FALSE(TRtfReader::Read(data, &doc, &error)) << data.constData();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(doc.toPlainText(), "kept"); // the document is left as it was
    }
}
