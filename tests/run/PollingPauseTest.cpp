// A pause of the polling (and of the sequencer) restores what ran before it,
// and never starts the polling ahead of the start-up; pauses nest.
#include "run/MachineWatch.h"
#include "run/RunControl.h"
#include "run/Services.h"
#include "support/SequencerTimers.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct TPauseCase {
    const char *Name;
    TPollingPause::TScope Scope;
    bool Scanning;       // the sequencer ran when the pause began
    bool StartUpPending; // the start-up is still to run
    bool ScanAfter;
    bool PollingAfter;
};

class PollingPause : public ::testing::TestWithParam<TPauseCase>
{
};

TEST_P(PollingPause, RestoresWhatRan)
{
    const TPauseCase &c = GetParam();
    TServices services(nullptr, nullptr);
    services.StartUpPending = c.StartUpPending;
    TRunControl run;
    TMachineWatch watch(run.State, services.Context, nullptr);
    run.Follow(&watch);
    QTimer &update = *watch.UpdateTimer;
    update.start(1000);
    if (c.Scanning)
        ScanTimer(run)->start();
    {
        TPollingPause pause(run, c.Scope);
        EXPECT_FALSE(update.isActive());
        if (c.Scope == TPollingPause::PollingAndScan) {
            EXPECT_FALSE(ScanTimer(run)->isActive());
        }
        EXPECT_EQ(pause.WasScanning(), c.Scope == TPollingPause::PollingAndScan && c.Scanning);
    }
    EXPECT_EQ(ScanTimer(run)->isActive(), c.ScanAfter);
    EXPECT_EQ(update.isActive(), c.PollingAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PollingPause,
    ::testing::Values(TPauseCase{"PollingOnly", TPollingPause::Polling, true, false, true, true},
                      TPauseCase{"ScanWasOn", TPollingPause::PollingAndScan, true, false, true, true},
                      TPauseCase{"ScanWasOff", TPollingPause::PollingAndScan, false, false, false, true},
                      TPauseCase{"DuringStartUp", TPollingPause::PollingAndScan, true, true, true, false}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(PollingPauseOverride, ACommandDecidesTheSequencer)
{
    TServices services(nullptr, nullptr);
    services.StartUpPending = false;
    TRunControl run;
    TMachineWatch watch(run.State, services.Context, nullptr);
    run.Follow(&watch);
    QTimer &update = *watch.UpdateTimer;
    {
        TPollingPause pause(run, TPollingPause::PollingAndScan);
        pause.RestoreScan(true); // a run the command started
    }
    EXPECT_TRUE(ScanTimer(run)->isActive());
    ScanTimer(run)->start();
    {
        TPollingPause pause(run, TPollingPause::PollingAndScan);
        pause.RestoreScan(false); // a run the command ended
    }
    EXPECT_FALSE(ScanTimer(run)->isActive());
    EXPECT_TRUE(update.isActive());
}

// A step that restarts the polling inside a command's pause leaves it off
// until the command's pause ends.
TEST(PollingPauseNesting, PollingComesBackWithTheLastPause)
{
    TServices services(nullptr, nullptr);
    services.StartUpPending = false;
    TRunControl run;
    TMachineWatch watch(run.State, services.Context, nullptr);
    run.Follow(&watch);
    watch.UpdateTimer->start(1000);
    {
        TPollingPause command(run, TPollingPause::PollingAndScan);
        {
            TPollingPause step(run, TPollingPause::Polling);
        }
        watch.RestartPolling();
        watch.StartPolling();
        EXPECT_FALSE(watch.UpdateTimer->isActive());
    }
    EXPECT_TRUE(watch.UpdateTimer->isActive());
}

} // namespace
