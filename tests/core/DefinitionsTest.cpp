/*
 * Checks the look-ups of TDefinitions between names and numbers. An object reads its tables when
 * constructed and answers from that copy, so a test that needs changed data alters the database
 * first and builds the object afterwards. A failed look-up returns -1 or an empty string rather
 * than throwing, and the captured log shows which failures are reported and in what words.
 */
#include "MachineDbFixture.h"
#include "core/Definitions.h"

#include <functional>

namespace {
using DefinitionsTest = MachineDbTest;
}

TEST_F(DefinitionsTest, NamesAndNumbersOfTheShippedTables)
{
    TDefinitions defs;
    // Reading the tables must log nothing; otherwise later checks of the log would see leftovers.
    EXPECT_TRUE(Log.Texts.isEmpty()) << Log.Texts.join('\n').toStdString();

    struct Case {
        const char *What;
        std::function<int(TDefinitions &)> Get;
        int Expected;
    };
    // Several names differ in case from the stored ones, as "fluorescence" does from Fluorescence,
    // because look-ups by name ignore case.
    const Case cases[] = {
        {"fluorescence", [](TDefinitions &d) { return d.GetSystemInt("fluorescence"); }, 2},
        {"FloFocus", [](TDefinitions &d) { return d.GetSystemInt("FloFocus"); }, 21},
        {"RAYLEIGH", [](TDefinitions &d) { return d.GetSystemInt("RAYLEIGH"); }, 3},
        {"present", [](TDefinitions &d) { return d.GetFunctionInt("present"); }, 1},
        {"Counter_Timer", [](TDefinitions &d) { return d.GetFunctionInt("Counter_Timer"); }, 4},
        {"FirstPortA", [](TDefinitions &d) { return d.GetPortInt("FirstPortA"); }, 10},
        {"BIP1VOLTS", [](TDefinitions &d) { return d.GetRangeInt("BIP1VOLTS"); }, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.Get(defs), c.Expected) << c.What;
    EXPECT_EQ(defs.GetSystemString(21), "FloFocus");
    EXPECT_EQ(defs.GetUserAccessString(3), "Administrator Account");
    EXPECT_TRUE(Log.Texts.isEmpty());
}

TEST_F(DefinitionsTest, MissingNamesGiveMinusOneAndOneLogLineNamingThem)
{
    TDefinitions defs;
    struct Case {
        std::function<int(TDefinitions &)> Get;
        const char *Logged;
    };
    // The empty name is a miss like the others, and its log line simply ends after "Range: ".
    const Case cases[] = {
        {[](TDefinitions &d) { return d.GetSystemInt("Periscope"); }, "Definitions::GetSystemInt, getting System: Periscope"},
        {[](TDefinitions &d) { return d.GetFunctionInt("Teleport"); }, "Definitions::GetFunctionInt, getting Function: Teleport"},
        {[](TDefinitions &d) { return d.GetPortInt("THIRDPORTA"); }, "Definitions::GetPortInt, getting Port: THIRDPORTA"},
        {[](TDefinitions &d) { return d.GetRangeInt(""); }, "Definitions::GetRangeInt, getting Range: "},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so the comparison below proves exactly one line per failed
        // look-up.
        Log.Texts.clear();
        EXPECT_EQ(c.Get(defs), -1) << c.Logged;
        EXPECT_EQ(Log.Texts, QStringList{QString::fromLatin1(c.Logged)});
    }
}

TEST_F(DefinitionsTest, UnknownIdsGiveEmptyNamesLoggedForSystemsAndAccessLevelsOnly)
{
    // Must come before the object is built, or board 7 would not be in its copy.
    Exec("INSERT INTO Boards (BoardID, String, BoardFunction) VALUES (?, ?, ?)", {7, "PCI-DAS4020/12", 3});
    TDefinitions defs;
    EXPECT_EQ(defs.GetBoardString(7), "PCI-DAS4020/12");
    // An unknown board gives an empty name silently, whereas an unknown system or access level
    // also logs its number.
    EXPECT_EQ(defs.GetBoardString(8), "");
    EXPECT_TRUE(Log.Texts.isEmpty());
    EXPECT_EQ(defs.GetSystemString(99), "");
    EXPECT_EQ(Log.Texts, QStringList{"Definitions::GetSystemString, getting System: 99"});
    Log.Texts.clear();
    EXPECT_EQ(defs.GetUserAccessString(-2), "");
    EXPECT_EQ(Log.Texts, QStringList{"Definitions::GetUserAccessString, getting UserAccess: -2"});
}

TEST_F(DefinitionsTest, FirstOfEqualNamesWinsAndANegativeIdIsLoggedButGiven)
{
    // Equal to the existing Absorbance when case is ignored. The earlier row wins, so the look-up
    // gives 1 and not 77.
    Exec("INSERT INTO SystemDefinitions (String, SystemID) VALUES (?, ?)", {"ABSORBANCE", 77});
    Exec("INSERT INTO SystemDefinitions (String, SystemID) VALUES (?, ?)", {"Broken", -5});
    TDefinitions defs;
    EXPECT_EQ(defs.GetSystemInt("Absorbance"), 1);
    EXPECT_TRUE(Log.Texts.isEmpty());
    // The row is found and its -5 returned, yet the log line is the one for a missing name: a
    // negative number is reported as a failure.
    EXPECT_EQ(defs.GetSystemInt("broken"), -5);
    EXPECT_EQ(Log.Texts, QStringList{"Definitions::GetSystemInt, getting System: broken"});
}

TEST_F(DefinitionsTest, RowsAddedLaterShowOnlyInANewObject)
{
    // Its copy predates the insert, so Shutter stays unknown to it even though the row is now in
    // the table.
    TDefinitions before;
    Exec("INSERT INTO FunctionDefinitions (String, FunctionID) VALUES (?, ?)", {"Shutter", 40});
    EXPECT_EQ(before.GetFunctionInt("Shutter"), -1);
    TDefinitions after;
    EXPECT_EQ(after.GetFunctionInt("Shutter"), 40);
}

TEST_F(DefinitionsTest, AnUnreadableTableIsLoggedAndTheOthersAreRead)
{
    Exec("DROP TABLE RangeDefinitions");
    TDefinitions defs;
    // One line, for the dropped table alone; the port and access look-ups below show that reading
    // went on past the failure.
    EXPECT_EQ(Log.Matching("Definitions::ReadDB()"), QStringList{"Definitions::ReadDB(), getting Range definitions."});
    EXPECT_TRUE(defs.Ranges.isEmpty());
    EXPECT_EQ(defs.GetPortInt("AUXPORT"), 1);
    EXPECT_EQ(defs.GetUserAccessString(4), "Service Account");
}

TEST(DefinitionsNoDatabase, EveryTableIsLoggedAndLookUpsFail)
{
    // There is no fixture here to capture the log, and the capture must exist before the
    // constructor starts logging.
    TLogCapture log;
    TDefinitions defs;
    // One line per table: the first failure does not stop the remaining reads.
    EXPECT_EQ(log.Matching("Definitions::ReadDB()").size(), 6);
    EXPECT_EQ(defs.GetSystemInt("Fluorescence"), -1);
}
