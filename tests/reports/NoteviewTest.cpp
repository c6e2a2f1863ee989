// The note and run-log viewers: their line formats, every note of the
// selection (identical ones and long ones too), the sort toggle shared by a
// window class, accumulation, find and replace, and Exit.
#include "core/MachineDbFixture.h"

#include "core/ErrorLog.h"
#include "core/FindReplaceDialog.h"
#include "core/Prompt.h"
#include "reports/ListingPane.h"
#include "reports/LogListing.h"
#include "reports/LogRows.h"
#include "reports/Noteviewfrm.h"
#include "run/MenuWindows.h"
#include "setup/Experiment.h"

#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTimer>
#include <algorithm>
#include <memory>

class NoteViewTest : public MachineDbTest
{
protected:
    void SetUp() override
    {
        MachineDbTest::SetUp();
        TNoteView::Descending = false;
        TRunLogFrm::Descending = false;
        Exec("INSERT INTO NoteType (NoteTypeID, NoteType) VALUES (901, 'Program'), (902, 'Cell 1')");
        Exec("INSERT INTO LogNoteTypes (NoteTypeIndex, Note) VALUES (901, 'Scan done'), (902, 'Step started')");
        Exec("INSERT INTO ExperimentNotes (ExperimentNumber, NoteType, Note, TimeStamp) VALUES "
             "(12, 901, 'Run started.', '2024-01-02 10:00:05'), (12, 902, 'Bubble', '2024-01-02 10:05:00'), "
             "(12, 902, 'Bubble', '2024-01-02 10:05:00'), (13, 901, ?, '2024-01-01 09:00:00')",
             {LongNote});
        Exec("INSERT INTO RunLog (ExperimentNumber, StepNumber, TimeStamp, NotesType) VALUES "
             "(12, 2, '2024-01-02 11:00:00', 901), (12, 1, '2024-01-02 10:00:00', 902), (13, 1, '2024-01-01 09:00:00', 902)");
    }
    void TearDown() override
    {
        TNoteView::Descending = false;
        TRunLogFrm::Descending = false;
        MachineDbTest::TearDown();
    }
    const QString LongNote = QString(230, 'x') + "END";
};

TEST_F(NoteViewTest, NotesOfOneExperimentThenAll)
{
    TNoteView view;
    view.SetExperimentNumber(12);
    view.ShowCurrentClick();
    view.WaitForListing();
    const QStringList twelve = {"2024-01-02 10:00:05   Program:   Run started.", "2024-01-02 10:05:00   Cell 1:   Bubble",
                                "2024-01-02 10:05:00   Cell 1:   Bubble"};
    EXPECT_EQ(view.Lines(), twelve);
    EXPECT_EQ(view.NoteQuery->rowCount(), 3);
    EXPECT_EQ(view.NoteQuery->Field(2, 1), "Bubble");
    // Saved and printed, every line is a bulleted paragraph.
    const std::unique_ptr<QTextDocument> bulleted = view.RichEdit1->BulletedDocument();
    ASSERT_NE(bulleted->begin().textList(), nullptr);
    EXPECT_EQ(bulleted->begin().textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(bulleted->begin().textList()->count(), 3);

    // With accumulation, "All experiments" goes below; the long note is whole.
    view.AccumulateClick();
    EXPECT_TRUE(view.AccumulateItem->isChecked());
    view.ShowAllClick();
    view.WaitForListing();
    ASSERT_EQ(view.Lines().size(), 7);
    EXPECT_EQ(view.Lines().mid(0, 3), twelve);
    EXPECT_EQ(view.Lines()[6], "2024-01-01 09:00:00   Program:   " + LongNote);

    // Without it an experiment with no notes empties the pane.
    view.AccumulateClick();
    view.SetExperimentNumber(99);
    view.ShowCurrentClick();
    view.WaitForListing();
    EXPECT_TRUE(view.Lines().isEmpty());
}

// The start-up's "Program started" is buffered and reaches the table after
// the notes of the samples, which are written at once.
TEST_F(NoteViewTest, NotesInTimeOrderWhateverOrderTheyWereStoredIn)
{
    Exec("INSERT INTO ExperimentNotes (ExperimentNumber, NoteType, Note, TimeStamp) VALUES "
         "(14, 902, 'Channel A: Dye', '2024-01-03 08:00:09'), (14, 901, 'Program started.', '2024-01-03 08:00:02')");
    TNoteView view;
    view.SetExperimentNumber(14);
    view.ShowCurrentClick();
    view.WaitForListing();
    EXPECT_EQ(view.Lines(), (QStringList{"2024-01-03 08:00:02   Program:   Program started.",
                                         "2024-01-03 08:00:09   Cell 1:   Channel A: Dye"}));
}

// A note saved without a type (type 0) or of a type the table does not name
// is listed too, under its number.
TEST_F(NoteViewTest, NotesOfATypeWithoutANameAreListed)
{
    Exec("INSERT INTO ExperimentNotes (ExperimentNumber, NoteType, Note, TimeStamp) VALUES "
         "(15, 0, 'Buffer changed', '2024-01-04 08:00:00'), (15, 901, 'Run started.', '2024-01-04 08:00:01'), "
         "(15, 77, 'Cell 70 note', '2024-01-04 08:00:02')");
    TNoteView view;
    view.SetExperimentNumber(15);
    view.ShowCurrentClick();
    view.WaitForListing();
    EXPECT_EQ(view.Lines(), (QStringList{"2024-01-04 08:00:00   Note type 0:   Buffer changed",
                                         "2024-01-04 08:00:01   Program:   Run started.",
                                         "2024-01-04 08:00:02   Note type 77:   Cell 70 note"}));
    view.DBGrid1TitleClick(2); // sorted by the type's name
    view.WaitForListing();
    EXPECT_EQ(view.Lines().size(), 3);
}

TEST_F(NoteViewTest, RunLogLinesAndTheSortToggleOfTheClass)
{
    TExperiment current;
    current.ExperimentNumber = 12;
    Experiment = &current;
    {
        TRunLogFrm view;
        view.ShowCurrentClick();
        view.WaitForListing();
        EXPECT_EQ(view.Lines(), QStringList({"2024-01-02 11:00:00   2:   Scan done", "2024-01-02 10:00:00   1:   Step started"}));
        view.DBGrid1TitleClick(0); // Step, ascending
        view.WaitForListing();
        EXPECT_EQ(view.Lines().first(), "2024-01-02 10:00:00   1:   Step started");
        view.DBGrid1TitleClick(0); // descending
        view.WaitForListing();
        EXPECT_EQ(view.Lines().first(), "2024-01-02 11:00:00   2:   Scan done");
        view.DBGrid1TitleClick(2); // another column: ascending again (Event)
        view.WaitForListing();
        EXPECT_EQ(view.Lines().first(), "2024-01-02 11:00:00   2:   Scan done");
        EXPECT_EQ(view.NoteQuery->headerData(2, Qt::Horizontal).toString(), "Event");
    }
    {
        TRunLogFrm next; // goes on from the class's toggle: descending
        next.ShowCurrentClick();
        next.WaitForListing();
        next.DBGrid1TitleClick(1);
        next.WaitForListing();
        EXPECT_EQ(next.Lines().first(), "2024-01-02 11:00:00   2:   Scan done");
        EXPECT_FALSE(TRunLogFrm::Descending);
    }
    // The notes viewer's toggle is its own.
    TNoteView notes;
    notes.SetExperimentNumber(12);
    notes.ShowCurrentClick();
    notes.WaitForListing();
    notes.DBGrid1TitleClick(1);
    notes.WaitForListing();
    EXPECT_EQ(notes.Lines().first(), "2024-01-02 10:05:00   Cell 1:   Bubble");
    Experiment = nullptr;
}

TEST_F(NoteViewTest, FindFromTheSelectionAndReplaceTheFirst)
{
    TNoteView view;
    view.SetExperimentNumber(12);
    view.ShowCurrentClick();
    view.WaitForListing();
    ASSERT_TRUE(view.FindNext("Bubble"));
    const int first = view.RichEdit1->SelectionStart();
    ASSERT_TRUE(view.FindNext("Bubble"));
    EXPECT_GT(view.RichEdit1->SelectionStart(), first);
    EXPECT_FALSE(view.FindNext("Bubble")); // no further match: the selection stays
    EXPECT_FALSE(view.FindNext("bubble")); // case counts
    ASSERT_TRUE(view.ReplaceFirst("Bubble", "Dust"));
    EXPECT_EQ(view.Lines()[1], "2024-01-02 10:05:00   Cell 1:   Dust");
    EXPECT_EQ(view.Lines()[2], "2024-01-02 10:05:00   Cell 1:   Bubble");
}

TEST_F(NoteViewTest, OpenedFromTheMenuAndClosedByExit)
{
    RegisterAllMenuWindows();
    TExperiment current;
    current.ExperimentNumber = 12;
    Experiment = &current;
    TScriptedPromptScope prompt;
    QStringList seen;
    prompt.Prompt.OnExec = [&](QDialog *dialog) {
        auto *view = qobject_cast<TLogViewFrm *>(dialog);
        if (!view)
            return int(QDialog::Rejected);
        view->show();
        view->WaitForListing();
        seen << view->Lines().value(0);
        view->findChild<QAction *>("Exit1")->trigger();
        seen << (view->isVisible() ? "open" : "closed");
        return view->result();
    };
    for (const char *item : {"Notes1", "Runlog1"}) {
        TMenuOpen open = FindMenuWindow(item);
        ASSERT_TRUE(open) << item;
        EXPECT_EQ(open(nullptr), nullptr);
    }
    EXPECT_EQ(seen, QStringList({"2024-01-02 10:00:05   Program:   Run started.", "closed",
                                 "2024-01-02 11:00:00   2:   Scan done", "closed"}));
    Experiment = nullptr;
}

// "All experiments" over many notes: the click returns at once, the lines
// arrive a bounded number a turn, over several turns with the window
// answering between them, and every note arrives in order, in the pane and
// in the grid.
TEST_F(NoteViewTest, ManyNotesArriveWhileTheWindowAnswers)
{
    constexpr int PerTurn = TLogViewFrm::BlocksPerTurn * TLogListing::RowsPerChunk;
    constexpr int Many = 2 * PerTurn + TLogListing::RowsPerChunk / 2;
    Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
         "INSERT INTO ExperimentNotes (ExperimentNumber, NoteType, Note, TimeStamp) "
         "SELECT 20 + i / 100, 902, 'Scan ' || i, '2024-02-01 10:00:00' FROM n",
         {Many});
    TNoteView view;
    view.resize(900, 620);
    view.show();
    view.WaitForListing();
    // The rows listed, seen at every pass of the event loop.
    QList<int> seen;
    QTimer answers;
    answers.setInterval(0);
    QObject::connect(&answers, &QTimer::timeout, [&] { seen << view.NoteQuery->rowCount(); });
    view.ShowAllClick();
    // The click returns before the rows are in.
    EXPECT_LT(view.Lines().size(), Many) << "the click waited for the rows";
    seen << view.NoteQuery->rowCount();
    answers.start();
    view.WaitForListing();
    answers.stop();
    seen << view.NoteQuery->rowCount();
    int turns = 0, most = 0;
    for (int i = 1; i < seen.size(); ++i)
        if (seen[i] != seen[i - 1]) {
            ++turns;
            most = std::max(most, seen[i] - seen[i - 1]);
        }
    EXPECT_EQ(seen.first(), 0);
    EXPECT_EQ(seen.last(), Many + 4);
    EXPECT_LE(most, PerTurn) << "a turn took more rows than its share";
    EXPECT_GE(turns, 3) << "the rows came in fewer turns than their shares";
    const QStringList lines = view.Lines();
    ASSERT_EQ(lines.size(), Many + 4);
    EXPECT_EQ(lines[4], "2024-02-01 10:00:00   Cell 1:   Scan 1");
    EXPECT_EQ(lines.last(), QStringLiteral("2024-02-01 10:00:00   Cell 1:   Scan %1").arg(Many));
    EXPECT_EQ(view.NoteQuery->rowCount(), Many + 4);
    EXPECT_EQ(view.NoteQuery->Field(Many + 3, 1), QStringLiteral("Scan %1").arg(Many));

    // Found and replaced far down, whatever paragraph holds the line.
    ASSERT_TRUE(view.FindNext("Scan 4999"));
    EXPECT_EQ(view.RichEdit1->SelectedText(), "Scan 4999");
    ASSERT_TRUE(view.ReplaceFirst("Scan 4321", "Dust"));
    const QStringList replaced = view.Lines();
    ASSERT_EQ(replaced.size(), Many + 4);
    EXPECT_EQ(replaced[4324], "2024-02-01 10:00:00   Cell 1:   Dust");
    EXPECT_EQ(replaced[4325], "2024-02-01 10:00:00   Cell 1:   Scan 4322");
}

// A note wider than the grid widens its column: the column's title stays
// where the operator sees it, at the column's start.
TEST_F(NoteViewTest, AWideColumnsTitleStaysInView)
{
    TNoteView view;
    view.resize(900, 620);
    view.show();
    view.WaitForListing();
    view.ShowAllClick();
    view.WaitForListing();
    QHeaderView *header = view.DBGrid1->horizontalHeader();
    ASSERT_GT(header->sectionSize(1), header->width()) << "the long note should widen its column";
    const QImage image = header->grab().toImage();
    const int from = header->sectionViewportPosition(1) + 3;
    int ink = 0;
    for (int x = from; x < std::min(from + 60, image.width()); ++x)
        for (int y = 2; y < image.height() - 2; ++y)
            ink += qGray(image.pixel(x, y)) < 110;
    EXPECT_GT(ink, 10) << "no title at the start of the note column";
}

// The viewers and the error log share one find and replace dialog: shown at
// the pane's top right corner, its buttons search and replace in that pane.
TEST_F(NoteViewTest, FindAndReplaceThroughTheDialogOfEachPane)
{
    TScriptedPromptScope prompt;
    TNoteView notes;
    notes.SetExperimentNumber(12);
    notes.show();
    notes.WaitForListing();
    TErrorLog log;
    log.show(); // lists the stored errors: none
    log.RichEdit1->setPlainText("alpha Bubble\nBubble gamma");
    struct TCase
    {
        QWidget *Window;
        QWidget *Pane;
        std::function<QString()> Text;
        std::function<int()> SelectionStart;
    };
    const TCase cases[] = {
        {&notes, notes.RichEdit1, [&] { return notes.RichEdit1->toPlainText(); },
         [&] { return notes.RichEdit1->SelectionStart(); }},
        {&log, log.RichEdit1, [&] { return log.RichEdit1->toPlainText(); },
         [&] { return log.RichEdit1->textCursor().selectionStart(); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Window->objectName().toStdString());
        c.Window->findChild<QAction *>("Find1")->trigger();
        auto *dialog = c.Window->findChild<TFindReplaceDialog *>("FindDialog1");
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(prompt.Prompt.Shown.contains(dialog));
        EXPECT_EQ(dialog->windowTitle(), "Find");
        EXPECT_FALSE(dialog->ReplaceBtn->isVisibleTo(dialog));
        const QPoint corner = c.Pane->mapToGlobal(QPoint(c.Pane->width(), 0));
        EXPECT_EQ(dialog->x() + dialog->width(), corner.x());
        dialog->FindText->setText("Bubble");
        dialog->FindNextBtn->click();
        EXPECT_EQ(c.Text().mid(c.SelectionStart(), 6), "Bubble");
        const int first = c.SelectionStart();
        dialog->FindNextBtn->click();
        EXPECT_GT(c.SelectionStart(), first);

        c.Window->findChild<QAction *>("Replace1")->trigger();
        EXPECT_EQ(dialog->windowTitle(), "Replace");
        EXPECT_EQ(dialog->x() + dialog->width(), corner.x());
        dialog->ReplaceText->setText("Dust");
        dialog->ReplaceBtn->click();
        EXPECT_EQ(c.Text().count("Dust"), 1);
        EXPECT_LT(c.Text().indexOf("Dust"), c.Text().indexOf("Bubble"));
    }
}

// Saved as rich text, the pane's lines are bulleted paragraphs; opened again,
// the file gives the same lines back in the pane.
TEST_F(NoteViewTest, SavedAndOpenedAgainTheLinesAreTheSame)
{
    TScriptedPromptScope prompt;
    TNoteView view;
    view.SetExperimentNumber(12);
    view.ShowCurrentClick();
    view.WaitForListing();
    const QStringList lines = view.Lines();
    ASSERT_EQ(lines.size(), 3);
    QTemporaryDir dir;
    const QString file = dir.filePath("Notes.rtf");
    prompt.Prompt.FileAnswers = {file, file};
    view.Save1Click();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray rtf = saved.readAll();
    EXPECT_TRUE(rtf.contains("Run started.")) << rtf.left(400).constData();
    EXPECT_EQ(rtf.count("\\pnlvlblt"), 3); // a bullet to each line
    view.ClearList();
    EXPECT_TRUE(view.Lines().isEmpty());
    view.Open1Click();
    EXPECT_EQ(view.Lines(), lines);
    EXPECT_TRUE(prompt.Prompt.Messages.isEmpty());
}
