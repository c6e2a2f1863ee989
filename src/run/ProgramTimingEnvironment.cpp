#include "run/ProgramTimingEnvironment.h"

#include "acquisition/Opticalsystems.h"
#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/FlashBox.h"
#include "core/Options.h"
#include "core/Registryfrm.h"
#include "core/SystemNumbers.h"
#include "core/Utility.h"
#include "instrument/ADSetting.h"
#include "instrument/Machine.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "setup/Averaging.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Rotordata.h"
#include "setup/Samples.h"

namespace {
bool DatabaseReady()
{
    return XLMTables && XLMTables->Connected();
}
}

TTimingOptions TProgramTimingEnvironment::ReadOptions()
{
    if (!Options)
        return TTimingEnvironment::ReadOptions();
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

void TProgramTimingEnvironment::StoreBoardScan(bool testing, int adBoard, bool hasAD, int ctrBoard, bool hasCTR)
{
    TTimingEnvironment::StoreBoardScan(testing, adBoard, hasAD, ctrBoard, hasCTR);
    if (!Options)
        return;
    Options->Testing = testing;
    Options->ADBoard = adBoard;
    Options->HasADBoard = hasAD;
    Options->CTRBoard = ctrBoard;
    Options->HasCTRBoard = hasCTR;
}

QString TProgramTimingEnvironment::BoardTypeName(int type)
{
    return Definitions ? Definitions->GetBoardString(type) : TTimingEnvironment::BoardTypeName(type);
}

int TProgramTimingEnvironment::BoardFunction(int type)
{
    if (!DatabaseReady())
        return TTimingEnvironment::BoardFunction(type);
    TXLTable *boards = XLMTables->Boards;
    XLMTables->SetTableFilter(boards, QStringLiteral("BoardID = ") + QString::number(type));
    const int function = boards->FieldByName(DBField::Boards::BoardFunction).AsInteger();
    XLMTables->ClearTableFilter(boards);
    return function;
}

int TProgramTimingEnvironment::FunctionId(const QString &name)
{
    return Definitions ? Definitions->GetFunctionInt(name) : TTimingEnvironment::FunctionId(name);
}

void TProgramTimingEnvironment::StoreTestingRow(bool testing)
{
    TTimingEnvironment::StoreTestingRow(testing);
    if (!DatabaseReady())
        return;
    TXLTable *options = XLMTables->Options;
    if (!options->Open())
        return;
    options->First();
    if (options->Edit()) {
        options->FieldByName(DBField::Options::Testing).SetAsBoolean(testing);
        options->Post();
    }
    options->Close();
}

bool TProgramTimingEnvironment::ReadIntensityRange(int &range)
{
    if (!DatabaseReady() || !Definitions)
        return TTimingEnvironment::ReadIntensityRange(range);
    TXLTable *functions = XLMTables->ADFunctions;
    const QString filter = QStringLiteral("System = ") +
                           QString::number(Definitions->GetSystemInt(QStringLiteral("Fluorescence"))) +
                           QStringLiteral(" AND Function = ") +
                           QString::number(Definitions->GetFunctionInt(QStringLiteral("Intensity_Input")));
    const bool ok = XLMTables->SetTableFilter(functions, filter);
    if (ok)
        range = functions->FieldByName(DBField::ADFunctions::Range).AsInteger();
    XLMTables->ClearTableFilter(functions);
    return ok;
}

double TProgramTimingEnvironment::PositionerRadius(int system)
{
    if (!SteppingMotors)
        return TTimingEnvironment::PositionerRadius(system);
    Stepper *axis = system == TSystem::Absorbance ? SteppingMotors->AbsPositioner() : SteppingMotors->FloPositioner();
    return axis ? axis->GetPositionInUnits() : TTimingEnvironment::PositionerRadius(system);
}

double TProgramTimingEnvironment::GetSimDataOffset()
{
    return RegFrm ? RegFrm->GetSimDataOffset() : TTimingEnvironment::GetSimDataOffset();
}

void TProgramTimingEnvironment::SetSimDataOffset(double offset)
{
    TTimingEnvironment::SetSimDataOffset(offset);
    if (RegFrm)
        RegFrm->SetSimDataOffset(offset);
}

bool TProgramTimingEnvironment::GetUseFullSimulation()
{
    return RegFrm ? RegFrm->GetUseFullSimulation() : TTimingEnvironment::GetUseFullSimulation();
}

void TProgramTimingEnvironment::SetUseFullSimulation(bool full)
{
    TTimingEnvironment::SetUseFullSimulation(full);
    if (RegFrm)
        RegFrm->SetUseFullSimulation(full);
}

void TProgramTimingEnvironment::AddError(const QString &text)
{
    if (ErrorLog)
        ErrorLog->AddError(text);
}

int TProgramTimingEnvironment::Averages()
{
    return Averaging ? Averaging->NumberOfRevolutions : TTimingEnvironment::Averages();
}

int TProgramTimingEnvironment::DriveActualRpm()
{
    return Machine ? Machine->GetActualSpeed() : TTimingEnvironment::DriveActualRpm();
}

void TProgramTimingEnvironment::SetDriveActualRpm(int rpm)
{
    TTimingEnvironment::SetDriveActualRpm(rpm);
    if (Machine)
        Machine->Actual->SetSpeed(QString::number(ActualRpm));
}

bool TProgramTimingEnvironment::RotorSpinning()
{
    return Machine ? Machine->bRotorSpinning : TTimingEnvironment::RotorSpinning();
}

void TProgramTimingEnvironment::SetRotorSpinning(bool spinning)
{
    TTimingEnvironment::SetRotorSpinning(spinning);
    if (Machine)
        Machine->bRotorSpinning = spinning;
}

void TProgramTimingEnvironment::SetRunStartNow()
{
    TTimingEnvironment::SetRunStartNow();
    if (Machine)
        Machine->SpeedRequestTime = Utility::GetSeconds();
}

QList<TSimCell> TProgramTimingEnvironment::SimulatorCells()
{
    if (!TheRotorData)
        return TTimingEnvironment::SimulatorCells();
    return RotorSimulatorCells(
        [](int cell) { return OpticalSystems ? OpticalSystems->GetCellSettings(cell, TSystem::Fluorescence) : nullptr; });
}

double TProgramTimingEnvironment::AcquisitionAngle(int cell, int channel)
{
    if (!TheRotorData)
        return TTimingEnvironment::AcquisitionAngle(cell, channel);
    return RotorAcquisitionAngle(cell, channel);
}

QList<TSimCell> RotorSimulatorCells(const std::function<const ADSetting *(int cell)> &settings)
{
    QList<TSimCell> cells;
    if (!TheRotorData)
        return cells;
    const QList<CellData *> &rotorCells = TheRotorData->GetCells();
    for (int c = 0; c < rotorCells.size(); ++c) {
        CellData *cell = rotorCells[c];
        TSimCell sim;
        sim.TypeName = cell->CellName;
        if (const ADSetting *setting = settings ? settings(c) : nullptr) {
            sim.HasSettings = true;
            sim.Voltage = setting->Voltage;
            sim.Gain = setting->Gain;
            sim.Range = setting->Range;
        }
        for (int k = 0; k < cell->GetNumberOfChannels(); ++k) {
            const ChannelData *channel = cell->GetChannel(k);
            TSimChannel ch;
            if (channel) {
                ch.Top = channel->GetTop();
                ch.Bottom = channel->GetBottom();
                ch.SectorWidth = channel->GetSectorWidth();
                ch.DataAngle = channel->GetDataAngle(TSystem::Fluorescence);
                ch.AcquisitionAngle = channel->GetAcquisitionAngle(TSystem::Fluorescence);
            }
            if (const Sample *sample = TheSamples ? TheSamples->Find(c, k) : nullptr) {
                ch.HasSample = true;
                ch.SampleSignal = sample->TotalSignal();
            }
            sim.Channels << ch;
        }
        cells << sim;
    }
    return cells;
}

double RotorAcquisitionAngle(int cell, int channel)
{
    const CellData *c = TheRotorData ? TheRotorData->GetCell(cell) : nullptr;
    const ChannelData *ch = c ? c->GetChannel(channel) : nullptr;
    return ch ? ch->GetAcquisitionAngle(TSystem::Fluorescence) : 0.0;
}

bool TProgramTimingEnvironment::IsPMTOn(int system)
{
    return OpticalSystems ? OpticalSystems->IsPMTOn(system) : TTimingEnvironment::IsPMTOn(system);
}

bool TProgramTimingEnvironment::IsLightStable(int system)
{
    return OpticalSystems ? OpticalSystems->IsLightStable(system) : TTimingEnvironment::IsLightStable(system);
}

void TProgramTimingEnvironment::Notice(const QString &caption, const QString &text)
{
    if (FlashBox)
        FlashBox->Notify(caption, text);
    else
        TTimingEnvironment::Notice(caption, text);
}

TTimingEnvironment &ProgramTimingEnvironment()
{
    static TProgramTimingEnvironment program;
    return program;
}
