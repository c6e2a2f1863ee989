/*
 * Checks how TAveraging moves one number, the revolutions to average, between memory and two
 * tables: a default row per method and a row per experiment. A read that finds no row stores the
 * current number under its key, provided a default's method exists. A write updates the row of its
 * key or makes it, so a default read into an object can be written on to an experiment.
 */
#include "SetupFixture.h"
#include "setup/Averaging.h"

using AveragingTest = SetupTest;

TEST_F(AveragingTest, MissingRowIsMadeFromTheCurrentNumber)
{
    TAveraging a;
    EXPECT_EQ(a.NumberOfRevolutions, 5);
    a.NumberOfRevolutions = 7;
    // No default for a method that does not exist.
    EXPECT_TRUE(a.ReadDefaultDB(3));
    // ReadDefaultDB returned true although it stored nothing; only the row count tells that method
    // 3 was unknown.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DefaultAveraging"), 0);
    Exec("INSERT INTO Method (MethodID, MethodName, WaitForTemp, WaitForVacuum, ShutDownAtEnd, UseFluorescence, "
         "UseAbsorbance, UseInterference, UseSchlieren, UseTurbidity, IsSedimentationVelocity) "
         "VALUES (3, 'm', 0, 0, 0, 1, 0, 0, 0, 0, 0)");
    EXPECT_TRUE(a.ReadDefaultDB(3));
    EXPECT_EQ(a.NumberOfRevolutions, 7);
    EXPECT_EQ(Value("SELECT NumberOfRevolutions FROM DefaultAveraging WHERE MethodIndex = 3").toInt(), 7);
    EXPECT_TRUE(a.ReadDB(12));
    // Experiment 12 had no row, so ReadDB stored the 7 that the object still held.
    EXPECT_EQ(Value("SELECT NumberOfRevolutions FROM ExperimentalAveraging WHERE ExperimentIndex = 12").toInt(), 7);
}

TEST_F(AveragingTest, WritesUpdateTheOneRowOfTheirKey)
{
    TAveraging a;
    a.NumberOfRevolutions = 4;
    EXPECT_TRUE(a.WriteDB(12));
    a.NumberOfRevolutions = 9;
    EXPECT_TRUE(a.WriteDB(12));
    a.NumberOfRevolutions = 8;
    EXPECT_TRUE(a.WriteDefaultDB(3));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ExperimentalAveraging WHERE ExperimentIndex = 12"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DefaultAveraging"), 1);

    // The method default copied into an experiment, as the method editor does.
    TAveraging b;
    b.ReadDefaultDB(3);
    b.WriteDB(12);
    EXPECT_EQ(Value("SELECT NumberOfRevolutions FROM ExperimentalAveraging WHERE ExperimentIndex = 12").toInt(), 8);
    TAveraging c;
    c.ReadDB(12);
    EXPECT_EQ(c.NumberOfRevolutions, 8);
}

TEST_F(AveragingTest, AStoredZeroReadsAsOneRevolution)
{
    // The zero is put in by SQL, so the change to 1 is seen to come from ReadDB and not from a
    // write.
    Exec("INSERT INTO ExperimentalAveraging (ExperimentIndex, NumberOfRevolutions) VALUES (5, 0)");
    TAveraging a;
    a.ReadDB(5);
    EXPECT_EQ(a.NumberOfRevolutions, 1);
}

TEST_F(AveragingTest, AFailedWriteIsReportedAndLogged)
{
    RefuseInserts("ExperimentalAveraging", "1");
    TAveraging a;
    EXPECT_FALSE(a.WriteDB(12));
    EXPECT_FALSE(Log.Matching("Averaging: WriteDB, Detector: Table: ExperimentalAveraging ExperimentID: 12").isEmpty());
    EXPECT_TRUE(a.ReadDB(12)); // reads still report success
}
