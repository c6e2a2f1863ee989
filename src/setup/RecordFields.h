#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

class QFormLayout;
class QLineEdit;
class QWidget;

// The edit fields of one row of a table, for the editors that store a field
// as soon as it is left. Each row of the table below is one line edit (named
// as its control) bound to one field, with the kind of value it takes and its
// limits. ShowRow fills the edits from the row; a field that is left is
// checked and stored at once; a value out of its limits or refused by a rule
// is named in a message and the stored value comes back; a write that the
// database refuses is reported and the typed value stays for the next try.
class TRecordFields : public QObject
{
    Q_OBJECT
public:
    enum TKind { Text, Integer, Float };
    struct TRow {
        TRow(const QString &objectName, const QString &field, TKind kind = Text, double min = 0.0, double max = 0.0,
             const QString &label = QString())
            : ObjectName(objectName), Field(field), Kind(kind), Min(min), Max(max), Label(label)
        {
        }
        QString ObjectName;
        QString Field;
        TKind Kind = Text;
        double Min = 0.0;
        double Max = 0.0;
        QString Label; // named in messages
    };
    // A check across the fields of the row: the values as they would be
    // stored (by field name); an empty text passes, any other is the message.
    using TRule = std::function<QString(const QVariantMap &values)>;

    TRecordFields(const QString &table, QObject *owner = nullptr);

    // The row edited: keyFields joined by ";" with one value each.
    void SetKey(const QString &keyFields, const QVariantList &keyValues);
    bool HasRow() const { return FHasRow; }

    // Makes the edit of a row and adds it to the form under its label.
    QLineEdit *AddRow(QFormLayout *form, const QString &label, const TRow &row, QWidget *parent);
    QLineEdit *Edit(const QString &objectName) const;
    void AddRule(TRule rule) { FRules << std::move(rule); }

    // Reads the row into the edits (empty edits, disabled, when there is none).
    bool ShowRow();
    // Checks and stores every field whose text differs from the stored value
    // (one write for the row); false when a value is refused or the write
    // fails, after its message.
    bool StoreRow();
    // The leaving of one edit.
    bool StoreField(QLineEdit *edit);

    // Called after each stored value (a redraw).
    std::function<void()> OnStored;
    // The title of the messages.
    QString Title;

    // The value of a text for a row; invalid when it is not one within the limits.
    static QVariant Parse(const TRow &row, const QString &text);
    static QString Format(const TRow &row, const QVariant &value);

private:
    bool Check(const TRow &row, const QString &text, QVariant &value);
    bool Write(const QStringList &fields, const QVariantList &values);
    QVariantMap StoredValues() const;

    QString FTable;
    QStringList FKeyFields;
    QVariantList FKeyValues;
    QList<TRow> FRows;
    QList<QLineEdit *> FEdits;
    QList<TRule> FRules;
    QVariantMap FStored; // by field, as last read or stored
    bool FHasRow = false;
};
