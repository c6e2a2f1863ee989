/*
 * Routes waits through Sleep and BusyWait, which measure the clock's own DoSleep or DoBusyWait by
 * its tick count and add the result to FWaitedMs. Current falls back to the real clock when none
 * is installed.
 */
#include "core/Clock.h"

#include "core/LiveWait.h"

#include <QThread>
#include <chrono>

namespace {
TRealClock RealClock;
TClock *Installed = nullptr;
}

TClock &TClock::Current()
{
    return Installed ? *Installed : RealClock;
}

void TClock::Install(TClock *clock)
{
    Installed = clock;
}

namespace {
// A wait inside a live wait (a posted call that waits) is part of the outer one.
int WaitDepth = 0;
}

void TClock::Sleep(uint32_t ms)
{
    const uint32_t start = TickCount();
    ++WaitDepth;
    DoSleep(ms);
    // Only the outermost wait adds its time: a 50 ms wait inside a 200 ms one is already in the
    // outer difference and would otherwise count twice.
    if (--WaitDepth == 0)
        FWaitedMs += static_cast<uint32_t>(TickCount() - start);
}

void TClock::BusyWait(uint32_t ms)
{
    const uint32_t start = TickCount();
    ++WaitDepth;
    DoBusyWait(ms);
    if (--WaitDepth == 0)
        FWaitedMs += static_cast<uint32_t>(TickCount() - start);
}

void TClock::DoBusyWait(uint32_t ms)
{
    const uint32_t start = TickCount();
    // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFFF0 to 0x00000010
    // gives 32 ms.
    while (static_cast<uint32_t>(TickCount() - start) < ms) {
    }
}

uint32_t TRealClock::TickCount()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

QDateTime TRealClock::Now()
{
    return QDateTime::currentDateTime();
}

void TRealClock::DoSleep(uint32_t ms)
{
    if (!TLiveWait::Run(ms))
        QThread::msleep(ms);
}

TVirtualClock::TVirtualClock(const QDateTime &start) : FStart(start) {}

uint32_t TVirtualClock::TickCount()
{
    return static_cast<uint32_t>(FMs);
}

QDateTime TVirtualClock::Now()
{
    return FStart.addMSecs(static_cast<qint64>(FMs));
}

void TVirtualClock::DoSleep(uint32_t ms)
{
    Sleeps.append(ms);
    FMs += ms;
}

void TVirtualClock::Advance(uint64_t ms)
{
    FMs += ms;
}

void TVirtualClock::DoBusyWait(uint32_t ms)
{
    FMs += ms;
}
