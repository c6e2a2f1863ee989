#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

// The window's liveness while it works: a 5 ms timer's ticks, and the longest
// time between two of them (or since the last, when asked).
class TGapWatch
{
public:
    TGapWatch()
    {
        FClock.start();
        FTicks.setInterval(5);
        QObject::connect(&FTicks, &QTimer::timeout, [this] { Tick(); });
        FTicks.start();
    }
    qint64 LongestGap()
    {
        Tick();
        return FGap;
    }
    double Seconds() const { return double(FClock.nsecsElapsed()) / 1e9; }

private:
    void Tick()
    {
        FGap = std::max(FGap, FClock.elapsed() - FLast);
        FLast = FClock.elapsed();
    }
    QElapsedTimer FClock;
    QTimer FTicks;
    qint64 FLast = 0, FGap = 0;
};
