#pragma once
// A fresh machine database of the test's own (so cases run in one process
// never see each other's rows), the options (testing mode on, fluorescence
// installed) and the definitions, installed as the program's globals, with
// the error log captured.
#include "ErrorCapture.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/Options.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class InstrumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        XLMTables = &Db;
        ASSERT_TRUE(Db.Open(Dir.filePath("MachineDB.sqlite"))) << qPrintable(Db.OpenError());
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
    QTemporaryDir Dir;
    TXLMTables Db;
    std::unique_ptr<TOptions> Opts;
    std::unique_ptr<TDefinitions> Defs;
};
