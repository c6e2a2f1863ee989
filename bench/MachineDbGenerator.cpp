// Makes a machine database of a given size of use for the speed checks: at
// scale 1 a year's (1,000 experiments, 100,000 notes, 20,000 run-log rows and
// 2,000 errors, about 13 MB); scale 10 and 100 ten and a hundred times that.
//   bench_MachineDbGenerator OUT.sqlite SCALE
// The file is made fresh through the program's own open (schema and seed
// rows), then filled in one transaction. Keep the files out of the checkout.
#include "core/Datamod.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {

// Turns a running count of seconds into a timestamp in a fixed year. Every month has 28 days, so
// each date is valid without calendar rules; 700 gives 2026-01-01 00:11:40. The count wraps after
// 336 days (29,030,400 s), so at scale 100 later experiments repeat earlier stamps.
QString Stamp(qint64 second)
{
    const qint64 day = second / 86400 % 28 + 1, month = second / (86400 * 28) % 12 + 1;
    return QStringLiteral("2026-%1-%2 %3:%4:%5")
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(second / 3600 % 24, 2, 10, QLatin1Char('0'))
        .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(second % 60, 2, 10, QLatin1Char('0'));
}

// Any failed insert returns before the commit, so a file holds either the whole fill or none of
// it. One transaction also spares SQLite a commit for each row.
bool Fill(QSqlDatabase db, int scale)
{
    const int experiments = 1000 * scale;
    QSqlQuery q(db);
    if (!db.transaction())
        return false;
    // Each statement is prepared once and run many times; values bind by position, so the order of
    // the addBindValue calls must follow the column list.
    QSqlQuery experiment(db), note(db), log(db), error(db);
    experiment.prepare("INSERT INTO Experiment (ExperimentName, DataPath, MethodIndex, SetupID, UserID, ExperimentDate) "
                       "VALUES (?, ?, 1, 1, 1, ?)");
    note.prepare("INSERT INTO ExperimentNotes (ExperimentNumber, NoteType, Note, TimeStamp) VALUES (?, ?, ?, ?)");
    log.prepare("INSERT INTO RunLog (ExperimentNumber, StepNumber, TimeStamp, NotesType) VALUES (?, ?, ?, ?)");
    error.prepare("INSERT INTO ErrorLog (ExperimentID, Error, TimeStamp) VALUES (?, ?, ?)");
    qint64 second = 0;
    // Notes, log rows and errors carry e as their experiment's number, while the Experiment insert
    // leaves the number to the table.
    for (int e = 1; e <= experiments; ++e) {
        experiment.addBindValue(QStringLiteral("Sedimentation velocity %1").arg(e));
        experiment.addBindValue(QStringLiteral("/home/operator/ZEV Data/Run %1").arg(e));
        experiment.addBindValue(Stamp(second));
        if (!experiment.exec())
            return false;
        // The clock moves only here, 7 s a note, so each experiment starts 700 s after the one
        // before.
        for (int n = 0; n < 100; ++n, second += 7) {
            note.addBindValue(e);
            // Every fifth note is type 7 with the program's text; the rest cycle through 8 to 11,
            // so n = 6 gives type 10, channel A.
            note.addBindValue(n % 5 == 0 ? 7 : 8 + n % 4);
            note.addBindValue(n % 5 == 0 ? QStringLiteral("Program started. Version check done, %1 scans kept.").arg(n)
                                         : QStringLiteral("Channel %1: 0.5 mg/ml protein in buffer, scan %2 done at 3000 rpm")
                                               .arg(QChar('A' + n % 3))
                                               .arg(n));
            note.addBindValue(Stamp(second));
            if (!note.exec())
                return false;
        }
        for (int r = 0; r < 20; ++r) {
            log.addBindValue(e);
            // Four rows to a step, steps 1 to 5.
            log.addBindValue(r / 4 + 1);
            log.addBindValue(Stamp(second + r));
            log.addBindValue(26 + r % 8);
            if (!log.exec())
                return false;
        }
        for (int r = 0; r < 2; ++r) {
            error.addBindValue(e);
            error.addBindValue(QStringLiteral("Stepper: no answer to the position request of unit %1").arg(r + 1));
            error.addBindValue(Stamp(second + r));
            if (!error.exec())
                return false;
        }
    }
    return db.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUT.sqlite SCALE\n", argv[0]);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int scale = QString::fromLatin1(argv[2]).toInt();
    // SQLite's side files go too, since a leftover log must not meet a new database.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    TXLMTables tables;
    if (!tables.Open(file)) {
        std::fprintf(stderr, "%s\n", qPrintable(tables.OpenError()));
        return 1;
    }
    // Text that is no number converts to 0 and is refused here.
    if (scale < 1 || !Fill(tables.Mdb(), scale)) {
        std::fprintf(stderr, "fill failed: %s\n", qPrintable(tables.Mdb().lastError().text()));
        return 1;
    }
    tables.Checkpoint();
    // Empties the write-ahead log into the main file, which the benchmarks copy or link alone.
    QSqlQuery(tables.Mdb()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return 0;
}
