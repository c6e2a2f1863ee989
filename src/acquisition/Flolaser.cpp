/*
 * Switches a laser through digital output bits and watches it through digital and analog inputs,
 * or simulates it while TestingMode() holds. A caller passes a running clock to UpdateStatus,
 * which checks the interlocks, reads the inputs, and then switches the laser on or off or adds up
 * its times. bOn, OnTime and StatusText carry the state from call to call, and the simulated
 * readings are worked out from OnTime. ReadDB runs at the end of construction, so the board and
 * bit numbers of the hardware map are in place before the first switching.
 */
#include "acquisition/Flolaser.h"

#include "acquisition/Opticalsystems.h"
#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/Options.h"
#include "core/SystemNumbers.h"
#include "core/XLStatusBar.h"
#include "instrument/Adboard.h"
#include "instrument/Machine.h"

#include <QRandomGenerator>
#include <cmath>

namespace {
// Without Definitions the result is -1, which goes into the table filter as it stands.
int SystemNumber(const char *name)
{
    return Definitions ? Definitions->GetSystemInt(QLatin1String(name)) : -1;
}

int FunctionNumber(const char *name)
{
    return Definitions ? Definitions->GetFunctionInt(QLatin1String(name)) : -1;
}

// System 12 and function 3 give "System = 12 AND Function = 3".
QString Filter(int system, int function)
{
    return QStringLiteral("System = ") + QString::number(system) + QStringLiteral(" AND Function = ") +
           QString::number(function);
}

const QString StatusNoVacuum = QStringLiteral("Fluorescence Laser OFF - Waiting On Vacuum");
const QString StatusStopped = QStringLiteral("Fluorescence Laser OFF - Machine stopped");
const QString StatusIdle = QStringLiteral("Fluorescence Laser OFF - Laser Shutdown Machine Idle");
const QString StatusEnabled = QStringLiteral("Fluorescence Laser Power Enabled");
const QString StatusStable = QStringLiteral("Fluorescence Laser On - Light Level Stable");
}

// Board 1 and port -1 are the fallbacks without options or definitions. ReadDB then replaces Board
// and Port if the map has a "Present" row, while AuxPort keeps the value given here.
TFloLaser::TFloLaser(QObject *owner, TXLStatusBar *status)
    : TLightSource(owner, TSystem::Fluorescence), Board(Options ? Options->CTRBoard : 1),
      Port(Definitions ? Definitions->GetPortInt(QStringLiteral("FIRSTPORTA")) : -1),
      AuxPort(Definitions ? Definitions->GetPortInt(QStringLiteral("AUXPORT")) : -1)
{
    const QString name = Definitions ? Definitions->GetSystemString(System) : QString();
    if (status) {
        status->SetText(QStringLiteral("Setting up ") + name + QStringLiteral(" lightsource."));
        status->SetText(QStringLiteral("Setting up ") + name + QStringLiteral(" source."));
    }
    ReadDB();
}

// Clears the output bit before the object goes, then stores the run time. The qualified call names
// the version that runs in any case, since a destructor never reaches a derived class's override.
TFloLaser::~TFloLaser()
{
    TFloLaser::TurnOff();
    WriteRunTime();
}

// The state changes with or without a board, so the simulation follows the same path as the real
// laser. ErrorInput stays clear until the next ReadStatusInputs.
void TFloLaser::TurnOn()
{
    if (!TestingMode() && ADBoard)
        ADBoard->SetBit(Board, Port, OnOffBit, 1);
    ErrorInput = false;
    bOn = true;
    OnTime = 0.0;
    ResetIdleTime();
}

// Setting OnTime to 0 also returns the simulated lock, temperature and power to their cold values.
void TFloLaser::TurnOff()
{
    if (TestingMode()) {
        LockedInput = false;
        ErrorInput = false;
    } else if (ADBoard) {
        ADBoard->SetBit(Board, Port, OnOffBit, 0);
    }
    bOn = false;
    bLightStable = false;
    OnTime = 0.0;
}

void TFloLaser::ResetControlBit()
{
    if (!TestingMode() && ADBoard)
        ADBoard->SetBit(Board, AuxPort, 7, 0);
}

void TFloLaser::ReadStatusInputs()
{
    if (!TestingMode()) {
        if (ADBoard) {
            LockedInput = ADBoard->GetBit(Board, Port, LockedBit) == 0; // active low
            ErrorInput = ADBoard->GetBit(Board, Port, ErrorBit) != 0;
        }
    } else {
        // The simulated lock comes at 60 seconds of on time, the point where the simulated
        // temperature and power level off too.
        LockedInput = OnTime >= 60.0;
        ErrorInput = false;
    }
    if (ErrorInput && bOn) {
        // Every error switches the laser off; the error log gets the first of the run.
        bLightStable = false;
        bOn = false;
        TurnOff();
        const double t = GetTemperature();
        StatusText = QStringLiteral("Fluorescence Laser Error. Temperature: ") + QString::number(t, 'f', 1) +
                     QStringLiteral("C. Turning Off");
        // The flag limits the log to one entry; a later error still switches the laser off and
        // renews StatusText.
        if (!bTemperatureError)
            AddError(StatusText);
        bTemperatureError = true;
    }
    // A laser just switched off for an error is not stable, whatever its lock line says.
    if (LockedInput && bOn) {
        bLightStable = true;
        StatusText = StatusStable;
    }
}

// Returns true if the laser is on when the call ends. The first interlock that fails, vacuum
// before machine, sets the status text and ends the call before the inputs are read; manual
// override skips both.
bool TFloLaser::UpdateStatus(double clock)
{
    const bool override = OpticalSystems && OpticalSystems->GetManualOverride();
    if (!override && !(Machine && Machine->VacuumSystem && Machine->VacuumSystem->bBelow175)) {
        if (bOn)
            TurnOff();
        StatusText = StatusNoVacuum;
        return false;
    }
    if (!override && !(Machine && Machine->bMachineStarted)) {
        if (bOn)
            TurnOff();
        StatusText = StatusStopped;
        return false;
    }
    // This has to come before the test of bOn: an error found here clears bOn, and the branch
    // below then keeps the laser off within the same call.
    ReadStatusInputs();
    if (!bOn) {
        if (bIdle) {
            StatusText = StatusIdle;
            return false;
        }
        // A laser that reports an error is not switched on again until the error clears.
        if (ErrorInput)
            return false;
        StatusText = StatusEnabled;
        // Starting the interval at the switch-on keeps the time spent off out of the first dt.
        LastUpdate = clock;
        TurnOn();
        return true;
    }
    // Calls at 100 and 101 seconds give dt = 1, which is added to the on, idle and run times
    // alike.
    const double dt = clock - LastUpdate;
    OnTime += dt;
    IdleTime += dt;
    RunTime += dt;
    LastUpdate = clock;
    // Under manual override the laser is marked idle but stays lit.
    if (IdleTime >= MaxIdleTime) {
        bIdle = true;
        if (!override) {
            TurnOff();
            StatusText = StatusIdle;
            return false;
        }
    }
    return true;
}

double TFloLaser::RandomOffset()
{
    // Draws 0 to 4 give -0.4 and 5 to 9 give 0.3, so each comes up half the time.
    return QRandomGenerator::global()->bounded(10) < 5 ? -0.4 : 0.3;
}

double TFloLaser::GetTemperature()
{
    if (TestingMode()) {
        const double offset = RandomOffset();
        // At OnTime 30 this is 2.5 + 25 = 27.5 plus the offset, so 27.1 or 27.8; from 60 on it is
        // a steady 30.1.
        LastTemperature = OnTime < 60.0 ? OnTime / 60.0 * 5.0 + 25.0 + offset : 30.1;
        return LastTemperature;
    }
    if (!ADBoard)
        return LastTemperature;
    // 100 degrees over 4096 mV.
    double t = ADBoard->GetAnalogInMillivolts(Board, TemperatureChannel, ADRange) * 0.024414063;
    // A jump of 1 degree or more, about 41 mV, is measured once more, and the second reading is
    // accepted whatever it says. LastTemperature starts at 0, so the first reading is normally
    // taken twice.
    if (std::fabs(t - LastTemperature) >= 1.0)
        t = ADBoard->GetAnalogInMillivolts(Board, TemperatureChannel, ADRange) * 0.024414063;
    LastTemperature = t;
    return t;
}

double TFloLaser::GetPower()
{
    if (TestingMode()) {
        const double offset = RandomOffset();
        // The lowest value is 0.5 - 0.4 = 0.1, so the simulated power stays above zero.
        return OnTime < 60.0 ? OnTime / 60.0 * 10.0 + 0.5 + offset : 10.2;
    }
    if (!ADBoard)
        return 0.0;
    // 1020 mV reads as 10.2.
    return ADBoard->GetAnalogInMillivolts(Board, PowerChannel, ADRange) * 0.01;
}

void TFloLaser::ReadDB()
{
    if (!XLMTables)
        return;
    // Each block keeps its defaults when it fails or when the map lacks its row.
    {
        TXLTable *dio = XLMTables->DIOFunctions;
        const int system = SystemNumber("FloLaser");
        bool ok = dio != nullptr;
        struct TRow {
            const char *Function;
            int *Bit;
            bool *Default;
        };
        // "Present" has no bit to fill and supplies the board and port instead; "Locked" and
        // "Error" also load the starting value of their input.
        const TRow rows[] = {{"Present", nullptr, nullptr},
                             {"Locked", &LockedBit, &LockedInput},
                             {"Error", &ErrorBit, &ErrorInput},
                             {"On_Off", &OnOffBit, nullptr}};
        for (const TRow &row : rows) {
            // A failed filter ends the loop, whereas an empty result only leaves that row's
            // defaults in place.
            if (!ok)
                break;
            ok = XLMTables->SetTableFilter(dio, Filter(system, FunctionNumber(row.Function)));
            if (ok && !dio->IsEmpty()) {
                if (!row.Bit) {
                    Board = dio->FieldByName(DBField::DIOFunctions::Board).AsInteger();
                    Port = dio->FieldByName(DBField::DIOFunctions::Port).AsInteger();
                } else {
                    *row.Bit = dio->FieldByName(DBField::DIOFunctions::Bit).AsInteger();
                    if (row.Default)
                        *row.Default = dio->FieldByName(DBField::DIOFunctions::DefaultValue).AsBoolean();
                }
            }
        }
        // The filter is lifted after a failure too, so it does not stay on the table for the next
        // reader.
        if (dio)
            XLMTables->ClearTableFilter(dio);
        if (!ok)
            AddError(QStringLiteral("FloLaser::ReadDB() DIO settings for the FloLaser system."));
    }
    {
        TXLTable *ad = XLMTables->ADFunctions;
        bool ok = ad && XLMTables->SetTableFilter(ad, Filter(SystemNumber("LaserTemperature"), FunctionNumber("Get_Data")));
        if (ok && !ad->IsEmpty()) {
            TemperatureChannel = ad->FieldByName(DBField::ADFunctions::ChannelNumber).AsInteger();
            // The same range serves GetPower, whose channel keeps its built-in number.
            ADRange = ad->FieldByName(DBField::ADFunctions::Range).AsInteger();
        }
        if (ad)
            XLMTables->ClearTableFilter(ad);
        if (!ok)
            AddError(QStringLiteral("FloLaser::ReadDB() A/D settings for the LaserTemperature system."));
    }
    {
        TXLTable *ls = XLMTables->LightSources;
        bool ok = ls && XLMTables->SetTableFilter(ls, QStringLiteral("System = ") +
                                                          QString::number(SystemNumber("Fluorescence")));
        if (ok && !ls->IsEmpty()) {
            SourceDescription = ls->FieldByName(DBField::LightSources::SourceDescription).AsString();
            // UpdateStatus goes on adding to this stored total.
            RunTime = ls->FieldByName(DBField::LightSources::RunTime).AsFloat();
            MaxIdleTime = ls->FieldByName(DBField::LightSources::MaxIdleTime).AsFloat();
            WarmupTime = ls->FieldByName(DBField::LightSources::WarmupTime).AsFloat();
            CriticalTemperature = ls->FieldByName(DBField::LightSources::CriticalTemperature).AsFloat();
            RestartTemperature = ls->FieldByName(DBField::LightSources::RestartTemperature).AsFloat();
        }
        if (ls)
            XLMTables->ClearTableFilter(ls);
        if (!ok)
            AddError(QStringLiteral("FloLaser::ReadDB() light source settings for the Fluorescence system."));
    }
}
