/*
 * Feeds byte reads to TRemoteFraming and compares what it cuts, carries and parses with expected
 * values. A framing object keeps the unfinished end of one read and puts it before the next, so
 * the order of Feed calls matters and each table case starts with a new object. The table covers
 * cutting and carrying; the separate tests cover splitting a message into fields, recognising a
 * login, cleaning text for display and the work spent on large reads.
 */
#include "core/Clock.h"
#include "run/RemoteFraming.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One row of the table. Messages joins the results of all reads, so a row does not say which read
// completed a message, and Pending is compared only once the last read has been fed.
struct TFramingCase
{
    // Becomes the last part of the test's name, so it must be unique among the rows and hold only
    // letters and digits, as googletest requires.
    const char *Name;
    std::vector<QByteArray> Reads;              // fed one after another
    std::vector<QByteArray> Messages;           // every message cut, in order
    QByteArray Pending;                         // what is left for the next read
};

// Reduces messages to their raw text, so that the table compares the cutting alone; the parsed
// fields have a test of their own.
std::vector<QByteArray> Texts(const std::vector<TRemoteMessage> &messages)
{
    std::vector<QByteArray> texts;
    for (const TRemoteMessage &m : messages)
        texts.push_back(m.Text);
    return texts;
}

class FramingTable : public ::testing::TestWithParam<TFramingCase>
{
};

TEST_P(FramingTable, CutsMessagesAndCarriesTheUnfinishedOne)
{
    const TFramingCase &c = GetParam();
    // One object for all reads of the case, or nothing would be carried. With "<Exp", "eriment,Get
    // Setup" and " ID><ZEV,Get", the first two reads yield nothing, the third completes
    // "<Experiment,Get Setup ID>", and "<ZEV,Get" stays pending.
    TRemoteFraming framing;
    std::vector<QByteArray> cut;
    for (const QByteArray &read : c.Reads) {
        const std::vector<QByteArray> got = Texts(framing.Feed(read).Messages);
        cut.insert(cut.end(), got.begin(), got.end());
    }
    EXPECT_EQ(cut, c.Messages);
    EXPECT_EQ(framing.Pending(), c.Pending);
}

// Too long with or without its ">": the start is 22 bytes, so the whole is MaxMessageLength + 23
// bytes and the part before the ">" is MaxMessageLength + 22.
const QByteArray Long = "<ZEV,Write Status Bar," + QByteArray(TRemoteFraming::MaxMessageLength, 'x') + ">";
// An unfinished message of the given length.
QByteArray Tail(qsizetype length)
{
    // The length includes these 22 bytes, so it must be at least 22; a smaller one would still
    // return the whole start.
    const QByteArray start = "<ZEV,Write Status Bar,";
    return start + QByteArray(length - start.size(), 'x');
}

// The rows also fix where commas matter: "<ZEV>" is cut when a comma follows later in the read,
// but is dropped, not carried, when the read has none. A target is recognised with spaces around
// it but only in its own letter case, so "< Machine ," begins a message while "<zev," stays text
// of the note around it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FramingTable,
    ::testing::Values(
        TFramingCase{"One", {"<ZEV,Get Systems>"}, {"<ZEV,Get Systems>"}, ""},
        TFramingCase{"ThreeInOneRead",
                     {"<ZEV,Get ZEV Version><ZEV,Get DB Version><Machine,Is Rotor Spinning>"},
                     {"<ZEV,Get ZEV Version>", "<ZEV,Get DB Version>", "<Machine,Is Rotor Spinning>"},
                     ""},
        TFramingCase{"TextAroundMessagesDropped", {"  ab<ZEV,Get Systems>cd<ZEV,x>ef"},
                     {"<ZEV,Get Systems>", "<ZEV,x>"}, ""},
        TFramingCase{"LeadingCloseGivesNoMessage", {"x>y<ZEV,Get Systems>"}, {"<ZEV,Get Systems>"}, ""},
        TFramingCase{"SplitOverTwoReads", {"<ZEV,Get ZEV", " Version>"}, {"<ZEV,Get ZEV Version>"}, ""},
        TFramingCase{"SplitOverThreeReads", {"<Exp", "eriment,Get Setup", " ID><ZEV,Get"},
                     {"<Experiment,Get Setup ID>"}, "<ZEV,Get"},
        TFramingCase{"SplitBeforeTheComma", {"<Machine", ",Is Rotor Spinning>"},
                     {"<Machine,Is Rotor Spinning>"}, ""},
        TFramingCase{"CommaLessMessagesAreNotCarried", {"<ZEV><ZEV"}, {}, "<ZEV"},
        TFramingCase{"CommaLessMessageBeforeARealOne", {"<ZEV><ZEV,Get Systems>"},
                     {"<ZEV>", "<ZEV,Get Systems>"}, ""},
        // An unfinished message costs only itself: a "<" that begins a
        // target begins the next one, in the same read or the next.
        TFramingCase{"UnfinishedThenAMessageInTheNextRead", {"<garbage", "<ZEV,Get Systems>"},
                     {"<ZEV,Get Systems>"}, ""},
        TFramingCase{"UnfinishedThenAMessageInOneRead", {"<garbage< Machine ,Is Rotor Spinning>"},
                     {"< Machine ,Is Rotor Spinning>"}, ""},
        TFramingCase{"OpenBeforeAMessage", {"<<ZEV,Get Systems>"}, {"<ZEV,Get Systems>"}, ""},
        TFramingCase{"UnfinishedWithCommasThenAMessage", {"<Experiment,Add Experimental Note,half", "<ZEV,Get Systems>"},
                     {"<ZEV,Get Systems>"}, ""},
        TFramingCase{"UnfinishedTooLongThenTheStartOfAMessage", {"<" + QByteArray(3000, 'x') + "<ZEV,Get"},
                     {}, "<ZEV,Get"},
        // A "<" that begins no target is text of the message.
        TFramingCase{"OpenInsideAnArgument", {"<Experiment,Add Experimental Note,a<b, <zev,c>"},
                     {"<Experiment,Add Experimental Note,a<b, <zev,c>"}, ""},
        TFramingCase{"OnlyClosesAndOpens", {">>>,<<<"}, {}, "<<<"},
        TFramingCase{"EmptyPair", {"<,>"}, {"<,>"}, ""},
        TFramingCase{"TooLongMessageDropped", {Long + "<ZEV,Get Systems>"}, {"<ZEV,Get Systems>"}, ""},
        TFramingCase{"TooLongCarryGivenUp", {Long.first(Long.size() - 1), "><ZEV,Get Systems>"},
                     {"<ZEV,Get Systems>"}, ""},
        // A target's name not followed by its comma begins nothing.
        TFramingCase{"TargetNameWithoutItsCommaInsideANote", {"<Experiment,Add Experimental Note,see <Machine status>"},
                     {"<Experiment,Add Experimental Note,see <Machine status>"}, ""},
        // Of several unfinished starts, the last before the ">" begins the message.
        TFramingCase{"TwoBrokenStartsThenAMessage", {"<Machine,Is Rotor<ZEV,Get<ZEV,Get Systems>"},
                     {"<ZEV,Get Systems>"}, ""},
        TFramingCase{"TwoBrokenStartsOverThreeReads", {"<Machine,Is", "<ZEV,Get", "<ZEV,Get Systems>"},
                     {"<ZEV,Get Systems>"}, ""},
        // A tail one short of the longest message may still become one; a
        // tail of the longest length can't (its ">" would make it too long).
        TFramingCase{"TailOneShortOfTheLongestIsCarried", {Tail(TRemoteFraming::MaxMessageLength - 1)}, {},
                     Tail(TRemoteFraming::MaxMessageLength - 1)},
        TFramingCase{"TailOneShortOfTheLongestBecomesTheLongest", {Tail(TRemoteFraming::MaxMessageLength - 1), ">"},
                     {Tail(TRemoteFraming::MaxMessageLength - 1) + ">"}, ""},
        TFramingCase{"TailOfTheLongestLengthIsGivenUp", {Tail(TRemoteFraming::MaxMessageLength), "><ZEV,Get Systems>"},
                     {"<ZEV,Get Systems>"}, ""},
        TFramingCase{"TailOfTheLongestLengthLeavesNothingPending", {Tail(TRemoteFraming::MaxMessageLength)}, {}, ""},
        TFramingCase{"LoginDropsTheCarry", {"<ZEV,Get", "UserName=Operator\r\n<ZEV,Get Systems>"},
                     {"<ZEV,Get Systems>"}, ""}),
    [](const ::testing::TestParamInfo<TFramingCase> &info) { return std::string(info.param.Name); });

// The expected fields stand in the order of the message itself; a part the message lacks is
// expected as an empty array.
struct TFieldCase
{
    QByteArray Message, Target, Command, Argument;
};

TEST(RemoteFraming, FieldsAreTrimmedAndTheArgumentKeepsItsCommas)
{
    // Only the first two commas separate fields, so "a, b" stays one argument. Trimming takes
    // control characters as well as spaces from both ends: "\x01Is Stable State\x7f" gives "Is
    // Stable State".
    const TFieldCase cases[] = {
        {"<ZEV , Get Systems >", "ZEV", "Get Systems", ""},
        {"<Experiment,Add Experimental Note,a, b>", "Experiment", "Add Experimental Note", "a, b"},
        {"<Experiment,Add Experimental Note>", "Experiment", "Add Experimental Note", ""},
        {"<Experiment,Add Experimental Note,>", "Experiment", "Add Experimental Note", ""},
        {"<\tMachine\r,\x01Is Stable State\x7f, 30000 \n>", "Machine", "Is Stable State", "30000"},
        {"<ZEV>", "ZEV", "", ""},
        {"<,>", "", "", ""},
        {"<>", "", "", ""},
    };
    for (const TFieldCase &c : cases) {
        TRemoteMessage m;
        // Split takes its input from Text and fills the other fields of the same message, so Text
        // has to be set first.
        m.Text = c.Message;
        TRemoteFraming::Split(m);
        EXPECT_EQ(m.Target, c.Target) << c.Message.constData();
        EXPECT_EQ(m.Command, c.Command) << c.Message.constData();
        EXPECT_EQ(m.Argument, c.Argument) << c.Message.constData();
        // The three getters work on the raw bytes without a TRemoteMessage and must agree with
        // Split for the same input.
        EXPECT_EQ(TRemoteFraming::GetTarget(c.Message), c.Target);
        EXPECT_EQ(TRemoteFraming::GetCommand(c.Message), c.Command);
        EXPECT_EQ(TRemoteFraming::GetArgument(c.Message), c.Argument);
    }
}

TEST(RemoteFraming, LoginIsTheFirstLineOfAReadBeginningWithUserName)
{
    TRemoteFraming framing;
    TRemoteFraming::TRead read = framing.Feed("UserName=Operator\r\n<ZEV,Get ZEV Version>");
    EXPECT_TRUE(read.HasLogin);
    EXPECT_EQ(read.LoginName, "Operator");
    // An assertion that stops the test, because the next line indexes the first message.
    ASSERT_EQ(read.Messages.size(), 1u);
    EXPECT_EQ(read.Messages[0].Command, "Get ZEV Version");

    // Not trimmed, up to the end when there is no line end.
    EXPECT_EQ(framing.Feed("UserName= Oper ator ").LoginName, " Oper ator ");
    EXPECT_EQ(framing.Feed("UserName=A\nB").LoginName, "A");
    // With no line end before the first request, the name ends at its "<".
    read = framing.Feed("UserName=Operator<ZEV,Get Systems><ZEV,Get DB Version>");
    EXPECT_EQ(read.LoginName, "Operator");
    // The "<" that ends the name is not used up by it, so both requests are still cut.
    EXPECT_EQ(read.Messages.size(), 2u);
    // An empty name still counts as a login; HasLogin, not the name, tells it from a read without
    // one.
    EXPECT_TRUE(framing.Feed("UserName=").HasLogin);
    // Letter case as written, and only at the very start.
    EXPECT_FALSE(framing.Feed("username=Operator").HasLogin);
    EXPECT_FALSE(framing.Feed(" UserName=Operator").HasLogin);
}

TEST(RemoteFraming, CleanTextStripsControlCharactersAndCuts)
{
    // Only the control character goes, not the sequence it begins: the escape is removed and "[2J"
    // stays as plain text.
    EXPECT_EQ(TRemoteFraming::CleanText(QStringLiteral("a\r\nb\tc\x1b[2Jd\x7f"), 100), QStringLiteral("abc[2Jd"));
    // U+009B, a control character above the ASCII range, is removed too.
    EXPECT_EQ(TRemoteFraming::CleanText(QString::fromUtf8("\xc2\x9b" "ok"), 100), QStringLiteral("ok"));
    EXPECT_EQ(TRemoteFraming::CleanText(QStringLiteral("abcdef"), 3), QStringLiteral("abc"));
    // A surrogate pair is never cut in half.
    const QString pair = QString::fromUtf8("a\xf0\x9f\x98\x80");
    // The limit counts UTF-16 units: "a" is one and the pair two. A limit of 2 would end inside
    // the pair, so the result is one unit shorter than allowed; 3 holds everything.
    EXPECT_EQ(TRemoteFraming::CleanText(pair, 2), QStringLiteral("a"));
    EXPECT_EQ(TRemoteFraming::CleanText(pair, 3), pair);
}

// A hostile read of 1 MB is looked at in a few passes, not one a message or
// a "<": each byte a few times at most.
TEST(RemoteFraming, HostileReadsTakeLinearTime)
{
    constexpr int Size = 1 << 20;
    // Runs of opens, closes, commas and real target starts, several with a single ">" at the very
    // end, so that searching again from every "<" would make the work grow with the square of the
    // size.
    const QByteArray inputs[] = {
        QByteArray(Size, '<'),
        QByteArray(Size, '>'),
        QByteArray(Size / 2, '>') + QByteArray(Size / 2, '<') + ",",
        QByteArray(",<").repeated(Size / 2) + ">",
        QByteArray("<,>").repeated(Size / 4),
        QByteArray("<ZEV,").repeated(Size / 5) + ">",
        QByteArray("<Machine ,<").repeated(Size / 11) + ">",
    };
    for (size_t i = 0; i < std::size(inputs); ++i) {
        // The index names the failing input, as a megabyte of text would be useless in the output.
        SCOPED_TRACE(i);
        TRemoteFraming framing;
        const TRemoteFraming::TRead read = framing.Feed(inputs[i]);
        // Counts the bytes looked at instead of measuring time, so the result does not depend on
        // the machine's speed.
        EXPECT_LE(read.Looked, 4 * inputs[i].size());
        // The carry stays bounded however much arrives without a closing ">".
        EXPECT_LE(framing.Pending().size(), TRemoteFraming::MaxMessageLength);
        // Each message needs a ">" of its own, so there can't be more messages than those; the
        // input of opens alone must give none.
        EXPECT_LE(read.Messages.size(), size_t(inputs[i].count('>')));
    }
}

}
