/*
 * Presents one database table as a cursor over rows held in memory, with browse, edit and insert
 * states. Opening only settles the filter; the rows are read by the first call that needs them,
 * through EnsureLoaded and Load. Assignments through TXLField go to a buffer, which Post writes to
 * the database and then reads back into the row list. Moving the cursor or changing the filter
 * first posts an edit under way, and drops it if that fails. Failures leave their text in
 * FLastError, and those of SQL statements run through Run are also reported to the error log.
 */
#include "core/XLTable.h"

#include "core/ErrorLog.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <cmath>

namespace {

// Set while AddError runs, so that an error reported from within it goes to qWarning instead of
// entering AddError again.
bool GReporting = false;

QString BoolText(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// Texts are bound as non-null values, so that '' compares as a text.
QVariant TextBind(const QString &s)
{
    return QVariant(s.isNull() ? QString(QLatin1String("")) : s);
}

} // namespace

// ---------------------------------------------------------------- TXLField

QString TXLField::FieldName() const
{
    return IsValid() ? FTable->FDef->Fields[FIndex].Name : QString();
}

QVariant TXLField::Value() const
{
    // An invalid field, such as FieldByName returns for an unknown name, reads as null, which the
    // As... methods turn into an empty text, 0 or false.
    return IsValid() ? FTable->CurrentValue(FIndex) : QVariant();
}

bool TXLField::IsNull() const
{
    return Value().isNull();
}

QString TXLField::AsString() const
{
    const QVariant v = Value();
    if (v.isNull())
        return QString(QLatin1String(""));
    // Booleans are kept as numbers, 0 for false; they read as the same words that AsBoolean and
    // Normalised accept back.
    if (FTable->FDef->Fields[FIndex].Type == TFieldType::Boolean)
        return BoolText(v.toLongLong() != 0);
    // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 reads as 0.3, not
    // 0.30000000000000004.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

int TXLField::AsInteger() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || d >= 2147483648.0 || d < -2147483648.0)
            return 0;
        // Rounds to the nearest, halves away from zero: 2.5 gives 3 and -2.5 gives -3. Infinities,
        // NaN and values such as 3e9 have already returned 0.
        return int(std::lround(d));
    }
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok)
        return 0;
    return int(n);
}

double TXLField::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0.0;
    // Text that is no number reads as 0, just as null does.
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

bool TXLField::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull())
        return false;
    // Only "True" in any case and "1" count as true; a text such as "yes" or "2" is false.
    if (v.typeId() == QMetaType::QString)
        return v.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v.toString() == QLatin1String("1");
    return v.toDouble() != 0.0;
}

bool TXLField::SetValue(const QVariant &value)
{
    if (!IsValid())
        return false;
    return FTable->SetBufferValue(FIndex, value);
}

// ---------------------------------------------------------------- TXLTable

TXLTable::TXLTable(const QString &name, const QString &tableName, const QString &connection)
    : FName(name), FTableName(tableName), FConnection(connection), FDef(DBSchema::FindTable(tableName))
{
    // The SQL is built from FTableName, so it takes the name as the schema spells it. For an
    // unknown table FDef stays null and Open refuses.
    if (FDef)
        FTableName = FDef->Name;
}

TXLTable::~TXLTable() = default;

void TXLTable::ReportError(const QString &text)
{
    if (GReporting || !ErrorLog) {
        qWarning().noquote() << text;
        return;
    }
    GReporting = true;
    AddError(text);
    GReporting = false;
}

// Runs no query: it enters the browse state and leaves the reading to EnsureLoaded. With a refused
// filter it returns false, yet the table is then active and shows no rows; a repeated call on an
// open table returns the same verdict.
bool TXLTable::Open()
{
    if (Active())
        return FFilterValid;
    if (!FDef) {
        FLastError = QStringLiteral("unknown table %1").arg(FTableName);
        return false;
    }
    FState = dsBrowse;
    FRows.clear();
    FCur = -1;
    FEof = FBof = true;
    FLoaded = false;
    return Refilter();
}

// Parses the filter into FTerms and drops the rows held, so that the next access reads them anew
// and starts at the first one.
bool TXLTable::Refilter()
{
    FTerms.clear();
    FFilterValid = true;
    if (FFiltered) {
        QString why;
        if (!TFilterParser::Parse(FFilter, FTerms, &why, FDef)) {
            // Without terms Where gives no condition and a load would read the whole table.
            // FLoaded is therefore set below, which makes the empty row list stand as the result.
            FTerms.clear();
            FFilterValid = false;
            FLastError = QStringLiteral("filter refused: %1").arg(why);
        }
    }
    FRows.clear();
    FCur = -1;
    FEof = FBof = true;
    // A refused filter passes no row.
    FLoaded = !FFilterValid;
    return FFilterValid;
}

void TXLTable::Close()
{
    // An unposted edit is dropped here, not written. The filter text and its switch survive, so
    // the next Open applies them again.
    if (FState == dsEdit || FState == dsInsert)
        Cancel();
    FState = dsInactive;
    FRows.clear();
    FTerms.clear();
    FCur = -1;
    FEof = FBof = true;
    FLoaded = false;
}

// Reads the rows again and stays on the current one if it is still among them. After OpenLast or
// OpenOn this replaces their part with all rows the filter passes.
bool TXLTable::Refresh()
{
    if (!Active())
        return false;
    // Must come before the row id is taken: posting an insert makes the new row the current one.
    CheckBrowseMode();
    const qint64 keep = (FCur >= 0 && FCur < FRows.size()) ? FRows[FCur].RowId : -1;
    if (!FFilterValid)
        return false;
    return Load(keep);
}

void TXLTable::SetFilter(const QString &filter)
{
    if (filter == FFilter)
        return;
    FFilter = filter;
    if (Active()) {
        // The pending edit has to be posted before Refilter, which empties the row list and unsets
        // the cursor that Post works with.
        CheckBrowseMode();
        Refilter();
    }
}

void TXLTable::SetFiltered(bool on)
{
    if (on == FFiltered)
        return;
    FFiltered = on;
    if (Active()) {
        CheckBrowseMode();
        Refilter();
    }
}

// Joins the filter's terms with AND and adds their values to binds in the order of the question
// marks. Without terms the result is empty, and the callers then leave out the WHERE.
QString TXLTable::Where(QVariantList &binds) const
{
    QStringList parts;
    for (const TFilterTerm &t : FTerms) {
        const int index = FDef->FieldIndex(t.Field);
        const bool isText = index >= 0 && FDef->Fields[index].Type == TFieldType::String;
        // A text field never assigned reads as '' and compares so.
        const QString column = isText ? QStringLiteral("COALESCE(%1,'')").arg(DBSchema::Quote(t.Field))
                                      : DBSchema::Quote(t.Field);
        switch (t.Kind) {
        case TFilterTerm::Integer:
            parts << column + QStringLiteral(" = ?");
            // A text field compares with the number's text.
            binds << (isText ? QVariant(QString::number(t.IntValue)) : QVariant(qlonglong(t.IntValue)));
            break;
        case TFilterTerm::Text:
            parts << column + QStringLiteral(" = ?");
            binds << TextBind(t.TextValue);
            break;
        case TFilterTerm::Prefix:
            // Not LIKE: it ignores case and treats % and _ as wildcards.
            parts << QStringLiteral("substr(%1, 1, length(?)) = ?").arg(column);
            // Two marks, so the text is bound twice. For the prefix AB a stored ABC is cut to its
            // first two characters and matches, while abC does not.
            binds << TextBind(t.TextValue) << TextBind(t.TextValue);
            break;
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

// Reads every row the filter passes and puts the cursor on the one with keepRowId, or on the first
// when that row is absent.
bool TXLTable::Load(qint64 keepRowId)
{
    FRows.clear();
    FCur = -1;
    FEof = FBof = true;
    // Set before the query, so that a failing one is not run and reported again by each later
    // access. The table then reads as empty until Refresh, a filter change or a reopening.
    FLoaded = true;

    QVariantList binds;
    QString sql = SelectText();
    const QString where = Where(binds);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY rowid");

    // The false keeps Qt from opening a closed connection here; Run reports it as an error
    // instead.
    QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    QSqlQuery q(db);
    // Every row is copied into FRows in one pass, so the driver need not keep the result for
    // moving backwards.
    q.setForwardOnly(true);
    if (!Run(q, db, sql, binds, "Open"))
        return false;
    while (q.next())
        FRows << RowOf(q);
    if (!FRows.isEmpty()) {
        FCur = 0;
        FEof = false;
        // With row ids 4, 7 and 9 and 7 to keep, FCur becomes 1; with 8 to keep, nothing matches
        // and it stays 0.
        for (int i = 0; i < FRows.size(); ++i)
            if (FRows[i].RowId == keepRowId) {
                FCur = i;
                break;
            }
    }
    return true;
}

// Reads only the rows that tail selects; tail is the SQL after the table name and starts with its
// own space. Since FLoaded is set, the part passes for the whole table: moves, RecordCount and
// Locate see nothing else until the rows are read again.
bool TXLTable::LoadPart(const QString &tail, const QVariantList &binds)
{
    FRows.clear();
    FCur = -1;
    FEof = FBof = true;
    FLoaded = true;
    QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!Run(q, db, SelectText() + tail, binds, "Open"))
        return false;
    while (q.next())
        FRows << RowOf(q);
    if (!FRows.isEmpty()) {
        FCur = 0;
        FEof = false;
    }
    return true;
}

// Opens the table on the single row with the highest row id that the filter passes, without
// reading the others. It returns true even when there is no such row; the table is then open and
// empty.
bool TXLTable::OpenLast()
{
    Close();
    if (!Open())
        return false;
    QVariantList binds;
    const QString where = Where(binds);
    return LoadPart((where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) +
                        QStringLiteral(" ORDER BY rowid DESC LIMIT 1"),
                    binds);
}

// Opens the table on the rows whose field equals the value, and closes it again when there are
// none. The filter is switched off for this and stays off afterwards.
bool TXLTable::OpenOn(const QString &field, const QVariant &value)
{
    Close();
    SetFiltered(false);
    const int index = FDef ? FDef->FieldIndex(field) : -1;
    if (index < 0 || !Open()) {
        FLastError = QStringLiteral("unknown field %1").arg(field);
        Close();
        return false;
    }
    // NOCASE makes SQLite ignore the case of the letters A to Z only; accented and other letters
    // must match exactly.
    const bool text = FDef->Fields[index].Type == TFieldType::String;
    const QString name = DBSchema::Quote(FDef->Fields[index].Name);
    if (!LoadPart(QStringLiteral(" WHERE ") + name + (text ? QStringLiteral(" = ? COLLATE NOCASE") : QStringLiteral(" = ?")) +
                      QStringLiteral(" ORDER BY rowid"),
                  {value}) ||
        FRows.isEmpty()) {
        Close();
        return false;
    }
    return true;
}

// Asked by Post and Delete before they write. A table without a gate may write at any time.
bool TXLTable::WriteAllowed()
{
    if (!FWriteGate || FWriteGate())
        return true;
    FLastError = QStringLiteral("the machine database is not open for writing");
    ReportError(QStringLiteral("XLTable::Post- Table %1 %2").arg(FName, FLastError));
    return false;
}

// Carries out the read that Open and Refilter put off. The const readers such as Eof and
// RecordCount come through here, hence the cast: asking a question may run a query and set the
// cursor.
bool TXLTable::EnsureLoaded() const
{
    if (!Active())
        return false;
    if (FLoaded)
        return true;
    auto *self = const_cast<TXLTable *>(this);
    // A row posted before the rows were read stands alone in FRows; its id is kept so that the
    // cursor is still on it afterwards, provided the filter passes it.
    const qint64 keep = (FCur >= 0 && FCur < FRows.size()) ? FRows[FCur].RowId : -1;
    return self->Load(keep);
}

// Ends an edit or insert one way or the other: whatever Post returns, the table is in neither
// state afterwards, so callers can move the cursor or replace the rows.
void TXLTable::CheckBrowseMode()
{
    if (FState == dsEdit || FState == dsInsert)
        if (!Post())
            Cancel();
}

void TXLTable::First()
{
    CheckBrowseMode();
    if (!EnsureLoaded())
        return;
    FCur = FRows.isEmpty() ? -1 : 0;
    FEof = FRows.isEmpty();
    FBof = true;
}

void TXLTable::Next()
{
    CheckBrowseMode();
    if (!EnsureLoaded())
        return;
    FBof = false;
    if (FCur + 1 < FRows.size()) {
        ++FCur;
        FEof = false;
    } else {
        // The cursor stays on the last row and only the flag changes. With three rows, Next goes
        // from 0 to 1 to 2, and the call after that sets Eof, so a loop until Eof visits the last
        // row too.
        FEof = true;
    }
}

void TXLTable::Prior()
{
    CheckBrowseMode();
    if (!EnsureLoaded())
        return;
    FEof = false;
    if (FCur > 0) {
        --FCur;
        FBof = false;
    } else {
        // As in Next, the cursor stays where it is, on the first row, and the flag tells that
        // there is nothing before it.
        FBof = true;
    }
    if (FRows.isEmpty())
        FEof = true;
}

void TXLTable::Last()
{
    CheckBrowseMode();
    if (!EnsureLoaded())
        return;
    FCur = int(FRows.size()) - 1;
    // Set at once, although the cursor is on a row that can be read; Next sets it only on the
    // attempt to go past that row.
    FEof = true;
    FBof = FRows.isEmpty();
}

bool TXLTable::Eof() const
{
    if (!EnsureLoaded())
        return true;
    return FEof;
}

bool TXLTable::Bof() const
{
    if (!EnsureLoaded())
        return true;
    return FBof;
}

bool TXLTable::IsEmpty() const
{
    // A row being inserted counts as content here, while RecordCount leaves it out until it is
    // posted.
    if (FState == dsInsert)
        return false;
    if (!EnsureLoaded())
        return true;
    return FRows.isEmpty();
}

int TXLTable::RecordCount() const
{
    if (!EnsureLoaded())
        return 0;
    return int(FRows.size());
}

int TXLTable::RecNo() const
{
    if (!EnsureLoaded())
        return -1;
    // Counts from 0; -1 means no current row.
    return FCur;
}

int TXLTable::FieldCount() const
{
    return FDef ? int(FDef->Fields.size()) : 0;
}

bool TXLTable::FindField(const QString &name) const
{
    return FDef && FDef->FieldIndex(name) >= 0;
}

TXLField TXLTable::FieldByName(const QString &name)
{
    const int index = FDef ? FDef->FieldIndex(name) : -1;
    // The error is reported here, once; the field returned is invalid, so reading it gives null
    // and SetValue gives false.
    if (index < 0)
        ReportError(QStringLiteral("XLTable::FieldByName- Table %1 has no field %2").arg(FName, name));
    return TXLField(this, index);
}

QVariant TXLTable::CurrentValue(int index) const
{
    if (index < 0 || !FDef || index >= FDef->Fields.size())
        return QVariant();
    // While editing, reads come from the buffer, so a value just assigned is seen before it is
    // posted.
    if (FState == dsEdit || FState == dsInsert)
        return FBuffer.Values.value(index);
    if (!Active())
        return QVariant();
    // Loads only when there is no current row, so a row just posted can be read without reading
    // the whole table.
    if (!(FCur >= 0 && FCur < FRows.size()) && !EnsureLoaded())
        return QVariant();
    // Loading may have set the cursor or left the table empty, so the range is tested again.
    if (FCur < 0 || FCur >= FRows.size())
        return QVariant();
    return FRows[FCur].Values.value(index);
}

// Converts a value to the form its field type is stored in; null stays null for every type. With
// ok false the value does not suit the field, as with "abc" for an integer.
QVariant TXLTable::Normalised(int index, const QVariant &value, bool *ok) const
{
    *ok = true;
    if (value.isNull())
        return QVariant();
    const TFieldDef &f = FDef->Fields[index];
    switch (f.Type) {
    case TFieldType::AutoInc:
    case TFieldType::Integer: {
        if (value.typeId() == QMetaType::Double) {
            const double d = value.toDouble();
            if (!std::isfinite(d)) {
                *ok = false;
                return QVariant();
            }
            // Rounded, not cut: 2.6 is stored as 3.
            return QVariant(qlonglong(std::llround(d)));
        }
        if (value.typeId() == QMetaType::Bool)
            return QVariant(qlonglong(value.toBool() ? 1 : 0));
        const qlonglong n = value.toLongLong(ok);
        return *ok ? QVariant(n) : QVariant();
    }
    case TFieldType::Float: {
        const double d = value.toDouble(ok);
        return *ok ? QVariant(d) : QVariant();
    }
    case TFieldType::String:
        if (value.typeId() == QMetaType::Bool)
            return QVariant(BoolText(value.toBool()));
        if (value.typeId() == QMetaType::Double)
            return QVariant(QString::number(value.toDouble(), 'g', 15));
        return TextBind(value.toString());
    case TFieldType::Boolean:
        if (value.typeId() == QMetaType::QString)
            return QVariant(qlonglong(value.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
                                      value.toString() == QLatin1String("1")));
        // Any number but 0 becomes 1, so a stored Boolean is 0 or 1 whatever was assigned.
        return QVariant(qlonglong(value.toDouble() != 0.0 ? 1 : 0));
    }
    return value;
}

// Takes a value into the edit buffer only; nothing reaches the database before Post. A refused
// value leaves the buffer and the state as they were.
bool TXLTable::SetBufferValue(int index, const QVariant &value)
{
    if (FState != dsEdit && FState != dsInsert) {
        FLastError = QStringLiteral("not in edit or insert state");
        ReportError(QStringLiteral("XLTable::SetField- Table %1 Field %2: %3")
                        .arg(FName, FDef->Fields[index].Name, FLastError));
        return false;
    }
    bool ok = true;
    const QVariant v = Normalised(index, value, &ok);
    if (!ok) {
        FLastError = QStringLiteral("value %1 does not suit field %2").arg(value.toString(), FDef->Fields[index].Name);
        ReportError(QStringLiteral("XLTable::SetField- Table %1 %2").arg(FName, FLastError));
        return false;
    }
    FBuffer.Values[index] = v;
    // Post writes marked fields only, so one never assigned keeps its stored value or, in a new
    // row, gets the database's default.
    FAssigned[index] = true;
    return true;
}

bool TXLTable::Edit()
{
    if (!Active()) {
        FLastError = QStringLiteral("dataset not open");
        return false;
    }
    // An edit or insert under way goes on with the values assigned so far.
    if (FState == dsEdit || FState == dsInsert)
        return true;
    if (!EnsureLoaded())
        return false;
    // With no row to edit, a new one is begun instead, so the caller may assign and post in either
    // case.
    if (FRows.isEmpty() || FCur < 0)
        return Append();
    // The copy carries the row id along, by which Post finds the row to update.
    FBuffer = FRows[FCur];
    FAssigned = QList<bool>(FDef->Fields.size(), false);
    FState = dsEdit;
    return true;
}

// Begins a new row without reading the existing ones, so adding to a long table stays cheap. FCur
// is not moved, so Cancel returns to the row that was current.
bool TXLTable::Append()
{
    if (!Active()) {
        FLastError = QStringLiteral("dataset not open");
        return false;
    }
    CheckBrowseMode();
    FBuffer = TRow();
    FBuffer.Values = QVariantList(FDef->Fields.size());
    FAssigned = QList<bool>(FDef->Fields.size(), false);
    FState = dsInsert;
    return true;
}

QString TXLTable::SelectText() const
{
    QStringList cols;
    for (const TFieldDef &f : FDef->Fields)
        cols << DBSchema::Quote(f.Name);
    // The row id comes first and the fields follow in schema order; RowOf relies on this when it
    // takes field i from column i + 1.
    return QStringLiteral("SELECT rowid, %1 FROM %2").arg(cols.join(QStringLiteral(", ")), DBSchema::Quote(FTableName));
}

TXLTable::TRow TXLTable::RowOf(const QSqlQuery &q) const
{
    const int n = FDef->Fields.size();
    TRow row;
    row.RowId = q.value(0).toLongLong();
    row.Values.reserve(n);
    for (int i = 0; i < n; ++i)
        row.Values << q.value(i + 1);
    return row;
}

// Prepares and executes a statement with its values bound by position, so binds must follow the
// order of the question marks. The operation only names the caller in the report.
bool TXLTable::Run(QSqlQuery &q, const QSqlDatabase &db, const QString &sql, const QVariantList &binds,
                   const char *operation)
{
    bool ok = db.isOpen() && q.prepare(sql);
    if (ok) {
        for (const QVariant &b : binds)
            q.addBindValue(b);
        ok = q.exec();
    }
    if (!ok) {
        FLastError = db.isOpen() ? q.lastError().text() : QStringLiteral("database not open");
        ReportError(QStringLiteral("XLTable::%1- Table %2 %3").arg(QLatin1String(operation), FName, FLastError));
    }
    return ok;
}

// Reads one row by its id, past any filter. A failure is not reported; Post then makes do with its
// buffer.
bool TXLTable::ReadRow(qint64 rowId, TRow &row)
{
    QSqlQuery q(QSqlDatabase::database(FConnection, false));
    q.setForwardOnly(true);
    if (!q.prepare(SelectText() + QStringLiteral(" WHERE rowid = ?")))
        return false;
    q.addBindValue(rowId);
    if (!q.exec() || !q.next())
        return false;
    row = RowOf(q);
    return true;
}

// Writes the assigned fields as an UPDATE or an INSERT and returns to browsing. On failure the
// state and the buffer stay, so the caller can correct a value and post again, or cancel. Outside
// an edit it does nothing and returns whether the table is open.
bool TXLTable::Post()
{
    if (FState != dsEdit && FState != dsInsert)
        return FState != dsInactive;

    QStringList cols;
    QVariantList binds;
    for (int i = 0; i < FDef->Fields.size(); ++i) {
        if (!FAssigned[i])
            continue;
        const TFieldDef &f = FDef->Fields[i];
        QVariant v = FBuffer.Values[i];
        // Text longer than its field is cut to the field's size.
        if (f.Type == TFieldType::String && !v.isNull() && f.Size > 0 && v.toString().size() > f.Size)
            v = QVariant(v.toString().left(f.Size));
        // An edit that leaves a field as stored writes nothing for it.
        if (FState == dsEdit && FCur >= 0 && FCur < FRows.size() && FRows[FCur].RowId == FBuffer.RowId &&
            v.isNull() == FRows[FCur].Values[i].isNull() && v == FRows[FCur].Values[i])
            continue;
        // Null and an empty text count as different above, so assigning '' over a null is still
        // written.
        cols << DBSchema::Quote(f.Name);
        binds << v;
    }

    if (!(FState == dsEdit && cols.isEmpty()) && !WriteAllowed())
        return false;
    QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    QSqlQuery q(db);
    QString sql;
    if (FState == dsEdit) {
        // Nothing differs from the stored row: the edit ends as a success without a statement, and
        // the write gate was not asked either.
        if (cols.isEmpty()) {
            FState = dsBrowse;
            return true;
        }
        QStringList sets;
        for (const QString &c : cols)
            sets << c + QStringLiteral(" = ?");
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(DBSchema::Quote(FTableName), sets.join(QStringLiteral(", ")));
        // Bound last, as the WHERE mark follows those of SET: two changed fields give value,
        // value, row id.
        binds << QVariant(FBuffer.RowId);
    } else if (cols.isEmpty()) {
        // SQLite accepts no INSERT with an empty column list; this form makes a row of defaults.
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(DBSchema::Quote(FTableName));
    } else {
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(DBSchema::Quote(FTableName), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }
    if (!Run(q, db, sql, binds, "Post"))
        return false;

    const qint64 rowId = FState == dsEdit ? FBuffer.RowId : q.lastInsertId().toLongLong();
    TRow row;
    // Reading the row back brings in what the database filled in, such as defaults and automatic
    // numbers. If that fails the write has still been made, so the buffer takes the row's place.
    if (!ReadRow(rowId, row)) {
        row = FBuffer;
        row.RowId = rowId;
    }
    // The filter is not applied to a posted row: one that no longer passes it, edited or new,
    // stays in the list until the rows are read again.
    if (FState == dsEdit) {
        if (FCur >= 0 && FCur < FRows.size())
            FRows[FCur] = row;
    } else if (FLoaded) {
        FRows << row;
        FCur = int(FRows.size()) - 1;
        FEof = FBof = false;
    } else {
        // Not read yet: the new row stands alone until the rows are read.
        FRows = {row};
        FCur = 0;
        FEof = FBof = false;
    }
    FState = dsBrowse;
    return true;
}

// Only the buffer is dropped. The row list and the cursor were not touched by the edit, so the
// stored values show again.
void TXLTable::Cancel()
{
    if (FState == dsEdit || FState == dsInsert)
        FState = dsBrowse;
    FBuffer = TRow();
    FAssigned.clear();
}

bool TXLTable::Delete()
{
    // A row not yet posted exists only in the buffer, so giving it up is all there is to delete.
    if (FState == dsInsert) {
        Cancel();
        return true;
    }
    if (FState == dsEdit)
        Cancel();
    if (!EnsureLoaded() || FCur < 0 || FCur >= FRows.size()) {
        FLastError = QStringLiteral("no current row");
        return false;
    }
    if (!WriteAllowed())
        return false;
    QSqlQuery q(QSqlDatabase::database(FConnection, false));
    bool ok = q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(DBSchema::Quote(FTableName)));
    if (ok) {
        q.addBindValue(FRows[FCur].RowId);
        ok = q.exec();
    }
    if (!ok) {
        FLastError = q.lastError().text();
        ReportError(QStringLiteral("XLTable::Delete- Table %1 %2").arg(FName, FLastError));
        return false;
    }
    // The following row moves into the gap and becomes current, so calling Next after a delete
    // passes over it. With five rows, deleting at 4 puts the cursor on 3; deleting the only row
    // leaves -1.
    FRows.removeAt(FCur);
    if (FCur >= FRows.size())
        FCur = int(FRows.size()) - 1;
    FEof = FRows.isEmpty();
    FBof = FCur <= 0;
    return true;
}

// Compares a stored value with a wanted one by the field's type. For texts null equals '', as in
// Where; for other types null matches only null.
bool TXLTable::Matches(int index, const QVariant &stored, const QVariant &wanted, bool caseInsensitive) const
{
    const TFieldType type = FDef->Fields[index].Type;
    if (type == TFieldType::String) {
        const QString a = stored.isNull() ? QString() : stored.toString();
        const QString b = wanted.isNull() ? QString() : wanted.toString();
        return a.compare(b, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
    }
    if (stored.isNull() || wanted.isNull())
        return stored.isNull() && wanted.isNull();
    bool ok = false;
    bool ok2 = false;
    if (type == TFieldType::Float) {
        const double a = stored.toDouble(&ok);
        const double b = wanted.toDouble(&ok2);
        return ok && ok2 && a == b;
    }
    // Compared by truth, so any stored number but 0 matches true.
    if (wanted.typeId() == QMetaType::Bool)
        return (stored.toLongLong() != 0) == wanted.toBool();
    const qlonglong a = stored.toLongLong(&ok);
    const qlonglong b = wanted.toLongLong(&ok2);
    return ok && ok2 && a == b;
}

// Moves to the first row whose fields all match. The fields are separated by semicolons, with one
// value each in the same order: "A; B" takes two values, and spaces around a name are dropped.
bool TXLTable::Locate(const QString &fields, const QVariantList &values, bool caseInsensitive)
{
    if (!Active()) {
        FLastError = QStringLiteral("dataset not open");
        return false;
    }
    // A pending edit is posted before the search, even if the arguments are then refused.
    CheckBrowseMode();
    const QStringList names = fields.split(QLatin1Char(';'));
    if (names.size() != values.size()) {
        FLastError = QStringLiteral("%1 fields but %2 values").arg(names.size()).arg(values.size());
        return false;
    }
    QList<int> indexes;
    for (const QString &n : names) {
        const int index = FDef->FieldIndex(n.trimmed());
        if (index < 0) {
            FLastError = QStringLiteral("unknown field %1").arg(n);
            return false;
        }
        indexes << index;
    }
    if (!EnsureLoaded())
        return false;
    for (int r = 0; r < FRows.size(); ++r) {
        bool all = true;
        for (int k = 0; k < indexes.size() && all; ++k)
            all = Matches(indexes[k], FRows[r].Values[indexes[k]], values[k], caseInsensitive);
        if (all) {
            FCur = r;
            FEof = false;
            FBof = r == 0;
            return true;
        }
    }
    // A miss leaves the cursor where it was and sets no error text.
    return false;
}

// Starts an edit of the row with these key values, or a new row that already carries them; the
// caller assigns the rest and calls Post. The found flag tells which of the two it was.
bool TXLTable::EditOrAppend(const QString &fields, const QVariantList &values, bool *found)
{
    const bool located = Locate(fields, values);
    if (found)
        *found = located;
    if (located)
        return Edit();
    if (!Append())
        return false;
    const QStringList names = fields.split(QLatin1Char(';'));
    if (names.size() != values.size())
        return false;
    // Assigning the keys marks them for Post, so the new row is stored with them and a later
    // Locate can find it.
    for (int k = 0; k < names.size(); ++k)
        if (!FieldByName(names[k].trimmed()).SetValue(values[k]))
            return false;
    return true;
}
