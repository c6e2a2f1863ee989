#pragma once
// The instrument emulator on a thread of its own, so that it answers while the
// test's main thread writes, decodes and waits; and a clock whose sleeps cost
// nothing while its tick count stays real (the stepper framer's gap needs it).
#include "InstrumentEmulator.h"
#include "core/Clock.h"

#include <QThread>
#include <pthread.h>
#include <sched.h>
#include <functional>

class TFastClock : public TRealClock
{
public:
    uint32_t TickCount() override { return TRealClock::TickCount() + (SleepsPassTime ? FSkipped : 0); }
    QList<uint32_t> Sleeps;
    // The tick count moves on by every sleep, as if it had lasted.
    bool SleepsPassTime = false;

protected:
    void DoSleep(uint32_t ms) override
    {
        Sleeps.append(ms);
        FSkipped += ms;
    }

private:
    uint32_t FSkipped = 0;
};

class TEmulatorHarness
{
public:
    explicit TEmulatorHarness(int stepperUnits = 2)
    {
        FContext.moveToThread(&FThread);
        FThread.start();
        Run([this, stepperUnits] {
            // The instruments answer in their own time whatever the PC does: the
            // emulator runs ahead of a loaded machine where the system allows it,
            // so that a split reply's halves stay as close as it sends them.
            sched_param realTime{};
            realTime.sched_priority = sched_get_priority_min(SCHED_FIFO);
            pthread_setschedparam(pthread_self(), SCHED_FIFO, &realTime);
            Emulator = new TInstrumentEmulator(stepperUnits);
            Created = Emulator->Create();
            Emulator->Drive.RampRpmPerSecond = 100000;
        });
        TClock::Install(&Clock);
    }
    ~TEmulatorHarness()
    {
        TClock::Install(nullptr);
        Run([this] { delete Emulator; });
        FThread.quit();
        FThread.wait();
    }
    // Runs fn on the emulator's thread and waits for it.
    void Run(const std::function<void()> &fn)
    {
        QMetaObject::invokeMethod(&FContext, fn, Qt::BlockingQueuedConnection);
    }
    template <typename T> T Get(const std::function<T()> &fn)
    {
        T value{};
        Run([&] { value = fn(); });
        return value;
    }
    void Control(const QString &line)
    {
        Run([this, line] { Emulator->Control(line); });
    }
    QString DrivePath() const { return Emulator->DrivePty.SlavePath(); }
    QString StepperPath() const { return Emulator->StepperPty.SlavePath(); }

    TInstrumentEmulator *Emulator = nullptr;
    bool Created = false;
    TFastClock Clock;

private:
    QThread FThread;
    QObject FContext;
};
