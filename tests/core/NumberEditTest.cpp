/*
 * Checks how a line edit is held to numbers: which keys fit, when a text counts as a number in
 * range, and what the user is told when it does not. Attach ties a TNumberEdit to a QLineEdit with
 * a range and saves the text found there as the value to fall back on. Typing and pasting may then
 * leave any text in the field; Exit judges it, and either accepts it or puts the saved text back
 * with a message under the field. The last tests drive TNumberEntry, a window whose OK button
 * closes it on an accepted number.
 */
#include "core/Enternumber.h"
#include "core/FieldMessage.h"
#include "core/Numberedit.h"
#include "core/Prompt.h"
#include "core/WindowFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(NumberEdit, KeyRules)
{
    struct Case {
        const char *text;
        char key;
        int caret;
        bool integerOnly;
        bool accepted;
    };
    // The first seven rows build -1.5e-3 key by key, each text being the one before plus its key.
    // The others hold the limits: one separator, one exponent, neither of them in a whole number,
    // and a sign only at the start or right after the exponent letter, so "1e" takes a '+' at
    // caret 2 while "12" refuses a '-' at caret 1.
    const Case cases[] = {
        {"", '-', 0, false, true},     {"-", '1', 1, false, true},   {"-1", '.', 2, false, true},
        {"-1.", '5', 3, false, true},  {"-1.5", 'e', 4, false, true}, {"-1.5e", '-', 5, false, true},
        {"-1.5e-", '3', 6, false, true},
        {"1.5", '.', 3, false, false}, // a second separator
        {"", '.', 0, true, false},     {"", 'e', 0, true, false},    {"12", 'e', 2, true, false},
        {"12", '.', 2, true, false},   {"", '.', 0, false, true},    {"1e5", 'E', 3, false, false},
        {"12", 'x', 2, false, false},  {"", 'a', 0, false, false},   {"12", '\b', 2, true, true},
        {"12", '+', 0, false, true},   // a sign at caret 0 before a digit
        {"12", '-', 1, false, false},  {"12", '5', 2, true, true},   {"1e", '+', 2, false, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TNumberEdit::Accepts(c.text, QChar(c.key), c.caret, 0, c.integerOnly, '.'), c.accepted)
            << c.text << " + " << c.key;
    // The user's separator, and "." beside it; one of them.
    EXPECT_TRUE(TNumberEdit::Accepts("1", ',', 1, 0, false, ','));
    EXPECT_TRUE(TNumberEdit::Accepts("1", '.', 1, 0, false, ','));
    // Whichever separator is already in the text blocks the other one as well, so "1," takes no
    // point and "1." takes no comma.
    EXPECT_FALSE(TNumberEdit::Accepts("1,", '.', 2, 0, false, ','));
    EXPECT_FALSE(TNumberEdit::Accepts("1.", ',', 2, 0, false, ','));
    EXPECT_FALSE(TNumberEdit::Accepts("1", ',', 1, 0, false, '.'));
    // A whole number refuses the point even where the user's own separator is the comma.
    EXPECT_FALSE(TNumberEdit::Accepts("1", '.', 1, 0, true, ','));
}

// IsValid works on Text alone, so no edit is attached here. The range is the default one, -9999 to
// 9999, with both ends allowed.
TEST(NumberEdit, IsValidRangeAndTruncation)
{
    TNumberEdit n;
    struct Case {
        const char *text;
        bool integerOnly;
        bool valid;
        int32_t intValue;
    };
    // IntValue is filled for a number that is out of range too: 9999.5 is refused but gives 9999.
    // The fraction is cut toward zero, so -2.7 gives -2, and 1e300 stops at the largest 32-bit
    // value. A text that is no number, or a fraction where a whole number is wanted, gives 0.
    const Case cases[] = {
        {"9999", false, true, 9999}, {"-9999", false, true, -9999}, {"9999.5", false, false, 9999},
        {"", false, false, 0},       {"-2.7", false, true, -2},      {"1e300", false, false, 2147483647},
        {"1.5e", false, false, 0},   {"2.5", true, false, 0},        {"7", true, true, 7},
    };
    for (const Case &c : cases) {
        n.Text = c.text;
        n.IntegerOnly = c.integerOnly;
        // One object serves all rows, so the reset keeps a value from an earlier row, such as
        // 2147483647, from showing up in the next.
        n.IntValue = 0;
        EXPECT_EQ(n.IsValid(), c.valid) << c.text;
        EXPECT_EQ(n.IntValue, c.intValue) << c.text;
    }
}

namespace {
// A window with two numeric edits, as the program's windows have them.
struct Window {
    // Declared first because the edits take it as their parent, and it deletes them. Members are
    // destroyed in reverse order, so numbers goes before the edits it may be attached to.
    QWidget widget;
    QLineEdit *first = new QLineEdit(&widget);
    QLineEdit *second = new QLineEdit(&widget);
    TNumberEdit numbers;
    Window()
    {
        auto *layout = new QVBoxLayout(&widget);
        layout->addWidget(first);
        layout->addWidget(second);
        widget.show();
        first->setFocus();
    }
};
}

TEST(NumberEdit, TypingIsFilteredKeyByKey)
{
    Window w;
    w.numbers.Attach(w.first, -9999, 9999, false);
    QTest::keyClicks(w.first, "-1.5e-3");
    EXPECT_EQ(w.first->text(), "-1.5e-3");
    ASSERT_TRUE(w.numbers.IsValid());
    EXPECT_DOUBLE_EQ(w.numbers.Value, -1.5e-3);

    // A key that can't be part of the number stays as typed, told: left
    // out, it would make another number of what was typed.
    w.first->clear();
    QTest::keyClicks(w.first, "1.2.3x4");
    EXPECT_EQ(w.first->text(), "1.2.3x4");
    EXPECT_FALSE(w.numbers.IsValid());
    // Refusal gives the bare reason; the message shown by Exit adds which value is kept and the
    // range.
    EXPECT_EQ(w.numbers.Refusal(), "\"1.2.3x4\" is not a number");
    QTest::keyClick(w.first, Qt::Key_Backspace);
    EXPECT_EQ(w.first->text(), "1.2.3x");

    w.first->setText("5");
    // The caret goes before the 5, the place where a sign still makes a number.
    w.first->setCursorPosition(0);
    QTest::keyClick(w.first, '+');
    EXPECT_EQ(w.first->text(), "+5");

    // Attaching again moves the same object to the second edit, so Text and the rules now follow
    // that one.
    w.numbers.Attach(w.second, 0, 100, true);
    QTest::keyClicks(w.second, "22.5");
    EXPECT_EQ(w.second->text(), "22.5");
    EXPECT_EQ(w.numbers.Text, "22.5");
    EXPECT_EQ(TFieldMessage::Shown(w.second), "\".\" can't be part of a whole number here: the field takes a whole number from 0 to 100.");
    // The second edit was empty when it was attached, so there is no earlier value to put back and
    // the message says the field is left empty.
    EXPECT_FALSE(w.numbers.Exit());
    EXPECT_EQ(TFieldMessage::Shown(w.second), "22.5 is not a whole number, so the field is left empty (a whole number from 0 to 100).");
}

// Where the field takes decimals, "." is a separator beside the user's own;
// a "," where the user's separator is "." is no separator, and refused.
TEST(NumberEdit, DecimalSeparatorOfTheLocaleOrAPoint)
{
    // The default locale belongs to the whole process; it is put back at the end so that later
    // tests don't run with German or English rules.
    const QLocale before;
    struct Case {
        QLocale::Language Language;
        const char *Typed;
        bool Taken;
        const char *Shown;
    };
    // Shown is the text after Exit. An accepted number is rewritten with the user's separator, so
    // a German "0.5" becomes "0,5"; a refused text gives way to the 2 that was there before.
    const Case cases[] = {{QLocale::German, "0,5", true, "0,5"},  {QLocale::German, "0.5", true, "0,5"},
                          {QLocale::English, "0.5", true, "0.5"}, {QLocale::English, "0,5", false, "2"},
                          {QLocale::German, "0,5,", false, "2"}};
    for (const Case &c : cases) {
        // Set before the window is made, so that the edits and the number are created under the
        // language being tested.
        QLocale::setDefault(QLocale(c.Language));
        Window w;
        w.first->setText("2");
        w.numbers.Attach(w.first, 0, 10, false);
        w.first->setFocus();
        // The selection lets the first key replace the 2; without it "0,5" would be typed onto it
        // as "20,5".
        w.first->selectAll();
        QTest::keyClicks(w.first, c.Typed);
        EXPECT_EQ(w.first->text(), c.Typed) << c.Typed; // as typed
        EXPECT_EQ(w.numbers.Exit(), c.Taken) << c.Typed;
        EXPECT_EQ(w.first->text(), c.Shown) << c.Typed;
        if (c.Taken)
            EXPECT_DOUBLE_EQ(w.numbers.Value, 0.5);
        else
            EXPECT_EQ(TFieldMessage::Shown(w.first).toStdString(),
                      QStringLiteral("\"%1\" is not a number, so 2 is kept (a number from 0 to 10).").arg(c.Typed).toStdString());
    }
    QLocale::setDefault(before);
}

TEST(NumberEdit, EnterIsSwallowedAndMovesOn)
{
    Window w;
    // A widget has the focus only while its window is the active one, so the hasFocus check at the
    // end depends on this.
    QApplication::setActiveWindow(&w.widget);
    w.numbers.Attach(w.first, 0, 100, false);
    w.first->setFocus();
    QTest::keyClicks(w.first, "42");
    QTest::keyClick(w.first, Qt::Key_Return);
    EXPECT_EQ(w.first->text(), "42");
    EXPECT_TRUE(w.second->hasFocus());
}

TEST(NumberEdit, TextChangedWithoutTypedKeysIsJudgedAsItStands)
{
    Window w;
    w.first->setText("50");
    w.numbers.Attach(w.first, 1, 100, false);

    // Paste through the shortcut: the key filter lets it pass, the check refuses it.
    QGuiApplication::clipboard()->setText("12345");
    // Moves the caret to the end without selecting, so the paste is added to the 50 and gives
    // 5012345, far above 100.
    w.first->end(false);
    QTest::keyClick(w.first, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.first->text(), "5012345");
    EXPECT_FALSE(w.numbers.Exit());
    EXPECT_EQ(w.first->text(), "50");

    // Paste from the context menu: no key at all.
    w.first->selectAll();
    // The clipboard still holds 12345, which replaces the selected 50. Text has to follow this
    // change although no key event announced it.
    w.first->paste();
    EXPECT_EQ(w.numbers.Text, "12345");
    EXPECT_FALSE(w.numbers.Exit());
    EXPECT_EQ(w.first->text(), "50");

    // Cut everything: empty is not a number.
    w.first->selectAll();
    QTest::keyClick(w.first, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(w.first->text(), "");
    EXPECT_FALSE(w.numbers.Exit());
    EXPECT_EQ(w.first->text(), "50");

    // Backspace and Delete over a selection take the whole selection.
    w.first->selectAll();
    QTest::keyClick(w.first, Qt::Key_Backspace);
    EXPECT_EQ(w.numbers.Text, "");
    EXPECT_FALSE(w.numbers.Exit());
    w.first->setText("500");
    // Selects the two zeros of 500, so one Delete leaves 5, which is inside 1 to 100 and accepted.
    w.first->setSelection(1, 2);
    QTest::keyClick(w.first, Qt::Key_Delete);
    EXPECT_EQ(w.numbers.Text, "5");
    EXPECT_TRUE(w.numbers.Exit());
    EXPECT_DOUBLE_EQ(w.numbers.Value, 5);

    // Typing over a selection replaces it.
    w.first->setText("99");
    w.first->selectAll();
    // If the selection were not replaced, the text would be 997 here.
    QTest::keyClicks(w.first, "7");
    EXPECT_EQ(w.numbers.Text, "7");
}

// Nothing is refused without a word: a value put back and a key blocked are
// told under the field with the field's range, and the field's tool tip
// gives that range before it is typed in.
TEST(NumberEdit, WhatIsRefusedIsToldWithTheRange)
{
    struct Case {
        const char *typed;
        bool integerOnly;
        const char *told;
    };
    // An empty told marks the accepted row. 20.5 stands here twice to show that it is refused as a
    // whole number but fine as a number.
    const Case cases[] = {
        {"-5000", true, "-5000 is below the smallest value, 0, so 50 is kept (a whole number from 0 to 100)."},
        {"999999", true, "999999 is above the largest value, 100, so 50 is kept (a whole number from 0 to 100)."},
        {"20.5", true, "20.5 is not a whole number, so 50 is kept (a whole number from 0 to 100)."},
        {"20.5", false, ""},
        {"100.5", false, "100.5 is above the largest value, 100, so 50 is kept (a number from 0 to 100)."},
        {"abc", false, "\"abc\" is not a number, so 50 is kept (a number from 0 to 100)."},
        {"", false, "An empty field is no number, so 50 is kept (a number from 0 to 100)."},
    };
    for (const Case &c : cases) {
        Window w;
        w.first->setText("50");
        w.numbers.Attach(w.first, 0, 100, c.integerOnly);
        // Set after Attach, so this is the text to be judged while 50 remains the value to fall
        // back on.
        w.first->setText(c.typed);
        // told is empty when its first character is the terminating zero, and Exit is then
        // expected to succeed.
        EXPECT_EQ(w.numbers.Exit(), !*c.told) << c.typed;
        EXPECT_EQ(TFieldMessage::Shown(w.first), QString::fromUtf8(c.told)) << c.typed;
        EXPECT_EQ(w.first->text(), *c.told ? "50" : c.typed);
        // The tool tip comes from Attach and states the range whether or not the text was refused.
        EXPECT_EQ(w.first->toolTip(), c.integerOnly ? "A whole number from 0 to 100" : "A number from 0 to 100");
    }

    Window w;
    w.first->setText("50");
    w.numbers.Attach(w.first, 0, 100, true);
    w.first->selectAll();
    QTest::keyClicks(w.first, "4x");
    EXPECT_EQ(w.first->text(), "4x");
    // A key that doesn't fit is told as soon as it is typed, before Exit judges the whole text.
    EXPECT_EQ(TFieldMessage::Shown(w.first), "\"x\" can't be part of a whole number here: the field takes a whole number from 0 to 100.");
    // It stays while typing goes on; the text is refused as typed.
    QTest::keyClicks(w.first, "2");
    EXPECT_FALSE(TFieldMessage::Shown(w.first).isEmpty());
    EXPECT_FALSE(w.numbers.Exit());
    // Exit replaces the message about the single key with one about the whole text, and puts 50
    // back.
    EXPECT_EQ(TFieldMessage::Shown(w.first), "\"4x2\" is not a number, so 50 is kept (a whole number from 0 to 100).");
    w.first->selectAll();
    QTest::keyClicks(w.first, "42");
    EXPECT_TRUE(w.numbers.Exit());
    // An accepted text takes the earlier message away.
    EXPECT_EQ(TFieldMessage::Shown(w.first), QString());
}

TEST(NumberEdit, AttachTakesOnlyPlainEdits)
{
    TNumberEdit n;
    QLabel label("12");
    n.Attach(&label, 0, 10, true);
    EXPECT_EQ(n.Edit, nullptr);
    // A refused Attach leaves the object untouched: the largest value is still the default 9999,
    // not the 10 passed in.
    EXPECT_EQ(n.Max, 9999.0);
    QLineEdit masked;
    // An input mask puts its own format on the text, so an edit that has one is not taken either.
    masked.setInputMask("99:99");
    n.Attach(&masked, 0, 10, true);
    EXPECT_EQ(n.Edit, nullptr);
    EXPECT_FALSE(n.IntegerOnly);

    // An edit that is gone leaves nothing dangling.
    auto *edit = new QLineEdit("3");
    n.Attach(edit, 0, 10, false);
    EXPECT_EQ(n.SavedText, "3");
    delete edit;
    EXPECT_EQ(n.Edit, nullptr);
    // The text last read, "3", is still there to be judged against 0 to 10 after the edit is
    // deleted.
    EXPECT_TRUE(n.IsValid());
}

TEST(NumberEntry, OkOnlyWithANumberInRange)
{
    TNumberEntry entry;
    // The caller sets the range, the kind and the text before show; the hint, the note about whole
    // numbers and the starting value are checked against them afterwards.
    entry.IntegerOnly = true;
    entry.Min = 0;
    entry.Max = 10;
    entry.ValueText = "4";
    entry.setWindowTitle("Number of revolutions to average");
    entry.show();
    EXPECT_GE(entry.minimumWidth(), TWindowFit::TitleWidth(entry.windowTitle())); // the caller's title is not cut
    EXPECT_EQ(entry.Hint->text(), "Integer between: 0 and 10");
    EXPECT_TRUE(entry.IntegerRequired->isVisible());
    EXPECT_FALSE(entry.SetAllSameCB->isVisible());
    EXPECT_EQ(entry.Value->text(), "4");

    entry.Value->selectAll();
    QTest::keyClicks(entry.Value, "12");
    // 12 is above 10, so OK leaves the window open and puts the 4 back instead of closing with a
    // wrong value.
    entry.OKBtn->click();
    EXPECT_TRUE(entry.isVisible());
    EXPECT_EQ(entry.Value->text(), "4");
    EXPECT_EQ(TFieldMessage::Shown(entry.Value), "12 is above the largest value, 10, so 4 is kept (a whole number from 0 to 10).");
    EXPECT_EQ(entry.Value->toolTip(), "A whole number from 0 to 10");

    // A pasted fraction in an integer field is refused too.
    entry.Value->selectAll();
    QGuiApplication::clipboard()->setText("2.5");
    entry.Value->paste();
    entry.OKBtn->click();
    EXPECT_TRUE(entry.isVisible());
    EXPECT_EQ(TFieldMessage::Shown(entry.Value), "2.5 is not a whole number, so 4 is kept (a whole number from 0 to 10).");

    entry.Value->selectAll();
    QTest::keyClicks(entry.Value, "7");
    entry.OKBtn->click();
    EXPECT_FALSE(entry.isVisible());
    EXPECT_EQ(entry.result(), QDialog::Accepted);
    EXPECT_EQ(entry.Value->text(), "7");
}

TEST(NumberEntry, DefaultsAndCancelThroughThePrompt)
{
    // While this scope lives, TPrompt::Current() is the scripted prompt, so Exec runs the hook
    // below and waits for no user.
    TScriptedPromptScope prompt;
    TNumberEntry entry;
    prompt.Prompt.OnExec = [](QDialog *dialog) {
        auto *e = static_cast<TNumberEntry *>(dialog);
        // A child widget counts as visible only in a shown window. Without this the check that
        // IntegerRequired is hidden would pass whatever its state.
        e->show();
        EXPECT_EQ(e->windowTitle(), "Enter number");
        EXPECT_EQ(e->Hint->text(), "Value between: -9999 and 9999");
        EXPECT_FALSE(e->IntegerRequired->isVisible());
        e->CancelBtn->click();
        return e->result();
    };
    EXPECT_EQ(TPrompt::Current().Exec(&entry), QDialog::Rejected);
    EXPECT_EQ(prompt.Prompt.Executed, QStringList{"NumberEntry"});
}
