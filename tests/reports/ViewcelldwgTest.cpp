// The cell drawings of the current set-up and of other cell types, and the
// test drawing grid.
#include "core/MachineDbFixture.h"

#include "reports/Viewcelldwg.h"
#include "run/MenuWindows.h"
#include "setup/Rotordata.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QSqlQueryModel>

class CellDrawingTest : public MachineDbTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first: the inserts below need its database.
        MachineDbTest::SetUp();
        Exec("INSERT INTO CellTypes (CellTypeID, CellName, NumberOfChannels, Material, ChannelDepth, Thickness, "
             "MaximumSpeed) VALUES (103, 'Double sector', 2, 'Epon', 12, 12, 42000), "
             "(104, 'Six channel', 6, 'Aluminum', 12, 12, 50000)");
        Exec("INSERT INTO RotorTypes (Type, NumberOfHoles, TopSpeed, Material, CellCenter) "
             "VALUES ('R8', 8, 50000, 'Titanium', 6.5)");
        // The highest ID is that of the row just inserted; the set-up's ID is found the same way.
        const int rotorType = Value("SELECT max(RotorTypeID) FROM RotorTypes").toInt();
        Exec("INSERT INTO Setup (Description, RotorTypeID, UseAGC) VALUES ('eight', ?, 0)", {rotorType});
        const int setup = Value("SELECT max(SetupID) FROM Setup").toInt();
        // Holes are numbered from 0 here. Hole 2 alone gets the six-channel type 104, the other
        // seven get 103, so a drawing of the wrong cell shows up as a wrong type.
        for (int hole = 0; hole < 8; ++hole)
            Exec("INSERT INTO Cells (SetupID, CellNumber, CellTypeID) VALUES (?, ?, ?)",
                 {setup, hole, hole == 2 ? 104 : 103});
        ASSERT_TRUE(Rotor.ReadSetup(setup));
        TheRotorData = &Rotor;
    }
    void TearDown() override
    {
        // The global must not outlive the fixture's Rotor it points at.
        TheRotorData = nullptr;
        MachineDbTest::TearDown();
    }
    RotorData Rotor;
};

TEST_F(CellDrawingTest, SetupCellsAndOtherTypes)
{
    // The form takes its cells from TheRotorData, so SetUp must have set that before the form is
    // made.
    TViewCellDwgFrm form;
    form.show();
    EXPECT_EQ(form.UD->minimum(), 1);
    EXPECT_EQ(form.UD->maximum(), 8);
    EXPECT_EQ(form.DrawnCellTypeID, 103);
    EXPECT_EQ(form.RotorBitmap.size(), QSize(105, 105));
    EXPECT_EQ(form.FillingBitmap.size(), QSize(105, 105));
    EXPECT_NE(form.RotorBitmap, form.FillingBitmap); // half a turn apart
    // The entry is put together from the number of channels, the material and the cell's name, in
    // that order.
    const int six = form.CpCB->findText("6 channel Aluminum Six channel");
    ASSERT_GE(six, 0);
    EXPECT_LT(form.CpCB->findText("2 channel Epon Double sector"), six); // ordered by channels

    form.CpCBSelect(six);
    EXPECT_EQ(form.DrawnCellTypeID, 104);
    // The up-down goes back to the set-up's cells.
    form.UD->setValue(3);
    // -1 stands for no type chosen from the list. DrawnCellTypeID can't show this, as it is 104
    // both before and after the move.
    EXPECT_EQ(form.ChosenCellType, -1);
    EXPECT_EQ(form.DrawnCellTypeID, 104);
    form.UD->setValue(4);
    EXPECT_EQ(form.DrawnCellTypeID, 103);
}

TEST_F(CellDrawingTest, TestGridDrawsTheRowClicked)
{
    TTestDrwFrm form;
    ASSERT_GT(form.CellTypes->rowCount(), 1);
    EXPECT_FALSE(form.Bitmap.isNull());
    // Every row is clicked, so the text must follow the row and not just match the one drawn at
    // the start.
    for (int row = 0; row < form.CellTypes->rowCount(); ++row) {
        form.DBGrid1CellClick(row);
        EXPECT_EQ(form.TypeTxt->text(), form.CellTypes->index(row, 0).data().toString());
    }
    RegisterAllMenuWindows();
    EXPECT_TRUE(FindMenuWindow("Celldrawings1"));
    EXPECT_TRUE(FindMenuWindow("Testcelldrawing1"));
}
