/*
 * Moves one method between memory, table Method and XML, and creates new methods together with the
 * rows that belong to them. Reading goes through ReadRow, which copies the current row of the
 * shared Methods dataset, so its callers open and position that dataset first and close it
 * afterwards. MethodID ties steps, averaging, wavelengths and radial increments to the method, so
 * WriteDB must have set it before those are written. CreateNewMethod makes all these writes inside
 * one transaction.
 */
#include "setup/Xlmethod.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Utility.h"
#include "core/XLUser.h"
#include "setup/Averaging.h"
#include "setup/Celldata.h"
#include "core/DbTransaction.h"
#include "setup/Experiment.h"
#include "setup/Flowavelength.h"
#include "setup/RadialIncrements.h"
#include "setup/Rotordata.h"
#include "setup/Steps.h"

#include <QSqlQuery>
#include <memory>

TXLMethod *XLMethod = nullptr;

bool TXLMethod::Exists(int32_t id)
{
    // An id of 0 or below is answered without a query. False also comes back without a connection
    // or when the query fails, so it does not prove that the row is missing.
    if (!XLMTables || !XLMTables->Connected() || id <= 0)
        return false;
    QSqlQuery q(XLMTables->Mdb());
    q.prepare(QStringLiteral("SELECT 1 FROM Method WHERE MethodID = ? LIMIT 1"));
    q.addBindValue(id);
    return q.exec() && q.next();
}

TXLMethod::TXLMethod(QObject *owner) : QObject(owner)
{
    DateCreated = Utility::StampText();
    LastUsed = DateCreated;
}

TXLMethod::~TXLMethod()
{
    // Only the object the global points to clears it; destroying another instance leaves the
    // global alone.
    if (XLMethod == this)
        XLMethod = nullptr;
}

// Copies the row the dataset stands on, so it must run before the dataset is closed. MethodID is
// left to the callers: ReadDB has it as its argument, ReadLastDB reads the field itself. A new
// column needs a line here and one in WriteDB.
void TXLMethod::ReadRow()
{
    TXLTable *t = XLMTables->Methods;
    auto f = [t](const char *name) { return t->FieldByName(QString::fromLatin1(name)); };
    MethodName = f("MethodName").AsString();
    UserID = f("UserID").AsInteger();
    WaitForTemp = f("WaitForTemp").AsBoolean();
    ShutDownAtEnd = f("ShutDownAtEnd").AsBoolean();
    WaitAfterTemp = f("WaitAfterTemp").AsInteger();
    WaitForVacuum = f("WaitForVacuum").AsBoolean();
    DateCreated = f("DateCreated").AsString();
    LastUsed = f("LastUsed").AsString();
    UseFluorescence = f("UseFluorescence").AsBoolean();
    UseAbsorbance = f("UseAbsorbance").AsBoolean();
    UseInterference = f("UseInterference").AsBoolean();
    UseSchlieren = f("UseSchlieren").AsBoolean();
    UseTurbidity = f("UseTurbidity").AsBoolean();
    IsSedimentationVelocity = f("IsSedimentationVelocity").AsBoolean();
}

bool TXLMethod::ReadLastDB()
{
    if (!XLMTables) {
        AddError(QStringLiteral("ReadDB trying to read last Methods record"));
        return true;
    }
    TXLTable *t = XLMTables->Methods;
    t->Close();
    // A filter left on the shared dataset could hide the last row.
    t->SetFiltered(false);
    if (!t->Open()) {
        AddError(QStringLiteral("ReadDB trying to read last Methods record"));
    } else {
        // An empty table reads as empty, 0 and false.
        t->Last();
        ReadRow();
        MethodID = t->FieldByName(DBField::Method::MethodID).AsInteger();
    }
    t->Close();
    return true;
}

bool TXLMethod::ReadDB(int32_t id, bool appendWhenMissing)
{
    if (!XLMTables) {
        AddError(QStringLiteral("ReadDB trying to read record for MethodID: %1").arg(id));
        return true;
    }
    TXLTable *t = XLMTables->Methods;
    if (XLMTables->LocateTableEntry(t, QStringLiteral("MethodID"), id)) {
        MethodID = id;
        ReadRow();
        t->Close();
        return true;
    }
    // Closed before the append, because WriteDB opens the same dataset itself with the filter off.
    t->Close();
    if (!appendWhenMissing)
        return false;
    // The new row gets a key of its own, which need not be the id asked for; callers must go on
    // with MethodID. True is returned even if the append fails, which WriteDB has then logged.
    WriteDB();
    return true;
}

bool TXLMethod::WriteDB()
{
    bool ok = XLMTables != nullptr;
    if (ok) {
        TXLTable *t = XLMTables->Methods;
        t->Close();
        t->SetFiltered(false);
        // Both dates from one reading of the clock, so that a new method
        // counts as never used.
        const QString now = Utility::StampText();
        auto f = [t](const char *name) { return t->FieldByName(QString::fromLatin1(name)); };
        // The chain stops at the first call that fails, so Post is reached only with every field
        // set.
        ok = t->Open() && t->Append() && f("MethodName").SetAsString(MethodName) && f("UserID").SetAsInteger(UserID)
             && f("WaitForTemp").SetAsBoolean(WaitForTemp) && f("ShutDownAtEnd").SetAsBoolean(ShutDownAtEnd)
             && f("WaitAfterTemp").SetAsInteger(WaitAfterTemp) && f("WaitForVacuum").SetAsBoolean(WaitForVacuum)
             && f("DateCreated").SetAsString(now) && f("LastUsed").SetAsString(now)
             && f("UseFluorescence").SetAsBoolean(UseFluorescence) && f("UseAbsorbance").SetAsBoolean(UseAbsorbance)
             && f("UseInterference").SetAsBoolean(UseInterference) && f("UseSchlieren").SetAsBoolean(UseSchlieren)
             && f("UseTurbidity").SetAsBoolean(UseTurbidity)
             && f("IsSedimentationVelocity").SetAsBoolean(IsSedimentationVelocity) && t->Post();
        // The key is read after Post, while the dataset is still open on the new row. On failure
        // the pending row is dropped and MethodID keeps its old value.
        if (ok)
            MethodID = f("MethodID").AsInteger();
        else
            t->Cancel();
        t->Close();
    }
    if (!ok)
        AddError(QStringLiteral("WriteDB appending new Methods record."));
    return ok;
}

bool TXLMethod::UpdateLastUsed()
{
    // Set before the row is touched, so the member carries the new time even when false is
    // returned.
    LastUsed = Utility::StampText();
    if (!XLMTables) {
        AddError(QStringLiteral("Updating Method: Date last used."));
        return false;
    }
    TXLTable *t = XLMTables->Methods;
    if (!XLMTables->LocateTableEntry(t, QStringLiteral("MethodID"), MethodID)) {
        AddError(QStringLiteral("Unable to update Method: Last date used. MethodID: %1").arg(MethodID));
        t->Close();
        return false;
    }
    const bool ok = t->Edit() && t->FieldByName(DBField::Method::LastUsed).SetAsString(LastUsed) && t->Post();
    if (!ok) {
        t->Cancel();
        AddError(QStringLiteral("Updating Method: Date last used."));
    }
    t->Close();
    return ok;
}

void TXLMethod::WriteXML(QStringList &lines) const
{
    lines << QStringLiteral("<Method>");
    lines << Utility::XMLIntElement(QStringLiteral("MethodID"), MethodID);
    lines << Utility::XMLStringElement(QStringLiteral("MethodName"), MethodName);
    lines << Utility::XMLStringElement(QStringLiteral("DateCreated"), DateCreated);
    // The name is looked up from UserID at the time of writing; without XLUser the element gets an
    // empty text.
    lines << Utility::XMLStringElement(QStringLiteral("CreatedBy"), XLUser ? XLUser->GetUserName(UserID) : QString());
    lines << Utility::XMLStringElement(QStringLiteral("LastUsed"), LastUsed);
    lines << Utility::XMLBoolElement(QStringLiteral("IsSedimentationVelocity"), IsSedimentationVelocity);
    lines << Utility::XMLBoolElement(QStringLiteral("WaitForTemperature"), WaitForTemp);
    lines << Utility::XMLStringElement(QStringLiteral("WaitAfterTemperature"), Utility::SecondsToHMS(WaitAfterTemp));
    lines << Utility::XMLBoolElement(QStringLiteral("WaitForVacuum"), WaitForVacuum);
    lines << Utility::XMLBoolElement(QStringLiteral("ShutDownAtEnd"), ShutDownAtEnd);
    lines << Utility::XMLBoolElement(QStringLiteral("UseFluorescence"), UseFluorescence);
    lines << Utility::XMLBoolElement(QStringLiteral("UseAbsorbance"), UseAbsorbance);
    // Element names are independent of the member names: UseInterference goes out as UseRayleigh,
    // and WaitForTemp as WaitForTemperature. Renaming a member must not change the element.
    lines << Utility::XMLBoolElement(QStringLiteral("UseRayleigh"), UseInterference);
    lines << Utility::XMLBoolElement(QStringLiteral("UseSchlieren"), UseSchlieren);
    lines << Utility::XMLBoolElement(QStringLiteral("UseTurbidity"), UseTurbidity);
    {
        // Read afresh from the table into a local object, so the output shows the stored steps,
        // and the global Steps keeps its lists and its step cursor.
        TSteps steps;
        steps.ReadDB(MethodID);
        steps.WriteXML(lines);
    }
    lines << QStringLiteral("</Method>");
}

void TXLMethod::SetNewMethodDefaults()
{
    // One clock reading serves the name and both dates; two readings could differ and make a new
    // method look used.
    const QString now = Utility::StampText();
    MethodName = QStringLiteral("New: ") + now;
    WaitForTemp = true;
    ShutDownAtEnd = false;
    WaitAfterTemp = 600;
    DateCreated = now;
    LastUsed = now;
    UseFluorescence = true;
    UseAbsorbance = false;
    UseInterference = false;
    UseSchlieren = false;
    UseTurbidity = false;
    IsSedimentationVelocity = true;
    // Its author is whoever makes it, not the author of the method held before.
    if (XLUser)
        UserID = XLUser->UserID;
}

bool TXLMethod::CreateNewMethod()
{
    // Kept for the failure path: WriteDB replaces MethodID by the key of a row that a later
    // failing part takes away again.
    const int32_t previous = MethodID;
    SetNewMethodDefaults();
    // Opened before the first write and committed only if every part succeeded. If, say, the
    // increments of the second detector type fail, the method row, its step and the averaging go
    // as well.
    TDbTransaction transaction;
    bool ok = WriteDB();

    TSteps local;
    // The global Steps is used when there is one, so its lists are replaced by the default step
    // and then hold the new method's steps.
    TSteps *steps = Steps ? Steps : &local;
    if (ok) {
        steps->Reset();
        ok = steps->WriteDB(MethodID);
    }

    // The fluorescence settings of the cell in the first hole.
    if (ok && TheRotorData && TheRotorData->GetCell(0) && TheRotorData->GetCell(0)->GetWavelengths())
        ok = TheRotorData->GetCell(0)->GetWavelengths()->WriteDB(MethodID);

    TAveraging localAveraging;
    TAveraging *const current = CurrentAveraging();
    TAveraging *averaging = current ? current : &localAveraging;
    if (ok) {
        averaging->NumberOfRevolutions = NewMethodRevolutions;
        ok = averaging->WriteDefaultDB(MethodID);
    }

    for (int32_t type : {RadialIncrements::FluorescenceDetector, RadialIncrements::AbsorbanceDetector}) {
        RadialIncrements localIncrement;
        // The local object needs its detector type set, since it is what gets written when the
        // experiment has no increment object of that type.
        localIncrement.SetDetectorType(type);
        RadialIncrements *increment = Experiment && Experiment->GetRadialIncrement(type) ? Experiment->GetRadialIncrement(type)
                                                                                         : &localIncrement;
        if (ok) {
            increment->SetIncrement(NewMethodRadialIncrement);
            ok = increment->WriteMethod(MethodID);
        }
    }
    ok = ok && transaction.Commit();
    if (!ok) {
        // Logged before MethodID is put back, so the message names the key that was being written.
        AddError(QStringLiteral("New method. Writing Method: %1").arg(MethodID));
        MethodID = previous; // the new row is gone again
    }
    return ok;
}
