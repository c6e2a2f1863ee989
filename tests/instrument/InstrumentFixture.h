#pragma once
// A machine database in the test's own machine folder, the options (testing
// mode on, fluorescence installed) and the definitions, installed as the
// program's globals, with the error log captured.
#include "ErrorCapture.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/Options.h"

#include <gtest/gtest.h>
#include <memory>

class InstrumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XLMTables = &Db;
        ASSERT_TRUE(Db.Open()) << qPrintable(Db.OpenError());
        Opts = std::make_unique<TOptions>();
        Options = Opts.get();
        Options->Testing = true;
        Options->HasFluorescence = true;
        Defs = std::make_unique<TDefinitions>();
        Definitions = Defs.get();
        Errors.Lines.clear();
    }
    void TearDown() override
    {
        Definitions = nullptr;
        Defs.reset();
        Options = nullptr;
        Opts.reset();
        XLMTables = nullptr;
    }

    TErrorCapture Errors;
    TXLMTables Db;
    std::unique_ptr<TOptions> Opts;
    std::unique_ptr<TDefinitions> Defs;
};
