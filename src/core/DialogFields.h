#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QDialog;
class QLineEdit;
class QPushButton;
class TNumberEdit;

// The value fields of a dialog that asks for numbers or times, and its OK:
// one behaviour for all of them. The dialog opens with the focus in its first
// field, the text selected to be typed over. Return in a field is OK. OK
// takes the field being typed in as leaving it would, and on a refusal the
// dialog stays open with the focus back in the refused field, its text
// selected and the reason under it, so that a correction typed then is what
// the next OK takes. A click on OK leaves the field before the click
// arrives: a field refused as it was left stays refused until it is next
// left with a value taken, and OK shows it again rather than closing.
class TDialogFields : public QObject
{
    Q_OBJECT
public:
    // The field's leaving step: false when it refused the text (it has told
    // why under the field and put the text back).
    using Leave = std::function<bool()>;

    // Makes OK the dialog's default button.
    TDialogFields(QDialog *dialog, QPushButton *ok);

    // The dialog's number validator; Return there is OK's.
    TNumberEdit *Numbers = nullptr;

    // A field with steps of the dialog's own (enter may be empty).
    void Add(QLineEdit *field, std::function<void()> enter, Leave leave);
    // A time field (digits, blanks and colons): a key that can't be part of
    // a time is told at once, as takes says ("hours, minutes and seconds as
    // HHH:MM:SS"). It stays as typed; where an input mask drops it, the next
    // OK shows the time rather than taking it.
    void AddTime(QLineEdit *field, const QString &takes, std::function<void()> enter, Leave leave);
    // The focus into the first field shown and enabled, its text selected;
    // the dialog calls it once it has filled its fields on showing.
    void Open();
    // OK's first step: true when every field shown holds a value taken.
    bool Take();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TField {
        QLineEdit *Edit = nullptr;
        QPointer<QObject> Alive; // the edit, compared as an object: events come while it is destroyed

        std::function<void()> Enter;
        Leave LeaveStep;
        QString TimeTakes; // empty for other fields
        bool Refused = false;
        bool KeyRefused = false; // a key dropped by the field's mask
        QString Told, KeyTold;
    };
    TField *Find(const QObject *edit);
    bool RunLeave(TField &field);
    void Refocus(TField &field, const QString &told);
    void TellTimeKey(TField &field, const QString &typed);

    QDialog *FDialog;
    QPointer<QPushButton> FOk;
    QList<TField> FFields;
    QPointer<QObject> FEntered;
};
