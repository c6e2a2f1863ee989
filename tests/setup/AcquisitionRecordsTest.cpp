/*
 * Checks how the wavelength, detector and offset objects move between memory and their database
 * tables, and how the scan buffer grows. Reading a key that has no rows writes the values held in
 * memory and then uses them as the record, so what an object holds before ReadDB matters. If the
 * rows can't be written, a wavelength list falls back to one default item.
 */
#include "RecordsFixture.h"

#include "instrument/ADSetting.h"
#include "setup/Detectorangles.h"
#include "setup/Detectordata.h"
#include "setup/Flowavelength.h"
#include "setup/Scandata.h"

TEST_F(RecordsTest, ANewMethodTakesTheItemsHeldAsItsRows)
{
    // A new object already holds one default item, so the added one is item 1 and two rows are
    // written.
    TFloWavelength w;
    w.AddItem(2000, 8, 1, 4, 6);
    EXPECT_TRUE(w.ReadDB(5));
    ASSERT_EQ(w.GetItemCount(), 2);
    EXPECT_EQ(Count("SELECT count(*) FROM FloWavelengths WHERE MethodID = 5"), 2);
    EXPECT_EQ(w.GetItem(1)->Voltage, 2000);
    EXPECT_EQ(w.GetExTypeIDs()[1], 4);
    EXPECT_EQ(w.GetEmTypeIDs()[1], 6);
    EXPECT_EQ(w.GetCurrent(), w.GetItem(0));
}

TEST_F(RecordsTest, WriteDBReplacesTheRowsAndMakesTheMethodCurrent)
{
    TFloWavelength w;
    ASSERT_TRUE(w.ReadDB(3));
    // Writing replaces rows instead of updating them, so this ID must be gone afterwards and
    // GetRowIDs must match the new rows.
    const int old = w.GetRowIDs().first();
    w.AddItem(100, 1, 4);
    w.AddItem(200, 2, 4);
    EXPECT_TRUE(w.WriteDB(3));
    EXPECT_EQ(XLMethod->MethodID, 3);
    QSqlQuery q(Db->Mdb());
    q.exec("SELECT FloWavelengthsID, Voltage FROM FloWavelengths WHERE MethodID = 3 ORDER BY FloWavelengthsID");
    QList<int> ids, volts;
    while (q.next()) {
        ids << q.value(0).toInt();
        volts << q.value(1).toInt();
    }
    EXPECT_EQ(ids, w.GetRowIDs());
    EXPECT_EQ(volts, (QList<int>{TFloWavelength::DefaultVoltage, 100, 200}));
    EXPECT_FALSE(ids.contains(old));

    EXPECT_TRUE(w.DeleteDB(3));
    EXPECT_EQ(Count("SELECT count(*) FROM FloWavelengths WHERE MethodID = 3"), 0);
}

TEST_F(RecordsTest, GetCurrentOutsideTheListIsNone)
{
    TFloWavelength w;
    w.SetCurrentIndex(1);
    EXPECT_EQ(w.GetCurrent(), nullptr);
    w.SetCurrentIndex(-1);
    EXPECT_EQ(w.GetCurrent(), nullptr);
}

TEST_F(RecordsTest, AMethodWhoseRowsCantBeWrittenKeepsOneDefaultItem)
{
    // The pointer is null just while the constructor runs, which must then manage without a
    // database.
    XLMTables = nullptr; // no database
    TFloWavelength w;
    XLMTables = Db.get();
    EXPECT_EQ(w.GetItemCount(), 1);
    ASSERT_NE(w.GetCurrent(), nullptr);
    EXPECT_EQ(w.GetCurrent()->Range, 4);
    // A failing table: rows can't be posted, so none is read back.
    Exec("DROP TABLE FloWavelengths");
    EXPECT_FALSE(w.ReadDB(9));
    EXPECT_EQ(Errors("FloWavelength ReadDB. No entries found for MethodID: ").size(), 1);
    EXPECT_EQ(w.GetItemCount(), 1);
}

TEST_F(RecordsTest, DetectorRowsAreFoundByCellAndTypeAndMadeWhenMissing)
{
    DetectorData fluorescence(nullptr, 2);
    DetectorData absorbance(nullptr, 1);
    fluorescence.DoScan = true;
    EXPECT_TRUE(fluorescence.ReadDB(40)); // missing: written from the current value
    EXPECT_TRUE(absorbance.ReadDB(40));
    EXPECT_EQ(Count("SELECT count(*) FROM Detectors WHERE CellID = 40"), 2);
    // Both detectors share cell 40, so the type has to keep the fluorescence DoScan out of this
    // row.
    EXPECT_EQ(Value("SELECT DoScan FROM Detectors WHERE CellID = 40 AND DetectorTypeID = 1").toInt(), 0);
    absorbance.DoScan = true;
    EXPECT_TRUE(absorbance.WriteDB(40));
    DetectorData read(nullptr, 1);
    EXPECT_TRUE(read.ReadDB(40));
    EXPECT_TRUE(read.DoScan);
    EXPECT_EQ(Count("SELECT count(*) FROM Detectors"), 2);
}

TEST_F(RecordsTest, DetectorOffsetsLoadTheFirstThirtyRows)
{
    // Row i has type 100 + i and offset 0.5 * i, so type 129 is the 30th row with 14.5 and type
    // 130 the 31st.
    for (int i = 0; i < 32; ++i)
        Exec("INSERT INTO DetectorOffsets (Offset, DetectorType) VALUES (?, ?)", {0.5 * i, 100 + i});
    TDetectorAngles angles;
    EXPECT_DOUBLE_EQ(angles.GetOffset(129), 14.5);
    EXPECT_DOUBLE_EQ(angles.GetOffset(130), 0.0); // row 31 is not loaded
    // Setting a type that was not loaded has no effect and adds no entry.
    angles.SetOffset(130, 3.0);
    EXPECT_DOUBLE_EQ(angles.GetOffset(130), 0.0);
    angles.SetOffset(101, 9.0);
    EXPECT_TRUE(angles.WriteDB());
    EXPECT_DOUBLE_EQ(Value("SELECT Offset FROM DetectorOffsets WHERE DetectorType = 101").toDouble(), 9.0);
    // This change is never written, so ReadDB must bring back the stored 9.0.
    angles.SetOffset(101, 1.0);
    angles.ReadDB();
    EXPECT_DOUBLE_EQ(angles.GetOffset(101), 9.0);
}

TEST(ScanDataTest, SetSizeEmptiesAndAddPointMakesRoom)
{
    ScanData data;
    data.SetSize(500);
    for (int i = 0; i < 3; ++i)
        data.AddPoint(7.0 - 0.1 * i, i, 0.5);
    EXPECT_EQ(data.GetPointCount(), 3);
    EXPECT_DOUBLE_EQ(data.GetRadius(2), 6.8);
    // The size is room set aside, not a limit: it drops the three points held, yet five fit
    // afterwards.
    data.SetSize(2);
    EXPECT_EQ(data.GetPointCount(), 0);
    for (int i = 0; i < 5; ++i)
        data.AddPoint(6.0, 1, 1);
    EXPECT_EQ(data.GetPointCount(), 5); // a finer sweep than foreseen loses nothing
    EXPECT_EQ(data.GetOpticalSystem(), 2);
}
