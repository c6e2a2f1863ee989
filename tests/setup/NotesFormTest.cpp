/*
 * Uses the note dialog three times, once with no type, once with a picked type and once cancelled,
 * and reads the notes table only at the end, so its rows show which uses stored something.
 */
#include "SetupFixture.h"
#include "setup/NotesForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using NotesFormTest = SetupTest;

TEST_F(NotesFormTest, ANoteIsStoredWithThePickedTypeOrType0)
{
    {
        TNotesForm f;
        f.ExperimentNumber = 17;
        EXPECT_GT(f.CBNoteType->count(), 7);
        // The type list is left untouched here, which has to give type 0.
        QTest::keyClicks(f.NoteEdit, "no type");
        QTest::mouseClick(f.OKBtn, Qt::LeftButton);
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    {
        TNotesForm f;
        f.ExperimentNumber = 17;
        const int index = f.CBNoteType->findText("Operator note");
        ASSERT_GE(index, 0);
        f.CBNoteType->setCurrentIndex(index);
        // Choosing an entry from code sends no activated signal as a user's pick does, so the
        // handler is called by hand.
        f.CBNoteTypeClick(index);
        f.NoteEdit->setText("picked");
        f.OKBtnClick();
    }
    {
        TNotesForm f;
        f.NoteEdit->setText("cancelled");
        QTest::mouseClick(f.CancelBtn, Qt::LeftButton);
    }
    QSqlQuery q(Db->Mdb());
    q.exec("SELECT ExperimentNumber, NoteType, Note, TimeStamp FROM ExperimentNotes ORDER BY NotesID");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 17);
    EXPECT_EQ(q.value(1).toInt(), 0);
    EXPECT_EQ(q.value(2).toString(), "no type");
    EXPECT_EQ(q.value(3).toString(), "2026-01-02 03:04:05");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toInt(), 4);
    EXPECT_EQ(q.value(2).toString(), "picked");
    // A third row would mean that the cancelled dialog had stored its text.
    EXPECT_FALSE(q.next());
}
