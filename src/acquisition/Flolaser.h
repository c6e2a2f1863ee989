#pragma once
#include "acquisition/Lightsource.h"

#include <QString>

class TXLStatusBar;

// The fluorescence laser: switched through one digital output bit of the
// counter/timer board and supervised through two digital inputs (light level
// locked, laser error) and two analog inputs (temperature, power). It runs
// only while the centrifuge is started and the optics vacuum is good, unless
// the optical systems' manual override is set.
class TFloLaser : public TLightSource
{
    Q_OBJECT
public:
    // Tells its set-up on the status line, where there is one.
    explicit TFloLaser(QObject *owner, TXLStatusBar *status = nullptr);
    ~TFloLaser() override;

    void TurnOn() override;
    void TurnOff() override;
    bool UpdateStatus(double clock) override;
    void ReadDB() override;

    void ResetControlBit();
    double GetTemperature();
    double GetPower();
    QString GetStatusText() const { return StatusText; }

    double RestartTemperature = 31.0;
    bool bTemperatureError = false;
    int Board;
    int TemperatureChannel = 0;
    int PowerChannel = 3;
    int ADRange = 0;
    int Port;
    int AuxPort;
    int OnOffBit = 16;
    int LockedBit = 11;
    int ErrorBit = 12;
    bool LockedInput = false;
    bool ErrorInput = false;
    double LastTemperature = 0.0;
    QString StatusText;

private:
    void ReadStatusInputs();
    double RandomOffset();
};
