/*
 * Turns a filter such as A = 5 AND B = 'x*' into a list of terms, each a field name with an
 * integer, a text or a prefix. Parse drives a scanner that holds one read position; its token
 * methods move that position only past a token they accept, so a refusal leaves it where the token
 * was expected. Terms read before an error stay in the list, so the caller must go by the result.
 */
#include "core/FilterParser.h"

#include "core/DBSchema.h"

namespace {

class TScanner
{
public:
    explicit TScanner(const QString &text) : FText(text) {}

    bool AtEnd() const { return FPos >= FText.size(); }
    // At the end this gives a null character, which matches no token, so Char and Text need no end
    // check of their own.
    QChar Peek() const { return AtEnd() ? QChar() : FText.at(FPos); }
    int Pos() const { return FPos; }

    // Blanks (space or tab); returns how many were skipped.
    int SkipBlanks()
    {
        const int start = FPos;
        while (!AtEnd() && (Peek() == QLatin1Char(' ') || Peek() == QLatin1Char('\t')))
            ++FPos;
        return FPos - start;
    }

    // ASCII only, unlike QChar::isLetter: accented letters are refused in names.
    static bool IsAsciiLetter(QChar c)
    {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    }
    static bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

    bool Identifier(QString &out)
    {
        const int start = FPos;
        if (AtEnd() || !(IsAsciiLetter(Peek()) || Peek() == QLatin1Char('_')))
            return false;
        while (!AtEnd() && (IsAsciiLetter(Peek()) || IsDigit(Peek()) || Peek() == QLatin1Char('_')))
            ++FPos;
        out = FText.mid(start, FPos - start);
        return true;
    }

    bool Char(QChar c)
    {
        if (Peek() != c)
            return false;
        ++FPos;
        return true;
    }

    // An optionally negative decimal integer that fits 64 bits.
    bool Integer(qint64 &out)
    {
        int p = FPos;
        bool negative = false;
        if (p < FText.size() && FText.at(p) == QLatin1Char('-')) {
            negative = true;
            ++p;
        }
        const int digitsStart = p;
        quint64 value = 0;
        // The negative range reaches one further: 9223372036854775808 is accepted after a minus
        // sign, but only up to ...807 without one.
        const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
        while (p < FText.size() && IsDigit(FText.at(p))) {
            const quint64 d = quint64(FText.at(p).unicode() - '0');
            // Tested before multiplying, so value never wraps. Without a sign, 922337203685477580
            // may be followed by 7, since (limit - 7) / 10 equals it; for 8 the quotient is one
            // less and the number is refused.
            if (value > (limit - d) / 10)
                return false;
            value = value * 10 + d;
            ++p;
        }
        if (p == digitsStart)
            return false;
        // Negating while still unsigned gives the right bit pattern for the lowest value too,
        // where negating a signed number would overflow.
        out = negative ? qint64(0 - value) : qint64(value);
        FPos = p;
        return true;
    }

    // 'text' with '' standing for one quote.
    bool Text(QString &out)
    {
        if (Peek() != QLatin1Char('\''))
            return false;
        int p = FPos + 1;
        out.clear();
        while (p < FText.size()) {
            const QChar c = FText.at(p);
            if (c == QLatin1Char('\'')) {
                // A doubled quote is looked for before the closing one: 'it''s' gives it's, and ''
                // alone gives an empty text.
                if (p + 1 < FText.size() && FText.at(p + 1) == QLatin1Char('\'')) {
                    out += c;
                    p += 2;
                    continue;
                }
                FPos = p + 1;
                return true;
            }
            out += c;
            ++p;
        }
        return false; // unterminated
    }

    // The keyword AND (any case) not followed by a name character.
    bool KeywordAnd()
    {
        if (FPos + 3 > FText.size())
            return false;
        if (FText.mid(FPos, 3).compare(QLatin1String("AND"), Qt::CaseInsensitive) != 0)
            return false;
        // Without this check a name such as ANDROID would be read as the keyword followed by ROID.
        if (FPos + 3 < FText.size()) {
            const QChar next = FText.at(FPos + 3);
            if (IsAsciiLetter(next) || IsDigit(next) || next == QLatin1Char('_'))
                return false;
        }
        FPos += 3;
        return true;
    }

private:
    // A reference, not a copy: the text must outlive the scanner.
    const QString &FText;
    int FPos = 0;
};

bool Failed(QString *error, const QString &why, int pos)
{
    if (error)
        *error = QStringLiteral("%1 at position %2").arg(why).arg(pos);
    return false;
}

} // namespace

bool TFilterParser::Parse(const QString &filter, QList<TFilterTerm> &terms, QString *error,
                          const TTableDef *table)
{
    terms.clear();
    TScanner s(filter);
    s.SkipBlanks();
    // An empty or blank filter is valid and gives no terms.
    if (s.AtEnd())
        return true;

    for (;;) {
        TFilterTerm term;
        s.SkipBlanks();
        if (!s.Identifier(term.Field))
            return Failed(error, QStringLiteral("field name expected"), s.Pos());
        if (table) {
            const int index = table->FieldIndex(term.Field);
            if (index < 0)
                return Failed(error, QStringLiteral("unknown field \"%1\"").arg(term.Field), s.Pos());
            // The term carries the table's own spelling of the name from here on.
            term.Field = table->Fields[index].Name;
        }
        s.SkipBlanks();
        if (!s.Char(QLatin1Char('=')))
            return Failed(error, QStringLiteral("\"=\" expected"), s.Pos());
        s.SkipBlanks();
        if (s.Peek() == QLatin1Char('\'')) {
            if (!s.Text(term.TextValue))
                return Failed(error, QStringLiteral("unterminated text"), s.Pos());
            term.Kind = TFilterTerm::Text;
            // Only one final star is taken off: 'ab*' is the prefix ab, 'ab**' the prefix ab*, and
            // 'a*b' stays an exact text. '*' leaves an empty prefix.
            if (term.TextValue.endsWith(QLatin1Char('*'))) {
                term.TextValue.chop(1);
                term.Kind = TFilterTerm::Prefix;
            }
        } else if (s.Integer(term.IntValue)) {
            term.Kind = TFilterTerm::Integer;
        } else {
            return Failed(error, QStringLiteral("integer or text expected"), s.Pos());
        }
        terms.append(term);

        const int blanks = s.SkipBlanks();
        if (s.AtEnd())
            return true;
        // A blank is required before AND, so A=5AND B=6 is refused; so is A=12abc, where the
        // integer ends at 12 and a letter follows.
        if (blanks == 0 || !s.KeywordAnd())
            return Failed(error, QStringLiteral("\"AND\" or end expected"), s.Pos());
        // A filter ending in AND fails either way: here without a trailing blank, or at the next
        // field name with one.
        if (s.SkipBlanks() == 0)
            return Failed(error, QStringLiteral("blank expected after AND"), s.Pos());
    }
}
