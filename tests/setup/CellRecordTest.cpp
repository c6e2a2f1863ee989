/*
 * Checks how a cell record with its channels, detectors and gain settings is built, changed and
 * stored. A cell belongs to a set-up and a hole and refers to a cell type, which has channel rows
 * of its own; WriteDB stores the hole and WriteCellType stores the type with its channels. A read
 * that finds no row logs it and leaves a usable record made from defaults. Some tests count on the
 * seeded types 9 and 10 and on type 20 from the fixture.
 */
#include "RecordsFixture.h"

#include "acquisition/PointAcquisition.h"
#include "instrument/ADSetting.h"
#include "instrument/Rotortiming.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Detectordata.h"
#include "setup/Flowavelength.h"

namespace {
class CellRecordTest : public RecordsTest
{
protected:
    // Type 20 is the highest id at the start of a test, which is why NewCellType is expected to
    // give 21.
    void SetUp() override
    {
        RecordsTest::SetUp();
        AddCellType(20, "Two sector", 2);
    }
};
} // namespace

TEST_F(CellRecordTest, ANewCellHasTwoChannelsFluorescenceOnAndTheDefaultDescription)
{
    CellData cell;
    ASSERT_EQ(cell.GetNumberOfChannels(), 2);
    EXPECT_EQ(cell.GetChannel(0)->GetChannelName(), "A");
    EXPECT_EQ(cell.GetChannel(1)->GetChannelName(), "B");
    EXPECT_EQ(cell.GetChannel(1)->GetChannelNumber(), 1);
    // An index past the last channel gives nullptr, so a caller has to test the result.
    EXPECT_EQ(cell.GetChannel(2), nullptr);
    EXPECT_TRUE(cell.DoScanFluorescence);
    EXPECT_FALSE(cell.DoScanAbsorbance || cell.DoScanRayleigh || cell.DoScanSchlieren || cell.DoScanTurbidity);
    EXPECT_EQ(cell.Description(), "2 channel Charcoal-epon Velocity");
    // One detector per optical system, numbered by the definitions.
    ASSERT_EQ(cell.GetDetectors().size(), 5);
    // The position in the list is not the type id: entry 0 holds type 2.
    EXPECT_EQ(cell.GetDetectors()[0]->DetectorTypeID, 2);
    EXPECT_NE(cell.FindDetector(4), nullptr);
    // The current method got its settings rows from the default item.
    EXPECT_EQ(Count("SELECT count(*) FROM FloWavelengths WHERE MethodID = 1 AND ADRange = 4"), 1);
}

TEST_F(CellRecordTest, DeleteChannelRefusesABadIndexAndRenumbersTheRest)
{
    CellData cell;
    EXPECT_FALSE(cell.DeleteChannel(2));
    EXPECT_FALSE(cell.DeleteChannel(-1));
    EXPECT_EQ(cell.GetNumberOfChannels(), 2);
    // The top of 6.25 marks the second channel. After channel 0 is deleted the mark is found at
    // index 0 with name A and number 0, so names and numbers follow the position.
    cell.GetChannel(1)->SetTop(6.25);
    EXPECT_TRUE(cell.DeleteChannel(0));
    ASSERT_EQ(cell.GetNumberOfChannels(), 1);
    EXPECT_EQ(cell.GetChannel(0)->GetChannelName(), "A");
    EXPECT_EQ(cell.GetChannel(0)->GetChannelNumber(), 0);
    EXPECT_DOUBLE_EQ(cell.GetChannel(0)->GetTop(), 6.25);
}

TEST_F(CellRecordTest, AMissingCellTypeFallsBackToTypeOneWithTwoChannels)
{
    CellData cell;
    // False reports the missing type, but the record can still be used: it has become type 1 with
    // two channels.
    EXPECT_FALSE(cell.ReadCellType(55));
    EXPECT_EQ(Errors("Could not locate Cell type: 55. Default to 2 channel velocity.").size(), 1);
    EXPECT_EQ(cell.GetCellTypeID(), 1);
    EXPECT_EQ(cell.GetNumberOfChannels(), 2);
    // Type 1 has no channel rows: they are created from the defaults.
    EXPECT_EQ(Count("SELECT count(*) FROM Channels WHERE CellTypeID = 1"), 2);
}

TEST_F(CellRecordTest, AMissingHoleRowIsCreatedOnceAndFoundByTheNextRead)
{
    CellData cell;
    // False means that no row was found, not that the cell is unusable; the row has been made and
    // its id is in the record.
    EXPECT_FALSE(cell.ReadDB(12, 3));
    EXPECT_EQ(Errors("Creating new values for cell: 3 for Setup: 12").size(), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM Cells WHERE SetupID = 12 AND CellNumber = 3"), 1);
    EXPECT_GT(cell.GetCellID(), 0);
    // The default type 1 exists once stored.
    cell.WriteCellType(1);
    CellData again;
    EXPECT_TRUE(again.ReadDB(12, 3)) << Errors().join('\n').toStdString();
    EXPECT_EQ(again.GetCellID(), cell.GetCellID());
    EXPECT_EQ(Count("SELECT count(*) FROM Cells WHERE SetupID = 12"), 1);
}

TEST_F(CellRecordTest, WriteDBStoresTheHoleAndItsScanFlags)
{
    CellData cell;
    cell.SetCellNumber(2);
    cell.SetCellTypeID(20);
    cell.DoScanTurbidity = true;
    ASSERT_TRUE(cell.WriteDB(5));
    // Set-up 5 and cell number 2 identify the row, so a change of type between the writes must not
    // add a second one.
    cell.SetCellTypeID(10);
    ASSERT_TRUE(cell.WriteDB(5)); // edits the same row
    EXPECT_EQ(Count("SELECT count(*) FROM Cells WHERE SetupID = 5"), 1);
    EXPECT_EQ(Value("SELECT CellTypeID FROM Cells WHERE SetupID = 5").toInt(), 10);
    EXPECT_EQ(Value("SELECT DoScan FROM Detectors WHERE CellID = ? AND DetectorTypeID = 5", {cell.GetCellID()}).toInt(),
              1);

    CellData read;
    EXPECT_TRUE(read.ReadDB(5, 2));
    // The name was not set in this test. It comes from the seeded type 10, so ReadDB also loads
    // the type that the hole refers to.
    EXPECT_EQ(read.CellName, "Calibration");
    EXPECT_TRUE(read.DoScanTurbidity);
    EXPECT_TRUE(read.DoScanFluorescence);
}

TEST_F(CellRecordTest, WriteCellTypeReplacesTheTypeAndKeepsItsAutomaticGainRows)
{
    // This row shares only the cell type id with the record. It must survive WriteCellType,
    // although the type's other rows are replaced, and must go with DeleteCellType.
    Exec("INSERT INTO AutoGain (CellTypeID, ChannelNumber, Radius) VALUES (20, 1, 6.8)");
    CellData cell;
    ASSERT_TRUE(cell.ReadCellType(20));
    cell.CellName = "Renamed";
    cell.AddChannel();
    // The channel list and NumberOfChannels are separate, so both are brought to 3 before the
    // write.
    cell.NumberOfChannels = 3;
    cell.GetChannel(2)->SetTop(6.4);
    cell.WriteCellType(20);
    EXPECT_EQ(Count("SELECT count(*) FROM CellTypes WHERE CellTypeID = 20"), 1);
    EXPECT_EQ(Value("SELECT CellName FROM CellTypes WHERE CellTypeID = 20").toString(), "Renamed");
    EXPECT_EQ(Count("SELECT count(*) FROM Channels WHERE CellTypeID = 20"), 3);
    EXPECT_EQ(Count("SELECT count(*) FROM AutoGain WHERE CellTypeID = 20"), 1);

    CellData read;
    ASSERT_TRUE(read.ReadCellType(20));
    EXPECT_EQ(read.GetNumberOfChannels(), 3);
    EXPECT_DOUBLE_EQ(read.GetChannel(2)->GetTop(), 6.4);

    // Deleting the type removes the automatic-gain rows as well.
    EXPECT_TRUE(read.CellTypeExists(20));
    read.DeleteCellType(20);
    EXPECT_FALSE(read.CellTypeExists(20));
    EXPECT_EQ(Count("SELECT count(*) FROM Channels WHERE CellTypeID = 20")
                  + Count("SELECT count(*) FROM AutoGain WHERE CellTypeID = 20"),
              0);
}

TEST_F(CellRecordTest, ACountAboveTheChannelListWritesOnlyTheChannelsHeld)
{
    CellData source;
    // The source keeps one channel and so does its copy, whose count is then set to 4. Both
    // writers have to stop at the end of the list, because GetChannel gives nullptr for indexes 1
    // to 3.
    source.SetNumberOfChannels(1);
    CellData copy;
    ASSERT_TRUE(copy.CopyFrom(&source));
    copy.NumberOfChannels = 4; // CopyFrom does not copy the count
    copy.WriteCellType(30);
    EXPECT_EQ(Count("SELECT count(*) FROM Channels WHERE CellTypeID = 30"), 1);
    QStringList lines;
    copy.WriteXML(lines);
    EXPECT_EQ(lines.count("<Channel>"), 1);
}

TEST_F(CellRecordTest, NewCellTypeTakesTheIdAfterTheLast)
{
    CellData cell;
    cell.NewCellType(); // after the seeded 9 and 10 and the fixture's 20
    EXPECT_TRUE(cell.CellTypeExists(21));
    // The new type is stored with the values of this record, here the defaults of a fresh cell.
    EXPECT_EQ(Value("SELECT CellName FROM CellTypes WHERE CellTypeID = 21").toString(), "Velocity");
    EXPECT_EQ(cell.GetCellTypeID(), 1); // the record's own id is unchanged
}

TEST_F(CellRecordTest, ACellWithoutChannelsReadsAndWrites)
{
    // The seeded "Unknown" type has none.
    CellData cell;
    EXPECT_TRUE(cell.ReadCellType(9));
    EXPECT_EQ(cell.GetNumberOfChannels(), 0);
    EXPECT_EQ(cell.GetChannel(0), nullptr);
    // The part between the count and the name is empty for this type and leaves two spaces; a new
    // cell has "Charcoal-epon" there.
    EXPECT_EQ(cell.Description(), "0 channel  Unknown");
    // Nothing is returned to check: the call just has to come back when there is no channel to
    // take the point.
    PointAcquisition::AcquirePoint(cell, 2, 6.5, TheRotorTiming);
    cell.WriteCellType(9);
    QStringList lines;
    cell.WriteXML(lines);
    // The filter matches parts of lines, so it would catch opening and closing channel tags alike.
    // A NumberOfChannels tag does not match, as its "s" stands before the bracket.
    EXPECT_EQ(lines.filter("Channel>").size(), 0);
}

TEST_F(CellRecordTest, AStoredChannelCountOutsideTheLimitsIsLoggedAndBounded)
{
    Exec("UPDATE CellTypes SET NumberOfChannels = 1000000000 WHERE CellTypeID = 20");
    CellData cell;
    // The read reports false but still leaves a bounded record, so a damaged row cannot demand a
    // billion channels.
    EXPECT_FALSE(cell.ReadCellType(20));
    EXPECT_EQ(cell.GetNumberOfChannels(), CellData::MaxChannelCount);
    EXPECT_EQ(Errors("channel count out of range: 1000000000").size(), 1);
}

TEST_F(CellRecordTest, GainsAreOneRowPerExperimentAndCellHoldingTheCurrentItem)
{
    CellData cell;
    cell.SetCellNumber(1);
    TFloWavelength *w = cell.GetWavelengths();
    // The first three values are the voltage, gain and range that the checks below look for: 1200,
    // 2 and 4.
    w->AddItem(1200, 2, 4, 3, 5);
    ASSERT_TRUE(w->WriteDB(1));
    ASSERT_TRUE(cell.ReadDefaultGains(1));
    ASSERT_EQ(w->GetItemCount(), 2);
    // WriteGains stores the current item alone, so the index must be set first. Item 0 is the
    // default one and item 1 the one added above.
    w->SetCurrentIndex(1);
    EXPECT_TRUE(cell.WriteGains(8));
    ASSERT_EQ(Count("SELECT count(*) FROM FloGains WHERE ExperimentID = 8 AND CellNumber = 1"), 1);
    EXPECT_EQ(Value("SELECT Voltage FROM FloGains WHERE ExperimentID = 8").toInt(), 1200);
    // WavelengthIndex holds the id of a database row, not the position 1 in the list.
    EXPECT_EQ(Value("SELECT WavelengthIndex FROM FloGains WHERE ExperimentID = 8").toInt(), w->GetRowIDs().first());

    ADSetting same;
    same.Voltage = 1200;
    same.Gain = 2;
    same.Range = 4;
    EXPECT_TRUE(cell.SameGainSettings(&same, 2));
    // Only the gain differs now, so a comparison of voltage and range alone would wrongly find the
    // settings equal.
    same.Gain = 4;
    EXPECT_FALSE(cell.SameGainSettings(&same, 2));
    cell.SetGainSettings(2, &same);
    EXPECT_EQ(cell.GetGainSettings(2)->Gain, 4);
    EXPECT_EQ(cell.GetGainSettings(7), nullptr);
}

TEST_F(CellRecordTest, CopyChannelCopiesTheGeometryAndAngles)
{
    CellData source;
    ChannelData *from = source.GetChannel(1);
    from->SetTop(6.0);
    from->SetBottom(7.0);
    from->SetSectorOffset(-2.5);
    from->SetTurbidityDataAngle(0.9);
    from->SetCellAngle(90);
    CellData target;
    // Channel 1 is copied onto channel 0 and its name goes along, so after a copy the name B can
    // stand at index 0.
    ASSERT_TRUE(target.CopyChannel(from, target.GetChannel(0)));
    ChannelData *to = target.GetChannel(0);
    EXPECT_EQ(to->GetChannelName(), "B");
    EXPECT_DOUBLE_EQ(to->GetBottom(), 7.0);
    EXPECT_DOUBLE_EQ(to->GetSectorOffset(), -2.5);
    EXPECT_DOUBLE_EQ(to->GetTurbidityDataAngle(), 0.9);
    EXPECT_DOUBLE_EQ(to->GetCellAngle(), 90);
    // A null target is refused with false and one logged error instead of being written through.
    EXPECT_FALSE(target.CopyChannel(from, nullptr));
    EXPECT_EQ(Errors("Trying to copy channel information. CellData;CopyChannel").size(), 1);
}
