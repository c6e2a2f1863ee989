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

    bool Open() override;
    // Closes and opens the port again and initialises the units on it.
    bool Initialize();
    // Whether the units have been initialised since the port was last opened.
    bool Initialized() const { return FInitialized && IsOpen; }
    void ReadDB();

private:
    bool FInitialized = false;
};

extern TSteppingMotors *SteppingMotors;
