/*
 * Guards one numeric line edit at a time. Attach hooks the edit and remembers its text and limits;
 * from then on eventFilter sees key presses before the edit does, runs them through KeyPress and
 * KeyDown, and tells of a character that breaks the number. Text mirrors the edit: the key
 * handlers predict it, and the textChanged connection then sets it to what the edit really holds.
 * On leaving, a window calls Exit, which lets IsValid parse and range-check the text and puts
 * SavedText back when that fails. IsValid leaves its reason in FRefusal, which TellRefused reads
 * afterwards.
 */
#include "core/Numberedit.h"

#include "core/FieldMessage.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <cmath>
#include <limits>

namespace {
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool IsSign(QChar c) { return c == QLatin1Char('+') || c == QLatin1Char('-'); }
bool IsExponent(QChar c) { return c == QLatin1Char('e') || c == QLatin1Char('E'); }

int32_t TruncatedToInt(double value)
{
    // NaN is the one value that differs from itself; it would slip past both limit tests below and
    // reach the cast.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
}

TNumberEdit::TNumberEdit(QObject *owner) : QObject(owner) {}

// Gives null for a null control, for one that is no QLineEdit and for an edit with an input mask,
// so callers need just one test.
QLineEdit *TNumberEdit::PlainEdit(QObject *control)
{
    auto *edit = qobject_cast<QLineEdit *>(control);
    if (!edit || !edit->inputMask().isEmpty())
        return nullptr;
    return edit;
}

QChar TNumberEdit::DecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

void TNumberEdit::Attach(QObject *control, double min, double max, bool integerOnly)
{
    QLineEdit *edit = PlainEdit(control);
    if (!edit)
        return;
    // Moving to another edit takes the filter and the textChanged connection off the former one,
    // or its keys would still be handled here.
    if (Edit && Edit != edit) {
        Edit->removeEventFilter(this);
        disconnect(Edit, nullptr, this, nullptr);
    }
    // Attaching the same edit again skips this, which would otherwise add a second connection. The
    // limits and SavedText below are renewed either way.
    if (Edit != edit) {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this, edit](const QString &text) {
            if (Edit == edit)
                Text = text;
        });
    }
    Edit = edit;
    Min = min;
    Max = max;
    IntegerOnly = integerOnly;
    Text = edit->text();
    SavedText = Text;
    // A tool tip the edit already has is kept.
    if (edit->toolTip().isEmpty())
        ShowRange(edit, min, max, integerOnly);
}

// Group separators are left out because IsValid rejects them: 10000 must not be shown as "10,000".
// Fifteen significant digits hide binary rounding, so 0.1 stays "0.1".
QString TNumberEdit::NumberText(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

QString TNumberEdit::RangeText(double min, double max, bool integerOnly)
{
    return (integerOnly ? QStringLiteral("a whole number from ") : QStringLiteral("a number from ")) + NumberText(min)
           + QStringLiteral(" to ") + NumberText(max);
}

void TNumberEdit::ShowRange(QLineEdit *edit, double min, double max, bool integerOnly)
{
    if (!edit)
        return;
    QString range = RangeText(min, max, integerOnly);
    range[0] = range[0].toUpper();
    edit->setToolTip(range);
}

void TNumberEdit::Tell(const QString &text) const
{
    TFieldMessage::Show(Edit, text);
}

void TNumberEdit::TellRefused(const QString &kept) const
{
    const QString keeps = kept.trimmed().isEmpty() ? QStringLiteral("the field is left empty")
                                                   : QStringLiteral("%1 is kept").arg(kept.trimmed());
    // With 50 saved and 999999 typed into a 1 to 60000 field this reads "999999 is above the
    // largest value, 60000, so 50 is kept (a whole number from 1 to 60000)." The three texts go
    // into one arg call, so a "%2" inside the typed text is not replaced in turn.
    Tell(QStringLiteral("%1, so %2 (%3).").arg(FRefusal.isEmpty() ? QStringLiteral("Refused") : FRefusal, keeps,
                                                RangeText(Min, Max, IntegerOnly)));
}

bool TNumberEdit::Accepts(const QString &T, QChar k, int caret, int selection, bool integerOnly, QChar separator)
{
    Q_UNUSED(selection);
    const QChar point = QLatin1Char('.');
    const auto isSeparator = [&](QChar c) { return c == separator || c == point; };
    const bool digit = IsDigit(k), sign = IsSign(k), exponent = IsExponent(k), sep = isSeparator(k);
    if (!digit && !sign && !exponent && !sep)
        return k == QChar(8); // Backspace passes; KeyDown follows it
    if (integerOnly && exponent)
        return false;
    const bool empty = T.isEmpty();
    const QChar first = empty ? QChar() : T.front();
    const QChar last = empty ? QChar() : T.back();
    const bool lastIsExponent = !empty && IsExponent(last);
    // One matching rule is enough. They look at the first and last characters and at what the text
    // already contains, not at the whole number, so they are looser than IsValid. For "1e-3", rule
    // 4 takes the "e", rule 5 the "-" and rule 2 the "3".
    return (empty && (sign || digit))                                                          // 1
           || (digit && ((!empty && IsSign(first)) || (!empty && IsSign(last)) || lastIsExponent)) // 2
           || (sep && !T.contains(separator) && !T.contains(point) && !integerOnly)            // 3
           || (exponent && !T.contains(QLatin1Char('e')) && !T.contains(QLatin1Char('E')) && !integerOnly) // 4
           || (lastIsExponent && sign)                                                         // 5
           || (digit && !empty && (IsDigit(last) || isSeparator(last) || IsExponent(last)))    // 6
           || (empty && digit) || (empty && sep && !integerOnly)                               // 7
           || (sign && caret == 0);                                                            // 8
}

// Replays the text one character at a time with the caret at the end of what precedes it. "2o0"
// fails at "o", judged against "2"; an empty text passes.
bool TNumberEdit::Typable(const QString &text, bool integerOnly, QChar separator)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!Accepts(text.left(i), text.at(i), int(i), 0, integerOnly, separator))
            return false;
    }
    return true;
}

QString TNumberEdit::LocaleText(const QString &text)
{
    const QChar separator = DecimalSeparator();
    // With a comma locale "1.5" becomes "1,5", but "1.234,5" stays as it is, and IsValid then
    // refuses its group separator.
    if (separator == QLatin1Char('.') || text.contains(separator))
        return text;
    return QString(text).replace(QLatin1Char('.'), separator);
}

void TNumberEdit::KeyPress(QObject *sender, QChar &key)
{
    QLineEdit *edit = PlainEdit(sender);
    if (!edit)
        return;
    const int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int selection = static_cast<int>(edit->selectedText().size());
    if (!Accepts(Text, key, caret, selection, IntegerOnly, DecimalSeparator())) {
        key = QChar(0);
        return;
    }
    if (key == QChar(8))
        return;
    // Mirrors typing over a selection: in "1234" with "23" selected, a 9 gives "19234" and then,
    // two characters removed after it, "194".
    Text.insert(caret, key);
    if (selection > 0)
        Text.remove(caret + 1, selection);
}

void TNumberEdit::KeyDown(QObject *sender, int key)
{
    QLineEdit *edit = PlainEdit(sender);
    if (!edit)
        return;
    if (key != Qt::Key_Delete && key != Qt::Key_Backspace)
        return;
    if (edit->hasSelectedText()) {
        Text.remove(edit->selectionStart(), edit->selectedText().size());
        return;
    }
    const int caret = edit->cursorPosition();
    if (key == Qt::Key_Delete)
        Text.remove(caret, 1);
    else if (caret > 0)
        Text.remove(caret - 1, 1);
}

bool TNumberEdit::IsValid()
{
    // The edit's own text: paste, cut and deleting a selection all change it
    // without a key that a filter could follow.
    if (Edit)
        Text = Edit->text();
    const QString typed = Text.trimmed();
    const QString text = LocaleText(typed);
    if (text.isEmpty()) {
        FRefusal = QStringLiteral("An empty field is no number");
        return false;
    }
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double value = 0.0;
    // Whole numbers go through toLongLong, so "2.5" fails here instead of being rounded.
    if (IntegerOnly)
        value = static_cast<double>(locale.toLongLong(text, &ok));
    else
        value = locale.toDouble(text, &ok);
    if (!ok) {
        // Parsed again as a decimal just to choose the wording: "2.5" is not a whole number, while
        // "2o0" is not a number at all.
        locale.toDouble(text, &ok);
        FRefusal = ok && IntegerOnly ? QStringLiteral("%1 is not a whole number").arg(typed)
                                     : QStringLiteral("\"%1\" is not a number").arg(typed.left(40));
        return false;
    }
    // Set before the range check, so a number out of range still changes Value and IntValue; text
    // that can't be parsed leaves both as they were. Min and Max themselves are accepted.
    Value = value;
    IntValue = TruncatedToInt(value);
    if (Value < Min)
        FRefusal = QStringLiteral("%1 is below the smallest value, %2").arg(typed, NumberText(Min));
    else if (Value > Max)
        FRefusal = QStringLiteral("%1 is above the largest value, %2").arg(typed, NumberText(Max));
    else
        FRefusal.clear();
    return FRefusal.isEmpty();
}

bool TNumberEdit::Exit()
{
    if (IsValid()) {
        // A "." taken as the separator is shown as the user's locale writes
        // it, which is how the windows read the number back.
        if (Edit && LocaleText(Edit->text()) != Edit->text())
            Edit->setText(LocaleText(Edit->text()));
        TFieldMessage::Hide(Edit);
        return true;
    }
    // setText brings Text back in step through textChanged and leaves FRefusal alone, so the
    // reason is still there for TellRefused.
    if (Edit)
        Edit->setText(SavedText);
    TellRefused(SavedText);
    return false;
}

bool TNumberEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || watched != Edit)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (!ReturnMovesOn)
            return false;
        // Enter is swallowed and moves on to the next control.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // This Tab passes through the filter again; having no text, it goes on to the edit, which
        // moves the focus.
        QCoreApplication::sendEvent(Edit, &tab);
        return true;
    }
    if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace)
        KeyDown(watched, key->key());
    // Shortcuts (paste, cut, undo) and movement keys pass; their result is
    // checked when the edit is left.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString typed = key->text();
    if (typed.isEmpty())
        return false;
    // Backspace and other control characters leave here; KeyDown has already dealt with Backspace.
    for (const QChar c : typed) {
        if (!c.isPrint())
            return false;
    }
    for (QChar c : typed) {
        // KeyPress may set c to null, so the message needs its own copy. The Typable test likewise
        // has to come before KeyPress, which changes Text.
        const QChar k = c;
        // Once a key has made the text no number, the keys after it are
        // typed without a word of their own: the first is the one told.
        const bool onTheWay = Typable(Text, IntegerOnly, DecimalSeparator());
        KeyPress(watched, c);
        // Told, and typed all the same: the text left without it would be
        // another number, taken as if typed.
        if (c.isNull() && onTheWay)
            Tell(QStringLiteral("\"%1\" can't be part of %2 here: the field takes %3.")
                     .arg(k)
                     .arg(IntegerOnly ? QStringLiteral("a whole number") : QStringLiteral("a number"), RangeText(Min, Max, IntegerOnly)));
    }
    return false;
}
