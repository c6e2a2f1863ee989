#pragma once
#include <QObject>
#include <QString>

// A light source of one optical system: switched on and off, supervised by
// regular status updates with the seconds clock, shut down after a period on
// without activity, its accumulated run time kept in table LightSources.
class TLightSource : public QObject
{
    Q_OBJECT
public:
    TLightSource(QObject *owner, int system);

    virtual void TurnOn() {}
    virtual void TurnOff() {}
    // Called with the seconds clock; true when the source is (or has just been switched) on.
    virtual bool UpdateStatus(double /*clock*/) { return true; }
    // Any activity keeps the source from its idle shut-down.
    virtual void ResetIdleTime();
    // The light-source window for this source's system, modally.
    virtual void ShowForm();
    virtual void ReadDB() {}
    // RunTime into the system's LightSources row (the row is added when missing).
    virtual void WriteRunTime();

    int GetSystem() const { return System; }

    int System;
    QString SourceDescription;
    bool bOn = false;
    bool bLightStable = false;
    double CriticalTemperature = 39.0;
    double RunTime = 0.0;
    double OnTime = 0.0;
    double LastUpdate = 0.0;
    double WarmupTime = 120.0;
    double MaxIdleTime = 1800.0;
    double IdleTime = 0.0;
    bool bIdle = false;
};
