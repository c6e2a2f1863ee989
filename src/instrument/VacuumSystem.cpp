/*
 * Turns the voltage of a vacuum gauge into a whole pressure number, with -1 for no usable reading.
 * ReadDB loads the conversion parameters and the board channel, ReadVacuum fetches the voltage,
 * and ConvertToPressure applies the formula. In testing mode the board is not asked: SimulateGauge
 * must set the voltage first, as GetVacuum does.
 */
#include "instrument/VacuumSystem.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/Options.h"
#include "instrument/Adboard.h"

#include <cmath>

bool TVacuumGauge::ReadDB()
{
    TXLTable *gauge = XLMTables ? XLMTables->VacuumGauge : nullptr;
    bool read = false;
    if (gauge && gauge->Open()) {
        gauge->First();
        if (!gauge->IsEmpty()) {
            VacParam1 = gauge->FieldByName(DBField::VacuumGauge::VacParam1).AsFloat();
            VacParam2 = gauge->FieldByName(DBField::VacuumGauge::VacParam2).AsFloat();
            VacParam3 = gauge->FieldByName(DBField::VacuumGauge::VacParam3).AsFloat();
            VacParam4 = gauge->FieldByName(DBField::VacuumGauge::VacParam4).AsFloat();
            read = true;
        }
    }
    if (gauge)
        gauge->Close();
    // The parameters keep their earlier values when no row could be read.
    if (!read)
        AddError(QStringLiteral("VaccuumGauge::ReadDB, reading VacParams"));

    TXLTable *ad = XLMTables ? XLMTables->ADFunctions : nullptr;
    read = false;
    if (ad && Definitions) {
        const QString filter = QStringLiteral("System = ") + QString::number(Definitions->GetSystemInt(QStringLiteral("Vacuum")))
                             + QStringLiteral(" AND Function = ")
                             + QString::number(Definitions->GetFunctionInt(QStringLiteral("Get_Data")));
        if (XLMTables->SetTableFilter(ad, filter) && !ad->IsEmpty()) {
            BoardNumber = ad->FieldByName(DBField::ADFunctions::BoardNumber).AsInteger();
            ChannelNumber = ad->FieldByName(DBField::ADFunctions::ChannelNumber).AsInteger();
            Range = ad->FieldByName(DBField::ADFunctions::Range).AsInteger();
            read = true;
        }
        // The table is shared through XLMTables, so the filter must not outlast this lookup.
        XLMTables->ClearTableFilter(ad);
    }
    if (!read)
        AddError(QStringLiteral("VaccuumGauge::ReadDB, reading ADSettings"));
    return true;
}

int TVacuumGauge::ReadVacuum()
{
    double mV = 0.0;
    // Volts is passed through in millivolts, so the simulated voltage meets the same checks as a
    // measured one.
    if (TestingMode())
        mV = 1000.0 * Volts;
    else if (ADBoard)
        mV = ADBoard->GetAnalogInMillivolts(BoardNumber, ChannelNumber, Range);
    Volts = mV * 0.001;
    if (Volts < 1.5) {
        Volts = 0.0;
        return -1;
    }
    return ConvertToPressure(Volts);
}

int TVacuumGauge::ConvertToPressure(double volts) const
{
    // A power of a negative base can be NaN, so voltages at or below VacParam2 end here; the
    // negated test catches NaN as well.
    const double x = volts - VacParam2;
    if (!(x > 0))
        return -1;
    double p = VacParam1 * std::pow(x, VacParam3) - VacParam4;
    if (std::isnan(p))
        return -1;
    if (p < 0)
        p = 0;
    // 1001 stands for everything above 1000, which also keeps the cast to int within range.
    if (p > 1000)
        p = 1001;
    return static_cast<int>(p);
}

TVacuumSystem::TVacuumSystem(QObject *parent) : QObject(parent)
{
    Gauge.ReadDB();
}

int TVacuumSystem::GetVacuum()
{
    if (TestingMode())
        SimulateGauge();
    return Gauge.ReadVacuum();
}

void TVacuumSystem::SimulateGauge()
{
    // The voltage falls in a line as the input rises: 45.5 gives 4.6 - 34.5 * 3 / 69 = 3.1, and 80
    // gives 1.6.
    const double x = SimulatedInput;
    double volts;
    if (x > 80)
        volts = 1.6;
    else if (x < 12)
        volts = 4.6;
    else
        volts = std::max(1.6, 4.6 - (x - 11) * 3 / 69);
    Gauge.Volts = volts;
}
