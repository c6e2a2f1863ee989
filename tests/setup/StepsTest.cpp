/*
 * Exercises the list of method steps: its edits and their notes, the walk from step to step, the
 * XML export, the storage in the Steps table and the checks on stored values. Most tests fill one
 * shared step object with chosen speeds, act on it, and compare its lists or the database rows
 * afterwards. Repetitions above zero are scans and below zero a duration in seconds, which the
 * notes, the XML and the checks all have to tell apart. The rotor data is shared state as well,
 * because the top speed and the cell ratings set there decide which steps may run.
 */
#include "SetupFixture.h"
#include "setup/Celldata.h"
#include "setup/SpeedLimit.h"
#include "setup/Steps.h"

#include <tuple>

namespace {

// Adds a step object and two helpers to the set-up fixture. S starts with its own default step, so
// a test that needs particular steps calls Speeds first.
class StepsTest : public SetupTest
{
protected:
    // Steps of the given speeds, 10 scans each.
    void Speeds(std::initializer_list<int32_t> speeds)
    {
        // The six lists are indexed together by step number, so they are emptied and refilled as
        // one; a list left out would shift its values against the others. Count is kept apart from
        // the lists and set last.
        S.StepID.clear();
        S.Temperature.clear();
        S.RotorSpeed.clear();
        S.Delay.clear();
        S.Interval.clear();
        S.Repetitions.clear();
        for (int32_t v : speeds) {
            S.StepID << 0;
            S.Temperature << 20;
            S.RotorSpeed << v;
            S.Delay << 0;
            S.Interval << 0;
            S.Repetitions << 10;
        }
        S.Count = int32_t(speeds.size());
        S.Current = 0;
    }
    // Reads the notes from the database, not from the Notes object, so a note that is still
    // waiting to be stored does not show up. Ordering by the key lists them as they were added.
    QStringList StoredNotes()
    {
        QSqlQuery q(Db->Mdb());
        q.exec("SELECT Note FROM ExperimentNotes WHERE NoteType = 3 ORDER BY NotesID");
        QStringList r;
        while (q.next())
            r << q.value(0).toString();
        return r;
    }
    TSteps S;
};

} // namespace

TEST_F(StepsTest, NewObjectHoldsOneDefaultStepAndOutsideReadsAreNeutral)
{
    EXPECT_EQ(S.Count, 1);
    EXPECT_EQ(S.Current, 0);
    EXPECT_EQ(S.CurrentTemperature(), 20);
    EXPECT_EQ(S.CurrentRotorSpeed(), 3000);
    EXPECT_EQ(S.CurrentDelay(), 0);
    EXPECT_EQ(S.CurrentInterval(), 0);
    EXPECT_EQ(S.CurrentRepetitions(), 1);
    EXPECT_EQ(S.GetStepID(0), 1);
    // Index Count is the first one outside. Speed and temperature answer -1 there, and repetitions
    // answer 0, which is neither scans nor a duration.
    EXPECT_EQ(S.GetRotorSpeed(S.Count), -1);
    EXPECT_EQ(S.GetTemperature(-1), -1);
    EXPECT_EQ(S.GetRepetitions(1), 0);
    // Current may stand one past the last step, as it does after the last step has run, and the
    // reads must stay neutral there too.
    S.Current = S.Count;
    EXPECT_EQ(S.CurrentRotorSpeed(), -1);
    EXPECT_EQ(S.CurrentRepetitions(), 0);
}

TEST_F(StepsTest, RefusedChangesLeaveTheStepsAndWriteNoNote)
{
    Speeds({20000, 30000});
    using Setter = bool (TSteps::*)(int32_t, int32_t);
    // Pointers to the setters let one loop cover them all. The values lie just outside a limit,
    // such as 41 C or 60001 rpm, and the indexes just outside the two steps, -1 and 2.
    const std::tuple<Setter, int32_t, int32_t> refused[] = {
        {&TSteps::SetTemperature, 0, 41}, {&TSteps::SetTemperature, 0, -1}, {&TSteps::SetTemperature, 2, 20},
        {&TSteps::SetRotorSpeed, 0, 60001}, {&TSteps::SetRotorSpeed, -1, 3000}, {&TSteps::SetDelay, 1, -1},
        {&TSteps::SetInterval, 1, -5}, {&TSteps::SetRepetitions, 0, 0}, {&TSteps::SetRepetitions, 2, 5},
    };
    for (const auto &[setter, index, value] : refused)
        EXPECT_FALSE((S.*setter)(index, value)) << index << " " << value;
    EXPECT_EQ(S.Temperature, (QList<int32_t>{20, 20}));
    EXPECT_EQ(S.RotorSpeed, (QList<int32_t>{20000, 30000}));
    EXPECT_EQ(S.Repetitions, (QList<int32_t>{10, 10}));
    // Both places are checked: a refused change may leave a note neither waiting nor stored.
    EXPECT_EQ(Notes->PendingCount(), 0);
    EXPECT_TRUE(StoredNotes().isEmpty());
}

TEST_F(StepsTest, EveryChangeIsNotedAndStoredAtOnce)
{
    Speeds({20000, 30000});
    EXPECT_TRUE(S.SetRepetitions(0, -5400));
    EXPECT_TRUE(S.SetDelay(1, 600));
    EXPECT_TRUE(S.SetTemperature(1, 25));
    EXPECT_TRUE(S.SetRotorSpeed(0, 60000));
    EXPECT_TRUE(S.SetInterval(0, 30));
    EXPECT_TRUE(S.SetRepetitions(0, 7));
    // Index 0 is step 1 in the texts. A change of repetitions is worded by sign on both sides, so
    // -5400 reads as "time of 01:30" and the later 7 as scans. The double spaces are part of the
    // stored text and are compared as such.
    EXPECT_EQ(StoredNotes(), (QStringList{
                                 "IMPORTANT: Method step 1 changed from 10 scans to time of 01:30",
                                 "IMPORTANT: Method step 2 Delay  changed from 0 to 600",
                                 "IMPORTANT: Method step 2 Temperature  changed from 20 to 25",
                                 "IMPORTANT: Method step 1 Rotor speed  changed from 20000 to 60000",
                                 "IMPORTANT: Method step 1 Interval  changed from 0 to 30",
                                 "IMPORTANT: Method step 1 changed from time of 01:30 to 7 scans",
                             }));
    EXPECT_EQ(Notes->PendingCount(), 0);
}

// Steps above the top speed are passed over until one may run. If none is left the call returns
// false with Current at Count.
TEST_F(StepsTest, StepsFasterThanTheRotorNeverRun)
{
    struct Case {
        std::initializer_list<int32_t> speeds;
        int32_t start;     // Current before NextStep; -1: FirstStep instead
        bool result;
        int32_t current;
    };
    // In the first case both 60000 steps are passed over and Current ends at 3, the count. In the
    // second only step 1 is passed over and step 2 runs. An empty method gives false and stays at
    // 0.
    const Case cases[] = {
        {{20000, 60000, 60000}, 0, false, 3},
        {{20000, 60000, 40000}, 0, true, 2},
        {{20000, 50000}, 0, true, 1},          // at the top speed: runs
        {{20000}, 0, false, 1},
        {{60000, 20000}, -1, true, 1},         // the first step is checked too
        {{50001}, -1, false, 1},
        {{50000, 3000}, -1, true, 0},
        {{}, -1, false, 0},
    };
    // The top speed is held as text, so it can also be something that is not a number.
    Rotor->TopSpeed = "50000";
    int n = 0;
    for (const Case &c : cases) {
        ++n;
        Speeds(c.speeds);
        S.Current = c.start;
        // A start of -1 is only a mark for FirstStep; the -1 put into Current just before must not
        // affect where it begins.
        const bool result = c.start < 0 ? S.FirstStep() : S.NextStep();
        EXPECT_EQ(result, c.result) << "case " << n;
        EXPECT_EQ(S.Current, c.current) << "case " << n;
    }
}

TEST_F(StepsTest, WithoutAKnownTopSpeedNoTurningStepRuns)
{
    // With no readable top speed the 3000 rpm step is passed over, while the step at 0 rpm may
    // run, so FirstStep lands on index 1.
    Speeds({3000, 0});
    Rotor->TopSpeed = "fast";
    EXPECT_TRUE(S.FirstStep());
    EXPECT_EQ(S.Current, 1);
    EXPECT_FALSE(Log.Matching("top speed \"fast\" is not a number").isEmpty());
    // Without any rotor data the answer for a turning step is the same refusal, not a crash.
    TheRotorData = nullptr;
    EXPECT_FALSE(S.StepAllowed(0));
}

TEST_F(StepsTest, XmlHasNineLinesPerStep)
{
    Speeds({20000, 30000});
    S.Repetitions[1] = -7200;
    S.StepID = {11, 12};
    QStringList lines;
    S.WriteXML(lines);
    ASSERT_EQ(lines.size(), 18);
    EXPECT_EQ(lines[0], "  <MethodStep>");
    EXPECT_EQ(lines[1], "   <StepID>11</StepID>");
    // StepNumber counts from 0 here, unlike the notes and fault texts, which count from 1.
    EXPECT_EQ(lines[2], "   <StepNumber>0</StepNumber>");
    EXPECT_EQ(lines[4], "   <RotorSpeed>20000</RotorSpeed>");
    EXPECT_EQ(lines[7], "   <Repeat>10</Repeat>");
    EXPECT_EQ(lines[8], "  </MethodStep>");
    EXPECT_EQ(lines[11], "   <StepNumber>1</StepNumber>");
    EXPECT_EQ(lines[16], "   <Repeat>02:00</Repeat>");
    QStringList outside;
    // Index 2 is past the end and gives a single empty element, without the indent of a real step.
    S.WriteStepXML(outside, 2);
    EXPECT_EQ(outside, QStringList{"<MethodStep></MethodStep>"});
}

TEST_F(StepsTest, WriteThenReadGivesTheSameStepsWithNewKeys)
{
    Speeds({20000, 30000, 40000});
    S.Delay[1] = 600;
    S.Repetitions[2] = -3600;
    // Writing also puts the new row keys into StepID, which held zeros before; that is why the
    // keys can be taken from S below.
    ASSERT_TRUE(S.WriteDB(7));
    // A second method with one default step, there to show that writing and deleting method 7
    // leave other methods' rows alone.
    TSteps other;
    other.Reset();
    other.WriteDB(8);
    const QList<int32_t> keys = S.StepID;
    ASSERT_EQ(keys.size(), 3);

    TSteps read;
    // Set off zero on purpose, so the check further down proves that reading starts the method
    // over.
    read.Current = 2;
    EXPECT_TRUE(read.ReadDB(7));
    EXPECT_EQ(read.Count, 3);
    EXPECT_EQ(read.Current, 0);
    EXPECT_EQ(read.StepID, keys);
    EXPECT_EQ(read.RotorSpeed, S.RotorSpeed);
    EXPECT_EQ(read.Delay, S.Delay);
    EXPECT_EQ(read.Repetitions, S.Repetitions);

    // Writing again replaces this method's rows only.
    S.RotorSpeed = {1000, 2000, 3000};
    ASSERT_TRUE(S.WriteDB(7));
    // The rows are replaced, not updated in place, so a key kept from before the write no longer
    // names a step of this method.
    EXPECT_NE(S.StepID, keys);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Steps WHERE MethodID = 7"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Steps WHERE MethodID = 8"), 1);
    EXPECT_TRUE(S.DeleteSteps(7));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Steps WHERE MethodID = 7"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Steps WHERE MethodID = 8"), 1);

    // A method without rows gives an empty list, not the default step, and there is nothing to
    // move on to.
    read.ReadDB(99);
    EXPECT_EQ(read.Count, 0);
    EXPECT_FALSE(read.NextStep());
}

TEST_F(StepsTest, AFailedWriteKeepsTheStoredSteps)
{
    Speeds({20000, 30000});
    ASSERT_TRUE(S.WriteDB(7));
    // Only a row with speed 99 is refused, so the first new step, 10000, can go in and the write
    // fails part way. The old rows have to come back whole, with no mix of old and new steps.
    RefuseInserts("Steps", "NEW.RotorSpeed = 99");
    Speeds({10000, 99});
    EXPECT_FALSE(S.WriteDB(7));
    EXPECT_FALSE(Log.Matching("WriteDB saving the steps for Method: 7").isEmpty());
    TSteps read;
    read.ReadDB(7);
    EXPECT_EQ(read.RotorSpeed, (QList<int32_t>{20000, 30000}));
}

// Stored steps are read as they stand and each field is held to what a run
// can keep to, at the edges of the 32-bit fields and of each range.
TEST_F(StepsTest, EveryStoredFieldIsHeldToItsRangeAtItsEdges)
{
    struct Case {
        const char *field;
        const char *stored;
        const char *fault; // empty: the step may run
    };
    // 3599999 s is 999 * 3600 + 59 * 60 + 59, and the longest duration, 999:59, is 3599940 s.
    // 2147483647 still reads as a number and fails on its range, while 2147483648 no longer fits
    // 32 bits and is "not a number". A duration of -2147483648 has no positive 32-bit counterpart,
    // yet the text must show 2147483648.
    const Case cases[] = {
        {"Temperature", "40", ""},
        {"Temperature", "41", "the temperature of 41 C is outside the range of 0 to 40 C"},
        {"Temperature", "0", ""},
        {"Temperature", "-1", "the temperature of -1 C is outside the range of 0 to 40 C"},
        {"RotorSpeed", "2147483647", "the rotor speed of 2147483647 rpm is outside the drive's range of 1 to 60000 rpm"},
        {"RotorSpeed", "2147483648", "the rotor speed stored (\"2147483648\") is not a number"},
        {"RotorSpeed", "-2147483648", "the rotor speed of -2147483648 rpm is outside the drive's range of 1 to 60000 rpm"},
        {"RotorSpeed", "-2147483649", "the rotor speed stored (\"-2147483649\") is not a number"},
        {"Delay", "0", ""},
        {"Delay", "3599999", ""},
        {"Delay", "3600000", "the wait to scan of 3600000 s is outside the range of 0 to 3599999 s (999:59:59)"},
        {"Delay", "-100", "the wait to scan of -100 s is outside the range of 0 to 3599999 s (999:59:59)"},
        {"Delay", "2147483647", "the wait to scan of 2147483647 s is outside the range of 0 to 3599999 s (999:59:59)"},
        {"Delay", "2147483648", "the wait to scan stored (\"2147483648\") is not a number"},
        {"Delay", "'soon'", "the wait to scan stored (\"soon\") is not a number"},
        {"Interval", "-50", "the interval between scans of -50 s is outside the range of 0 to 3599999 s (999:59:59)"},
        {"Interval", "3599999", ""},
        {"Repetitions", "0", "the repetitions of 0 give neither a number of scans nor a duration"},
        {"Repetitions", "10000", ""},
        {"Repetitions", "10001", "the 10001 scans are outside the range of 1 to 10000 scans"},
        {"Repetitions", "2147483647", "the 2147483647 scans are outside the range of 1 to 10000 scans"},
        {"Repetitions", "-60", ""},
        {"Repetitions", "-59", "the duration of 59 s is outside the range of 60 to 3599940 s (00:01 to 999:59)"},
        {"Repetitions", "-3", "the duration of 3 s is outside the range of 60 to 3599940 s (00:01 to 999:59)"},
        {"Repetitions", "-3599940", ""},
        {"Repetitions", "-3599941", "the duration of 3599941 s is outside the range of 60 to 3599940 s (00:01 to 999:59)"},
        {"Repetitions", "-2147483648", "the duration of 2147483648 s is outside the range of 60 to 3599940 s (00:01 to 999:59)"},
        {"Repetitions", "NULL", "the repetitions stored (empty) are not a number"},
    };
    for (const Case &c : cases) {
        // Each case starts from a single row that may run and then spoils one field, so the fault
        // can only come from that field.
        Exec("DELETE FROM Steps");
        Exec(QStringLiteral("INSERT INTO Steps (MethodID, Temperature, RotorSpeed, Delay, Interval, Repetitions) "
                            "VALUES (5, 20, 3000, 0, 0, 1)"));
        // The stored value goes into the statement as SQL text, which lets the table hold NULL and
        // a quoted word besides numbers.
        Exec(QStringLiteral("UPDATE Steps SET %1 = %2").arg(QLatin1String(c.field), QLatin1String(c.stored)));
        S.ReadDB(5);
        // A row with an unreadable field is still counted as a step, so its fault can be reported
        // instead of the step vanishing.
        ASSERT_EQ(S.Count, 1);
        EXPECT_EQ(S.StepFault(0).toStdString(), std::string(c.fault)) << c.field << " " << c.stored;
        EXPECT_EQ(S.MethodFault().isEmpty(), !*c.fault) << c.field << " " << c.stored;
    }
}

// A step faster than a cell of the set-up is rated for is refused, naming the
// cell; one faster than the rotor alone is skipped as the method runs.
TEST_F(StepsTest, AStepAboveACellsRatingIsRefusedWithTheCellNamed)
{
    // The rotor is set above both test speeds, so the cell rating alone decides at first.
    Rotor->TopSpeed = "60000";
    Rotor->AddCell();
    Rotor->AddCell();
    Rotor->AddCell();
    Rotor->GetCell(0)->MaximumSpeed = 60000;
    Rotor->GetCell(1)->MaximumSpeed = 44000;
    Rotor->GetCell(1)->CellName = "2 channel Velocity";
    Rotor->GetCell(2)->MaximumSpeed = 0; // an empty hole: no rating
    // 44000 equals the lowest rating and passes; 44100 is above it and fails. The cell at index 1
    // is called hole 2.
    Speeds({44000, 44100});
    EXPECT_EQ(S.StepFault(0), QString());
    EXPECT_EQ(S.StepFault(1), "the rotor speed of 44100 rpm is above the rating of cell type \"2 channel Velocity\" (hole 2), 44000 rpm");
    // The method's fault is the fault of the step that fails, with its number, counted from 1, in
    // front.
    EXPECT_EQ(S.MethodFault(), "step 2: the rotor speed of 44100 rpm is above the rating of cell type \"2 channel Velocity\" (hole 2), 44000 rpm");

    const TSpeedLimit limit = TSpeedLimit::Current();
    EXPECT_EQ(limit.Rpm, 44000);
    // Now the rotor is lower than the lowest cell rating, so the refusal names the rotor and no
    // longer the cell. Current is called again because the earlier limit was worked out from the
    // old top speed.
    Rotor->TopSpeed = "42000";
    EXPECT_EQ(TSpeedLimit::Current().Refusal(43000), "43000 rpm is above the rotor's top speed of 42000 rpm");
    EXPECT_EQ(TSpeedLimit::Current().Refusal(42000), QString());
    // An unreadable top speed refuses even 3000 rpm, which both earlier limits would have allowed.
    Rotor->TopSpeed = "fast";
    EXPECT_EQ(TSpeedLimit::Current().Refusal(3000), "no rotor with a known top speed is set up");
}
