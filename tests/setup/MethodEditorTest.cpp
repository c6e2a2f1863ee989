// The method editor "Select method": its looks, the cell rule, the step rows,
// saving and the paused changes.
#include "MethodWindowsFixture.h"

#include "core/Enternumber.h"
#include "setup/Methoddb2.h"
#include "setup/SetFullTimeFrm.h"
#include "support/StagedRun.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <utility>

namespace {

// Runs each test with a User account and the editor's built-in number entry. TemperatureDialog is
// a static member that outlives the fixture, so it is put back in TearDown.
class MethodEditor : public MethodWindowsTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, so that the account level and dialog chosen here have the
        // last word.
        MethodWindowsTest::SetUp();
        XLUser->AccessID = TXLUser::UserAccount;
        // The editor's own number entry, whatever dialog the program's menu
        // set-up has put in its place.
        SavedTemperatureDialog = std::exchange(TMetDB2Frm::TemperatureDialog, {});
    }
    void TearDown() override
    {
        // Restored before the base tears down, in the reverse order of SetUp.
        TMetDB2Frm::TemperatureDialog = SavedTemperatureDialog;
        MethodWindowsTest::TearDown();
    }
    // Taking the type from the member itself keeps the saved value in step with it if its
    // declaration changes.
    decltype(TMetDB2Frm::TemperatureDialog) SavedTemperatureDialog;
    // The editor shown on the method.
    std::unique_ptr<TMetDB2Frm> Open(int methodId)
    {
        // The editor opens on the method in use, so the id must be in XLMethod before the window
        // is built. The caller owns the window, which goes when the pointer leaves its scope.
        XLMethod->MethodID = methodId;
        auto editor = std::make_unique<TMetDB2Frm>();
        editor->show();
        return editor;
    }
    // Each row needs an item in this column, since QTableWidget returns null for a cell that never
    // got one.
    static QStringList Column(const TMetDB2Frm &e, int column)
    {
        QStringList texts;
        for (int r = 0; r < e.StepGrid->rowCount(); ++r)
            texts << e.StepGrid->item(r, column)->text();
        return texts;
    }
    // Modal dialogs answered: the number entry (temperature) takes the text.
    void AnswerNumber(const QString &text)
    {
        // The text is captured by value because the handler runs long after this function has
        // returned. Dialogs of another type are accepted unchanged.
        Prompt.Prompt.OnExec = [text](QDialog *d) {
            if (auto *entry = qobject_cast<TNumberEntry *>(d))
                entry->Value->setText(text);
            return int(QDialog::Accepted);
        };
    }
};

TEST_F(MethodEditor, LookAndCellRules)
{
    using E = TMetDB2Frm;
    // Level 1 locks even an editable method. A paused edit comes before the normal rule, so rows
    // four and five give PausedLook whether the method is editable or not, while paused without
    // paused-edit stays locked at level 1.
    const struct {
        bool Editable;
        int Level;
        bool Paused, PausedEdit;
        E::TLook Look;
    } looks[] = {{true, 2, false, false, E::FullEditLook}, {true, 1, false, false, E::LockedLook},
                 {false, 3, false, false, E::LockedLook},  {false, 2, true, true, E::PausedLook},
                 {true, 2, true, true, E::PausedLook},     {false, 1, true, false, E::LockedLook}};
    for (const auto &c : looks)
        EXPECT_EQ(E::ChooseLook(c.Editable, c.Level, c.Paused, c.PausedEdit), c.Look) << c.Editable << c.Level << c.Paused;

    // row, column, editable, level, paused, paused-edit, current step, sedimentation velocity
    const struct {
        // Row counts from 1, with 0 for the heading, but Current counts from 0. With Current 1 the
        // paused editor therefore opens rows 1 and 2 and refuses row 3. Sedimentation velocity
        // closes column 1 while paused, yet leaves it open in normal editing.
        int Row, Column;
        bool Editable;
        int Level;
        bool Paused, PausedEdit;
        int Current;
        bool SedVel, Allowed;
    } cells[] = {
        {1, 1, true, 2, false, false, 0, false, true},  {0, 1, true, 2, false, false, 0, false, false},
        {3, 2, false, 2, false, false, 0, false, false}, {3, 2, true, 1, false, false, 0, false, false},
        {1, 2, false, 2, true, true, 1, false, true},   {2, 2, false, 2, true, true, 1, false, true},
        {3, 2, false, 2, true, true, 1, false, false},  {2, 1, false, 2, true, true, 1, true, false},
        {2, 2, false, 2, true, true, 1, true, true},    {2, 1, true, 2, false, false, 0, true, true},
        {1, 2, false, 1, true, false, 1, false, false},
    };
    for (const auto &c : cells)
        EXPECT_EQ(E::CellEditable(c.Row, c.Column, c.Editable, c.Level, c.Paused, c.PausedEdit, c.Current, c.SedVel), c.Allowed)
            << c.Row << "," << c.Column << " paused " << c.Paused;
}

TEST_F(MethodEditor, TheThreeLooks)
{
    AddMethod(QStringLiteral("Other"), {{20, 3000, 0, 0, 1}});
    const int fresh = AddMethod(QStringLiteral("Fresh"), {{20, 3000, 0, 0, 1}, {20, 5000, 60, 0, 3}});
    {
        // Each look gets an editor in a block of its own, so the window is gone before the account
        // or the run state changes.
        auto e = Open(fresh);
        EXPECT_EQ(e->Look, TMetDB2Frm::FullEditLook);
        EXPECT_EQ(e->MetCB->currentText(), QStringLiteral("Fresh"));
        EXPECT_EQ(e->StepsBanner->text(), QStringLiteral("Steps: Edit the parameters by clicking on the value"));
        EXPECT_EQ(e->StepsBanner->palette().color(QPalette::Window), QColor(Qt::green));
        EXPECT_TRUE(e->StepPanel->isVisible());
        EXPECT_TRUE(e->MethodPanel->isVisible());
        EXPECT_TRUE(e->DeleteBtn->isEnabled());
        EXPECT_TRUE(e->RevsBtn->isEnabled());
        EXPECT_TRUE(e->SedVelCB->isEnabled());
        // Delays are stored in seconds and shown as hours, minutes and seconds: the 60 of the
        // second step becomes 00:01:00.
        EXPECT_EQ(Column(*e, TMetDB2Frm::WaitColumn), (QStringList{"00:00:00", "00:01:00"}));
        EXPECT_EQ(e->NumberTxt->text(), QString::number(fresh));
        // AddMethod stores a wait of 120 seconds, which the copy test reads back as WaitAfterTemp.
        EXPECT_EQ(e->DelayTxt->text(), QStringLiteral("00:02:00"));
    }
    XLUser->AccessID = TXLUser::OperatorAccount;
    {
        auto e = Open(fresh);
        EXPECT_EQ(e->Look, TMetDB2Frm::LockedLook);
        // Its level, not the method's use, is the reason.
        EXPECT_EQ(e->MethodBanner->text(), QStringLiteral("An Operator account may choose this method but not edit it: "
                                                          "that needs a User or Administrator account"));
        EXPECT_EQ(e->MethodBanner->palette().color(QPalette::Window), QColor(Qt::yellow));
        EXPECT_FALSE(e->StepPanel->isVisible());
        EXPECT_FALSE(e->MethodPanel->isVisible());
        EXPECT_FALSE(e->RevsBtn->isEnabled());
        EXPECT_FALSE(e->SedVelCB->isEnabled());
        EXPECT_FALSE(e->DelayTxt->isEnabled());
        EXPECT_NE(e->StepGrid->palette().color(QPalette::Base), e->palette().color(QPalette::Base));
        // Calls the handler directly, so the refusal has to come from the cell rule and not merely
        // from a disabled grid. Executed lists the dialogs that were opened.
        e->StepGridClick(1, TMetDB2Frm::SpeedColumn);
        EXPECT_TRUE(Prompt.Prompt.Executed.isEmpty());
    }
    XLUser->AccessID = TXLUser::UserAccount;
    // Has to be in place before the editor opens, because the editor shows PausedLook from the
    // start.
    TStagedRun run;
    run.State.ExperimentStarted = true;
    run.State.ExperimentPaused = true;
    Steps->ReadDB(fresh);
    // Current counts from 0, so this is the first step.
    Steps->Current = 0;
    {
        auto e = Open(fresh);
        EXPECT_TRUE(e->PausedEditMode);
        EXPECT_EQ(e->Look, TMetDB2Frm::PausedLook);
        EXPECT_EQ(e->StepsBanner->text(), QStringLiteral("Steps may be changed in Paused state- a note will be made"));
        EXPECT_EQ(e->StepsBanner->palette().color(QPalette::Window), QColor(Qt::blue));
        EXPECT_EQ(e->StepsBanner->palette().color(QPalette::WindowText), QColor(Qt::white));
        EXPECT_FALSE(e->MetCB->isEnabled());
        EXPECT_FALSE(e->DefaultsPanel->isVisible());
        EXPECT_FALSE(e->StepPanel->isVisible());
        // A run has started: its method can be neither replaced nor deleted.
        EXPECT_FALSE(e->MethodPanel->isVisible());
    }
}

TEST_F(MethodEditor, PausedEditsTheStepsRunAndTheCurrentOneWithNotes)
{
    const int id = AddMethod(QStringLiteral("Running"), {{20, 3000, 0, 0, 1}, {20, 5000, 0, 0, 2}, {20, 7000, 0, 0, 3}}, true);
    AddExperimentRow(id);
    TStagedRun run;
    run.State.ExperimentStarted = true;
    run.State.ExperimentPaused = true;
    Steps->ReadDB(id);
    // The second step is running. Clicks count rows from 1, so rows 1 and 2 may be changed and row
    // 3 may not.
    Steps->Current = 1;
    XLMethod->IsSedimentationVelocity = false;
    auto e = Open(id);
    AnswerNumber(QStringLiteral("25"));
    e->StepGridClick(3, TMetDB2Frm::TemperatureColumn);
    EXPECT_TRUE(Prompt.Prompt.Executed.isEmpty()); // step 3 has not run yet
    // Row 2 of the click is item row 1 of the grid below, because the table counts its items from
    // 0 without the heading.
    e->StepGridClick(2, TMetDB2Frm::TemperatureColumn);
    EXPECT_EQ(Prompt.Prompt.Executed, QStringList{"TempSetFrm"});
    EXPECT_EQ(e->StepGrid->item(1, TMetDB2Frm::TemperatureColumn)->text(), QStringLiteral("25"));
    EXPECT_TRUE(e->Changed);
    // The answer must be waiting before reject(), which asks its question during the call.
    Prompt.Prompt.Answers = {QMessageBox::Yes};
    e->reject(); // asks to save
    // Index 1 is step 2. Saving in the paused state changes the steps in memory, which the run
    // works with, and writes the notes.
    EXPECT_EQ(Steps->GetTemperature(1), 25);
    const QStringList notes = NoteTexts();
    EXPECT_TRUE(notes.contains(QStringLiteral("Step 2 temperature changed from 20 to 25"))) << notes.join("|").toStdString();
    // The list is searched for whole entries, so the two spaces after Temperature are part of the
    // expected text.
    EXPECT_TRUE(notes.contains(QStringLiteral("IMPORTANT: Method step 2 Temperature  changed from 20 to 25")));
    EXPECT_EQ(StepRows(id)[1][0], 20); // the database keeps the method as stored

    // In a sedimentation-velocity method the temperature stays.
    XLMethod->IsSedimentationVelocity = true;
    // Executed still holds the dialog of the first editor and would make the empty check below
    // fail.
    Prompt.Prompt.Executed.clear();
    auto sv = Open(id);
    sv->StepGridClick(1, TMetDB2Frm::TemperatureColumn);
    EXPECT_TRUE(Prompt.Prompt.Executed.isEmpty());
}

TEST_F(MethodEditor, StepRowsInsertAppendDelete)
{
    const int id = AddMethod(QStringLiteral("Rows"), {{20, 1000, 0, 0, 1}, {20, 2000, 0, 0, 1}, {20, 3000, 0, 0, 1}});
    {
        auto e = Open(id);
        // SelectedRow counts from 1 as well. Inserting doubles the chosen row, so 1000, 2000, 3000
        // becomes 1000, 2000, 2000, 3000, and the step numbers are dealt out afresh.
        e->SelectedRow = 2;
        e->InsertStepBtnClick();
        EXPECT_EQ(Column(*e, TMetDB2Frm::SpeedColumn), (QStringList{"1000", "2000", "2000", "3000"}));
        EXPECT_EQ(Column(*e, TMetDB2Frm::NumberColumn), (QStringList{"1", "2", "3", "4"}));
        // Appending repeats the last row, hence a second 3000 and five rows in all.
        e->AppendStepBtnClick();
        EXPECT_EQ(Column(*e, TMetDB2Frm::SpeedColumn).last(), QStringLiteral("3000"));
        EXPECT_EQ(e->StepGrid->rowCount(), 5);
        Prompt.Prompt.Answers = {QMessageBox::No};
        e->reject();
        // An assertion that stops the test, since the next line reads the first message.
        ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
        EXPECT_EQ(Prompt.Prompt.Messages[0].text, QStringLiteral("Do you want to save these changes"));
        // The five rows lived only in the grid; after No the database still has its three.
        EXPECT_EQ(StepRows(id).size(), 3);
    }
    {
        auto e = Open(id);
        e->DeleteStepBtnClick(); // no cell opened: step 1 goes
        EXPECT_EQ(Column(*e, TMetDB2Frm::SpeedColumn), (QStringList{"2000", "3000"}));
        EXPECT_EQ(e->StepGrid->horizontalHeaderItem(0)->text(), QStringLiteral("Step number"));
        // This call leaves 3000 alone in the grid; the next one finds a single row and must do
        // nothing.
        e->DeleteStepBtnClick();
        e->DeleteStepBtnClick(); // a single step stays
        EXPECT_EQ(Column(*e, TMetDB2Frm::SpeedColumn), (QStringList{"3000"}));
        Prompt.Prompt.Answers = {QMessageBox::Yes};
        e->reject();
        EXPECT_EQ(StepRows(id), (QList<QList<int>>{{20, 3000, 0, 0, 1}}));
    }
}

TEST_F(MethodEditor, ABadCellSavesNothingAndKeepsTheWindowOpen)
{
    const int id = AddMethod(QStringLiteral("Valid"), {{20, 3000, 0, 0, 1}, {20, 4000, 0, 0, 1}});
    auto e = Open(id);
    e->AppendStepBtnClick();
    // The appended row has index 2 in the grid and is Step 3 in the message. An emptied speed
    // makes it the bad cell.
    e->StepGrid->item(2, TMetDB2Frm::SpeedColumn)->setText(QString());
    e->MetCB->setEditText(QStringLiteral("Renamed"));
    // The user agrees to save, so what stops the save is the bad cell and not the answer.
    Prompt.Prompt.Answers = {QMessageBox::Yes};
    e->OKBtnClick();
    EXPECT_TRUE(e->isVisible());
    EXPECT_TRUE(Prompt.Prompt.Messages.last().text.contains(QStringLiteral("Step 3")));
    // Not even the two valid steps may be rewritten in part: the cells are checked for the method
    // as a whole.
    EXPECT_EQ(StepRows(id).size(), 2);
    // Mended, the whole method goes in.
    e->StepGrid->item(2, TMetDB2Frm::SpeedColumn)->setText(QStringLiteral("9000"));
    // Calls the save itself, without the question that OK asks first.
    ASSERT_TRUE(e->SaveMethod());
    EXPECT_EQ(StepRows(id).size(), 3);
    EXPECT_EQ(StepRows(id)[2][1], 9000);
    EXPECT_EQ(Value("SELECT MethodName FROM Method WHERE MethodID = ?", {id}).toString(), QStringLiteral("Renamed"));
}

TEST_F(MethodEditor, DialogsOfTheCellsAndTheDelay)
{
    const int id = AddMethod(QStringLiteral("Cells"), {{20, 3000, 0, 0, 10}});
    auto e = Open(id);
    // Fills in only the time dialog. The same handler serves the interval cell and the delay, as
    // both open that dialog.
    Prompt.Prompt.OnExec = [](QDialog *d) {
        if (auto *time = qobject_cast<TSetFullTimeFrm *>(d))
            time->SetTimeText(QStringLiteral("1:30:00"));
        return int(QDialog::Accepted);
    };
    e->StepGridClick(1, TMetDB2Frm::IntervalColumn);
    // The entry 1:30:00 comes back with two digits for the hours.
    EXPECT_EQ(e->StepGrid->item(0, TMetDB2Frm::IntervalColumn)->text(), QStringLiteral("01:30:00"));
    // The step number cannot be edited, so the list below still has the one dialog opened for the
    // interval.
    e->StepGridClick(1, TMetDB2Frm::NumberColumn);
    EXPECT_EQ(Prompt.Prompt.Executed, QStringList{"SetFullTimeFrm"});
    e->DelayTxtClick();
    EXPECT_EQ(e->DelayTxt->text(), QStringLiteral("01:30:00"));

    // Sedimentation velocity: ten minutes after the temperature, waiting forced.
    e->SedVelCB->setChecked(false);
    // The box was unticked just before, so this click surely ticks it. It has to be click(), as
    // setChecked() does not emit clicked() the way a user's click does.
    e->SedVelCB->click();
    // Replaces the 01:30:00 entered above. Ten minutes are 600 seconds, the value found in
    // WaitAfterTemp after saving.
    EXPECT_EQ(e->DelayTxt->text(), QStringLiteral("00:10:00"));
    EXPECT_TRUE(e->WaitForTempCB->isChecked());
    EXPECT_FALSE(e->WaitForTempCB->isEnabled());
    ASSERT_TRUE(e->SaveMethod());
    // The interval is stored in seconds: 1 hour 30 minutes is 3600 + 1800 = 5400.
    EXPECT_EQ(StepRows(id), (QList<QList<int>>{{20, 3000, 0, 5400, 10}}));
    EXPECT_EQ(Value("SELECT WaitAfterTemp FROM Method WHERE MethodID = ?", {id}).toInt(), 600);
}

TEST_F(MethodEditor, NoAtTheDropDownDiscardsTheEdits)
{
    const int a = AddMethod(QStringLiteral("A"), {{20, 3000, 0, 0, 1}});
    const int b = AddMethod(QStringLiteral("B"), {{20, 8000, 0, 0, 1}});
    auto e = Open(a);
    e->AppendStepBtnClick();
    Prompt.Prompt.Answers = {QMessageBox::No};
    // Opening the list is the moment at which the question comes, before another method is chosen.
    // The order of these two calls is that of a user at the box.
    e->MetCBDropDown();
    // The items of the box carry the method id as their data, and the handler takes the item's
    // index, so findData turns one into the other.
    e->MetCBChange(e->MetCB->findData(b));
    EXPECT_FALSE(e->Changed);
    EXPECT_EQ(Column(*e, TMetDB2Frm::SpeedColumn), QStringList{"8000"});
    // The appended step of A never reached the database.
    EXPECT_EQ(StepRows(a).size(), 1);
    // Looking at B does not by itself settle the choice; the test expects it in XLMethod after OK.
    e->OKBtnClick();
    EXPECT_EQ(XLMethod->MethodID, b);
}

TEST_F(MethodEditor, NewCopyDeleteFromTheWindow)
{
    const int keep = AddMethod(QStringLiteral("Keep"), {{20, 3000, 0, 0, 1}});
    const int used = AddMethod(QStringLiteral("Used"), {{22, 4000, 0, 0, 2}}, true);
    // The experiment row is what later makes the deletion of this method fail, while its copy has
    // no experiment and opens for full editing.
    AddExperimentRow(used);
    auto e = Open(used);
    e->CopyBtnClick();
    EXPECT_EQ(e->MetCB->currentText(), QStringLiteral("Copy of Used"));
    EXPECT_EQ(e->Look, TMetDB2Frm::FullEditLook);
    const int copy = e->SelectedID;
    // The copy is in the database at once, without a save from the window.
    EXPECT_EQ(StepRows(copy), StepRows(used));
    e->NewBtnClick();
    EXPECT_TRUE(e->MetCB->currentText().startsWith(QStringLiteral("New: ")));
    EXPECT_EQ(Column(*e, TMetDB2Frm::SpeedColumn), QStringList{"3000"});

    // Delete asks first; No keeps the method, and a method in use is refused.
    const int created = e->SelectedID;
    Prompt.Prompt.Answers = {QMessageBox::No};
    e->DeleteBtnClick();
    EXPECT_EQ(Count("SELECT count(*) FROM Method WHERE MethodID = ?", {created}), 1);
    EXPECT_EQ(Prompt.Prompt.Messages.last().defaultButton, QMessageBox::No); // a hurried Return keeps it
    Prompt.Prompt.Answers = {QMessageBox::Yes};
    e->DeleteBtnClick();
    EXPECT_EQ(Count("SELECT count(*) FROM Method WHERE MethodID = ?", {created}), 0);
    EXPECT_EQ(e->SelectedID, keep); // the first method of the table
    e->MetCBChange(e->MetCB->findData(used));
    // Taken before the refused deletion. Exactly one more message afterwards means that the
    // refusal came alone, with no question whether to delete.
    const int questions = int(Prompt.Prompt.Messages.size());
    e->DeleteBtnClick();
    EXPECT_EQ(Count("SELECT count(*) FROM Method WHERE MethodID = ?", {used}), 1);
    ASSERT_EQ(Prompt.Prompt.Messages.size(), questions + 1);
    EXPECT_TRUE(Prompt.Prompt.Messages.last().text.contains(QStringLiteral("used by experiment")));
}

TEST_F(MethodEditor, AFreshDatabaseShowsNoMethodUntilNew)
{
    ASSERT_EQ(Count("SELECT count(*) FROM Method"), 0);
    // No method has been added, so the id 0 stands for none. The editor must open without a row to
    // read.
    auto e = Open(0);
    // The labels share one check, so the failure text gives the object name and the text found.
    for (QLabel *text : {e->NumberTxt, e->CreatedTxt, e->LastUsedTxt, e->AuthorTxt, e->RevsTxt, e->IncrementTxt})
        EXPECT_TRUE(text->text().isEmpty()) << text->objectName().toStdString() << ": " << text->text().toStdString();
    EXPECT_EQ(e->MethodBanner->text(), QStringLiteral("Select method"));
    EXPECT_EQ(e->StepsBanner->text(), QStringLiteral("Steps"));
    EXPECT_FALSE(e->SedVelCB->isChecked());
    EXPECT_FALSE(e->CopyBtn->isEnabled());
    EXPECT_TRUE(e->NewBtn->isVisibleTo(e.get()) && e->NewBtn->isEnabled());
    EXPECT_EQ(Count("SELECT count(*) FROM DefaultRadialIncrement"), 0); // nothing filed under no method
    e->NewBtnClick();
    EXPECT_EQ(e->NumberTxt->text(), QString::number(e->SelectedID));
    EXPECT_EQ(e->MethodBanner->text(), QStringLiteral("Method: Edit the parameters by clicking on the value"));
    EXPECT_TRUE(e->CopyBtn->isEnabled());
}

// "New method" saves at once and so gives the experiment the new method's
// averaging and increments; Cancel puts back what the experiment had.
TEST_F(MethodEditor, CancelAfterNewPutsBackTheExperimentsScanning)
{
    const int id = AddMethod(QStringLiteral("Kept"), {{20, 3000, 0, 0, 1}});
    // Both numbers differ from a new method's 5 and 20, so each change and its undoing shows.
    SetExperimentScanning(7, 33);
    auto e = Open(id);
    e->NewBtnClick();
    ASSERT_NE(e->SelectedID, id);
    // 5 revolutions and increment 20 are what NewMethod files for a new method.
    ExpectExperimentScanning(5, 20, "after New");
    e->reject();
    ExpectExperimentScanning(7, 33, "after Cancel");
    // Cancel also brings back the method in use, although New had already chosen and stored
    // another one.
    EXPECT_EQ(XLMethod->MethodID, id);
}

TEST_F(MethodEditor, DefaultsAreRangeCheckedAndStoredForTheMethod)
{
    const int id = AddMethod(QStringLiteral("Defaults"), {{20, 3000, 0, 0, 1}});
    auto e = Open(id);
    AnswerNumber(QStringLiteral("8"));
    e->RevsBtnClick();
    EXPECT_EQ(e->RevsTxt->text(), QStringLiteral("8"));
    // Checked before SaveMethod: the button files the default under the method straight away. The
    // experiment's own tables are looked at only after the save.
    EXPECT_EQ(Value("SELECT NumberOfRevolutions FROM DefaultAveraging WHERE MethodIndex = ?", {id}).toInt(), 8);
    AnswerNumber(QStringLiteral("45"));
    e->IncrementBtnClick();
    EXPECT_EQ(e->IncrementTxt->text(), QStringLiteral("45"));
    ASSERT_TRUE(e->SaveMethod()); // the experiment takes the method's defaults
    EXPECT_EQ(Value("SELECT NumberOfRevolutions FROM ExperimentalAveraging WHERE ExperimentIndex = ?", {Experiment->GetExperimentID()}).toInt(), 8);
    EXPECT_EQ(Value("SELECT RadialIncrement FROM ExperimentalRadialIncrement WHERE ExperimentIndex = ? AND DetectorType = 2",
                    {Experiment->GetExperimentID()})
                  .toInt(),
              45);
    // The entry dialog carries the ranges.
    Prompt.Prompt.OnExec = [](QDialog *d) {
        auto *entry = qobject_cast<TNumberEntry *>(d);
        EXPECT_TRUE(entry && entry->IntegerOnly);
        // One handler serves both buttons and tells them apart by the title: revolutions run from
        // 3 to 10, increments from 2 to 100. The 8 and 45 entered above lie within these.
        EXPECT_EQ(entry->Min, entry->windowTitle().startsWith(QStringLiteral("Number")) ? 3 : 2);
        EXPECT_EQ(entry->Max, entry->windowTitle().startsWith(QStringLiteral("Number")) ? 10 : 100);
        return int(QDialog::Rejected);
    };
    e->RevsBtnClick();
    e->IncrementBtnClick();
    // The dialog was rejected, so the earlier 8 must still stand.
    EXPECT_EQ(e->RevsTxt->text(), QStringLiteral("8"));
}

} // namespace
