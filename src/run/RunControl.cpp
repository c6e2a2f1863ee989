#include "run/RunControl.h"

#include <QTimer>

namespace {
QTimer *NewTimer(QObject *owner, const char *name, int interval)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(interval);
    return timer;
}
} // namespace

TRunControl::TRunControl(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("RunControl"));
    ScanTimer = NewTimer(this, "ScanTimer", 300);
    ManualScanTimer = NewTimer(this, "ManualScanTimer", 300);
    ForcedWaitTimer = NewTimer(this, "ForcedWaitTimer", 1000);
}

void TRunControl::StopTimers()
{
    ScanTimer->stop();
    ManualScanTimer->stop();
    ForcedWaitTimer->stop();
}

TPollingPause::TPollingPause(TRunControl &run, TScope scope) : FRun(run)
{
    if (scope == PollingAndScan) {
        FScanning = FRun.ScanTimer->isActive();
        FRestoreScan = FScanning;
        FRun.ScanTimer->stop();
    }
    if (FRun.UpdateTimer)
        FRun.UpdateTimer->stop();
}

TPollingPause::~TPollingPause()
{
    if (FRestoreScan)
        FRun.ScanTimer->start();
    if (FRun.UpdateTimer && !(FRun.StartUpPending && FRun.StartUpPending()))
        FRun.UpdateTimer->start();
}
