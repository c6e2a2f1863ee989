#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// The machine database's schema, compiled in: every table with its fields in
// order. It generates the DDL and is the one list against which table and
// field names coming from filters and deletions are checked.

enum class TFieldType { AutoInc, Integer, Float, String, Boolean };

struct TFieldDef
{
    QString Name;
    TFieldType Type;
    int Size = 0; // characters, for String fields
};

struct TTableDef
{
    QString Name;
    QList<TFieldDef> Fields;
    QStringList Indexes; // fields with an index of their own

    // Index of a field by name, ignoring case; -1 when the table lacks it.
    int FieldIndex(const QString &name) const;
    // The key field (AutoInc, or CellTypes' CellTypeID); -1 when the table has none.
    int KeyIndex() const;
};

namespace DBSchema {
// Every table of the machine database, in declaration order.
const QList<TTableDef> &Tables();
// A table by name, ignoring case; nullptr when unknown.
const TTableDef *FindTable(const QString &name);
// CREATE TABLE and CREATE INDEX statements for an empty database.
QStringList CreateStatements();
// An identifier quoted for SQL text (only ever applied to schema names).
QString Quote(const QString &identifier);
}
