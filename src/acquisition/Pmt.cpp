/*
 * Drives the photomultiplier's control voltage through one D/A channel, asking the interlock
 * before a voltage is set or restored. SetPMTVoltage turns volts into a code kept in Count; Off
 * leaves Count alone, so On can write the same code again. In testing mode the board is not
 * written and Count alone carries the voltage.
 */
#include "acquisition/Pmt.h"

#include "acquisition/Opticalsystems.h"
#include "core/ErrorLog.h"
#include "core/Options.h"
#include "instrument/ADSetting.h"
#include "instrument/Adboard.h"
#include "instrument/Machine.h"
#include "platform/BoardLibrary.h"

#include <algorithm>
#include <cmath>

namespace {
}

TPMT::TPMT(QObject *owner, int board, int inputChannel, int daChannel)
    : QObject(owner), FBoard(board), FDAChannel(daChannel), FInputChannel(inputChannel)
{
    Off();
}

bool TPMT::CheckInterlock(float volts)
{
    // The drive model's optics-vacuum flag: set below 175, cleared above 200.
    const bool vacuum = Machine && Machine->VacuumSystem && Machine->VacuumSystem->bBelow175;
    const bool override = OpticalSystems && OpticalSystems->GetManualOverride();
    // Zero volts fails here even with good vacuum, so a request for 0 ends in Off; the manual
    // override lets any value through.
    if ((vacuum && volts != 0.0f) || override)
        return true;
    Off();
    return false;
}

void TPMT::Write(uint16_t code)
{
    if (FDAChannel >= 0 && ADBoard)
        ADBoard->SetAnalogOut(FBoard, FDAChannel, FRange, code);
}

void TPMT::SetPMTVoltage(float volts)
{
    if (!CheckInterlock(volts))
        return;
    volts = std::clamp(volts, 0.0f, MaxVolts);
    if (TestingMode()) {
        // The small margin keeps a count re-applied as count / 4095 V from losing one.
        Count = static_cast<uint16_t>(std::trunc(double(volts) * 4095.0 + 1e-4));
        return;
    }
    uint16_t code = OffCode;
    if (TBoardLibrary::Current().VoltsToCount(FBoard, FRange, volts, code) != 0) {
        AddError(QStringLiteral("PMT::SetPMTVoltage, Convert voltage to short int."));
        // No code of a failed conversion reaches the high voltage.
        code = OffCode;
    }
    Count = code;
    Write(Count);
}

void TPMT::ApplySetting(const ADSetting &item)
{
    // Voltage is in counts of 1/4095 V: 2048 gives about 0.5 V, while 4095 gives 1 V, which
    // SetPMTVoltage cuts to 0.91 V.
    SetPMTVoltage(static_cast<float>(item.Voltage / 4095.0));
}

void TPMT::On()
{
    if (!CheckInterlock(static_cast<float>(GetVolts())))
        return;
    if (TestingMode()) {
        SetPMTVoltage(static_cast<float>(GetVolts()));
        bOn = true;
        return;
    }
    if (FDAChannel >= 0) {
        Write(Count);
        bOn = true;
    }
}

void TPMT::Off()
{
    if (!TestingMode())
        Write(OffCode);
    bOn = false;
}
