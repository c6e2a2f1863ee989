// A pause of the polling (and of the sequencer) restores what ran before it,
// and never starts the polling ahead of the start-up.
#include "run/RunControl.h"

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
    TRunControl run;
    QTimer update;
    run.UpdateTimer = &update;
    run.StartUpPending = [&c] { return c.StartUpPending; };
    update.start(1000);
    if (c.Scanning)
        run.ScanTimer->start();
    {
        TPollingPause pause(run, c.Scope);
        EXPECT_FALSE(update.isActive());
        if (c.Scope == TPollingPause::PollingAndScan) {
            EXPECT_FALSE(run.ScanTimer->isActive());
        }
        EXPECT_EQ(pause.WasScanning(), c.Scope == TPollingPause::PollingAndScan && c.Scanning);
    }
    EXPECT_EQ(run.ScanTimer->isActive(), c.ScanAfter);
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
    TRunControl run;
    QTimer update;
    run.UpdateTimer = &update;
    {
        TPollingPause pause(run, TPollingPause::PollingAndScan);
        pause.RestoreScan(true); // a run the command started
    }
    EXPECT_TRUE(run.ScanTimer->isActive());
    run.ScanTimer->start();
    {
        TPollingPause pause(run, TPollingPause::PollingAndScan);
        pause.RestoreScan(false); // a run the command ended
    }
    EXPECT_FALSE(run.ScanTimer->isActive());
    EXPECT_TRUE(update.isActive());
}

} // namespace
