/*
 * Watches the registered edit fields of a dialog through an event filter and decides when OK may
 * go ahead. Gaining the focus runs a field's enter step and losing it runs the leave step, whose
 * refusal and message are kept in the field's record. Return clicks OK, and the dialog's OK
 * handler is expected to call Take, which looks through those records and puts the focus back in
 * the field that is not acceptable. Fields must be added before Open, which picks the first usable
 * one in the order of adding.
 */
#include "core/DialogFields.h"

#include "core/FieldMessage.h"
#include "core/Numberedit.h"

#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

TDialogFields::TDialogFields(QDialog *dialog, QPushButton *ok)
    : QObject(dialog), Numbers(new TNumberEdit(this)), FDialog(dialog), FOk(ok)
{
    Numbers->ReturnMovesOn = false;
    if (ok) {
        ok->setAutoDefault(true);
        ok->setDefault(true);
    }
}

void TDialogFields::Add(QLineEdit *field, std::function<void()> enter, Leave leave)
{
    if (!field)
        return;
    TField added;
    added.Edit = field;
    added.Alive = field;
    added.Enter = std::move(enter);
    added.LeaveStep = std::move(leave);
    FFields.append(added);
    field->installEventFilter(this);
}

void TDialogFields::AddTime(QLineEdit *field, const QString &takes, std::function<void()> enter, Leave leave)
{
    Add(field, std::move(enter), std::move(leave));
    // Add ignores a null field, so the last entry is checked before it gets the text; otherwise an
    // earlier field would turn into a time field.
    if (!FFields.isEmpty() && FFields.back().Edit == field)
        FFields.back().TimeTakes = takes;
}

TDialogFields::TField *TDialogFields::Find(const QObject *edit)
{
    for (TField &field : FFields) {
        // The pointer of a destroyed edit reads as null, so a null argument must not be allowed to
        // match it.
        if (edit && field.Alive.data() == edit)
            return &field;
    }
    return nullptr;
}

void TDialogFields::Open()
{
    for (TField &field : FFields) {
        if (field.Alive && field.Edit->isVisibleTo(FDialog) && field.Edit->isEnabled()) {
            field.Edit->setFocus(Qt::OtherFocusReason);
            field.Edit->selectAll();
            return;
        }
    }
}

bool TDialogFields::RunLeave(TField &field)
{
    // A field without a leave step counts as taken. The message is read after the step has run,
    // because the step is what shows it.
    const bool taken = !field.LeaveStep || field.LeaveStep();
    field.Refused = !taken;
    field.Told = taken ? QString() : TFieldMessage::Shown(field.Edit);
    return taken;
}

// Moving the focus can run the enter step, which may change the message, so the message is
// compared afterwards and shown again if it differs.
void TDialogFields::Refocus(TField &field, const QString &told)
{
    field.Edit->setFocus(Qt::OtherFocusReason);
    field.Edit->selectAll();
    if (!told.isEmpty() && TFieldMessage::Shown(field.Edit) != told)
        TFieldMessage::Show(field.Edit, told);
}

bool TDialogFields::Take()
{
    for (TField &field : FFields) {
        if (field.KeyRefused && field.Alive) {
            // Cleared at once, so a dropped key holds up a single OK: the first shows the time
            // again, the next goes on to the leave step.
            field.KeyRefused = false;
            Refocus(field, field.KeyTold);
            return false;
        }
    }
    // The field typed in is left as OK would leave it; the focus stays.
    if (TField *typing = Find(FDialog->focusWidget()); typing && !RunLeave(*typing)) {
        Refocus(*typing, typing->Told);
        return false;
    }
    // Refusals from fields left earlier. Hidden and disabled fields are passed over, since the
    // user could not correct them there.
    for (TField &field : FFields) {
        if (field.Refused && field.Alive && field.Edit->isVisibleTo(FDialog) && field.Edit->isEnabled()) {
            Refocus(field, field.Told);
            return false;
        }
    }
    return true;
}

void TDialogFields::TellTimeKey(TField &field, const QString &typed)
{
    // Keys such as Backspace carry no printable character and pass; with "1x:y" the x is reported
    // and the search ends.
    for (const QChar c : typed) {
        if (c.isPrint() && !c.isDigit() && c != QLatin1Char(':') && c != QLatin1Char(' ')) {
            if (field.Edit->inputMask().isEmpty()) {
                // Typed all the same, so that the time is refused as typed.
                TFieldMessage::Show(field.Edit, QStringLiteral("\"%1\" can't be part of a time: the field takes %2.").arg(c).arg(field.TimeTakes));
                return;
            }
            // A mask drops the key, and the next digit takes its place: the
            // time is then another than the one typed, so OK first shows it.
            field.KeyRefused = true;
            field.KeyTold = QStringLiteral("\"%1\" can't be part of a time, so it was not typed: the field takes %2. Check the time, then OK.")
                             .arg(c)
                             .arg(field.TimeTakes);
            TFieldMessage::Show(field.Edit, field.KeyTold);
            return;
        }
    }
}

bool TDialogFields::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    TField *field = type == QEvent::FocusIn || type == QEvent::FocusOut || type == QEvent::KeyPress ? Find(watched) : nullptr;
    if (!field)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        // Coming back from a box or a menu over the dialog is no new entry.
        if (FEntered != field->Alive) {
            FEntered = field->Alive.data();
            if (field->Enter)
                field->Enter();
        }
        break;
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Losing the focus to another window or a popup keeps FEntered, so neither the leave step
        // nor, on return, the enter step runs.
        if (FEntered == field->Alive && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // Cleared before the step runs, so a further loss of focus caused by the step itself
            // doesn't run it again.
            FEntered = nullptr;
            RunLeave(*field);
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (FOk && FOk->isEnabled())
                FOk->click();
            // Swallowed even when OK is disabled, so the key doesn't go on to the edit or the
            // dialog's default button.
            return true;
        }
        if (!field->TimeTakes.isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            TellTimeKey(*field, key->text());
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
