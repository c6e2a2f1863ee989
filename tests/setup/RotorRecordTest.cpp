/*
 * Checks how a rotor record is put together from its set-up, rotor type, cell, channel, detector
 * and gains rows, and what it creates where rows are missing. A test files rows, gives the record
 * a SetupID and reads it, then compares the objects with the tables. ReadDB works for the current
 * experiment and files its gains, while ReadSetup serves an export and must leave the experiment's
 * rows and the engine alone. Two parameterised tests cover the angles of the holes and the rule
 * for a balanced rotor.
 */
#include "RecordsFixture.h"

#include "acquisition/Magnetangle.h"
#include "setup/Celldata.h"
#include "instrument/ScanRange.h"
#include "setup/Channeldata.h"
#include "support/ParamNames.h"

#include <QPointer>

namespace {

class RotorRecordTest : public RecordsTest
{
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        // Types 20 and 21 differ in their number of channels, so totals and maxima over a set-up
        // can be told apart. The experiment number 7 is the one the gains rows are filed under.
        AddCellType(20, "Two sector", 2);
        AddCellType(21, "Three sector", 3);
        StartExperiment(7);
    }
    // A 4-hole set-up: two-sector cells in holes 0 and 1, the calibration cell
    // in hole 2, a three-sector cell in hole 3.
    int FourHoleSetup()
    {
        const int id = AddSetup(4);
        PutCell(id, 0, 20);
        PutCell(id, 1, 20);
        // Type 10 is not added by the fixture: the new database already has it, as the calibration
        // cell with one channel.
        PutCell(id, 2, 10);
        PutCell(id, 3, 21);
        return id;
    }
    int FloGainRows(int experiment)
    {
        return Count("SELECT count(*) FROM FloGains WHERE ExperimentID = ?", {experiment});
    }
};

// One set of conditions with the expected angle of each hole, starting at hole 0; Angles needs as
// many entries as there are holes.
struct TAngleCase
{
    int Holes;
    double Dwell;
    bool Testing;
    std::vector<double> Angles;
};
// GoogleTest finds this function through the type of its argument and uses it to show the case in
// messages.
inline void PrintTo(const TAngleCase &c, std::ostream *os)
{
    *os << c.Holes << " holes, dwell " << c.Dwell << (c.Testing ? ", testing" : "");
}

// Builds on the records fixture because the angles depend on the options it creates.
class CellAngles : public RecordsTest, public ::testing::WithParamInterface<TAngleCase>
{
};

} // namespace

TEST_P(CellAngles, FollowTheHolesWithTheDwellOffsetOutsideTestingMode)
{
    const TAngleCase &c = GetParam();
    // Both options are set before the cells are made, since the expected angles depend on them.
    Options->Testing = c.Testing;
    Options->DwellOffset = c.Dwell;
    RotorData rotor;
    rotor.SetNumberOfHoles(c.Holes);
    ASSERT_EQ(rotor.GetCells().size(), c.Holes);
    for (int i = 0; i < c.Holes; ++i)
        EXPECT_DOUBLE_EQ(rotor.GetCell(i)->GetCellAngle(), c.Angles[i]) << "hole " << i;
    // SetCellAngles reaches the channels too.
    rotor.SetCellAngles();
    EXPECT_DOUBLE_EQ(rotor.GetCell(0)->GetChannel(1)->GetCellAngle(), c.Angles[0]);
}

// Hole i of n stands at 360 - (i + 1) * 360 / n, cut to whole degrees, so the last hole is at 0.
// With 4 holes, hole 0 is at 360 - 90 = 270, or 271.5 with a dwell offset of 1.5 outside testing
// mode. With 7 holes it is at 308.57, cut to 308, and hole 2 at 205.71, cut to 205.
INSTANTIATE_TEST_SUITE_P(
    Holes, CellAngles,
    ::testing::Values(TAngleCase{4, 1.5, false, {271.5, 181.5, 91.5, 1.5}},
                      TAngleCase{4, 1.5, true, {270, 180, 90, 0}},
                      TAngleCase{7, 0.0, false, {308, 257, 205, 154, 102, 51, 0}},
                      TAngleCase{8, 0.0, true, {315, 270, 225, 180, 135, 90, 45, 0}}),
    TPrintedName());

TEST_F(RotorRecordTest, ReadJoinsSetupRotorTypeCellsChannelsAndScanFlags)
{
    const int id = FourHoleSetup();
    RotorData rotor;
    TheRotorData = &rotor;
    rotor.SetSetupID(id);
    // A detector row of hole 0 turns absorbance on and fluorescence off.
    {
        // The flags are written through a separate record, so the rotor can only learn them from
        // the detector rows.
        CellData probe;
        probe.SetCellNumber(0);
        probe.SetCellTypeID(20);
        probe.DoScanFluorescence = false;
        probe.DoScanAbsorbance = true;
        ASSERT_TRUE(probe.WriteDB(id));
    }
    EXPECT_TRUE(rotor.ReadDB()) << Errors().join('\n').toStdString();

    EXPECT_EQ(rotor.Description, "Test set-up");
    EXPECT_EQ(rotor.CreatedBy, "User");
    EXPECT_FALSE(rotor.UseAGC);
    EXPECT_EQ(rotor.RotorType, "A4-Hole");
    EXPECT_EQ(rotor.Material, "Al");
    EXPECT_EQ(rotor.GetTopSpeed(), "50000");
    EXPECT_EQ(rotor.SerialNumber, "R-1");
    ASSERT_EQ(rotor.GetNumberOfCells(), 4);
    // Eight channels in all: two in each of holes 0 and 1, one in the calibration cell and three
    // in hole 3.
    EXPECT_EQ(rotor.TotalChannels(), 2 + 2 + 1 + 3);
    EXPECT_EQ(rotor.MaxChannels(), 3);
    EXPECT_TRUE(rotor.HasCalibrationCell);
    EXPECT_DOUBLE_EQ(rotor.GetMagnetOffset(), 12.5); // no engine yet: the rotor type's value

    CellData *hole0 = rotor.GetCell(0);
    EXPECT_EQ(hole0->CellName, "Two sector");
    EXPECT_FALSE(hole0->DoScanFluorescence);
    EXPECT_TRUE(hole0->DoScanAbsorbance);
    // Hole 1 had no detector rows: they are made with DoScan off.
    EXPECT_FALSE(rotor.GetCell(1)->DoScanFluorescence);
    EXPECT_EQ(Count("SELECT count(*) FROM Detectors WHERE CellID = ? AND DoScan = 0",
                    {rotor.GetCell(1)->GetCellID()}),
              5);
    CellData *hole3 = rotor.GetCell(3);
    ASSERT_EQ(hole3->GetNumberOfChannels(), 3);
    ChannelData *c = hole3->GetChannel(2);
    EXPECT_EQ(c->GetChannelName(), "C");
    // Channel 2 was filed with the top 5.9 + 0.1 * 2 = 6.1 and the sector offset 1.0 + 2 = 3.0.
    EXPECT_DOUBLE_EQ(c->GetTop(), 6.1);
    EXPECT_DOUBLE_EQ(c->GetBottom(), 7.1);
    EXPECT_DOUBLE_EQ(c->GetSectorOffset(), 3.0);
    EXPECT_DOUBLE_EQ(c->GetFluorescenceDataAngle(), 0.75);
    // Hole 3 is the last of four, and testing mode adds no dwell offset, so the angle is 360 - 4 *
    // 90 = 0.
    EXPECT_DOUBLE_EQ(c->GetCellAngle(), 0.0);
    EXPECT_DOUBLE_EQ(c->GetScanRange()->Top, 6.1);
    EXPECT_GT(c->GetChannelID(), 0);
    // One gains row per cell for the current experiment.
    EXPECT_EQ(FloGainRows(7), 4);
    // Every detector of every cell has its row.
    EXPECT_EQ(Count("SELECT count(*) FROM Detectors"), 4 * 5);
}

TEST_F(RotorRecordTest, AReadReplacesEveryCellAndChannel)
{
    const int four = FourHoleSetup();
    const int eight = AddSetup(8);
    RotorData rotor;
    rotor.SetSetupID(four);
    rotor.ReadDB();
    // A QPointer turns null when its object is deleted, so it shows that the old cells and
    // channels were freed and not just dropped from the lists.
    QPointer<CellData> oldCell = rotor.GetCell(0);
    QPointer<ChannelData> oldChannel = rotor.GetCell(3)->GetChannel(2);
    rotor.SetSetupID(eight);
    rotor.ReadDB();
    EXPECT_TRUE(oldCell.isNull());
    EXPECT_TRUE(oldChannel.isNull());
    ASSERT_EQ(rotor.GetNumberOfCells(), 8);
    EXPECT_FALSE(rotor.HasCalibrationCell);
    // The holes of the new set-up had no rows: each was created with the default type.
    EXPECT_EQ(Count("SELECT count(*) FROM Cells WHERE SetupID = ?", {eight}), 8);
    // Hole 7 is the last of the new set-up. One message for it shows that its row was created
    // once.
    EXPECT_EQ(Errors("Creating new values for cell: 7 for Setup: " + QString::number(eight)).size(), 1);
}

TEST_F(RotorRecordTest, ReadingForAnExportWritesNoRowOfTheCurrentExperiment)
{
    const int id = FourHoleSetup();
    RotorData current;
    current.SetSetupID(id);
    current.ReadDB();
    // The first read filed the gains of experiment 7. The voltage marks these rows: the count
    // below would reveal added rows, and the marker rows that were overwritten.
    Exec("UPDATE FloGains SET Voltage = 3000 WHERE ExperimentID = 7");
    const int rows = Count("SELECT count(*) FROM FloGains");

    RotorData exported;
    EXPECT_TRUE(exported.ReadSetup(id));
    EXPECT_EQ(exported.GetNumberOfCells(), 4);
    EXPECT_EQ(Count("SELECT count(*) FROM FloGains"), rows);
    EXPECT_EQ(Count("SELECT count(*) FROM FloGains WHERE ExperimentID = 7 AND Voltage = 3000"), 4);
}

TEST_F(RotorRecordTest, GainsSetByHandSkipTheMethodDefaultsButStillWriteEveryCellsGains)
{
    const int id = FourHoleSetup();
    RotorData rotor;
    rotor.SetSetupID(id);
    // Has to be set before the read, which is where the gains of the method would otherwise be
    // taken.
    rotor.GainsSetByUser = true;
    EXPECT_TRUE(rotor.ReadDB());
    EXPECT_EQ(FloGainRows(7), 4);
    EXPECT_TRUE(Errors("default gains").isEmpty());
}

TEST_F(RotorRecordTest, AMissingSetupRowIsNotFoundAndTheReadGoesOn)
{
    RotorData rotor;
    rotor.SetSetupID(99);
    // Only the rotor type matters here; the set-up filed with it has another ID than the 99 being
    // read.
    AddSetup(4); // makes rotor type 1
    rotor.ReadDB();
    EXPECT_EQ(rotor.Description, "Not found");
    EXPECT_EQ(rotor.GetNumberOfCells(), 4);
}

TEST_F(RotorRecordTest, AMissingRotorTypeIsCreatedOnceAndTheSetupFollowsIt)
{
    ASSERT_TRUE(XLMTables->ExecSQL("DELETE FROM RotorTypes")); // only the orphan's type is looked for
    // Type 42 does not exist. As the ID is not 0, AddSetup makes no type of its own and the set-up
    // is left pointing at nothing.
    const int id = AddSetup(4, "Orphan", 42);
    RotorData rotor;
    rotor.SetSetupID(id);
    EXPECT_TRUE(rotor.ReadDB());
    EXPECT_EQ(Errors("Could not find data for Rotor under Setup: " + QString::number(id)
                     + ". Creating new rotor type.").size(),
              1);
    ASSERT_EQ(Count("SELECT count(*) FROM RotorTypes"), 1);
    EXPECT_EQ(Value("SELECT Type FROM RotorTypes").toString(), "4-Hole");
    const int created = Value("SELECT RotorTypeID FROM RotorTypes").toInt();
    // The set-up row now names the new type. The second read below depends on this: it finds the
    // type and creates no other.
    EXPECT_EQ(Value("SELECT RotorTypeID FROM Setup WHERE SetupID = ?", {id}).toInt(), created);
    EXPECT_EQ(rotor.GetNumberOfCells(), 0); // a fresh record has no holes
    // Without cells the maximum is still 1, while the total is 0.
    EXPECT_EQ(rotor.MaxChannels(), 1);
    EXPECT_EQ(rotor.TotalChannels(), 0);

    RotorData again;
    again.SetSetupID(id);
    again.ReadDB();
    EXPECT_EQ(Count("SELECT count(*) FROM RotorTypes"), 1);
}

TEST_F(RotorRecordTest, TheCalibrationHoleGivesTheEnginesSearchCentreAndOffset)
{
    const int id = FourHoleSetup();
    // The engine has to exist before the read, since the offsets reach it while the rotor is being
    // read.
    TMagnetAngle engine; // the set-up's records reach it through their hooks
    RotorData rotor;
    TheRotorData = &rotor;
    rotor.SetSetupID(id);
    rotor.ReadDB();
    EXPECT_TRUE(rotor.HasCalibrationCell);
    // With an engine present the rotor gives this offset and no longer the 12.5 of its rotor type.
    EXPECT_DOUBLE_EQ(rotor.GetMagnetOffset(), 257.5);
    EXPECT_DOUBLE_EQ(rotor.GetCalibrationOffset(), -270.0);

    // A set-up read for an export keeps its rotor type's offset and leaves the
    // engine and the current set-up as they were.
    rotor.SetCalibrationOffset(-1.0);
    // The -1.0 just set serves as a marker: an export that searched for the calibration hole on
    // behalf of the current set-up would replace it.
    RotorData exported;
    exported.ReadSetup(id);
    EXPECT_TRUE(exported.HasCalibrationCell);
    EXPECT_DOUBLE_EQ(exported.GetMagnetOffset(), 12.5);
    EXPECT_DOUBLE_EQ(rotor.GetCalibrationOffset(), -1.0);

    // Another case of the name is no calibration cell.
    rotor.GetCell(2)->CellName = "calibration";
    // Hole 2 held the only calibration cell and the name is compared with its case, so none is
    // found now.
    EXPECT_FALSE(rotor.FindCalibrationCell());
}

TEST_F(RotorRecordTest, UpdateLastUsedStampsTheRowOrLogsAMissingOne)
{
    const int id = AddSetup(4);
    RotorData rotor;
    rotor.SetSetupID(id);
    EXPECT_TRUE(rotor.UpdateLastUsed());
    // The time is the one the virtual clock starts with, as nothing has advanced it.
    EXPECT_EQ(Value("SELECT LastUsedDate FROM Setup WHERE SetupID = ?", {id}).toString(), "2026-01-02 03:04:05");
    rotor.SetSetupID(77);
    // An update that finds no row still counts as carried out and returns true; only the log tells
    // that set-up 77 is missing.
    EXPECT_TRUE(rotor.UpdateLastUsed());
    EXPECT_EQ(Errors("Unable to update Setup: Last date used. SetupID: 77").size(), 1);
}

TEST_F(RotorRecordTest, WriteCellsStoresEveryHoleAndItsGains)
{
    const int id = AddSetup(4);
    RotorData rotor;
    rotor.SetSetupID(id);
    rotor.SetNumberOfHoles(4);
    // Only hole 1 gets another type, so its row shows that the type stored is the one set on that
    // hole.
    rotor.GetCell(1)->SetCellTypeID(21);
    EXPECT_TRUE(rotor.WriteCells());
    EXPECT_EQ(Count("SELECT count(*) FROM Cells WHERE SetupID = ?", {id}), 4);
    EXPECT_EQ(Value("SELECT CellTypeID FROM Cells WHERE SetupID = ? AND CellNumber = 1", {id}).toInt(), 21);
    // Writing the cells also files a gains row per hole under the current experiment, without a
    // read beforehand.
    EXPECT_EQ(FloGainRows(7), 4);
}

// The cell type of each hole in hole order, and whether such a rotor counts as balanced.
struct TBalanceCase
{
    QList<int> Types;
    bool Balanced;
};
inline void PrintTo(const TBalanceCase &c, std::ostream *os)
{
    for (int t : c.Types)
        *os << t << " ";
    *os << (c.Balanced ? "balanced" : "unbalanced");
}

// Needs no database or globals, because the rule works on a plain list of cell types.
class Balance : public ::testing::TestWithParam<TBalanceCase>
{
};

TEST_P(Balance, EveryHoleAgreesWithTheHoleAcrossOnBeingEmpty)
{
    // With an even number of holes, hole i is compared with hole i + n/2, and only on whether both
    // are empty or both filled. In 20, 4, 4, 20, hole 0 is filled while hole 2 across from it is
    // empty, so the rotor is unbalanced. Three holes have none across: all filled is balanced, one
    // empty is not. An empty list is balanced.
    EXPECT_EQ(RotorData::CellsBalanced(GetParam().Types), GetParam().Balanced);
}

// 4 and 8 are the empty-hole types; 9 ("Unknown") counts as a cell.
INSTANTIATE_TEST_SUITE_P(
    HoleCounts, Balance,
    ::testing::Values(TBalanceCase{{20, 4, 20, 8}, true}, TBalanceCase{{20, 4, 4, 20}, false},
                      TBalanceCase{{4, 9, 8, 9}, true}, TBalanceCase{{4, 20, 9, 20}, false},
                      TBalanceCase{{20, 4, 4, 4, 20, 8, 8, 8}, true},
                      TBalanceCase{{20, 4, 4, 4, 4, 20, 8, 8}, false},
                      // 6 holes pair 1-4, 2-5, 3-6.
                      TBalanceCase{{20, 4, 21, 20, 8, 21}, true}, TBalanceCase{{20, 20, 4, 4, 20, 20}, false},
                      TBalanceCase{{20, 20}, true}, TBalanceCase{{20, 4}, false},
                      TBalanceCase{{20, 20, 20}, true}, TBalanceCase{{20, 4, 20}, false}, TBalanceCase{{}, true}),
    TPrintedName());
