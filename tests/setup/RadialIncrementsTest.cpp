/*
 * Checks which increments the record accepts and how it reads and writes its row in the method
 * table and in the experiment table. A row belongs to a method or experiment together with a
 * detector type, so the type is set before reading or writing. Reading a method creates a missing
 * row only if the method exists, writing again replaces the row, and a stored value that is
 * refused leaves the current one in place.
 */
#include "SetupFixture.h"
#include "setup/RadialIncrements.h"

using RadialIncrementsTest = SetupTest;

TEST_F(RadialIncrementsTest, IncrementsBelowOneMicrometreAreRefused)
{
    RadialIncrements r;
    EXPECT_EQ(r.GetIncrement(), RadialIncrements::DefaultIncrement);
    const struct {
        int32_t value;
        bool accepted;
    } cases[] = {{0, false}, {-5, false}, {1, true}, {35, true}, {100, true}};
    for (const auto &c : cases) {
        RadialIncrements x;
        // The starting 7 is in none of the cases, so a refusal can be told from an acceptance:
        // after 0 or -5 the record still holds 7.
        x.SetIncrement(7);
        EXPECT_EQ(x.SetIncrement(c.value), c.accepted) << c.value;
        EXPECT_EQ(x.GetIncrement(), c.accepted ? c.value : 7) << c.value;
    }
}

TEST_F(RadialIncrementsTest, EachDetectorTypeHasItsOwnRow)
{
    RadialIncrements flu;
    flu.SetDetectorType(RadialIncrements::FluorescenceDetector);
    flu.SetIncrement(35);
    RadialIncrements abs;
    abs.SetDetectorType(RadialIncrements::AbsorbanceDetector);
    abs.SetIncrement(10);
    EXPECT_TRUE(flu.ReadMethod(4)); // no method 4: nothing is made for it
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DefaultRadialIncrement"), 0);
    // With method 4 in place, the same read that made nothing before now creates the default row.
    Exec("INSERT INTO Method (MethodID, MethodName, WaitForTemp, WaitForVacuum, ShutDownAtEnd, UseFluorescence, "
         "UseAbsorbance, UseInterference, UseSchlieren, UseTurbidity, IsSedimentationVelocity) "
         "VALUES (4, 'm', 0, 0, 0, 1, 0, 0, 0, 0, 0)");
    EXPECT_TRUE(flu.ReadMethod(4)); // missing: made from the current value
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DefaultRadialIncrement WHERE MethodIndex = 4"), 1);
    EXPECT_TRUE(abs.WriteMethod(4));
    // A second write with another value has to update the fluorescence row. The absorbance row
    // keeps its 10, and the table ends with two rows, not three.
    flu.SetIncrement(40);
    EXPECT_TRUE(flu.WriteMethod(4));
    EXPECT_EQ(Value("SELECT RadialIncrement FROM DefaultRadialIncrement WHERE MethodIndex = 4 AND DetectorType = 2").toInt(), 40);
    EXPECT_EQ(Value("SELECT RadialIncrement FROM DefaultRadialIncrement WHERE MethodIndex = 4 AND DetectorType = 1").toInt(), 10);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DefaultRadialIncrement"), 2);

    EXPECT_TRUE(flu.WriteExperiment(9));
    // Writing for an experiment also turns the record to the experiment table.
    EXPECT_EQ(flu.Table(), Db->ExperimentalIncrements);
    // A new record starts from the default, so the 40 it ends with can only come from the table.
    RadialIncrements read;
    read.SetDetectorType(RadialIncrements::FluorescenceDetector);
    read.ReadExperiment(9);
    EXPECT_EQ(read.GetIncrement(), 40);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ExperimentalRadialIncrement"), 1);
}

TEST_F(RadialIncrementsTest, AStoredZeroIsIgnored)
{
    // Zero is below the smallest accepted increment, so the read logs it and keeps the 25 set
    // beforehand.
    Exec("INSERT INTO ExperimentalRadialIncrement (ExperimentIndex, RadialIncrement, DetectorType) VALUES (3, 0, 2)");
    RadialIncrements r;
    r.SetIncrement(25);
    r.ReadExperiment(3);
    EXPECT_EQ(r.GetIncrement(), 25);
    EXPECT_FALSE(Log.Matching("refused the stored increment").isEmpty());
}

TEST_F(RadialIncrementsTest, AFailedWriteIsReportedAndLogged)
{
    // The condition 1 is true for every row, so each insert into the table is refused.
    RefuseInserts("DefaultRadialIncrement", "1");
    RadialIncrements r;
    EXPECT_FALSE(r.WriteMethod(4));
    // No detector type was set on the record, so the 2 in the message is the type it starts with.
    EXPECT_FALSE(Log.Matching("RadialIncrement: WriteDB, Table: DefaultIncrements ID: 4 DetectorType: 2").isEmpty());
}
