#pragma once
// Runs a window's timers on the virtual clock: the real timer events of every
// timer under the given objects are held back, and each timer fires when the
// virtual clock has passed its interval since it was started or last fired.
// Between firings the clock jumps to the next one due, so that an hour of a
// method takes as long as its handlers' own work.
#include "core/Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>
#include <functional>

class TTimerPump : public QObject
{
public:
    explicit TTimerPump(TVirtualClock &clock) : FClock(clock) {}

    // Roots whose timers (children at any depth, made at any time) are driven.
    void Watch(QObject *root) { FRoots << root; }

    // Fires timers until done() says so or the virtual time runs out; true
    // when done() was reached. events() runs between firings (sockets).
    bool RunUntil(const std::function<bool()> &done, uint64_t maxMs,
                  const std::function<void()> &events = {})
    {
        const uint64_t end = Now() + maxMs;
        while (!done()) {
            if (events)
                events();
            Collect();
            Refresh();
            TEntry *next = nullptr;
            for (TEntry &e : FEntries)
                if (e.Timer && e.Active && (!next || e.Due < next->Due))
                    next = &e;
            if (!next)
                return done();
            if (next->Due > end)
                return done();
            if (next->Due > Now())
                FClock.Advance(next->Due - Now());
            Fire(*next);
        }
        return true;
    }
    // Lets the virtual time pass with the timers firing.
    void RunFor(uint64_t ms, const std::function<void()> &events = {})
    {
        const uint64_t end = Now() + ms;
        RunUntil([&] { return Now() >= end; }, ms, events);
        if (Now() < end)
            FClock.Advance(end - Now());
    }

    int Fired = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer && !FFiring && Find(watched))
            return true; // the virtual clock fires it
        return QObject::eventFilter(watched, event);
    }

private:
    struct TEntry {
        QPointer<QTimer> Timer;
        bool Active = false;
        uint64_t Due = 0;
        int TimerId = 0;
    };

    uint64_t Now()
    {
        // The tick count wraps at 32 bits; a test runs far from that.
        const uint32_t ticks = FClock.TickCount();
        if (ticks < FLastTicks)
            FWraps += uint64_t(1) << 32;
        FLastTicks = ticks;
        return FWraps + ticks;
    }

    TEntry *Find(QObject *object)
    {
        for (TEntry &e : FEntries)
            if (e.Timer == object)
                return &e;
        return nullptr;
    }

    void Collect()
    {
        for (QObject *root : std::as_const(FRoots)) {
            if (!root)
                continue;
            for (QTimer *t : root->findChildren<QTimer *>()) {
                if (Find(t))
                    continue;
                t->installEventFilter(this);
                TEntry e;
                e.Timer = t;
                FEntries << e;
            }
        }
    }

    // A timer seen started (or restarted with a new id) is due one interval later.
    void Refresh()
    {
        for (TEntry &e : FEntries) {
            if (!e.Timer) {
                e.Active = false;
                continue;
            }
            const bool active = e.Timer->isActive();
            if (active && (!e.Active || e.Timer->timerId() != e.TimerId))
                e.Due = Now() + uint64_t(std::max(0, e.Timer->interval()));
            e.Active = active;
            e.TimerId = active ? e.Timer->timerId() : 0;
        }
    }

    void Fire(TEntry &e)
    {
        QPointer<QTimer> timer = e.Timer;
        const int id = timer->timerId();
        FFiring = true;
        QTimerEvent event(id);
        QCoreApplication::sendEvent(timer, &event);
        FFiring = false;
        ++Fired;
        if (timer && timer->isActive() && timer->timerId() == id)
            e.Due = Now() + uint64_t(std::max(1, timer->interval()));
    }

    TVirtualClock &FClock;
    QList<QPointer<QObject>> FRoots;
    QList<TEntry> FEntries;
    bool FFiring = false;
    uint32_t FLastTicks = 0;
    uint64_t FWraps = 0;
};
