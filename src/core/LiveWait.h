#pragma once
#include <cstdint>

// A fixed wait of the program under the real clock, with the window live:
// the event loop keeps painting, answering the window manager and moving the
// busy bars, while the program's own work waits until after it, in its
// order, as in a sleep: user input, the program's timers, socket and serial
// notifications, close requests and deferred deletions. Posted calls still
// run: the window's charts paint through them.
class TLiveWait
{
public:
    // Waits ms milliseconds; false (nothing done) where no event loop of the
    // GUI thread runs (before the program's loop starts, after it ends, on
    // another thread): the caller then sleeps.
    static bool Run(uint32_t ms);
    // Whether a live wait runs now.
    static bool Active();
    // Longest pause between two rounds of the event loop.
    static constexpr uint32_t SliceMs = 10;
};
