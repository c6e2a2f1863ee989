/*
 * Buffers notes in three parallel lists and moves them to the ExperimentNotes table in batches.
 * AddNote touches memory only; CheckWrite calls WriteDB once the period has passed, and WriteDB
 * gives WriteBufferedRows one callback that fills a row and one that drops rows from the buffer.
 * The experiment number is looked up at write time, not when a note is added.
 */
#include "setup/Notes.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Utility.h"
#include "core/DbTransaction.h"
#include "setup/Experiment.h"

TNotes *Notes = nullptr;

TNotes::TNotes(QObject *owner) : QObject(owner)
{
    LastWriteTime = Utility::GetSeconds();
}

TNotes::~TNotes()
{
    if (Notes == this)
        Notes = nullptr;
}

void TNotes::AddNote(const QString &text, int32_t noteType)
{
    FTimeStamps << Utility::StampText();
    FNotes << text;
    FTypes << noteType;
}

bool TNotes::WriteDB(bool checkpoint)
{
    // Restarted before anything can fail, so after a failed write CheckWrite waits a whole period
    // instead of trying again at every call.
    LastWriteTime = Utility::GetSeconds();
    if (FNotes.isEmpty())
        return true;
    if (!XLMTables) {
        AddError(QStringLiteral("Notes::WriteDB- no database, notes kept in memory"));
        return false;
    }
    TXLTable *t = XLMTables->Notes;
    const int32_t number = Experiment ? Experiment->GetExperimentID() : 0;
    const auto fill = [this, number](TXLTable *row, qsizetype i) {
        return row->FieldByName(DBField::ExperimentNotes::ExperimentNumber).SetAsInteger(number)
               && row->FieldByName(DBField::ExperimentNotes::NoteType).SetAsInteger(FTypes[i])
               && row->FieldByName(DBField::ExperimentNotes::Note).SetAsString(FNotes[i])
               && row->FieldByName(DBField::ExperimentNotes::TimeStamp).SetAsString(FTimeStamps[i]);
    };
    // Cuts the same count from the front of all three lists, so that index i still means one note
    // in each.
    const auto drop = [this](qsizetype n) {
        FTimeStamps.remove(0, n);
        FNotes.remove(0, n);
        FTypes.remove(0, n);
    };
    if (!WriteBufferedRows(t, FNotes.size(), fill, drop))
        return false;
    // Into the main file too: a copy of it taken now holds what was written.
    if (checkpoint)
        XLMTables->Checkpoint();
    return true;
}

void TNotes::CheckWrite()
{
    if (Utility::PeriodPassed(LastWriteTime, WritePeriod))
        WriteDB();
}

bool TNotes::DeleteExperimentNotes(int32_t experimentNumber)
{
    return XLMTables && XLMTables->DeleteWhere(QStringLiteral("ExperimentNotes"), QStringLiteral("ExperimentNumber"), experimentNumber);
}
