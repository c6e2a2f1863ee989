#pragma once
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// SQLite's quick check of a database file (every page of every table and
// index), run beside the program on a read-only connection of its own, so
// that a large machine database is checked while the window already answers.
class TDatabaseCheck
{
public:
    TDatabaseCheck() = default;
    ~TDatabaseCheck();
    TDatabaseCheck(const TDatabaseCheck &) = delete;
    TDatabaseCheck &operator=(const TDatabaseCheck &) = delete;

    // Starts the check; ended is called on the check's thread when it ends.
    void Start(const QString &file, std::function<void()> ended);
    // Waits for the end of the check under way; at once when there is none.
    void Wait();
    // Stops the check under way (it then counts as not passed) and waits.
    void Stop();
    // What the last check found wrong; empty when the file is sound.
    QString Damage();

    // The check itself: empty when the file is sound, else what was found
    // first. A check that cannot run (the statement fails) gives its reason:
    // a file is sound only when the check says so.
    static QString Run(const QString &file, const std::atomic<bool> *stop = nullptr,
                       const char *statement = "PRAGMA quick_check(3)");

private:
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::mutex FLock;
    QString FDamage;
};
