/*
 * Converts an axis position between micrometres and physical units by a straight line, and loads
 * or saves the constants of that line in table StepperData. The row is found by ID, so the ID must
 * be set before ReadDB or WriteDB is called. Both leave the table closed when they have worked on
 * a row.
 */
#include "instrument/Stepper.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "instrument/bastepper.h"

Stepper::Stepper(QObject *parent) : QObject(parent) {}

// Inverse of ToUnits, so Slope must not be zero. With Offset 5.85, Slope 0.0001 and
// CalibrationPoint 10000, the value 6.05 gives 0.2 / 0.0001 + 10000 = 12000.
double Stepper::ToSteps(double value) const
{
    return (value - Offset) / Slope + CalibrationPoint;
}

// Also overwrites the stored PositionInUnits, though Position itself stays as it was.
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
    if (!XLMTables || !XLMTables->StepperData)
        return false;
    TXLTable *table = XLMTables->StepperData;
    // An axis without a row gets one, filled with the values the object holds now.
    if (!XLMTables->LocateTableEntry(table, QStringLiteral("StepperType"), ID))
        return WriteDB();
    Offset = table->FieldByName(DBField::StepperData::Offset).AsFloat();
    Slope = table->FieldByName(DBField::StepperData::Slope).AsFloat();
    CalibrationPoint = table->FieldByName(DBField::StepperData::CalibrationPoint).AsFloat();
    Maximum = table->FieldByName(DBField::StepperData::Maximum).AsFloat();
    Minimum = table->FieldByName(DBField::StepperData::Minimum).AsFloat();
    UnitNumber = table->FieldByName(DBField::StepperData::UnitNumber).AsInteger();
    StepSize = table->FieldByName(DBField::StepperData::StepSize).AsInteger();
    // A step size below 1 would not move the axis, so 50 takes its place.
    if (StepSize < 1)
        StepSize = 50;
    table->Close();
    return true;
}

bool Stepper::WriteDB()
{
    if (!XLMTables || !XLMTables->StepperData)
        return false;
    TXLTable *table = XLMTables->StepperData;
    const bool found = XLMTables->LocateTableEntry(table, QStringLiteral("StepperType"), ID);
    // Append needs an open table, and a failed search may have left it closed.
    if (!found && !table->Active())
        table->Open();
    if (found) {
        if (StepSize < 1)
            StepSize = 50;
        table->Edit();
    } else {
        table->Append();
    }
    table->FieldByName(DBField::StepperData::Offset).SetAsFloat(Offset);
    table->FieldByName(DBField::StepperData::Slope).SetAsFloat(Slope);
    table->FieldByName(DBField::StepperData::UnitNumber).SetAsInteger(UnitNumber);
    table->FieldByName(DBField::StepperData::CalibrationPoint).SetAsFloat(CalibrationPoint);
    table->FieldByName(DBField::StepperData::StepSize).SetAsInteger(StepSize);
    table->FieldByName(DBField::StepperData::Maximum).SetAsFloat(Maximum);
    table->FieldByName(DBField::StepperData::Minimum).SetAsFloat(Minimum);
    // The key is written for a new row only; an existing row was found by it.
    if (!found)
        table->FieldByName(DBField::StepperData::StepperType).SetAsInteger(ID);
    table->Post();
    table->Close();
    return true;
}
