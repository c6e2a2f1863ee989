/*
 * Exercises the error log from end to end: AddError() stamps a text with the time and the current
 * experiment, stores it in the machine database and passes it to the pop-up, and the viewer then
 * lists, sorts, purges, saves and reloads what was stored. The fixture builds the global tables
 * and log anew for each test and replaces the log's static hooks, so a test chooses the experiment
 * and data folder by setting a member. A virtual clock makes the time stamps exact. Dialogs are
 * answered by a scripted prompt.
 */
#include "core/Clock.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Errorfrm.h"
#include "core/MachineFolder.h"
#include "core/Prompt.h"
#include "support/ColumnsFit.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <utility>

namespace {

// One row of the ErrorLog table as the tests read it back.
struct TStoredError {
    QString TimeStamp;
    QString Error;
    int ExperimentID = -1;
};

// Holds a fresh database in a temporary folder together with the log, its pop-up and the hooks the
// log asks for its surroundings.
class ErrorLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // The log reaches the database through this global, so it is opened before any error is
        // added.
        XLMTables = new TXLMTables;
        ASSERT_TRUE(XLMTables->Open(Dir.filePath("MachineDB.sqlite"))) << XLMTables->OpenError().toStdString();
        ErrorForm = new TErrorForm;
        ErrorLog = new TErrorLog;
        // Connects the log to the pop-up; the form stays owned by the fixture.
        ErrorLog->SetForm(ErrorForm);
        // The hooks are static and outlive the test, so the old ones are kept for TearDown(). The
        // new ones capture this and read the member at each call, so a change to Experiment takes
        // effect at once.
        SavedExperimentNumber = std::exchange(TErrorLog::CurrentExperimentNumber, [this] { return Experiment; });
        SavedDataFolder = std::exchange(TErrorLog::ExperimentDataFolder, [this] { return DataFolder; });
        // The sort direction is static too; starting from false makes the first title click
        // ascending whatever ran before.
        SavedOrderDescending = std::exchange(TErrorLog::NextOrderDescending, false);
    }
    void TearDown() override
    {
        // The log goes first, because it refers to both the form and the tables.
        delete ErrorLog;
        delete ErrorForm;
        delete XLMTables;
        XLMTables = nullptr;
        // Without this the hooks would go on pointing into a destroyed fixture.
        TErrorLog::CurrentExperimentNumber = SavedExperimentNumber;
        TErrorLog::ExperimentDataFolder = SavedDataFolder;
        TErrorLog::NextOrderDescending = SavedOrderDescending;
    }
    decltype(TErrorLog::CurrentExperimentNumber) SavedExperimentNumber;
    bool SavedOrderDescending = false;
    decltype(TErrorLog::ExperimentDataFolder) SavedDataFolder;
    // Reads the table directly, not through the viewer, and in the order the errors were added. If
    // the query fails, the test is marked as failed and the list is empty.
    QList<TStoredError> Stored()
    {
        QList<TStoredError> rows;
        QSqlQuery q(XLMTables->Mdb());
        EXPECT_TRUE(q.exec("SELECT TimeStamp, Error, ExperimentID FROM ErrorLog ORDER BY ErrorIndex"));
        while (q.next())
            rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt()});
        return rows;
    }
    // Errors of two experiments, a second apart.
    void AddTwoExperiments()
    {
        // Leaves one-a at 03:04:05 and one-b at 03:04:06 under experiment 1, and two-a at 03:04:07
        // under experiment 2, which stays the current one.
        Experiment = 1;
        ErrorLog->AddError("one-a");
        Clock.Clock.Advance(1000);
        ErrorLog->AddError("one-b");
        Experiment = 2;
        Clock.Clock.Advance(1000);
        ErrorLog->AddError("two-a");
    }

    TVirtualClockScope Clock; // starts at 2026-01-02 03:04:05
    TScriptedPromptScope Prompt;
    QTemporaryDir Dir;
    TErrorForm *ErrorForm = nullptr; // the log's pop-up
    // What the log takes as the current experiment; 0 means that there is none yet.
    int Experiment = 0;
    QString DataFolder;
};

}

TEST_F(ErrorLogTest, AddErrorStoresTheTextAsDataCutTo240)
{
    // 300 characters, with the change from x to y exactly at the limit: the stored text must be
    // the 240 x and no y.
    const QString longText = QString(240, 'x') + QString(60, 'y');
    // The other two texts hold format placeholders and markup, which must come through unchanged.
    const QStringList texts = {"Machine: bad %1 and %s and %n", longText, "<b>&amp;</b>"};
    for (const QString &text : texts)
        ErrorLog->AddError(text);

    const QList<TStoredError> rows = Stored();
    ASSERT_EQ(rows.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        // The clock moves only when a test advances it, so all the rows share one time.
        EXPECT_EQ(rows[i].TimeStamp, "2026-01-02 03:04:05");
        EXPECT_EQ(rows[i].Error, texts[i].left(240));
        EXPECT_EQ(rows[i].ExperimentID, 0); // no experiment yet
        // The pop-up lists the whole text.
        EXPECT_EQ(ErrorForm->Lines()[i + 1], "2026-01-02 03:04:05: " + texts[i]);
    }
    // The status line shows only the latest error, while the list keeps them all.
    EXPECT_EQ(ErrorForm->StatusText(), "2026-01-02 03:04:05: <b>&amp;</b>");
    ASSERT_FALSE(Prompt.Prompt.Shown.isEmpty());
    EXPECT_EQ(Prompt.Prompt.Shown.first(), ErrorForm);
}

TEST_F(ErrorLogTest, RowTakesTheCurrentExperimentAndHiddenBoxStillStores)
{
    Experiment = 42;
    // Hiding the box suppresses the showing and nothing else: the row is stored and the line
    // listed all the same.
    ErrorForm->HideBox = true;
    ErrorLog->AddError("while hidden");
    ASSERT_EQ(Stored().size(), 1);
    EXPECT_EQ(Stored()[0].ExperimentID, 42);
    EXPECT_TRUE(Prompt.Prompt.Shown.isEmpty());
    EXPECT_EQ(ErrorForm->Lines().last(), "2026-01-02 03:04:05: while hidden");
}

// What the start-up logs before its experiment exists (the board scan with no
// experiment at all, the ports with the last one read) is that experiment's.
TEST_F(ErrorLogTest, TheStartUpsErrorsAreFiledUnderItsExperiment)
{
    // Written straight into the table, as a row left by a previous run; it must keep its number 3.
    ASSERT_TRUE(XLMTables->ExecSQL("INSERT INTO ErrorLog (ExperimentID, Error, TimeStamp) VALUES (3, 'earlier run', 't')"));
    ErrorLog->AddError("board scan");
    Experiment = 5;
    ErrorLog->AddError("ports");
    // Moves the two rows logged so far, filed under 0 and 5, to experiment 6.
    ErrorLog->FileStartUpErrors(6);
    Experiment = 6;
    ErrorLog->AddError("during the run");
    // The start-up is filed once only, so this second call must leave "during the run" and the
    // others at 6.
    ErrorLog->FileStartUpErrors(7); // later experiments take nothing
    QList<int> filed;
    for (const TStoredError &row : Stored())
        filed << row.ExperimentID;
    EXPECT_EQ(filed, (QList<int>{3, 6, 6, 6}));
    ErrorLog->CurrentBtnClick();
    // The three rows now under 6; the earlier run's row is not among them.
    EXPECT_EQ(ErrorLog->Lines().size(), 3);
}

TEST_F(ErrorLogTest, ViewerListsOneExperimentOrAllWithoutAnyExperimentRow)
{
    AddTwoExperiments();
    // The Experiment table is empty on a fresh database: the rows still show.
    Experiment = 1;
    // Selects by the experiment number in the error rows themselves, so no matching Experiment row
    // is needed.
    ErrorLog->CurrentBtnClick();
    EXPECT_EQ(ErrorLog->Lines(), QStringList({"2026-01-02 03:04:05:   one-a", "2026-01-02 03:04:06:   one-b"}));
    // The grid shows the same rows as the text.
    QAbstractItemModel *grid = ErrorLog->ErrorGrid->model();
    ASSERT_EQ(grid->rowCount(), 2);
    // Column 0 of the grid is the time and column 1 the text.
    EXPECT_EQ(grid->index(1, 1).data().toString(), "one-b");
    EXPECT_EQ(grid->index(0, 0).data().toString(), "2026-01-02 03:04:05");
    ErrorLog->AllExperimentsBtnClick();
    EXPECT_EQ(ErrorLog->Lines().size(), 3);
    EXPECT_EQ(ErrorLog->ErrorGrid->model()->rowCount(), 3);

    // Accumulating adds the next selection below.
    ErrorLog->AccumulateSelections1Click();
    // The three lines of the previous selection stay and the single error of experiment 2 follows,
    // which makes four.
    Experiment = 2;
    ErrorLog->CurrentBtnClick();
    EXPECT_EQ(ErrorLog->Lines().size(), 4);
    EXPECT_EQ(ErrorLog->Lines().last(), "2026-01-02 03:04:07:   two-a");
}

TEST_F(ErrorLogTest, PurgeDeletesTheSelectedExperimentOrEverything)
{
    AddTwoExperiments();
    Experiment = 1;
    // Fixes the selection at experiment 1, and the purge below goes by that selection and not by
    // the current number.
    ErrorLog->CurrentBtnClick();
    // An error logged meanwhile (now for experiment 2) leaves the selection alone.
    Experiment = 2;
    ErrorLog->AddError("two-b");
    // Removes one-a and one-b. Had it followed the current experiment, two-a and two-b would have
    // gone instead.
    ErrorLog->PurgeBtnClick();
    QList<TStoredError> rows = Stored();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].Error, "two-a");
    EXPECT_EQ(rows[1].Error, "two-b");
    EXPECT_TRUE(ErrorLog->Lines().isEmpty());

    ErrorLog->AllExperimentsBtnClick();
    // With all experiments selected, the purge empties the table.
    ErrorLog->PurgeBtnClick();
    EXPECT_TRUE(Stored().isEmpty());
}

TEST_F(ErrorLogTest, ColumnTitlesShareOneAscendingDescendingToggle)
{
    ErrorLog->AddError("b");
    Clock.Clock.Advance(1000);
    ErrorLog->AddError("c");
    Clock.Clock.Advance(1000);
    ErrorLog->AddError("a");
    ErrorLog->AllExperimentsBtnClick();
    // Cuts the time off each line. The separator is a colon with three spaces, so the colons
    // inside the time do not split it: "2026-01-02 03:04:05:   b" gives "b".
    auto texts = [] {
        QStringList out;
        for (const QString &line : ErrorLog->Lines())
            out << line.section(":   ", 1);
        return out;
    };
    ErrorLog->ErrorGridTitleClick(1); // first click of the program's life: ascending
    EXPECT_EQ(texts(), QStringList({"a", "b", "c"}));
    // Another column does not start again at ascending. By time the errors came as b, c, a, so
    // descending gives a, c, b.
    ErrorLog->ErrorGridTitleClick(0); // the toggle is shared: descending
    EXPECT_EQ(texts(), QStringList({"a", "c", "b"}));
    ErrorLog->ErrorGridTitleClick(0);
    EXPECT_EQ(texts(), QStringList({"b", "c", "a"}));
    ErrorLog->ErrorGridTitleClick(7); // not a column: nothing changes
    EXPECT_EQ(texts(), QStringList({"b", "c", "a"}));
}

TEST_F(ErrorLogTest, ExperimentLogIsWrittenOnlyWhenItHoldsErrors)
{
    QTemporaryDir data;
    DataFolder = data.path();
    const QString file = data.filePath("ErrorLog.RTF");
    Experiment = 3;
    // Experiment 3 has no errors yet, so no file may appear.
    ErrorLog->SaveExperimentLog();
    EXPECT_FALSE(QFile::exists(file));

    // Braces and the backslash are control characters in RTF and survive only if the writer
    // escapes them.
    ErrorLog->AddError(R"(Stepper {axis} \ failed: Grüße)");
    Experiment = 4;
    ErrorLog->AddError("other experiment");
    Experiment = 3;
    ErrorLog->SaveExperimentLog();
    ASSERT_TRUE(QFile::exists(file));

    // An independent reader checks the file, so an error shared by the log's own writing and
    // reading would not go unnoticed. Without the tool the test is skipped at this point, after
    // the earlier checks have run.
    const QString unrtf = QStandardPaths::findExecutable("unrtf");
    if (unrtf.isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    QProcess reader;
    reader.start(unrtf, {"--text", file});
    ASSERT_TRUE(reader.waitForFinished(10000));
    const QString text = QString::fromUtf8(reader.readAllStandardOutput());
    EXPECT_TRUE(text.contains(R"(Stepper {axis} \ failed)")) << text.toStdString();
    EXPECT_FALSE(text.contains("other experiment"));
}

// A data folder that can't be made or written: the close asks no one and
// saves the log beside the machine database, and the log says where.
TEST_F(ErrorLogTest, AnExperimentLogThatCantGoInItsFolderGoesBesideTheMachineDatabase)
{
    // An ordinary file whose path is then given as the data folder, so nothing can be created
    // inside it.
    QFile blocker(Dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct {
        // An empty folder stands for one that could not be made; the two cases differ in the
        // reason the log must give.
        QString Folder, Why;
    } cases[] = {{QString(), "its data folder could not be made"},
                 {Dir.filePath("file"), "it could not be written in " + Dir.filePath("file")}};
    Experiment = 3;
    ErrorLog->AddError("scan failed");
    const QString fallback = MachineFolder::File("ErrorLog of experiment 3.RTF");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Why.toStdString());
        // Removes the previous case's file, so the size check proves a new write.
        QFile::remove(fallback);
        DataFolder = c.Folder;
        ErrorLog->SaveExperimentLog();
        EXPECT_TRUE(QFileInfo(fallback).size() > 0);
        // The notice is itself logged as an error, which makes it the last row stored.
        EXPECT_EQ(Stored().last().Error, "The error log of experiment 3 was saved as " + fallback + ": " + c.Why);
    }
    // Neither a message nor a file dialog may appear, since nobody may be there to answer while
    // the program closes.
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    EXPECT_TRUE(Prompt.Prompt.StartPaths.isEmpty());
}

TEST_F(ErrorLogTest, OpenReadsASavedLogBack)
{
    QTemporaryDir data;
    // Mixes non-ASCII letters, a line break and RTF control characters, all of which must survive
    // the round trip.
    ErrorLog->RichEdit1->setPlainText(QString::fromUtf8("first: Grüße\nsecond {x} \\ y"));
    ASSERT_TRUE(ErrorLog->SaveToFile(data.filePath("log.rtf")));
    // Emptied so that the lines checked below can only come from the file.
    ErrorLog->RichEdit1->clear();

    TScriptedPromptScope prompt;
    // One answer per opening: the first lacks its suffix and must still find log.rtf, the second
    // names a file that does not exist.
    prompt.Prompt.FileAnswers = {data.filePath("log"), data.filePath("missing.rtf")}; // the suffix is added
    // Found by its object name and triggered, which runs the same path as the menu.
    QAction *open = ErrorLog->findChild<QAction *>("Open1");
    ASSERT_NE(open, nullptr);
    open->trigger();
    EXPECT_EQ(ErrorLog->Lines(), QStringList({QString::fromUtf8("first: Grüße"), "second {x} \\ y"}));
    EXPECT_TRUE(prompt.Prompt.Messages.isEmpty());

    open->trigger(); // a file that cannot be read: one message, the text stays
    ASSERT_EQ(prompt.Prompt.Messages.size(), 1);
    EXPECT_TRUE(prompt.Prompt.Messages[0].text.contains("missing.rtf"));
    // The failed opening must not clear the two lines already loaded.
    EXPECT_EQ(ErrorLog->Lines().size(), 2);
}

TEST_F(ErrorLogTest, FindSearchesOnFromTheSelectionAndReplaceTakesTheFirst)
{
    ErrorLog->RichEdit1->setPlainText("alpha beta\nbeta gamma\nbeta");
    EXPECT_TRUE(ErrorLog->FindNext("beta"));
    // Positions count characters from the start of the text: "alpha " is 6 long, and the second
    // line begins at 11, after "alpha beta" and its line break.
    EXPECT_EQ(ErrorLog->RichEdit1->textCursor().selectionStart(), 6);
    EXPECT_TRUE(ErrorLog->FindNext("beta"));
    EXPECT_EQ(ErrorLog->RichEdit1->textCursor().selectionStart(), 11);
    EXPECT_FALSE(ErrorLog->FindNext("delta"));
    EXPECT_EQ(ErrorLog->RichEdit1->textCursor().selectionStart(), 11); // no match: unchanged

    // Starts from the top and not from the selection at 11, so the beta on the first line is the
    // one replaced.
    ErrorLog->ReplaceFirst("beta", "BETA");
    EXPECT_EQ(ErrorLog->RichEdit1->toPlainText(), "alpha BETA\nbeta gamma\nbeta");
}

TEST(ErrorLogNoDatabase, AddErrorStillReachesThePopUp)
{
    TScriptedPromptScope prompt;
    TErrorForm form;
    TErrorLog log;
    log.SetForm(&form);
    log.AddError("early");
    // No virtual clock is installed here, so only the end of the line is known.
    EXPECT_TRUE(form.Lines().last().endsWith(": early"));
}

TEST_F(ErrorLogTest, ShownViewerListsExperimentsAndAClickSelectsOne)
{
    QSqlQuery q(XLMTables->Mdb());
    // The older experiment is inserted first, so the "latest first" check below cannot pass on
    // insertion order alone.
    ASSERT_TRUE(q.exec("INSERT INTO Experiment (ExperimentNumber, ExperimentName, ExperimentDate) "
                       "VALUES (5, 'Older', '2026-01-01 10:00:00'), (6, 'Newer', '2026-01-02 10:00:00')"));
    Experiment = 5;
    ErrorLog->AddError("of five");
    Experiment = 6;
    ErrorLog->AddError("of six");

    // Set before show(), so that the purge button is already visible when the viewer appears.
    ErrorLog->AllowPurge = true;
    ErrorLog->show();
    EXPECT_TRUE(ErrorLog->PurgeBtn->isVisible());
    // Shown as "Current": experiment 6.
    EXPECT_EQ(ErrorLog->Lines(), QStringList({"2026-01-02 03:04:05:   of six"}));
    ASSERT_EQ(ErrorLog->SubExpQuery->rowCount(), 2);
    EXPECT_EQ(ErrorLog->SubExpQuery->index(0, 1).data().toString(), "Newer"); // latest first

    // Every header and text whole ("Experiment Name", "ExperimentNumber").
    EXPECT_TRUE(ColumnsFit(ErrorLog->ExperimentGrid));
    EXPECT_TRUE(ColumnsFit(ErrorLog->ErrorGrid));

    // Row 1 is the older experiment because the list runs from the newest; the click switches the
    // error list from 6 to 5.
    ErrorLog->ExperimentGridCellClick(ErrorLog->SubExpQuery->index(1, 0));
    EXPECT_EQ(ErrorLog->SelectedExperiment, 5);
    EXPECT_EQ(ErrorLog->Lines(), QStringList({"2026-01-02 03:04:05:   of five"}));
    // Escape closes it, as it closes the program's other windows.
    ErrorLog->activateWindow();
    // The key press below is meant for an active window, so the test waits for the activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(ErrorLog));
    // Sent to the text field and not to the window, to show that the editor does not swallow
    // Escape.
    QTest::keyClick(ErrorLog->RichEdit1, Qt::Key_Escape);
    EXPECT_FALSE(ErrorLog->isVisible());
    // Closing also empties the experiment query; it does not keep its two rows while hidden.
    EXPECT_EQ(ErrorLog->SubExpQuery->rowCount(), 0);
}
