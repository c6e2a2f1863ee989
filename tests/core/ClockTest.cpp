#include "core/Clock.h"
#include "core/Prompt.h"

#include <gtest/gtest.h>

TEST(Clock, VirtualClockAdvancesOnSleepAndRecordsIt)
{
    TVirtualClockScope scope;
    TClock &clock = TClock::Current();
    const uint32_t start = clock.TickCount();
    const QDateTime t0 = clock.Now();
    clock.Sleep(100);
    clock.BusyWait(2000);
    EXPECT_EQ(clock.TickCount() - start, 2100u);
    EXPECT_EQ(t0.msecsTo(clock.Now()), 2100);
    // Only Sleep is listed; the BusyWait of 2000 moves the time but leaves no entry.
    EXPECT_EQ(scope.Clock.Sleeps, QList<uint32_t>({100}));
    // Both are the program's own waits; an advance of time is not.
    scope.Clock.Advance(500);
    EXPECT_EQ(clock.WaitedMs(), 2100u);
}

TEST(Clock, RealClockIsRestoredAfterScope)
{
    {
        TVirtualClockScope scope;
        EXPECT_EQ(&TClock::Current(), &scope.Clock);
    }
    TClock &real = TClock::Current();
    const uint32_t start = real.TickCount();
    real.BusyWait(5);
    // Only a lower bound, as a real wait may run over.
    EXPECT_GE(real.TickCount() - start, 5u);
}

TEST(Prompt, ScriptedPromptRecordsAndAnswersInOrder)
{
    TScriptedPromptScope scope;
    scope.Prompt.Answers = {QMessageBox::No, QMessageBox::Yes};
    EXPECT_FALSE(TPrompt::YesNo("first?"));
    EXPECT_TRUE(TPrompt::YesNo("second?"));
    TPrompt::Info("done");
    // Info is recorded like the questions but needs no answer from the list.
    ASSERT_EQ(scope.Prompt.Messages.size(), 3);
    EXPECT_EQ(scope.Prompt.Messages[2].text, "done");
    EXPECT_EQ(scope.Prompt.Messages[2].kind, TPrompt::Information);
}
