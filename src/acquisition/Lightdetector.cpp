/*
 * Builds the photomultiplier and gain amplifier objects of one optical system from the hardware
 * map. The constructor looks up the system's rows in the D/A, A/D and digital I/O function tables,
 * one table after the other, and passes the boards, channels and bits found to TPMT and TPGA.
 * ApplySettings later hands one setting to both.
 */
#include "acquisition/Lightdetector.h"

#include "acquisition/Pga.h"
#include "acquisition/Pmt.h"
#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/XLStatusBar.h"
#include "instrument/ADSetting.h"

namespace {
int FunctionNumber(const char *name)
{
    // Without Definitions the number is -1, which goes into the filter like any other function
    // number.
    return Definitions ? Definitions->GetFunctionInt(QLatin1String(name)) : -1;
}

// Opens the table on the system's row for one function; false when the map has no such row.
bool FindMapRow(TXLTable *table, int system, const char *function)
{
    if (!XLMTables || !table)
        return false;
    const QString filter = QStringLiteral("System = ") + QString::number(system) + QStringLiteral(" AND Function = ") +
                           QString::number(FunctionNumber(function));
    return XLMTables->SetTableFilter(table, filter) && !table->IsEmpty();
}

// The tables belong to XLMTables, not to the detector, so a filter left on would hide the other
// rows from the table's next user.
void Clear(TXLTable *table)
{
    if (XLMTables && table)
        XLMTables->ClearTableFilter(table);
}
}

// A function missing from the hardware map drives nothing: the D/A channel
// becomes -1 and the amplifier gets no bits, rather than whatever board 0,
// channel 0 or bit 0 would be.
TLightDetector::TLightDetector(QObject *owner, int system, TXLStatusBar *status) : QObject(owner), System(system)
{
    if (status)
        status->SetText(QStringLiteral("Setting up ") +
                             (Definitions ? Definitions->GetSystemString(system) : QString()) +
                             QStringLiteral(" detector."));

    TXLTable *da = XLMTables ? XLMTables->DAFunctions : nullptr;
    int daBoard = 0, daChannel = -1;
    if (FindMapRow(da, system, "PMT_HV")) {
        daBoard = da->FieldByName(DBField::DAFunctions::Board).AsInteger();
        daChannel = da->FieldByName(DBField::DAFunctions::Channel).AsInteger();
    }
    // Cleared whether or not a row was found, as the search may have set its filter and still come
    // up empty.
    Clear(da);

    TXLTable *ad = XLMTables ? XLMTables->ADFunctions : nullptr;
    int inputChannel = -1;
    if (FindMapRow(ad, system, "Intensity_Input"))
        inputChannel = ad->FieldByName(DBField::ADFunctions::ChannelNumber).AsInteger();
    Clear(ad);

    PMT = new TPMT(this, daBoard, inputChannel, daChannel);

    TXLTable *dio = XLMTables ? XLMTables->DIOFunctions : nullptr;
    int board = -1, port = 0, lowBit = 0, highBit = 0;
    bool lowDefault = false, highDefault = false;
    // True only when both gain bits have a row. With AGC_LSB on board 1 and no AGC_MSB row, the
    // amplifier gets board -1, not 1.
    bool mapped = false;
    if (FindMapRow(dio, system, "AGC_LSB")) {
        board = dio->FieldByName(DBField::DIOFunctions::Board).AsInteger();
        port = dio->FieldByName(DBField::DIOFunctions::Port).AsInteger();
        lowBit = dio->FieldByName(DBField::DIOFunctions::Bit).AsInteger();
        lowDefault = dio->FieldByName(DBField::DIOFunctions::DefaultValue).AsBoolean();
        mapped = true;
    }
    // Only the bit and its default are read here; board and port stay those of the AGC_LSB row, so
    // both bits must share one port.
    if (FindMapRow(dio, system, "AGC_MSB")) {
        highBit = dio->FieldByName(DBField::DIOFunctions::Bit).AsInteger();
        highDefault = dio->FieldByName(DBField::DIOFunctions::DefaultValue).AsBoolean();
    } else {
        mapped = false;
    }
    Clear(dio);

    PGA = new TPGA(this, mapped ? board : -1, port, lowBit, highBit);
    // The amplifier starts from the map's default bits; both are false for rows that were not
    // found.
    PGA->SetBitValues(lowDefault, highDefault);
}

void TLightDetector::ApplySettings(const ADSetting &item)
{
    PMT->ApplySetting(item);
    PGA->ApplySetting(item);
}
