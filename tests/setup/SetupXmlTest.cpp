/*
 * Pins the XML form of cells, channels and whole rotor set-ups. Objects get values unlike the
 * defaults, are written as a list of lines, joined and parsed by QDomDocument, and read into fresh
 * objects, so a value that was lost on the way shows up as its default. Hand-built text from
 * CellXml covers channel counts that disagree with the elements present or lie out of range. For a
 * set-up the written elements are checked directly, and its cells are read back one at a time.
 */
#include "RecordsFixture.h"

#include "setup/Celldata.h"
#include "setup/Channeldata.h"

#include <QDomDocument>

namespace {

// Holds the characters XML reserves, both kinds of quotes and blanks, so a text written without
// escaping would break the document or come back changed.
const QString Tricky = QStringLiteral("A&B <\"x\"> 'y'");

// The document belongs to the caller, so the tree is still there while the returned element is
// being read. Malformed text is reported as a test failure along with the parser's message.
QDomElement Parse(QDomDocument &doc, const QStringList &lines)
{
    QString error;
    EXPECT_TRUE(doc.setContent(lines.join('\n'), &error)) << error.toStdString();
    return doc.documentElement();
}

QDomElement Parse(QDomDocument &doc, const QString &text)
{
    return Parse(doc, QStringList{text});
}

// The name goes in unescaped, so it has to be plain text. Top 6 and Bottom 7 differ from the
// defaults 5.8 and 7.2, which shows whether an element was read at all.
QString ChannelXml(const QString &name)
{
    return "<Channel><ChannelID>4</ChannelID><ChannelNumber>0</ChannelNumber><ChannelName>" + name +
           "</ChannelName><Top>6</Top><Bottom>7</Bottom><SectorWidth>3</SectorWidth><SectorOffset>1</SectorOffset>"
           "<FluorescenceDataAngle>0.7</FluorescenceDataAngle><AbsorbanceDataAngle>0.6</AbsorbanceDataAngle>"
           "<TurbidityDataAngle>0.4</TurbidityDataAngle></Channel>";
}

// The stated count and the number of Channel elements are separate arguments so that they can
// contradict each other.
QString CellXml(int channelCount, int channelElements)
{
    QString text = "<Cell><CellTypeID>31</CellTypeID><CellID>0</CellID><CellNumber>0</CellNumber>"
                   "<CellAngle units=\"Degrees\">0</CellAngle><Thickness units=\"mm\">12</Thickness>"
                   "<Material>Epon</Material><ChannelDepth units=\"mm\">3</ChannelDepth>"
                   "<MaximumSpeed>42000</MaximumSpeed><CellName>Band</CellName><SerialNumber>1</SerialNumber>"
                   "<DescriptionString>x</DescriptionString><NumberOfChannels>" +
                   QString::number(channelCount) + "</NumberOfChannels>";
    // Channels are named P, Q, R and so on, so they can't be taken for the default names A, B, C.
    for (int k = 0; k < channelElements; ++k)
        text += ChannelXml(QString(QChar('P' + k)));
    return text + "</Cell>";
}

} // namespace

TEST_F(RecordsTest, TheDefaultCellWritesItsElementsInOrder)
{
    CellData cell;
    QStringList lines;
    cell.WriteXML(lines);
    const QStringList head{"<Cell>",
                           "<CellTypeID>1</CellTypeID>",
                           "<CellID>0</CellID>",
                           "<CellNumber>0</CellNumber>",
                           "<CellAngle units=\"Degrees\">0</CellAngle>",
                           "<Thickness units=\"mm\">12</Thickness>",
                           "<Material>Charcoal-epon</Material>",
                           "<ChannelDepth units=\"mm\">12</ChannelDepth>",
                           "<MaximumSpeed>44000</MaximumSpeed>",
                           "<CellName>Velocity</CellName>",
                           "<SerialNumber>Unknown</SerialNumber>",
                           "<DescriptionString>2 channel Charcoal-epon Velocity</DescriptionString>",
                           "<NumberOfChannels>2</NumberOfChannels>",
                           "<Channel>",
                           "<ChannelID>-1</ChannelID>",
                           "<ChannelNumber>0</ChannelNumber>",
                           "<ChannelName>A</ChannelName>",
                           "<Top units=\"cm\">5.8</Top>",
                           "<Bottom units=\"cm\">7.2</Bottom>",
                           "<SectorWidth units=\"Degrees\">2</SectorWidth>",
                           "<SectorOffset units=\"Degrees\">2</SectorOffset>",
                           "<FluorescenceDataAngle units=\"Degrees\">0.5</FluorescenceDataAngle>",
                           "<AbsorbanceDataAngle units=\"Degrees\">0.5</AbsorbanceDataAngle>",
                           "<TurbidityDataAngle units=\"Degrees\">0.5</TurbidityDataAngle>",
                           "</Channel>"};
    // 13 lines run from the opening tag to the channel count, each of the two channels takes 12,
    // and the closing tag is one more: 38 in all. The second channel therefore starts at index 13
    // + 12 = 25.
    ASSERT_EQ(lines.size(), 13 + 2 * 12 + 1);
    EXPECT_EQ(lines.mid(0, head.size()), head);
    EXPECT_EQ(lines[25], "<Channel>");
    EXPECT_EQ(lines.last(), "</Cell>");
}

TEST_F(RecordsTest, ACellReadsBackWhatItWroteWithTextsEscaped)
{
    CellData cell;
    cell.SetCellTypeID(44);
    cell.CellName = Tricky;
    cell.Material = "Epon & charcoal";
    cell.SerialNumber = "<S/N \"7\">";
    cell.MaximumSpeed = 50000;
    cell.Thickness = 1.5;
    cell.ChannelDepth = 0.125;
    cell.SetCellAngle(91.5);
    // A new cell has two channels, so the added one has index 2, and the count is set to match.
    cell.AddChannel();
    cell.NumberOfChannels = 3;
    ChannelData *c = cell.GetChannel(2);
    c->SetTop(6.05);
    c->SetBottom(7.15);
    c->SetSectorOffset(-4.25);
    c->SetSectorWidth(2.75);
    c->SetFluorescenceDataAngle(0.3);
    c->SetAbsorbanceDataAngle(0.2);
    c->SetTurbidityDataAngle(0.1);
    c->SetChannelName(Tricky);
    QStringList lines;
    cell.WriteXML(lines);
    // In element text the ampersand and the angle brackets are escaped, while quotes may stay as
    // they are.
    EXPECT_TRUE(lines.contains("<CellName>A&amp;B &lt;\"x\"&gt; 'y'</CellName>"));

    QDomDocument doc;
    CellData read;
    ASSERT_TRUE(read.ReadXML(Parse(doc, lines)));
    // A missing element would have raised a message, so an empty list means that the reader found
    // each one it looked for.
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    EXPECT_EQ(read.GetCellTypeID(), 44);
    EXPECT_EQ(read.CellName, Tricky);
    EXPECT_EQ(read.Material, cell.Material);
    EXPECT_EQ(read.SerialNumber, cell.SerialNumber);
    EXPECT_EQ(read.MaximumSpeed, 50000);
    EXPECT_DOUBLE_EQ(read.Thickness, 1.5);
    EXPECT_DOUBLE_EQ(read.ChannelDepth, 0.125);
    EXPECT_DOUBLE_EQ(read.GetCellAngle(), 91.5);
    ASSERT_EQ(read.GetNumberOfChannels(), 3);
    ChannelData *r = read.GetChannel(2);
    EXPECT_EQ(r->GetChannelName(), Tricky);
    // Channel 1 was left alone, so its default name shows that the third channel's values went to
    // the third channel only.
    EXPECT_EQ(read.GetChannel(1)->GetChannelName(), "B");
    EXPECT_DOUBLE_EQ(r->GetTop(), 6.05);
    EXPECT_DOUBLE_EQ(r->GetBottom(), 7.15);
    EXPECT_DOUBLE_EQ(r->GetSectorOffset(), -4.25);
    EXPECT_DOUBLE_EQ(r->GetSectorWidth(), 2.75);
    EXPECT_DOUBLE_EQ(r->GetFluorescenceDataAngle(), 0.3);
    EXPECT_DOUBLE_EQ(r->GetAbsorbanceDataAngle(), 0.2);
    EXPECT_DOUBLE_EQ(r->GetTurbidityDataAngle(), 0.1);
    // A channel's own XML has no cell angle, so this value reaches the channel from the cell's
    // CellAngle.
    EXPECT_DOUBLE_EQ(r->GetCellAngle(), 91.5);
}

TEST_F(RecordsTest, AChannelReadsBackWhatItWrote)
{
    ChannelData channel;
    channel.SetChannelID(17);
    channel.SetChannelNumber(3);
    channel.SetChannelName(Tricky);
    channel.SetTop(5.95);
    QStringList lines;
    channel.WriteXML(lines);
    ASSERT_EQ(lines.size(), 12);
    QDomDocument doc;
    ChannelData read;
    read.ReadXML(Parse(doc, lines));
    EXPECT_EQ(read.GetChannelID(), 17);
    EXPECT_EQ(read.GetChannelNumber(), 3);
    EXPECT_EQ(read.GetChannelName(), Tricky);
    EXPECT_DOUBLE_EQ(read.GetTop(), 5.95);
    // Bottom was never set, so the default of 7.2 is written and read like any other value.
    EXPECT_DOUBLE_EQ(read.GetBottom(), 7.2);
}

TEST_F(RecordsTest, ChannelElementsFillTheCountedChannelsOnly)
{
    QDomDocument doc;
    CellData fewer;
    // Three channels are counted but only two described: the third keeps its default name C and
    // top 5.8.
    ASSERT_TRUE(fewer.ReadXML(Parse(doc, CellXml(3, 2))));
    ASSERT_EQ(fewer.GetNumberOfChannels(), 3);
    EXPECT_EQ(fewer.GetChannel(1)->GetChannelName(), "Q");
    EXPECT_EQ(fewer.GetChannel(2)->GetChannelName(), "C");
    EXPECT_DOUBLE_EQ(fewer.GetChannel(2)->GetTop(), 5.8);

    CellData more;
    // The third element, R, is beyond the count of two and is ignored. The cell's own values are
    // still read.
    ASSERT_TRUE(more.ReadXML(Parse(doc, CellXml(2, 3))));
    ASSERT_EQ(more.GetNumberOfChannels(), 2);
    EXPECT_EQ(more.GetChannel(1)->GetChannelName(), "Q");
    EXPECT_EQ(more.CellName, "Band");
    EXPECT_DOUBLE_EQ(more.ChannelDepth, 3);

    CellData none;
    // A count of 0 is valid and leaves no channels, although one element is present.
    ASSERT_TRUE(none.ReadXML(Parse(doc, CellXml(0, 1))));
    EXPECT_EQ(none.GetNumberOfChannels(), 0);
}

TEST_F(RecordsTest, AChannelCountOutsideTheLimitsIsRefusedBeforeAnythingIsSized)
{
    // Covers the value just below the range, the one just above it (101) and one far too large to
    // allocate for.
    for (int count : {-1, CellData::MaxChannelCount + 1, 2000000000}) {
        QDomDocument doc;
        CellData cell;
        EXPECT_FALSE(cell.ReadXML(Parse(doc, CellXml(count, 1)))) << count;
        EXPECT_EQ(cell.GetNumberOfChannels(), 2);
        // The text says "Band", so the default name shows that the cell was refused before any of
        // its values were taken over. The caller keeps the cell it had.
        EXPECT_EQ(cell.CellName, "Velocity");
    }
    EXPECT_EQ(Errors("CellData::ReadXML, NumberOfChannels out of range (0 to 100): ").size(), 3);
}

TEST_F(RecordsTest, AMissingElementIsReportedAndTheReadGoesOn)
{
    QDomDocument doc;
    CellData cell;
    ASSERT_TRUE(cell.ReadXML(Parse(doc, QString("<Cell><NumberOfChannels>1</NumberOfChannels></Cell>"))));
    EXPECT_EQ(cell.GetNumberOfChannels(), 1);
    // A missing element reads as "0" and replaces the default "Velocity"; the old value is not
    // kept. The read still returns true, so the message is what tells of the gap.
    EXPECT_EQ(cell.CellName, "0");
    EXPECT_FALSE(Prompt.Prompt.Messages.isEmpty());
    EXPECT_EQ(Prompt.Prompt.Messages.first().title, "XML error");
}

TEST_F(RecordsTest, ASetupHoldsItsCellsInHoleOrderAfterTheCount)
{
    RotorData rotor;
    rotor.Description = Tricky;
    rotor.CreatedBy = "O'Brien & <Co>";
    rotor.SetNumberOfHoles(4);
    rotor.GetCell(1)->CellName = Tricky;
    QStringList lines;
    rotor.WriteXML(lines);
    EXPECT_EQ(lines[0], "<Setup>");
    // The opening tag and the 11 elements from SetupID to CellCenter take indexes 0 to 11, so the
    // count is at 12 and the first cell follows at 13.
    EXPECT_EQ(lines[12], "<NumberOfCells>4</NumberOfCells>");
    EXPECT_EQ(lines[13], "<Cell>");
    EXPECT_EQ(lines.last(), "</Setup>");

    QDomDocument doc;
    const QDomElement setup = Parse(doc, lines);
    const QStringList names{"SetupID", "CreationDate", "CreatedBy", "LastUsedDate", "SetupDescription",
                            "RotorTypeID", "RotorType", "Material", "TopSpeed", "SerialNumber", "CellCenter",
                            "NumberOfCells", "Cell", "Cell", "Cell", "Cell"};
    QStringList seen;
    // Walks the direct children only, so the Material and SerialNumber found here are the rotor's
    // and not those of its cells.
    for (QDomElement e = setup.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        seen << e.tagName();
    EXPECT_EQ(seen, names);
    EXPECT_EQ(setup.firstChildElement("SetupDescription").text(), Tricky);
    EXPECT_EQ(setup.firstChildElement("CreatedBy").text(), rotor.CreatedBy);
    EXPECT_EQ(setup.firstChildElement("TopSpeed").text(), "60000");
    // Compared as text because the two decimals are part of the format.
    EXPECT_EQ(setup.firstChildElement("CellCenter").text(), "6.50");
    int hole = 0;
    // The position among the Cell elements has to equal the stored cell number, counted from 0.
    // Only hole 1 was renamed, so a swapped order would show in the names as well.
    for (QDomElement c = setup.firstChildElement("Cell"); !c.isNull(); c = c.nextSiblingElement("Cell"), ++hole) {
        CellData cell;
        ASSERT_TRUE(cell.ReadXML(c));
        EXPECT_EQ(cell.GetCellNumber(), hole);
        EXPECT_EQ(cell.CellName, hole == 1 ? Tricky : QString("Velocity"));
    }
    // Without this check a document with no Cell elements would pass, as the loop would never run.
    EXPECT_EQ(hole, 4);
}
