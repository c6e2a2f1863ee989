/*
 * Clicks through the log options dialog to check that unticking the experiment box also clears the
 * run log and notes, while ticking it again restores neither.
 */
#include "setup/LogOptionsFrm.h"

#include <QCheckBox>
#include <QTest>
#include <gtest/gtest.h>

TEST(LogOptionsFrmTest, DroppingTheExperimentDropsTheOthersAndTickingItAgainDoesNot)
{
    TLogOptionsFrm f;
    f.show();
    EXPECT_TRUE(f.KeepExperiment() && f.KeepRunLog() && f.KeepNotes());
    QTest::mouseClick(f.ExpChkBox, Qt::LeftButton);
    EXPECT_FALSE(f.KeepExperiment() || f.KeepRunLog() || f.KeepNotes());
    QTest::mouseClick(f.ExpChkBox, Qt::LeftButton);
    EXPECT_TRUE(f.KeepExperiment());
    EXPECT_FALSE(f.KeepRunLog() || f.KeepNotes());
    f.NotesChkBox->click();
    EXPECT_TRUE(f.KeepNotes());
    // A new dialog's result already equals Rejected, so -1 proves that Escape set it.
    f.setResult(-1);
    QTest::keyClick(&f, Qt::Key_Escape); // Cancel: the program stays open
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Rejected);
}
