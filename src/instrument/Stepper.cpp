#include "instrument/Stepper.h"

#include "core/Datamod.h"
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
    if (!XLMTables || !XLMTables->StepperData)
        return false;
    TXLTable *table = XLMTables->StepperData;
    if (!XLMTables->LocateTableEntry(table, QStringLiteral("StepperType"), ID))
        return WriteDB();
    Offset = table->FieldByName(QStringLiteral("Offset")).AsFloat();
    Slope = table->FieldByName(QStringLiteral("Slope")).AsFloat();
    CalibrationPoint = table->FieldByName(QStringLiteral("CalibrationPoint")).AsFloat();
    Maximum = table->FieldByName(QStringLiteral("Maximum")).AsFloat();
    Minimum = table->FieldByName(QStringLiteral("Minimum")).AsFloat();
    UnitNumber = table->FieldByName(QStringLiteral("UnitNumber")).AsInteger();
    StepSize = table->FieldByName(QStringLiteral("StepSize")).AsInteger();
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
    if (!found && !table->Active())
        table->Open();
    if (found) {
        if (StepSize < 1)
            StepSize = 50;
        table->Edit();
    } else {
        table->Append();
    }
    table->FieldByName(QStringLiteral("Offset")).SetAsFloat(Offset);
    table->FieldByName(QStringLiteral("Slope")).SetAsFloat(Slope);
    table->FieldByName(QStringLiteral("UnitNumber")).SetAsInteger(UnitNumber);
    table->FieldByName(QStringLiteral("CalibrationPoint")).SetAsFloat(CalibrationPoint);
    table->FieldByName(QStringLiteral("StepSize")).SetAsInteger(StepSize);
    table->FieldByName(QStringLiteral("Maximum")).SetAsFloat(Maximum);
    table->FieldByName(QStringLiteral("Minimum")).SetAsFloat(Minimum);
    if (!found)
        table->FieldByName(QStringLiteral("StepperType")).SetAsInteger(ID);
    table->Post();
    table->Close();
    return true;
}
