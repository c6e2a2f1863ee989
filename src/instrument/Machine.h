#pragma once
#include "instrument/TemperatureSystem.h"
#include "instrument/VacuumSystem.h"
#include "instrument/baXLComm.h"

#include <QString>
#include <functional>

// The program's model of the centrifuge drive: requested speed and
// temperature, start and stop, settings sent only when they changed, the
// state flags run control reads, the state text, and the temperature and
// vacuum systems.
class TMachine : public baXLComm
{
    Q_OBJECT
public:
    explicit TMachine(QObject *parent = nullptr);
    ~TMachine() override;

    bool OpenPort();
    void SetSpeed(int rpm);
    bool Start();
    bool Stop();
    void SendSettings();
    void CheckSpeed();
    void StartPumpDown();
    void UpdateVacuum();
    void UpdateTemperature();
    void CheckSystemBox();

    int GetActualSpeed() const;
    double GetRequestedTemperature() const;
    int GetRequestedTemperatureInt() const;
    double GetActualTemperature() const;
    QString GetActualTemperatureText() const;
    bool CommunicationsOK() const;
    // A status reply is due every polling tick: with none for SilenceLimitMs
    // of the silence clock, the drive link counts as silent (never in testing
    // mode, where no drive answers).
    static constexpr uint32_t SilenceLimitMs = 10000;
    bool LinkSilent() const;
    // The drive answers: its records are in and its link is not silent.
    bool Connected() const { return CommunicationsOK() && !LinkSilent(); }
    // Run every polling tick: logs a silence once when it begins, and once
    // when replies come again. Returns LinkSilent().
    bool CheckLink();
    QString StateText() const;
    QString StatusLine();

    // A number typed or computed as text: "." or the user's decimal separator.
    static double TextToDouble(const QString &text);

    bool bPowerOn = false;
    bool bSystemBoxOn = false;
    bool SpeedRequestedFromRest = false;
    bool bRotorSpinning = false;
    bool bMachineStarted = false;
    bool bStopping = false;
    QString RequestedTemperature;
    QString RequestedSpeed;
    double StartTime = 0.0;
    double SpeedRequestTime = 0.0;
    TTemperatureSystem *TemperatureSystem;
    TVacuumSystem *VacuumSystem;
    QString VacuumText;
    QString Omega2TText = QStringLiteral("0");
    QString ElapsedText;

    // The neighbours the drive model tells: the run log (event code) and the
    // fluorescence optics (photomultiplier off; laser off for an optical
    // system). Ways up to the records and the optics, installed by the
    // services. Remote clients are told through NotifyClients (core/Notices.h).
    static inline std::function<void(int)> RunLogAdd;
    static inline std::function<void()> PMTOff;
    static inline std::function<void(int)> LaserOffFor;

private:
    bool FSilenceLogged = false;
    static double Now();
    void RunLog(int code);
    void Notify(const QString &notice);
};

extern TMachine *Machine;
