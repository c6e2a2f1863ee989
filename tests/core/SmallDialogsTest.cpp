// The exit confirmation, the update-interval dialog and the service login.
#include "core/ExitYesNoFrm.h"
#include "core/PasswordDlg.h"
#include "core/UpdateTime.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(UpdateTime, TrackBarHoldsTenthsOfASecond)
{
    TUpdateTime dialog;
    EXPECT_EQ(dialog.windowTitle(), "Change display update interval");
    EXPECT_EQ(dialog.TrackBar1->value(), 5);
    EXPECT_EQ(dialog.IntervalText->text(), "0.5");
    struct Case {
        int ms, position;
        const char *shown;
    };
    // Milliseconds are divided by 100 and the rest dropped, so 1299 gives 12, shown as "1.2". The
    // position is then held between 5 and 50: 60000 ends at 50 and 100 at 5.
    for (const Case &c : {Case{2500, 25, "2.5"}, Case{1299, 12, "1.2"}, Case{5000, 50, "5"}, Case{60000, 50, "5"},
                          Case{100, 5, "0.5"}}) {
        dialog.SetInterval(c.ms);
        EXPECT_EQ(dialog.TrackBar1->value(), c.position) << c.ms;
        EXPECT_EQ(dialog.IntervalText->text(), c.shown) << c.ms;
    }
    // Moving the bar itself must update the text too, and 12 tenths read back as 1200 ms.
    dialog.TrackBar1->setValue(12);
    EXPECT_EQ(dialog.GetInterval(), 1200);
    EXPECT_EQ(dialog.IntervalText->text(), "1.2");
}

TEST(PasswordDlg, TypedCharactersAreNeverShown)
{
    TPasswordDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Service login");
    dialog.show();
    QTest::keyClicks(dialog.Password, "secret");
    EXPECT_EQ(dialog.Password->text(), "secret");
    EXPECT_EQ(dialog.Password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.Password->displayText(), "******");
    QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(ExitYesNoFrm, AnswersAndTicksWhileOpen)
{
    int ticks = 0;
    // Static, so shared by all dialogs. It refers to the local counter and must be cleared before
    // this test returns.
    TExitYesNoFrm::LampTick = [&] { ++ticks; };
    TExitYesNoFrm dialog;
    EXPECT_EQ(dialog.windowTitle(), "Exiting AU-ZEV");
    EXPECT_EQ(dialog.Label1->text(), "Are you sure you want to exit?");
    EXPECT_FALSE(dialog.Timer1->isActive());
    dialog.show();
    EXPECT_TRUE(dialog.Timer1->isActive());
    EXPECT_EQ(dialog.Timer1->interval(), 60000);
    // Called directly, as the timer itself would take a full minute to fire.
    dialog.Timer1Timer();
    EXPECT_EQ(ticks, 1);
    QTest::mouseClick(dialog.NoBtn, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.Timer1->isActive());
    // The same dialog can be shown again, and the new answer replaces the earlier rejection.
    dialog.show();
    QTest::mouseClick(dialog.YesBtn, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    TExitYesNoFrm::LampTick = nullptr;
    dialog.Timer1Timer(); // no main window: nothing
}
