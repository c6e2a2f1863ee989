// What the records and the report of whole runs say, held against what the
// run did: a step resumed after a pause, a cell left out of the scan, a cell
// put in the calibration cell's hole, a second run at once, entered samples
// across a restart, and the operator's note.
#include "MethodRunFixture.h"

#include "acquisition/Opticalsystems.h"
#include "core/RtfReader.h"
#include "instrument/Adboard.h"
#include "reports/Exptreport.h"
#include "setup/NotesForm.h"
#include "setup/Rotordatafrm.h"
#include "setup/Samples.h"

#include <QLineEdit>
#include <QTextEdit>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// A method of a step of three scans and one of one scan.
class RunReport : public MethodRun
{
protected:
    void SetUp() override
    {
        OpenDatabase();
        AddSetupAndMethod({{3000, 10, 0, 3}, {3000, 0, 0, 1}});
        ScriptPrompt();
        RecordFrames();
    }

    // The paragraphs of a saved report as a reader of the file finds them.
    static QStringList ReportLines(const QString &file)
    {
        QTextDocument document;
        QString error;
        EXPECT_TRUE(TRtfReader::ReadFile(file, &document, &error)) << file.toStdString() << ": " << error.toStdString();
        QStringList lines;
        for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
            lines << b.text();
        return lines;
    }
    static QStringList Matching(const QStringList &lines, const char *pattern)
    {
        return lines.filter(QRegularExpression(QString::fromLatin1(pattern)));
    }

    bool RunToTheEnd(const std::function<void()> &each = {})
    {
        return Pump.RunUntil([this] { return Banner() == QLatin1String("** Protocol Complete **"); }, 2 * 3600 * 1000,
                             each);
    }
    static int Files(const QString &folder, const char *pattern)
    {
        return int(QDir(folder).entryList({QString::fromLatin1(pattern)}, QDir::Files).size());
    }
    // The stored sample rows of a hole's channel under an experiment.
    QStringList SampleRows(int experiment, int hole, char channel)
    {
        QStringList rows;
        QSqlQuery q(Db->Mdb());
        q.prepare("SELECT Note FROM ExperimentNotes WHERE ExperimentNumber = ? AND NoteType = ? AND Note LIKE ? "
                  "ORDER BY rowid");
        q.addBindValue(experiment);
        q.addBindValue(30 + hole);
        q.addBindValue(QStringLiteral("Channel %1:%").arg(QLatin1Char(channel)));
        q.exec();
        while (q.next())
            rows << q.value(0).toString();
        return rows;
    }
};

// A pause in the second scan of a step of three and a Resume ("Restart from
// the beginning of the current step"): the step takes its three scans anew
// after the one it took: the report, the step display and the run log say
// four, as the files do, and the method's start is told once.
TEST_F(RunReport, AResumedStepIsReportedAsItWasWritten)
{
    MakeRun();
    ASSERT_TRUE(StartUp());
    ConnectClient();
    const int experiment = Experiment->GetExperimentID();
    // Whenever the step display shows a scan, the scans it calls completed
    // are the files written.
    QString data;
    qsizetype seen = Display->Calls.size();
    int shown = 0, wrong = 0;
    const auto check = [&] {
        ReadClient();
        for (; seen < Display->Calls.size(); ++seen) {
            const QString &call = Display->Calls[seen];
            if (!call.startsWith(QLatin1String("ShowStepDisplay ")))
                continue;
            ++shown;
            if (call.section(QLatin1Char('|'), 5, 5) != QStringLiteral("Scans completed: %1").arg(Files(data, "A*.FI2")))
                ++wrong;
        }
    };
    Run->Commands().StartBtnClick();
    data = Experiment->GetDataPath();
    ASSERT_TRUE(Pump.RunUntil([] { return ProgramFluorescenceSystem()->bScanning && ProgramFluorescenceSystem()->ScanNumber == 2; },
                              3600 * 1000, check));
    Answers["StopOrPause"] = QMessageBox::Retry; // Pause
    Run->Commands().StopBtnClick();
    ASSERT_TRUE(Run->State.ExperimentPaused);
    Pump.RunFor(60000);
    Answers["Restart"] = QMessageBox::Yes; // Resume
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Run->State.IsActive());
    ASSERT_TRUE(RunToTheEnd(check));
    ReadClient();
    EXPECT_GT(shown, 0);
    EXPECT_EQ(wrong, 0);
    Notes->WriteDB();
    Services->Context.RunLog->WriteDB();

    // The scan taken before the pause is kept: step 1 wrote scans 1 to 4.
    EXPECT_EQ(QDir(data).entryList({"*.FI2"}, QDir::Files, QDir::Name),
              (QStringList{"A00001.FI2", "A00002.FI2", "A00003.FI2", "A00004.FI2", "A00005.FI2"}));

    const QStringList report = ReportLines(QDir(data).filePath("Report.rtf"));
    EXPECT_EQ(Matching(report, "^ Step 1 .* and 4 scans were acquired as rapidly as possible\\.$").size(), 1)
        << report.join('\n').toStdString();
    EXPECT_EQ(Matching(report, "^ Step 2 .* and 1 scans were acquired as rapidly as possible\\.$").size(), 1);

    // One start of the method: its run-log event, its notes and its notice once.
    QList<int> codes;
    int step1Scans = 0;
    for (const TEvent &e : Events(experiment)) {
        codes << e.Code;
        step1Scans += e.Code == 4 && e.Step == 1;
    }
    EXPECT_EQ(codes.count(27), 1);
    EXPECT_EQ(codes.count(30), 1);
    EXPECT_EQ(step1Scans, 4);
    EXPECT_EQ(NoteTexts(experiment).filter(QRegularExpression("^Using method: ")).size(), 1);
    EXPECT_EQ(NoteTexts(experiment).filter(QRegularExpression("^Using Setup: ")).size(), 1);
    EXPECT_EQ(Received.count("<Experiment,Using Method,"), 1);
}

// The report saved at a run's end shows the run's monitor charts, one picture.
TEST_F(RunReport, TheReportOfARunsEndHoldsTheMonitorsCharts)
{
    MakeRun();
    ASSERT_TRUE(StartUp());
    Run->Commands().StartBtnClick();
    const QString data = Experiment->GetDataPath();
    ASSERT_TRUE(RunToTheEnd());
    QFile raw(QDir(data).filePath("Report.rtf"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(raw.readAll().count("\\pngblip"), 1);
}

// A cell unticked in "Select cells to scan": the status panel names only
// the cells the pass takes, and the report gives it neither gains nor
// samples. The operator's note of the run is in the report's notes.
TEST_F(RunReport, AnUntickedCellIsNeitherShownNorReported)
{
    Exec("UPDATE Detectors SET DoScan = 0 WHERE CellID = 3"); // hole 3
    MakeRun();
    ASSERT_TRUE(StartUp());
    const int experiment = Experiment->GetExperimentID();
    Run->Commands().StartBtnClick();
    const QString data = Experiment->GetDataPath();
    ASSERT_TRUE(Pump.RunUntil([] { return ProgramFluorescenceSystem()->bScanning; }, 3600 * 1000));

    // "Enter new note...", no type picked.
    TNotesForm note;
    note.ExperimentNumber = Experiment->GetExperimentID();
    note.NoteEdit->setText(QStringLiteral("Bubble seen in hole 2"));
    ASSERT_TRUE(note.SaveNote());

    ASSERT_TRUE(RunToTheEnd());
    const QStringList cells = Display->Of("ShowScanProgress").replaceInStrings(QRegularExpression("^.*\\|"), QString());
    ASSERT_FALSE(cells.isEmpty());
    EXPECT_EQ(cells.count(QStringLiteral("Cell #: 1 2 ")), cells.size()) << cells.first().toStdString();
    EXPECT_EQ(Files(data, "*.FI3"), 0);

    const QStringList report = ReportLines(QDir(data).filePath("Report.rtf"));
    const QString text = report.join('\n');
    EXPECT_EQ(Matching(report, "^  Cell [12]- Voltage: ").size(), 2) << text.toStdString();
    EXPECT_TRUE(Matching(report, "^  Cell [34][- ]").isEmpty()) << text.toStdString();
    EXPECT_EQ(Matching(report, "^  Cell [12] notes$").size(), 2);
    // The calibration cell's four channels and hole 2's one.
    EXPECT_EQ(Matching(report, "^    Channel [A-D]: pH ").size(), 5);
    EXPECT_EQ(Matching(report, "^  At .*  Bubble seen in hole 2$").size(), 1) << text.toStdString();

    // Picked later from the report window's list: the same cells, from the records.
    TExptReportFrm older;
    older.ReportExperiment(experiment);
    QStringList lines;
    for (QTextBlock b = older.RichEdit1->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    EXPECT_EQ(Matching(lines, "^  Cell [12] PMT voltage ").size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(Matching(lines, "^  Cell [34][ ]").isEmpty()) << lines.join('\n').toStdString();
    EXPECT_EQ(Matching(lines, "^  At .*  Bubble seen in hole 2$").size(), 1);
}

// Another set-up chosen for the experiment, an Equilibrium cell in the hole
// of the calibration cell: the new cell's channels are described as
// testing mode describes a cell of their own, not with the calibration
// cell's series; the report says the same.
TEST_F(RunReport, ACellInTheCalibrationCellsHoleTakesNoneOfItsSamples)
{
    MakeRun();
    ASSERT_TRUE(StartUp());
    const int experiment = Experiment->GetExperimentID();
    ASSERT_EQ(SampleRows(experiment, 0, 'B').filter(" 100 nM Dye ").size(), 1);

    Exec("INSERT INTO Setup (SetupID, Description, CreationDate, LastUsedDate, UserID, RotorTypeID, UseAGC) "
         "VALUES (2, 'Equilibrium', '2026-01-01 10:00:00', '2026-01-01 10:00:00', 1, 1, 0)");
    const int types[] = {2, 20, 20, 9};
    for (int hole = 0; hole < 4; ++hole) {
        Exec("INSERT INTO Cells (CellID, SetupID, CellNumber, CellTypeID) VALUES (?, 2, ?, ?)",
             {hole + 11, hole, types[hole]});
        Exec("INSERT INTO Detectors (CellID, DetectorTypeID, DoScan) VALUES (?, 2, ?)", {hole + 11, hole < 3});
    }
    // The rotor set-up window's OK on the new set-up.
    Run->SetupChanges().SetUpRotor([&] {
        Exec("UPDATE Experiment SET SetupID = 2 WHERE ExperimentNumber = ?", {experiment});
        TheRotorData->SetSetupID(2);
        TheRotorData->GainsSetByUser = false;
        TheRotorData->ReadDB();
        if (TRotorFrm::SetupReplaced)
            TRotorFrm::SetupReplaced();
    });
    ASSERT_EQ(TheRotorData->GetCell(0)->GetNumberOfChannels(), 6);
    // The simulator made anew for the set-up is the one the board reads.
    ASSERT_NE(Services->Context.SignalSimulator, nullptr);
    EXPECT_EQ(ProgramSignalSimulator(), Services->Context.SignalSimulator);
    const QStringList dye{"1000", "500", "333", "250", "200", "166"};
    for (int c = 0; c < 6; ++c) {
        const Sample *sample = Services->Context.TheSamples->Find(0, c);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->GetConcentration(2), dye[c]) << c;
        EXPECT_EQ(SampleRows(experiment, 0, char('A' + c)).size(), 3) << c;
    }

    Run->Commands().StartBtnClick();
    const QString data = Experiment->GetDataPath();
    ASSERT_TRUE(RunToTheEnd());
    const QStringList lines = Matching(ReportLines(QDir(data).filePath("Report.rtf")), "^    Channel [A-F]: pH ");
    ASSERT_EQ(lines.size(), 6 + 2) << lines.join('\n').toStdString();
    for (int c = 0; c < 6; ++c)
        EXPECT_TRUE(lines[c].contains(QStringLiteral(" and %1 nM Dye,").arg(dye[c]))) << lines[c].toStdString();
}

// The samples entered for a run stay in its cells for the runs after it: a
// second run started at once stores them for its own experiment and its
// report prints them from there, and they survive a restart of the program.
// The calibration cell's dye entered at 90 nM stays so: testing mode's
// series (100 nM there) goes only where its own components are.
TEST_F(RunReport, EnteredSamplesGoOnToTheNextRunsAndSurviveARestart)
{
    MakeRun();
    ASSERT_TRUE(StartUp());
    // Entered as the samples window enters them.
    Services->Context.TheSamples->Find(0, 1)->ChangeConcentration(2, "90");
    Sample *entered = Services->Context.TheSamples->Find(1, 0);
    ASSERT_NE(entered, nullptr);
    entered->AddComponent("5", "uM", "0", "BSA");
    entered->WriteNote(entered->ComponentCount() - 1);

    QList<int> runs;
    QStringList folders;
    for (int run = 0; run < 2; ++run) {
        runs << Experiment->GetExperimentID();
        Run->Commands().StartBtnClick();
        folders << Experiment->GetDataPath();
        ASSERT_TRUE(RunToTheEnd()) << "run " << run;
        Clock.Clock.Advance(2000); // the next run's own time folder
    }
    ASSERT_NE(runs[0], runs[1]);
    const QStringList calibration = SampleRows(runs[0], 0, 'B');
    const QStringList sample = SampleRows(runs[0], 1, 'A');
    ASSERT_EQ(calibration.filter(" 90 nM Dye ").size(), 1);
    ASSERT_EQ(sample.filter(" 5 uM BSA ").size(), 1);
    EXPECT_EQ(SampleRows(runs[1], 0, 'B'), calibration);
    EXPECT_EQ(SampleRows(runs[1], 1, 'A'), sample);
    for (const QString &folder : folders) {
        const QStringList report = ReportLines(QDir(folder).filePath("Report.rtf"));
        EXPECT_EQ(Matching(report, "^    Channel B: .* and 90 nM Dye, ").size(), 1) << report.join('\n').toStdString();
        EXPECT_EQ(Matching(report, "^    Channel A: pH 8, .* and 5 uM BSA,\\.$").size(), 1);
        EXPECT_TRUE(Matching(report, " 100 nM Dye").isEmpty());
    }

    // The program closed and started again: the record the second run's end
    // made for the next run is current, with the same samples.
    const int next = Experiment->GetExperimentID();
    Run = nullptr;
    Watch = nullptr;
    Services = nullptr;
    Display = nullptr;
    Harness.reset();
    MakeRun();
    ASSERT_TRUE(StartUp());
    ASSERT_EQ(Experiment->GetExperimentID(), next);
    EXPECT_EQ(Services->Context.TheSamples->Find(0, 1)->GetConcentration(2), "90");
    EXPECT_EQ(Services->Context.TheSamples->Find(1, 0)->GetComponentName(3), "BSA");
    EXPECT_EQ(Services->Context.TheSamples->Find(0, 2)->GetConcentration(2), "50"); // nobody entered it: the series
    EXPECT_EQ(SampleRows(next, 0, 'B'), calibration);
    EXPECT_EQ(SampleRows(next, 1, 'A'), sample);
}

} // namespace
