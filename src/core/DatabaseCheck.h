#pragma once
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// SQLite's checks of a database file, run beside the program on a read-only
// connection of their own, so that the window answers meanwhile.
//
// The bounded check, at every start, reads what a start reads: the file's
// header against its size, the schema, every page of the tables and indexes
// of the set-up, and the newest rows of the tables that grow with every run
// (the experiments, their notes, logs, gains and averaging: their newest
// pages, where a start reads and appends). Its time does not grow with the
// years of runs a machine keeps.
// The full check reads every page of the file (SQLite's quick check). It
// runs where damage is likeliest, after an end that was not clean, and on
// the operator's demand.
class TDatabaseCheck
{
public:
    enum TKind { Bounded, Full };

    TDatabaseCheck() = default;
    ~TDatabaseCheck();
    TDatabaseCheck(const TDatabaseCheck &) = delete;
    TDatabaseCheck &operator=(const TDatabaseCheck &) = delete;

    // Starts the check; ended is called on the check's thread when it ends.
    void Start(const QString &file, TKind kind, std::function<void()> ended);
    // Waits for the end of the check under way; at once when there is none.
    void Wait();
    // Stops the check under way (it then counts as not passed) and waits.
    void Stop();
    // What the last check found wrong; empty when the file is sound.
    QString Damage();
    // The share of the file the check under way has read, 0 to 1.
    double Progress() const { return FProgress.load(); }

    // The tables that grow with every run, of which a start reads only the
    // newest rows.
    static const QStringList GrowingTables;
    // How many of the newest rows of each the bounded check reads.
    static constexpr int NewestRows = 2000;

    // Whether the last program to have the file open did not close it: its
    // journal (WAL or rollback) is still beside it. Ask before opening it.
    static bool EndedUncleanly(const QString &file);

    // The full check: empty when the file is sound, else what was found
    // first. A check that cannot run (the statement fails) gives its reason:
    // a file is sound only when the check says so. progress, when given,
    // gets the share of the file read so far.
    static QString Run(const QString &file, const std::atomic<bool> *stop = nullptr,
                       const char *statement = "PRAGMA quick_check(3)",
                       const std::function<void(double)> &progress = {});
    // The bounded check, with the same answers.
    static QString RunBounded(const QString &file, const std::atomic<bool> *stop = nullptr);
    // The header against the file: empty when it holds.
    static QString CheckHeader(const QString &file);

private:
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<double> FProgress{0.0};
    std::mutex FLock;
    QString FDamage;
};
