/*
 * Carries out operations on a whole method across the five tables that hold it. Single values are
 * read through FirstValue(); writes go through XLMTables or through the step, averaging and
 * increment objects. CopyMethod(), DeleteMethod() and SaveMethod() each hold a TDbTransaction and
 * commit it as the last step, so a failure on the way ends without a commit. CurrentChoice() has
 * to be called before a window changes anything, because its result is what RestoreChoice() puts
 * back.
 */
#include "setup/MethodCatalog.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "setup/Averaging.h"
#include "core/DbTransaction.h"
#include "setup/Experiment.h"
#include "setup/RadialIncrements.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// The first value of a query with bound values; invalid when there is none.
QVariant FirstValue(const QString &sql, const QVariantList &binds = {})
{
    // No XLMTables, a failed query and an empty result all give the same invalid value; toInt()
    // turns it into 0, which FirstMethodID() and MethodCount() pass on.
    if (!XLMTables)
        return {};
    QSqlQuery q(XLMTables->Mdb());
    if (!q.prepare(sql))
        return {};
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

// The order is that of TChoice::Increments: CurrentChoice() and RestoreChoice() use one index for
// both arrays, so element 0 must stay fluorescence and element 1 absorbance.
const int32_t KDetectors[] = {RadialIncrements::FluorescenceDetector, RadialIncrements::AbsorbanceDetector};

} // namespace

bool TMethodCatalog::NewMethod()
{
    return XLMethod && XLMethod->CreateNewMethod();
}

bool TMethodCatalog::CopyMethod(int32_t sourceId)
{
    if (!XLMTables || !XLMethod)
        return false;
    // Kept because the copy is built in XLMethod itself; a failure has to bring this method back.
    const int32_t previous = XLMethod->MethodID;
    TDbTransaction transaction;
    TXLMethod source;
    bool ok = source.ReadDB(sourceId, false);
    if (ok) {
        XLMethod->MethodName = QStringLiteral("Copy of ") + source.MethodName;
        XLMethod->IsSedimentationVelocity = source.IsSedimentationVelocity;
        XLMethod->UserID = source.UserID;
        XLMethod->WaitForTemp = source.WaitForTemp;
        XLMethod->ShutDownAtEnd = source.ShutDownAtEnd;
        XLMethod->WaitAfterTemp = source.WaitAfterTemp;
        XLMethod->WaitForVacuum = source.WaitForVacuum;
        XLMethod->UseFluorescence = source.UseFluorescence;
        XLMethod->UseAbsorbance = source.UseAbsorbance;
        XLMethod->UseInterference = source.UseInterference;
        XLMethod->UseSchlieren = source.UseSchlieren;
        XLMethod->UseTurbidity = source.UseTurbidity;
        ok = XLMethod->WriteDB();
    }
    const int32_t copy = XLMethod->MethodID;
    if (!ok)
        AddError(QStringLiteral("Copy method. Appending new Method: %1").arg(sourceId));

    TSteps local;
    TSteps *steps = Steps ? Steps : &local;
    if (ok) {
        steps->ReadDB(sourceId);
        ok = steps->WriteDB(copy);
        if (!ok)
            AddError(QStringLiteral("Copy method. Writing steps for Method: %1").arg(copy));
    }
    // The source's own wavelength settings, row for row.
    if (ok) {
        // The first placeholder stands in the select list, so the new key is bound before the old
        // one: copying method 4 to 9 binds 9, then 4, and each selected row is inserted with
        // MethodID 9.
        ok = XLMTables->ExecSQL(QStringLiteral("INSERT INTO FloWavelengths (EmTypeID, ExTypeID, Voltage, PGAGain, ADRange, MethodID) "
                                               "SELECT EmTypeID, ExTypeID, Voltage, PGAGain, ADRange, ? FROM FloWavelengths "
                                               "WHERE MethodID = ? ORDER BY FloWavelengthsID"),
                                {copy, sourceId});
        if (!ok)
            AddError(QStringLiteral("Copy method. Writing fluorescence wavelength data for Method: %1").arg(copy));
    }
    TAveraging localAveraging;
    TAveraging *const current = CurrentAveraging();
    TAveraging *averaging = current ? current : &localAveraging;
    if (ok) {
        averaging->ReadDefaultDB(sourceId);
        ok = averaging->WriteDefaultDB(copy);
        if (!ok)
            AddError(QStringLiteral("Copy method. Writing default averaging for Method: %1").arg(copy));
    }
    // Where the experiment has an increment object for the detector, that one is used and
    // afterwards holds the source's default. The local one needs its detector type set before
    // ReadMethod().
    for (int32_t type : KDetectors) {
        RadialIncrements localIncrement;
        localIncrement.SetDetectorType(type);
        RadialIncrements *increment = Experiment && Experiment->GetRadialIncrement(type) ? Experiment->GetRadialIncrement(type)
                                                                                         : &localIncrement;
        if (ok) {
            increment->ReadMethod(sourceId);
            ok = increment->WriteMethod(copy);
            if (!ok)
                AddError(QStringLiteral("Copy method. Writing default radial increment for Method: %1").arg(copy));
        }
    }
    ok = ok && transaction.Commit();
    // MethodID is set by hand after the read, so the record names the earlier method even if that
    // read fails.
    if (!ok) {
        XLMethod->ReadDB(previous, false);
        XLMethod->MethodID = previous;
        steps->ReadDB(previous);
    }
    return ok;
}

QString TMethodCatalog::DeleteRefusal(int32_t id)
{
    // The lowest experiment number is the one named: with experiments 12 and 7 on the method the
    // text says 7. This test comes first, so it gives the reason when both apply.
    const QVariant user = FirstValue(QStringLiteral("SELECT ExperimentNumber FROM Experiment WHERE MethodIndex = ? ORDER BY ExperimentNumber"), {id});
    if (user.isValid())
        return QStringLiteral("The method is used by experiment %1 and cannot be deleted.").arg(user.toInt());
    if (MethodCount() < 2)
        return QStringLiteral("The only method cannot be deleted.");
    return QString();
}

bool TMethodCatalog::DeleteMethod(int32_t id)
{
    if (!XLMTables || !DeleteRefusal(id).isEmpty())
        return false;
    bool ok;
    {
        TDbTransaction transaction;
        // The two default tables name their key column MethodIndex, the other three MethodID. The
        // chain stops at the first delete that fails, and Commit() is then not reached.
        ok = XLMTables->DeleteWhere(QStringLiteral("Steps"), QStringLiteral("MethodID"), id)
             && XLMTables->DeleteWhere(QStringLiteral("Method"), QStringLiteral("MethodID"), id)
             && XLMTables->DeleteWhere(QStringLiteral("FloWavelengths"), QStringLiteral("MethodID"), id)
             && XLMTables->DeleteWhere(QStringLiteral("DefaultAveraging"), QStringLiteral("MethodIndex"), id)
             && XLMTables->DeleteWhere(QStringLiteral("DefaultRadialIncrement"), QStringLiteral("MethodIndex"), id);
        ok = ok && transaction.Commit();
    }
    for (TXLTable *t : {XLMTables->Methods, XLMTables->Steps, XLMTables->FloWavelengths, XLMTables->DefaultAveraging,
                        XLMTables->DefaultIncrements})
        t->Close();
    if (!ok) {
        AddError(QStringLiteral("Delete method. Deleting Method: %1").arg(id));
        return false;
    }
    if (XLMethod)
        XLMethod->ReadDB(FirstMethodID(), false);
    return true;
}

bool TMethodCatalog::IsMethodEditable(int32_t id)
{
    const QVariant created = FirstValue(QStringLiteral("SELECT DateCreated FROM Method WHERE MethodID = ?"), {id});
    const QVariant used = FirstValue(QStringLiteral("SELECT LastUsed FROM Method WHERE MethodID = ?"), {id});
    if (!created.isValid())
        return false;
    // Compared as text. An unused method passes here even if it is the first of the table; once
    // used, the first is locked whatever the experiments say.
    if (created.toString() == used.toString())
        return true;
    if (id == FirstMethodID())
        return false;
    // Without an experiment the number is 0. Example: method 3, used by experiment 12 alone, is
    // editable while 12 is current, and locked as soon as 11 uses it too.
    const int32_t current = Experiment ? Experiment->GetExperimentID() : 0;
    return !FirstValue(QStringLiteral("SELECT ExperimentNumber FROM Experiment WHERE MethodIndex = ? AND ExperimentNumber <> ?"),
                       {id, current})
                .isValid();
}

int32_t TMethodCatalog::FirstMethodID()
{
    return FirstValue(QStringLiteral("SELECT MethodID FROM Method ORDER BY MethodID")).toInt();
}

int32_t TMethodCatalog::MethodCount()
{
    return FirstValue(QStringLiteral("SELECT count(*) FROM Method")).toInt();
}

bool TMethodCatalog::UpdateMethodRow(const TXLMethod &method)
{
    // Only the editor's five fields are set; author, dates and detector flags keep their values.
    // Since both dates stay, saving an unused method leaves it editable.
    bool ok = XLMTables && XLMTables->LocateTableEntry(XLMTables->Methods, QStringLiteral("MethodID"), method.MethodID);
    if (ok) {
        TXLTable *t = XLMTables->Methods;
        auto f = [t](const char *name) { return t->FieldByName(QString::fromLatin1(name)); };
        ok = t->Edit() && f("MethodName").SetAsString(method.MethodName) && f("WaitAfterTemp").SetAsInteger(method.WaitAfterTemp)
             && f("IsSedimentationVelocity").SetAsBoolean(method.IsSedimentationVelocity)
             && f("WaitForTemp").SetAsBoolean(method.WaitForTemp) && f("ShutDownAtEnd").SetAsBoolean(method.ShutDownAtEnd)
             && t->Post();
        if (!ok)
            t->Cancel();
    }
    if (XLMTables)
        XLMTables->Methods->Close();
    if (!ok)
        AddError(QStringLiteral("MethodDB2- saving Method: %1").arg(method.MethodID));
    return ok;
}

bool TMethodCatalog::SaveMethod(const TXLMethod &method, TSteps &steps)
{
    TDbTransaction transaction;
    // The row goes first: when it is missing, && stops before steps are written for a method that
    // does not exist.
    return UpdateMethodRow(method) && steps.WriteDB(method.MethodID) && transaction.Commit();
}

bool TMethodCatalog::CopyDefaultsToExperiment(int32_t methodId)
{
    if (!Experiment)
        return true;
    const int32_t number = Experiment->GetExperimentID();
    bool ok = true;
    if (TAveraging *averaging = Experiment->GetAveraging()) {
        averaging->ReadDefaultDB(methodId);
        ok = averaging->WriteDB(number);
    }
    for (int32_t type : KDetectors)
        if (RadialIncrements *r = Experiment->GetRadialIncrement(type)) {
            r->ReadMethod(methodId);
            // The write stands before && ok so that it runs even after an earlier one failed; the
            // result still reports the failure.
            ok = r->WriteExperiment(number) && ok;
        }
    return ok;
}

bool TMethodCatalog::LoadMethod(int32_t id)
{
    if (!XLMethod || !XLMethod->ReadDB(id, false))
        return false;
    if (Steps)
        Steps->ReadDB(id);
    return true;
}

TMethodCatalog::TChoice TMethodCatalog::CurrentChoice()
{
    TChoice choice;
    // Zero marks a value that was not there to take; RestoreChoice() skips revolutions and
    // increments that are not above 0.
    choice.MethodID = XLMethod ? XLMethod->MethodID : 0;
    const TAveraging *averaging = CurrentAveraging();
    choice.Revolutions = averaging ? averaging->NumberOfRevolutions : 0;
    for (int i = 0; i < 2; ++i)
        if (const RadialIncrements *r = Experiment ? Experiment->GetRadialIncrement(KDetectors[i]) : nullptr)
            choice.Increments[i] = r->GetIncrement();
    return choice;
}

bool TMethodCatalog::RestoreChoice(const TChoice &choice)
{
    if (Experiment) {
        const int32_t number = Experiment->GetExperimentID();
        TAveraging *averaging = Experiment->GetAveraging();
        // Written only when it differs: with 5 taken over and 8 copied in by a save, 8 != 5 and 5
        // is stored again; if it is still 5, nothing is written.
        if (averaging && choice.Revolutions > 0 && averaging->NumberOfRevolutions != choice.Revolutions) {
            averaging->NumberOfRevolutions = choice.Revolutions;
            averaging->WriteDB(number);
        }
        for (int i = 0; i < 2; ++i) {
            RadialIncrements *r = Experiment->GetRadialIncrement(KDetectors[i]);
            if (r && choice.Increments[i] > 0 && r->GetIncrement() != choice.Increments[i] && r->SetIncrement(choice.Increments[i]))
                r->WriteExperiment(number);
        }
    }
    if (LoadMethod(choice.MethodID))
        return true;
    AddError(QStringLiteral("Method: method %1 could not be read again").arg(choice.MethodID));
    return false;
}

bool TMethodCatalog::StoreMethodInLastExperiment(int32_t id)
{
    if (!XLMTables)
        return false;
    // The filter has to go before OpenLast(), or the last row would be the last of the filtered
    // ones. An empty table fails and is logged like a refused edit.
    TXLTable *t = XLMTables->Experiments;
    t->Close();
    t->SetFiltered(false);
    bool ok = t->OpenLast() && !t->IsEmpty();
    if (ok) {
        ok = t->Edit() && t->FieldByName(DBField::Experiment::MethodIndex).SetAsInteger(id) && t->Post();
        if (!ok)
            t->Cancel();
    }
    t->Close();
    if (!ok)
        AddError(QStringLiteral("Experiment: storing MethodIndex %1 in the last experiment").arg(id));
    return ok;
}
