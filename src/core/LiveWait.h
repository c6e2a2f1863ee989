#pragma once
#include <cstdint>
#include <functional>

class QObject;

// A fixed wait of the program under the real clock, with the window live:
// the event loop keeps painting, answering the window manager and moving the
// busy bars, while the program's own work waits until after it, in its
// order, as in a sleep: user input, the program's timers, serial and other
// notifications, close requests and deferred deletions. Posted calls still
// run: the window's charts paint through them. The remote clients' TCP
// connections are served meanwhile, so that their reads are answered; what
// a client asks to be done waits for the wait's end (RunAfterWait).
class TLiveWait
{
public:
    // Waits ms milliseconds; false (nothing done) where no event loop of the
    // GUI thread runs (before the program's loop starts, after it ends, on
    // another thread): the caller then sleeps.
    static bool Run(uint32_t ms);
    // The same wait, until done() says so (asked between rounds of the
    // loop); false, with done() not asked, where Run would be.
    static bool RunUntil(const std::function<bool()> &done);
    // Whether a live wait runs now.
    static bool Active();
    // While a live wait runs, keeps work that must not run inside it (a
    // remote press, held as the operator's input is) and runs it from the
    // event loop once the wait is over, in the order kept, each piece on its
    // own pass of the loop; nothing runs when context has gone meanwhile.
    // False when no wait runs: the caller does the work now.
    static bool RunAfterWait(QObject *context, std::function<void()> work);
    // Longest pause between two rounds of the event loop.
    static constexpr uint32_t SliceMs = 10;

private:
    // Serves the loop until left() (ms still to wait) is 0 or less.
    static bool Serve(const std::function<int64_t()> &left);
};
