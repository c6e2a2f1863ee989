/*
 * Checks the windows that attach notes to cells and channels and that choose which cells an
 * optical system scans. The fixture keeps a rotor record behind the global TheRotorData, so a test
 * stores a set-up and reads it into that record before it opens a window. A note is a row of its
 * experiment, with the cell coded in the note type and the channel in the prefix of the text. Scan
 * choices reach the Detectors table and the rotor record when OK is pressed.
 */
#include "RecordsFixture.h"
#include "run/MenuWindows.h"
#include "setup/Celldata.h"
#include "setup/Cellnoteonly.h"
#include "setup/Cellselect.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QTreeWidget>

class CellNotesTest : public RecordsTest
{
protected:
    // The base SetUp runs first, because the cell type is stored in the database it prepares.
    // Rotor owns the record and TheRotorData merely points at it.
    void SetUp() override
    {
        RecordsTest::SetUp();
        Rotor = std::make_unique<RotorData>();
        TheRotorData = Rotor.get();
        AddCellType(21, "Velocity", 2);
        StartExperiment(17);
    }
    // The global is cleared before the record is freed, so nothing run by the base TearDown can
    // follow a dangling pointer.
    void TearDown() override
    {
        TheRotorData = nullptr;
        Rotor.reset();
        RecordsTest::TearDown();
    }
    // Stores a set-up with a two-channel cell of type 21 in each of holes 0 to 3 and loads it into
    // the rotor record. SetSetupID has to come before ReadDB, which takes no id itself.
    int Rotor4()
    {
        const int id = AddSetup(4);
        for (int i = 0; i < 4; ++i)
            PutCell(id, i, 21);
        TheRotorData->SetSetupID(id);
        TheRotorData->ReadDB();
        return id;
    }
    // The hole counts from 0, as CellNumber does in the table, while the windows count cells from
    // 1: hole 2 is cell 3 on the screen.
    bool StoredScan(int setupID, int hole, int system)
    {
        return Value("SELECT d.DoScan FROM Detectors d JOIN Cells c ON c.CellID = d.CellID "
                     "WHERE c.SetupID = ? AND c.CellNumber = ? AND d.DetectorTypeID = ?",
                     {setupID, hole, system})
            .toBool();
    }
    std::unique_ptr<RotorData> Rotor;
};

TEST(CellNoteTexts, FiltersAndNoteTexts)
{
    // The note type is the cell number plus 7, so cell 3 gives 10. Channel -1 means the whole cell
    // and adds no condition on the text.
    EXPECT_EQ(TCellNotesPart::NoteFilterFor(5, 3, -1), "ExperimentNumber = 5 AND NoteType = 10");
    EXPECT_EQ(TCellNotesPart::NoteFilterFor(5, 3, 1),
              "ExperimentNumber = 5 AND NoteType = 10 AND substr(Note, 1, 9) = 'Channel B'");
    EXPECT_EQ(CellNoteText("clear", 0), "Channel A: clear");
    EXPECT_EQ(CellNoteText("whole cell", -1), "whole cell");
}

TEST_F(CellNotesTest, NotesOfACellAndItsChannels)
{
    Rotor4();
    // Three of the five rows belong to cell 2 of experiment 17. The lower-case one counts for the
    // cell but not for channel B, since the prefix is compared exactly; the last two are ruled out
    // by their experiment and their note type.
    Exec("INSERT INTO ExperimentNotes (ExperimentNumber, NoteType, Note, TimeStamp) VALUES "
         "(17, 9, 'Channel B: cloudy', 't'), (17, 9, 'Channel A: clear', 't'), (17, 9, 'channel B: lower case', 't'), "
         "(16, 9, 'Channel B: earlier experiment', 't'), (17, 10, 'Channel B: cell 3', 't')");
    TCellNote w;
    w.CellNumber = 2;
    w.show();
    EXPECT_EQ(w.Notes->UpDown1->maximum(), 4);
    EXPECT_EQ(w.Notes->NotesTable->rowCount(), 3);
    QTreeWidgetItem *root = w.Notes->TV->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    w.Notes->TV->setCurrentItem(root->child(1));
    EXPECT_EQ(w.Notes->Channel(), 1);
    ASSERT_EQ(w.Notes->NotesTable->rowCount(), 1);
    EXPECT_EQ(w.Notes->NotesTable->record(0).value("Note").toString(), "Channel B: cloudy");

    // A new note on channel A of cell 1.
    w.Notes->SelectCell(1);
    EXPECT_FALSE(w.Notes->DBGrid1->isEnabled()); // no notes yet
    w.Notes->TV->setCurrentItem(w.Notes->TV->topLevelItem(0)->child(0));
    // The note dialog is modal, so the handler that fills it in must be set before the click. Only
    // the bare text is typed; the prefix "Channel A: " comes from the selected tree item.
    Prompt.Prompt.OnExec = [](QDialog *d) {
        d->findChild<QLineEdit *>("NoteEd")->setText("meniscus sharp");
        return int(QDialog::Accepted);
    };
    w.Notes->AddNoteBtnClick();
    EXPECT_EQ(Value("SELECT NoteType FROM ExperimentNotes WHERE Note = 'Channel A: meniscus sharp' AND ExperimentNumber = 17")
                  .toInt(),
              8);
    EXPECT_TRUE(w.Notes->DBGrid1->isEnabled());
    EXPECT_EQ(w.Notes->NotesTable->rowCount(), 1);
}

TEST_F(CellNotesTest, TheScanChoiceIsStoredAtOkOnly)
{
    const int id = Rotor4();
    // Cancel goes first: the second pass also expects an unticked box at the start, which holds
    // only if the first stored nothing.
    for (bool ok : {false, true}) {
        TSelectCells w;
        w.OpticalSystem = 7; // absorbance
        w.show();
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(w.CheckBoxes[k]->isVisibleTo(&w), k < 4) << k;
        EXPECT_EQ(w.Notes->UpDown1->maximum(), 4);
        EXPECT_FALSE(w.CheckBoxes[2]->isChecked());
        w.CheckBoxes[2]->click();
        // Ticking a box also moves the notes to that cell, counted from 1.
        EXPECT_EQ(w.Notes->CellNumber(), 3);
        if (ok)
            w.OKBtnClick();
        else
            w.CancelBtn->click();
        // The window was opened for system 7, yet the absorbance flag is kept in the row of
        // detector type 1.
        EXPECT_EQ(StoredScan(id, 2, 1), ok);
        EXPECT_EQ(TheRotorData->GetCell(2)->DoScanAbsorbance, ok);
    }
    // The next read of the set-up keeps the choice.
    TheRotorData->ReadDB();
    EXPECT_TRUE(TheRotorData->GetCell(2)->DoScanAbsorbance);
    EXPECT_FALSE(TheRotorData->GetCell(1)->DoScanAbsorbance);
}

// The fluorescence scan takes the calibration cell whatever its flag: its box
// shows it ticked and fixed, with the reason, and OK leaves its flag alone;
// for another optical system it is a cell like the others.
TEST_F(CellNotesTest, TheCalibrationCellIsShownAlwaysScannedByFluorescence)
{
    AddCellType(22, "Calibration", 2);
    const int id = AddSetup(4);
    for (int i = 0; i < 4; ++i)
        PutCell(id, i, i == 1 ? 22 : 21);
    TheRotorData->SetSetupID(id);
    TheRotorData->ReadDB();
    // The flag is off from the start, so a ticked box below can only come from the fluorescence
    // rule, and a flag still off after OK shows that the box was not written to it.
    ASSERT_FALSE(TheRotorData->GetCell(1)->DoScanFluorescence);
    for (int system : {2, 7}) {
        TSelectCells w;
        w.OpticalSystem = system;
        w.show();
        QCheckBox *box = w.CheckBoxes[1];
        const bool fluorescence = system == 2;
        EXPECT_EQ(box->isChecked(), fluorescence) << system;
        EXPECT_EQ(box->isEnabled(), !fluorescence) << system;
        EXPECT_EQ(box->toolTip().contains("always scanned"), fluorescence) << system;
        // FixedNote is tested for null before it is used, so a window that made no such label
        // passes for absorbance.
        EXPECT_EQ(w.FixedNote && w.FixedNote->isVisibleTo(&w), fluorescence) << system;
        if (fluorescence) {
            EXPECT_EQ(w.FixedNote->text(), "Cell 2: The calibration cell is always scanned by the fluorescence system.");
        }
        EXPECT_TRUE(w.CheckBoxes[0]->isEnabled());
        w.OKBtnClick();
        EXPECT_FALSE(StoredScan(id, 1, 2)) << system;
        EXPECT_FALSE(TheRotorData->GetCell(1)->DoScanFluorescence) << system;
    }
}

TEST_F(CellNotesTest, MenuItemsOpenTheWindows)
{
    Rotor4();
    RegisterAllMenuWindows();
    const TMenuOpen select = FindMenuWindow("FloSelCells1");
    ASSERT_TRUE(select);
    QWidget *shown = select(nullptr);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), "Fluorescence: Select cells and add notes");
    EXPECT_TRUE(Prompt.Prompt.Shown.contains(shown));
    // This item returns a window that stays open and was given no parent, so the test has to
    // delete it.
    delete shown;
    // These items run their dialog to its end and have nothing to return, so nullptr is the normal
    // result here. The list of executed dialogs is the proof that they opened; the first two items
    // lead to the same one.
    for (const char *item : {"Addcellsamplenote1", "Cellnotes1", "Rotorsetup1"}) {
        ASSERT_TRUE(FindMenuWindow(item)) << item;
        EXPECT_EQ(FindMenuWindow(item)(nullptr), nullptr);
    }
    EXPECT_EQ(Prompt.Prompt.Executed, (QStringList{"CellNote", "CellNote", "RotorFrm"}));
}
