/*
 * Exercises Samples and Sample against a machine database: components are added in memory, stored
 * as text rows of ExperimentNotes and parsed back into samples. The fixture publishes an
 * experiment numbered 21 and a rotor set-up through globals, and a Samples list is built from
 * both, so a test shapes the rotor with Holes before it constructs the list. Later tests change
 * the rotor or the experiment number under a living list and check when FollowSetup rebuilds it
 * and what it reloads. Testing mode comes from the global Options, which points to a local object
 * and is cleared before that object goes.
 */
#include "SetupFixture.h"
#include "core/Options.h"
#include "setup/Celldata.h"
#include "setup/Experiment.h"
#include "setup/Samples.h"

#include <QRegularExpression>

namespace {

class SamplesTest : public SetupTest
{
protected:
    void SetUp() override
    {
        // The base makes the rotor first. The record is then published through the global
        // Experiment, and its number 21 is the one the notes below are stored and looked up under.
        SetupTest::SetUp();
        Record = std::make_unique<TExperiment>();
        Record->ExperimentNumber = 21;
        Experiment = Record.get();
    }
    void TearDown() override
    {
        // The global is cleared before its record is freed, so it never points to a deleted
        // experiment.
        Experiment = nullptr;
        Record.reset();
        SetupTest::TearDown();
    }
    // A rotor with the given channel counts per hole; the cell in one hole may be the calibration cell.
    void Holes(QList<int> channels, int calibrationHole = -1)
    {
        // The holes are sized first so that GetCell(h) has a cell for every h. A count of 0 leaves
        // the hole without samples, and the default of -1 matches no hole, so HasCalibrationCell
        // becomes false.
        Rotor->SetNumberOfHoles(int(channels.size()));
        for (int h = 0; h < channels.size(); ++h) {
            Rotor->GetCell(h)->SetNumberOfChannels(channels[h]);
            Rotor->GetCell(h)->CellName = h == calibrationHole ? "Calibration" : "Standard";
        }
        Rotor->HasCalibrationCell = calibrationHole >= 0;
    }
    // Selects by note type alone, so rows of other experiments are returned too. The order by
    // NotesID lets a test rely on the order of insertion.
    QStringList StoredNotes(int type)
    {
        QSqlQuery q(Db->Mdb());
        q.prepare("SELECT Note FROM ExperimentNotes WHERE NoteType = ? ORDER BY NotesID");
        q.addBindValue(type);
        q.exec();
        QStringList r;
        while (q.next())
            r << q.value(0).toString();
        return r;
    }
    std::unique_ptr<TExperiment> Record;
};

} // namespace

TEST_F(SamplesTest, NoteTextCarriesEveryValue)
{
    Sample s(nullptr, 0, 1);
    s.AddComponent("20", "mM", "0", "Tris");
    s.AddComponent("5", "uM", "3", "Dye");
    // The relative intensity is concentration times multiplier: 20 x 0 gives 0, and 5 x 3 gives 15
    // in the next note. The pH stands in the first component's text and not in the second's.
    EXPECT_EQ(s.NoteText(0), "Channel B: 20 mM Tris pH 7.4 [C] -> signal multiplier 0 relative intensity: 0");
    EXPECT_EQ(s.NoteText(1), "Channel B: 5 uM Dye [C] -> signal multiplier 3 relative intensity: 15");
    // Index 2 is past the two components: texts come back as one blank and the signal as 0.
    EXPECT_EQ(s.NoteText(2), " ");
    EXPECT_EQ(s.GetUnits(2), " ");
    EXPECT_EQ(s.GetSignal(2), 0.0);
}

TEST_F(SamplesTest, NonNumericTextsCountAsFixedValues)
{
    Sample s(nullptr, 0, 0);
    s.AddComponent("1", "mM", "2", "a");
    s.AddComponent("lots", "mM", "2", "b");  // 100 / 2
    s.AddComponent("0.1", "mM", "?", "c");   // factor 100
    EXPECT_DOUBLE_EQ(s.GetSignal(1), 100.0);
    // The concentration passes through single precision, so 0.1 becomes about 0.1000000015. A
    // plain 10.0 would lie outside the few units in the last place that EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(s.GetSignal(2), double(0.1f) * 100.0);
    EXPECT_DOUBLE_EQ(s.TotalSignal(), 2.0 + 100.0 + double(0.1f) * 100.0);
}

TEST_F(SamplesTest, StoredSamplesReadBackEqualAlsoWithBlanksInUnits)
{
    Sample s(nullptr, 2, 0);
    s.pH = 6.25;
    s.AddComponent("20", "% by volume", "0", "Glycerol stock");
    s.AddComponent("150", "mM", "0", "NaCl");
    s.AddComponent("3", "Activity units", "12.5", "Enzyme X");
    // This name looks like the pH entry of a note, and the units above contain the blanks that
    // also separate the parts of the text. Reading must still give pH 6.25 and the whole name.
    s.AddComponent("1", "% mass by volume", "2", "pH 8 buffer");
    s.WriteNotes();
    // The note type is 30 plus the cell index, here 30 + 2, with one row per component.
    EXPECT_EQ(StoredNotes(32).size(), 4);

    Sample r(nullptr, 2, 0);
    ASSERT_TRUE(r.ReadDB(21));
    ASSERT_EQ(r.ComponentCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.GetConcentration(i), s.GetConcentration(i)) << i;
        EXPECT_EQ(r.GetUnits(i), s.GetUnits(i)) << i;
        EXPECT_EQ(r.GetComponentName(i), s.GetComponentName(i)) << i;
        EXPECT_EQ(r.GetFactor(i), s.GetFactor(i)) << i;
    }
    EXPECT_DOUBLE_EQ(r.pH, 6.25);

    // Rows written by hand with plain blanks read as they always did.
    Exec("INSERT INTO ExperimentNotes (ExperimentNumber, NoteType, Note) VALUES "
         "(21, 30, 'Channel B: 20 mM Tris pH 7.4 [C] -> signal multiplier 0 relative intensity: 0')");
    // Type 30 selects cell 0 and the text's "Channel B" selects channel 1.
    Sample b(nullptr, 0, 1);
    b.ReadDB(21);
    ASSERT_EQ(b.ComponentCount(), 1);
    EXPECT_EQ(b.GetConcentration(0), "20");
    EXPECT_EQ(b.GetUnits(0), "mM");
    EXPECT_EQ(b.GetComponentName(0), "Tris");
    EXPECT_EQ(b.GetFactor(0), "0");
    EXPECT_DOUBLE_EQ(b.pH, 7.4);
}

TEST_F(SamplesTest, DeleteNotesRemovesOnlyThatChannelsRows)
{
    Sample a(nullptr, 1, 0);
    a.AddComponent("1", "mM", "1", "x");
    Sample b(nullptr, 1, 1);
    b.AddComponent("2", "mM", "1", "y");
    a.WriteNotes();
    b.WriteNotes();
    // Each foreign row differs from a's rows in one respect: the first has another note type, the
    // second another experiment. Sample b differs only in the channel letter, so a deletion has to
    // match all three.
    Exec("INSERT INTO ExperimentNotes (ExperimentNumber, NoteType, Note) VALUES (21, 9, 'Channel A note'), (22, 31, 'Channel A: other')");
    a.DeleteNotes();
    EXPECT_EQ(a.ComponentCount(), 0);
    EXPECT_EQ(StoredNotes(31), (QStringList{b.NoteText(0), "Channel A: other"}));
    EXPECT_EQ(StoredNotes(9).size(), 1);
}

TEST_F(SamplesTest, BuildMakesOneSamplePerChannelInRotorOrder)
{
    // Five samples result: indexes 0 and 1 for hole 0, and 2 to 4 for hole 2. Hole 1 has no
    // channels, so Find gives null there.
    Holes({2, 0, 3});
    Samples all;
    ASSERT_EQ(all.Count(), 5);
    EXPECT_EQ(all.List[2]->CellIndex, 2);
    EXPECT_EQ(all.List[2]->ChannelIndex, 0);
    EXPECT_EQ(all.Find(2, 2), all.List[4]);
    EXPECT_EQ(all.Find(1, 0), nullptr);
    EXPECT_EQ(all.List[0]->ComponentCount(), 0);
}

// Another set-up with as many channels in other holes: the samples follow it,
// and what was stored for a channel comes back with it.
TEST_F(SamplesTest, SamplesFollowTheSetupAndKeepWhatWasStored)
{
    Holes({2, 0});
    Samples all;
    Sample *a = all.Find(0, 0);
    ASSERT_NE(a, nullptr);
    // The pH is stored with the first component's note, so it is set before WriteNote(0).
    a->pH = 7.2;
    a->AddComponent("2", "mM", "0", "BSA-A488");
    a->WriteNote(0);
    EXPECT_FALSE(all.FollowSetup()); // the same set-up: nothing is built again
    EXPECT_EQ(all.Find(0, 0), a);

    // Both set-ups have two channels in all, so comparing totals would miss the change. After the
    // rebuild samples are looked up again with Find, as the earlier pointer belongs to the old
    // set-up.
    Holes({0, 2});
    EXPECT_FALSE(all.MatchesSetup());
    EXPECT_TRUE(all.FollowSetup());
    EXPECT_EQ(all.Find(0, 0), nullptr);
    ASSERT_NE(all.Find(1, 0), nullptr);
    EXPECT_EQ(all.Find(1, 0)->ComponentCount(), 0);

    Holes({2, 0});
    EXPECT_TRUE(all.FollowSetup());
    const Sample *back = all.Find(0, 0);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->ComponentCount(), 1);
    EXPECT_EQ(back->GetComponentName(0), "BSA-A488");
    EXPECT_DOUBLE_EQ(back->pH, 7.2);
    all.Build(); // built again: the same, and nothing written twice
    EXPECT_EQ(all.Find(0, 0)->GetComponentName(0), "BSA-A488");
    EXPECT_EQ(StoredNotes(30).size(), 1);
}

TEST_F(SamplesTest, TestingModeSamplesAreStoredOnceHoweverOftenBuilt)
{
    TOptions options;
    options.Testing = true;
    // The constructor already builds the samples, so testing mode has to be on before the list is
    // made.
    Options = &options;
    Holes({2});
    Samples all;
    all.Build();
    Options = nullptr;
    const Sample *b = all.Find(0, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(b->pH, 8.0);
    EXPECT_EQ(b->GetConcentration(2), "500");
    EXPECT_EQ(b->GetComponentName(2), "Dye");
    // Two channels with three components each give 6 rows, so index 3 is the first row of channel
    // B.
    EXPECT_EQ(StoredNotes(30).size(), 6);
    EXPECT_EQ(StoredNotes(30)[3], "Channel B: 20 mM Tris pH 8 [C] -> signal multiplier 0 relative intensity: 0");
}

TEST_F(SamplesTest, CalibrationCellGetsADilutionSeries)
{
    TOptions options;
    options.Testing = true;
    Options = &options;
    Holes({2, 4}, 1);
    Samples all;
    Options = nullptr;
    // The series starts at 100 in channel 1 and halves with each further channel: 100, 50, 25.
    all.SetCalibrationSeries();
    EXPECT_EQ(all.Find(1, 0)->GetConcentration(2), "500"); // channel 0 is not part of the series
    EXPECT_EQ(all.Find(1, 1)->GetConcentration(2), "100");
    EXPECT_EQ(all.Find(1, 2)->GetConcentration(2), "50");
    EXPECT_EQ(all.Find(1, 3)->GetConcentration(2), "25");
    EXPECT_EQ(all.Find(0, 1)->GetConcentration(2), "500"); // other cells keep theirs
    // The notes the test components wrote show the same series, once.
    QStringList dyes = StoredNotes(31).filter(" nM Dye ");
    // Keeps the first three words, as in "Channel B: 100", so only channel and concentration are
    // compared.
    for (QString &d : dyes)
        d = d.section(' ', 0, 2);
    EXPECT_EQ(dyes, (QStringList{"Channel A: 500", "Channel B: 100", "Channel C: 50", "Channel D: 25"}));
    all.SetCalibrationSeries(); // again: nothing changes
    EXPECT_EQ(StoredNotes(31).filter(" nM Dye ").size(), 4);
}

// The samples are the current experiment's: another record made current
// gets its own, and a record made for the next run on the same set-up takes
// the samples in its cells on, stored for it once.
TEST_F(SamplesTest, SamplesFollowTheExperimentAndGoOnToTheNextRecord)
{
    Holes({1});
    Samples all;
    Sample *a = all.Find(0, 0);
    a->AddComponent("2", "mM", "0", "BSA-A488");
    a->WriteNote(0);

    Record->ExperimentNumber = 22; // another record, nothing stored for it
    EXPECT_FALSE(all.MatchesSetup());
    EXPECT_TRUE(all.FollowSetup());
    EXPECT_EQ(all.Find(0, 0)->ComponentCount(), 0);
    Record->ExperimentNumber = 21;
    EXPECT_TRUE(all.FollowSetup());
    ASSERT_EQ(all.Find(0, 0)->ComponentCount(), 1);

    Record->ExperimentNumber = 23; // the next run's new record
    // Carrying stores the samples under 23 and ties the list to that number, so FollowSetup then
    // has nothing to do. Without it the list would be rebuilt from 23's empty notes, as happened
    // with 22. The rows under 21 stay.
    all.CarryToCurrentExperiment();
    all.CarryToCurrentExperiment();
    EXPECT_FALSE(all.FollowSetup());
    EXPECT_EQ(all.Find(0, 0)->GetComponentName(0), "BSA-A488");
    QSqlQuery q(Db->Mdb());
    ASSERT_TRUE(q.exec("SELECT ExperimentNumber FROM ExperimentNotes WHERE NoteType = 30 ORDER BY NotesID"));
    QList<int> under;
    while (q.next())
        under << q.value(0).toInt();
    EXPECT_EQ(under, (QList<int>{21, 23}));
}

// The series goes only where testing mode's own components are: a channel
// whose dye an operator set keeps it, stored as set.
TEST_F(SamplesTest, TheSeriesLeavesWhatAnOperatorEntered)
{
    TOptions options;
    options.Testing = true;
    Options = &options;
    Holes({4}, 0);
    Samples all;
    Options = nullptr;
    // Changing the concentration also updates the stored note, as the row with 90 below shows
    // without a WriteNote call.
    all.Find(0, 1)->ChangeConcentration(2, "90");
    all.Find(0, 2)->AddComponent("1", "mM", "0", "EDTA");
    // Testing mode's three components take indexes 0 to 2, so the added one is number 3. Its
    // presence alone keeps the channel's dye at 333 instead of 50.
    all.Find(0, 2)->WriteNote(3);
    all.SetCalibrationSeries();
    EXPECT_EQ(all.Find(0, 1)->GetConcentration(2), "90");
    EXPECT_EQ(all.Find(0, 2)->GetConcentration(2), "333");
    EXPECT_EQ(all.Find(0, 3)->GetConcentration(2), "25");
    EXPECT_EQ(StoredNotes(30).filter(QRegularExpression("^Channel B: \\d+ nM Dye ")).size(), 1);
    EXPECT_EQ(StoredNotes(30).filter("Channel B: 90 nM Dye ").size(), 1);
}
