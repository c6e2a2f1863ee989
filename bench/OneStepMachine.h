#pragma once
// The machine folder the benchmarks of whole runs start from.
#include "core/Datamod.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>

// A fresh machine folder with a rotor of the calibration cell and two sample
// cells (holes 2 and 3, scanned), a method of one step of the given speed,
// delay at speed and scans, and the laser ready at once.
// The database is the machine folder's, opened.
inline bool AddOneStepMachine(TXLMTables &db, QString &error, int rpm, int delaySeconds, int scans)
{
    const QStringList sql{
        "DELETE FROM Detectors", "DELETE FROM Cells", "DELETE FROM Setup", "DELETE FROM RotorTypes",
        "INSERT INTO RotorTypes (RotorTypeID, Type, NumberOfHoles, TopSpeed, Material, CellCenter, SerialNumber, "
        "MagnetOffset) VALUES (1, '4-Hole', 4, 60000, 'Ti', 6.5, 'R-1', 0)",
        "INSERT INTO Setup (SetupID, Description, CreationDate, LastUsedDate, UserID, RotorTypeID, UseAGC) "
        "VALUES (1, 'Two cells', '2026-01-01 10:00:00', '2026-01-01 10:00:00', 1, 1, 0)",
        "INSERT INTO CellTypes (CellTypeID, CellName, NumberOfChannels, Material, ChannelDepth, Thickness, "
        "MaximumSpeed, SerialNumber) VALUES (20, 'Sample', 1, 'Epon', 12, 12, 60000, 'S-1')",
        "INSERT INTO Channels (CellTypeID, ChannelNumber, Bottom, Top, SectorOffset, SectorWidth, "
        "FluorescenceDataAngle, AbsorbanceDataAngle, TurbidityDataAngle) VALUES (20, 0, 6.4, 6.0, 0, 2.5, 0.75, "
        "0.6, 0.4)",
        "INSERT INTO Cells (CellID, SetupID, CellNumber, CellTypeID) VALUES (1, 1, 0, 10), (2, 1, 1, 20), "
        "(3, 1, 2, 20), (4, 1, 3, 9)",
        "INSERT INTO Detectors (CellID, DetectorTypeID, DoScan) VALUES (1, 2, 0), (2, 2, 1), (3, 2, 1), (4, 2, 0)",
        "INSERT INTO Method (MethodID, MethodName, WaitForTemp, WaitAfterTemp, WaitForVacuum, ShutDownAtEnd, "
        "DateCreated, LastUsed, UserID, UseFluorescence, UseAbsorbance, UseInterference, UseSchlieren, "
        "UseTurbidity, IsSedimentationVelocity) VALUES (1, 'One step', 0, 0, 0, 1, '2026-01-01 10:00:00', "
        "'2026-01-01 10:00:00', 1, 1, 0, 0, 0, 0, 0)",
        QStringLiteral("INSERT INTO Steps (MethodID, Temperature, RotorSpeed, Delay, Interval, Repetitions) "
                       "VALUES (1, 20, %1, %2, 0, %3)")
            .arg(rpm)
            .arg(delaySeconds)
            .arg(scans),
        "INSERT INTO Experiment (ExperimentNumber, ExperimentName, DataPath, MethodIndex, SetupID, UserID, "
        "ExperimentDate) VALUES (1, 'Run', '', 1, 1, 1, '2026-01-01 10:00:00')",
        "INSERT INTO ExperimentalRadialIncrement (ExperimentIndex, RadialIncrement, DetectorType) VALUES (1, 100, 2)",
        "INSERT INTO DefaultRadialIncrement (MethodIndex, RadialIncrement, DetectorType) VALUES (1, 100, 2)",
        "UPDATE LightSources SET WarmupTime = 0"};
    for (const QString &statement : sql) {
        QSqlQuery q(db.Mdb());
        if (!q.exec(statement)) {
            error = statement;
            return false;
        }
    }
    return true;
}
