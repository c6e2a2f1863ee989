#pragma once
#include "instrument/bastepper.h"

// The stepper controller with its six named axes.
class TSteppingMotors : public baStepper
{
    Q_OBJECT
public:
    // The link's write delays are kept in the settings store handed (the program's), or in the file.
    explicit TSteppingMotors(QObject *parent = nullptr, TRegFrm *settings = nullptr);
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
