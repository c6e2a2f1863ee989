// The step value dialogs: scans or duration, speed, time, and the step viewer.
#include "MethodWindowsFixture.h"

#include "core/WindowFit.h"
#include "setup/RpmSetFrm.h"
#include "setup/ScanPeriod.h"
#include "setup/SetFullTimeFrm.h"
#include "setup/ShowSteps.h"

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

TEST_F(StepDialogs, ScanPeriodShowsAndReturnsTheChoice)
{
    {
        TScanPeriod d;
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
        d.DurationBtn->click();
        EXPECT_EQ(d.Value, -3600);
        d.ScansBtn->click();
        EXPECT_EQ(d.Value, 12);
    }
}

TEST_F(StepDialogs, ScanCountOutsideOneToTenThousandIsRestored)
{
    for (const char *typed : {"0", "10001", "x"}) {
        TScanPeriod d;
        d.Value = 12;
        d.show();
        d.ScansEdEnter();
        d.ScansEd->setText(QString::fromLatin1(typed));
        d.ScansEdExit();
        EXPECT_EQ(d.ScansEd->text(), QStringLiteral("12")) << typed;
        EXPECT_EQ(d.Value, 12) << typed;
    }
    TScanPeriod d;
    d.Value = 12;
    d.show();
    d.ScansEdEnter();
    d.ScansEd->setText(QStringLiteral("10000"));
    d.ScansEdExit();
    EXPECT_EQ(d.Value, 10000);
}

TEST_F(StepDialogs, DurationConfirmedWithEnterAndNoDurationRefused)
{
    TScanPeriod d;
    d.Value = -3600;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.DurationEd->setFocus();
    d.DurationEd->setText(QStringLiteral("2:15"));
    QTest::keyClick(d.DurationEd, Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Value, -8100);

    // 00:00 would store a step that never ends by time.
    TScanPeriod zero;
    zero.Value = -3600;
    zero.show();
    zero.DurationEdEnter();
    zero.DurationEd->setText(QStringLiteral("00:00"));
    zero.DurationEdExit();
    EXPECT_EQ(zero.DurationEd->text(), QStringLiteral("01:00"));
    EXPECT_EQ(zero.Value, -3600);
    TScanPeriod opened;
    opened.Value = 0; // as a stored row could hold
    opened.show();
    opened.OKBtnClick();
    EXPECT_NE(opened.result(), QDialog::Accepted);
    ASSERT_FALSE(Prompt.Prompt.Messages.isEmpty());
    EXPECT_TRUE(Prompt.Prompt.Messages.last().text.contains(QStringLiteral("00:00")));
}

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

    struct {
        const char *Typed;
        int Rpm, Bar;
    } const cases[] = {{"42000", 42000, 42}, {"0", 0, 0}, {"42001", 3500, 4}, {"12.5", 3500, 4}, {"12499", 12499, 12}};
    for (const auto &c : cases) {
        TRpmSetFrm f;
        f.Rpm = 3500;
        f.show();
        f.RpmEdEnter();
        f.RpmEd->setText(QString::fromLatin1(c.Typed));
        f.RpmEdExit();
        EXPECT_EQ(f.Rpm, c.Rpm) << c.Typed;
        EXPECT_EQ(f.RpmBar->value(), c.Bar) << c.Typed;
    }
    d.RpmBar->setValue(10);
    EXPECT_EQ(d.Rpm, 10000);
    EXPECT_EQ(d.RpmEd->text(), QStringLiteral("10000"));
}

// Return in the field is OK's (the default button), with the typed speed.
TEST_F(StepDialogs, SpeedDialogTakesATypedSpeedOnReturn)
{
    TRpmSetFrm d;
    d.Rpm = 3500;
    d.show();
    d.RpmEd->setFocus();
    d.RpmEdEnter();
    d.RpmEd->setText(QStringLiteral("12000"));
    QTest::keyClick(d.RpmEd, Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Rpm, 12000);
}

TEST_F(StepDialogs, SpeedDialogStartsFromThePausedStep)
{
    Steps->RotorSpeed[0] = 25000;
    Experiment->ExperimentPaused = true;
    TRpmSetFrm d;
    EXPECT_EQ(d.Rpm, 25000);
}

TEST_F(StepDialogs, TimeDialogNormalisesItsText)
{
    const struct {
        const char *Typed, *Normalised;
    } cases[] = {{"1:30:00", "01:30:00"}, {"100:00:00", "100:00:00"}, {"  1:30:  ", "01:30:00"},
                 {"0:90:00", "01:30:00"}, {" : : 5", "00:00:05"}};
    for (const auto &c : cases) {
        TSetFullTimeFrm d;
        d.SetTimeText(QString::fromLatin1(c.Typed));
        EXPECT_EQ(d.GetTimeText(), QString::fromLatin1(c.Normalised)) << c.Typed;
        d.OKBtnClick();
        EXPECT_EQ(d.result(), QDialog::Accepted) << c.Typed;
    }
    TSetFullTimeFrm bad;
    bad.SetTimeText(QStringLiteral("1:30"));
    bad.OKBtnClick();
    EXPECT_NE(bad.result(), QDialog::Accepted);
}

TEST_F(StepDialogs, StepViewerShowsTheMethodInUseAndFreesItselfOnClose)
{
    Steps->Reset();
    Steps->Temperature = {20, 25};
    Steps->RotorSpeed = {3000, 40000};
    Steps->Delay = {0, 600};
    Steps->Interval = {0, 90};
    Steps->Repetitions = {10, -5400};
    Steps->StepID = {1, 2};
    Steps->Count = 2;
    QPointer<TShowSteps> viewer = new TShowSteps;
    EXPECT_EQ(ShowSteps, viewer.data());
    viewer->show();
    QTableWidget *grid = viewer->StepGrid;
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->horizontalHeaderItem(5)->text(), QStringLiteral("Repetitions"));
    const QStringList row{"2", "25", "40000", "00:10:00", "00:01:30", "01:30"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(grid->item(1, c)->text(), row[c]);
    EXPECT_EQ(grid->item(0, 5)->text(), QStringLiteral("10"));
    viewer->CloseBtn->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewer.isNull());
    EXPECT_EQ(ShowSteps, nullptr);
}

} // namespace
