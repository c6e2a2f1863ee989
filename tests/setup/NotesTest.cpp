/*
 * Checks how the note buffer numbers, times, holds and stores notes. A note gets its time from the
 * virtual clock when it is added, waits in memory, and reaches the table through WriteDB or, once
 * the write period has passed, through CheckWrite. The tests move the clock by hand and compare
 * the table's rows with the number of notes still pending.
 */
#include "SetupFixture.h"
#include "setup/Experiment.h"

namespace {

class NotesTest : public SetupTest
{
protected:
    // Gives experiment number, type, text and time per note, in NotesID order, so the list also
    // shows the order of writing.
    QList<QVariantList> Rows()
    {
        QSqlQuery q(Db->Mdb());
        q.exec("SELECT ExperimentNumber, NoteType, Note, TimeStamp FROM ExperimentNotes ORDER BY NotesID");
        QList<QVariantList> r;
        while (q.next())
            r << QVariantList{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toString()};
        return r;
    }
};

} // namespace

TEST_F(NotesTest, TheCatalogueNumbersCellAndSampleNotesFromTheCellIndex)
{
    // The type is a base plus the cell index: 8 + 7 = 15 for the last cell note and 30 + 7 = 37
    // for the last sample note.
    EXPECT_EQ(TNotes::CellNoteType(0), 8);
    EXPECT_EQ(TNotes::CellNoteType(7), 15);
    EXPECT_EQ(TNotes::SampleNoteType(0), 30);
    EXPECT_EQ(TNotes::SampleNoteType(7), 37);
}

TEST_F(NotesTest, BufferedNotesAreWrittenInOrderWithTheirTypesAndTimes)
{
    Notes->AddNote("User login: Admin. Access level: 3", TNotes::LoginNote);
    // Two seconds pass between the notes, so the stored times show when each was added: 03:04:05
    // for the first and 03:04:07 for the others. Times taken at the write would all be the same.
    Clock.Clock.Advance(2000);
    Notes->AddNote("Using method: Run A", TNotes::MethodNote);
    Notes->AddNote("Channel A: free text", TNotes::CellNoteType(2));
    EXPECT_TRUE(Rows().isEmpty()); // nothing reaches the table before a write
    EXPECT_EQ(Notes->PendingCount(), 3);
    EXPECT_TRUE(Notes->WriteDB());
    EXPECT_EQ(Notes->PendingCount(), 0);
    EXPECT_EQ(Rows(), (QList<QVariantList>{
                          {0, 1, "User login: Admin. Access level: 3", "2026-01-02 03:04:05"},
                          {0, 3, "Using method: Run A", "2026-01-02 03:04:07"},
                          {0, 10, "Channel A: free text", "2026-01-02 03:04:07"},
                      }));
}

TEST_F(NotesTest, WrittenNotesReachTheMainFileNotOnlyItsJournal)
{
    // A copy of MachineDB.sqlite alone, taken during a session, holds them.
    const QString count = "SELECT COUNT(*) FROM ExperimentNotes";
    Notes->AddNote("first", TNotes::GeneralNote);
    Notes->AddNote("second", TNotes::GeneralNote);
    ASSERT_TRUE(Notes->WriteDB());
    EXPECT_EQ(MainFileValue(Db->DatabaseFile(), count).toInt(), 2);
    // A further write is checked as well, since it too has to reach the main file and not only the
    // first one of a session.
    Notes->AddNote("third", TNotes::GeneralNote);
    ASSERT_TRUE(Notes->WriteDB());
    EXPECT_EQ(MainFileValue(Db->DatabaseFile(), count).toInt(), 3);
}

TEST_F(NotesTest, CheckWriteWaitsTheWritePeriodFromTheLastWrite)
{
    // The write period is in seconds and the clock advances in milliseconds, hence the factor of
    // 1000.
    const uint64_t period = uint64_t(TNotes::WritePeriod * 1000);
    ASSERT_LE(period, 10000u); // a crash loses a few seconds of notes at most
    Notes->AddNote("first", TNotes::GeneralNote);
    // One second short of the period the note must still wait; the second added below completes
    // it.
    Clock.Clock.Advance(period - 1000);
    Notes->CheckWrite();
    EXPECT_TRUE(Rows().isEmpty());
    Clock.Clock.Advance(1000);
    Notes->CheckWrite();
    EXPECT_EQ(Rows().size(), 1);

    // An empty write touches no table but restarts the period.
    Clock.Clock.Advance(period / 2);
    // Half a period has gone since the last write. Were the period 10 s, the next check would come
    // 5 + 9 = 14 s after the first write but only 9 s after this empty one, so "second" stays
    // pending only if this call restarted the period.
    EXPECT_TRUE(Notes->WriteDB());
    Notes->AddNote("second", TNotes::GeneralNote);
    Clock.Clock.Advance(period - 1000);
    Notes->CheckWrite();
    EXPECT_EQ(Rows().size(), 1);
    Clock.Clock.Advance(1000);
    Notes->CheckWrite();
    EXPECT_EQ(Rows().size(), 2);
}

TEST_F(NotesTest, CheckWriteStillWritesAfterTheTickCountWraps)
{
    const uint64_t period = uint64_t(TNotes::WritePeriod * 1000);
    // A 32-bit count of milliseconds comes round after 2^32. The jump stops half a period short of
    // that and the later advance goes beyond it, so the wait for the next write spans the wrap.
    Clock.Clock.Advance((uint64_t(1) << 32) - period / 2);
    // Restarts the period at this point. Without it the long jump alone would have used up the
    // wait, and the wrap would not be tested.
    Notes->WriteDB();
    Notes->AddNote("late", TNotes::GeneralNote);
    Clock.Clock.Advance(period + 1000);
    Notes->CheckWrite();
    EXPECT_EQ(Rows().size(), 1);
}

TEST_F(NotesTest, NotesAreFiledUnderTheExperimentCurrentWhenWritten)
{
    TExperiment e;
    Experiment = &e;
    e.ExperimentNumber = 12;
    Notes->AddNote("Method done. ", TNotes::GeneralNote);
    e.ExperimentNumber = 13;
    Notes->WriteDB();
    // The global points to a local object, so it is cleared before the assertion below, which can
    // leave the test early.
    Experiment = nullptr;
    ASSERT_EQ(Rows().size(), 1);
    EXPECT_EQ(Rows()[0][0].toInt(), 13);
}

TEST_F(NotesTest, AFailedWriteStoresNoneAndKeepsTheBuffer)
{
    // Only the second note is refused. The first is accepted on its own, so an empty table
    // afterwards shows that the whole write was taken back.
    RefuseInserts("ExperimentNotes", "NEW.Note = 'bad'");
    Notes->AddNote("good", TNotes::GeneralNote);
    Notes->AddNote("bad", TNotes::GeneralNote);
    EXPECT_FALSE(Notes->WriteDB());
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(Notes->PendingCount(), 2);
    EXPECT_EQ(Log.Matching("The machine database can't be written (refused").size(), 1);
    // The cause is gone from here on, yet the next write still fails because the retry period has
    // not passed.
    Exec("DROP TRIGGER refuse_ExperimentNotes");
    // Tried again only once the retry period has passed, and told once.
    EXPECT_FALSE(Notes->WriteDB());
    Clock.Clock.Advance(uint64_t(TXLMTables::WriteRetryPeriod * 1000) + 1);
    EXPECT_TRUE(Notes->WriteDB());
    EXPECT_EQ(Rows().size(), 2); // once each, not twice
    // Two writes failed, but the error is logged once; the recovery gets one entry of its own.
    EXPECT_EQ(Log.Matching("The machine database can't be written").size(), 1);
    EXPECT_EQ(Log.Matching("The machine database is written again since ").size(), 1);
}

TEST_F(NotesTest, DeletingAnExperimentsNotesLeavesTheOthers)
{
    // Experiment 4 has notes of two types, and both must go: the number alone decides what is
    // deleted.
    Exec("INSERT INTO ExperimentNotes (ExperimentNumber, NoteType, Note) VALUES (4, 7, 'a'), (5, 7, 'b'), (4, 30, 'c')");
    EXPECT_TRUE(Notes->DeleteExperimentNotes(4));
    ASSERT_EQ(Rows().size(), 1);
    EXPECT_EQ(Rows()[0][0].toInt(), 5);
}
