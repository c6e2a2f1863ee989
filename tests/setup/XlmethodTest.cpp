/*
 * Exercises TXLMethod against the fixture's database and clock: its defaults, writing and reading
 * a row, marking it used, its XML, and creating a complete new method. The cases set members, call
 * the record, then read the stored rows back through Field, Value and Count or through a second
 * object, so a value that lives only in memory does not pass. Expected dates rest on the fixture's
 * clock, which stands at 2026-01-02 03:04:05 until a case advances it. XLUser is a global pointer
 * that two cases aim at a local user.
 */
#include "setup/Xlmethod.h"
#include "SetupFixture.h"
#include "core/XLUser.h"
#include "setup/Celldata.h"
#include "setup/Flowavelength.h"
#include "setup/Steps.h"

#include <QDomDocument>

namespace {

// A clock that moves on by a second every time the date is read.
class TTickingClock : public TVirtualClock
{
public:
    QDateTime Now() override
    {
        // The time is taken before the clock moves, so the first read gives the unshifted time and
        // the next one 1000 ms more.
        const QDateTime now = TVirtualClock::Now();
        Advance(1000);
        return now;
    }
};

class XlmethodTest : public SetupTest
{
protected:
    // A column name cannot be bound as a parameter, so it is pasted into the SQL and must be a
    // plain column name; the id is bound.
    QVariant Field(const QString &field, int id)
    {
        return Value(QStringLiteral("SELECT %1 FROM Method WHERE MethodID = ?").arg(field), {id});
    }
};

} // namespace

TEST_F(XlmethodTest, NewRecordHoldsTheDefaults)
{
    TXLMethod m;
    EXPECT_EQ(m.MethodID, 1);
    EXPECT_EQ(m.UserID, 1);
    EXPECT_EQ(m.WaitAfterTemp, 60);
    EXPECT_TRUE(m.WaitForTemp && m.IsSedimentationVelocity && m.UseFluorescence);
    EXPECT_FALSE(m.ShutDownAtEnd || m.WaitForVacuum || m.UseAbsorbance || m.UseInterference || m.UseSchlieren || m.UseTurbidity);
    EXPECT_TRUE(m.MethodName.isEmpty());
    EXPECT_EQ(m.DateCreated, "2026-01-02 03:04:05");
    EXPECT_EQ(m.LastUsed, m.DateCreated);
}

TEST_F(XlmethodTest, WrittenRowHasEqualDatesEvenWhenTheClockMoves)
{
    TTickingClock ticking;
    TClock::Install(&ticking);
    // Constructed with the ticking clock already in place: if the write read the clock once for
    // each date column, the two would be stored a second apart.
    TXLMethod m;
    m.MethodName = "Run A";
    const QString before = m.DateCreated;
    ASSERT_TRUE(m.WriteDB());
    TClock::Install(&Clock.Clock);
    EXPECT_EQ(Field("DateCreated", m.MethodID), Field("LastUsed", m.MethodID));
    EXPECT_EQ(m.DateCreated, before); // the members keep their texts
}

TEST_F(XlmethodTest, ReadingAMissingIdAppendsTheRecordUnlessAskedNotTo)
{
    TXLMethod m;
    m.MethodName = "Kept";
    m.WaitAfterTemp = 300;
    m.UseTurbidity = true;
    // With false as second argument a missing id gives false and adds no row; the default, used
    // next, inserts the members as they stand.
    EXPECT_FALSE(m.ReadDB(42, false));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Method"), 0);
    EXPECT_TRUE(m.ReadDB(42));
    const int id = m.MethodID;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Method"), 1);
    // The new row gets an id of its own, not the one asked for.
    EXPECT_NE(id, 42);

    // A fresh object starts with 60 and no turbidity, so 300 and true can only have come from the
    // row.
    TXLMethod read;
    read.ReadDB(id);
    EXPECT_EQ(read.MethodID, id);
    EXPECT_EQ(read.MethodName, "Kept");
    EXPECT_EQ(read.WaitAfterTemp, 300);
    EXPECT_TRUE(read.UseTurbidity);
    EXPECT_FALSE(read.UseAbsorbance);

    TXLMethod last;
    last.ReadLastDB();
    EXPECT_EQ(last.MethodID, id);
    EXPECT_EQ(last.MethodName, "Kept");
}

TEST_F(XlmethodTest, UpdateLastUsedMarksTheMethodUsed)
{
    TXLMethod m;
    ASSERT_TRUE(m.WriteDB());
    // 5000 ms takes 03:04:05 to 03:04:10, which sets LastUsed apart from DateCreated.
    Clock.Clock.Advance(5000);
    EXPECT_TRUE(m.UpdateLastUsed());
    EXPECT_EQ(m.LastUsed, "2026-01-02 03:04:10");
    EXPECT_EQ(Field("LastUsed", m.MethodID).toString(), "2026-01-02 03:04:10");
    EXPECT_NE(Field("LastUsed", m.MethodID), Field("DateCreated", m.MethodID));

    // No row has this id, so the update must report false and log the id.
    m.MethodID = 999;
    EXPECT_FALSE(m.UpdateLastUsed());
    EXPECT_FALSE(Log.Matching("Unable to update Method: Last date used. MethodID: 999").isEmpty());
}

TEST_F(XlmethodTest, XmlEscapesTextsAndReadsBack)
{
    TXLUser user;
    XLUser = &user;
    // The name changes after user was constructed, so the CreatedBy expected below cannot be one
    // that user took at construction.
    Exec("UPDATE User SET UserName = ? WHERE UserID = 1", {QString("O'Brien & \"Co\" <lab>")});
    TXLMethod m;
    m.MethodName = "A&B <fast> \"quoted\"";
    m.WaitAfterTemp = 600;
    m.UseInterference = true;
    ASSERT_TRUE(m.WriteDB());
    QStringList lines;
    m.WriteXML(lines);
    XLUser = nullptr;

    EXPECT_EQ(lines.first(), "<Method>");
    // 600 seconds, written as hours, minutes and seconds.
    EXPECT_TRUE(lines.contains("<WaitAfterTemperature>00:10:00</WaitAfterTemperature>"));
    // UseInterference appears in the XML under the name UseRayleigh.
    EXPECT_TRUE(lines.contains("<UseRayleigh>1</UseRayleigh>"));
    // No steps: the flags are followed by the end of the method.
    EXPECT_EQ(lines[lines.size() - 2], "<UseTurbidity>0</UseTurbidity>");
    EXPECT_EQ(lines.last(), "</Method>");

    QDomDocument doc;
    // An unescaped & or < in either name would make the parse fail here.
    ASSERT_TRUE(doc.setContent(lines.join("\n")));
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.firstChildElement("MethodName").text(), m.MethodName);
    EXPECT_EQ(root.firstChildElement("CreatedBy").text(), "O'Brien & \"Co\" <lab>");
    EXPECT_EQ(root.firstChildElement("MethodID").text().toInt(), m.MethodID);
}

TEST_F(XlmethodTest, XmlHoldsTheStoredSteps)
{
    TXLMethod m;
    ASSERT_TRUE(m.WriteDB());
    TSteps s;
    // A negative repetition count comes out as a time: 5400 seconds are 1 h 30 min, hence 01:30
    // below.
    s.Repetitions[0] = -5400;
    s.WriteDB(m.MethodID);
    QStringList lines;
    m.WriteXML(lines);
    // 16 lines come before the steps, 9 belong to the one step and 1 closes the method, so the
    // step starts at index 16.
    ASSERT_EQ(lines.size(), 16 + 9 + 1);
    EXPECT_EQ(lines[16], "  <MethodStep>");
    EXPECT_EQ(lines[23], "   <Repeat>01:30</Repeat>");
}

TEST_F(XlmethodTest, NewMethodHasItsDefaultsStored)
{
    Rotor->SetNumberOfHoles(2);
    TXLUser user; // the one logged in, not the author of the method held before
    user.ReadDB(4);
    XLUser = &user;
    TXLMethod m;
    m.UserID = 0; // as read from an empty method table
    m.WaitForVacuum = true;
    ASSERT_TRUE(m.CreateNewMethod());
    const int id = m.MethodID;
    EXPECT_EQ(m.MethodName, "New: 2026-01-02 03:04:05");
    EXPECT_EQ(Field("MethodName", id).toString(), "New: 2026-01-02 03:04:05");
    // CreateNewMethod stores 600, not the 60 a fresh record holds.
    EXPECT_EQ(Field("WaitAfterTemp", id).toInt(), 600);
    EXPECT_EQ(Field("UserID", id).toInt(), 4);
    QStringList xml;
    m.WriteXML(xml);
    EXPECT_TRUE(xml.contains("<CreatedBy>Service</CreatedBy>")) << xml.join('\n').toStdString();
    EXPECT_TRUE(Field("WaitForVacuum", id).toBool());
    EXPECT_TRUE(Field("WaitForTemp", id).toBool());
    EXPECT_TRUE(Field("IsSedimentationVelocity", id).toBool());
    EXPECT_FALSE(Field("ShutDownAtEnd", id).toBool());
    EXPECT_TRUE(Field("UseFluorescence", id).toBool());
    EXPECT_FALSE(Field("UseAbsorbance", id).toBool());
    EXPECT_EQ(Field("DateCreated", id), Field("LastUsed", id));

    TSteps s;
    s.ReadDB(id);
    // Stops the case here unless there is exactly one step, as the checks below read index 0.
    ASSERT_EQ(s.Count, 1);
    EXPECT_EQ(s.Temperature[0], 20);
    EXPECT_EQ(s.RotorSpeed[0], 3000);
    EXPECT_EQ(s.Delay[0], 0);
    EXPECT_EQ(s.Interval[0], 0);
    EXPECT_EQ(s.Repetitions[0], 1);
    EXPECT_EQ(Value("SELECT NumberOfRevolutions FROM DefaultAveraging WHERE MethodIndex = ?", {id}).toInt(), 5);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DefaultRadialIncrement WHERE MethodIndex = ? AND RadialIncrement = 20", {id}), 2);
    // Two rows with two distinct detector types: one row for each type.
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT DetectorType) FROM DefaultRadialIncrement WHERE MethodIndex = ?", {id}), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FloWavelengths WHERE MethodID = ?", {id}),
              Rotor->GetCell(0)->GetWavelengths()->GetItemCount());
    // Keeps the equality above from passing with zero on both sides.
    EXPECT_GT(Count("SELECT COUNT(*) FROM FloWavelengths WHERE MethodID = ?", {id}), 0);
    // Its wavelength rows name the shipped laser's excitation.
    EXPECT_EQ(Value("SELECT e.ExString FROM FloWavelengths w JOIN ExTypes e ON e.ExTypeID = w.ExTypeID "
                    "WHERE w.MethodID = ?",
                    {id})
                  .toString(),
              "488");
}

TEST_F(XlmethodTest, NewMethodThatCannotBeCompletedLeavesNothing)
{
    // Makes one of the later inserts fail, so that the method and step rows must be gone too.
    RefuseInserts("DefaultAveraging", "1");
    TXLMethod m;
    // An id set beforehand shows that a failed creation leaves the record's own id as it was.
    m.MethodID = 3;
    EXPECT_FALSE(m.CreateNewMethod());
    EXPECT_EQ(m.MethodID, 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Method"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Steps"), 0);
}
