#pragma once
// Run control, the services and the machine watch as the program makes
// them, without the main window, on the fixture's fresh machine folder.
#include "MachineFolderFixture.h"
#include "support/RunHarness.h"

class RunHarnessTest : public MachineFolderTest
{
protected:
    void SetUp() override
    {
        MachineFolderTest::SetUp();
        if (HasFatalFailure())
            return;
        Harness = std::make_unique<TRunHarness>();
    }

    void TearDown() override
    {
        Harness.reset();
        MachineFolderTest::TearDown();
    }

    TServices &TestedServices() override { return *Harness->Services; }
    TMachineWatch &TestedWatch() override { return *Harness->Watch; }

    // Every program status the status line was given, in order.
    QStringList Statuses() const
    {
        QStringList texts;
        const QString name = QStringLiteral("ShowProgramStatus");
        for (const QString &call : Harness->Display.Of(name))
            texts << call.mid(name.size() + 1);
        return texts;
    }

    std::unique_ptr<TRunHarness> Harness;
};
