/*
 * Gives each test the program's globals, backed by objects the fixture owns, over a new database
 * in a temporary folder, and adds helpers that file rotor types, set-ups, cell types and cells.
 * SetUp opens the database before it creates the objects, and TearDown clears each global before
 * freeing its object, with the database last. Qt warnings are caught by a message handler
 * meanwhile and kept in Logged, where tests look for errors. A derived fixture calls this SetUp
 * first and this TearDown last.
 */
#pragma once
// A fresh machine database with the definitions, options (testing mode) and
// error log of the program, a virtual clock and a scripted prompt, for the
// set-up record tests. Logged errors are collected.
#include "core/Clock.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/XLUser.h"
#include "instrument/SpeedFactor.h"
#include "setup/Experiment.h"
#include "setup/Rotordata.h"
#include "setup/Xlmethod.h"
#include "support/SqlStatements.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class RecordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the handler is installed, since the handler finds the fixture through this
        // pointer.
        Current = this;
        // The earlier handler is kept so that TearDown can put it back.
        FPrevious = qInstallMessageHandler(&Handler);
        ASSERT_TRUE(Dir.isValid());
        Db = std::make_unique<TXLMTables>();
        ASSERT_TRUE(Db->Open(Dir.filePath("MachineDB.sqlite"))) << Db->OpenError().toStdString();
        XLMTables = Db.get();
        Log = std::make_unique<TErrorLog>();
        ErrorLog = Log.get();
        Defs = std::make_unique<TDefinitions>();
        Definitions = Defs.get();
        Opts = std::make_unique<TOptions>();
        Options = Opts.get();
        // Testing mode is on by default; a test that needs it off, such as the one on cell angles,
        // sets it itself.
        Options->Testing = true;
        User = std::make_unique<TXLUser>();
        XLUser = User.get();
        Method = std::make_unique<TXLMethod>();
        XLMethod = Method.get();
        Factors = std::make_unique<TSpeedFactor>();
    }
    void TearDown() override
    {
        // Tests may point this global at a rotor of their own that has gone by now, so it is only
        // cleared, not freed.
        TheRotorData = nullptr;
        Experiment = nullptr;
        // The experiment is freed while the database, options and log still exist.
        CurrentExperiment.reset();
        Factors.reset();
        XLMethod = nullptr;
        Method.reset();
        XLUser = nullptr;
        User.reset();
        Options = nullptr;
        Opts.reset();
        Definitions = nullptr;
        Defs.reset();
        ErrorLog = nullptr;
        Log.reset();
        XLMTables = nullptr;
        Db.reset();
        // The handler stays until the objects are gone, so warnings from their destructors are
        // still collected. Only then is Current cleared.
        qInstallMessageHandler(FPrevious);
        Current = nullptr;
    }

    void Exec(const QString &sql, const QVariantList &binds = {}) { ExecSql(Db->Mdb(), sql, binds); }
    QVariant Value(const QString &sql, const QVariantList &binds = {}) { return SqlValue(Db->Mdb(), sql, binds); }
    int Count(const QString &sql, const QVariantList &binds = {}) { return Value(sql, binds).toInt(); }

    // A rotor type and a set-up on it; returns the SetupID.
    int AddSetup(int holes, const QString &description = QStringLiteral("Test set-up"), int rotorTypeID = 0)
    {
        // An ID of 0 means that no rotor type was given, and one is made with the name built from
        // the holes, such as A4-Hole for 4. Any other ID is used as it stands, even if no such
        // type exists.
        if (rotorTypeID == 0) {
            Exec("INSERT INTO RotorTypes (Type, NumberOfHoles, TopSpeed, Material, CellCenter, SerialNumber, "
                 "MagnetOffset) VALUES (?, ?, 50000, 'Al', 6.5, 'R-1', 12.5)",
                 {QStringLiteral("A%1-Hole").arg(holes), holes});
            rotorTypeID = Value("SELECT max(RotorTypeID) FROM RotorTypes").toInt();
        }
        Exec("INSERT INTO Setup (Description, CreationDate, LastUsedDate, UserID, RotorTypeID, UseAGC) "
             "VALUES (?, '2026-01-01 10:00:00', '2026-01-01 10:00:00', 6, ?, 1)",
             {description, rotorTypeID});
        return Value("SELECT max(SetupID) FROM Setup").toInt();
    }
    // A cell type with n channels whose channel k has top 5.9 + 0.1 k.
    void AddCellType(int id, const QString &name, int channels)
    {
        Exec("INSERT INTO CellTypes (CellTypeID, CellName, NumberOfChannels, Material, ChannelDepth, Thickness, "
             "MaximumSpeed, SerialNumber) VALUES (?, ?, ?, 'Epon', 3, 12, 42000, 'S-7')",
             {id, name, channels});
        // Channels count from 0. Channel 2 gets the top 5.9 + 0.2 = 6.1 and the sector offset 1 +
        // 2 = 3.
        for (int k = 0; k < channels; ++k)
            Exec("INSERT INTO Channels (CellTypeID, ChannelNumber, Bottom, Top, SectorOffset, SectorWidth, "
                 "FluorescenceDataAngle, AbsorbanceDataAngle, TurbidityDataAngle) VALUES (?, ?, 7.1, ?, ?, 2.5, "
                 "0.75, 0.6, 0.4)",
                 {id, k, 5.9 + 0.1 * k, 1.0 + k});
    }
    // Holes count from 0, and the cell type has to be filed separately.
    void PutCell(int setupID, int hole, int cellTypeID)
    {
        Exec("INSERT INTO Cells (SetupID, CellNumber, CellTypeID) VALUES (?, ?, ?)", {setupID, hole, cellTypeID});
    }

    // A current experiment with that number, handed the averaging.
    void StartExperiment(int number, TAveraging *averaging = nullptr)
    {
        // This frees an experiment started earlier, so the global is pointed at the new one
        // straight away.
        CurrentExperiment = std::make_unique<TExperiment>(nullptr, averaging);
        Experiment = CurrentExperiment.get();
        Experiment->ExperimentNumber = number;
    }

    // The errors logged so far that contain the text.
    QStringList Errors(const QString &text = QString()) const { return Logged.filter(text); }

    // Declared before the database, so it is destroyed after it: the folder outlasts the file that
    // is open in it.
    QTemporaryDir Dir;
    TVirtualClockScope Clock;
    TScriptedPromptScope Prompt;
    std::unique_ptr<TXLMTables> Db;
    std::unique_ptr<TErrorLog> Log;
    std::unique_ptr<TDefinitions> Defs;
    std::unique_ptr<TOptions> Opts;
    std::unique_ptr<TXLUser> User;
    std::unique_ptr<TXLMethod> Method;
    std::unique_ptr<TSpeedFactor> Factors;
    std::unique_ptr<TExperiment> CurrentExperiment;
    QStringList Logged;

private:
    static void Handler(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        // Keeps warnings only; messages of other kinds, or without a running fixture, are dropped.
        if (Current && type == QtWarningMsg)
            Current->Logged << text;
    }
    // Qt takes a plain function as its handler, so the fixture is reached through a static
    // pointer. It serves one test at a time.
    static inline RecordsTest *Current = nullptr;
    QtMessageHandler FPrevious = nullptr;
};
