#pragma once
#include "DriveEmulator.h"
#include "PtyLink.h"
#include "StepperEmulator.h"

#include <QObject>

// The drive and the stepper controller, each on a pseudo-terminal of its own.
class TInstrumentEmulator : public QObject
{
    Q_OBJECT
public:
    explicit TInstrumentEmulator(int stepperUnits = 2, QObject *parent = nullptr);

    bool Create();
    QString ErrorText() const;
    // Applies one control line ("drive fault split on", "drive send E07",
    // "stepper fault stray off", ...); false when it is not understood.
    bool Control(const QString &line);

    TPtyLink DrivePty;
    TPtyLink StepperPty;
    TDriveEmulator Drive;
    TStepperEmulator Steppers;
};
