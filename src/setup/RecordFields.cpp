/*
 * Ties line edits to the columns of one table row and writes changes back with SQL whose names are
 * checked against the schema and whose values are bound. SetKey and AddRow prepare the object,
 * then ShowRow loads the row into FStored and the edits. Leaving an edit goes through StoreField,
 * a whole form through StoreRow; both parse, ask the rules, and end in Write. FStored follows the
 * database: it changes only on a read or after a successful write, and refused edits are restored
 * from it.
 */
#include "setup/RecordFields.h"
#include "core/DBSchema.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Prompt.h"
#include "core/DbTransaction.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Field and table names come from the editors' own tables, never from input;
// they are still checked against the schema before they reach SQL text.
bool KnownField(const QString &table, const QString &field)
{
    const TTableDef *def = DBSchema::FindTable(table);
    return def && def->FieldIndex(field) >= 0;
}

} // namespace

TRecordFields::TRecordFields(const QString &table, QObject *owner) : QObject(owner), FTable(table)
{
}

void TRecordFields::SetKey(const QString &keyFields, const QVariantList &keyValues)
{
    // This only notes the key; the edits show the old row until ShowRow is called.
    FKeyFields = keyFields.split(QLatin1Char(';'));
    FKeyValues = keyValues;
}

QLineEdit *TRecordFields::AddRow(QFormLayout *form, const QString &label, const TRow &row, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(row.ObjectName);
    TRow r = row;
    // A label such as "&Speed:" is named "Speed" in messages.
    if (r.Label.isEmpty())
        r.Label = QString(label).remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed();
    // FRows and FEdits run in parallel: the same index gives a field and its edit, so both must
    // grow together.
    FRows << r;
    FEdits << edit;
    if (form)
        form->addRow(label, edit);
    // The signal also comes when a field is left untouched; the modified flag keeps that from
    // causing a write.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        if (edit->isModified())
            StoreField(edit);
    });
    return edit;
}

QLineEdit *TRecordFields::Edit(const QString &objectName) const
{
    for (QLineEdit *edit : FEdits)
        if (edit->objectName() == objectName)
            return edit;
    return nullptr;
}

QVariant TRecordFields::Parse(const TRow &row, const QString &text)
{
    // Text has no limits and is valid even when empty.
    if (row.Kind == Text)
        return text;
    const QString t = text.trimmed();
    bool ok = false;
    // The user's locale is tried first, so "2,5" works where the comma is the decimal sign; what
    // it refuses is tried again in the plain form with a point.
    double v = QLocale().toDouble(t, &ok);
    if (!ok)
        v = t.toDouble(&ok);
    // Both limits are allowed values. A number row left with the default limits 0 and 0 takes only
    // 0.
    if (!ok || v < row.Min || v > row.Max)
        return QVariant();
    if (row.Kind == Integer) {
        // The cast drops the fraction: 12.5 becomes 12, differs and is refused, while "12.0"
        // passes as 12.
        if (v != static_cast<double>(static_cast<long long>(v)))
            return QVariant();
        return static_cast<int>(v);
    }
    return v;
}

QString TRecordFields::Format(const TRow &row, const QVariant &value)
{
    // Fifteen digits keep a stored 0.1 readable as 0.1. StoreRow compares texts with this output,
    // so a change here changes what counts as edited.
    if (row.Kind == Float)
        return QLocale().toString(value.toDouble(), 'g', 15);
    return value.toString();
}

bool TRecordFields::ShowRow()
{
    FStored.clear();
    FHasRow = false;
    QStringList where;
    for (const QString &k : FKeyFields)
        if (KnownField(FTable, k))
            where << k + QStringLiteral(" = ?");
    QStringList fields;
    for (const TRow &r : FRows)
        if (KnownField(FTable, r.Field))
            fields << r.Field;
    // An unknown key field leaves the condition shorter than the key; the query is then skipped,
    // since it could match other rows.
    if (XLMTables && !fields.isEmpty() && where.size() == FKeyFields.size()) {
        QSqlQuery q(XLMTables->Mdb());
        q.prepare(QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + FTable
                  + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
        for (const QVariant &v : FKeyValues)
            q.addBindValue(v);
        if (q.exec() && q.next()) {
            FHasRow = true;
            for (int i = 0; i < fields.size(); ++i)
                FStored.insert(fields[i], q.value(i));
        }
    }
    for (int i = 0; i < FRows.size(); ++i) {
        FEdits[i]->setText(FHasRow ? Format(FRows[i], FStored.value(FRows[i].Field)) : QString());
        FEdits[i]->setModified(false);
        FEdits[i]->setEnabled(FHasRow);
    }
    return FHasRow;
}

QVariantMap TRecordFields::StoredValues() const
{
    return FStored;
}

bool TRecordFields::Check(const TRow &row, const QString &text, QVariant &value)
{
    // An invalid result comes from number rows only, so the message needs just two wordings.
    value = Parse(row, text);
    if (value.isValid())
        return true;
    QString message = row.Label + QStringLiteral(" must be ");
    if (row.Kind == Integer)
        message += QStringLiteral("a whole number from ") + QString::number(row.Min, 'g', 10) + QStringLiteral(" to ")
                   + QString::number(row.Max, 'g', 10);
    else
        message += QStringLiteral("a number from ") + QLocale().toString(row.Min, 'g', 10) + QStringLiteral(" to ")
                   + QLocale().toString(row.Max, 'g', 10);
    TPrompt::Error(message + QLatin1Char('.'), Title);
    return false;
}

bool TRecordFields::Write(const QStringList &fields, const QVariantList &values)
{
    QStringList sets;
    for (const QString &f : fields) {
        if (!KnownField(FTable, f))
            return false;
        sets << f + QStringLiteral(" = ?");
    }
    QStringList where;
    for (const QString &k : FKeyFields) {
        if (!KnownField(FTable, k))
            return false;
        where << k + QStringLiteral(" = ?");
    }
    bool ok = XLMTables != nullptr;
    QString why;
    if (ok) {
        TDbTransaction transaction;
        QSqlQuery q(XLMTables->Mdb());
        ok = q.prepare(QStringLiteral("UPDATE ") + FTable + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
                       + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
        // Placeholders are filled by position: for "SET A = ?, B = ? WHERE K = ?" the values of A
        // and B come first, then the key.
        for (const QVariant &v : values)
            q.addBindValue(v);
        for (const QVariant &v : FKeyValues)
            q.addBindValue(v);
        // Exactly one row must change before the commit. When the key matches none, there is no
        // database error text and the message says "no row".
        ok = ok && q.exec() && q.numRowsAffected() == 1;
        why = q.lastError().text();
        ok = ok && transaction.Commit();
    }
    if (!ok) {
        AddError(QStringLiteral("RecordFields, writing ") + fields.join(QStringLiteral(", "))
                               + QStringLiteral(" of table ") + FTable + QStringLiteral(": ") + why);
        TPrompt::Error(QStringLiteral("The change could not be stored: ") + (why.isEmpty() ? QStringLiteral("no row") : why),
                       Title);
        return false;
    }
    for (int i = 0; i < fields.size(); ++i)
        FStored.insert(fields[i], values[i]);
    return true;
}

bool TRecordFields::StoreField(QLineEdit *edit)
{
    const int i = FEdits.indexOf(edit);
    if (i < 0 || !FHasRow)
        return false;
    const TRow &row = FRows[i];
    QVariant value;
    if (!Check(row, edit->text(), value)) {
        edit->setText(Format(row, FStored.value(row.Field)));
        edit->setModified(false);
        return false;
    }
    // The rules judge a copy with the new value in it, so a refusal leaves FStored untouched.
    QVariantMap values = FStored;
    values.insert(row.Field, value);
    for (const TRule &rule : FRules) {
        const QString refusal = rule(values);
        if (!refusal.isEmpty()) {
            TPrompt::Error(refusal, Title);
            edit->setText(Format(row, FStored.value(row.Field)));
            edit->setModified(false);
            return false;
        }
    }
    // The modified flag stays set after a failed write, so leaving the field again repeats the
    // attempt.
    if (!Write({row.Field}, {value}))
        return false;
    edit->setModified(false);
    if (OnStored)
        OnStored();
    return true;
}

bool TRecordFields::StoreRow()
{
    if (!FHasRow)
        return true;
    // Only what the user changed is checked: a stored value outside today's
    // limits is shown as it is and kept until it is edited.
    QStringList fields;
    QVariantList values;
    QVariantMap all = FStored;
    for (int i = 0; i < FRows.size(); ++i) {
        if (FEdits[i]->text() == Format(FRows[i], FStored.value(FRows[i].Field)))
            continue;
        QVariant value;
        if (!Check(FRows[i], FEdits[i]->text(), value))
            return false;
        fields << FRows[i].Field;
        values << value;
        all.insert(FRows[i].Field, value);
    }
    if (fields.isEmpty())
        return true;
    // The rules see all new values together, so two fields that depend on each other can change in
    // one step. Nothing has been written yet.
    for (const TRule &rule : FRules) {
        const QString refusal = rule(all);
        if (!refusal.isEmpty()) {
            TPrompt::Error(refusal, Title);
            return false;
        }
    }
    // Texts can differ while the values agree, as "20.0" typed over a whole number 20; no write is
    // needed then.
    if (all == FStored)
        return true;
    if (!Write(fields, values))
        return false;
    for (QLineEdit *edit : FEdits)
        edit->setModified(false);
    if (OnStored)
        OnStored();
    return true;
}
