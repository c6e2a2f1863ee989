/*
 * Explains to the user why a spin box refuses a key or a value, while leaving the refusal itself
 * to the box. Watch puts a filter on the box; a typed character is first tried on a copy of the
 * text, and unacceptable text is reported on leaving, before the box restores its value. Both
 * events then go on to the box.
 */
#include "core/SpinBoxCheck.h"

#include "core/FieldMessage.h"
#include "core/Numberedit.h"

#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>

TSpinBoxCheck::TSpinBoxCheck(QAbstractSpinBox *box) : QObject(box), FBox(box) {}

void TSpinBoxCheck::Watch(QAbstractSpinBox *box)
{
    if (!box)
        return;
    auto *check = new TSpinBoxCheck(box);
    box->installEventFilter(check);
    QString range = check->RangeText();
    range[0] = range[0].toUpper();
    box->setToolTip(range);
}

QString TSpinBoxCheck::RangeText() const
{
    if (auto *spin = qobject_cast<QSpinBox *>(FBox))
        return TNumberEdit::RangeText(spin->minimum(), spin->maximum(), true);
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(FBox))
        return TNumberEdit::RangeText(spin->minimum(), spin->maximum(), false);
    return QString();
}

QString TSpinBoxCheck::ValueText() const
{
    if (auto *spin = qobject_cast<QSpinBox *>(FBox))
        return QString::number(spin->value());
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(FBox))
        return QLocale().toString(spin->value(), 'f', spin->decimals());
    return QString();
}

bool TSpinBoxCheck::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FBox)
        return QObject::eventFilter(watched, event);
    QLineEdit *edit = FBox->findChild<QLineEdit *>();
    if (event->type() == QEvent::KeyPress && edit) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        // Only one printable character without Ctrl or Alt counts as typing, so Backspace, arrows
        // and shortcuts go by untested.
        if (typed.size() == 1 && typed.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // The text as the key would leave it, judged by the box's own rules.
            QString candidate = edit->text();
            int caret = edit->cursorPosition();
            if (edit->hasSelectedText()) {
                caret = edit->selectionStart();
                candidate.remove(caret, edit->selectedText().size());
            }
            candidate.insert(caret, typed);
            // In a box from 0 to 50 holding "5", typing 7 at the end gives "57" with the caret at
            // 2, which validate calls Invalid.
            int position = caret + 1;
            if (FBox->validate(candidate, position) == QValidator::Invalid) {
                const QString why = typed.at(0).isDigit()
                                        ? QStringLiteral("%1 can't be typed here").arg(candidate.trimmed())
                                        : QStringLiteral("\"%1\" can't be typed here").arg(typed);
                // A refused digit is shown in the whole number it would make, any other character
                // by itself.
                TFieldMessage::Show(FBox, QStringLiteral("%1: the field takes %2.").arg(why, RangeText()));
            }
        }
    } else if (event->type() == QEvent::FocusOut && edit && !FBox->hasAcceptableInput()) {
        // The box puts its last value back as it is left.
        TFieldMessage::Show(FBox, QStringLiteral("%1 is outside the range, so %2 is kept (%3).")
                                      .arg(edit->text().trimmed(), ValueText(), RangeText()));
    }
    // The base filter returns false, so the box still handles the event.
    return QObject::eventFilter(watched, event);
}
