#pragma once
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>

// The key filter and range check of a numeric edit. A window attaches it to
// one edit at a time (when the edit is entered): it then tells at once of a
// key that can not lead to a number, and on leaving tells whether the edit
// holds a number within [Min, Max]. Such a key stays in the field as typed:
// dropped, it would leave another number than the one typed ("2o000" read as
// 2000), which the leaving check would then take. The check always reads the
// edit's real text, so pasted, cut or deleted text is judged as it stands.
// Nothing is refused without a word: such a key and a value put back are
// told under the field, and the field's tool tip gives its range. Where the
// field takes decimals, "." is a decimal separator beside the user's own.
class TNumberEdit : public QObject
{
    Q_OBJECT
public:
    explicit TNumberEdit(QObject *owner = nullptr);

    double Max = 9999.0;
    double Min = -9999.0;
    QString Text;      // the edit's text, kept in step with it
    QString SavedText; // the text when attached; put back when invalid
    double Value = 0.0;
    int32_t IntValue = 0;
    bool IntegerOnly = false;
    QPointer<QLineEdit> Edit;
    // Return moves on to the next control; a dialog whose Return is its OK
    // clears it.
    bool ReturnMovesOn = true;

    // Only plain line edits (without an input mask) are taken; other controls
    // are ignored. Installs the key filter on the edit.
    void Attach(QObject *control, double min, double max, bool integerOnly);
    // Leaves key (accepted) or sets it to the null character (rejected).
    void KeyPress(QObject *sender, QChar &key);
    // Keeps Text in step for Delete and Backspace.
    void KeyDown(QObject *sender, int key);
    // True when the text is a number in [Min, Max] (a whole number when
    // IntegerOnly); sets Value and IntValue.
    bool IsValid();
    // The leaving check of a numeric edit: IsValid, and when false SavedText
    // back into the edit, telling the operator what was refused and why.
    bool Exit();
    // Why the last IsValid was false ("999999 is above the largest value,
    // 60000"); empty after a valid one.
    QString Refusal() const { return FRefusal; }
    // Shows text under the attached edit (a refusal of the window's own).
    void Tell(const QString &text) const;
    // Tells why the edit's value was refused, and what it keeps.
    void TellRefused(const QString &kept) const;

    // What a field takes: "a whole number from 1 to 10000".
    static QString RangeText(double min, double max, bool integerOnly);
    // A number in its shortest form (9999, 0.1).
    static QString NumberText(double value);
    // Gives a field its range as its tool tip, before it is first entered.
    static void ShowRange(QLineEdit *edit, double min, double max, bool integerOnly);

    // The acceptance rules for one typed character; "." counts as a
    // separator too.
    static bool Accepts(const QString &text, QChar key, int caret, int selection, bool integerOnly, QChar separator);
    // True when each character of text, typed from the start, is accepted.
    static bool Typable(const QString &text, bool integerOnly, QChar separator);
    // The user's decimal separator.
    static QChar DecimalSeparator();
    // The text with a "." written as the user's separator, as the locale reads it.
    static QString LocaleText(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QLineEdit *PlainEdit(QObject *control);
    QString FRefusal;
};
