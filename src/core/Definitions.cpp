/*
 * Loads six tables of name and id pairs from the machine database into memory and answers lookups
 * in both directions. The constructor runs ReadDB, which walks a list of sources and fills one
 * pair list per table through ReadTable. The lookups then scan those lists from the front and
 * don't touch the database. A failed lookup is reported through AddError and gives -1 or an empty
 * string, but an unknown board id is not reported.
 */
#include "core/Definitions.h"

#include "core/Datamod.h"
#include "core/ErrorLog.h"

TDefinitions *Definitions = nullptr;

namespace {

// Appends every row of the table in table order; false when it can't be read.
bool ReadTable(TXLTable *table, const QString &idField, TDefinitions::TPairs &pairs)
{
    if (!XLMTables || !table || !XLMTables->Connected())
        return false;
    // A filter still set on the shared table object would leave rows out of the list.
    XLMTables->ClearTableFilter(table);
    if (!table->Open() || !table->Refresh()) { // Refresh reads now and says whether it could
        table->Close();
        return false;
    }
    // Both columns are checked before the loop, so a table that lacks one adds no pairs and counts
    // as unreadable. An empty table is a success with no pairs.
    bool ok = table->FindField(QStringLiteral("String")) && table->FindField(idField);
    if (ok) {
        for (table->First(); !table->Eof(); table->Next())
            pairs.append({table->FieldByName(QStringLiteral("String")).AsString(),
                          table->FieldByName(idField).AsInteger()});
    }
    table->Close();
    return ok;
}

}

TDefinitions::TDefinitions(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("Definitions"));
    ReadDB();
}

TDefinitions::~TDefinitions()
{
    // Destroying an object that is not the global one leaves the global pointer as it is.
    if (Definitions == this)
        Definitions = nullptr;
}

void TDefinitions::ReadDB()
{
    // The table is held as a pointer to member, so the list can be built while XLMTables is null;
    // it is applied after the null check in the loop.
    struct Source {
        TXLTable *TXLMTables::*Table;
        const char *IdField;
        TPairs *Pairs;
        const char *What;
    };
    const Source sources[] = {
        {&TXLMTables::SystemDefinitions, "SystemID", &Systems, "System"},
        {&TXLMTables::FunctionDefinitions, "FunctionID", &Functions, "Function"},
        {&TXLMTables::PortDefinitions, "PortID", &Ports, "Port"},
        {&TXLMTables::RangeDefinitions, "RangeID", &Ranges, "Range"},
        {&TXLMTables::Boards, "BoardID", &Boards, "Board"},
        {&TXLMTables::AccessDefinitions, "AccessID", &AccessLevels, "UserAccessLevel"},
    };
    for (const Source &s : sources) {
        // Cleared before the read, so a second call doesn't double the pairs and a table that
        // fails leaves an empty list, not old ids.
        s.Pairs->clear();
        TXLTable *table = XLMTables ? XLMTables->*s.Table : nullptr;
        if (!ReadTable(table, QLatin1String(s.IdField), *s.Pairs))
            AddError(QStringLiteral("Definitions::ReadDB(), getting %1 definitions.").arg(QLatin1String(s.What)));
    }
}

int TDefinitions::FindName(const TPairs &pairs, const QString &name, const QString &logText)
{
    for (const auto &pair : pairs) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0) {
            // A negative id in the table is logged like a missing name but still returned as
            // stored.
            if (pair.second < 0)
                AddError(logText + name);
            return pair.second;
        }
    }
    AddError(logText + name);
    return -1;
}

// found tells an unknown id from a known one whose name is empty; both return an empty string.
QString TDefinitions::FindId(const TPairs &pairs, int id, bool *found)
{
    for (const auto &pair : pairs) {
        if (pair.second == id) {
            *found = true;
            return pair.first;
        }
    }
    *found = false;
    return QString();
}

int TDefinitions::GetSystemInt(const QString &name)
{
    return FindName(Systems, name, QStringLiteral("Definitions::GetSystemInt, getting System: "));
}

int TDefinitions::GetFunctionInt(const QString &name)
{
    return FindName(Functions, name, QStringLiteral("Definitions::GetFunctionInt, getting Function: "));
}

int TDefinitions::GetPortInt(const QString &name)
{
    return FindName(Ports, name, QStringLiteral("Definitions::GetPortInt, getting Port: "));
}

int TDefinitions::GetRangeInt(const QString &name)
{
    return FindName(Ranges, name, QStringLiteral("Definitions::GetRangeInt, getting Range: "));
}

QString TDefinitions::GetSystemString(int id)
{
    bool found = false;
    const QString name = FindId(Systems, id, &found);
    if (!found)
        AddError(QStringLiteral("Definitions::GetSystemString, getting System: ") + QString::number(id));
    return name;
}

QString TDefinitions::GetUserAccessString(int id)
{
    bool found = false;
    const QString name = FindId(AccessLevels, id, &found);
    if (!found)
        AddError(QStringLiteral("Definitions::GetUserAccessString, getting UserAccess: ") + QString::number(id));
    return name;
}

QString TDefinitions::GetBoardString(int id)
{
    bool found = false;
    return FindId(Boards, id, &found);
}
