/*
 * Runs filter texts through the parser and compares the terms it yields, or checks that it refuses
 * them with an error message. Each table row names a database table, a filter and the expected
 * outcome; the parameterised test looks the table up, parses, and flattens the resulting terms
 * into one string for comparison. A last test parses without a table.
 */
#include "core/DBSchema.h"
#include "core/FilterParser.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

namespace {

// One row of the case table. Terms is compared only when Ok is true, so the refused rows leave it
// empty.
struct TParseCase
{
    const char *Table;
    const char *Filter;
    bool Ok;
    // Expected terms as "Field=i:<n>", "Field=t:<text>" or "Field=p:<prefix>", joined by "|".
    const char *Terms;
};

// Flattens the terms, in their order, to the notation of TParseCase::Terms, so that one string
// comparison covers field, kind, value and count. A number and a text that look alike stay apart:
// 5 gives "i:5" where '5' would give "t:5". No terms give an empty string.
QString Describe(const QList<TFilterTerm> &terms)
{
    QStringList out;
    for (const TFilterTerm &t : terms) {
        switch (t.Kind) {
        case TFilterTerm::Integer:
            out << t.Field + "=i:" + QString::number(t.IntValue);
            break;
        case TFilterTerm::Text:
            out << t.Field + "=t:" + t.TextValue;
            break;
        case TFilterTerm::Prefix:
            out << t.Field + "=p:" + t.TextValue;
            break;
        }
    }
    return out.join('|');
}

class FilterParserCases : public ::testing::TestWithParam<TParseCase>
{
};

} // namespace

TEST_P(FilterParserCases, ParsesOrRefuses)
{
    const TParseCase &c = GetParam();
    QList<TFilterTerm> terms;
    QString error;
    const TTableDef *table = DBSchema::FindTable(c.Table);
    // Stops here on a table name the schema lacks, so that a mistyped row can't reach the parser
    // as a null table.
    ASSERT_NE(table, nullptr);
    const bool ok = TFilterParser::Parse(QString::fromUtf8(c.Filter), terms, &error, table);
    // The parser's message is added to the output, which tells why a filter meant to pass was
    // refused.
    EXPECT_EQ(ok, c.Ok) << c.Filter << " : " << error.toStdString();
    if (c.Ok)
        EXPECT_EQ(Describe(terms).toStdString(), c.Terms) << c.Filter;
    else
        EXPECT_FALSE(error.isEmpty());
}

// The accepted rows fix these rules: names match in any case and come back in the table's spelling
// (datapath gives DataPath), AND may be in lower case, a blank filter gives no terms, and a
// doubled quote stands for one. A star makes a prefix only at the end of the text: 'Channel B*'
// gives p:Channel B, but 'a*b' stays plain text. Inside quotes, AND and ; are ordinary characters.
// Among the refused, 'a'' is still open because its last two quotes make one, and the number of
// twenty nines exceeds 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterParserCases,
    ::testing::Values(
        TParseCase{"ExperimentNotes", "ExperimentNumber = 5", true, "ExperimentNumber=i:5"},
        TParseCase{"ExperimentNotes", "NoteType =5", true, "NoteType=i:5"},
        TParseCase{"ExperimentNotes", "NoteType=-7", true, "NoteType=i:-7"},
        TParseCase{"ExperimentNotes", "  NotesID = 1  ", true, "NotesID=i:1"},
        TParseCase{"ExperimentNotes", "", true, ""},
        TParseCase{"ExperimentNotes", "   ", true, ""},
        TParseCase{"ExperimentNotes", "Note = 'FloFocus'", true, "Note=t:FloFocus"},
        TParseCase{"User", "LastDataPath = 'O''Brien'", true, "LastDataPath=t:O'Brien"},
        TParseCase{"User", "LastDataPath = ''", true, "LastDataPath=t:"},
        TParseCase{"ExperimentNotes", "ExperimentNumber = 1 AND Note = 'Channel B*'", true, "ExperimentNumber=i:1|Note=p:Channel B"},
        TParseCase{"ExperimentNotes", "ExperimentNumber = 1 and NoteType = 8", true, "ExperimentNumber=i:1|NoteType=i:8"},
        TParseCase{"Experiment", "datapath = 'x'", true, "DataPath=t:x"},
        TParseCase{"User", "lastdatapath = 'x'", true, "LastDataPath=t:x"},
        TParseCase{"ExperimentNotes", "Note = 'a AND b = 1'", true, "Note=t:a AND b = 1"},
        TParseCase{"ExperimentNotes", "Note = 'x; DROP TABLE User --'", true, "Note=t:x; DROP TABLE User --"},
        TParseCase{"ExperimentNotes", "Note = '*'", true, "Note=p:"},
        TParseCase{"ExperimentNotes", "Note = 'a*b'", true, "Note=t:a*b"},
        TParseCase{"ExperimentNotes", "Note = '''*'", true, "Note=p:'"},
        // refused
        TParseCase{"ExperimentNotes", "Bogus = 1", false, ""},
        TParseCase{"ExperimentNotes", "ExperimentNumber = 1; DROP TABLE ExperimentNotes", false, ""},
        TParseCase{"ExperimentNotes", "ExperimentNumber = 1 -- comment", false, ""},
        TParseCase{"ExperimentNotes", "ExperimentNumber = 1 OR NoteType = 2", false, ""},
        TParseCase{"ExperimentNotes", "ExperimentNumber = 1 AND", false, ""},
        TParseCase{"ExperimentNotes", "ExperimentNumber = 1AND NoteType = 2", false, ""},
        TParseCase{"ExperimentNotes", "ExperimentNumber = 1 ANDNoteType = 2", false, ""},
        TParseCase{"ExperimentNotes", "ExperimentNumber == 1", false, ""},
        TParseCase{"ExperimentNotes", "ExperimentNumber <> 1", false, ""},
        TParseCase{"ExperimentNotes", "ExperimentNumber = 1.5", false, ""},
        TParseCase{"ExperimentNotes", "ExperimentNumber = 99999999999999999999", false, ""},
        TParseCase{"ExperimentNotes", "ExperimentNumber = NoteType", false, ""},
        TParseCase{"ExperimentNotes", "Note LIKE 'a%'", false, ""},
        TParseCase{"ExperimentNotes", "Note = 'open", false, ""},
        TParseCase{"ExperimentNotes", "Note = 'a''", false, ""},
        TParseCase{"ExperimentNotes", "(ExperimentNumber = 1)", false, ""},
        TParseCase{"ExperimentNotes", "= 1", false, ""},
        TParseCase{"ExperimentNotes", "\"Note\" = 'a'", false, ""},
        TParseCase{"ExperimentNotes", "Note = \"a\"", false, ""}),
    [](const auto &info) {
        // Refused filters differ in their signs alone, so the index leads.
        std::string index = std::to_string(info.index);
        // Pads to two digits so that names sort in table order, 09 before 10.
        if (info.index < 10)
            index.insert(index.begin(), '0');
        const std::string filter = info.param.Filter;
        // An empty filter and one of spaces alone have no character to make a name from, so both
        // are called "blank"; the index keeps them distinct.
        return index + "_" + ParamName(filter.find_first_not_of(' ') == std::string::npos ? "blank" : filter);
    });

// With no table given there is no list of fields to check against, so an unknown name is accepted
// and its spelling kept.
TEST(FilterParser, WithoutTableKeepsNamesAsWritten)
{
    QList<TFilterTerm> terms;
    ASSERT_TRUE(TFilterParser::Parse("anything = 3", terms));
    ASSERT_EQ(terms.size(), 1);
    EXPECT_EQ(terms[0].Field, "anything");
}
