/*
 * Drives the editor windows for rotor types and centerpiece types by typing into their fields,
 * then compares the database rows, the text left in the field and the messages shown. The parser
 * for field limits is also tested by itself, without a window. A value outside its limits is
 * refused and the stored one comes back, while a value the database refuses stays in the field for
 * another try. Messages pile up during a test, so the expected counts are running totals.
 */
#include "RecordsFixture.h"
#include "setup/Celltypedb.h"
#include "setup/RecordFields.h"
#include "setup/Rotortypedb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

class TypeEditorsTest : public RecordsTest
{
protected:
    // Types into an edit and leaves it, as an operator does.
    void Enter(QWidget *window, const char *name, const QString &text)
    {
        // The fields are found by object name, so renaming one in a window breaks these tests at
        // run time, not when they are compiled.
        auto *edit = window->findChild<QLineEdit *>(name);
        ASSERT_NE(edit, nullptr) << name;
        // Selecting the old text first makes the typed keys replace it, not add to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QString Text(QWidget *window, const char *name) { return window->findChild<QLineEdit *>(name)->text(); }
    void RefuseUpdates(const QString &table)
    {
        // The trigger makes each UPDATE of the table fail while reads and inserts still work. Its
        // name holds the table's, so a test can drop it to let writes through again.
        Exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                 .arg(table));
    }
    int Messages() const { return static_cast<int>(Prompt.Prompt.Messages.size()); }
};

TEST(RecordFieldsParse, LimitsAndKinds)
{
    using R = TRecordFields::TRow;
    const R speed("S", "TopSpeed", TRecordFields::Integer, 1000, 60000);
    const R top("T", "Top", TRecordFields::Float, 5.6, 7.3);
    struct Case {
        const R *row;
        const char *text;
        QVariant value;
    };
    // Both limits are part of the range. Text that is refused gives an invalid QVariant: out of
    // range, empty, not a number, or a fraction in an integer field.
    const Case cases[] = {
        {&speed, "60000", 60000}, {&speed, "60001", QVariant()}, {&speed, "999", QVariant()},
        {&speed, "5000.5", QVariant()}, {&speed, "", QVariant()}, {&top, "5.6", 5.6},
        {&top, "7.3", 7.3}, {&top, "7.31", QVariant()}, {&top, "x", QVariant()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TRecordFields::Parse(*c.row, c.text), c.value) << c.text;
}

TEST_F(TypeEditorsTest, RotorTypeFieldsAreCheckedAndStoredWhenLeft)
{
    AddSetup(8, "eight");
    // The highest key is that of the rotor type just added.
    const int id = Value("SELECT max(RotorTypeID) FROM RotorTypes").toInt();
    TRotorType w;
    w.show();
    w.RotCBSelect(w.RotCB->findData(id));
    ASSERT_EQ(w.HoleButtons.size(), 8);
    // The first hole is drawn at the top of the circle, centred near x = 150.
    EXPECT_LT(w.HoleButtons[0]->geometry().center().y(), 150);
    EXPECT_NEAR(w.HoleButtons[0]->geometry().center().x(), 150, 1);
    EXPECT_EQ(Text(&w, "TopSpeedEd"), "50000");

    // Return alone stores the value; OK is not needed.
    Enter(&w, "TopSpeedEd", "42000");
    EXPECT_EQ(Value("SELECT TopSpeed FROM RotorTypes WHERE RotorTypeID = ?", {id}).toInt(), 42000);
    EXPECT_EQ(Messages(), 0);
    // Out of range: a message, the stored value back, nothing written.
    for (const char *bad : {"61000", "500"}) {
        Enter(&w, "TopSpeedEd", bad);
        EXPECT_EQ(Text(&w, "TopSpeedEd"), "42000");
    }
    Enter(&w, "MagnetOffsetEd", "400");
    // Three refusals so far: 61000, 500 and the magnet offset of 400.
    EXPECT_EQ(Messages(), 3);
    EXPECT_TRUE(Prompt.Prompt.Messages.back().text.startsWith("Magnet offset must be"));
    EXPECT_DOUBLE_EQ(Value("SELECT MagnetOffset FROM RotorTypes WHERE RotorTypeID = ?", {id}).toDouble(), 12.5);
    EXPECT_EQ(Value("SELECT TopSpeed FROM RotorTypes WHERE RotorTypeID = ?", {id}).toInt(), 42000);

    // A refused write is reported; the typed value stays for the next try.
    RefuseUpdates("RotorTypes");
    Enter(&w, "SerialEd", "R-2");
    EXPECT_EQ(Messages(), 4);
    EXPECT_TRUE(Prompt.Prompt.Messages.back().text.startsWith("The change could not be stored"));
    EXPECT_EQ(Text(&w, "SerialEd"), "R-2");
    // OK tries the waiting serial number again, and the window must stay open while the write
    // still fails. Once the trigger is gone the same OK stores R-2 without it being typed again.
    w.OKBtnClick();
    EXPECT_NE(w.result(), QDialog::Accepted);
    Exec("DROP TRIGGER refuse_RotorTypes");
    w.OKBtnClick();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(Value("SELECT SerialNumber FROM RotorTypes WHERE RotorTypeID = ?", {id}).toString(), "R-2");
}

TEST_F(TypeEditorsTest, CenterpieceMakesMissingRowsOnceAndChecksTheChannel)
{
    AddCellType(21, "Velocity", 2);
    // This type is inserted with no channel or gain rows, so the window has to make them when it
    // is selected: three channels from NumberOfChannels and one gain row.
    Exec("INSERT INTO CellTypes (CellTypeID, CellName, NumberOfChannels, Material) VALUES (22, 'Bare', 3, 'Kel-F')");
    TCellType w;
    w.show();
    w.CpCBSelect(w.CpCB->findData(21));
    EXPECT_EQ(Count("SELECT count(*) FROM AutoGain WHERE CellTypeID = 21 AND ChannelNumber = 0"), 1);
    EXPECT_EQ(Text(&w, "TopEd"), "5.9"); // the root shows channel A

    w.CpCBSelect(w.CpCB->findData(22));
    EXPECT_EQ(Count("SELECT count(*) FROM Channels WHERE CellTypeID = 22"), 3);
    // Moving to the third channel and selecting the type again must not add the rows a second
    // time.
    w.TVChange(w.TV->topLevelItem(0)->child(2));
    w.CpCBSelect(w.CpCB->findData(22));
    EXPECT_EQ(Count("SELECT count(*) FROM Channels WHERE CellTypeID = 22"), 3);
    EXPECT_EQ(Count("SELECT count(*) FROM AutoGain WHERE CellTypeID = 22"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM Channels WHERE CellTypeID = 21"), 2);

    // Channel B of type 21: the top must stay above the bottom (7.1).
    w.CpCBSelect(w.CpCB->findData(21));
    w.TV->setCurrentItem(w.TV->topLevelItem(0)->child(1));
    ASSERT_EQ(w.Channel(), 1);
    // Top and bottom are compared as numbers that grow downwards: 7.2 would lie below the bottom
    // at 7.1 and is refused, putting 6 back, while 6.1 is taken.
    Enter(&w, "TopEd", "7.2");
    EXPECT_EQ(Messages(), 1);
    EXPECT_EQ(Text(&w, "TopEd"), "6");
    Enter(&w, "TopEd", "6.1");
    EXPECT_DOUBLE_EQ(Value("SELECT Top FROM Channels WHERE CellTypeID = 21 AND ChannelNumber = 1").toDouble(), 6.1);
    Enter(&w, "NameEd", "Velocity 2");
    EXPECT_EQ(Value("SELECT CellName FROM CellTypes WHERE CellTypeID = 21").toString(), "Velocity 2");
    w.ChUD->setValue(1);
    EXPECT_EQ(Value("SELECT ChannelNumber FROM AutoGain WHERE CellTypeID = 21").toInt(), 1);

    RefuseUpdates("Channels");
    // The write fails and the typed 3 stays waiting, so the OK click below may not close the
    // window.
    Enter(&w, "WidEd", "3");
    EXPECT_EQ(Messages(), 2);
    EXPECT_TRUE(Prompt.Prompt.Messages.back().text.startsWith("The change could not be stored"));
    w.BitBtn1Click();
    EXPECT_NE(w.result(), QDialog::Accepted);
}

TEST_F(TypeEditorsTest, CenterpieceChecksOnlyWhatWasEdited)
{
    // A fresh machine's "Unknown" type is stored with a speed, thickness and depth of 0.
    TCellType w;
    w.show();
    w.CpCBSelect(w.CpCB->findData(9));
    ASSERT_EQ(Text(&w, "MaxSpeedEd"), "0");
    // The stored 0 was never edited, so it is not held to the limits and cannot block OK.
    w.BitBtn1Click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(Messages(), 0);
    // Accepting has hidden the window, so it is shown again before the next edit.
    w.show();

    // Another field is stored; the stored 0 stays as it is.
    Enter(&w, "SerialEd", "U-1");
    w.BitBtn1Click();
    EXPECT_EQ(Messages(), 0);
    EXPECT_EQ(Value("SELECT SerialNumber FROM CellTypes WHERE CellTypeID = 9").toString(), "U-1");
    EXPECT_EQ(Value("SELECT MaximumSpeed FROM CellTypes WHERE CellTypeID = 9").toInt(), 0);
    w.show();

    // An edited value is held to the limits, whether left or pending at OK.
    Enter(&w, "MaxSpeedEd", "500");
    EXPECT_EQ(Messages(), 1);
    EXPECT_EQ(Text(&w, "MaxSpeedEd"), "0");
    // The result still says Accepted from the earlier OK; without this reset the check below could
    // not tell a refusal.
    w.setResult(0);
    // The text is set without Return, so the field is never left and the check has to come from
    // OK.
    w.findChild<QLineEdit *>("ThickEd")->setText("20");
    w.BitBtn1Click();
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_EQ(Messages(), 2);
    EXPECT_TRUE(Prompt.Prompt.Messages.back().text.startsWith("Centerpiece thickness must be"));
    EXPECT_DOUBLE_EQ(Value("SELECT Thickness FROM CellTypes WHERE CellTypeID = 9").toDouble(), 0.0);
}
