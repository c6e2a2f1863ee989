/*
 * Opens the definition editors on the database that MachineDbTest provides and plays the user:
 * fields are set through the widgets, then Insert, Post, Next, Cancel or Delete is called. The
 * outcome is checked in the form and, where it concerns storage, again with a direct SQL query, so
 * a form that merely looks right does not pass. Messages go to a scripted prompt, which supplies
 * the answers and keeps the texts for checking. The last test runs without the fixture and so
 * without an open database.
 */
#include "MachineDbFixture.h"
#include "core/ADFunctionForm.h"
#include "core/BoardDefForm.h"
#include "core/CTRFunctionForm.h"
#include "core/DAFunctionForm.h"
#include "core/DIOFunctionForm.h"
#include "core/Definitions.h"
#include "core/FuncDefForm.h"
#include "core/PortDefsForm.h"
#include "core/Prompt.h"
#include "core/RangeDefFrm.h"
#include "core/SysDefForm.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <functional>
#include <memory>

namespace {

class DefEditorTest : public MachineDbTest
{
protected:
    // Joins the recorded messages, one to a line, so that a failed Post() prints its reason beside
    // the assertion.
    QString Shown() const
    {
        QStringList texts;
        for (const auto &m : Prompt.Prompt.Messages)
            texts << m.text;
        return texts.join('\n');
    }
    TScriptedPromptScope Prompt;
};

// The name must be that of a line edit: the cast gives null for any other widget, and the callers
// use the result directly.
QLineEdit *Text(TDefEditor &e, const char *field)
{
    return qobject_cast<QLineEdit *>(e.FieldEdit(field));
}
// As Text(), but for fields edited in a spin box.
QSpinBox *Number(TDefEditor &e, const char *field)
{
    return qobject_cast<QSpinBox *>(e.FieldEdit(field));
}
// Searches children at every depth and compares the whole text, so a label that merely contains
// the text does not count.
bool HasLabel(QWidget &w, const QString &text)
{
    for (QLabel *label : w.findChildren<QLabel *>())
        if (label->text() == text)
            return true;
    return false;
}

}

TEST_F(DefEditorTest, EveryEditorOpensOnItsTable)
{
    struct Case {
        // A factory rather than an object, so each editor is built in its own turn of the loop.
        std::function<TDefEditor *()> Make;
        const char *Caption;
        const char *FirstField;
        // Whether OKBtn exists at all; the four editors of plain name and number tables leave it
        // null.
        bool HasOK;
    };
    const Case cases[] = {
        {[] { return new TSysDefForm; }, "Edit database system definitions: USE EXTREME CAUTION!!!", "String", false},
        {[] { return new TFuncDefForm; }, "Edit function defintions: USE EXTREME CAUTION!!!!!", "String", false},
        {[] { return new TPortDefsForm; }, "Edit the Port defintions: USE EXTREME CAUTION!!!!", "String", false},
        {[] { return new TRangeDefFrm; }, "Edit the Range definitons: USE EXTREME CAUTION!!!!", "String", false},
        {[] { return new TBoardDefForm; }, "Computer interface boards: USE EXTREME CAUTION!!!!!", "BoardID", true},
        {[] { return new TADFunctionForm; }, "A/D Functions", "System", true},
        {[] { return new TDAFunctionForm; }, "D/A Functions", "System", true},
        {[] { return new TCTRFunctionForm; }, "Counter/Timer Functions", "System", true},
        {[] { return new TDIOFunctionForm; }, "Digital I/O Functions", "System", true},
    };
    for (const Case &c : cases) {
        // Owned by the loop body, so one editor is destroyed before the next opens.
        std::unique_ptr<TDefEditor> e(c.Make());
        SCOPED_TRACE(c.Caption);
        EXPECT_EQ(e->windowTitle(), c.Caption);
        EXPECT_NE(e->FieldEdit(c.FirstField), nullptr);
        EXPECT_EQ(e->OKBtn != nullptr, c.HasOK);
        EXPECT_NE(e->findChild<QPushButton *>("NavPost"), nullptr);
    }
    TSysDefForm sys;
    EXPECT_TRUE(HasLabel(sys, "Unique value used as systemID"));
    EXPECT_EQ(Text(sys, "String")->maxLength(), 50);
    // The form opens on the first row without any navigation: Absorbance, number 1.
    EXPECT_EQ(Text(sys, "String")->text(), "Absorbance");
    EXPECT_EQ(Number(sys, "SystemID")->value(), 1);
}

TEST_F(DefEditorTest, KeyGridsAndCodeListsShowWhatTheIdsMean)
{
    TDIOFunctionForm dio;
    ASSERT_NE(dio.SystemGrid, nullptr);
    ASSERT_NE(dio.FunctionGrid, nullptr);
    // Column 0 holds the name and column 1 the number, so index(1, 1) is the number of the second
    // system, 2 for Fluorescence.
    QAbstractItemModel *systems = dio.SystemGrid->model();
    EXPECT_EQ(systems->headerData(0, Qt::Horizontal).toString(), "System");
    EXPECT_EQ(systems->headerData(1, Qt::Horizontal).toString(), "ID #");
    EXPECT_EQ(systems->data(systems->index(1, 0)).toString(), "Fluorescence");
    EXPECT_EQ(systems->data(systems->index(1, 1)).toInt(), 2);
    EXPECT_EQ(dio.FunctionGrid->model()->headerData(0, Qt::Horizontal).toString(), "Function");
    ASSERT_NE(dio.CodeList, nullptr);
    EXPECT_EQ(dio.CodeList->count(), 11);
    // An entry is the name followed by its code; item 1 is the second entry because the list
    // counts from 0.
    EXPECT_EQ(dio.CodeList->item(1)->text(), "FIRSTPORTA   10");
    // The grid only explains the numbers, so its cells must not be editable from here.
    EXPECT_EQ(dio.SystemGrid->editTriggers(), QAbstractItemView::NoEditTriggers);

    TCTRFunctionForm ctr;
    ASSERT_NE(ctr.CodeList, nullptr);
    EXPECT_EQ(ctr.CodeList->item(5)->text(), "HARDWARESTROBE  5");
    TBoardDefForm boards;
    // A board row has a function but no system, hence the null grid.
    EXPECT_EQ(boards.SystemGrid, nullptr);
    EXPECT_NE(boards.FunctionGrid, nullptr);
}

TEST_F(DefEditorTest, AnInsertedRowIsStoredButSeenOnlyByLaterLookUps)
{
    // Built before the insert on purpose: it stands for a part of the program that has already
    // read its definitions.
    TDefinitions running;
    {
        TSysDefForm sys;
        // Taken before Insert(), since the new row would otherwise be counted too.
        const int rows = sys.RowCount();
        ASSERT_TRUE(sys.Insert());
        Text(sys, "String")->setText("FloShutter");
        Number(sys, "SystemID")->setValue(40);
        ASSERT_TRUE(sys.Post());
        EXPECT_EQ(sys.RowCount(), rows + 1);
        // Rows count from 0, so the old row count is the index of the row added at the end.
        EXPECT_EQ(sys.CurrentRow(), rows);
        EXPECT_EQ(Text(sys, "String")->text(), "FloShutter");
    }
    EXPECT_EQ(Value("SELECT SystemID FROM SystemDefinitions WHERE String = ?", {"FloShutter"}).toInt(), 40);
    // The older object keeps what it read at construction and misses the name, while the temporary
    // one below reads the table afresh and finds 40.
    EXPECT_EQ(running.GetSystemInt("FloShutter"), -1);
    EXPECT_EQ(TDefinitions().GetSystemInt("FloShutter"), 40);
}

TEST_F(DefEditorTest, MovingOnStoresTheRowAndClosingDiscardsWhatWasNotPosted)
{
    {
        TFuncDefForm f;
        Number(f, "FunctionID")->setValue(101); // "Present"
        // Next() posts the pending edit before it moves, which is why 101 is found in the table at
        // the end.
        ASSERT_TRUE(f.Next());
        EXPECT_EQ(Text(f, "String")->text(), "Get_Data");
        Number(f, "FunctionID")->setValue(102);
        // Cancel() puts the stored 2 back in the field in place of 102.
        f.Cancel();
        EXPECT_EQ(Number(f, "FunctionID")->value(), 2);
        // Left pending when the form is destroyed; the 2 read back below shows that closing does
        // not post.
        Number(f, "FunctionID")->setValue(103);
    } // closed without posting
    EXPECT_EQ(Value("SELECT FunctionID FROM FunctionDefinitions WHERE String = 'Present'").toInt(), 101);
    EXPECT_EQ(Value("SELECT FunctionID FROM FunctionDefinitions WHERE String = 'Get_Data'").toInt(), 2);
}

TEST_F(DefEditorTest, ANewDigitalLineNeedsNoTouchOfItsFlags)
{
    Exec("DELETE FROM DIOFunctions"); // the fresh machine's own lines
    TDIOFunctionForm dio;
    EXPECT_EQ(dio.RowCount(), 0);
    ASSERT_TRUE(dio.Insert());
    Number(dio, "System")->setValue(2);
    Number(dio, "Function")->setValue(1);
    Number(dio, "Port")->setValue(10);
    Number(dio, "Bit")->setValue(3);
    ASSERT_TRUE(dio.Post()) << Shown().toStdString();
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    // In SQL a NULL flag would not match "= 0", so the count of 1 also proves that untouched check
    // boxes are stored as 0.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM DIOFunctions WHERE System = 2 AND Bit = 3 AND IsOutput = 0 "
                    "AND DefaultValue = 0").toInt(),
              1);

    // The same with a flag ticked.
    ASSERT_TRUE(dio.Insert());
    qobject_cast<QCheckBox *>(dio.FieldEdit("IsOutput"))->setChecked(true);
    ASSERT_TRUE(dio.Post()) << Shown().toStdString();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM DIOFunctions WHERE IsOutput = 1").toInt(), 1);
}

TEST_F(DefEditorTest, DeleteAsksFirst)
{
    TRangeDefFrm ranges;
    const int rows = ranges.RowCount();
    // Used up in order: the first Delete() gets No and keeps the row, the second gets Yes and
    // removes it.
    Prompt.Prompt.Answers = {QMessageBox::No, QMessageBox::Yes};
    EXPECT_FALSE(ranges.Delete());
    EXPECT_EQ(ranges.RowCount(), rows);
    EXPECT_TRUE(ranges.Delete());
    EXPECT_EQ(ranges.RowCount(), rows - 1);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RangeDefinitions").toInt(), rows - 1);
    EXPECT_EQ(Prompt.Prompt.Messages.size(), 2);

    // An inserted row that was never posted just goes.
    ASSERT_TRUE(ranges.Insert());
    // The row exists only in the form, so the stored count stays at rows - 1.
    EXPECT_TRUE(ranges.Delete());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RangeDefinitions").toInt(), rows - 1);
}

TEST_F(DefEditorTest, AFailedPostIsShownAndTheRowStaysForCorrection)
{
    // Makes the database itself refuse a second AUXPORT, which gives Post() a real failure to
    // report.
    Exec("CREATE UNIQUE INDEX OneName ON PortDefinitions(String)");
    TPortDefsForm ports;
    ASSERT_TRUE(ports.Insert());
    Text(ports, "String")->setText("AUXPORT");
    EXPECT_FALSE(ports.Post());
    ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
    EXPECT_EQ(Prompt.Prompt.Messages[0].kind, TPrompt::Critical);
    // Still the same inserted row: changing its name is enough for the next Post() to succeed,
    // with no second Insert().
    Text(ports, "String")->setText("THIRDPORTA");
    EXPECT_TRUE(ports.Post());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PortDefinitions WHERE String = 'THIRDPORTA'").toInt(), 1);
}

TEST(DefEditorNoDatabase, OpensEmptyAndRefusesToWrite)
{
    TScriptedPromptScope prompt;
    TDIOFunctionForm dio;
    EXPECT_EQ(dio.RowCount(), 0);
    EXPECT_FALSE(dio.Insert());
    EXPECT_FALSE(dio.Post());
    EXPECT_FALSE(dio.Next());
    // With no table behind the form, its fields are disabled as well as its operations refused.
    EXPECT_FALSE(dio.FieldEdit("System")->isEnabled());
    EXPECT_EQ(dio.SystemGrid->model()->rowCount(), 0);
}
