// The dialogs through which the operator sets the drive's temperature and
// run time, the zero-speed wait and the speed dependence.
#include "../instrument/InstrumentFixture.h"

#include "acquisition/SpeedDepFrm.h"
#include "core/FieldMessage.h"
#include "core/Prompt.h"
#include "instrument/Machine.h"
#include "core/ExitYesNoFrm.h"
#include "run/Restart.h"
#include "run/StopForm.h"
#include "run/SettingRules.h"
#include "run/StopOrPause.h"
#include "run/TempSetFrm.h"
#include "run/TimeSetFrm.h"
#include "run/ZeroSpeed.h"
#include "setup/SetFullTimeFrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

// Shows the setting dialogs as real windows, works them with keys, clicks and bar moves, and
// checks the text, result and message each one gives. A bare machine object stands behind the
// global Machine, from which the temperature dialog takes its starting values and to which its OK
// writes the tolerance. A dialog opened from another dialog goes to the scripted prompt. The last
// tests call the setting rules directly, without a window or machine, at the edges of their
// ranges.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

class SettingDialogsTest : public InstrumentTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first and the machine is made on top of it; the global must point
        // to it before a test constructs a form, since the temperature form reads it in its
        // constructor.
        InstrumentTest::SetUp();
        TheMachine = std::make_unique<TMachine>();
        Machine = TheMachine.get();
    }
    void TearDown() override
    {
        // Taken down in the reverse order: the global is cleared before the machine is freed, so
        // it never points to a dead object, and the base goes last.
        Machine = nullptr;
        TheMachine.reset();
        InstrumentTest::TearDown();
    }
    static void Show(QWidget *w)
    {
        // Focus is given only within the active window, so the window is activated and its events
        // handled before a test types.
        w->show();
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
    }
    // Types into an edit as the operator does: focus in, the old text selected.
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        // The focus-in event has to be handled before the text changes, because the text held on
        // entry is the one a refused value falls back to.
        QApplication::processEvents();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Leaves the edit for the next control (Return would be OK).
    static void Leave(QLineEdit *edit)
    {
        // Moving the focus away ends the entry and starts the range check.
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
    }

    TScriptedPromptScope Prompt;
    std::unique_ptr<TMachine> TheMachine;
};

TEST_F(SettingDialogsTest, TemperatureDialogStartsFromTheRequestAndKeepsItsRanges)
{
    Machine->RequestedTemperature = QStringLiteral("21");
    // The current temperature drops its fraction: 23.7 counts as 23, not 24.
    Machine->Actual->SetTemperature(23.7); // current 23
    Machine->TemperatureSystem->Tolerance = 0.3;
    TTempSetFrm form;
    EXPECT_EQ(form.CurrentTemperature, 23);
    Show(&form);
    EXPECT_EQ(form.CurrentTxt->text(), QStringLiteral("Current 23"));
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("21")); // whole degrees, as the field takes them
    // The bar runs downwards, position = 40 - degrees, so 21 degrees stands at 19.
    EXPECT_EQ(form.TrackBar1->value(), 19);
    EXPECT_EQ(form.TempTolEd->text(), QStringLiteral("0.3"));
    EXPECT_EQ(form.HeatCoolTxt->text(), QStringLiteral("Cooling"));

    // The bar's ends, then heating and equal.
    const struct {
        // The ends of the bar are the ends of the range. Against the current 23, position 0 (40
        // degrees) is heating and position 40 (0 degrees) is cooling; position 17 is 23 itself,
        // and the label is hidden.
        int Position, Temperature;
        const char *Text, *HeatCool;
    } bar[] = {{0, 40, "40", "Heating"}, {40, 0, "0", "Cooling"}, {17, 23, "23", ""}};
    for (const auto &c : bar) {
        form.TrackBar1->setValue(c.Position);
        EXPECT_EQ(form.GetTemperature(), c.Temperature) << c.Position;
        EXPECT_EQ(form.Edit1->text(), QString::fromLatin1(c.Text)) << c.Position;
        // A hidden label may still hold its old text, so it counts as empty here.
        EXPECT_EQ(form.HeatCoolTxt->isVisible() ? form.HeatCoolTxt->text() : QString(), QString::fromLatin1(c.HeatCool));
    }

    // Typed values: out of range restores the text held on entry, and says why.
    form.TrackBar1->setValue(15); // 25
    const struct {
        const char *Typed, *Shown;
        int Temperature;
        const char *Told;
    } typed[] = {{"41", "25", 25, "41 is above the largest value, 40, so 25 is kept (a whole number from 0 to 40)."},
                 {"-40", "25", 25, "-40 is below the smallest value, 0, so 25 is kept (a whole number from 0 to 40)."},
                 {"20.5", "25", 25, "20.5 is not a whole number, so 25 is kept (a whole number from 0 to 40)."},
                 {"30", "30", 30, ""},
                 {"0", "0", 0, ""}};
    for (const auto &c : typed) {
        Type(form.Edit1, QString::fromLatin1(c.Typed));
        // The message about the dot appears while typing. It is read before the edit is left,
        // because leaving replaces it with the one about the value.
        if (QByteArray(c.Typed).contains('.')) {
            EXPECT_EQ(TFieldMessage::Shown(form.Edit1),
                      QStringLiteral("\".\" can't be part of a whole number here: the field takes a whole number from 0 to 40."));
        }
        Leave(form.Edit1);
        EXPECT_EQ(form.Edit1->text(), QString::fromLatin1(c.Shown)) << c.Typed;
        // An accepted value must leave no message, so the empty text in the table also checks that
        // the row before left none behind.
        EXPECT_EQ(TFieldMessage::Shown(form.Edit1).toStdString(), c.Told) << c.Typed;
        EXPECT_EQ(form.GetTemperature(), c.Temperature) << c.Typed;
        EXPECT_EQ(form.TrackBar1->value(), 40 - c.Temperature) << c.Typed;
        // Back to 25 degrees, so that each row starts with the same value to fall back to.
        form.TrackBar1->setValue(15);
    }
    Type(form.TempTolEd, QStringLiteral("2.5"));
    Leave(form.TempTolEd);
    EXPECT_EQ(form.TempTolEd->text(), QStringLiteral("0.3"));
    EXPECT_EQ(TFieldMessage::Shown(form.TempTolEd), QStringLiteral("2.5 is above the largest value, 2, so 0.3 is kept (a number from 0 to 2)."));

    // OK with a value refused keeps the window open.
    Type(form.Edit1, QStringLiteral("50"));
    // OK is called with the focus still in the edit, so the handler itself has to check the text
    // that leaving would have checked.
    form.OKBtnClick();
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("25"));

    // OK with a value still in the edit takes it, and the tolerance.
    Type(form.TempTolEd, QStringLiteral("0.5"));
    // Moving on to this edit ends the tolerance entry, while 22 is still being typed when OK
    // comes. OK therefore has to take one value already entered and one that is not.
    Type(form.Edit1, QStringLiteral("22"));
    form.OKBtnClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.GetTemperature(), 22);
    EXPECT_EQ(form.GetTemperatureText(), QStringLiteral("22.0"));
    EXPECT_DOUBLE_EQ(Machine->TemperatureSystem->Tolerance, 0.5);
}

TEST_F(SettingDialogsTest, TemperatureDialogForTheMethodEditorHidesStatusAndTolerance)
{
    Machine->RequestedTemperature = QStringLiteral("20");
    TTempSetFrm form;
    // Replaces the machine's temperature that the constructor took, and comes before the form is
    // shown so that the label uses it.
    form.CurrentTemperature = 4; // the step's temperature
    form.HideStatus();
    form.HideTolerance();
    Show(&form);
    EXPECT_EQ(form.CurrentTxt->text(), QStringLiteral("Current 4"));
    // 40 against a current 4 would read as heating, so the label stays away only because the
    // status is hidden.
    form.TrackBar1->setValue(0);
    EXPECT_FALSE(form.HeatCoolTxt->isVisible());
    EXPECT_FALSE(form.TempTolEd->isVisible());
    form.OKBtnClick();
    EXPECT_EQ(form.GetTemperatureText(), QStringLiteral("40.0"));
    // With its field hidden, OK leaves the machine's tolerance as it was.
    EXPECT_DOUBLE_EQ(Machine->TemperatureSystem->Tolerance, 0.1);
}

TEST_F(SettingDialogsTest, RunTimeDialogReadsItsPositions)
{
    // Typed digits overwrite the places from the cursor on and step over the colon. From place 2,
    // 1230 fills the last two hour places and then the minutes, giving 0012:30; a single 5 at
    // place 3 gives 0005:00.
    const struct {
        const char *Name;
        bool Hold;
        int Cursor;
        const char *Typed, *Text;
    } cases[] = {{"untouched", false, 0, "", "0000:00"},
                 {"hold", true, 2, "1230", "Hold"},
                 {"12:30 in the last hour places", false, 2, "1230", "0012:30"},
                 {"all places", false, 0, "123456", "1234:56"},
                 {"hours only", false, 3, "5", "0005:00"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TTimeSetFrm form; // each use starts fresh
        Show(&form);
        EXPECT_FALSE(form.HoldChk->isChecked());
        form.TimeSetTxt->setFocus();
        form.TimeSetTxt->setCursorPosition(c.Cursor);
        QTest::keyClicks(form.TimeSetTxt, QString::fromLatin1(c.Typed));
        // Set after the typing, so the hold row shows that the box outranks the digits already
        // entered.
        form.HoldChk->setChecked(c.Hold);
        EXPECT_EQ(form.GetTimeText(), QString::fromLatin1(c.Text));
    }

    // Minutes past 59 are refused at OK, with why, not carried unasked.
    TTimeSetFrm form;
    Show(&form);
    form.TimeSetTxt->setFocus();
    form.TimeSetTxt->setCursorPosition(0);
    QTest::keyClicks(form.TimeSetTxt, "000199");
    form.OKBtn->click();
    EXPECT_NE(form.result(), QDialog::Accepted);
    // The refusal is told at the field itself and opens no message box.
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    EXPECT_EQ(TFieldMessage::Shown(form.TimeSetTxt),
              QStringLiteral("99 minutes are more than 59. Enter the run time as HHHH:MM, with minutes from 00 to 59."));
    // An open-ended run needs no time, so the 99 minutes still in the field no longer stop OK.
    form.HoldChk->setChecked(true);
    form.OKBtn->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(SettingDialogsTest, ZeroSpeedTimeIsSetThroughTheTimeEntry)
{
    TZeroSpeed zero;
    QString shown;
    Prompt.Prompt.OnExec = [&](QDialog *d) {
        auto *entry = qobject_cast<TSetFullTimeFrm *>(d);
        // The lambda returns an int, so a fatal assertion cannot be used; the check below keeps a
        // wrong dialog from being dereferenced.
        EXPECT_NE(entry, nullptr);
        if (!entry)
            return int(QDialog::Rejected);
        // Read before the new time is set, so it is the zero-speed form's own time, handed to the
        // entry as its start.
        shown = entry->GetTimeText();
        entry->SetTimeText(QStringLiteral("0:02:30"));
        return int(QDialog::Accepted);
    };
    Show(&zero);
    QTest::mouseClick(zero.TimeSetTxt, Qt::LeftButton);
    EXPECT_EQ(Prompt.Prompt.Executed, QStringList{QStringLiteral("SetFullTimeFrm")});
    EXPECT_EQ(shown, QStringLiteral("00:01:00"));
    EXPECT_EQ(zero.TimeSetTxt->text(), QStringLiteral("00:02:30"));
    // The wait is the shown time in seconds: 2 * 60 + 30 = 150.
    EXPECT_EQ(zero.WaitSeconds(), 150);

    Prompt.Prompt.OnExec = [](QDialog *d) {
        // The entry does hold nine hours when it is rejected, so the unchanged text below shows
        // that the caller goes by the result.
        qobject_cast<TSetFullTimeFrm *>(d)->SetTimeText(QStringLiteral("9:00:00"));
        return int(QDialog::Rejected);
    };
    zero.TimeSetTxtClick();
    EXPECT_EQ(zero.TimeSetTxt->text(), QStringLiteral("00:02:30"));
}

TEST_F(SettingDialogsTest, SpeedDependenceKeepsItsValueUntilTheBarMoves)
{
    TSpeedDepFrm form;
    // Values of both signs, the smallest only a few bar steps from zero. Showing the form and
    // closing it must not write the bar's position back, so Value is compared exactly.
    for (const double value : {0.0, 0.0003, -0.0029, 0.5, -1.0, 0.1234}) {
        form.Value = value;
        form.Changed = false;
        form.show();
        QApplication::processEvents();
        form.BitBtn1->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.Value, value);
        EXPECT_FALSE(form.Changed) << value;
    }
    form.Value = 0.0;
    form.show();
    form.SpdDepBar->setValue(-2500);
    EXPECT_TRUE(form.Changed);
    // One bar step is 0.0001, so -2500 gives -0.25. Changed was false since the loop's last pass,
    // so the move itself set it.
    EXPECT_DOUBLE_EQ(form.Value, -0.25);
    EXPECT_EQ(form.SpdDepTxt->text(), QStringLiteral("-0.2500"));
    form.SpdDepBar->setValue(0);
    EXPECT_EQ(form.SpdDepTxt->text(), QStringLiteral("0.0000"));
}

} // namespace

namespace {

// A reflex Return in the run's questions changes nothing: it pauses rather
// than stops, resumes rather than restarts, leaves the rotor turning and the
// program open.
TEST_F(SettingDialogsTest, ReturnInTheRunQuestionsKeepsTheRun)
{
    TStopOrPause stopOrPause;
    TRestart restart;
    TZeroSpeed zeroSpeed;
    TStopForm stop;
    TExitYesNoFrm exit;
    // Kept is the result that leaves the run as it is. It differs from dialog to dialog: a message
    // box button for the first three, a plain rejection for the last two.
    const struct {
        QDialog *Dialog;
        int Kept;
    } cases[] = {{&stopOrPause, QMessageBox::Retry},
                 {&restart, QMessageBox::Yes},
                 {&zeroSpeed, QMessageBox::No},
                 {&stop, QDialog::Rejected},
                 {&exit, QDialog::Rejected}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Dialog->windowTitle().toStdString());
        // A value that no row expects. A dialog's result starts as 0, which is also Rejected, so
        // the last two rows would otherwise pass without an answer.
        c.Dialog->setResult(-1);
        Show(c.Dialog);
        // The key goes to the widget with the focus, as a real one would, and to the dialog itself
        // when nothing has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : c.Dialog, Qt::Key_Return);
        EXPECT_FALSE(c.Dialog->isVisible()); // answered
        EXPECT_EQ(c.Dialog->result(), c.Kept);
        c.Dialog->hide();
    }
}

TEST(SettingRules, NewSpeedsFarFromTheAngleSpeedNeedANewAngle)
{
    // The limit is a difference of 1000 rpm either way and includes 1000 itself: from 3000, both
    // 4000 and 2000 need a new angle, 3999 and 2001 do not.
    const struct {
        int Rpm, AngleRpm;
        bool Redo;
    } cases[] = {{3999, 3000, false}, {4000, 3000, true}, {2001, 3000, false}, {2000, 3000, true}, {0, 0, false}};
    for (const auto &c : cases)
        EXPECT_EQ(TSettingRules::AngleNeedsRedo(c.Rpm, c.AngleRpm), c.Redo) << c.Rpm << " " << c.AngleRpm;
}

TEST(SettingRules, ManualStartRoundsIntoTheDrivesRange)
{
    // Halves round up and the result is then held within 0 to 40: 21.5 gives 22, 40.5 would give
    // 41 and becomes 40, and -2.0 becomes 0.
    const struct {
        double Actual;
        int Requested;
    } cases[] = {{21.46, 21}, {21.5, 22}, {20.0, 20}, {41.3, 40}, {40.5, 40}, {-2.0, 0}, {0.4, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(TSettingRules::ManualStartTemperature(c.Actual), c.Requested) << c.Actual;
}

TEST(SettingRules, RunTimesBecomeTheDrivesHoursAndMinutes)
{
    // Minutes past 59 carry into the hours: 0001:75 is 1 hour and 75 minutes, so 2:15, and 0098:90
    // becomes 99:30, still within the drive's 99:59. From 100 hours on there is no result.
    const struct {
        const char *Text;
        const char *Drive; // nullptr: refused
    } cases[] = {{"Hold", "Hold"},       {"0012:30", "12:30"}, {"0000:00", "0:00"}, {"0001:75", "2:15"},
                 {"0099:59", "99:59"},   {"0100:00", nullptr}, {"9999:99", nullptr}, {"0098:90", "99:30"}};
    for (const auto &c : cases) {
        const std::optional<QString> drive = TSettingRules::DriveRunTime(QString::fromLatin1(c.Text));
        // The word "refused" takes the place of a missing value, so a failure prints it and an
        // empty optional is never read.
        if (c.Drive)
            EXPECT_EQ(drive.value_or(QStringLiteral("refused")), QString::fromLatin1(c.Drive)) << c.Text;
        else
            EXPECT_FALSE(drive.has_value()) << c.Text;
    }
}

} // namespace
