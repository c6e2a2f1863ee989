#pragma once
#include "instrument/bastepper.h"

// The stepper controller with its six named axes.
class TSteppingMotors : public baStepper
{
    Q_OBJECT
public:
    explicit TSteppingMotors(QObject *parent = nullptr);
    ~TSteppingMotors() override;

    Stepper *FloPositioner() const;
    Stepper *FloFocus() const;
    Stepper *AbsPositioner() const;
    Stepper *AbsWavelength() const;
    Stepper *RayleighPositioner() const;
    Stepper *SchlierenBar() const;

    bool Initialize();
    void ReadDB();
};

extern TSteppingMotors *SteppingMotors;
