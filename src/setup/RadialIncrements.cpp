/*
 * Moves the increment held in memory to and from the method or the experiment table, chosen by a
 * flag that the public read and write calls fix. Find places the chosen table on the row; Peek,
 * Read and Write work on that row and close the table again. The detector type is half of the key,
 * so it has to be set before a call. Reading can also write: Read stores the value now held when
 * its row is missing.
 */
#include "setup/RadialIncrements.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "setup/Xlmethod.h"

namespace {

const QString KIncrement = QStringLiteral("RadialIncrement");

QString KeyField(bool method)
{
    return method ? QStringLiteral("MethodIndex") : QStringLiteral("ExperimentIndex");
}

} // namespace

RadialIncrements::RadialIncrements(QObject *owner) : QObject(owner)
{
    // Gives Table() an answer before the first search; it stays null when XLMTables does not exist
    // yet.
    if (XLMTables)
        FTable = XLMTables->DefaultIncrements;
}

RadialIncrements::~RadialIncrements() = default;

bool RadialIncrements::SetIncrement(int32_t value)
{
    if (value < MinimumIncrement)
        return false;
    RadialIncrement = value;
    return true;
}

RadialIncrements::TFind RadialIncrements::Find(bool method, int32_t key)
{
    // XLMTables is used unchecked here, so each caller tests it first. Dropping the filter before
    // opening lets the search see all rows. For method 3 and detector type 2 it looks up
    // "MethodIndex;DetectorType" with the values 3 and 2. A found row stays current in the open
    // table for the caller.
    FTable = method ? XLMTables->DefaultIncrements : XLMTables->ExperimentalIncrements;
    FTable->Close();
    FTable->SetFiltered(false);
    if (!FTable->Open())
        return Failed;
    return FTable->Locate(KeyField(method) + QStringLiteral(";DetectorType"), QVariantList{key, DetectorType}) ? Found : Missing;
}

bool RadialIncrements::Peek(bool method, int32_t key)
{
    if (!XLMTables)
        return false;
    const bool found = Find(method, key) == Found;
    // A stored value below 1 still counts as found, but the increment in memory stays as it was.
    if (found)
        SetIncrement(FTable->FieldByName(KIncrement).AsInteger());
    FTable->Close();
    return found;
}

bool RadialIncrements::Read(bool method, int32_t key)
{
    const QString failure = method ? QStringLiteral("RadialIncrements: Read in default for Method: %1 DetectorType: %2")
                                   : QStringLiteral("RadialIncrements: Read for Experiment: %1 DetectorType: %2");
    if (!XLMTables) {
        AddError(failure.arg(key).arg(DetectorType));
        return true;
    }
    const TFind found = Find(method, key);
    if (found == Found && !SetIncrement(FTable->FieldByName(KIncrement).AsInteger()))
        AddError(QStringLiteral("RadialIncrements: refused the stored increment of %1 um, ID: %2 DetectorType: %3")
                     .arg(FTable->FieldByName(KIncrement).AsInteger())
                     .arg(key)
                     .arg(DetectorType));
    // The refusal message above takes its number from the open row, so the table is closed only
    // now. Write below runs a Find of its own.
    FTable->Close();
    if (found == Failed)
        AddError(failure.arg(key).arg(DetectorType));
    else if (found == Missing && (!method || TXLMethod::Exists(key)))
        // A method's default belongs to it: none is made for one that does not exist.
        Write(method, key);
    return true;
}

bool RadialIncrements::Write(bool method, int32_t key)
{
    if (!XLMTables) {
        AddError(QStringLiteral("RadialIncrement: WriteDB, ID: %1 DetectorType: %2").arg(key).arg(DetectorType));
        return false;
    }
    const TFind found = Find(method, key);
    bool ok = found != Failed;
    // The chain stops at the first step that fails, so Post is reached only with the fields set.
    if (found == Found)
        ok = FTable->Edit() && FTable->FieldByName(KIncrement).SetAsInteger(RadialIncrement) && FTable->Post();
    else if (found == Missing)
        ok = FTable->Append() && FTable->FieldByName(KeyField(method)).SetAsInteger(key)
             && FTable->FieldByName(KIncrement).SetAsInteger(RadialIncrement)
             && FTable->FieldByName(DBField::DefaultRadialIncrement::DetectorType).SetAsInteger(DetectorType) && FTable->Post();
    if (!ok) {
        FTable->Cancel();
        const QString name = FTable->Name();
        if (method)
            AddError(QStringLiteral("RadialIncrement: WriteDB, Table: %1 ID: %2 DetectorType: %3").arg(name).arg(key).arg(DetectorType));
        else if (found == Found)
            AddError(QStringLiteral("RadialIncrement: WriteDB, Experiment ID: %1 DetectorType: %2").arg(key).arg(DetectorType));
        else
            AddError(QStringLiteral("RadialIncrement: WriteDB Table: %1 ID: %2 DetectorType: %3").arg(name).arg(key).arg(DetectorType));
    }
    FTable->Close();
    return ok;
}

bool RadialIncrements::ReadMethod(int32_t methodId)
{
    return Read(true, methodId);
}

bool RadialIncrements::ReadExperiment(int32_t experimentNumber)
{
    return Read(false, experimentNumber);
}

bool RadialIncrements::WriteMethod(int32_t methodId)
{
    return Write(true, methodId);
}

bool RadialIncrements::WriteExperiment(int32_t experimentNumber)
{
    return Write(false, experimentNumber);
}
