// The step value dialogs: scans or duration, speed, time, and the step viewer.
#include "MethodWindowsFixture.h"

#include "core/FieldMessage.h"
#include "core/WindowFit.h"
#include "setup/Celldata.h"
#include "setup/Rotordata.h"
#include "setup/RpmSetFrm.h"
#include "setup/ScanPeriod.h"
#include "setup/SetFullTimeFrm.h"
#include "setup/ShowSteps.h"
#include "support/StagedRun.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>

namespace {

using StepDialogs = MethodWindowsTest;

// Value carries both kinds of choice in one number: a positive value is a count of scans, a
// negative one a duration in seconds.
TEST_F(StepDialogs, ScanPeriodShowsAndReturnsTheChoice)
{
    {
        TScanPeriod d;
        // 5400 s are 90 minutes, so the duration field reads 01:30 and the scans field is
        // disabled. OK without an edit has to hand back the same -5400.
        d.Value = -5400;
        d.show();
        EXPECT_GE(d.width(), TWindowFit::TitleWidth(d.windowTitle())); // the title is not cut
        EXPECT_TRUE(d.DurationBtn->isChecked());
        EXPECT_FALSE(d.ScansEd->isEnabled());
        EXPECT_EQ(d.DurationEd->text(), QStringLiteral("01:30"));
        d.OKBtnClick();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.Value, -5400);
    }
    {
        TScanPeriod d;
        d.Value = 12;
        d.show();
        EXPECT_EQ(d.ScansEd->text(), QStringLiteral("12"));
        // The dialog was opened with scans, so there is no duration to go back to and the switch
        // gives one hour, -3600. Switching back must bring up the 12 again, so neither choice may
        // overwrite the other's number.
        d.DurationBtn->click();
        EXPECT_EQ(d.Value, -3600);
        d.ScansBtn->click();
        EXPECT_EQ(d.Value, 12);
    }
}

TEST_F(StepDialogs, ScanCountOutsideOneToTenThousandIsRestored)
{
    // One value just below the range, one just above it and one that is no number; each has its
    // own reason, and all of them name the 12 that is kept.
    const struct {
        const char *Typed, *Told;
    } cases[] = {{"0", "0 is below the smallest value, 1, so 12 is kept (a whole number from 1 to 10000)."},
                 {"10001", "10001 is above the largest value, 10000, so 12 is kept (a whole number from 1 to 10000)."},
                 {"x", "\"x\" is not a number, so 12 is kept (a whole number from 1 to 10000)."}};
    for (const auto &c : cases) {
        TScanPeriod d;
        d.Value = 12;
        d.show();
        // The enter and exit handlers are called directly, so this part does not depend on real
        // focus events. The exit returns false when the text is refused.
        d.ScansEdEnter();
        d.ScansEd->setText(QString::fromLatin1(c.Typed));
        EXPECT_FALSE(d.ScansEdExit()) << c.Typed;
        EXPECT_EQ(d.ScansEd->text(), QStringLiteral("12")) << c.Typed;
        EXPECT_EQ(d.Value, 12) << c.Typed;
        EXPECT_EQ(TFieldMessage::Shown(d.ScansEd).toStdString(), c.Told);
        // OK with the value still typed stays open, the reason under the field.
        QApplication::setActiveWindow(&d);
        d.ScansEd->setFocus();
        d.ScansEdEnter();
        // The refused exit above has already put 12 back, so the bad text is typed a second time
        // to reach OK with it still in the field.
        d.ScansEd->setText(QString::fromLatin1(c.Typed));
        d.OKBtnClick();
        EXPECT_NE(d.result(), QDialog::Accepted) << c.Typed;
    }
    // The upper edge itself, 10000, is taken.
    TScanPeriod d;
    d.Value = 12;
    d.show();
    d.ScansEdEnter();
    d.ScansEd->setText(QStringLiteral("10000"));
    EXPECT_TRUE(d.ScansEdExit());
    EXPECT_EQ(d.Value, 10000);
}

TEST_F(StepDialogs, DurationConfirmedWithEnterAndNoDurationRefused)
{
    TScanPeriod d;
    d.Value = -3600;
    d.show();
    // A field gets real focus only in an active window, and the Return below is meant to come from
    // a field being edited.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.DurationEd->setFocus();
    // 2:15 is 2 * 3600 + 15 * 60 = 8100 s, stored as -8100. The missing leading zero is accepted.
    d.DurationEd->setText(QStringLiteral("2:15"));
    QTest::keyClick(d.DurationEd, Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Value, -8100);

    // 00:00 would store a step that never ends by time.
    TScanPeriod zero;
    // The -3600 set here is what the refusal puts back, shown as 01:00 in the field and in the
    // message.
    zero.Value = -3600;
    zero.show();
    zero.DurationEdEnter();
    zero.DurationEd->setText(QStringLiteral("00:00"));
    EXPECT_FALSE(zero.DurationEdExit());
    EXPECT_EQ(zero.DurationEd->text(), QStringLiteral("01:00"));
    EXPECT_EQ(TFieldMessage::Shown(zero.DurationEd),
              QStringLiteral("A duration of 00:00 would never end the step, so 01:00 is kept (hours 0 to 999, minutes 0 to 59, at least 00:01)."));
    EXPECT_EQ(zero.Value, -3600);
    TScanPeriod opened;
    // 0 is neither a scan count nor a duration. There is no good value to fall back on, so the
    // message says "it is not taken" where the case above names a kept time.
    opened.Value = 0; // as a stored row could hold
    opened.show();
    opened.OKBtnClick();
    EXPECT_NE(opened.result(), QDialog::Accepted);
    EXPECT_EQ(TFieldMessage::Shown(opened.DurationEd),
              QStringLiteral("A duration of 00:00 would never end the step, so it is not taken (hours 0 to 999, minutes 0 to 59, at least 00:01)."));
}

// The bar counts in thousands of rpm while Rpm holds the exact speed, so the two may differ: 3500
// rpm puts the bar at 4. Setting up the bar must not write its rounded position back into Rpm.
TEST_F(StepDialogs, SpeedDialogRangeFollowsTheRotorAndKeepsRpm)
{
    TRpmSetFrm d;
    EXPECT_EQ(d.TopSpeed, 42000);
    EXPECT_EQ(d.RpmBar->maximum(), 42);
    EXPECT_EQ(d.TopSpeedTxt->text(), QStringLiteral("42")); // the bar's end, in thousands as the bar
    d.Rpm = 3500; // as the method editor sets it
    d.show();
    EXPECT_EQ(d.RpmBar->value(), 4);
    EXPECT_EQ(d.RpmEd->text(), QStringLiteral("3500"));
    EXPECT_EQ(d.focusWidget(), d.RpmEd); // typed over at once
    EXPECT_EQ(d.RpmEd->selectedText(), QStringLiteral("3500"));
    d.OKBtnClick();
    EXPECT_EQ(d.Rpm, 3500); // not rounded to thousands

    // Each typed speed as the drive runs it, or put back with the reason.
    struct {
        const char *Typed;
        int Rpm, Bar;
        const char *Told;
    } const cases[] = {
        {"42000", 42000, 42, ""},
        {"0", 0, 0, ""},
        {"3550", 3600, 4, "The drive runs 3550 rpm as 3600 rpm (it takes steps of 100 rpm), so 3600 rpm is set."},
        {"12449", 12400, 12, "The drive runs 12449 rpm as 12400 rpm (it takes steps of 100 rpm), so 12400 rpm is set."},
        {"42001", 3500, 4, "42001 rpm is above the rotor's top speed of 42000 rpm, so 3500 rpm is kept."},
        {"-500", 3500, 4, "-500 is below the smallest value, 0, so 3500 is kept (a whole number from 0 to 42000)."},
        {"12.5", 3500, 4, "12.5 is not a whole number, so 3500 is kept (a whole number from 0 to 42000)."},
    };
    // A speed between two steps goes to the nearest hundred, with the half going up: 3550 becomes
    // 3600 and 12449 becomes 12400. Speeds outside 0 to 42000, or not whole, put 3500 back.
    for (const auto &c : cases) {
        TRpmSetFrm f;
        f.Rpm = 3500;
        f.show();
        f.RpmEdEnter();
        f.RpmEd->setText(QString::fromLatin1(c.Typed));
        // Each speed that is taken here ends up different from the 3500 at the start, so "Rpm
        // changed" can stand for "the exit returned true".
        EXPECT_EQ(f.RpmEdExit(), c.Rpm != 3500) << c.Typed;
        EXPECT_EQ(f.Rpm, c.Rpm) << c.Typed;
        EXPECT_EQ(f.RpmBar->value(), c.Bar) << c.Typed;
        EXPECT_EQ(TFieldMessage::Shown(f.RpmEd).toStdString(), c.Told) << c.Typed;
    }
    // Moving the bar does set the speed, position times 1000, and the field follows.
    d.RpmBar->setValue(10);
    EXPECT_EQ(d.Rpm, 10000);
    EXPECT_EQ(d.RpmEd->text(), QStringLiteral("10000"));
}

// Return in the field is OK's (the default button), with the typed speed.
// A speed the set-up can't run is not taken on OK: the lowest the method
// editor asks for, and the rating of a cell type below the rotor's.
TEST_F(StepDialogs, SpeedDialogRefusesOkOutsideTheSetUpsLimitAndNamesIt)
{
    // The rating of 40000 is below the rotor's 42000 and so becomes the dialog's top speed. The
    // cell at index 0 is called hole 1 in the texts.
    TheRotorData->AddCell();
    TheRotorData->GetCell(0)->CellName = QStringLiteral("2 channel Velocity");
    TheRotorData->GetCell(0)->MaximumSpeed = 40000;
    TRpmSetFrm d;
    d.MinRpm = 100;
    // 41000 is not lowered quietly to the new limit: the first case below leaves the bar alone
    // (-1) and OK still refuses 41000.
    d.Rpm = 41000; // a step stored before the cell was chosen
    d.show();
    EXPECT_EQ(d.TopSpeed, 40000);
    EXPECT_EQ(d.RpmBar->maximum(), 40);
    EXPECT_EQ(d.LimitTxt->text(),
              QStringLiteral("From 100 to 40000 rpm, in steps of 100 rpm: the rating of cell type \"2 channel Velocity\" (hole 1), 40000 rpm."));
    EXPECT_EQ(d.RpmEd->toolTip(), QStringLiteral("A whole number from 100 to 40000"));
    const struct {
        int Bar;
        const char *Refusal;
    } cases[] = {
        {-1, "41000 rpm is above the rating of cell type \"2 channel Velocity\" (hole 1), 40000 rpm. Choose a speed up to 40000 rpm."},
        {0, "0 rpm is below the lowest speed the drive runs, 100 rpm. Choose a speed from 100 to 40000 rpm."},
        {40, ""},
    };
    // The cases share one dialog, so the one that is accepted comes last: the expected result of 0
    // holds only while no OK has closed it.
    for (const auto &c : cases) {
        Prompt.Prompt.Messages.clear();
        if (c.Bar >= 0)
            d.RpmBar->setValue(c.Bar);
        d.OKBtn->setFocus();
        d.OKBtnClick();
        EXPECT_EQ(d.result(), *c.Refusal ? 0 : int(QDialog::Accepted)) << c.Bar;
        if (*c.Refusal) {
            // This refusal comes as a message through the prompt, not as a text under the field.
            // The list is cleared before each case, so exactly one message belongs to this OK.
            ASSERT_EQ(Prompt.Prompt.Messages.size(), 1) << c.Bar;
            EXPECT_EQ(Prompt.Prompt.Messages[0].text.toStdString(), c.Refusal);
        } else {
            EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
            // Bar position 40 is 40000 rpm, equal to the rating, and the limit itself is allowed.
            EXPECT_EQ(d.Rpm, 40000);
        }
    }
}

TEST_F(StepDialogs, SpeedDialogTakesATypedSpeedOnReturn)
{
    TRpmSetFrm d;
    d.Rpm = 3500;
    d.show();
    d.RpmEd->setFocus();
    d.RpmEdEnter();
    d.RpmEd->setText(QStringLiteral("12000"));
    // No exit handler is called by hand here: Return alone has to take over the typed 12000 before
    // the dialog closes, or Rpm would still be 3500.
    QTest::keyClick(d.RpmEd, Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Rpm, 12000);
}

TEST_F(StepDialogs, SpeedDialogStartsFromThePausedStep)
{
    Steps->RotorSpeed[0] = 25000;
    TStagedRun run;
    // The pause has to be in place before the dialog is made, since Rpm is read right after
    // construction, without a show.
    run.State.ExperimentPaused = true;
    TRpmSetFrm d;
    EXPECT_EQ(d.Rpm, 25000);
}

// Minutes or seconds past 59 are carried, but shown as taken before a second
// OK takes them; a time no step can wait, or no time, is refused with why.
TEST_F(StepDialogs, TimeDialogNormalisesItsText)
{
    // Blank parts count as zero, so " : : 5" is five seconds. The carry runs from seconds to
    // minutes to hours: in 000:99:99 the 99 s give 1 min 39 s, the 99 + 1 minutes give 1 h 40 min,
    // together 01:40:39.
    const struct {
        const char *Typed, *Normalised, *Told;
    } cases[] = {{"1:30:00", "01:30:00", ""},
                 {"100:00:00", "100:00:00", ""},
                 {"  1:30:  ", "01:30:00", ""},
                 {" : : 5", "00:00:05", ""},
                 {"0:90:00", "01:30:00", "90 minutes are more than 59, so the time is taken as 01:30:00. Press OK to set it, or change it."},
                 {"000:99:99", "01:40:39", "99 minutes are more than 59, so the time is taken as 01:40:39. Press OK to set it, or change it."}};
    for (const auto &c : cases) {
        TSetFullTimeFrm d;
        d.show();
        d.SetTimeText(QString::fromLatin1(c.Typed));
        EXPECT_EQ(d.GetTimeText(), QString::fromLatin1(c.Normalised)) << c.Typed;
        d.OKBtnClick();
        if (*c.Told) {
            EXPECT_NE(d.result(), QDialog::Accepted) << c.Typed;
            EXPECT_EQ(TFieldMessage::Shown(d.TimeEd).toStdString(), c.Told);
            EXPECT_EQ(d.TimeEd->text(), QString::fromLatin1(c.Normalised));
            // The first OK only rewrote the field and told why; the second finds a text already in
            // range and closes.
            d.OKBtnClick();
        }
        EXPECT_EQ(d.result(), QDialog::Accepted) << c.Typed;
    }
    // Refused under the field, the time on entry put back; a text of blanks
    // and colons is no time.
    const struct {
        // Two parts are too few, and colons alone hold no time. 999:99:99 has valid parts, but the
        // carry makes it 1000:40:39, past the limit, so the range is checked after the carry.
        const char *Typed, *Refusal;
    } refused[] = {{"1:30", "\"1:30\" is not a time as HHH:MM:SS"},
                   {"::", "\"::\" is not a time as HHH:MM:SS"},
                   {"1:3o:00", "\"3o\" is not a number of minutes"},
                   {"999:99:99", "1000:40:39 is longer than the longest time a step can wait, 999:59:59"}};
    for (const auto &c : refused) {
        TSetFullTimeFrm bad;
        // Set before the dialog is shown, this becomes the time that each refusal puts back.
        bad.SetTimeText(QStringLiteral("00:10:00"));
        bad.show();
        bad.TimeEd->setText(QString::fromLatin1(c.Typed));
        bad.OKBtnClick();
        EXPECT_NE(bad.result(), QDialog::Accepted) << c.Typed;
        EXPECT_EQ(bad.TimeEd->text(), QStringLiteral("00:10:00")) << c.Typed;
        EXPECT_EQ(TFieldMessage::Shown(bad.TimeEd).toStdString(),
                  c.Refusal + std::string(", so 00:10:00 is kept (hours 0 to 999, minutes and seconds 0 to 59 each: HHH:MM:SS)."));
    }
    // Neither the carried times nor the refusals may open a message box; their reasons appear
    // under the field.
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
}

TEST_F(StepDialogs, StepViewerShowsTheMethodInUseAndFreesItselfOnClose)
{
    // The lists are parallel, one entry per step, and are filled here by hand, so Count has to be
    // set to match them.
    Steps->Reset();
    Steps->Temperature = {20, 25};
    Steps->RotorSpeed = {3000, 40000};
    Steps->Delay = {0, 600};
    Steps->Interval = {0, 90};
    Steps->Repetitions = {10, -5400};
    Steps->StepID = {1, 2};
    Steps->Count = 2;
    // QPointer turns null when the viewer is destroyed, which is how the test sees the deletion
    // without touching a dead object.
    QPointer<TShowSteps> viewer = new TShowSteps;
    viewer->show();
    QTableWidget *grid = viewer->StepGrid;
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->horizontalHeaderItem(5)->text(), QStringLiteral("Repetitions"));
    // The second step's row: 600 s read 00:10:00, 90 s read 00:01:30, and the repetitions of -5400
    // read as the duration 01:30. The first step's positive 10 stays a plain count.
    const QStringList row{"2", "25", "40000", "00:10:00", "00:01:30", "01:30"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(grid->item(1, c)->text(), row[c]);
    EXPECT_EQ(grid->item(0, 5)->text(), QStringLiteral("10"));
    viewer->CloseBtn->click();
    // A deferred delete waits for the event loop, which does not run here, so the event is
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewer.isNull());
}

} // namespace
