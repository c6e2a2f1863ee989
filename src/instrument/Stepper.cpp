#include "instrument/Stepper.h"

#include "instrument/bastepper.h"

Stepper::Stepper(QObject *parent) : QObject(parent) {}

double Stepper::ToSteps(double value) const
{
    return (value - Offset) / Slope + CalibrationPoint;
}

double Stepper::ToUnits(int position)
{
    PositionInUnits = (position - CalibrationPoint) * Slope + Offset;
    return PositionInUnits;
}

double Stepper::GetPositionInUnits()
{
    PositionInUnits = (Position - CalibrationPoint) * Slope + Offset;
    return PositionInUnits;
}

double Stepper::CountToMicrometers(int32_t count)
{
    return baStepper::ToMicrometers(count);
}

int32_t Stepper::ToMicrosteps(double micrometres)
{
    return baStepper::ToMicrosteps(micrometres);
}

bool Stepper::ReadDB()
{
    return true;
}

bool Stepper::WriteDB()
{
    return true;
}
