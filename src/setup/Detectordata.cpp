/*
 * Loads and stores one yes/no scan setting through the table held by XLMTables. A read that finds
 * no matching row goes on to the write path, so reading can add a row. Failures to open or write
 * are logged and returned as false.
 */
#include "setup/Detectordata.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"

namespace {
// The value lists passed with these keys must keep this order: cell first, then detector type.
const QString KeyFields = QStringLiteral("CellID;DetectorTypeID");

}

DetectorData::DetectorData(QObject *owner, int detectorType) : QObject(owner), DetectorTypeID(detectorType) {}

TXLTable *DetectorData::Table() const
{
    return XLMTables ? XLMTables->DetectorData : nullptr;
}

bool DetectorData::ReadDB(int cellID)
{
    TXLTable *table = Table();
    if (!table || !XLMTables->OpenUnfiltered(table)) {
        AddError(QStringLiteral("DetectorData ReadDB CellID: ") + QString::number(cellID));
        return false;
    }
    if (table->Locate(KeyFields, QVariantList{cellID, DetectorTypeID})) {
        DoScan = table->FieldByName(DBField::Detectors::DoScan).AsBoolean();
        table->Close();
        return true;
    }
    // DoScan is left as it was, so the caller's current setting becomes the stored one.
    return WriteDB(cellID);
}

bool DetectorData::WriteDB(int cellID)
{
    TXLTable *table = Table();
    bool ok = table && XLMTables->OpenUnfiltered(table);
    if (ok) {
        // A failing step skips the ones after it and leads to Cancel; the table is closed either
        // way.
        ok = table->EditOrAppend(KeyFields, QVariantList{cellID, DetectorTypeID});
        ok = ok && table->FieldByName(DBField::Detectors::DoScan).SetAsBoolean(DoScan);
        ok = ok && table->Post();
        if (!ok)
            table->Cancel();
        table->Close();
    }
    if (!ok)
        AddError(QStringLiteral("DetectorData WriteDB, could not write the detector row of CellID: ")
                 + QString::number(cellID) + QStringLiteral(" DetectorTypeID: ") + QString::number(DetectorTypeID));
    return ok;
}
