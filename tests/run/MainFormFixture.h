#pragma once
// The main window on the fixture's fresh machine folder, every program
// status it shows seen.
#include "MachineFolderFixture.h"
#include "instrument/Machine.h"
#include "run/Openingform.h"

class MainFormTest : public MachineFolderTest
{
protected:
    void SetUp() override
    {
        MachineFolderTest::SetUp();
        if (HasFatalFailure())
            return;
        TMainRunDisplay::StatusObserver = [this](const QString &text) { Statuses << text; };
        Form = std::make_unique<TMainForm>();
    }

    void TearDown() override
    {
        Form.reset();
        TMainRunDisplay::StatusObserver = {};
        MachineFolderTest::TearDown();
    }

    TServices &TestedServices() override { return *Form->Services; }
    TMachineWatch &TestedWatch() override { return *Form->Watch; }

    std::unique_ptr<TMainForm> Form;
    QStringList Statuses; // every program status shown
};
