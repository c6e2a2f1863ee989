// Fuzzes the filter parser: it must never crash, and whatever it accepts must
// read back the same when written out again in the plain form.
#include "core/DBSchema.h"
#include "core/FilterParser.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

namespace {

// Writes each term in one plain form: an integer bare, a text in single quotes, a prefix with its
// star inside the closing quote, as in 'ab*'.
QString Write(const QList<TFilterTerm> &terms)
{
    QStringList parts;
    for (const TFilterTerm &t : terms) {
        QString value;
        if (t.Kind == TFilterTerm::Integer) {
            value = QString::number(t.IntValue);
        } else {
            QString text = t.TextValue;
            // A quote inside the text is doubled, or it would end the value early: O'Neil becomes
            // 'O''Neil'.
            text.replace(QLatin1Char('\''), QLatin1String("''"));
            value = QLatin1Char('\'') + text + (t.Kind == TFilterTerm::Prefix ? QLatin1String("*'") : QLatin1String("'"));
        }
        parts << t.Field + QLatin1String(" = ") + value;
    }
    return parts.join(QLatin1String(" AND "));
}

// Order counts, and both values are compared whatever the kind, so the parser must fill the unused
// one alike each time.
bool Same(const QList<TFilterTerm> &a, const QList<TFilterTerm> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].Field != b[i].Field || a[i].Kind != b[i].Kind || a[i].IntValue != b[i].IntValue ||
            a[i].TextValue != b[i].TextValue)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString filter = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const TTableDef *table = DBSchema::FindTable(QStringLiteral("ExperimentNotes"));

    // The first pass has no schema and takes any field name the parser allows; a refusal there
    // does not skip the second pass.
    for (const TTableDef *t : {static_cast<const TTableDef *>(nullptr), table}) {
        QList<TFilterTerm> terms;
        QString error;
        if (!TFilterParser::Parse(filter, terms, &error, t)) {
            if (error.isEmpty())
                std::abort(); // a refusal always says why
            continue;
        }
        for (const TFilterTerm &term : terms) {
            if (term.Field.isEmpty())
                std::abort();
            if (t && t->FieldIndex(term.Field) < 0)
                std::abort(); // only schema fields pass
            // A closing star has to make the term a Prefix. Kept as Text it would be written as
            // 'ab*' and come back as another kind.
            if (term.Kind == TFilterTerm::Text && term.TextValue.endsWith(QLatin1Char('*')))
                std::abort();
        }
        QList<TFilterTerm> again;
        if (!TFilterParser::Parse(Write(terms), again, nullptr, t) || !Same(terms, again))
            std::abort();
    }
    return 0;
}
