#include "core/RunState.h"

#include <gtest/gtest.h>

#include <memory>

TEST(RunState, TheFlagsMakeTheRunActive)
{
    TRunFlags run;
    EXPECT_FALSE(run.IsActive());
    run.ExperimentStarted = true;
    EXPECT_TRUE(run.IsActive());
    run.ExperimentPaused = true;
    EXPECT_FALSE(run.IsActive());
}

// The layers below read the newest state installed, one at rest without any,
// and never one that has gone, however the lifetimes end.
TEST(RunState, TheCurrentRunIsTheNewestInstalledThatStillLives)
{
    EXPECT_FALSE(CurrentRun().ExperimentStarted);
    TRunState first, second;
    first.ExperimentStarted = true;
    second.ExperimentPaused = true;
    auto a = std::make_unique<TCurrentRun>(first);
    EXPECT_EQ(&CurrentRun(), &first);
    {
        TCurrentRun b(second);
        EXPECT_EQ(&CurrentRun(), &second);
    }
    EXPECT_EQ(&CurrentRun(), &first);

    auto b = std::make_unique<TCurrentRun>(second);
    a.reset(); // the older ends first
    EXPECT_EQ(&CurrentRun(), &second);
    b.reset();
    EXPECT_NE(&CurrentRun(), &first);
    EXPECT_NE(&CurrentRun(), &second);
    EXPECT_FALSE(CurrentRun().ExperimentStarted || CurrentRun().ExperimentPaused);
}
