#pragma once
#include <QObject>
#include <QString>
#include <functional>

class TMachine;

// Compares the drive's reported temperature with the requested one and, in
// testing mode, moves a simulated drive temperature toward the request.
class TTemperatureSystem : public QObject
{
    Q_OBJECT
public:
    explicit TTemperatureSystem(TMachine *machine, QObject *parent = nullptr);

    bool UpdateTemperature(const QString &requested);
    bool IsTemperatureOK() const;
    // The run's tolerance test: inside the tolerance, or outside it once the
    // protocol has started (an excursion then is noted, it does not stop the
    // run). Reads the last reading only.
    bool InSpec(bool protocolStarted) const { return protocolStarted || IsTemperatureOK(); }
    void SimulateTemperature(const QString &requested);

    double GetActual() const { return Actual; }
    double GetDifference() const { return Difference; }

    double Tolerance = 0.1; // C; the temperature dialog sets it
    bool bTemperatureOK = false;
    // The simulation's step counter (every third update moves a tenth).
    int StepCounter = 0;

private:
    TMachine *FMachine;
    double Actual = 0.0;
    double Difference = 0.0;
};
