#pragma once
#include <QObject>

// The vacuum gauge on an analog input of the board: a voltage turned into a
// vacuum number by four stored parameters.
class TVacuumGauge
{
public:
    bool ReadDB();
    int ReadVacuum();
    int ConvertToPressure(double volts) const;

    double VacParam1 = 0.0;
    double VacParam2 = 0.0;
    double VacParam3 = 0.0;
    double VacParam4 = 0.0;
    double Volts = 0.0;
    int BoardNumber = 0;
    int ChannelNumber = 0;
    int Range = 0;
};

// The chamber vacuum: the gauge, the state flags the drive model sets, and in
// testing mode a simulated gauge voltage that falls during a pump-down.
class TVacuumSystem : public QObject
{
    Q_OBJECT
public:
    explicit TVacuumSystem(QObject *parent = nullptr);

    int GetVacuum();
    void SimulateGauge();

    bool bPumpDown = false;
    bool bVacuumOK = false;
    bool bBelow175 = false;
    bool bWaitVacuum = false;
    bool bLogVac500 = false;
    bool bLogVac50 = false;
    double PumpDownStart = 0.0;
    double SimulatedInput = 0.0;
    TVacuumGauge Gauge;
};
