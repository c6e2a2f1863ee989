/*
 * Run events are buffered in memory and stored in the run log table in batches. An event is spread
 * over four parallel lists that share one index, so the lists are filled and cleared together.
 * They are emptied only after the whole batch has been committed, so a failed write keeps the
 * events for a later one.
 */
#include "run/Runlog.h"

#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Utility.h"
#include "setup/DbTransaction.h"
#include "setup/Experiment.h"
#include "setup/Steps.h"

TRunLog *RunLog = nullptr;

TRunLog::TRunLog(QObject *owner) : QObject(owner) {}

TRunLog::~TRunLog()
{
    if (RunLog == this)
        RunLog = nullptr;
}

void TRunLog::Add(int32_t code)
{
    if (!Enabled)
        return;
    TimeStamps << Utility::StampText();
    EventCodes << code;
    // The log counts steps from 1, so Current 0 is stored as 1. Step and experiment are taken now
    // because either may have changed by the time the batch is written.
    StepNumbers << (Steps ? Steps->Current + 1 : 1);
    ExperimentNumbers << (Experiment ? Experiment->GetExperimentID() : 0);
}

bool TRunLog::WriteDB()
{
    // Set before the outcome is known: after a failed write CheckWrite waits another full
    // WritePeriod before it tries again.
    LastWriteTime = Utility::GetSeconds();
    if (EventCodes.isEmpty())
        return true;
    if (!XLMTables) {
        if (ErrorLog)
            ErrorLog->AddError(QStringLiteral("RunLog::WriteDB- no database, events kept in memory"));
        return false;
    }
    TXLTable *t = XLMTables->RunLog;
    TDbTransaction transaction;
    bool ok = t->Open();
    for (qsizetype i = 0; ok && i < EventCodes.size(); ++i) {
        ok = t->Append() && t->FieldByName(QStringLiteral("ExperimentNumber")).SetAsInteger(ExperimentNumbers[i])
             && t->FieldByName(QStringLiteral("NotesType")).SetAsInteger(EventCodes[i])
             && t->FieldByName(QStringLiteral("TimeStamp")).SetAsString(TimeStamps[i])
             && t->FieldByName(QStringLiteral("StepNumber")).SetAsInteger(StepNumbers[i]) && t->Post();
    }
    if (!ok)
        t->Cancel();
    ok = ok && transaction.Commit();
    t->Close();
    if (!ok) {
        if (ErrorLog)
            ErrorLog->AddError(QStringLiteral("RunLog::WriteDB- the events could not be stored"));
        return false;
    }
    TimeStamps.clear();
    EventCodes.clear();
    StepNumbers.clear();
    ExperimentNumbers.clear();
    return true;
}

void TRunLog::CheckWrite()
{
    if (double(Utility::GetSeconds()) - LastWriteTime >= WritePeriod)
        WriteDB();
}

bool TRunLog::DeleteExperiment(int32_t experimentNumber)
{
    return XLMTables
        && XLMTables->DeleteWhere(QStringLiteral("RunLog"), QStringLiteral("ExperimentNumber"), experimentNumber);
}
