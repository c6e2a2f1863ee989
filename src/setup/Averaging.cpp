/*
 * Keeps one number, NumberOfRevolutions, in step with a row in one of two tables, chosen by a
 * method or an experiment key. Reads and writes both go through Find, which opens the table and
 * places it on the row, and the caller closes the table again. A read that finds no row hands over
 * to the matching write, so the value now held becomes the stored one. Without XLMTables nothing
 * is read or stored.
 */
#include "setup/Averaging.h"

#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "setup/Xlmethod.h"

#include <algorithm>

namespace {

const QString KRevolutions = QStringLiteral("NumberOfRevolutions");

} // namespace

TAveraging::TAveraging(QObject *owner) : QObject(owner) {}

TAveraging::~TAveraging() = default;

// The table is closed and its filter dropped first, since a filter left by another user could hide
// the row and make it look missing. Failed is kept apart from Missing so that a table that did not
// open never leads to an append. On Found the table stays open on the row, so fields must be read
// before Close.
TAveraging::TFind TAveraging::Find(TXLTable *table, const QString &keyField, int32_t key)
{
    table->Close();
    table->SetFiltered(false);
    if (!table->Open())
        return Failed;
    return table->Locate(keyField, QVariant(key)) ? Found : Missing;
}

// Unlike the two reads, this logs nothing and treats a failed open like a missing row.
bool TAveraging::Peek(bool method, int32_t key)
{
    if (!XLMTables)
        return false;
    TXLTable *t = method ? XLMTables->DefaultAveraging : XLMTables->ExperimentalAveraging;
    const bool found = Find(t, method ? QStringLiteral("MethodIndex") : QStringLiteral("ExperimentIndex"), key) == Found;
    if (found)
        // Zero revolutions would leave nothing to average over.
        NumberOfRevolutions = std::max(1, t->FieldByName(KRevolutions).AsInteger());
    t->Close();
    return found;
}

bool TAveraging::ReadDefaultDB(int32_t methodId)
{
    if (!XLMTables) {
        AddError(QStringLiteral("Default averaging: Read for MethodID: %1").arg(methodId));
        return true;
    }
    TXLTable *t = XLMTables->DefaultAveraging;
    const TFind found = Find(t, QStringLiteral("MethodIndex"), methodId);
    // A stored 0 or -3 is taken as 1; the row itself is not corrected.
    if (found == Found)
        NumberOfRevolutions = std::max(1, t->FieldByName(KRevolutions).AsInteger());
    // Closed before the append below, because WriteDefaultDB opens this same table again through
    // Write.
    t->Close();
    if (found == Failed)
        AddError(QStringLiteral("Default averaging: Read for MethodID: %1").arg(methodId));
    else if (found == Missing && TXLMethod::Exists(methodId))
        // Defaults belong to a method: none is made for one that does not exist.
        WriteDefaultDB(methodId);
    return true;
}

bool TAveraging::ReadDB(int32_t experimentNumber)
{
    if (!XLMTables) {
        AddError(QStringLiteral("Averaging: Read for Experiment: %1").arg(experimentNumber));
        return true;
    }
    TXLTable *t = XLMTables->ExperimentalAveraging;
    const TFind found = Find(t, QStringLiteral("ExperimentIndex"), experimentNumber);
    if (found == Found)
        NumberOfRevolutions = std::max(1, t->FieldByName(KRevolutions).AsInteger());
    t->Close();
    if (found == Failed)
        AddError(QStringLiteral("Averaging: Read for Experiment: %1").arg(experimentNumber));
    else if (found == Missing)
        WriteDB(experimentNumber);
    return true;
}

// Updates the row when Find located it and appends one with its key when it did not. The steps are
// chained with &&, so the first failure skips Post.
bool TAveraging::Write(bool method, int32_t key)
{
    if (!XLMTables)
        return false;
    TXLTable *t = method ? XLMTables->DefaultAveraging : XLMTables->ExperimentalAveraging;
    const QString keyField = method ? QStringLiteral("MethodIndex") : QStringLiteral("ExperimentIndex");
    const TFind found = Find(t, keyField, key);
    bool ok = found != Failed;
    if (found == Found)
        ok = t->Edit() && t->FieldByName(KRevolutions).SetAsInteger(NumberOfRevolutions) && t->Post();
    else if (found == Missing)
        ok = t->Append() && t->FieldByName(keyField).SetAsInteger(key)
             && t->FieldByName(KRevolutions).SetAsInteger(NumberOfRevolutions) && t->Post();
    if (!ok) {
        // Drops the half-made edit or append, so that closing the table does not meet a pending
        // row.
        t->Cancel();
        const QString name = t->Name();
        if (method)
            AddError(found == Found ? QStringLiteral("Averaging: WriteDefaultDB, Detector: Table: %1 MethodID: %2").arg(name).arg(key)
                                    : QStringLiteral("Averaging: WriteDefaultDB, Table: %1 MethodID: %2").arg(name).arg(key));
        else
            AddError(found == Found ? QStringLiteral("Averaging: WriteDB, Table: %1 ExperimentID: %2").arg(name).arg(key)
                                    : QStringLiteral("Averaging: WriteDB, Detector: Table: %1 ExperimentID: %2").arg(name).arg(key));
    }
    t->Close();
    return ok;
}

bool TAveraging::WriteDefaultDB(int32_t methodId)
{
    if (!XLMTables) {
        AddError(QStringLiteral("Averaging: WriteDefaultDB, Table: DefaultAveraging MethodID: %1").arg(methodId));
        return false;
    }
    return Write(true, methodId);
}

bool TAveraging::WriteDB(int32_t experimentNumber)
{
    if (!XLMTables) {
        AddError(QStringLiteral("Averaging: WriteDB, Table: ExperimentalAveraging ExperimentID: %1").arg(experimentNumber));
        return false;
    }
    return Write(false, experimentNumber);
}
