// The rich-text reader: the parser that works through the RTF once, into
// paragraphs and tables of runs with their fonts and colours (the builder
// makes the text document of them), and the reader's entry points.
#include "core/RtfReader.h"

#include "core/RtfReaderBuilder.h"
#include "core/RtfWriter.h"

#include <QAtomicInt>
#include <QColor>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QStringDecoder>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <vector>

using namespace RtfReading;

namespace {

// Longer control words are read to their end but cut to this length, which is above that of the
// names compared here, so a cut word matches none of them.
constexpr int MaxWordLength = 32;
// The largest parameter that still fits an int, with either sign.
constexpr qint64 MaxNumber = 0x7FFFFFFF;

// Says where the content of the current group goes. Text, ListText and FontTable collect decoded
// characters, Picture and ColourTable interpret theirs directly, and Skip and ListProps drop them.
enum class TDest { Text, Skip, FontTable, ColourTable, Picture, ListText, ListProps };

// The state that a closing brace restores: PushGroup saves a copy and PopGroup brings it back, so
// formatting set inside a group ends with it.
struct TGroup {
    TCharState Char;
    TParaState Para;
    TDest Dest = TDest::Text;
    int Uc = 1;
};

// The picture being read. The goal sizes are in twips and the scales in percent; HighNibble holds
// the first hex digit of an unfinished byte, or -1 when none is waiting.
struct TPicture {
    enum Kind { None, Png, Jpeg, Dib, Other } Type = None;
    int Width = 0, Height = 0, GoalWidth = 0, GoalHeight = 0, ScaleX = 100, ScaleY = 100;
    QByteArray Data;
    int HighNibble = -1;
    bool TooBig = false;
};

// Gives 0 for a charset it does not know, which CurrentCodePage takes as a request for the
// document's own code page.
int CodePageOfCharset(int charset)
{
    switch (charset) {
    case 0:
    case 2:
        return 1252;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 0;
    }
}

// Bytes of a code page as text. Windows-1252 (and, lacking tables of the
// others, every other single-byte page), Latin-1 and UTF-8.
QString Decode(const QByteArray &bytes, int codePage)
{
    if (codePage == 65001)
        return QString::fromUtf8(bytes);
    if (codePage == 28591)
        return QString::fromLatin1(bytes);
    QString text;
    text.reserve(bytes.size());
    for (const char ch : bytes) {
        const uchar b = uchar(ch);
        // Only 0x80 to 0x9F need the table, indexed from 0x80; the other bytes equal their Unicode
        // value, so 0xE9 becomes U+00E9. A zero entry in the table gives the replacement
        // character.
        if (b >= 0x80 && b < 0xA0) {
            const char16_t c = TRtfWriter::Cp1252High[b - 0x80];
            text += QChar(c ? c : char16_t(0xFFFD));
        } else {
            text += QChar(b);
        }
    }
    return text;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int Clamp(qint64 v, int low, int high)
{
    return int(std::clamp<qint64>(v, low, high));
}

// Destinations whose content is not part of the text.
bool IsSkippedDestination(const QByteArray &word)
{
    // These are dropped with or without a leading "\*". The comparison is case sensitive and on
    // the whole word.
    static const QList<QByteArray> Words = {
        "stylesheet", "info", "fldinst", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr",
        "footerf", "footnote", "annotation", "atnid", "atnauthor", "atndate", "atnref", "atrfstart", "atrfend", "xe",
        "tc", "tcn", "txe", "rxe", "objdata", "objclass", "objname", "objtime", "nonshppict", "listtable",
        "listoverridetable", "revtbl", "rsidtbl", "generator", "themedata", "colorschememapping", "datastore",
        "latentstyles", "xmlnstbl", "pgdsctbl", "filetbl", "bkmkstart", "bkmkend", "pntxta", "pntxtb",
        "nesttableprops", "nonesttables", "template", "userprops", "docvar", "ftnsep", "ftnsepc", "ftncn", "aftnsep",
        "aftnsepc", "aftncn", "pnseclvl", "listpicture", "mmathPr", "wgrffmtfilter", "fchars", "lchars", "keycode",
        "shpinst", "falt", "panose", "fname", "formfield", "datafield", "blipuid", "picprop", "sp", "sn", "sv"};
    return Words.contains(word);
}

// Destinations that this reader knows and follows even behind "\*".
bool IsKnownDestination(const QByteArray &word)
{
    return word == "shppict" || word == "pn" || word == "fldrslt" || word == "pntext" || word == "listtext";
}

// Run splits the input into braces, control words and characters. Word changes the state in Cur,
// while text gathers in Pending and is decoded by Flush into the runs of Para. Finished paragraphs
// go straight to Items, or through Cell, Row and Rows when they belong to a table.
class TParser : public TContent
{
public:
    // Borrows the bytes without copying them, so the array must outlive the parser.
    TParser(const QByteArray &data) : Data(data.constData()), Size(data.size()) {}

    void Run()
    {
        while (Pos < Size && !Done) {
            const char c = Data[Pos];
            if (Stack.empty() && c != '{') {
                ++Pos; // nothing counts outside the document's group
                continue;
            }
            if (c == '{') {
                ++Pos;
                PushGroup();
            } else if (c == '}') {
                ++Pos;
                PopGroup();
            } else if (c == '\\') {
                Control();
            } else {
                ++Pos;
                // Line breaks in the source are layout, not text. They neither use up a fallback
                // character nor cancel a preceding "\*".
                if (c == '\r' || c == '\n')
                    continue;
                Ignorable = false;
                if (SkipFallback > 0) {
                    --SkipFallback;
                    continue;
                }
                Character(c);
            }
        }
        // Bytes still pending are decoded before the loop below changes the state, and before
        // FinishDocument looks at the last paragraph.
        Flush();
        // A group left open at the end: as if it were closed here.
        while (!Stack.empty() && Overflow == 0 && Cur.Dest == TDest::Picture)
            PopGroup();
        FinishDocument();
    }

private:
    // Lexing

    void Control()
    {
        ++Pos; // the backslash
        if (Pos >= Size)
            return;
        const char c = Data[Pos];
        if (IsLetter(c)) {
            const qsizetype start = Pos;
            while (Pos < Size && IsLetter(Data[Pos]))
                ++Pos;
            const QByteArray word(Data + start, std::min<qsizetype>(Pos - start, MaxWordLength));
            bool hasParam = false;
            bool negative = false;
            qint64 param = 0;
            // A minus belongs to the parameter only when a digit follows. In "\b-x" the word is b
            // and "-x" stays text.
            if (Pos + 1 < Size && Data[Pos] == '-' && IsDigit(Data[Pos + 1])) {
                negative = true;
                ++Pos;
            }
            while (Pos < Size && IsDigit(Data[Pos])) {
                hasParam = true;
                // Adding stops once the limit is passed, though the digits are still consumed, so
                // the sum cannot overflow. 99999999999 stops growing at 9999999999 and is then cut
                // to 2147483647.
                if (param <= MaxNumber)
                    param = param * 10 + (Data[Pos] - '0');
                ++Pos;
            }
            param = std::min(param, MaxNumber);
            if (negative)
                param = -param;
            // One space ends the control word and is swallowed; a second one is text.
            if (Pos < Size && Data[Pos] == ' ')
                ++Pos;
            // Handled before the fallback count, because the raw bytes must be stepped over in any
            // case: a brace among them would otherwise be read as a group.
            if (word == "bin") {
                Binary(hasParam ? param : 0);
                return;
            }
            // A control word counts as one fallback character and is not carried out.
            if (SkipFallback > 0) {
                --SkipFallback;
                Ignorable = false;
                return;
            }
            Word(word, hasParam, int(param));
            // Cleared only after the call, since Word reads the flag to decide whether an unknown
            // destination is to be skipped.
            Ignorable = false;
            return;
        }
        ++Pos;
        if (c == '*') {
            Ignorable = true;
            return;
        }
        Ignorable = false;
        if (c == '\'') {
            // Two hex digits make one byte: "\'e9" is 14 * 16 + 9 = 233. The digits are consumed
            // before the fallback test, so the whole escape counts as one character.
            int value = -1;
            if (Pos + 1 < Size && HexValue(Data[Pos]) >= 0 && HexValue(Data[Pos + 1]) >= 0) {
                value = HexValue(Data[Pos]) * 16 + HexValue(Data[Pos + 1]);
                Pos += 2;
            } else if (Pos < Size && HexValue(Data[Pos]) >= 0) {
                ++Pos; // a lone digit: no character
            }
            if (SkipFallback > 0) {
                --SkipFallback;
                return;
            }
            // In a picture or a colour table the byte would be left in Pending, where it has no
            // use.
            if (value >= 0 && Cur.Dest != TDest::Picture && Cur.Dest != TDest::ColourTable)
                AddByte(char(value));
            return;
        }
        if (SkipFallback > 0) {
            --SkipFallback;
            return;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}':
            Character(c);
            break;
        case '~':
            AddChar(QChar(0x00A0));
            break;
        case '_':
            AddChar(QChar(0x2011));
            break;
        case '\t':
            AddChar(QLatin1Char('\t'));
            break;
        case '\r':
        // A backslash before a line break acts as \par. With CR LF only the CR is taken here; Run
        // then passes over the LF, so no second paragraph results.
        case '\n':
            Word("par", false, 0);
            break;
        default:
            break; // optional hyphens, index marks and the like
        }
    }

    void Binary(qint64 count)
    {
        // A negative length becomes 0 and one that runs past the end is cut to the bytes left,
        // which keeps Pos within the data.
        count = std::clamp<qint64>(count, 0, Size - Pos);
        if (Overflow == 0 && Cur.Dest == TDest::Picture)
            AppendPictureBytes(QByteArray(Data + Pos, count));
        Pos += count;
        SkipFallback = 0;
    }

    void Character(char c)
    {
        if (Overflow)
            return;
        switch (Cur.Dest) {
        case TDest::Picture:
            PictureHex(c);
            return;
        case TDest::ColourTable:
            if (c == ';') {
                // Entries count by position, so a bare ";" must add one too: it appends an invalid
                // QColor, while "\red255;" appends 255, 0, 0.
                Colours.append(ColourSet ? QColor(Red, Green, Blue) : QColor());
                Red = Green = Blue = 0;
                ColourSet = false;
            }
            return;
        case TDest::Skip:
        case TDest::ListProps:
            return;
        case TDest::FontTable:
            if (c == ';') {
                CommitFont();
                return;
            }
            AddByte(c);
            return;
        default:
            // Other control characters below 0x20 are dropped. Bytes from 0x80 up pass the test
            // because of the cast to uchar.
            if (c == '\t')
                AddChar(QLatin1Char('\t'));
            else if (uchar(c) >= 0x20)
                AddByte(c);
        }
    }

    // Groups

    void PushGroup()
    {
        // Pending bytes belong to the outer state and must be decoded with its font before
        // anything in the new group can change it.
        Flush();
        // Fallback characters are not counted across a brace, so a missing one cannot swallow text
        // of the next group.
        SkipFallback = 0;
        Ignorable = false;
        // Groups beyond the maximum depth are only counted, and their content is ignored. With the
        // stack full, "{{a}b}" raises Overflow to 2 and brings it back to 0, and neither letter is
        // read.
        if (Overflow || Stack.size() >= size_t(TRtfReader::MaxDepth)) {
            ++Overflow;
            return;
        }
        Stack.push_back(Cur);
    }

    void PopGroup()
    {
        Flush();
        SkipFallback = 0;
        Ignorable = false;
        if (Overflow) {
            --Overflow;
            return;
        }
        if (Stack.empty()) {
            Done = true; // a closing brace with no group open
            return;
        }
        // Copied because Cur is overwritten next, while the steps below compare the closed group
        // with the one around it.
        const TGroup popped = Cur;
        Cur = Stack.back();
        Stack.pop_back();
        // Takes in a font whose name was not ended by a semicolon. After one that was, the name is
        // empty and nothing is added.
        if (popped.Dest == TDest::FontTable)
            CommitFont();
        // A group nested inside the picture inherits its destination, so only leaving the
        // outermost picture group completes the image.
        if (popped.Dest == TDest::Picture && Cur.Dest != TDest::Picture)
            FinishPicture();
        // Restoring Cur has undone what the \pn group found out; the list kind is the one value
        // carried over to the enclosing group.
        if (popped.Dest == TDest::ListProps && Cur.Dest != TDest::ListProps)
            Cur.Para.List = popped.Para.List;
        if (Stack.empty())
            Done = true; // the document's group is closed
    }

    // Control words

    void Word(const QByteArray &word, bool hasParam, int param)
    {
        if (Overflow)
            return;
        // The text so far must be decoded and stored under the old formatting before the word
        // changes it.
        Flush();
        if (Ignorable && !IsKnownDestination(word)) {
            // Groups opened inside inherit this through the copy of Cur, so everything up to the
            // closing brace is dropped.
            Cur.Dest = TDest::Skip;
            return;
        }
        if (Cur.Dest == TDest::Skip)
            return;
        if (IsSkippedDestination(word)) {
            Cur.Dest = TDest::Skip;
            return;
        }
        // A switch without a number is on: \b and \b1 turn bold on, \b0 turns it off.
        const bool on = !hasParam || param != 0;
        switch (Cur.Dest) {
        case TDest::FontTable:
            if (word == "f") {
                // Stores the previous font before the number changes, so several fonts may stand
                // in one group without braces of their own.
                CommitFont();
                FontNumber = param;
            } else if (word == "fcharset") {
                FontCharset = param;
            } else if (word == "cpg") {
                FontCodePage = param;
            } else if (word == "u") {
                Unicode(param);
            } else if (word == "uc") {
                Cur.Uc = Clamp(param, 0, 10);
            }
            return;
        case TDest::ColourTable:
            // Naming one component is enough to make the entry a colour, so "\red0\green0\blue0;"
            // is black and not an unset entry.
            if (word == "red")
                Red = Clamp(param, 0, 255), ColourSet = true;
            else if (word == "green")
                Green = Clamp(param, 0, 255), ColourSet = true;
            else if (word == "blue")
                Blue = Clamp(param, 0, 255), ColourSet = true;
            return;
        case TDest::Picture:
            PictureWord(word, param);
            return;
        case TDest::ListProps:
            // Kind 1 wins: once pnlvlblt is seen, words such as pnlvlbody in the same group no
            // longer turn it into 2.
            if (word == "pnlvlblt")
                Cur.Para.List = 1;
            else if (word == "pnlvlbody" || word == "pndec" || word == "pnucltr" || word == "pnlcltr" ||
                     word == "pnucrm" || word == "pnlcrm" || word == "pnlvl")
                Cur.Para.List = Cur.Para.List == 1 ? 1 : 2;
            return;
        default:
            break;
        }

        // Destinations
        if (word == "fonttbl") {
            Cur.Dest = TDest::FontTable;
            FontName.clear();
        } else if (word == "colortbl") {
            Cur.Dest = TDest::ColourTable;
            Red = Green = Blue = 0;
            ColourSet = false;
        } else if (word == "pict") {
            Cur.Dest = TDest::Picture;
            Picture = TPicture();
        } else if (word == "pn") {
            Cur.Dest = TDest::ListProps;
            Cur.Para.List = 0;
        } else if (word == "pntext" || word == "listtext") {
            Cur.Dest = TDest::ListText;
        }
        // Text
        else if (word == "par" || word == "sect") {
            EndParagraph();
        } else if (word == "line") {
            AddChar(QChar::LineSeparator);
        } else if (word == "tab" || word == "nestcell") {
            // Nested cells are not built as a table of their own; a tab keeps their texts apart
            // within the outer cell.
            AddChar(QLatin1Char('\t'));
        } else if (word == "u") {
            Unicode(param);
        } else if (word == "uc") {
            Cur.Uc = Clamp(param, 0, 10);
        } else if (word == "emdash") {
            AddChar(QChar(0x2014));
        } else if (word == "endash") {
            AddChar(QChar(0x2013));
        } else if (word == "bullet") {
            AddChar(QChar(0x2022));
        } else if (word == "lquote") {
            AddChar(QChar(0x2018));
        } else if (word == "rquote") {
            AddChar(QChar(0x2019));
        } else if (word == "ldblquote") {
            AddChar(QChar(0x201C));
        } else if (word == "rdblquote") {
            AddChar(QChar(0x201D));
        } else if (word == "emspace") {
            AddChar(QChar(0x2003));
        } else if (word == "enspace") {
            AddChar(QChar(0x2002));
        }
        // Tables
        else if (word == "cell") {
            EndCell();
        } else if (word == "row") {
            EndRow();
        } else if (word == "intbl") {
            Cur.Para.InTable = true;
        } else if (word == "itap") {
            // Any depth above 0 counts simply as being in a table.
            Cur.Para.InTable = param > 0;
        }
        // Paragraph properties
        else if (word == "pard") {
            // Resets the table flag together with the rest, so a table paragraph needs \intbl
            // again after \pard.
            Cur.Para = TParaState();
        } else if (word == "ql") {
            Cur.Para.Align = 0;
        } else if (word == "qc") {
            Cur.Para.Align = 1;
        } else if (word == "qr") {
            Cur.Para.Align = 2;
        } else if (word == "qj") {
            Cur.Para.Align = 3;
        } else if (word == "li") {
            Cur.Para.Left = Clamp(param, -31680, 31680);
        } else if (word == "ri") {
            Cur.Para.Right = Clamp(param, -31680, 31680);
        } else if (word == "fi") {
            Cur.Para.First = Clamp(param, -31680, 31680);
        } else if (word == "sb") {
            Cur.Para.Before = Clamp(param, 0, 31680);
        } else if (word == "sa") {
            Cur.Para.After = Clamp(param, 0, 31680);
        }
        // Character properties
        else if (word == "plain") {
            Cur.Char = TCharState();
        } else if (word == "f") {
            Cur.Char.Font = param;
        } else if (word == "fs") {
            // The size is in half points: \fs24 means 12 points. Without a number the default size
            // applies.
            Cur.Char.HalfPoints = hasParam ? Clamp(param, 2, 3276) : DefaultHalfPoints;
        } else if (word == "b") {
            Cur.Char.Bold = on;
        } else if (word == "i") {
            Cur.Char.Italic = on;
        } else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" || word == "ulth" ||
                   word == "uldash" || word == "ulwave" || word == "uldashd" || word == "ulhwave") {
            Cur.Char.Underline = on;
        } else if (word == "ulnone") {
            Cur.Char.Underline = false;
        } else if (word == "strike" || word == "striked") {
            Cur.Char.Strike = on;
        } else if (word == "v") {
            Cur.Char.Hidden = on;
        } else if (word == "super") {
            Cur.Char.Vertical = 1;
        } else if (word == "sub") {
            Cur.Char.Vertical = 2;
        } else if (word == "nosupersub") {
            Cur.Char.Vertical = 0;
        } else if (word == "cf") {
            Cur.Char.Fore = param;
        } else if (word == "cb" || word == "chcbpat" || word == "highlight") {
            // The three words share one field, so the last one read decides the background.
            Cur.Char.Back = param;
        }
        // Document
        else if (word == "ansicpg") {
            CodePage = param;
        } else if (word == "mac") {
            CodePage = 10000;
        } else if (word == "deff") {
            DefaultFont = param;
        }
    }

    void Unicode(int value)
    {
        if (value < 0)
            value += 65536;
        if (value > 0 && value <= 0xFFFF)
            AddChar(QChar(char16_t(value)));
        SkipFallback = Cur.Uc;
    }

    // Text

    int CurrentCodePage() const
    {
        // A negative font number means that none has been chosen, so the document's default font
        // is looked up. A font that is unknown or has no code page falls back on the document's.
        const auto it = Fonts.constFind(Cur.Char.Font < 0 ? DefaultFont : Cur.Char.Font);
        if (it != Fonts.constEnd() && it->CodePage)
            return it->CodePage;
        return CodePage;
    }

    void AddByte(char c)
    {
        if (Overflow)
            return;
        // Bytes are collected and not decoded one by one, so a multi-byte character stays whole:
        // under code page 65001, "\'c3\'a9" becomes a single letter.
        Pending += c;
    }

    void AddChar(QChar c)
    {
        if (Overflow)
            return;
        // Earlier bytes have to be appended first, or this character would overtake them.
        Flush();
        Append(QString(c));
    }

    void Flush()
    {
        if (Pending.isEmpty())
            return;
        // Font names are read with the document's code page, since the font of the text has no
        // bearing on them.
        const QString text = Decode(Pending, Cur.Dest == TDest::FontTable ? CodePage : CurrentCodePage());
        Pending.clear();
        Append(text);
    }

    void Append(const QString &raw)
    {
        QList<TRun> *runs = nullptr;
        if (Cur.Dest == TDest::Text)
            runs = &Para.Runs;
        else if (Cur.Dest == TDest::ListText)
            runs = &Para.ListText;
        else if (Cur.Dest == TDest::FontTable) {
            FontName += raw;
            return;
        }
        // Destinations without a run list drop their text here, as does hidden text.
        if (!runs || Cur.Char.Hidden)
            return;
        QString text = raw;
        // Characters that would split the block or stand for objects are not text.
        text.removeIf([](QChar c) {
            return (c.unicode() < 0x20 && c != QLatin1Char('\t')) || c == QChar::ObjectReplacementCharacter ||
                   c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
        });
        text.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
        if (text.isEmpty())
            return;
        // Text of the same format extends the last run, so flushes in the middle of a text do not
        // split it. A picture run is never extended.
        if (!runs->isEmpty() && runs->last().Image.isNull() && runs->last().Char == Cur.Char)
            runs->last().Text += text;
        else
            runs->append(TRun{text, Cur.Char, QImage(), QSizeF()});
    }

    void CommitFont()
    {
        // The last bytes of the name may still be pending and have to reach FontName first.
        Flush();
        const QString name = FontName.trimmed();
        // The first definition of a number stands, and an empty name adds nothing. The semicolon,
        // the next \f and the end of the group can therefore each call this for the same font.
        if (!name.isEmpty() && FontNumber >= 0 && !Fonts.contains(FontNumber)) {
            // An explicit code page goes before the charset: \fcharset204 gives 1251 only when no
            // \cpg was read.
            int cp = FontCodePage;
            if (!cp && FontCharset >= 0)
                cp = CodePageOfCharset(FontCharset);
            Fonts.insert(FontNumber, TFont{name, cp});
        }
        // Cleared even when nothing was stored, so that the charset and code page of one font do
        // not pass to the next.
        FontName.clear();
        FontCharset = -1;
        FontCodePage = 0;
    }

    // Pictures

    void PictureWord(const QByteArray &word, int param)
    {
        // Formats set to Other are recognised but not decoded, so FinishPicture drops them. The
        // limits on goal and scale keep their product within an int: at most 126720 * 1000 =
        // 126720000.
        if (word == "pngblip")
            Picture.Type = TPicture::Png;
        else if (word == "jpegblip")
            Picture.Type = TPicture::Jpeg;
        else if (word == "dibitmap")
            Picture.Type = TPicture::Dib;
        else if (word == "wbitmap" || word == "wmetafile" || word == "emfblip" || word == "macpict" ||
                 word == "pmmetafile")
            Picture.Type = TPicture::Other;
        else if (word == "picw")
            Picture.Width = param;
        else if (word == "pich")
            Picture.Height = param;
        else if (word == "picwgoal")
            Picture.GoalWidth = Clamp(param, 0, 31680 * 4);
        else if (word == "pichgoal")
            Picture.GoalHeight = Clamp(param, 0, 31680 * 4);
        else if (word == "picscalex")
            Picture.ScaleX = Clamp(param, 1, 1000);
        else if (word == "picscaley")
            Picture.ScaleY = Clamp(param, 1, 1000);
    }

    void PictureHex(char c)
    {
        const int v = HexValue(c);
        // Characters that are no hex digits, such as spaces, are passed over without losing a
        // digit that waits for its partner: "8 9" still gives the byte 0x89.
        if (v < 0 || Picture.TooBig)
            return;
        if (Picture.HighNibble < 0) {
            Picture.HighNibble = v;
            return;
        }
        AppendPictureBytes(QByteArray(1, char(Picture.HighNibble * 16 + v)));
        Picture.HighNibble = -1;
    }

    void AppendPictureBytes(const QByteArray &bytes)
    {
        // Past the limit the bytes collected so far are released, and TooBig makes PictureHex
        // ignore further digits and FinishPicture skip the decoding.
        if (Picture.Data.size() + bytes.size() > TRtfReader::MaxFileSize) {
            Picture.TooBig = true;
            Picture.Data.clear();
            return;
        }
        Picture.Data += bytes;
    }

    static QImage DibImage(const QByteArray &dib)
    {
        // The header fields below are read at offsets up to 35, so shorter data must be refused
        // first.
        if (dib.size() < 40)
            return QImage();
        auto u32 = [&](int at) {
            return quint32(uchar(dib[at])) | quint32(uchar(dib[at + 1])) << 8 | quint32(uchar(dib[at + 2])) << 16 |
                   quint32(uchar(dib[at + 3])) << 24;
        };
        const quint32 headerSize = u32(0);
        const int bits = uchar(dib[14]) | uchar(dib[15]) << 8;
        // A count of 0 stands for the full palette when there are at most 8 bits per pixel: 4 bits
        // give 16 colours, 8 bits give 256.
        quint32 colours = u32(32);
        if (colours == 0 && bits <= 8)
            colours = 1u << bits;
        if (headerSize < 12 || headerSize > 256 || colours > 256)
            return QImage();
        // Where the pixels start: file header, info header, then 4 bytes per colour. For a 40 byte
        // header and 256 colours that is 14 + 40 + 1024 = 1078.
        const quint32 offset = 14 + headerSize + colours * 4;
        // The data lacks the 14 byte file header that the BMP reader expects. It is built here
        // from the two letters and three little-endian numbers: total size, zero and pixel offset.
        QByteArray bmp = "BM";
        const quint32 total = quint32(dib.size()) + 14;
        for (const quint32 v : {total, 0u, offset})
            for (int i = 0; i < 4; ++i)
                bmp += char((v >> (8 * i)) & 0xFF);
        bmp += dib;
        return QImage::fromData(bmp, "BMP");
    }

    void FinishPicture()
    {
        QImage image;
        if (!Picture.TooBig) {
            if (Picture.Type == TPicture::Png)
                image = QImage::fromData(Picture.Data, "PNG");
            else if (Picture.Type == TPicture::Jpeg)
                image = QImage::fromData(Picture.Data, "JPG");
            else if (Picture.Type == TPicture::Dib)
                image = DibImage(Picture.Data);
        }
        // Taken out and reset before the return below, so that no data of this picture is left for
        // the next one, whether or not it could be used.
        const TPicture picture = std::move(Picture);
        Picture = TPicture();
        // Cur is already the enclosing group here, so a picture inside list text or a skipped
        // destination is dropped.
        if (image.isNull() || Cur.Dest != TDest::Text)
            return;
        QSizeF size;
        if (picture.GoalWidth > 0 && picture.GoalHeight > 0) {
            // A goal of 1500 twips at 50 percent is 750 twips, which is then converted to pixels.
            size = QSizeF(picture.GoalWidth * picture.ScaleX / 100.0 / TRtfWriter::TwipsPerPixel,
                          picture.GoalHeight * picture.ScaleY / 100.0 / TRtfWriter::TwipsPerPixel);
            // Within half a pixel of the image's own size, the size is left empty, as it is when
            // no goal was given.
            if (qAbs(size.width() - image.width()) < 0.5 && qAbs(size.height() - image.height()) < 0.5)
                size = QSizeF();
        }
        Para.Runs.append(TRun{QString(), Cur.Char, image, size});
    }

    // Paragraphs and tables

    void EndParagraph()
    {
        // The properties are those in force when the paragraph ends, so a word such as \qc placed
        // after the text still applies to it.
        Para.Para = Cur.Para;
        if (Cur.Para.InTable) {
            Cell.append(Para);
            InTable = true;
        } else {
            // An open table goes to Items before this paragraph does, which keeps the order of the
            // document.
            CloseTable();
            Items.append(TItem{false, Para, {}});
        }
        Para = TParagraph();
    }

    void EndCell()
    {
        Para.Para = Cur.Para;
        // A cell mark implies a table, even if \intbl was never given.
        Para.Para.InTable = true;
        Cell.append(Para);
        Para = TParagraph();
        if (Row.size() < TRtfReader::MaxTableColumns) {
            Row.append(Cell);
        } else {
            // Beyond the last column: into the last cell.
            Row.last().append(Cell);
        }
        Cell.clear();
        InTable = true;
    }

    void EndRow()
    {
        // Text after the last \cell of the row is kept as one more cell.
        if (Para.HasContent() || !Cell.isEmpty())
            EndCell();
        if (!Row.isEmpty())
            Rows.append(Row);
        Row.clear();
        InTable = true;
    }

    void CloseTable()
    {
        if (!InTable)
            return;
        // A table that breaks off without its last \cell or \row still keeps the paragraphs and
        // cells collected so far.
        if (!Cell.isEmpty()) {
            Row.append(Cell);
            Cell.clear();
        }
        if (!Row.isEmpty())
            Rows.append(Row);
        Row.clear();
        if (!Rows.isEmpty())
            Items.append(TItem{true, TParagraph(), Rows});
        Rows.clear();
        InTable = false;
    }

    void FinishDocument()
    {
        // Text after the last \par becomes a final paragraph. This comes before CloseTable because
        // such a paragraph may itself belong to the open table.
        if (Para.HasContent())
            EndParagraph();
        CloseTable();
    }

    const char *Data;
    const qsizetype Size;
    qsizetype Pos = 0;
    bool Done = false;
    // The number of open groups beyond the maximum depth; while it is above 0, text and control
    // words are ignored.
    int Overflow = 0;
    bool Ignorable = false;
    int SkipFallback = 0;
    // The saved states of the enclosing groups. The innermost one is in Cur and not on the stack.
    std::vector<TGroup> Stack;
    TGroup Cur;
    int CodePage = 1252;
    // Undecoded bytes of the current text. They must be flushed before the font, code page or
    // destination changes.
    QByteArray Pending;

    QString FontName;
    // The font entry being read. The number belongs to the parser and not to the group, so it
    // outlasts a closing brace.
    int FontNumber = -1;
    int FontCharset = -1;
    int FontCodePage = 0;
    int Red = 0, Green = 0, Blue = 0;
    bool ColourSet = false;
    TPicture Picture;

    // The levels of unfinished content: each is moved into the next when it ends, and then
    // cleared.
    TParagraph Para;
    TCell Cell;
    TRow Row;
    QList<TRow> Rows;
    // Whether a table is open. Unlike the flag in Cur.Para it survives \pard, and is cleared when
    // a paragraph outside the table or the end of the document closes the table.
    bool InTable = false;
};

bool IsRtf(const QByteArray &data)
{
    qsizetype i = 0;
    // A UTF-8 byte order mark is allowed, followed by white space. Empty or too short data fails
    // the comparison at the end.
    if (data.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

} // namespace

bool TRtfReader::Read(const QByteArray &rtf, QTextDocument *document, QString *error)
{
    // The one failure that sets no error text.
    if (!document)
        return false;
    if (!IsRtf(rtf)) {
        if (error)
            *error = QStringLiteral("The file holds no rich text.");
        return false;
    }
    // Once the opening has been accepted, damaged content is no failure: the parser takes what it
    // can and the result is true.
    TParser parser(rtf);
    parser.Run();
    BuildDocument(parser, document);
    return true;
}

bool TRtfReader::ReadFile(const QString &fileName, QTextDocument *document, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Checked before reading, so that an oversized file is not loaded first. The same limit on the
    // read covers a file that grows in between.
    if (file.size() > MaxFileSize) {
        if (error)
            *error = QStringLiteral("The file is too large.");
        return false;
    }
    return Read(file.read(MaxFileSize), document, error);
}

QString TRtfReader::AddImage(QTextDocument *document, const QImage &image)
{
    // Shared by all documents, so a name is not given twice in one run for as long as the counter
    // does not wrap. The first is zev-image:1, because the old value is returned and 1 added.
    static QAtomicInt Counter;
    const QString name = QStringLiteral("zev-image:%1").arg(Counter.fetchAndAddRelaxed(1) + 1);
    document->addResource(QTextDocument::ImageResource, QUrl(name), QVariant(image));
    return name;
}
