// The detector offset dialog: the bar around the stored offset, save and cancel.
#include "core/Datamod.h"

#include "acquisition/DetOffsetFrm.h"
#include "core/Prompt.h"
#include "setup/Detectorangles.h"

#include <QLabel>
#include <QSlider>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Gives each test its own database file with a single offset row, 5.0 for detector type 2, and
// angles read from it. The prompt scope lasts as long as the fixture, so its messages add up over
// all dialogs of one test.
class DetOffsetFrm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Db = std::make_unique<TXLMTables>();
        ASSERT_TRUE(Db->Open(Dir.filePath("MachineDB.sqlite")));
        XLMTables = Db.get();
        QSqlQuery(QStringLiteral("DELETE FROM DetectorOffsets"), Db->Mdb());
        QSqlQuery(QStringLiteral("INSERT INTO DetectorOffsets (Offset, DetectorType) VALUES (5.0, 2)"), Db->Mdb());
        // Made last, because it takes its offsets from the rows inserted above.
        Angles = std::make_unique<TDetectorAngles>();
    }
    // Undoes the set-up backwards: the angles go while the database is still open, and the global
    // pointer is cleared before its object is destroyed.
    void TearDown() override
    {
        Angles.reset();
        XLMTables = nullptr;
        Db.reset();
    }
    // Asks the database rather than Angles, to tell a saved offset from one merely set; -1.0 means
    // the row is missing.
    double Stored()
    {
        QSqlQuery q(QStringLiteral("SELECT Offset FROM DetectorOffsets WHERE DetectorType = 2"), Db->Mdb());
        return q.next() ? q.value(0).toDouble() : -1.0;
    }
    QTemporaryDir Dir;
    TScriptedPromptScope Prompt;
    std::unique_ptr<TXLMTables> Db;
    std::unique_ptr<TDetectorAngles> Angles;
};

TEST_F(DetOffsetFrm, TheBarSpansTenDegreesEitherSideAndCancelRestores)
{
    TDetOffsetFrm d(Angles.get());
    d.show();
    // The bar counts hundredths of a degree: 5.0 less and plus 10 gives -500 to 1500.
    EXPECT_EQ(d.AngleBar->minimum(), -500);
    EXPECT_EQ(d.AngleBar->maximum(), 1500);
    EXPECT_EQ(d.AngleBar->value(), 500);
    // Moving the bar changes the offset in Angles at once, so cancelling has to put 5.0 back.
    d.AngleBar->setValue(d.AngleBar->maximum());
    EXPECT_DOUBLE_EQ(Angles->GetOffset(2), 15.0);
    EXPECT_EQ(d.AngleTxt->text(), QStringLiteral("15.0"));
    d.AngleBar->setValue(755);
    EXPECT_EQ(d.AngleTxt->text(), QStringLiteral("7.55"));
    EXPECT_TRUE(d.bChanged);

    Prompt.Prompt.Answers = {QMessageBox::No};
    d.BitBtn2Click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(Prompt.Prompt.Messages.last().defaultButton, QMessageBox::No); // Return keeps the values
    Prompt.Prompt.Answers = {QMessageBox::Yes};
    d.BitBtn2Click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(Prompt.Prompt.Messages.last().text, QStringLiteral("Values won't be saved in database"));
    EXPECT_DOUBLE_EQ(Angles->GetOffset(2), 5.0);
    EXPECT_DOUBLE_EQ(Stored(), 5.0);
}

TEST_F(DetOffsetFrm, SaveStoresTheOffsetAndAnUnknownTypeStaysAtZero)
{
    {
        TDetOffsetFrm d(Angles.get());
        d.show();
        d.AngleBar->setValue(450);
        d.BitBtn1Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_DOUBLE_EQ(Stored(), 4.5);
    TDetOffsetFrm other(Angles.get());
    // Set before the dialog is shown, as showing it places the bar. Type 1 has no row, so the bar
    // stands at 0 and moving it leaves the offset at 0.0.
    other.DetectorType = 1;
    other.show();
    EXPECT_EQ(other.AngleBar->value(), 0);
    other.AngleBar->setValue(300);
    EXPECT_DOUBLE_EQ(Angles->GetOffset(1), 0.0);
    other.BitBtn2Click(); // asks, and the default answer is yes
    // The count covers both dialogs, so it also shows that saving the first one asked nothing.
    EXPECT_TRUE(Prompt.Prompt.Messages.size() == 1);
}

// Rows that no longer lie in the order they were read in (another type's
// row stored since) still get the offset of their own detector type.
TEST_F(DetOffsetFrm, OffsetsAreWrittenByDetectorType)
{
    // Angles read its offsets when type 2 had the only row. Now type 1 lies first, and writing by
    // position would put 6.25 into the wrong row.
    QSqlQuery(QStringLiteral("DELETE FROM DetectorOffsets"), Db->Mdb());
    QSqlQuery(QStringLiteral("INSERT INTO DetectorOffsets (Offset, DetectorType) VALUES (1.0, 1)"), Db->Mdb());
    QSqlQuery(QStringLiteral("INSERT INTO DetectorOffsets (Offset, DetectorType) VALUES (5.0, 2)"), Db->Mdb());
    Angles->SetOffset(2, 6.25);
    ASSERT_TRUE(Angles->WriteDB());
    QSqlQuery q(QStringLiteral("SELECT DetectorType, Offset FROM DetectorOffsets ORDER BY DetectorType"), Db->Mdb());
    QList<QPair<int, double>> rows;
    while (q.next())
        rows << qMakePair(q.value(0).toInt(), q.value(1).toDouble());
    EXPECT_EQ(rows, (QList<QPair<int, double>>{{1, 1.0}, {2, 6.25}}));
}

} // namespace
