/*
 * Moves speed factors between a database table and three members. ReadDB fills the members from
 * the rows, GetSpeedFactor answers from them without touching the database, and WriteDB changes
 * the table alone. Both database methods log through AddError when the table cannot be used.
 */
#include "instrument/SpeedFactor.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"

TSpeedFactor::TSpeedFactor(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("SpeedFactor"));
}

TSpeedFactor::~TSpeedFactor() = default;

double TSpeedFactor::GetSpeedFactor(int detectorType) const
{
    // These cases have to match the ones in ReadDB, or a type would return a factor that its own
    // row never fills.
    switch (detectorType) {
    case 1:
        return AbsorbanceFactor;
    case 2:
        return FluorescenceFactor;
    case 5:
    case 7:
        return ReferenceFactor;
    default:
        return 0.0; // no shift
    }
}

bool TSpeedFactor::ReadDB()
{
    TXLTable *table = XLMTables && XLMTables->Connected() ? XLMTables->SpeedFactors : nullptr;
    if (!table || !table->Open()) {
        AddError(QStringLiteral("SpeedFactor, ReadDB"));
        if (table)
            table->Close();
        return true;
    }
    // Types 5 and 7 share ReferenceFactor, so if both have a row, the one read later wins. A type
    // without a row leaves its factor as it was.
    for (table->First(); !table->Eof(); table->Next()) {
        const int type = table->FieldByName(DBField::SpeedFactors::DetectorTypeID).AsInteger();
        const double factor = table->FieldByName(DBField::SpeedFactors::SpeedFactor).AsFloat();
        switch (type) {
        case 1:
            AbsorbanceFactor = factor;
            break;
        case 2:
            FluorescenceFactor = factor;
            break;
        case 5:
        case 7:
            ReferenceFactor = factor;
            break;
        default:
            break;
        }
    }
    table->Close();
    return true;
}

void TSpeedFactor::WriteDB(int detectorType, double factor)
{
    // Built up front because both error exits below log the same text.
    const QString failure = QStringLiteral("SpeedFactor WriteDB, DetectorType: ") + QString::number(detectorType) +
                            QStringLiteral(" SpeedFactor: ") + QString::number(factor);
    TXLTable *table = XLMTables && XLMTables->Connected() ? XLMTables->SpeedFactors : nullptr;
    if (!table) {
        AddError(failure);
        return;
    }
    bool ok;
    if (XLMTables->LocateTableEntry(table, QStringLiteral("DetectorTypeID"), detectorType)) {
        // The chain stops at the first step that fails, so Post is not reached when the factor
        // could not be set.
        ok = table->Edit() && table->FieldByName(DBField::SpeedFactors::SpeedFactor).SetAsFloat(factor) && table->Post();
    } else {
        // A type without a row gets one of its own; no other type's row changes.
        ok = table->Open() && table->Append() &&
             table->FieldByName(DBField::SpeedFactors::DetectorTypeID).SetAsInteger(detectorType) &&
             table->FieldByName(DBField::SpeedFactors::SpeedFactor).SetAsFloat(factor) && table->Post();
    }
    if (!ok)
        AddError(failure);
    table->Close();
}
