#pragma once
#include <QObject>

// The magnet-angle engine, as far as the rotor set-up needs it: the offset
// and search centre of the hole that holds the calibration cell, and the
// flags of the last determination. The determination itself comes with the
// optical acquisition.
class TMagnetAngle : public QObject
{
    Q_OBJECT
public:
    explicit TMagnetAngle(QObject *owner = nullptr);
    ~TMagnetAngle() override;

    // Stores the calibration hole's offset in the current rotor set-up.
    void SetCalibrationOffset();
    // The search centre from the calibration hole; other hole counts leave it.
    void SetSearchCenter();
    double GetSearchCenter() const { return SearchCenter; }

    // The last hole of the current set-up whose cell is "Calibration"; -1 when none.
    static int CalibrationHole();

    bool Done = false;   // a determination ended, whether or not it succeeded
    bool Failed = false; // the last determination failed

private:
    double SearchCenter = 0.0;
};

extern TMagnetAngle *MagnetAngle;
