#pragma once
// A fresh machine database with the error log captured, a virtual clock, the
// note buffer and an empty rotor set-up installed.
#include "core/Clock.h"
#include "core/MachineDbFixture.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"

class SetupTest : public MachineDbTest
{
protected:
    void SetUp() override
    {
        MachineDbTest::SetUp();
        TheNotes = std::make_unique<TNotes>();
        Notes = TheNotes.get();
        Rotor = std::make_unique<RotorData>();
        TheRotorData = Rotor.get();
    }
    void TearDown() override
    {
        TheRotorData = nullptr;
        Rotor.reset();
        TheNotes.reset();
        MachineDbTest::TearDown();
    }
    int Count(const QString &sql, const QVariantList &binds = {}) { return Value(sql, binds).toInt(); }
    // Inserts into the table fail for rows that match the condition.
    void RefuseInserts(const QString &table, const QString &condition)
    {
        Exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 WHEN %2 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                 .arg(table, condition));
    }

    TVirtualClockScope Clock;
    std::unique_ptr<TNotes> TheNotes;
    std::unique_ptr<RotorData> Rotor;
};
