#pragma once
#include <QDateTime>
#include <QList>
#include <cstdint>

// The one clock of the program. Every reading of time and every wait goes
// through the installed clock, so that tests can run a whole method under a
// virtual clock whose waits cost nothing.
class TClock
{
public:
    virtual ~TClock() = default;
    // Milliseconds since an arbitrary start, wrapping like a 32-bit tick count.
    virtual uint32_t TickCount() = 0;
    // Local date and time for stamps and file headers.
    virtual QDateTime Now() = 0;
    // A fixed wait of the program. Under the real clock the window keeps
    // painting meanwhile; the program's own work (its timers, serial replies,
    // remote requests, user input) waits until after it, as in a sleep.
    void Sleep(uint32_t ms);
    // Busy wait (the serial write timing): the real clock spins on the tick
    // count; a virtual one advances.
    void BusyWait(uint32_t ms);
    // Milliseconds of this clock spent in the program's own waits: a link's
    // silence does not count them.
    uint64_t WaitedMs() const { return FWaitedMs; }

    // The installed clock (the real one unless a test installed another).
    static TClock &Current();
    // Installs a clock; nullptr restores the real clock. The caller keeps ownership.
    static void Install(TClock *clock);

protected:
    virtual void DoSleep(uint32_t ms) = 0;
    virtual void DoBusyWait(uint32_t ms);

private:
    uint64_t FWaitedMs = 0;
};

// The real clock: steady milliseconds and the system's local time.
class TRealClock : public TClock
{
public:
    uint32_t TickCount() override;
    QDateTime Now() override;

protected:
    // A live wait while the program's event loop runs (core/LiveWait.h),
    // otherwise a plain sleep.
    void DoSleep(uint32_t ms) override;
};

// A clock for tests: time stands still until advanced; a sleep advances it at
// once and is recorded.
class TVirtualClock : public TClock
{
public:
    explicit TVirtualClock(const QDateTime &start = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    uint32_t TickCount() override;
    QDateTime Now() override;

    void Advance(uint64_t ms);
    QList<uint32_t> Sleeps; // every sleep, in order

protected:
    void DoSleep(uint32_t ms) override;
    void DoBusyWait(uint32_t ms) override;

private:
    uint64_t FMs = 0;
    QDateTime FStart;
};

// Installs a virtual clock for the life of a scope.
class TVirtualClockScope
{
public:
    TVirtualClockScope() { TClock::Install(&Clock); }
    ~TVirtualClockScope() { TClock::Install(nullptr); }
    TVirtualClock Clock;
};
