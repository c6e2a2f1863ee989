// The samples window and the sample selection list.
#include "MethodWindowsFixture.h"
#include "support/ErrorLogWatch.h"

#include "core/FieldMessage.h"
#include "setup/Copyoptionsfrm.h"
#include "setup/Samples.h"
#include "setup/Samplesform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QTest>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// Sets up a three-hole rotor with two, two and one channels, an experiment, and a sample list that
// the rotor object knows of. The uneven channel counts let the tests tell a hole index from a
// channel index.
class SamplesForm : public MethodWindowsTest
{
protected:
    void SetUp() override
    {
        MethodWindowsTest::SetUp();
        Options->Testing = false;
        // Hole 0 a two-channel cell, hole 1 the calibration cell, hole 2 a one-channel cell.
        AddCellType(41, QStringLiteral("Double"), 2);
        AddCellType(42, QStringLiteral("Calibration"), 2);
        Exec("INSERT INTO RotorTypes (Type, NumberOfHoles, TopSpeed, Material, CellCenter, SerialNumber, MagnetOffset) "
             "VALUES ('Three-Hole', 3, 42000, 'Al', 6.5, 'R-3', 0)");
        // The rotor type inserted just above has the highest number.
        const int setup = AddSetup(3, QStringLiteral("Three cells"), Value("SELECT max(RotorTypeID) FROM RotorTypes").toInt());
        PutCell(setup, 0, 41);
        PutCell(setup, 1, 42);
        PutCell(setup, 2, 40);
        // The set-up has to be loaded before the sample list is made, because the samples are laid
        // out by its channels.
        ASSERT_TRUE(Rotor->ReadSetup(setup));
        Experiment->ExperimentNumber = AddExperimentRow(0);
        List = std::make_unique<Samples>();
        // The rotor object gets a plain pointer; the fixture stays the owner.
        Rotor->SetSamples(List.get());
    }
    void TearDown() override
    {
        // Detached before the list is freed, so that the rotor object is not left with a dangling
        // pointer during the base teardown.
        Rotor->SetSamples(nullptr);
        List.reset();
        MethodWindowsTest::TearDown();
    }
    // The window is shown at once, since focus and key presses need a visible one; the caller owns
    // it.
    std::unique_ptr<TSamplesFrm> Open()
    {
        auto form = std::make_unique<TSamplesFrm>();
        form->show();
        return form;
    }
    // A new component typed and saved.
    static void AddComponent(TSamplesFrm &f, const QString &conc, const QString &name)
    {
        f.ShowNewComponent();
        f.ConcEd->setText(conc);
        f.NameEd->setText(name);
        // Set by hand, so that the save does not depend on whether the window notices text put in
        // from code.
        f.Changed = true;
        f.SaveBtnClick();
    }
    // Each hole has its own note type, 30 plus the zero-based index: hole index 2 is stored under
    // 32.
    int SampleRows(int cell, int experiment)
    {
        return Count("SELECT count(*) FROM ExperimentNotes WHERE NoteType = ? AND ExperimentNumber = ?", {30 + cell, experiment});
    }
    std::unique_ptr<Samples> List;
};

TEST_F(SamplesForm, EntryRangesAndTheRulesOfANewComponent)
{
    auto f = Open();
    EXPECT_EQ(f->TV->topLevelItem(0)->text(0), QStringLiteral("Cell 1:  2 channel Epon Double"));
    EXPECT_EQ(f->TV->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(f->UnitsBox->count(), 22);
    // Kept is the text after leaving the field: the typed value if it is in range, otherwise the
    // one from before. A pH of 13 falls back to 7.4, while 12 stays.
    const struct {
        QLineEdit *Field;
        const char *Typed, *Kept;
    } cases[] = {{f->pHEd, "13", "7.4"}, {f->pHEd, "0.5", "7.4"}, {f->ConcEd, "100001", "0"}, {f->FactorEd, "-1000001", "0"},
                 {f->pHEd, "12", "12"},  {f->FactorEd, "-5", "-5"}};
    for (const auto &c : cases) {
        const QString before = c.Field->text();
        // Enter and exit are called as a pair, because a refused entry goes back to the value the
        // field had on entering.
        f->FieldEnter(c.Field);
        c.Field->setText(QString::fromLatin1(c.Typed));
        f->FieldExit(c.Field);
        EXPECT_EQ(c.Field->text(), QString::fromLatin1(c.Kept)) << c.Field->objectName().toStdString() << " " << c.Typed;
        // Restores the field, so that the later rows for the same field start from the same value.
        c.Field->setText(before);
    }
    // A concentration of 0 or the name " -- " is not saved.
    f->ShowNewComponent();
    f->NameEd->setText(QStringLiteral("Tris"));
    f->Changed = true;
    // The concentration is still 0, so the save stops and puts the focus on the field at fault;
    // the second attempt does the same for the name.
    f->SaveBtnClick();
    EXPECT_EQ(f->focusWidget(), f->ConcEd);
    f->ConcEd->setText(QStringLiteral("20"));
    f->NameEd->setText(QStringLiteral(" -- "));
    f->SaveBtnClick();
    EXPECT_EQ(f->focusWidget(), f->NameEd);
    EXPECT_EQ(SampleRows(0, Experiment->GetExperimentID()), 0);
}

// A concentration takes the user's decimal separator and "."; a "," where
// it is no separator is told and refused as typed, never read as 05.
TEST_F(SamplesForm, AConcentrationKeepsItsSeparatorOrIsRefusedAsTyped)
{
    // A default-constructed QLocale copies the current default, which is put back at the end so
    // that later tests are not affected.
    const QLocale before;
    const struct {
        QLocale::Language Language;
        const char *Typed, *Kept, *Told;
    } cases[] = {{QLocale::English, "0,5", "50.0",
                  "\"0,5\" is not a number, so 50.0 is kept (a number from 0 to 100000)."},
                 {QLocale::English, "0.5", "0.5", ""},
                 {QLocale::German, "0,5", "0,5", ""},
                 {QLocale::German, "0.5", "0,5", ""}};
    for (const auto &c : cases) {
        // Set before the window is opened, so that its fields are made under this locale.
        QLocale::setDefault(QLocale(c.Language));
        auto f = Open();
        QApplication::setActiveWindow(f.get());
        // Focus events reach the fields only in an active window, and the checks on entering and
        // leaving depend on them.
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
        f->ShowNewComponent();
        f->ConcEd->setText(QStringLiteral("50.0"));
        // Moving the focus away and back makes 50.0 the value on entry, which is the one a refused
        // text falls back to.
        f->NameEd->setFocus(); // entered anew, as by a click
        f->ConcEd->setFocus();
        f->ConcEd->selectAll();
        QTest::keyClicks(f->ConcEd, QString::fromLatin1(c.Typed));
        EXPECT_EQ(f->ConcEd->text(), QString::fromLatin1(c.Typed));
        // Tab leaves the field, and only then is the text judged: in English "0,5" goes back to
        // 50.0 with a message, in German "0.5" becomes "0,5" without one.
        QTest::keyClick(f->ConcEd, Qt::Key_Tab);
        EXPECT_EQ(f->ConcEd->text(), QString::fromLatin1(c.Kept)) << c.Typed;
        EXPECT_EQ(TFieldMessage::Shown(f->ConcEd).toStdString(), c.Told) << c.Typed;
        // Leaves no unsaved change behind when the window is destroyed at the end of the pass.
        f->Changed = false;
    }
    QLocale::setDefault(before);
}

TEST_F(SamplesForm, ComponentsAreStoredAsNotesAndEdited)
{
    auto f = Open();
    AddComponent(*f, QStringLiteral("20"), QStringLiteral("Tris"));
    AddComponent(*f, QStringLiteral("150"), QStringLiteral("NaCl"));
    ASSERT_EQ(f->DBGrid1->rowCount(), 2);
    EXPECT_EQ(f->DBGrid1->item(0, 0)->text(), QStringLiteral("Channel A: 20 mM Tris pH 7.4 [C] -> signal multiplier 0 relative intensity: 0"));
    EXPECT_FALSE(f->pHEd->isEnabled()); // the sample has components: pH with component 0 only

    // Grid rows match component indices: row 1 is the second component, for which the pH stays
    // locked.
    f->DBGrid1Click(1);
    EXPECT_EQ(f->ComponentIndex, 1);
    EXPECT_FALSE(f->pHEd->isEnabled());
    EXPECT_EQ(f->EdEntTxt->text(), QStringLiteral("Edit information for this component"));
    f->DBGrid1Click(0);
    EXPECT_TRUE(f->pHEd->isEnabled());
    f->FieldEnter(f->pHEd);
    f->pHEd->setText(QStringLiteral("8"));
    f->FieldExit(f->pHEd);
    f->ConcEd->setText(QStringLiteral("25"));
    f->SaveBtnClick();
    // Still two rows: saving a selected component changes it in place and adds none.
    EXPECT_EQ(f->DBGrid1->rowCount(), 2);
    EXPECT_EQ(f->DBGrid1->item(0, 0)->text(), QStringLiteral("Channel A: 25 mM Tris pH 8 [C] -> signal multiplier 0 relative intensity: 0"));

    f->DBGrid1Click(1);
    f->DeleteBtnClick();
    EXPECT_EQ(f->DBGrid1->rowCount(), 1);
    // The sample list has to agree with the grid, as the deletion must reach the data and not only
    // the display.
    EXPECT_EQ(List->Find(0, 0)->ComponentCount(), 1);
}

TEST_F(SamplesForm, CopyToAllSkipsTheCalibrationCell)
{
    auto f = Open();
    AddComponent(*f, QStringLiteral("20"), QStringLiteral("Tris"));
    f->DBGrid1Click(0);
    // Answers the options dialog by choosing button 1 in both groups; any other dialog is turned
    // down.
    Prompt.Prompt.OnExec = [](QDialog *d) {
        auto *options = qobject_cast<TCopyOptFrm *>(d);
        if (!options)
            return int(QDialog::Rejected);
        options->CopyToButtons->button(1)->setChecked(true);
        options->OptsButtons->button(1)->setChecked(true);
        return int(QDialog::Accepted);
    };
    // A component already in the target shows whether copying replaces or appends.
    List->Find(2, 0)->AddComponent("1", "M", "0", "Old");
    f->CopyBtnClick();
    EXPECT_EQ(List->Find(0, 1)->ComponentCount(), 1);
    EXPECT_EQ(List->Find(2, 0)->GetComponentName(0), QStringLiteral("Tris")); // replaced
    // Neither channel of the calibration cell in hole index 1 gets a component, and no row is
    // stored for it.
    EXPECT_EQ(List->Find(1, 0)->ComponentCount(), 0);
    EXPECT_EQ(List->Find(1, 1)->ComponentCount(), 0);
    EXPECT_EQ(SampleRows(1, Experiment->GetExperimentID()), 0);
    EXPECT_EQ(SampleRows(2, Experiment->GetExperimentID()), 1);
    EXPECT_EQ(List->Find(0, 0)->ComponentCount(), 1);
}

TEST_F(SamplesForm, AnOlderExperimentIsLoadedAndShownReadOnly)
{
    // The row made by the fixture becomes the older experiment; the one added next has a higher
    // number and serves as the current one.
    const int current = Experiment->GetExperimentID();
    Experiment->ExperimentNumber = AddExperimentRow(0); // the older one, for a moment
    const int older = current;
    const int now = Experiment->GetExperimentID();
    List->Find(0, 0)->AddComponent("5", "uM", "10", "Dye");
    Experiment->ExperimentNumber = older;
    // Notes are written under the experiment number set at that moment, hence the switch to the
    // older number just before and back just after.
    List->Find(0, 0)->WriteNotes();
    Experiment->ExperimentNumber = now;
    // Rebuilds the samples for the current experiment, so that the dye is left only in the stored
    // notes of the older one.
    List->Build();

    auto f = Open();
    AddComponent(*f, QStringLiteral("20"), QStringLiteral("Tris"));
    int row = -1;
    for (int r = 0; r < f->DBGrid2->rowCount(); ++r)
        if (f->DBGrid2->item(r, 2)->text().toInt() == older)
            row = r;
    ASSERT_GE(row, 0);
    EXPECT_EQ(row, 1); // newest first, by number
    f->DBGrid2Click(row);
    EXPECT_FALSE(f->ShowingCurrent());
    EXPECT_EQ(List->Find(0, 0)->GetComponentName(0), QStringLiteral("Dye"));
    ASSERT_EQ(f->DBGrid1->rowCount(), 1);
    f->DBGrid1Click(0);
    EXPECT_EQ(f->NameEd->text(), QStringLiteral("Dye"));
    EXPECT_TRUE(f->NameEd->isReadOnly());
    for (QPushButton *b : {f->AddBtn, f->SaveBtn, f->DeleteBtn, f->CopyBtn})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // The handlers are called directly, past the disabled buttons, and must themselves leave the
    // older experiment's row alone.
    f->Changed = true;
    f->SaveBtnClick();
    f->DeleteBtnClick();
    EXPECT_EQ(SampleRows(0, older), 1);

    f->ShowCurrentClick();
    EXPECT_TRUE(f->ShowingCurrent());
    ASSERT_EQ(f->DBGrid1->rowCount(), 1);
    // The grid shows the current experiment's component again, although the sample list still
    // holds the older one's, as checked next.
    EXPECT_TRUE(f->DBGrid1->item(0, 0)->text().contains(QStringLiteral("Tris")));
    EXPECT_EQ(List->Find(0, 0)->GetComponentName(0), QStringLiteral("Dye")); // not reloaded
    EXPECT_TRUE(f->AddBtn->isEnabled());
}

// A hole without channels (as on a fresh machine) shows the empty state:
// nothing to enter, and no error raised for the sample it cannot have.
TEST_F(SamplesForm, AHoleWithoutChannelsShowsItsEmptyStateWithoutAnError)
{
    AddCellType(43, QStringLiteral("Unknown"), 0);
    const int setup = AddSetup(3, QStringLiteral("Empty first hole"), Value("SELECT max(RotorTypeID) FROM RotorTypes").toInt());
    PutCell(setup, 0, 43);
    PutCell(setup, 1, 41);
    PutCell(setup, 2, 40);
    ASSERT_TRUE(Rotor->ReadSetup(setup));
    // Built again after the set-up was read, so that the samples match the hole without channels.
    List->Build();
    QStringList errors;
    // Starts to collect before the window opens, so that errors raised while it is being built are
    // caught too.
    TErrorLogWatch watch(errors);
    auto f = Open();
    EXPECT_EQ(f->TV->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(f->CurrentSample, nullptr);
    EXPECT_EQ(f->EdEntTxt->text(), QStringLiteral("No channel to describe here"));
    EXPECT_FALSE(f->AddBtn->isEnabled());
    EXPECT_FALSE(f->SaveBtn->isEnabled());
    // Takes the cell number as displayed, from 1 up: 2 is hole index 1.
    f->CellNumChange(2); // the next hole's channels are there as before
    EXPECT_NE(f->CurrentSample, nullptr);
    EXPECT_TRUE(f->AddBtn->isEnabled());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The set-up chosen anew (as the wizard's rotor step does before its cells
// step) while the samples were built for another with as many channels: the
// window describes every channel of the set-up it shows.
TEST_F(SamplesForm, ASetupChosenSinceTheSamplesWereBuiltCanBeDescribed)
{
    const int setup = AddSetup(3, QStringLiteral("Two doubles"), Value("SELECT max(RotorTypeID) FROM RotorTypes").toInt());
    PutCell(setup, 0, 41);
    PutCell(setup, 1, 42);
    PutCell(setup, 2, 41); // two channels where the samples were built for one
    // The sample list is deliberately not rebuilt here: it still has one channel for hole index 2,
    // where the set-up now has two.
    ASSERT_TRUE(Rotor->ReadSetup(setup));
    QStringList errors;
    TErrorLogWatch watch(errors);
    auto f = Open();
    f->CellNumChange(3);
    ASSERT_EQ(f->TV->topLevelItem(0)->childCount(), 2);
    // Selects the second channel, the one the samples were not built for; a null sample here would
    // mean that the window still relied on the old layout.
    f->TVChange(f->TV->topLevelItem(0)->child(1));
    ASSERT_NE(f->CurrentSample, nullptr);
    EXPECT_EQ(f->CurrentSample->ChannelIndex, 1);
    EXPECT_EQ(f->EdEntTxt->text(), QStringLiteral("Enter information for new component"));
    AddComponent(*f, QStringLiteral("2"), QStringLiteral("BSA-A488"));
    // Storing and finding the component under channel index 1 shows that the list itself was
    // brought up to date, not only the tree.
    EXPECT_EQ(SampleRows(2, Experiment->GetExperimentID()), 1);
    EXPECT_EQ(List->Find(2, 1)->GetComponentName(0), QStringLiteral("BSA-A488"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(SamplesForm, SelectionListIndicesAndChecks)
{
    TSelSampFrm s;
    // One heading for each cell plus its channels: 3 + 5 = 8 rows.
    ASSERT_EQ(s.ChkLst->count(), 3 + 2 + 2 + 1);
    EXPECT_EQ(s.ChkLst->item(0)->text(), QStringLiteral("  Cell 1"));
    EXPECT_EQ(s.ChkLst->item(1)->text(), QStringLiteral("    Channel A"));
    EXPECT_EQ(s.ItemIndex(0, 0), 1);
    // Rows 0 to 2 are cell 1 with channels A and B, row 3 is the heading of cell 2, so its channel
    // A is row 4; likewise row 6 heads cell 3 and row 7 is its channel.
    EXPECT_EQ(s.ItemIndex(1, 0), 4);
    EXPECT_EQ(s.ItemIndex(2, 0), 7);
    // A cell that does not exist gives 0, which is the heading of cell 1 and so cannot be mistaken
    // for a channel.
    EXPECT_EQ(s.ItemIndex(5, 0), 0);
    s.SelectCell(1);
    EXPECT_TRUE(s.IsChecked(1, 0));
    EXPECT_TRUE(s.IsChecked(1, 1));
    EXPECT_FALSE(s.IsChecked(0, 0));
    s.CheckAll();
    // Asked after everything was ticked, so the answer comes from the missing channel and not from
    // an unticked row.
    EXPECT_FALSE(s.IsChecked(0, 5)); // no such channel
    EXPECT_TRUE(s.IsChecked(2, 0));
    s.UncheckAll();
    EXPECT_FALSE(s.IsChecked(2, 0));
}

} // namespace
