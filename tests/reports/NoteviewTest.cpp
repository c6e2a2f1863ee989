// The note and run-log viewers: their line formats, every note of the
// selection (identical ones and long ones too), the sort toggle shared by a
// window class, accumulation, find and replace, and Exit.
#include "core/MachineDbFixture.h"

#include "core/Prompt.h"
#include "reports/Noteviewfrm.h"
#include "run/MenuWindows.h"
#include "setup/Experiment.h"

#include <QAction>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTextEdit>
#include <QTextList>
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
    const QStringList twelve = {"2024-01-02 10:00:05   Program:   Run started.", "2024-01-02 10:05:00   Cell 1:   Bubble",
                                "2024-01-02 10:05:00   Cell 1:   Bubble"};
    EXPECT_EQ(view.Lines(), twelve);
    EXPECT_EQ(view.NoteQuery->rowCount(), 3);
    ASSERT_NE(view.RichEdit1->document()->begin().textList(), nullptr);
    EXPECT_EQ(view.RichEdit1->document()->begin().textList()->format().style(), QTextListFormat::ListDisc);

    // With accumulation, "All experiments" goes below; the long note is whole.
    view.AccumulateClick();
    EXPECT_TRUE(view.AccumulateItem->isChecked());
    view.ShowAllClick();
    ASSERT_EQ(view.Lines().size(), 7);
    EXPECT_EQ(view.Lines().mid(0, 3), twelve);
    EXPECT_EQ(view.Lines()[6], "2024-01-01 09:00:00   Program:   " + LongNote);

    // Without it an experiment with no notes empties the pane.
    view.AccumulateClick();
    view.SetExperimentNumber(99);
    view.ShowCurrentClick();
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
    EXPECT_EQ(view.Lines(), (QStringList{"2024-01-03 08:00:02   Program:   Program started.",
                                         "2024-01-03 08:00:09   Cell 1:   Channel A: Dye"}));
}

TEST_F(NoteViewTest, RunLogLinesAndTheSortToggleOfTheClass)
{
    TExperiment current;
    current.ExperimentNumber = 12;
    Experiment = &current;
    {
        TRunLogFrm view;
        view.ShowCurrentClick();
        EXPECT_EQ(view.Lines(), QStringList({"2024-01-02 11:00:00   2:   Scan done", "2024-01-02 10:00:00   1:   Step started"}));
        view.DBGrid1TitleClick(0); // Step, ascending
        EXPECT_EQ(view.Lines().first(), "2024-01-02 10:00:00   1:   Step started");
        view.DBGrid1TitleClick(0); // descending
        EXPECT_EQ(view.Lines().first(), "2024-01-02 11:00:00   2:   Scan done");
        view.DBGrid1TitleClick(2); // another column: ascending again (Event)
        EXPECT_EQ(view.Lines().first(), "2024-01-02 11:00:00   2:   Scan done");
        EXPECT_EQ(view.NoteQuery->headerData(2, Qt::Horizontal).toString(), "Event");
    }
    {
        TRunLogFrm next; // goes on from the class's toggle: descending
        next.ShowCurrentClick();
        next.DBGrid1TitleClick(1);
        EXPECT_EQ(next.Lines().first(), "2024-01-02 11:00:00   2:   Scan done");
        EXPECT_FALSE(TRunLogFrm::Descending);
    }
    // The notes viewer's toggle is its own.
    TNoteView notes;
    notes.SetExperimentNumber(12);
    notes.ShowCurrentClick();
    notes.DBGrid1TitleClick(1);
    EXPECT_EQ(notes.Lines().first(), "2024-01-02 10:05:00   Cell 1:   Bubble");
    Experiment = nullptr;
}

TEST_F(NoteViewTest, FindFromTheSelectionAndReplaceTheFirst)
{
    TNoteView view;
    view.SetExperimentNumber(12);
    view.ShowCurrentClick();
    ASSERT_TRUE(view.FindNext("Bubble"));
    const int first = view.RichEdit1->textCursor().selectionStart();
    ASSERT_TRUE(view.FindNext("Bubble"));
    EXPECT_GT(view.RichEdit1->textCursor().selectionStart(), first);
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
