// The run log's periodic write, on a fresh machine database.
#include "setup/Runlog.h"
#include "core/Clock.h"
#include "core/MachineDbFixture.h"
#include "setup/Steps.h"

#include <QSqlQuery>

namespace {

class RunlogTest : public MachineDbTest
{
protected:
    int Stored() { return Value("SELECT COUNT(*) FROM RunLog").toInt(); }

    TVirtualClockScope Clock;
    TRunLog Log;
};

} // namespace

TEST_F(RunlogTest, CheckWriteWaitsTheFullPeriodAndStillWritesAfterTheClockWraps)
{
    const uint64_t period = uint64_t(TRunLog::WritePeriod * 1000);
    ASSERT_LE(period, 10000u); // a crash loses a few seconds of events at most
    ASSERT_TRUE(Log.WriteDB()); // restarts the period
    Log.Add(27);
    Clock.Clock.Advance(period - 1000);
    Log.CheckWrite();
    EXPECT_EQ(Stored(), 0);
    Clock.Clock.Advance(1000);
    Log.CheckWrite();
    EXPECT_EQ(Stored(), 1);

    // Just before the tick count wraps, then a little after it.
    Clock.Clock.Advance((uint64_t(1) << 32) - period / 2);
    ASSERT_TRUE(Log.WriteDB());
    Log.Add(28);
    Clock.Clock.Advance(period + 1000);
    Log.CheckWrite();
    EXPECT_EQ(Stored(), 2);
    EXPECT_EQ(Log.PendingCount(), 0);
}

TEST_F(RunlogTest, WrittenEventsReachTheMainFileNotOnlyItsJournal)
{
    Log.Add(27);
    Log.Add(28);
    ASSERT_TRUE(Log.WriteDB());
    EXPECT_EQ(MainFileValue(Db->DatabaseFile(), "SELECT COUNT(*) FROM RunLog").toInt(), 2);
}

// An event carries the step being run; one after the last step (the end of
// the protocol, where the current step is the step count) the last step.
TEST_F(RunlogTest, EventsPastTheLastStepBelongToTheLastStep)
{
    TSteps *const kept = Steps;
    TSteps steps;
    const struct {
        int Count, Current, Stored;
    } cases[] = {{3, 0, 1}, {3, 1, 2}, {3, 2, 3}, {3, 3, 3}, {0, 0, 1}};
    Steps = &steps;
    for (const auto &c : cases) {
        steps.Count = c.Count;
        steps.Current = c.Current;
        Log.Add(30);
    }
    Steps = nullptr;
    Log.Add(31); // no method at all
    Steps = kept;
    ASSERT_TRUE(Log.WriteDB());
    QStringList stored;
    QSqlQuery q(Db->Mdb());
    ASSERT_TRUE(q.exec("SELECT StepNumber FROM RunLog ORDER BY RunLogID"));
    while (q.next())
        stored << q.value(0).toString();
    EXPECT_EQ(stored, QStringList({"1", "2", "3", "3", "1", "1"}));
}
