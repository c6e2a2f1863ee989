#include "setup/Runlog.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Utility.h"
#include "core/DbTransaction.h"
#include "setup/Experiment.h"
#include "setup/Steps.h"

#include <algorithm>

TRunLog::TRunLog(QObject *owner) : QObject(owner) {}

TRunLog::~TRunLog() = default;

void TRunLog::Add(int32_t code)
{
    if (!Enabled)
        return;
    TimeStamps << Utility::StampText();
    EventCodes << code;
    // Past the last step (the end of the protocol) an event belongs to the
    // last step, not to one the method does not have.
    int32_t step = Steps ? Steps->Current + 1 : 1;
    if (Steps && Steps->Count > 0)
        step = std::min(step, Steps->Count);
    StepNumbers << step;
    ExperimentNumbers << (Experiment ? Experiment->GetExperimentID() : 0);
}

bool TRunLog::WriteDB()
{
    LastWriteTime = Utility::GetSeconds();
    if (EventCodes.isEmpty())
        return true;
    if (!XLMTables) {
        AddError(QStringLiteral("RunLog::WriteDB- no database, events kept in memory"));
        return false;
    }
    TXLTable *t = XLMTables->RunLog;
    const auto fill = [this](TXLTable *row, qsizetype i) {
        return row->FieldByName(DBField::RunLog::ExperimentNumber).SetAsInteger(ExperimentNumbers[i])
               && row->FieldByName(DBField::RunLog::NotesType).SetAsInteger(EventCodes[i])
               && row->FieldByName(DBField::RunLog::TimeStamp).SetAsString(TimeStamps[i])
               && row->FieldByName(DBField::RunLog::StepNumber).SetAsInteger(StepNumbers[i]);
    };
    const auto drop = [this](qsizetype n) {
        TimeStamps.remove(0, n);
        EventCodes.remove(0, n);
        StepNumbers.remove(0, n);
        ExperimentNumbers.remove(0, n);
    };
    if (!WriteBufferedRows(t, EventCodes.size(), fill, drop))
        return false;
    // Into the main file too: a copy of it taken now holds what was written.
    XLMTables->Checkpoint();
    return true;
}

void TRunLog::CheckWrite()
{
    // Also after the seconds clock has wrapped (every 49.7 days), or the
    // events would stay in memory until the program closes.
    if (Utility::PeriodPassed(LastWriteTime, WritePeriod))
        WriteDB();
}

bool TRunLog::DeleteExperiment(int32_t experimentNumber)
{
    return XLMTables
           && XLMTables->DeleteWhere(QStringLiteral("RunLog"), QStringLiteral("ExperimentNumber"), experimentNumber);
}
