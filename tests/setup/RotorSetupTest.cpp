/*
 * Drives the rotor set-up window as a user would and checks the outcome, from two static rules
 * that need no database up to clicks, key presses and close events. The tests on the fixture first
 * load a set-up into the shared rotor object, then build a window, act on it and compare up to
 * three places: what the window holds, what the Setup, Cells and Detectors tables store, and what
 * the rotor object last read. Keeping these apart matters, because edits live in the window until
 * they are saved. Answers to questions are queued before the action that asks, and the recorded
 * messages show which questions were put.
 */
#include "RecordsFixture.h"
#include "setup/Celldata.h"
#include "setup/Cellnoteonly.h"
#include "setup/Rotordatafrm.h"

#include <QGroupBox>

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QCloseEvent>
#include <QWindow>
#include <QToolButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

// One row of the table below. The two dates are plain strings that are either equal, for a set-up
// never used, or different, for a used one.
struct EditRule {
    const char *what;
    int setupID;
    const char *created;
    const char *lastUsed;
    int first;
    // Numbers of the experiments that name the set-up; a number may occur twice, and the list may
    // be empty although the dates differ.
    QList<int> usedBy;
    bool editable;
};

} // namespace

// Equal dates outweigh the experiment list: set-up 5 with "a" and "a" stays editable although
// experiment 3 names it. Being the first set-up blocks editing once the dates differ, while set-up
// 1 is refused even with equal dates.
TEST(RotorSetupRules, WhichSetupsMayBeEdited)
{
    // The rows with 7 in their list are those the running experiment uses; a single other number
    // beside it, as in {3, 7}, is enough to refuse.
    const int current = 7;
    const EditRule rules[] = {
        {"set-up 1, never used", 1, "a", "a", 1, {}, false},
        {"never used", 5, "a", "a", 5, {3}, true},
        {"the first set-up once used", 5, "a", "b", 5, {}, false},
        {"used by the current experiment only", 6, "a", "b", 2, {7, 7}, true},
        {"used by an earlier experiment", 6, "a", "b", 2, {3, 7}, false},
        {"used, but no experiment row names it", 6, "a", "b", 2, {}, true},
    };
    for (const EditRule &r : rules)
        EXPECT_EQ(TRotorFrm::SetupEditable(r.setupID, r.created, r.lastUsed, r.first, r.usedBy, current), r.editable)
            << r.what;
}

// Positions are the top left corner of a square button whose middle lies on the circle. Screen y
// grows downwards, so the top hole has the smallest y: hole index 0 gives (133, 17), and a quarter
// turn clockwise gives (249, 133).
TEST(RotorSetupRules, HoleOneAtTheTopThenClockwise)
{
    const QPoint c(150, 150);
    const int r = 116;
    // Side of the button; the 17 in the expected points is half of it, taken off so that the
    // button is centred on the circle.
    const int h = 34;
    EXPECT_EQ(TRotorFrm::HoleButtonPosition(0, 4, c, r, h), QPoint(150 - 17, 150 - 116 - 17));
    EXPECT_EQ(TRotorFrm::HoleButtonPosition(1, 4, c, r, h), QPoint(150 + 116 - 17, 150 - 17));
    // Index 2 of 8 is 2 * 45 = 90 degrees, the same place as index 1 of 4, so the angle depends on
    // the index as a share of the hole count.
    EXPECT_EQ(TRotorFrm::HoleButtonPosition(2, 8, c, r, h), QPoint(150 + 116 - 17, 150 - 17));
    EXPECT_EQ(TRotorFrm::HoleButtonPosition(4, 8, c, r, h), QPoint(150 - 17, 150 + 116 - 17));
    // Twelve holes: hole 4 at three o'clock, hole 10 at nine.
    EXPECT_EQ(TRotorFrm::HoleButtonPosition(3, 12, c, r, h), QPoint(150 + 116 - 17, 150 - 17));
    // 9 * 30 = 270 degrees: x = 150 - 116 - 17 = 17 and y = 133.
    EXPECT_EQ(TRotorFrm::HoleButtonPosition(9, 12, c, r, h), QPoint(150 - 116 - 17, 150 - 17));
}

// Gives each test its own rotor object behind the global pointer, an experiment row that names
// set-up 1, and helpers that write set-ups and read them back past the window.
class RotorSetupTest : public RecordsTest
{
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        Rotor = std::make_unique<RotorData>();
        // The global only borrows the object that the fixture owns, so it has to be cleared before
        // that object is freed.
        TheRotorData = Rotor.get();
        // Level 2 shows the editing controls; the access test lowers it to 1 to see them
        // disappear.
        XLUser->AccessID = 2;
        XLUser->UserID = 1;
        // The last argument is the channel count: type 1 is a real cell with two channels, while 4
        // and 8 count as holes without a cell. Types 9 (Unknown) and 10 (the calibration cell) are
        // used by the tests without being added here.
        AddCellType(1, "Velocity", 2);
        AddCellType(4, "Blank", 0);
        AddCellType(8, "Empty", 0);
        StartExperiment(0);
        // Names set-up 1 on purpose, so that a test can tell whether OK or Cancel moved the
        // experiment to another set-up.
        Exec("INSERT INTO Experiment (ExperimentName, SetupID) VALUES ('now', 1)");
        // The row just inserted has the highest number, so max finds it.
        Experiment->ExperimentNumber = Value("SELECT max(ExperimentNumber) FROM Experiment").toInt();
    }
    void TearDown() override
    {
        // The global is cleared before the object goes, so that it does not dangle while the base
        // fixture is torn down.
        TheRotorData = nullptr;
        Rotor.reset();
        RecordsTest::TearDown();
    }
    // A never-used 4-hole set-up holding these cell types, shown in the window.
    int Setup4(const QList<int> &types, const QString &created = "2026-01-01 10:00:00",
               const QString &lastUsed = "2026-01-01 10:00:00")
    {
        // The hole count comes from the length of the list, not from the name: eight types make an
        // eight-hole set-up on a matching rotor type.
        const int id = AddSetup(static_cast<int>(types.size()), "Four", RotorType(static_cast<int>(types.size())));
        // The default dates are equal, which makes the set-up count as never used and therefore
        // editable.
        Exec("UPDATE Setup SET CreationDate = ?, LastUsedDate = ? WHERE SetupID = ?", {created, lastUsed, id});
        for (int i = 0; i < types.size(); ++i)
            PutCell(id, i, types[i]);
        // The number is set first, because ReadDB loads the set-up with that number; a window
        // built afterwards shows it.
        TheRotorData->SetSetupID(id);
        TheRotorData->ReadDB();
        return id;
    }
    // Finds or makes a rotor type with this many holes. Repeated calls give the same number, so a
    // test can call it again to get the value it expects in the Setup table.
    int RotorType(int holes)
    {
        const QVariant id = Value("SELECT RotorTypeID FROM RotorTypes WHERE NumberOfHoles = ? AND Type LIKE 'A%'", {holes});
        // An invalid value means that no row matched, and a type is inserted below. Its name
        // starts with "An", so the 'A%' filter finds it next time.
        if (id.isValid())
            return id.toInt();
        Exec("INSERT INTO RotorTypes (Type, NumberOfHoles, TopSpeed, Material, CellCenter, SerialNumber, MagnetOffset) "
             "VALUES (?, ?, 50000, 'Al', 6.5, 'R', 0)",
             {QStringLiteral("An%1").arg(holes), holes});
        return Value("SELECT max(RotorTypeID) FROM RotorTypes").toInt();
    }
    // Reads the cell types in hole order straight from the table, so neither unsaved edits nor the
    // rotor object can colour the result. An empty list means that the set-up has no cell rows.
    QList<int> StoredTypes(int setupID)
    {
        QList<int> types;
        QSqlQuery q(Db->Mdb());
        q.prepare("SELECT CellTypeID FROM Cells WHERE SetupID = ? ORDER BY CellNumber");
        q.addBindValue(setupID);
        q.exec();
        while (q.next())
            types << q.value(0).toInt();
        return types;
    }
    // The texts of the messages recorded since the list was last cleared, questions and errors
    // alike, in the order they came.
    QStringList Asked() const
    {
        QStringList texts;
        for (const auto &m : Prompt.Prompt.Messages)
            texts << m.text;
        return texts;
    }

    // Owner of the object that TheRotorData points to.
    std::unique_ptr<RotorData> Rotor;
};

TEST_F(RotorSetupTest, HoleButtonsCarryTheirHolesAndBoxesFollowTheHoleCount)
{
    Setup4({10, 1, 9, 9, 1, 9, 9, 9});
    TRotorFrm w;
    w.show();
    ASSERT_EQ(w.HoleButtons.size(), 8);
    EXPECT_EQ(w.HoleButtons[0]->objectName(), "Cell81");
    const QPoint centre(150, 150);
    EXPECT_LT(w.HoleButtons[0]->geometry().center().y(), centre.y());
    // A tolerance of 1 is needed because QRect::center() works in whole pixels: a button 34 wide
    // at x = 133 ends at 166, and its centre comes out as 149, not 150.
    EXPECT_NEAR(w.HoleButtons[0]->geometry().center().x(), centre.x(), 1);
    // Index 2 of 8 is a quarter turn, so this hole lies to the right at the height of the centre.
    EXPECT_GT(w.HoleButtons[2]->geometry().center().x(), centre.x());
    EXPECT_NEAR(w.HoleButtons[2]->geometry().center().y(), centre.y(), 1);
    EXPECT_TRUE(w.CheckBoxes[7]->isVisibleTo(&w));
    // Hole 1 holds the calibration cell, shown as the current type: only its box is ticked.
    EXPECT_EQ(w.CurrentCellType(), 10);
    EXPECT_TRUE(w.CheckBoxes[0]->isChecked());
    EXPECT_FALSE(w.CheckBoxes[1]->isChecked());

    // Replaces the set-up in the shared rotor object while the first window is still open; only
    // the window built next is checked against it.
    Setup4({10, 9, 9, 9});
    TRotorFrm four;
    four.show();
    EXPECT_EQ(four.HoleButtons.size(), 4);
    // The eight boxes exist for a four-hole rotor too, so surplus ones are hidden, not missing.
    // isVisibleTo asks about the box relative to its window.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(four.CheckBoxes[k]->isVisibleTo(&four), k < 4) << k;
}

TEST_F(RotorSetupTest, TheChecksBlockOkWithTheirMessages)
{
    // Gives an ordinary cell type the telling name, so the first case {1, 9, 9, 9} proves that the
    // check goes by type 10 and is not satisfied by a name.
    Exec("UPDATE CellTypes SET CellName = 'calibration' WHERE CellTypeID = 1");
    // The set-up to store and the outcome of OK: a null message stands for acceptance, and
    // otherwise the message is the first line of the text.
    struct Case {
        QList<int> types;
        const char *message; // nullptr: passes
        QStringList details;  // what the message goes on to say: which hole and why
    };
    const QString why = QStringLiteral("a Blank or Empty hole does not count as a cell");
    // With four holes the pairs are 1 with 3 and 2 with 4. In {10, 4, 8, 9} both pairs are uneven
    // and the details expected are those of cells 1 and 3. In {10, 4, 9, 8} Blank faces Empty and
    // the calibration cell faces Unknown, which counts as a cell, so it passes.
    const Case cases[] = {
        {{1, 9, 9, 9}, "The setup MUST have a Calibration cell", {}},
        {{10, 4, 9, 9}, "Each cell MUST have a cell across from it",
         {"Cell 4 is Unknown, which counts as a cell, but cell 2 across from it is Blank: ", why,
          "Put a cell in cell 2, or make cell 4 Blank or Empty too."}},
        {{10, 4, 8, 9}, "Each cell MUST have a cell across from it",
         {"Cell 1 holds a cell (", "but cell 3 across from it is Empty: ", why}},
        {{10, 1, 9, 4}, "Each cell MUST have a cell across from it",
         {"Cell 2 holds a cell (2 channel", "calibration), but cell 4 across from it is Blank: ", why}},
        {{10, 4, 9, 8}, nullptr, {}},
    };
    for (const Case &c : cases) {
        // Messages pile up over the passes; without this the count of one below would fail from
        // the second case on.
        Prompt.Prompt.Messages.clear();
        Setup4(c.types);
        TRotorFrm w;
        w.show();
        w.OKbtnClick();
        if (c.message) {
            // Rejected is also the value a dialog starts with, so this shows that OK did not
            // accept, not that the window was cancelled.
            EXPECT_EQ(w.result(), QDialog::Rejected);
            ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
            const QString text = Prompt.Prompt.Messages[0].text;
            // The text is the fixed message, then a line break and the reasons; a case without
            // details must have no line break at all.
            EXPECT_EQ(text.section('\n', 0, 0), c.message);
            EXPECT_EQ(text.contains('\n'), !c.details.isEmpty()) << text.toStdString();
            for (const QString &detail : c.details)
                EXPECT_TRUE(text.contains(detail)) << text.toStdString() << "\n lacks: " << detail.toStdString();
            EXPECT_EQ(Prompt.Prompt.Messages[0].title, "*** Error ***");
        } else {
            EXPECT_EQ(w.result(), QDialog::Accepted) << Asked().join("; ").toStdString();
        }
    }
}

// The same edit is made twice, answered first with No and then with Yes, and the table, the
// experiment row and the rotor object are compared after the No. OK accepts the window either way:
// the answer decides about the edits, not about the choice of set-up.
TEST_F(RotorSetupTest, NoAtTheSaveQuestionKeepsTheStoredSetup)
{
    const int id = Setup4({10, 1, 9, 1});
    TRotorFrm w;
    w.show();
    ASSERT_TRUE(w.Editable());
    ASSERT_TRUE(w.EditPanel->isVisibleTo(&w));
    w.CheckBoxes[0]->click(); // hole 1 loses the calibration cell...
    w.CheckBoxes[0]->click(); // ...and gets it back
    // Entries carry the cell type number as their data, so the entry is looked up by number and
    // not by its place in the list. A box ticked from here on puts type 1 in its hole.
    w.CpCBSelect(w.CpCB->findData(1));
    w.CheckBoxes[2]->click(); // hole 3: Velocity
    EXPECT_TRUE(w.Changed());
    Prompt.Prompt.Answers = {QMessageBox::No};
    w.OKbtnClick();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Comparing the whole list also proves that nothing else was asked or reported.
    EXPECT_EQ(Asked(), QStringList{"Do you want to save these changes"});
    EXPECT_EQ(StoredTypes(id), (QList<int>{10, 1, 9, 1}));
    // The experiment named set-up 1 before, so OK has assigned this one although its edits were
    // dropped.
    EXPECT_EQ(Value("SELECT SetupID FROM Experiment WHERE ExperimentNumber = ?", {Experiment->ExperimentNumber}).toInt(), id);
    // The rotor object holds the stored Unknown in hole 3, not the discarded type 1.
    EXPECT_EQ(TheRotorData->GetCell(2)->GetCellTypeID(), 9);

    // Yes stores the holes with their detectors and dates the set-up now.
    TRotorFrm again;
    again.show();
    again.CpCBSelect(again.CpCB->findData(1));
    again.CheckBoxes[2]->click();
    Prompt.Prompt.Answers = {QMessageBox::Yes};
    again.OKbtnClick();
    EXPECT_EQ(StoredTypes(id), (QList<int>{10, 1, 1, 1}));
    // Five detector rows for each of the four holes.
    EXPECT_EQ(Count("SELECT count(*) FROM Detectors WHERE CellID IN (SELECT CellID FROM Cells WHERE SetupID = ?)", {id}), 20);
    // One scanned detector for each hole, as all four now hold a cell.
    EXPECT_EQ(Count("SELECT count(*) FROM Detectors d JOIN Cells c ON c.CellID = d.CellID WHERE c.SetupID = ? AND d.DoScan",
                    {id}),
              4);
    // Equal dates are the mark of a set-up never used, so it stays editable after the save.
    EXPECT_EQ(Value("SELECT CreationDate FROM Setup WHERE SetupID = ?", {id}).toString(),
              Value("SELECT LastUsedDate FROM Setup WHERE SetupID = ?", {id}).toString());
    EXPECT_EQ(TheRotorData->GetCell(2)->GetCellTypeID(), 1);
}

// The notes of a hole name the cell the picture shows, saved or not; a save
// keeps the set-up's creation date and counts it as never used.
TEST_F(RotorSetupTest, HoleNotesNameThePicturesCellAndASaveKeepsTheCreation)
{
    const int id = Setup4({9, 9, 9, 10});
    TRotorFrm w;
    w.show();
    w.CpCBSelect(w.CpCB->findData(1));
    // Holes 1 and 2 get type 1. They face Unknown in hole 3 and the calibration cell in hole 4, so
    // the later OK passes the check for opposite cells.
    w.CheckBoxes[0]->click();
    w.CheckBoxes[1]->click();
    QString root;
    // Stays at -1 if the notes window is never opened, so a missing call cannot pass for a cell
    // without channels.
    int channels = -1;
    // Runs in place of the modal loop, and its return value is the dialog's result. The tree is
    // read in here and copied out, while the dialog is known to exist.
    Prompt.Prompt.OnExec = [&](QDialog *d) {
        if (auto *notes = qobject_cast<TCellNote *>(d)) {
            notes->show();
            root = notes->Notes->TV->topLevelItem(0)->text(0);
            channels = notes->Notes->TV->topLevelItem(0)->childCount();
            EXPECT_EQ(notes->Notes->UpDown1->maximum(), 4);
        }
        return int(QDialog::Rejected);
    };
    // Takes the zero-based index: 1 is the hole that the notes call cell 2.
    w.HoleButtonClick(1);
    EXPECT_TRUE(root.startsWith("Cell 2 2 channel ")) << root.toStdString();
    EXPECT_TRUE(root.endsWith("Velocity")) << root.toStdString();
    EXPECT_EQ(channels, 2);

    // Without the callback, the save question is answered from the queue again.
    Prompt.Prompt.OnExec = {};
    Prompt.Prompt.Answers = {QMessageBox::Yes};
    w.OKbtnClick();
    ASSERT_EQ(w.result(), QDialog::Accepted) << Asked().join("; ").toStdString();
    EXPECT_EQ(StoredTypes(id), (QList<int>{1, 1, 9, 10}));
    // Both dates are still those that Setup4 wrote, so the save neither moved the creation date
    // nor made the set-up count as used.
    EXPECT_EQ(Value("SELECT CreationDate FROM Setup WHERE SetupID = ?", {id}).toString(), "2026-01-01 10:00:00");
    EXPECT_EQ(Value("SELECT LastUsedDate FROM Setup WHERE SetupID = ?", {id}).toString(), "2026-01-01 10:00:00");
}

// Enter is OK whichever button has the focus: the holes the picture shows are
// what is stored.
TEST_F(RotorSetupTest, EnterConfirmsWithOkWhicheverButtonHasTheFocus)
{
    TheRotorData->SetSetupID(1);
    TheRotorData->ReadDB();
    // In a Qt dialog, Return can press the focused button. Each of these would leave other cells
    // than expected: none after a delete, type 1 in every hole after "check all", and Unknown
    // throughout after "clear all".
    for (const char *name : {"DelBtn", "ChkAllBtn", "ClrAllBtn"}) {
        TRotorFrm w;
        w.show();
        w.NewBtnClick();
        // A new set-up is stored at once and has its own number, which is needed below to read its
        // cells after the window has closed.
        const int created = w.SetupID();
        w.CpCBSelect(w.CpCB->findData(1));
        w.CheckBoxes[0]->click();
        w.CheckBoxes[1]->click();
        auto *button = w.findChild<QPushButton *>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(w.result(), QDialog::Accepted) << name;
        // Holes 1 and 2 hold the ticked type; 9 and 10 in holes 3 and 4 come from set-up 1, on
        // which the new one is based.
        EXPECT_EQ(StoredTypes(created), (QList<int>{1, 1, 9, 10})) << name;
    }
}

// "Clear all..." says that it takes the calibration cell too, and No (the
// default) keeps every hole.
TEST_F(RotorSetupTest, ClearAllAsksBeforeItTakesTheCalibrationCell)
{
    // The calibration cell sits in hole 2, so that the question has to name the hole where it
    // really is.
    Setup4({1, 10, 1, 9});
    TRotorFrm w;
    w.show();
    ASSERT_TRUE(w.Editable());
    Prompt.Prompt.Answers = {QMessageBox::No};
    w.ClrAllBtnClick();
    ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
    EXPECT_TRUE(Prompt.Prompt.Messages[0].text.contains("calibration cell (cell 2)")) << Asked().join("; ").toStdString();
    EXPECT_EQ(Prompt.Prompt.Messages[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(w.HoleCellTypes(), (QList<int>{1, 10, 1, 9}));
    Prompt.Prompt.Answers = {QMessageBox::Yes};
    w.ClrAllBtnClick();
    EXPECT_EQ(w.HoleCellTypes(), QList<int>(4, w.UnknownCellType()));
    w.ClrAllBtnClick(); // no calibration cell left: nothing to ask
    // One question for the No and one for the Yes; the third click added none.
    EXPECT_EQ(Prompt.Prompt.Messages.size(), 2);
}

TEST_F(RotorSetupTest, ReturnInTheSetupsNameIsNoOkAndTheBottomBarIsLabelled)
{
    Setup4({1, 10, 1, 9});
    TRotorFrm w;
    w.show();
    ASSERT_TRUE(w.Editable());
    w.SetCB->lineEdit()->setFocus();
    w.SetCB->lineEdit()->selectAll();
    QTest::keyClicks(w.SetCB->lineEdit(), "Renamed");
    // A value that is neither Accepted nor Rejected, so an accept or a reject by the keys below
    // would show.
    w.setResult(-1);
    // Qt reports the main key as Key_Return and the one on the number pad as Key_Enter, so both
    // are tried.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(w.SetCB->lineEdit(), key);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.result(), -1);
    EXPECT_EQ(w.SetCB->currentText(), "Renamed");
    // The bar at the bottom left says what it is.
    EXPECT_TRUE(w.ProgressLabel->isVisibleTo(&w));
    EXPECT_EQ(w.ProgressLabel->buddy(), static_cast<QWidget *>(w.ProgressBar));
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty()); // no check ran
}

// Follows two new set-ups through a change from four to eight holes: one is left while it fails a
// check, the other is confirmed with OK. In between, the window and the tables disagree on
// purpose.
TEST_F(RotorSetupTest, ARotorTypeChangeStaysInTheWindowUntilSaved)
{
    const int eight = RotorType(8);
    const int id = Setup4({10, 9, 9, 9});
    TRotorFrm w;
    w.show();
    w.NewBtnClick();
    const int created = w.SetupID();
    ASSERT_NE(created, id);
    EXPECT_TRUE(w.RotorGrp->isVisibleTo(&w));
    EXPECT_EQ(StoredTypes(created).size(), 4);
    // The change must not be fit to save when the set-up is left further down, and a missing
    // calibration cell sees to that.
    w.ClrAllBtnClick(); // without its calibration cell
    w.ChangeRotorType(eight);
    EXPECT_EQ(w.Holes(), 8);
    EXPECT_EQ(w.HoleButtons.size(), 8);
    // Nothing of the change is stored yet.
    EXPECT_EQ(Value("SELECT RotorTypeID FROM Setup WHERE SetupID = ?", {created}).toInt(), RotorType(4));
    EXPECT_EQ(StoredTypes(created).size(), 4);

    // Leaving it for another set-up while it fails a check: nothing saved, its cells go, its row stays.
    w.SetCBDropDown();
    // Opening the list of set-ups already runs the checks, before another one is chosen.
    EXPECT_TRUE(Asked().contains("The setup MUST have a Calibration cell"));
    w.SetCBSelect(w.SetCB->findData(id));
    EXPECT_EQ(w.SetupID(), id);
    // No cell rows are left, neither the four old ones nor the eight of the change, while the
    // Setup row remains.
    EXPECT_EQ(StoredTypes(created).size(), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM Setup WHERE SetupID = ?", {created}), 1);
    EXPECT_EQ(StoredTypes(id), (QList<int>{10, 9, 9, 9}));

    // A saved change stores the rotor type and its holes together.
    w.NewBtnClick();
    const int second = w.SetupID();
    w.ChangeRotorType(eight);
    w.CpCBSelect(w.CpCB->findData(10));
    // Puts the calibration type in every hole, which meets both checks: there is a calibration
    // cell, and each hole faces a cell.
    w.ChkAllBtnClick();
    w.OKbtnClick();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(Value("SELECT RotorTypeID FROM Setup WHERE SetupID = ?", {second}).toInt(), eight);
    EXPECT_EQ(StoredTypes(second), QList<int>(8, 10));
    // OK has read the saved set-up into the rotor object, so its hole count follows the new rotor
    // type.
    EXPECT_EQ(TheRotorData->GetNumberOfCells(), 8);
}

TEST_F(RotorSetupTest, ANewSetupOnAFreshMachine)
{
    // The machine's own first set-up: the calibration cell in hole 4, no cell elsewhere.
    TheRotorData->SetSetupID(1);
    TheRotorData->ReadDB();
    TRotorFrm w;
    w.show();
    w.NewBtnClick();
    // The seeded rotor type is offered for the new set-up.
    ASSERT_TRUE(w.RotorGrp->isVisibleTo(&w));
    // No rotor type has been added in this test, so the single entry is the one the database came
    // with.
    ASSERT_EQ(w.RotCB->count(), 1);
    EXPECT_EQ(w.RotCB->itemData(0).toInt(), 1);
    EXPECT_TRUE(w.RotCB->itemText(0).endsWith(": 4-hole Ti")) << w.RotCB->itemText(0).toStdString();
    // The calibration cell keeps its hole; the others hold no cell and are not scanned.
    EXPECT_EQ(w.HoleCellTypes(), (QList<int>{9, 9, 9, 10}));
    const QString scanned = "SELECT c.CellNumber FROM Detectors d JOIN Cells c ON c.CellID = d.CellID "
                            "WHERE c.SetupID = ? AND d.DetectorTypeID = 2 AND d.DoScan ORDER BY c.CellNumber";
    // Cell numbers are zero-based: 3 is the fourth hole, where the calibration cell is.
    EXPECT_EQ(Value(scanned, {w.SetupID()}).toInt(), 3);
    // Counts over all detectors and holes, so together with the line above it shows that no other
    // hole is scanned.
    EXPECT_EQ(Count("SELECT count(*) FROM Detectors d JOIN Cells c ON c.CellID = d.CellID WHERE c.SetupID = ? AND d.DoScan",
                    {w.SetupID()}),
              1);

    // Empty holes (types 4 and 8) stay unticked after the save too; a cell is ticked.
    const int created = w.SetupID();
    // Pairs of hole index and cell type. Blank in hole 1 faces Empty in hole 3, and type 1 in hole
    // 2 faces the calibration cell, so the check for opposite cells passes.
    const QList<std::pair<int, int>> holes = {{0, 4}, {1, 1}, {2, 8}};
    for (const auto &[hole, type] : holes) {
        // The type has to be chosen before the click, because ticking a box gives its hole the
        // current type.
        w.CpCBSelect(w.CpCB->findData(type));
        w.CheckBoxes[hole]->click();
    }
    w.OKbtnClick();
    ASSERT_EQ(w.result(), QDialog::Accepted) << Asked().join("; ").toStdString();
    EXPECT_EQ(StoredTypes(created), (QList<int>{4, 1, 8, 10}));
    ASSERT_EQ(TheRotorData->GetNumberOfCells(), 4);
    // By hole, for the stored types 4, 1, 8 and 10: scanned where there is a cell.
    const bool expected[] = {false, true, false, true};
    for (int hole = 0; hole < 4; ++hole)
        EXPECT_EQ(TheRotorData->GetCell(hole)->DoScanFluorescence, expected[hole]) << hole;
}

TEST_F(RotorSetupTest, DeleteAsksAndRefusesTheFirstAndUsedSetups)
{
    const int free = Setup4({10, 9, 9, 9});
    TRotorFrm w;
    w.show();
    ASSERT_TRUE(w.DelBtn->isEnabled());
    Prompt.Prompt.Answers = {QMessageBox::No};
    // False tells that nothing was deleted, here because the user said No.
    EXPECT_FALSE(w.DeleteSetup());
    EXPECT_EQ(Count("SELECT count(*) FROM Setup WHERE SetupID = ?", {free}), 1);
    EXPECT_EQ(StoredTypes(free).size(), 4);

    // A single experiment that names the set-up blocks the deletion, although its equal dates
    // still mark it as never used.
    Exec("INSERT INTO Experiment (ExperimentName, SetupID) VALUES ('earlier', ?)", {free});
    Prompt.Prompt.Messages.clear();
    EXPECT_FALSE(w.DeleteSetup());
    ASSERT_EQ(Asked().size(), 1);
    EXPECT_TRUE(Asked()[0].contains("cannot be deleted"));
    // Takes the obstacle away again, so that the next attempt depends on the answer alone.
    Exec("DELETE FROM Experiment WHERE ExperimentName = 'earlier'");

    Prompt.Prompt.Answers = {QMessageBox::Yes};
    const int items = w.SetCB->count();
    EXPECT_TRUE(w.DeleteSetup());
    EXPECT_EQ(Count("SELECT count(*) FROM Setup WHERE SetupID = ?", {free}), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM Cells WHERE SetupID = ?", {free}), 0);
    EXPECT_EQ(w.SetCB->count(), items - 1);
    EXPECT_EQ(w.SetupID(), 1); // the first set-up is shown
    Prompt.Prompt.Messages.clear();
    // Set-up 1 is now the one shown; it is refused and its row stays.
    EXPECT_FALSE(w.DeleteSetup());
    EXPECT_EQ(Count("SELECT count(*) FROM Setup WHERE SetupID = 1"), 1);
}

TEST_F(RotorSetupTest, AccessLevelAndViewOnly)
{
    Setup4({10, 9, 9, 9});
    // Set before the window is built, so that it opens with the lower level.
    XLUser->AccessID = 1;
    {
        TRotorFrm w;
        w.show();
        EXPECT_FALSE(w.CopyBtn->isVisibleTo(&w));
        EXPECT_FALSE(w.NewBtn->isVisibleTo(&w));
        EXPECT_FALSE(w.DelBtn->isVisibleTo(&w));
        EXPECT_FALSE(w.EditPanel->isVisibleTo(&w));
        // A set-up never used: the level is the reason.
        EXPECT_EQ(w.HeaderPanel->text(), "An Operator may choose this setup, not edit or delete it");
    }
    XLUser->AccessID = 2;
    // View-only: OK closes at once, whatever the set-up; Edit turns to editing.
    Setup4({1, 9, 9, 9});
    TRotorFrm w;
    // Set before show(), so that the window appears without its editing panels.
    w.ViewOnly = true;
    w.show();
    EXPECT_FALSE(w.EditPanel->isVisibleTo(&w));
    EXPECT_FALSE(w.SetupPanel->isVisibleTo(&w));
    EXPECT_TRUE(w.SetupForEditBtn->isVisibleTo(&w));
    w.SetupForEditBtnClick();
    EXPECT_TRUE(w.EditPanel->isVisibleTo(&w));
    EXPECT_FALSE(w.SetupForEditBtn->isVisibleTo(&w));
    EXPECT_EQ(w.HeaderPanel->text(), "This setup may be edited or deleted");
    // The Edit button has just turned to editing, so view-only is set again by hand. The set-up
    // {1, 9, 9, 9} has no calibration cell and would fail the checks; OK closing without a message
    // shows that they are skipped.
    w.ViewOnly = true;
    w.OKbtnClick();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
}

// A minimise box and no close box; where a window manager draws a close box
// anyway, it is a Cancel: the experiment keeps its set-up, a new set-up is not
// saved, and edits of a stored one are saved only on Yes to the question.
TEST_F(RotorSetupTest, TheFramesCloseBoxIsCancel)
{
    const int shown = Setup4({10, 1, 9, 1});
    const QString experimentSetup = "SELECT SetupID FROM Experiment WHERE ExperimentNumber = ?";
    // Read before any window opens; this is set-up 1, not the one shown, so a Cancel that assigned
    // the shown set-up would be noticed.
    const int before = Value(experimentSetup, {Experiment->ExperimentNumber}).toInt();
    auto closeBox = [](TRotorFrm &w) {
        QCloseEvent frameClose; // as the window manager's close box sends it
        // The event goes to the native window and not to the widget, the way a click on the frame
        // arrives. The handle is there only once the window has been shown.
        QCoreApplication::sendEvent(w.windowHandle(), &frameClose);
    };
    {
        TRotorFrm w;
        EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
        w.show();
        // QDialog calls reject() for Escape; here it must leave the window open.
        w.reject(); // Escape
        EXPECT_TRUE(w.isVisible());
        w.NewBtnClick();
        const int created = w.SetupID();
        ASSERT_NE(created, shown);
        closeBox(w);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_TRUE(Asked().isEmpty()) << Asked().join("; ").toStdString();
        // The cells of the unsaved new set-up are gone, and no question was asked about them.
        EXPECT_EQ(Count("SELECT count(*) FROM Cells WHERE SetupID = ?", {created}), 0);
    }
    EXPECT_EQ(Value(experimentSetup, {Experiment->ExperimentNumber}).toInt(), before);
    EXPECT_EQ(TheRotorData->GetSetupID(), shown);

    const struct {
        QMessageBox::StandardButton answer;
        QList<int> stored;
    } answers[] = {{QMessageBox::No, {10, 1, 9, 1}}, {QMessageBox::Yes, {10, 1, 1, 1}}};
    // The order matters: No leaves {10, 1, 9, 1} stored, so the pass with Yes starts from the same
    // holes and must end with type 1 in hole 3.
    for (const auto &a : answers) {
        Prompt.Prompt.Messages.clear();
        TRotorFrm w;
        w.show();
        w.CpCBSelect(w.CpCB->findData(1));
        w.CheckBoxes[2]->click();
        Prompt.Prompt.Answers = {a.answer};
        closeBox(w);
        // Even after Yes the result is Rejected: the edits are saved, but the set-up is not chosen
        // for the experiment.
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_EQ(Asked(), QStringList{"Do you want to save these changes"});
        EXPECT_EQ(StoredTypes(shown), a.stored);
        EXPECT_EQ(Value(experimentSetup, {Experiment->ExperimentNumber}).toInt(), before);
        EXPECT_EQ(TheRotorData->GetCell(2)->GetCellTypeID(), 9); // read again only by OK
    }
}
