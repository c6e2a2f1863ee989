// What the records of a run keep across runs and starts: the scans counted
// are the run's own, the run log's steps are the method's, and a start or
// the end of a protocol leaves records the database check takes as they are.
#include "MethodRunFixture.h"

#include "acquisition/Cellgraphs.h"
#include "reports/Dbtoolfrm.h"
#include "setup/MethodCatalog.h"
#include "setup/Xlmethod.h"

#include <QTextEdit>

namespace {

// What the step display's scans-done line reads, as last handed: empty
// once the display was cleared.
QString ScansDone(const TRecordingRunDisplay &display)
{
    for (qsizetype i = display.Calls.size() - 1; i >= 0; --i) {
        const QString &call = display.Calls[i];
        if (call == QLatin1String("ClearStepDisplay"))
            return QString();
        if (call.startsWith(QLatin1String("ShowStepDisplay ")))
            return call.section(QLatin1Char(' '), 1).section(QLatin1Char('|'), 5, 5);
    }
    return QString();
}

// Two runs one after the other: what the data graphs count and what the
// step display calls completed are the files of the run's own folder.
TEST_F(MethodRun, ScanCountsAreTheRunsOwn)
{
    ASSERT_TRUE(StartUp());
    for (int run = 0; run < 2; ++run) {
        Run->Commands().StartBtnClick();
        ASSERT_TRUE(Run->State.ExperimentStarted);
        const QDir data(Experiment->GetDataPath());
        int overCounted = 0, mostGraphed = 0, mostCompleted = 0;
        ASSERT_TRUE(Pump.RunUntil(
            [&] {
                // Cell 1's first channel (the graphs' count) and hole 2's one.
                const int graphFiles = int(data.entryList({"A*.FI1"}, QDir::Files).size());
                const int files = int(data.entryList({"A*.FI2"}, QDir::Files).size());
                if (Services->Context.DataGraphs->ScanCount > graphFiles)
                    ++overCounted;
                mostGraphed = std::max(mostGraphed, Services->Context.DataGraphs->ScanCount);
                const QString done = ScansDone(*Display);
                if (done.startsWith(QLatin1String("Scans completed: "))) {
                    const int completed = done.mid(17).toInt();
                    EXPECT_LE(completed, files) << "run " << run;
                    mostCompleted = std::max(mostCompleted, completed);
                }
                return Banner() == QLatin1String("** Protocol Complete **");
            },
            2 * 3600 * 1000));
        EXPECT_EQ(overCounted, 0) << "run " << run;
        EXPECT_EQ(mostGraphed, 4) << "run " << run;
        EXPECT_EQ(mostCompleted, 4) << "run " << run;
        Clock.Clock.Advance(2000); // the next run's own time folder
    }
}

// A fresh machine, as the operator finds it: no method yet.
class FreshMachine : public RunFixture
{
protected:
    void SetUp() override
    {
        OpenDatabase();
        ScriptPrompt();
        RecordFrames();
    }
    void TearDown() override { TearDownWindow(); }
    // A start of the program, and its end.
    void Start()
    {
        MakeRun();
        ASSERT_TRUE(StartUp());
    }
    void Stop()
    {
        Run = nullptr;
        Watch = nullptr;
        Services = nullptr;
        Display = nullptr;
        Harness.reset();
    }
    int Records()
    {
        QSqlQuery q(Db->Mdb());
        return q.exec("SELECT count(*) FROM Experiment") && q.next() ? q.value(0).toInt() : -1;
    }
    // The database tools' check, answering No to every deletion.
    QString Check()
    {
        Prompt.Prompt.Messages.clear();
        Prompt.Prompt.DefaultAnswer = QMessageBox::No;
        TDBTool tool;
        tool.CheckDBClick();
        return tool.RichEdit1->toPlainText();
    }
};

TEST_F(FreshMachine, StartsWithoutARunMakeNoFurtherRecords)
{
    Start();
    const int record = Experiment->GetExperimentID();
    Stop();
    Start();
    EXPECT_EQ(Experiment->GetExperimentID(), record);
    Stop();
    Start();
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Check(), QString());
}

TEST_F(FreshMachine, AfterOneCompleteRunTheCheckFindsNothing)
{
    Start();
    // A new method of one short step, chosen for this experiment.
    ASSERT_TRUE(TMethodCatalog::NewMethod());
    const int method = XLMethod->MethodID;
    ASSERT_TRUE(Steps->SetRotorSpeed(0, 3000));
    ASSERT_TRUE(Steps->SetDelay(0, 0));
    ASSERT_TRUE(Steps->SetRepetitions(0, 1));
    ASSERT_TRUE(TMethodCatalog::SaveMethod(*XLMethod, *Steps));
    ASSERT_TRUE(TMethodCatalog::LoadMethod(method));
    ASSERT_TRUE(Experiment->UpdateRecord(Experiment->GetExperimentID()));

    const int run = Experiment->GetExperimentID();
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Run->State.ExperimentStarted);
    const QString folder = Experiment->GetDataPath();
    ASSERT_TRUE(Pump.RunUntil([this] { return Banner() == QLatin1String("** Protocol Complete **"); },
                              2 * 3600 * 1000));
    const int next = Experiment->GetExperimentID();
    EXPECT_GT(next, run);
    // The next record does not take the finished run's folder.
    EXPECT_NE(Experiment->GetDataPath(), folder);
    EXPECT_EQ(Check(), QString());

    // A restart takes the record the end of the protocol made, unused.
    Stop();
    Start();
    EXPECT_EQ(Experiment->GetExperimentID(), next);
    EXPECT_EQ(Records(), 2);
    EXPECT_EQ(Check(), QString());
}

} // namespace
