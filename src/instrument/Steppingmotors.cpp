/*
 * Sets up the named axes on top of baStepper, which supplies the port and the list Units. The
 * constructor creates an axis per name and loads its calibration; Initialize then opens the port
 * and prepares the units. FInitialized is true only after that whole sequence.
 */
#include "instrument/Steppingmotors.h"

#include "instrument/Stepper.h"

TSteppingMotors *SteppingMotors = nullptr;

TSteppingMotors::TSteppingMotors(QObject *parent, TRegFrm *settings) : baStepper(parent, settings)
{
    for (const QString &name : AxisNames) {
        auto *axis = new Stepper();
        // The ID must come first, as ReadDB finds the row by it.
        axis->SetID(SystemNumber(name));
        axis->ReadDB();
        Units.append(axis);
    }
}

TSteppingMotors::~TSteppingMotors()
{
    // Clears the global only if it points here, so destroying a second instance leaves the current
    // one registered.
    if (SteppingMotors == this)
        SteppingMotors = nullptr;
}

// These accessors search by name at each call and keep no pointer of their own.
Stepper *TSteppingMotors::FloPositioner() const { return FindUnitByName(QStringLiteral("FloPositioner")); }
Stepper *TSteppingMotors::FloFocus() const { return FindUnitByName(QStringLiteral("FloFocus")); }
Stepper *TSteppingMotors::AbsPositioner() const { return FindUnitByName(QStringLiteral("AbsPositioner")); }
Stepper *TSteppingMotors::AbsWavelength() const { return FindUnitByName(QStringLiteral("AbsWavelength")); }
Stepper *TSteppingMotors::RayleighPositioner() const { return FindUnitByName(QStringLiteral("RayleighPositioner")); }
Stepper *TSteppingMotors::SchlierenBar() const { return FindUnitByName(QStringLiteral("SchlierenBar")); }

bool TSteppingMotors::Open()
{
    // An open port alone does not count as initialized; Initialize sets the flag after its units
    // are ready.
    FInitialized = false;
    return baStepper::Open();
}

bool TSteppingMotors::Initialize()
{
    FInitialized = false;
    // Starts from a closed port, so it can be called again to restart the units.
    if (IsOpen)
        Close();
    if (!Open())
        return false;
    InitializeUnits();
    FInitialized = true;
    return true;
}

void TSteppingMotors::ReadDB()
{
    for (Stepper *axis : std::as_const(Units))
        axis->ReadDB();
}
