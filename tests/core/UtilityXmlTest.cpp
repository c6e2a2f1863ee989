/*
 * Checks the XML helpers of Utility from both sides: the text they write, and the values, default
 * results and messages they give when reading. Elements and attributes are written and then parsed
 * with Qt's own readers, so an escaping mistake shows up as a changed value. Tests that expect or
 * rule out a message create a TScriptedPromptScope before the first read and then look at its
 * Messages list. Where one test runs several reading cases, that list is cleared before the next,
 * so that a count of one belongs to the case at hand. File tests write into a temporary directory
 * and load from there, including files exactly at the size and depth limits and just past them.
 */
#include "core/Prompt.h"
#include "core/Utility.h"
#include "support/EnvironmentScope.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {
// Uses EXPECT rather than ASSERT because gtest's ASSERT macros return without a value and so need
// a void function. After a failed parse the test is marked failed but goes on with whatever root
// the document has.
QDomElement Root(QDomDocument &doc, const QString &text)
{
    EXPECT_TRUE(doc.setContent(text)) << text.toStdString();
    return doc.documentElement();
}
}

TEST(UtilityXml, WritersMakeOneElementPerLine)
{
    struct Case {
        QString written;
        const char *expected;
    };
    // The attribute text brings its own leading space, so it can be put straight behind an element
    // name or another attribute. An empty string still gives an opening and a closing tag, not the
    // short form "<Name/>".
    const Case cases[] = {
        {Utility::XMLBoolElement("WaitForVacuum", true), "<WaitForVacuum>1</WaitForVacuum>"},
        {Utility::XMLBoolElement("WaitForVacuum", false), "<WaitForVacuum>0</WaitForVacuum>"},
        {Utility::XMLIntElement("MethodID", -3), "<MethodID>-3</MethodID>"},
        {Utility::XMLStringElement("Name", ""), "<Name></Name>"},
        {Utility::XMLStringElement("Name", "A&B<C>"), "<Name>A&amp;B&lt;C&gt;</Name>"},
        {Utility::XMLAttributeText("units", "Degrees"), " units=\"Degrees\""},
        {Utility::XMLAttributeText("note", "say \"x\""), " note=\"say &quot;x&quot;\""},
        {Utility::XMLElementWithAttributes("CellAngle", Utility::XMLAttributeText("units", "Degrees"), "22.5"),
         "<CellAngle units=\"Degrees\">22.5</CellAngle>"},
        {Utility::XMLHeader(), "<?xml version='1.0' encoding='UTF-8'?>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.written, c.expected);
}

TEST(UtilityXml, TextsReadBackAsWritten)
{
    TScriptedPromptScope prompt;
    // These are values that a parser changes or misreads if they are written raw. "]]>" would end
    // a CDATA section, and "&amp;" would come back as "&". A parser turns "\r\n" and a lone "\r"
    // into "\n", and turns tabs and line ends in attributes into spaces. Text of blanks alone is
    // easily dropped as layout between tags.
    const QStringList values = {"A&B<C>", "say \"hi\" & 'bye'", "]]> &amp; literally", "line 1\r\nline 2\rend",
                                "tab\there", "  padded  ", "Zürich µm °C", "", "   "};
    for (const QString &value : values) {
        // The value goes through three places: a plain element, an attribute, and the text of an
        // element that has attributes. The second attribute, units, follows the value directly, so
        // a quote left unescaped in the value would break the tag.
        const QStringList lines = {Utility::XMLHeader(), "<Method>",
                                   Utility::XMLStringElement("MethodName", value),
                                   Utility::XMLElementWithAttributes("Note", Utility::XMLAttributeText("text", value)
                                                                                 + Utility::XMLAttributeText("units", "x"),
                                                                     value),
                                   "</Method>"};
        QDomDocument doc;
        const QDomElement method = Root(doc, lines.join('\n'));
        EXPECT_EQ(Utility::GetXMLNodeString(method, "MethodName"), value) << value.toStdString();
        EXPECT_EQ(Utility::GetXMLNodeString(method, "Note"), value) << value.toStdString();
        EXPECT_EQ(Utility::GetXMLNodeAttribute(method.firstChildElement("Note"), "text"), value) << value.toStdString();
    }
    EXPECT_TRUE(prompt.Prompt.Messages.isEmpty());
}

TEST(UtilityXml, CharactersThatXmlCannotHoldAreDropped)
{
    // The two halves of one surrogate pair. Together they encode U+1F600, which XML allows; either
    // half alone is no character and has to go.
    const QChar high(char16_t(0xD83D)), low(char16_t(0xDE00));
    struct Case {
        QString value;
        QString readBack;
    };
    // The first literal is split because a hex escape takes in the hex digits that follow: "\x01b"
    // would be the single character 0x1b. In the "half" case both lone halves vanish but the
    // blanks around the first stay, hence the two spaces in "half  pair ".
    const Case cases[] = {
        {QString("a\x01" "b\x1f"), "ab"},
        {QString("tab\there\x0b\x0c"), "tab\there"},
        {QString("\x0b"), ""}, // was white space alone, so once written as CDATA
        {QString("x") + QChar(char16_t(0xFFFF)) + QChar(char16_t(0xFFFE)) + "y", "xy"},
        {QString("half ") + high + " pair " + low, "half  pair "},
        {QString("whole ") + high + low, QString("whole ") + high + low},
    };
    for (const Case &c : cases) {
        const QString xml = "<Note" + Utility::XMLAttributeText("text", c.value) + ">"
                            + Utility::XMLEscapeText(c.value) + "</Note>";
        QXmlStreamReader reader(xml);
        ASSERT_TRUE(reader.readNextStartElement()) << reader.errorString().toStdString();
        EXPECT_EQ(reader.attributes().value("text").toString(), c.readBack);
        EXPECT_EQ(reader.readElementText(), c.readBack);
        // readElementText stops at the closing tag. One more step takes the reader past it, so
        // that an error at the end of the text is noticed too.
        reader.readNext();
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << " in " << xml.toStdString();
    }
}

TEST(UtilityXml, NumbersReadInTheCForm)
{
    TScriptedPromptScope prompt;
    // The default locale belongs to the whole process. With German as default, a reader that
    // followed the locale would not take the point in "12.5" as the decimal sign.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // decimal comma
    QDomDocument doc;
    const QDomElement cell = Root(doc, "<Cell><Top>12.5</Top><Id> 7 </Id><Neg>-3</Neg><Exp>1e-3</Exp></Cell>");
    EXPECT_DOUBLE_EQ(Utility::GetXMLNodeDouble(cell, "Top"), 12.5);
    EXPECT_DOUBLE_EQ(Utility::GetXMLNodeDouble(cell, "Exp"), 0.001);
    EXPECT_EQ(Utility::GetXMLNodeInteger(cell, "Id"), 7);
    EXPECT_EQ(Utility::GetXMLNodeInteger(cell, "Neg"), -3);
    // Ends the German setting before later tests in the same process run. The checks above are
    // EXPECTs, which do not return early, so this line is reached even when one fails.
    QLocale::setDefault(QLocale::c());
    EXPECT_TRUE(prompt.Prompt.Messages.isEmpty());
}

TEST(UtilityXml, ReadersReportAndDefault)
{
    TScriptedPromptScope prompt;
    QDomDocument doc;
    const QDomElement cell = Root(doc, "<Cell a=\"1\"><Top>12.5</Top><Name>n</Name><Empty/></Cell>");
    struct Case {
        // A function, not a finished value, so that the read happens inside the loop after the
        // messages are cleared. Called while the table is built, the reads would put their
        // messages in the list before the first case is looked at. Numbers are turned into text so
        // that one table serves the string, integer and double readers.
        std::function<QString()> read;
        const char *value;
        const char *message; // nullptr: no message
    };
    // "12.5" read as an integer is refused and gives 0; it is not cut to 12. An empty element is a
    // valid string but not a valid number, and a null node is reported like a node that was not
    // found.
    const Case cases[] = {
        {[&] { return Utility::GetXMLNodeString(cell, "Missing"); }, "0", "Utility::GetXMLNodeString Node: Missing not found"},
        {[&] { return QString::number(Utility::GetXMLNodeInteger(cell, "Top")); }, "0",
         "Utility::GetXMLNodeInteger Node: Top cannot convert to integer"},
        {[&] { return QString::number(Utility::GetXMLNodeInteger(cell, "Missing")); }, "0",
         "Utility::GetXMLNodeInteger Node: Missing not found"},
        {[&] { return QString::number(Utility::GetXMLNodeDouble(cell, "Name")); }, "0",
         "Utility::GetXMLNodeDouble Node: Name cannot convert to double"},
        {[&] { return QString::number(Utility::GetXMLNodeDouble(cell, "Empty")); }, "0",
         "Utility::GetXMLNodeDouble Node: Empty cannot convert to double"},
        {[&] { return QString::number(Utility::GetXMLNodeDouble(QDomNode(), "Top")); }, "0",
         "Utility::GetXMLNodeDouble Node: Top not found"},
        {[&] { return Utility::GetXMLNodeString(cell, "Empty"); }, "", nullptr},
        {[&] { return Utility::GetXMLNodeAttribute(cell, "a"); }, "1", nullptr},
        {[&] { return Utility::GetXMLNodeAttribute(cell, "b"); }, "0", "Utility::GetXMLNodeAttribute Node: b not found"},
        // A node without any attributes: "0" without a message.
        {[&] { return Utility::GetXMLNodeAttribute(cell.firstChildElement("Top"), "units"); }, "0", nullptr},
    };
    for (const Case &c : cases) {
        prompt.Prompt.Messages.clear();
        EXPECT_EQ(c.read(), c.value);
        if (!c.message) {
            EXPECT_TRUE(prompt.Prompt.Messages.isEmpty()) << prompt.Prompt.Messages.value(0).text.toStdString();
            continue;
        }
        // ASSERT, because the next lines index the first message and must not run on an empty
        // list.
        ASSERT_EQ(prompt.Prompt.Messages.size(), 1) << c.message;
        EXPECT_EQ(prompt.Prompt.Messages[0].title, "XML error");
        EXPECT_EQ(prompt.Prompt.Messages[0].text, c.message);
    }
}

TEST(UtilityXml, EnsureHeaderLeavesExactlyOneAtTheTop)
{
    const QString h = Utility::XMLHeader();
    const QStringList cases[] = {
        {},
        {h, "<a>", "</a>"},
        {h, "<a>", "<b/>", "</a>", "x", h, "y"},
        {h, h, "<a/>"},
        {"<a/>", h},
    };
    // Taken by value because EnsureXMLHeader changes the list in place. The expected body is
    // worked out first, with the headers removed: the seven-line case keeps five lines, <a>, <b/>,
    // </a>, x and y, and ends up with six, the header first.
    for (QStringList lines : cases) {
        QStringList body = lines;
        body.removeAll(h);
        Utility::EnsureXMLHeader(lines);
        EXPECT_TRUE(Utility::HasXMLHeader(lines));
        EXPECT_TRUE(Utility::HasSingleXMLHeader(lines));
        EXPECT_EQ(lines.mid(1), body);
    }
    EXPECT_FALSE(Utility::HasXMLHeader({}));
    EXPECT_FALSE(Utility::HasSingleXMLHeader({h, h}));
}

TEST(UtilityXml, LoadFileAndFolder)
{
    TScriptedPromptScope prompt;
    QTemporaryDir dir;
    const QString good = dir.filePath("good.xml"), bad = dir.filePath("bad.xml");
    {
        // The inner block closes both files, which writes out their buffers, before they are
        // loaded below.
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version='1.0' encoding='UTF-8'?>\n<ZEVUpdate><VersionNumber>2</VersionNumber></ZEVUpdate>\n");
        QFile b(bad);
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        b.write("<ZEVUpdate><open></ZEVUpdate>");
    }
    QDomDocument doc;
    ASSERT_TRUE(Utility::LoadXMLFile(doc, good));
    EXPECT_EQ(Utility::GetXMLNodeInteger(doc.documentElement(), "VersionNumber"), 2);
    EXPECT_TRUE(prompt.Prompt.Messages.isEmpty());

    // The document still holds the good file's content at the first pass, so the null root shows
    // that a failed load does not leave the old content behind. A file that does not exist gives
    // the same text as one that does not parse.
    for (const QString &file : {bad, dir.filePath("missing.xml")}) {
        prompt.Prompt.Messages.clear();
        EXPECT_FALSE(Utility::LoadXMLFile(doc, file));
        EXPECT_TRUE(doc.documentElement().isNull());
        ASSERT_EQ(prompt.Prompt.Messages.size(), 1);
        EXPECT_EQ(prompt.Prompt.Messages[0].title, "Error");
        EXPECT_EQ(prompt.Prompt.Messages[0].text, "Cannot parse " + file + " as an XML Document");
    }

    // The folder follows ZEV_PROGRAM_DIR. The result ends in a slash, so a file name can be put
    // directly behind it.
    TEnvironmentScope program("ZEV_PROGRAM_DIR", dir.path().toUtf8());
    EXPECT_EQ(Utility::XMLFolder(), dir.path() + "/XML/");
}

// What no file of the program holds is refused unparsed, at once and with
// its reason: nesting deeper than the limit (the document reader took
// a minute at 40,000 levels) and files larger than the limit. At the limits
// a file loads.
TEST(UtilityXml, LoadRefusesFilesBeyondTheLimitsAtOnce)
{
    TScriptedPromptScope prompt;
    QTemporaryDir dir;
    // A level takes 7 bytes, "<a>" and "</a>". The 100000 levels used below make 700000 bytes,
    // less than the size limit, so that file is refused for its depth alone.
    const auto nested = [](int depth) {
        return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
    };
    // The 7 bytes taken off are the two tags, which makes the file exactly the given size: for
    // 1048576 bytes, 1048569 are x. With a single level, depth plays no part.
    const auto flat = [](qint64 size) {
        QByteArray text = "<a>" + QByteArray(size - 7, 'x') + "</a>";
        return text;
    };
    const struct {
        const char *Name;
        QByteArray Text;
        const char *Reason; // empty: loads
    } cases[] = {{"deepest.xml", nested(Utility::MaxXMLDepth), ""},
                 {"deeper.xml", nested(Utility::MaxXMLDepth + 1), "it is nested more than 64 levels deep"},
                 {"deep.xml", nested(100000), "it is nested more than 64 levels deep"},
                 {"largest.xml", flat(Utility::MaxXMLFileSize), ""},
                 {"large.xml", flat(Utility::MaxXMLFileSize + 1), "it is larger than 1048576 bytes"}};
    for (const auto &c : cases) {
        const QString file = dir.filePath(c.Name);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.Text);
        }
        prompt.Prompt.Messages.clear();
        QDomDocument doc;
        QString reason;
        const bool loaded = Utility::LoadXMLFile(doc, file, &reason);
        if (!*c.Reason) {
            EXPECT_TRUE(loaded) << c.Name << " " << qPrintable(reason);
            EXPECT_TRUE(prompt.Prompt.Messages.isEmpty()) << c.Name;
            continue;
        }
        EXPECT_FALSE(loaded) << c.Name;
        EXPECT_TRUE(doc.documentElement().isNull());
        EXPECT_EQ(reason, c.Reason);
        ASSERT_EQ(prompt.Prompt.Messages.size(), 1) << c.Name;
        EXPECT_EQ(prompt.Prompt.Messages[0].text, "Cannot parse " + file + " as an XML Document: " + c.Reason);
        // Told not to, it shows nothing and still gives the reason.
        prompt.Prompt.Messages.clear();
        // Emptied so that the check below sees a reason set by the second call, not one left over
        // from the first.
        reason.clear();
        EXPECT_FALSE(Utility::LoadXMLFile(doc, file, &reason, false));
        EXPECT_EQ(reason, c.Reason);
        EXPECT_TRUE(prompt.Prompt.Messages.isEmpty());
    }
}

TEST(UtilityXml, TreeShowsNamesAttributesAndTexts)
{
    QDomDocument doc;
    Root(doc, "<CellType units=\"mm\" id=\"4\"><Name>Std &amp; co</Name><Channels><Channel n=\"0\"/></Channels></CellType>");
    QTreeWidget tree;
    // An item from an earlier display. The count of one below holds only if showing a document
    // replaces the tree's content instead of adding to it.
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList{"old"}));
    Utility::ShowXMLTree(&tree, doc);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree.topLevelItem(0);
    // id stands before units although the document has them the other way round, so the order
    // shown is not the order in the file.
    EXPECT_EQ(root->text(0), "CellType id=\"4\" units=\"mm\"");
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "Name Std & co");
    // The text is joined to the element's name in the same item and gets no child item. An element
    // without text, such as Channels, shows its name alone.
    EXPECT_EQ(root->child(0)->childCount(), 0);
    EXPECT_EQ(root->child(1)->text(0), "Channels");
    ASSERT_EQ(root->child(1)->childCount(), 1);
    EXPECT_EQ(root->child(1)->child(0)->text(0), "Channel n=\"0\"");
}
