#pragma once
#include "core/DBSchema.h"
#include "core/FilterParser.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

class QSqlDatabase;
class QSqlQuery;
class TXLTable;

// A handle on one field of a dataset's current row (or of its edit buffer while
// the dataset is in edit or insert state). An empty field reads as the empty
// value of its type: 0, 0.0, "" or false. Setting a field needs edit or insert state.
class TXLField
{
public:
    TXLField() = default;
    TXLField(TXLTable *table, int index) : FTable(table), FIndex(index) {}

    bool IsValid() const { return FTable && FIndex >= 0; }
    QString FieldName() const;
    bool IsNull() const;
    QVariant Value() const;

    QString AsString() const;
    int AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;

    bool SetValue(const QVariant &value);
    bool SetAsString(const QString &value) { return SetValue(value); }
    bool SetAsInteger(int value) { return SetValue(value); }
    bool SetAsFloat(double value) { return SetValue(value); }
    bool SetAsBoolean(bool value) { return SetValue(value); }
    bool Clear() { return SetValue(QVariant()); }

private:
    TXLTable *FTable = nullptr;
    int FIndex = -1;
};

// One dataset of the machine database module, bound to one table. The rows
// that pass the filter are read when first needed, in key order; writes go
// straight to the database with bound values. No text of a filter ever becomes
// SQL text: the filter is parsed into comparisons whose fields are checked
// against the schema.
class TXLTable
{
public:
    enum TState { dsInactive, dsBrowse, dsEdit, dsInsert };

    // name: the dataset's component name (used in log texts);
    // tableName: a table of the schema; connection: the QtSql connection name.
    TXLTable(const QString &name, const QString &tableName, const QString &connection);
    ~TXLTable();
    TXLTable(const TXLTable &) = delete;
    TXLTable &operator=(const TXLTable &) = delete;

    QString Name() const { return FName; }
    QString TableName() const { return FTableName; }
    const TTableDef *Def() const { return FDef; }

    // Opening with a filter that can't be parsed leaves the table open and
    // empty, and returns false (LastError() says why).
    bool Open();
    void Close();
    bool Active() const { return FState != dsInactive; }
    TState State() const { return FState; }
    // Re-reads the rows, staying on the same row when it still passes.
    bool Refresh();
    // Open on the last row that passes the filter, read alone (a growing
    // table is not read whole for it); empty when no row passes.
    bool OpenLast();
    // Open, unfiltered, on the rows whose field equals the value (text
    // ignoring case), read alone; on the first of them. False when none.
    bool OpenOn(const QString &field, const QVariant &value);
    // Asked before each write: a write goes ahead only when it answers true.
    void SetWriteGate(std::function<bool()> gate) { FWriteGate = std::move(gate); }

    QString Filter() const { return FFilter; }
    // On an open dataset a new filter or filtering state applies at once (back to the first row).
    void SetFilter(const QString &filter);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool on);
    // Whether the last open or refresh accepted the filter text.
    bool FilterValid() const { return FFilterValid; }

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const;
    int RecordCount() const;
    int RecNo() const; // 0-based index of the current row, -1 when none

    // A field by name (case ignored). An unknown name gives an invalid handle
    // that reads empty and refuses writes.
    TXLField FieldByName(const QString &name);
    TXLField Field(int index) { return TXLField(this, index); }
    int FieldCount() const;
    bool FindField(const QString &name) const;

    // Edit the current row; on an empty dataset this appends a row instead.
    bool Edit();
    // A new row whose fields are all empty; only assigned fields are written.
    bool Append();
    // Writes the edit buffer. Text longer than its field is cut to the field's
    // size. A new row's key is read back into the row. On failure the dataset
    // stays in its edit or insert state, LastError() says why and the failure
    // is logged.
    bool Post();
    void Cancel();
    // Deletes the current row.
    bool Delete();

    // The first row whose fields equal the values; fields are one name or
    // several joined by ";" with one value each. Text compares ignore case when
    // asked. Found: current row = that row.
    bool Locate(const QString &fields, const QVariantList &values, bool caseInsensitive = false);
    bool Locate(const QString &field, const QVariant &value, bool caseInsensitive = false)
    {
        return Locate(field, QVariantList{value}, caseInsensitive);
    }

    // The row whose fields equal the values (as Locate), in edit state; when
    // there is none, a new row holding those values in those fields. found
    // tells which. False when the dataset refuses the edit or the new row.
    bool EditOrAppend(const QString &fields, const QVariantList &values, bool *found = nullptr);

    QString LastError() const { return FLastError; }

    // Logs through the error log unless a report is already on its way (the
    // error log itself writes through the database).
    static void ReportError(const QString &text);

private:
    friend class TXLField;
    struct TRow
    {
        qint64 RowId = 0;
        QVariantList Values;
    };

    bool EnsureLoaded() const;
    bool Load(qint64 keepRowId);
    // Reads the rows a statement's tail (after the select) gives, in place of the rows.
    bool LoadPart(const QString &tail, const QVariantList &binds);
    bool WriteAllowed();
    bool Refilter();
    void CheckBrowseMode();
    bool ReadRow(qint64 rowId, TRow &row);
    // "SELECT rowid, <every field> FROM <table>", and one row of its result.
    QString SelectText() const;
    TRow RowOf(const QSqlQuery &q) const;
    // Prepares, binds and runs a statement; a failure is logged as the
    // operation's and kept in LastError().
    bool Run(QSqlQuery &q, const QSqlDatabase &db, const QString &sql, const QVariantList &binds,
             const char *operation);
    QVariant CurrentValue(int index) const;
    bool SetBufferValue(int index, const QVariant &value);
    QVariant Normalised(int index, const QVariant &value, bool *ok) const;
    bool Matches(int index, const QVariant &stored, const QVariant &wanted, bool caseInsensitive) const;
    QString Where(QVariantList &binds) const;

    QString FName;
    QString FTableName;
    QString FConnection;
    const TTableDef *FDef = nullptr;

    QString FFilter;
    bool FFiltered = false;
    bool FFilterValid = true;
    QList<TFilterTerm> FTerms;

    TState FState = dsInactive;
    mutable bool FLoaded = false;
    mutable QList<TRow> FRows;
    mutable int FCur = -1;
    mutable bool FEof = true;
    mutable bool FBof = true;

    TRow FBuffer;
    QList<bool> FAssigned;
    QString FLastError;
    std::function<bool()> FWriteGate;
};
