/*
 * Answers the timing code's questions from the live objects of the program: options, database
 * tables, settings, stepper axes and drive model. Each object is tested at the moment of the call,
 * so it may appear or go away while the program runs, and the base class answers while it is
 * absent. The storing methods call the base first and then pass the value on to the live object if
 * there is one.
 */
#include "instrument/MachineTimingEnvironment.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/FlashBox.h"
#include "core/Options.h"
#include "core/Registryfrm.h"
#include "core/SystemNumbers.h"
#include "core/Utility.h"
#include "instrument/Machine.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"

namespace {
// Tables may be used only when the object exists and its database is connected; the order of the
// test keeps a null pointer from being followed.
bool DatabaseReady()
{
    return XLMTables && XLMTables->Connected();
}
}

TTimingOptions TMachineTimingEnvironment::ReadOptions()
{
    if (!Options)
        return TTimingEnvironment::ReadOptions();
    // Built field by field and not from the base's result, so a field added to TTimingOptions has
    // to be copied here too.
    TTimingOptions o;
    o.Testing = Options->Testing;
    o.ADBoard = Options->ADBoard;
    o.CTRBoard = Options->CTRBoard;
    o.HasADBoard = Options->HasADBoard;
    o.HasCTRBoard = Options->HasCTRBoard;
    o.LowChan = Options->LowChan;
    o.HighChan = Options->HighChan;
    o.RTPChan = Options->RTPChan;
    o.FloChan = Options->FloChan;
    o.AbsChan = Options->AbsChan;
    o.RefChan = Options->RefChan;
    o.PointsInTransform = Options->PointsInTransform;
    o.RtpDiscriminator = Options->RtpDiscriminator;
    o.XformDiscriminator = Options->XformDiscriminator;
    o.UseTTLRtp = Options->UseTTLRtp;
    o.UsePlusEdgeRtp = Options->UsePlusEdgeRtp;
    return o;
}

void TMachineTimingEnvironment::StoreBoardScan(bool testing, int adBoard, bool hasAD, int ctrBoard, bool hasCTR)
{
    // Changes the options in memory only; the Testing column in the database is written by
    // StoreTestingRow.
    TTimingEnvironment::StoreBoardScan(testing, adBoard, hasAD, ctrBoard, hasCTR);
    if (!Options)
        return;
    Options->Testing = testing;
    Options->ADBoard = adBoard;
    Options->HasADBoard = hasAD;
    Options->CTRBoard = ctrBoard;
    Options->HasCTRBoard = hasCTR;
}

QString TMachineTimingEnvironment::BoardTypeName(int type)
{
    return Definitions ? Definitions->GetBoardString(type) : TTimingEnvironment::BoardTypeName(type);
}

int TMachineTimingEnvironment::BoardFunction(int type)
{
    if (!DatabaseReady())
        return TTimingEnvironment::BoardFunction(type);
    TXLTable *boards = XLMTables->Boards;
    // The Boards table is shared, so the filter must be lifted again after the read, or later
    // users would see only this board. For type 3 the filter reads "BoardID = 3".
    XLMTables->SetTableFilter(boards, QStringLiteral("BoardID = ") + QString::number(type));
    const int function = boards->FieldByName(DBField::Boards::BoardFunction).AsInteger();
    XLMTables->ClearTableFilter(boards);
    return function;
}

int TMachineTimingEnvironment::FunctionId(const QString &name)
{
    return Definitions ? Definitions->GetFunctionInt(name) : TTimingEnvironment::FunctionId(name);
}

void TMachineTimingEnvironment::StoreTestingRow(bool testing)
{
    TTimingEnvironment::StoreTestingRow(testing);
    if (!DatabaseReady())
        return;
    // This is the options table of the database, not the global Options object used above.
    TXLTable *options = XLMTables->Options;
    if (!options->Open())
        return;
    options->First();
    // Written only when it changes: the start-up writes nothing until the
    // machine database's check has passed.
    if (options->FieldByName(DBField::Options::Testing).AsBoolean() != testing && options->Edit()) {
        // The assignment has to stand between Edit, which opens the row for change, and Post,
        // which stores it.
        options->FieldByName(DBField::Options::Testing).SetAsBoolean(testing);
        options->Post();
    }
    options->Close();
}

bool TMachineTimingEnvironment::ReadIntensityRange(int &range)
{
    // Definitions is needed as well as the database, because the filter is built from ids looked
    // up by name.
    if (!DatabaseReady() || !Definitions)
        return TTimingEnvironment::ReadIntensityRange(range);
    TXLTable *functions = XLMTables->ADFunctions;
    const QString filter = QStringLiteral("System = ") +
                           QString::number(Definitions->GetSystemInt(QStringLiteral("Fluorescence"))) +
                           QStringLiteral(" AND Function = ") +
                           QString::number(Definitions->GetFunctionInt(QStringLiteral("Intensity_Input")));
    // If the filter cannot be set, range keeps the caller's value and the result is false; the
    // filter is cleared in both cases.
    const bool ok = XLMTables->SetTableFilter(functions, filter);
    if (ok)
        range = functions->FieldByName(DBField::ADFunctions::Range).AsInteger();
    XLMTables->ClearTableFilter(functions);
    return ok;
}

double TMachineTimingEnvironment::PositionerRadius(int system)
{
    if (!SteppingMotors)
        return TTimingEnvironment::PositionerRadius(system);
    // Any system other than Absorbance takes the fluorescence positioner. A missing axis falls
    // back to the base's radius.
    Stepper *axis = system == TSystem::Absorbance ? SteppingMotors->AbsPositioner() : SteppingMotors->FloPositioner();
    return axis ? axis->GetPositionInUnits() : TTimingEnvironment::PositionerRadius(system);
}

double TMachineTimingEnvironment::GetSimDataOffset()
{
    return FSettings ? FSettings->ReadNumber(Setting::SimDataOffset) : TTimingEnvironment::GetSimDataOffset();
}

void TMachineTimingEnvironment::SetSimDataOffset(double offset)
{
    // The base gets the value even when a settings store exists, so it has the latest one set here
    // to fall back on if the store goes away.
    TTimingEnvironment::SetSimDataOffset(offset);
    if (FSettings)
        FSettings->WriteNumber(Setting::SimDataOffset, offset);
}

bool TMachineTimingEnvironment::GetUseFullSimulation()
{
    return FSettings ? FSettings->ReadFlag(Setting::UseFullSimulation) : TTimingEnvironment::GetUseFullSimulation();
}

void TMachineTimingEnvironment::SetUseFullSimulation(bool full)
{
    TTimingEnvironment::SetUseFullSimulation(full);
    if (FSettings)
        FSettings->WriteFlag(Setting::UseFullSimulation, full);
}

// The leading :: picks the global function; without it the method would call itself without end.
void TMachineTimingEnvironment::AddError(const QString &text)
{
    ::AddError(text);
}

int TMachineTimingEnvironment::DriveActualRpm()
{
    return Machine ? Machine->GetActualSpeed() : TTimingEnvironment::DriveActualRpm();
}

void TMachineTimingEnvironment::SetDriveActualRpm(int rpm)
{
    // The base call must come first: the speed passed on below is ActualRpm, not the argument.
    TTimingEnvironment::SetDriveActualRpm(rpm);
    if (Machine)
        Machine->Actual->SetSpeed(QString::number(ActualRpm));
}

bool TMachineTimingEnvironment::RotorSpinning()
{
    return Machine ? Machine->bRotorSpinning : TTimingEnvironment::RotorSpinning();
}

void TMachineTimingEnvironment::SetRotorSpinning(bool spinning)
{
    TTimingEnvironment::SetRotorSpinning(spinning);
    if (Machine)
        Machine->bRotorSpinning = spinning;
}

void TMachineTimingEnvironment::SetRunStartNow()
{
    TTimingEnvironment::SetRunStartNow();
    // Moves the drive's request time to the present as well, on the clock of Utility::GetSeconds.
    if (Machine)
        Machine->SpeedRequestTime = Utility::GetSeconds();
}

void TMachineTimingEnvironment::SetSettings(TRegFrm *store)
{
    // Held through a QPointer, which does not own the store and turns null when it is destroyed;
    // the simulator settings then come from the base again.
    FSettings = store;
}

void TMachineTimingEnvironment::SetNoticeBox(TFlashBox *box)
{
    FNoticeBox = box;
}

void TMachineTimingEnvironment::Notice(const QString &caption, const QString &text)
{
    // A notice goes to one place only, the box or the base, unlike the stored values above, which
    // go to both.
    if (FNoticeBox)
        FNoticeBox->Notify(caption, text);
    else
        TTimingEnvironment::Notice(caption, text);
}
