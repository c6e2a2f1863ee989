/*
 * Keeps detector offsets in two parallel arrays, where one index joins a type to its offset. The
 * constructor fills them through ReadDB; GetOffset and SetOffset then work in memory, so a changed
 * offset reaches the table only through WriteDB.
 */
#include "setup/Detectorangles.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"

TDetectorAngles::TDetectorAngles(QObject *owner) : QObject(owner)
{
    ReadDB();
}

bool TDetectorAngles::ReadDB()
{
    // Reset first, so that a reload leaves no old entries behind when there are fewer rows or the
    // table does not open.
    Offsets.fill(0.0);
    Types.fill(-1);
    if (!XLMTables)
        return true;
    TXLTable *table = XLMTables->DetectorOffsets;
    XLMTables->ClearTableFilter(table);
    if (table->Open()) {
        table->First();
        for (int i = 0; i < MaxEntries && !table->Eof(); ++i, table->Next()) {
            Offsets[i] = table->FieldByName(DBField::DetectorOffsets::Offset).AsFloat();
            Types[i] = table->FieldByName(DBField::DetectorOffsets::DetectorType).AsInteger();
        }
    }
    table->Close();
    return true;
}

bool TDetectorAngles::WriteDB()
{
    if (!XLMTables)
        return true;
    TXLTable *table = XLMTables->DetectorOffsets;
    XLMTables->ClearTableFilter(table);
    if (table->Open()) {
        // Each entry goes to the row of its detector type, whatever order the
        // rows come in.
        for (int i = 0; i < MaxEntries; ++i) {
            // Skips unused entries and repeats of a type. With types 2, 5, 2, Find(2) gives 0, so
            // entry 2 is not written over the offset of entry 0.
            if (Types[i] < 0 || Find(Types[i]) != i)
                continue;
            // Each step runs only if the one before succeeded. A failure cancels that edit, logs
            // the type and goes on to the next entry.
            bool ok = table->Locate(DBField::DetectorOffsets::DetectorType, Types[i]);
            ok = ok && table->Edit();
            ok = ok && table->FieldByName(DBField::DetectorOffsets::Offset).SetAsFloat(Offsets[i]);
            if (!(ok && table->Post())) {
                table->Cancel();
                AddError(QStringLiteral("DetectorAngles WriteDB, detector type: ")
                                   + QString::number(Types[i]));
            }
        }
    }
    table->Close();
    return true;
}

int TDetectorAngles::Find(int detectorType) const
{
    // Without this test, -1 would match the first unused entry.
    if (detectorType < 0)
        return -1;
    // The options keep no count of configured detector types, so every entry
    // is searched; unused entries hold type -1.
    for (int i = 0; i < MaxEntries; ++i)
        if (Types[i] == detectorType)
            return i;
    return -1;
}

double TDetectorAngles::GetOffset(int detectorType) const
{
    const int i = Find(detectorType);
    return i < 0 ? 0.0 : Offsets[i];
}

void TDetectorAngles::SetOffset(int detectorType, double degrees)
{
    const int i = Find(detectorType);
    if (i >= 0)
        Offsets[i] = degrees;
}
