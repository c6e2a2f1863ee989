#pragma once
#include <QList>
#include <QString>

struct TTableDef;

// One comparison of a filter text: a field and an integer, a text, or a text
// prefix (a text constant ending in "*").
struct TFilterTerm
{
    enum TKind { Integer, Text, Prefix };
    QString Field; // as the schema spells it when a table was given to the parser
    TKind Kind = Integer;
    qint64 IntValue = 0;
    QString TextValue; // the text (for a prefix: without the star), quotes undoubled
};

// Parses the filter texts of the database module:
//   term ( " AND " term )*
//   term := field "=" ( integer | 'text' )     ('' inside a text stands for ')
// Spaces around "=" are optional. A text ending in "*" matches every value
// that begins with the text before the star. Anything else is refused.
class TFilterParser
{
public:
    // An empty (or all-blank) filter gives no terms and succeeds. When a table is
    // given, every field name must be one of its fields (case ignored) and is
    // replaced by the schema's spelling. On failure, error names the reason.
    static bool Parse(const QString &filter, QList<TFilterTerm> &terms, QString *error = nullptr,
                      const TTableDef *table = nullptr);
};
