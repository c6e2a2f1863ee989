/*
 * Stands up the objects the method and experiment windows work on and gives tests helpers to write
 * method, step, experiment and scanning rows and read them back. SetUp first creates each owner
 * and points the matching pointer at it, then files a rotor type, a set-up and its two cells,
 * reads that set-up into the rotor record and starts the current experiment with the averaging.
 * TearDown goes the other way, clearing each pointer before its object is freed. Tests change the
 * shared objects and check the tables through the helpers.
 */
#pragma once
// The records fixture with what the method and experiment windows use: the
// note buffer, the step list, the averaging, a rotor set-up of two one-channel
// cells on a rotor of 42000 rpm, and a current experiment.
#include "RecordsFixture.h"

#include "setup/Averaging.h"
#include "setup/Experiment.h"
#include "setup/RadialIncrements.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"
#include "setup/Steps.h"

#include <QSqlQuery>

class MethodWindowsTest : public RecordsTest
{
protected:
    void SetUp() override
    {
        // The base opens the database and sets the program's other globals, so it runs before the
        // first insert here.
        RecordsTest::SetUp();
        TheNotes = std::make_unique<TNotes>();
        Notes = TheNotes.get();
        TheSteps = std::make_unique<TSteps>();
        Steps = TheSteps.get();
        TheAveraging = std::make_unique<TAveraging>();
        Averaging = TheAveraging.get();
        Exec("INSERT INTO RotorTypes (Type, NumberOfHoles, TopSpeed, Material, CellCenter, SerialNumber, MagnetOffset) "
             "VALUES ('Two-Hole', 2, 42000, 'Al', 6.5, 'R-2', 0)");
        // The rotor type just inserted is found again as the one with the highest ID, so no other
        // insert into the table may come between.
        const int rotorType = Value("SELECT max(RotorTypeID) FROM RotorTypes").toInt();
        SetupID = AddSetup(2, QStringLiteral("Two cells"), rotorType);
        // The cell type has to exist before the cells in holes 0 and 1 refer to it.
        AddCellType(40, QStringLiteral("Sample"), 1);
        PutCell(SetupID, 0, 40);
        PutCell(SetupID, 1, 40);
        Rotor = std::make_unique<RotorData>();
        TheRotorData = Rotor.get();
        // Needs the set-up, cell type and cell rows filed above. On a failure the assertion leaves
        // SetUp, and no experiment is started.
        ASSERT_TRUE(Rotor->ReadSetup(SetupID));
        // On an empty table max gives null and coalesce turns it into 0, so the first number is 1;
        // with 6 as the highest it would be 7.
        StartExperiment(Value("SELECT coalesce(max(ExperimentNumber), 0) + 1 FROM Experiment").toInt(), Averaging);
        // The defaults that reading the set-up and the experiment filed under
        // a method that does not exist yet.
        for (const char *table : {"DefaultAveraging", "DefaultRadialIncrement", "FloWavelengths"})
            Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    }
    void TearDown() override
    {
        // The global is cleared before the record is freed, so nothing run by the destructor can
        // reach it there.
        TheRotorData = nullptr;
        Rotor.reset();
        Experiment = nullptr;
        // The experiment was handed the averaging, so it has to go before the averaging is freed
        // below. The base would free it too late.
        CurrentExperiment.reset();
        Averaging = nullptr;
        TheAveraging.reset();
        Steps = nullptr;
        TheSteps.reset();
        Notes = nullptr;
        TheNotes.reset();
        // The base closes the database, so it comes last, after the objects made here are gone.
        RecordsTest::TearDown();
    }

    // A method row with its steps (temperature, speed, delay, interval,
    // repetitions); returns its MethodID.
    struct TStepRow {
        int Temperature, Rpm, Delay, Interval, Repetitions;
    };
    // The steps are inserted in list order, which StepRows relies on to return them in the same
    // order. The used flag only sets LastUsed a month after DateCreated; without it the two dates
    // are equal.
    int AddMethod(const QString &name, const QList<TStepRow> &steps, bool used = false)
    {
        Exec("INSERT INTO Method (MethodName, WaitForTemp, WaitAfterTemp, WaitForVacuum, ShutDownAtEnd, DateCreated, "
             "LastUsed, UserID, UseFluorescence, UseAbsorbance, UseInterference, UseSchlieren, UseTurbidity, "
             "IsSedimentationVelocity) VALUES (?, 1, 120, 0, 1, '2026-01-01 10:00:00', ?, 1, 1, 0, 0, 0, 0, 0)",
             {name, used ? QStringLiteral("2026-02-01 10:00:00") : QStringLiteral("2026-01-01 10:00:00")});
        const int id = Value("SELECT max(MethodID) FROM Method").toInt();
        for (const TStepRow &s : steps)
            Exec("INSERT INTO Steps (MethodID, Temperature, RotorSpeed, Delay, Interval, Repetitions) VALUES (?, ?, ?, ?, ?, ?)",
                 {id, s.Temperature, s.Rpm, s.Delay, s.Interval, s.Repetitions});
        return id;
    }
    // An experiment row that uses the method.
    int AddExperimentRow(int methodId, const QString &dataPath = QString())
    {
        // No experiment number is given, so the table assigns it and the highest one is read back.
        Exec("INSERT INTO Experiment (ExperimentName, DataPath, MethodIndex, SetupID, UserID, ExperimentDate) "
             "VALUES ('Older', ?, ?, ?, 1, '2026-01-02 10:00:00')",
             {dataPath, methodId, SetupID});
        return Value("SELECT max(ExperimentNumber) FROM Experiment").toInt();
    }
    // The inner lists have the field order of TStepRow and come in StepID order, so a test can
    // compare whole lists. A method without steps gives an empty list.
    QList<QList<int>> StepRows(int methodId)
    {
        QList<QList<int>> rows;
        QSqlQuery q(Db->Mdb());
        q.prepare("SELECT Temperature, RotorSpeed, Delay, Interval, Repetitions FROM Steps WHERE MethodID = ? ORDER BY StepID");
        q.addBindValue(methodId);
        q.exec();
        while (q.next())
            rows << QList<int>{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(), q.value(4).toInt()};
        return rows;
    }
    // The current experiment's averaging and radial increments (both
    // detector types), in the objects and in their tables.
    void SetExperimentScanning(int revolutions, int increment)
    {
        const int number = Experiment->GetExperimentID();
        // The value goes into the shared averaging first and is written from there, so object and
        // table agree afterwards.
        Averaging->NumberOfRevolutions = revolutions;
        ASSERT_TRUE(Averaging->WriteDB(number));
        for (int type : {1, 2}) {
            RadialIncrements *r = Experiment->GetRadialIncrement(type);
            // The chain stops at the first failure: a missing record is not dereferenced, and a
            // refused increment is not written.
            ASSERT_TRUE(r && r->SetIncrement(increment) && r->WriteExperiment(number));
        }
    }
    // Object and table are checked separately, so a change that reached only one of them shows up.
    // The text in when tells which stage of a test failed.
    void ExpectExperimentScanning(int revolutions, int increment, const char *when)
    {
        const int number = Experiment->GetExperimentID();
        EXPECT_EQ(Averaging->NumberOfRevolutions, revolutions) << when;
        EXPECT_EQ(Value("SELECT NumberOfRevolutions FROM ExperimentalAveraging WHERE ExperimentIndex = ?", {number}).toInt(),
                  revolutions)
            << when;
        for (int type : {1, 2}) {
            EXPECT_EQ(Experiment->GetRadialIncrement(type)->GetIncrement(), increment) << when << ", type " << type;
            EXPECT_EQ(Value("SELECT RadialIncrement FROM ExperimentalRadialIncrement WHERE ExperimentIndex = ? "
                            "AND DetectorType = ?",
                            {number, type})
                          .toInt(),
                      increment)
                << when << ", type " << type;
        }
    }
    // Reads the table in insertion order, so notes still waiting in the buffer do not appear.
    QStringList NoteTexts()
    {
        QStringList texts;
        QSqlQuery q("SELECT Note FROM ExperimentNotes ORDER BY rowid", Db->Mdb());
        while (q.next())
            texts << q.value(0).toString();
        return texts;
    }

    // Stays 0 until SetUp has filed the set-up; AddExperimentRow puts it into its rows.
    int SetupID = 0;
    // These members own the objects; the pointers used by tests and windows only refer to them.
    std::unique_ptr<TNotes> TheNotes;
    std::unique_ptr<TSteps> TheSteps;
    std::unique_ptr<TAveraging> TheAveraging;
    // The program's averaging, which the current experiment is handed.
    TAveraging *Averaging = nullptr;
    std::unique_ptr<RotorData> Rotor;
};
