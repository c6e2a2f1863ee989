// The experiment report: its sentences, the saved Report.rtf and
// ErrorLog.RTF read back by an independent reader (unrtf), the counter
// prefix, a failed save, older experiments and the run-log section.
#include "core/MachineDbFixture.h"

#include "acquisition/Opticalsystems.h"
#include "core/Clock.h"
#include "core/MachineFolder.h"
#include "core/Prompt.h"
#include "core/Texteditor.h"
#include "core/XLUser.h"
#include "instrument/ADSetting.h"
#include "instrument/MonitorForm.h"
#include "reports/Exptreport.h"
#include "setup/Celldata.h"
#include "setup/Experiment.h"
#include "setup/Flowavelength.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"
#include "setup/Runlog.h"
#include "setup/Samples.h"
#include "setup/Xlmethod.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQueryModel>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <memory>

namespace {

// Blank runs collapsed to one and the right end trimmed, as unrtf gives them.
QString Collapse(QString text)
{
    // A run of blanks at the start becomes one blank and is not removed, so an indented line still
    // begins with a blank. Expected lines go through the same function before they are compared.
    text.replace(QRegularExpression(QStringLiteral(" {2,}")), QStringLiteral(" "));
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// The text of a rich-text file as unrtf reads it, one collapsed line per paragraph.
QStringList UnrtfLines(const QString &file)
{
    QTemporaryDir work; // unrtf writes the pictures it meets into its working folder
    QProcess unrtf;
    unrtf.setWorkingDirectory(work.path());
    unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--text"), file});
    // A timeout and a missing unrtf both give an empty list, which the callers' checks then report
    // as a failure.
    if (!unrtf.waitForFinished(20000))
        return {};
    QStringList lines;
    for (const QString &line : QString::fromLatin1(unrtf.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // Leaves out unrtf's header lines, its separator and its reference to the extracted
        // picture, none of which is text of the report.
        if (line.startsWith(QLatin1String("###")) || line == QLatin1String("-----------------") ||
            line.contains(QLatin1String("pict001")))
            continue;
        lines << Collapse(line);
    }
    return lines;
}

// The paragraphs exactly as the document holds them. Unlike UnrtfLines it keeps every blank, so
// expected lines used with it must have the full indentation.
QStringList DocumentLines(const QTextDocument *doc)
{
    QStringList lines;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

} // namespace

// Stores one set-up, one method with two steps and one wavelength row for every test, and owns the
// objects that the program's globals point to. AddExperiment only writes rows, which is enough for
// a report on an older experiment. MakeCurrent adds the live rotor, samples, optics and
// experiment, and has to come after AddExperiment because it reads the row by its number.
class ExptReportTest : public MachineDbTest
{
protected:
    void SetUp() override
    {
        MachineDbTest::SetUp();
        // Without its folder the reports would have nowhere to go, so set-up stops here.
        ASSERT_TRUE(Data.isValid());
        TheNotes = std::make_unique<TNotes>();
        Notes = TheNotes.get();
        TheRunLog = std::make_unique<TRunLog>();
        Method = std::make_unique<TXLMethod>();
        XLMethod = Method.get();
        Rotor = std::make_unique<RotorData>();
        TheRotorData = Rotor.get();

        Exec("INSERT INTO \"User\" (UserID, UserName, FirstName, LastName, AccessID, ReadOnly) "
             "VALUES (7, 'ann', 'Ann', 'Lee', 2, 0)");
        Exec("INSERT INTO RotorTypes (Type, NumberOfHoles, TopSpeed, Material) VALUES ('R4', 4, 60000, 'Titanium')");
        // The row just inserted has the highest id, so max finds it. The same is done for the
        // set-up, the method, the wavelength and the experiment.
        const int rotor = Value("SELECT max(RotorTypeID) FROM RotorTypes").toInt();
        Exec("INSERT INTO Setup (Description, CreationDate, UserID, RotorTypeID, UseAGC) VALUES "
             "('Two cells', '2023-12-01 09:00:00', 7, ?, 0)",
             {rotor});
        SetupID = Value("SELECT max(SetupID) FROM Setup").toInt();
        // The second type has fractions in it: a thickness of 12.2 and a channel depth of 3.4 are
        // reported as 12 and 3 mm.
        Exec("INSERT INTO CellTypes (CellTypeID, CellName, NumberOfChannels, Material, ChannelDepth, Thickness, "
             "MaximumSpeed) VALUES (103, 'Double sector', 2, 'Epon', 12, 12, 42000), "
             "(109, 'Quartz window', 1, 'Quartz', 3.4, 12.2, 60000)");
        // Holes count from 0 in the tables and from 1 in the report, so these are "Cell 1" and
        // "Cell 4".
        Exec("INSERT INTO Cells (SetupID, CellNumber, CellTypeID) VALUES (?, 0, 103), (?, 3, 109)", {SetupID, SetupID});
        // A wait of 3600 seconds after the temperature is reached is reported as 01:00:00.
        Exec("INSERT INTO Method (MethodName, UserID, DateCreated, IsSedimentationVelocity, WaitForVacuum, "
             "WaitForTemp, WaitAfterTemp, UseFluorescence, ShutDownAtEnd, UseAbsorbance, UseInterference, UseSchlieren, "
             "UseTurbidity) VALUES ('SV 40k', 7, '2023-11-30 08:00:00', 1, 1, 1, 3600, 1, 1, 0, 0, 0, 0)");
        MethodID = Value("SELECT max(MethodID) FROM Method").toInt();
        // Negative repetitions are a duration in seconds: -3600 with an interval of 600 reads "for
        // 01:00" every 00:10:00. Positive ones are a number of scans, so the second step asks for
        // 50, as fast as possible because its interval is 0, after a delay of 1800 seconds, or
        // 00:30:00.
        Exec("INSERT INTO Steps (MethodID, RotorSpeed, Temperature, Delay, Repetitions, Interval) VALUES "
             "(?, 3000, 20, 0, -3600, 600), (?, 40000, 20, 1800, 50, 0)",
             {MethodID, MethodID});
        Exec("INSERT INTO ExTypes (ExTypeID, ExString) VALUES (901, '488')");
        Exec("INSERT INTO EmTypes (EmTypeID, EmString) VALUES (902, '520')");
        // Ties excitation 488 and emission 520 to the method. The gain rows refer to this row by
        // its id, kept in Wavelength.
        Exec("INSERT INTO FloWavelengths (ExTypeID, EmTypeID, MethodID) VALUES (901, 902, ?)", {MethodID});
        Wavelength = Value("SELECT max(FloWavelengthsID) FROM FloWavelengths").toInt();
    }
    void TearDown() override
    {
        // Each global is cleared before the object behind it is freed. The experiment goes before
        // the run log, because it was constructed with a pointer to it.
        OpticalSystems = nullptr;
        Optics.reset();
        TheSampleList.reset();
        Experiment = nullptr;
        CurrentExperiment.reset();
        TheRotorData = nullptr;
        Rotor.reset();
        XLMethod = nullptr;
        Method.reset();
        TheRunLog.reset();
        Notes = nullptr;
        TheNotes.reset();
        MachineDbTest::TearDown();
    }

    // An experiment row of the set-up and method, with its stored
    // acquisition settings and gains, a note of each kind and no error.
    int AddExperiment(const QString &name, const QString &folder)
    {
        Exec("INSERT INTO Experiment (ExperimentName, DataPath, MethodIndex, SetupID, UserID, ExperimentDate) "
             "VALUES (?, ?, ?, ?, 7, '2024-01-02 10:00:00')",
             {name, folder, MethodID, SetupID});
        const int number = Value("SELECT max(ExperimentNumber) FROM Experiment").toInt();
        Exec("INSERT INTO ExperimentalRadialIncrement (ExperimentIndex, RadialIncrement, DetectorType) VALUES (?, 20, 2)",
             {number});
        Exec("INSERT INTO ExperimentalAveraging (ExperimentIndex, NumberOfRevolutions) VALUES (?, 5)", {number});
        // Stored gains for holes 0 and 3. A report on an older experiment shows them as
        // percentages of 4095: 2048 is 50% and 4095 is 100%.
        Exec("INSERT INTO FloGains (ExperimentID, CellNumber, Voltage, Gain, WavelengthIndex) VALUES "
             "(?, 0, 2048, 2, ?), (?, 3, 4095, 8, ?)",
             {number, Wavelength, number, Wavelength});
        // The type number decides where a note appears: 7 goes under the general notes, 30 is the
        // sample description of cell 1, and 8 is a further note of that cell.
        Note(number, 7, "2024-01-02 10:00:05", "Run started.");
        Note(number, 30, "2024-01-02 10:00:01", "Channel A: pH 7, 1 mg/ml BSA,.");
        Note(number, 8, "2024-01-02 10:05:00", "Bubble in channel B");
        return number;
    }
    // Writes the row directly, so a test can choose any type and time, whether or not the program
    // would have made such a note.
    void Note(int experiment, int type, const char *stamp, const char *text)
    {
        Exec("INSERT INTO ExperimentNotes (ExperimentNumber, NoteType, TimeStamp, Note) VALUES (?, ?, ?, ?)",
             {experiment, type, QString::fromLatin1(stamp), QString::fromUtf8(text)});
    }

    // Makes that experiment the program's current one, with its live set-up:
    // 4 holes, a 2-channel cell in hole 0 with its gains and samples.
    void MakeCurrent(int number)
    {
        Rotor->SetSetupID(SetupID);
        // The number of holes is set before cells 0 and 3 are configured.
        Rotor->SetNumberOfHoles(4);
        Rotor->GetCell(0)->SetNumberOfChannels(2);
        Rotor->GetCell(3)->SetNumberOfChannels(1);
        ADSetting *item = Rotor->GetCell(0)->GetWavelengths()->GetCurrent();
        // The same voltage and gain as the stored row of hole 0. Hole 1 gets none and is reported
        // with zeros.
        item->Voltage = 2048;
        item->Gain = 2;
        XLMethod->MethodID = MethodID;
        CurrentExperiment = std::make_unique<TExperiment>(nullptr, nullptr, TheRunLog.get());
        // Set before the samples are written further down, since their notes are stored under the
        // current experiment.
        Experiment = CurrentExperiment.get();
        Experiment->ReadExperiment(number);
        Optics = std::make_unique<TOpticalSystems>(nullptr, false);
        OpticalSystems = Optics.get();
        TheSampleList = std::make_unique<Samples>();
        // The rotor is given the list before Build fills it, and the samples are looked up only
        // after that.
        Rotor->SetSamples(TheSampleList.get());
        TheSampleList->Build();
        // Entered as the samples window enters them: each component stored.
        Sample *a = TheSampleList->Find(0, 0);
        a->pH = 7;
        a->AddComponent("1", "mg/ml", "0", "BSA");
        a->WriteNotes();
        Sample *b = TheSampleList->Find(0, 1);
        b->pH = 7.5;
        b->AddComponent("20", "mM", "0", "Tris");
        // The third argument is the signal multiplier. With 0 the description does not mention it;
        // with 1000 it gains the clause on the multiplier and the expected signal.
        b->AddComponent("10", "nM", "1000", "Dye");
        b->WriteNotes();
        // hole 3 keeps no sample: the report logs it and goes on
        TheSampleList->List.removeOne(TheSampleList->Find(3, 0));
    }

    QTemporaryDir Data;
    TVirtualClockScope Clock;
    TScriptedPromptScope Prompt;
    // The owners behind the globals Notes, XLMethod and TheRotorData; the globals themselves are
    // plain pointers.
    std::unique_ptr<TNotes> TheNotes;
    std::unique_ptr<TRunLog> TheRunLog;
    std::unique_ptr<TXLMethod> Method;
    std::unique_ptr<RotorData> Rotor;
    // This and the next two stay null until MakeCurrent, so a test that only adds rows has no
    // current experiment.
    std::unique_ptr<TExperiment> CurrentExperiment;
    std::unique_ptr<TOpticalSystems> Optics;
    std::unique_ptr<Samples> TheSampleList;
    int SetupID = 0;
    int MethodID = 0;
    int Wavelength = 0;
};

TEST(ExptReportText, StepSentences)
{
    struct Case
    {
        // All in seconds, except that repetitions above zero are a number of scans. Below zero
        // they are a duration, and 0 reads as a duration of 00:00. Durations show hours and
        // minutes, while delays and intervals show seconds too: 90 becomes 00:01:30 and 3661
        // becomes 01:01:01. An interval of 0 reads "as rapidly as possible".
        int delay, repetitions, interval;
        const char *text;
    } cases[] = {
        {0, -3600, 600,
         " Step 1 Rotor speed: 3000 Temperature: 20 There is no delay before starting this step,  for 01:00 at an "
         "inteval of 00:10:00"},
        {1800, 50, 0,
         " Step 1 Rotor speed: 3000 Temperature: 20 There is a delay of 00:30:00 before this step starts, and 50 "
         "scans were acquired as rapidly as possible."},
        {0, 0, 0,
         " Step 1 Rotor speed: 3000 Temperature: 20 There is no delay before starting this step,  for 00:00 as "
         "rapidly as possible."},
        {90, 1, 3661,
         " Step 1 Rotor speed: 3000 Temperature: 20 There is a delay of 00:01:30 before this step starts, and 1 "
         "scans were acquired at an inteval of 01:01:01"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TExptReportFrm::StepText(1, 3000, 20, c.delay, c.repetitions, c.interval), QString::fromLatin1(c.text));
}

TEST(ExptReportText, WaitsSentenceEndings)
{
    // Ends in a comma, because the part about the temperature follows it.
    const QString start = " The method waits for 50 um pressure to be reached before starting the rotor,";
    // With no wait for the temperature, the 60 seconds after it are ignored.
    EXPECT_EQ(TExptReportFrm::WaitsText(true, false, 60),
              start + " and the method does not wait for the temperature before starting the rotor.");
    // A time of 0 still means waiting for the temperature, only without a further wait.
    EXPECT_EQ(TExptReportFrm::WaitsText(true, true, 0),
              start + " and the method waits for temperature before starting the rotor.");
    EXPECT_EQ(TExptReportFrm::WaitsText(true, true, 3600),
              start + " and the method waits for 01:00:00 after temperature was reached.");
    // A negative time matches none of the endings, so the sentence stops after its first half.
    EXPECT_EQ(TExptReportFrm::WaitsText(true, true, -5), start);
    // The pressure is named even when the method does not wait for it.
    EXPECT_TRUE(TExptReportFrm::WaitsText(false, false, 0).startsWith(" The method does not wait for 50 um"));
}

TEST(ExptReportText, NumbersAndAutoGain)
{
    // 2048 / 4095 * 100 is about 50.01, rounded to "50".
    EXPECT_EQ(TExptReportFrm::Pattern0(2048 / 4095.0 * 100), "50");
    // The two functions differ in how they show a value that rounds to zero: Pattern0 writes "0",
    // PatternHash writes nothing.
    EXPECT_EQ(TExptReportFrm::Pattern0(0.2), "0");
    EXPECT_EQ(TExptReportFrm::PatternHash(0.2), "");
    EXPECT_EQ(TExptReportFrm::PatternHash(1234.6), "1235");
    EXPECT_EQ(TExptReportFrm::GeneralNumber(7), "7");
    EXPECT_EQ(TExptReportFrm::GeneralNumber(7.25), "7.25");

    ADSetting result;
    result.Voltage = 4095;
    result.Gain = 8;
    // The results of the auto-gain search are dynamic properties of the setting, found by name, so
    // the spelling has to match the one the report reads.
    result.setProperty("Signal", 812.4);
    result.setProperty("SignalToNoise", 31.6);
    result.setProperty("WeakSignal", true);
    result.setProperty("GainMaxedOut", true);
    // The full voltage of 4095 is 100%, and 812.4 and 31.6 are rounded to 812 and 32. Both
    // warnings follow when "Good" is not set.
    EXPECT_EQ(TExptReportFrm::ChannelGainText(&result),
              "   PMT voltage 100% and amplifier at 8-fold.  Signal: 812 S/N: 32 dB weak signal gain maxed out ");
    // The two warning flags are still set, but a good result hides them and the text ends with the
    // signal-to-noise ratio.
    result.setProperty("Good", true);
    EXPECT_TRUE(TExptReportFrm::ChannelGainText(&result).endsWith(" dB "));
}

TEST_F(ExptReportTest, EndOfRunReportAndErrorLogReadBack)
{
    const int number = AddExperiment("BSA run", Data.path());
    MakeCurrent(number);
    // A note of type 3 belongs in the method's section, so it is expected there and not among the
    // general notes.
    Note(number, 3, "2024-01-02 10:01:00", "Step 1 temperature changed from 20 to 21");
    // Event 27 is the start of the method. With a start but no scan logged, the second step is
    // reported with 0 scans, although the method asks for 50.
    Exec("INSERT INTO RunLog (ExperimentNumber, StepNumber, TimeStamp, NotesType) VALUES (?, 1, '2024-01-02 10:00:00', 27)",
         {number});
    ErrorLog->AddError("Drive did not answer");
    // The monitor supplies the charts for the section on machine conditions.
    TMonitorForm monitor;

    QString saved;
    const bool ok = TExptReportFrm::SaveExperimentReport(number, &monitor, &saved);
    ASSERT_TRUE(ok);
    EXPECT_EQ(saved, QDir(Data.path()).filePath("Report.rtf"));
    QFile raw(saved);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // Counted in the raw file, because UnrtfLines drops the line that mentions the picture.
    EXPECT_EQ(raw.readAll().count("\\pngblip"), 1); // the monitor charts, one picture

    const QStringList text = UnrtfLines(saved);
    ASSERT_FALSE(text.isEmpty()) << "unrtf gave nothing";
    // Fragments in the order the report must have them. Each only has to occur within a line, so
    // dates and other variable text around them can be left out.
    const QStringList expected{
        "ZEV Experiment Report",
        "Experiment BSA run conducted by Ann Lee on",
        " Data path: " + Data.path(),
        "Experimental setup",
        " Setup name: Two cells created by Ann Lee on 2023-12-01 09:00:00",
        " Rotor type: R4. A 4-Hole Titanium rotor with a top speed of 60000 rpm.",
        " Cell number: 1 is a 2 channel Epon 12 mm thick Double sector type with 12 mm deep channels, useable to 42000 rpm.",
        " Cell number: 4 is a 1 channel Quartz 12 mm thick Quartz window type with 3 mm deep channels, useable to 60000 rpm.",
        "Experimental method",
        " Method name: SV 40k created by: Ann Lee on 2023-11-30 08:00:00",
        " This method is typically used for sedimentation velocity analysis.",
        " The method waits for 50 um pressure to be reached before starting the rotor, and the method waits for "
        "01:00:00 after temperature was reached.",
        " (If the temperatures in the files do not match that called for in the method, the user may have overriden "
        "the method.)",
        " The method is designed to work with the following optical systems: Fluorescence",
        " Step 1 Rotor speed: 3000 Temperature: 20 There is no delay before starting this step, for 01:00 at an "
        "inteval of 00:10:00",
        // The run logged its start and no scan: the step took none of its 50.
        " Step 2 Rotor speed: 40000 Temperature: 20 There is a delay of 00:30:00 before this step starts, and 0 scans "
        "were acquired as rapidly as possible.",
        " The method shuts down the machine when it is completed.",
        " Method notes specific to this experiment",
        " At 2024-01-02 10:01:00 Step 1 temperature changed from 20 to 21",
        "Information specific to this experiment",
        " Intensity data were acquired at 20 micron intervals for 5 rotor revolutions at each radial position.",
        " Gain settings for excitation 488 nm and emission 520 nm",
        " Cell 1- Voltage: 2048 : PGA: 2",
        "Notes for this experiment",
        " General notes",
        " At 2024-01-02 10:00:05 Run started.",
        " Cell 1 notes",
        " Channel A: pH 7, 1 mg/ml BSA,.",
        " Channel B: pH 7.5, 20 mM Tris, and 10 nM Dye, with a [C] -> signal multiplier of 1000 yielding an expected "
        "signal of",
        " 2024-01-02 10:05:00 Bubble in channel B",
        " Cell 2 notes",
        " No other notes",
        "Machine conditions",
        "Error log for this experiment",
        "Drive did not answer",
    };
    // The search goes on from the last line found and not from the one after it, so one line may
    // satisfy two fragments in a row, but none may be matched further up.
    int at = 0;
    for (const QString &want : expected) {
        const QString w = Collapse(want);
        int found = -1;
        for (int i = at; i < text.size() && found < 0; ++i)
            if (text[i].contains(w))
                found = i;
        ASSERT_GE(found, 0) << "missing or out of order: " << w.toStdString() << "\n" << text.join('\n').toStdString();
        at = found;
    }
    EXPECT_FALSE(text.join('\n').contains("Run log for this experiment")); // only on demand
    // MakeCurrent took the sample of hole 3 off the list. The report has to log that and still
    // finish.
    EXPECT_FALSE(Log.Matching("NULL sample 3 chan: 0").isEmpty());

    // The error log of the experiment, saved at shut-down, reads back too.
    ErrorLog->SaveExperimentLog();
    const QStringList errors = UnrtfLines(QDir(Data.path()).filePath("ErrorLog.RTF"));
    EXPECT_TRUE(errors.join('\n').contains("Drive did not answer")) << errors.join('\n').toStdString();
}

TEST_F(ExptReportTest, ExistingReportGetsTheCounterPrefix)
{
    const int number = AddExperiment("BSA run", Data.path());
    MakeCurrent(number);
    QString first, second, third;
    ASSERT_TRUE(TExptReportFrm::SaveExperimentReport(number, nullptr, &first));
    ASSERT_TRUE(TExptReportFrm::SaveExperimentReport(number, nullptr, &second));
    ASSERT_TRUE(TExptReportFrm::SaveExperimentReport(number, nullptr, &third));
    // While the plain name is taken a counter is put in front of it, 1_ and then 2_, so no earlier
    // report is overwritten.
    EXPECT_TRUE(first.endsWith("/Report.rtf"));
    EXPECT_TRUE(second.endsWith("/1_Report.rtf"));
    EXPECT_TRUE(third.endsWith("/2_Report.rtf"));
    // The shut-down saves nothing when the report exists already.
    EXPECT_TRUE(TExptReportFrm::SaveReportIfMissing(nullptr));
    EXPECT_FALSE(QFile::exists(QDir(Data.path()).filePath("3_Report.rtf")));
    // Without Report.rtf it is saved (no picture: no monitor is logged, the report still goes out).
    QFile::remove(first);
    EXPECT_TRUE(TExptReportFrm::SaveReportIfMissing(nullptr));
    EXPECT_TRUE(QFile::exists(first));
    // Without a monitor there is no picture to paste; that is logged, and the text after it is
    // still written.
    EXPECT_FALSE(Log.Matching("RichEdit refused to paste object.").isEmpty());
    EXPECT_TRUE(UnrtfLines(first).join('\n').contains("Error log for this experiment"));
}

// A report whose folder can't be made or written goes beside the machine
// database, named after its run and counted like the report in its folder;
// the error log says where, and no one is asked.
TEST_F(ExptReportTest, AReportThatCantGoInItsFolderGoesBesideTheMachineDatabase)
{
    // A user who may be asked for a folder where one can't be made.
    TXLUser user;
    user.AccessID = TXLUser::UserAccount;
    user.LastDataPath = "/proc/no/such";
    XLUser = &user;
    // /proc takes no new file nor folder, whoever runs the test.
    const struct {
        QString Folder;
        bool Current;
        QString Why;
    } cases[] = {{"/proc", true, "it could not be written in /proc"},
                 {"/proc/no/such/folder", true, "its data folder could not be made"},
                 {"/proc/no/such/folder", false, "its data folder could not be made"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Folder.toStdString());
        // Every case adds a new experiment. In the last one the experiment made current by the
        // case before stays current, so that report is for an experiment that is not the current
        // one.
        const int number = AddExperiment("BSA run", c.Folder);
        if (c.Current)
            MakeCurrent(number);
        const QString fallback = MachineFolder::File(QString("Report of experiment %1.rtf").arg(number));
        QString saved, again;
        EXPECT_TRUE(TExptReportFrm::SaveExperimentReport(number, nullptr, &saved));
        // The second save gets the counter too, so the report beside the machine database is not
        // overwritten either.
        EXPECT_TRUE(TExptReportFrm::SaveExperimentReport(number, nullptr, &again));
        EXPECT_EQ(saved, fallback);
        EXPECT_EQ(again, MachineFolder::File(QString("1_Report of experiment %1.rtf").arg(number)));
        EXPECT_TRUE(UnrtfLines(saved).join('\n').contains("Experiment BSA run conducted"));
        EXPECT_FALSE(Log.Matching(QString("The experiment report of experiment %1 was saved as %2: %3")
                                      .arg(number)
                                      .arg(fallback, c.Why))
                         .isEmpty())
            << Log.Texts.join('\n').toStdString();
        // These files are not in a folder of this test's own, so each case clears away what it
        // wrote.
        QFile::remove(saved);
        QFile::remove(again);
    }
    // Neither a message nor a file dialog came up, although the user set above could have been
    // asked.
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    EXPECT_TRUE(Prompt.Prompt.StartPaths.isEmpty());
    // Cleared because user is a local of this test.
    XLUser = nullptr;
}

TEST_F(ExptReportTest, OlderExperimentFromTheListAndTheFreshFile)
{
    // Added first, so it has the lower number and comes second in the list.
    const int older = AddExperiment("BSA run", Data.path());
    const int number = AddExperiment("Current run", Data.path());
    MakeCurrent(number);

    // Made with new because closing the window deletes it. The tests that keep their window on the
    // stack do not close it.
    auto *window = new TExptReportFrm;
    window->show();
    EXPECT_EQ(window->windowTitle(), "Experiment Report");
    EXPECT_TRUE(DocumentLines(window->RichEdit1->document()).join('\n').contains("Experiment Current run conducted"));
    // The list, newest first, the number shown first; pick the older one.
    ASSERT_EQ(window->SubExpQuery->rowCount(), 2);
    // Column 2 holds the experiment number. It is shown as the first column although it comes
    // third in the query, so visual and logical positions differ.
    EXPECT_FALSE(window->DBGrid2->isColumnHidden(2));
    EXPECT_EQ(window->DBGrid2->horizontalHeader()->visualIndex(2), 0);
    EXPECT_TRUE(window->DBGrid2->isColumnHidden(3));
    // Finds the older experiment by its number and does not rely on the order of the rows.
    int row = window->SubExpQuery->index(0, 2).data().toInt() == older ? 0 : 1;
    // Disabled by hand, so that the next check shows that picking an experiment enables it again.
    window->Add1->setEnabled(false);
    // Any cell of the row will do: the click is on column 0, while the number is in column 2.
    window->DBGrid2CellClick(window->SubExpQuery->index(row, 0));
    EXPECT_TRUE(window->Add1->isEnabled());

    const QStringList lines = DocumentLines(window->RichEdit1->document());
    const QString all = lines.join('\n');
    EXPECT_TRUE(all.contains("Experiment BSA run conducted by Ann Lee"));
    // The charts belong to the current run, so an older experiment's report has no such section.
    EXPECT_FALSE(all.contains("Machine conditions"));
    // An older report shows the stored gains as percentages, while the current one gives the raw
    // voltage and PGA values.
    EXPECT_TRUE(lines.contains("  Cell 1 PMT voltage at 50% and amplifier at 2-fold. "));
    EXPECT_TRUE(lines.contains("  Cell 4 PMT voltage at 100% and amplifier at 8-fold. "));
    EXPECT_TRUE(lines.contains("    Channel A: pH 7, 1 mg/ml BSA,."));
    // Holes 2 and 3 hold no cell: nothing of them is reported.
    EXPECT_EQ(lines.count("     No other notes"), 1);
    EXPECT_FALSE(all.contains("  Cell 2 notes"));
    EXPECT_TRUE(lines.contains("No errors reported for this experiment"));
    // Blank lines of this report are empty.
    EXPECT_TRUE(lines.contains(QString()));
    EXPECT_FALSE(lines.contains(" "));

    // The end-of-run file is the current experiment's, whatever the window shows.
    QString saved;
    // Saving must build its own document. If it used the open window, the older experiment would
    // end up in the current one's file.
    ASSERT_TRUE(TExptReportFrm::SaveExperimentReport(number, nullptr, &saved));
    const QString file = UnrtfLines(saved).join('\n');
    EXPECT_TRUE(file.contains("Experiment Current run conducted")) << file.toStdString();
    EXPECT_FALSE(file.contains("Experiment BSA run conducted"));
    // The saving must not change what the window shows either.
    EXPECT_TRUE(DocumentLines(window->RichEdit1->document()).join('\n').contains("Experiment BSA run conducted"));
    window->close(); // frees itself
}

TEST_F(ExptReportTest, RunLogSectionOnDemandAfterTheErrorLog)
{
    const int number = AddExperiment("BSA run", Data.path());
    MakeCurrent(number);
    // Event 4 is a completed scan and is listed with its step; event 27 is listed as the start of
    // the method, without a step.
    Exec("INSERT INTO RunLog (ExperimentNumber, StepNumber, TimeStamp, NotesType) VALUES "
         "(?, 1, '2024-01-02 10:00:00', 27), (?, 2, '2024-01-02 11:00:00', 4)",
         {number, number});
    // The run log buffers events in four parallel lists, one entry in each per event, so all four
    // have to grow together. Code 28 comes out as "Protocol complete".
    TheRunLog->EventCodes << 28; // a buffered event is written first
    TheRunLog->TimeStamps << "2024-01-02 12:00:00";
    TheRunLog->StepNumbers << 2;
    TheRunLog->ExperimentNumbers << number;

    TExptReportFrm window;
    window.ShowCurrentClick();
    window.Add1->trigger();
    // Disabled after use, so the section can't be added twice to the same report.
    EXPECT_FALSE(window.Add1->isEnabled());
    const QStringList lines = DocumentLines(window.RichEdit1->document());
    const int errors = lines.indexOf("Error log for this experiment");
    const int log = lines.indexOf("Run log for this experiment");
    ASSERT_GE(errors, 0);
    EXPECT_GT(log, errors);
    // Compares everything up to the end of the document, so the run log also has to be the last
    // section.
    EXPECT_EQ(lines.mid(log + 1),
              (QStringList{" 2024-01-02 10:00:00  Method started", " Step- 2 Scan complete at 2024-01-02 11:00:00",
                           " Step- 2 Protocol complete at 2024-01-02 12:00:00"}));
    // "&Current" keeps the item as it is; File > New empties the text.
    window.ShowCurrentClick();
    EXPECT_FALSE(window.Add1->isEnabled());
    window.FileNew1->trigger();
    EXPECT_TRUE(window.RichEdit1->document()->isEmpty());
}

// Every note of the run is in the report's notes: those of the types the
// other sections do not list come after the general notes, under the name
// of their type, and a note without a type under "Other notes".
TEST_F(ExptReportTest, EveryNoteOfTheRunIsInTheNotes)
{
    const int number = AddExperiment("BSA run", Data.path());
    // A type that is already in the table keeps its row, since a second one with the same id would
    // be refused.
    Exec("INSERT INTO NoteType (NoteTypeID, NoteType) VALUES (4, 'Operator note'), (6, 'Temperature') "
         "ON CONFLICT (NoteTypeID) DO NOTHING");
    // Inserted out of order on purpose of the check: the report lists these types by rising
    // number, 0, 4 and then 6, and the notes of one type by time.
    Note(number, 6, "2024-01-02 10:20:00", "Temperature out of spec after protocol started");
    Note(number, 0, "2024-01-02 10:10:00", "Lid checked");
    Note(number, 4, "2024-01-02 10:30:00", "Sample B looked cloudy");
    Note(number, 4, "2024-01-02 10:31:00", "Sample B filtered");
    // Runs on to the heading of cell 1, so nothing else may stand between the general notes and
    // the cells.
    const QStringList expected{" General notes",
                               "  At 2024-01-02 10:00:05  Run started.",
                               " Other notes",
                               "  At 2024-01-02 10:10:00  Lid checked",
                               " Operator note",
                               "  At 2024-01-02 10:30:00  Sample B looked cloudy",
                               "  At 2024-01-02 10:31:00  Sample B filtered",
                               " Temperature",
                               "  At 2024-01-02 10:20:00  Temperature out of spec after protocol started",
                               "  Cell 1 notes"};
    // The older case comes first, because once MakeCurrent has run the experiment stays current
    // until TearDown.
    for (const bool current : {false, true}) {
        SCOPED_TRACE(current ? "current" : "older");
        if (current)
            MakeCurrent(number);
        TExptReportFrm window;
        window.ReportExperiment(number);
        const QStringList lines = DocumentLines(window.RichEdit1->document());
        const int at = lines.indexOf(" General notes");
        ASSERT_GE(at, 0) << lines.join('\n').toStdString();
        EXPECT_EQ(lines.mid(at, expected.size()), expected) << lines.join('\n').toStdString();
    }
}

// The current experiment's samples are described as they are stored for
// it, whatever the live samples hold (here another experiment's, loaded in
// the samples window); a channel with nothing stored gets no line.
TEST_F(ExptReportTest, TheCurrentReportDescribesTheSamplesStoredForIt)
{
    const int older = AddExperiment("IgG run", Data.path());
    // Written in the form in which samples are stored, since ReadDB below has to take the
    // component out of this text.
    Note(older, 30, "2024-01-01 10:00:00", "Channel A: 2 mg/ml IgG pH 6 [C] -> signal multiplier 0 relative intensity: 0");
    const int number = AddExperiment("BSA run", Data.path());
    MakeCurrent(number);
    // Overwrites the live sample of channel A with the older experiment's, while the stored notes
    // of the current one stay as they are.
    TheSampleList->Find(0, 0)->ReadDB(older);
    // Makes sure the live sample really differs; otherwise the checks below would prove nothing.
    ASSERT_EQ(TheSampleList->Find(0, 0)->GetComponentName(0), "IgG");
    // The live sample of channel B still has its Tris and dye. With its stored note gone, the
    // report must leave the channel out.
    Exec("DELETE FROM ExperimentNotes WHERE ExperimentNumber = ? AND Note LIKE 'Channel B:%'", {number});

    TExptReportFrm window;
    window.ShowCurrentClick();
    const QStringList lines = DocumentLines(window.RichEdit1->document());
    EXPECT_TRUE(lines.contains("    Channel A: pH 7, 1 mg/ml BSA,.")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter("IgG").isEmpty());
    EXPECT_TRUE(lines.filter("    Channel B").isEmpty());
}

TEST_F(ExptReportTest, SeedAccountsAndAFreshMachinesWavelengthsReadInFull)
{
    // A fresh machine's wavelength row (made from the defaults) and its seeded,
    // nameless administrator.
    const int number = AddExperiment("BSA run", Data.path());
    Exec("DELETE FROM FloWavelengths WHERE MethodID = ?", {MethodID});
    // Set before the wavelength object is constructed, which looks up its rows by the current
    // method.
    XLMethod->MethodID = MethodID;
    TFloWavelength fresh; // a method without rows gets the defaults as its rows
    ASSERT_EQ(fresh.GetRowIDs().size(), 1);
    // The gains still refer to the row deleted above, so they are pointed at the new one.
    Exec("UPDATE FloGains SET WavelengthIndex = ? WHERE ExperimentID = ?", {fresh.GetRowIDs().value(0), number});
    // User 1 is the seeded administrator, who has no first or last name to show.
    Exec("UPDATE Experiment SET UserID = 1 WHERE ExperimentNumber = ?", {number});
    MakeCurrent(number);

    TExptReportFrm window;
    window.ShowCurrentClick();
    const QString all = DocumentLines(window.RichEdit1->document()).join('\n');
    EXPECT_TRUE(all.contains("Produced by: Administrator on ")) << all.toStdString();
    EXPECT_TRUE(all.contains("Experiment BSA run conducted by Administrator on "));
    // The line break pins the end of the line: an emission that is not set must not be followed by
    // a unit.
    EXPECT_TRUE(all.contains(" Gain settings for excitation 488 nm and emission not set\n")) << all.toStdString();
}

TEST_F(ExptReportTest, LiveGainsOfTheCurrentExperiment)
{
    const int number = AddExperiment("BSA run", Data.path());
    MakeCurrent(number);
    // same has the voltage and gain that MakeCurrent gave cell 0, so its result still applies.
    // other has 1000 and 4, while hole 1 is at 0 and 0, so that result is out of date and the
    // report shows the plain setting instead.
    ADSetting same, other;
    same.Voltage = 2048;
    same.Gain = 2;
    same.setProperty("Signal", 1500.0);
    same.setProperty("SignalToNoise", 40.0);
    same.setProperty("Good", true);
    other.Voltage = 1000;
    other.Gain = 4;
    Rotor->GetCell(0)->GainResult = &same;
    Rotor->GetCell(1)->GainResult = &other; // no longer what the cell uses

    TExptReportFrm window;
    window.ShowCurrentClick();
    const QStringList lines = DocumentLines(window.RichEdit1->document());
    // 2048 of 4095 is 50%. With "Good" set, no warning follows the ratio.
    EXPECT_TRUE(lines.contains("  Cell 1 used auto-gain logic.   PMT voltage 50% and amplifier at 2-fold.  Signal: 1500 "
                               "S/N: 40 dB "));
    EXPECT_TRUE(lines.contains("  Cell 2- Voltage: 0 : PGA: 0"));
    EXPECT_TRUE(lines.contains("Machine conditions"));
    // The results are locals of this test while the rotor lives on until TearDown, so the cells
    // must not keep pointing at them.
    Rotor->GetCell(0)->GainResult = nullptr;
    Rotor->GetCell(1)->GainResult = nullptr;
}

TEST_F(ExptReportTest, FindMatchesCaseAndReplaceTakesTheFirstOccurrence)
{
    MakeCurrent(AddExperiment("Current run", Data.path()));
    auto *window = new TExptReportFrm;
    window->show();
    window->RichEdit1->setPlainText("Beta alpha beta alpha");
    // A later occurrence selected: Replace still takes the first one.
    QTextCursor selection(window->RichEdit1->document());
    // Positions count from 0: the first "alpha" is at 5 to 9 and the second at 16 to 20. The end
    // position 21 is the one after its last letter.
    selection.setPosition(16);
    selection.setPosition(21, QTextCursor::KeepAnchor);
    window->RichEdit1->setTextCursor(selection);
    // The text to find is not typed in for the first replacement; it comes from the selected word.
    window->SearchReplace1Click();
    ASSERT_NE(window->FindDialog1, nullptr);
    EXPECT_TRUE(window->FindDialog1->MatchCase->isChecked());
    window->FindDialog1->ReplaceText->setText("X");
    window->FindDialog1->ReplaceBtn->click();
    // The first "alpha" was replaced, although the second one was selected.
    EXPECT_EQ(window->RichEdit1->toPlainText(), "Beta X beta alpha");
    // Letter case counts even with the box cleared.
    window->FindDialog1->MatchCase->setChecked(false);
    // With letter case ignored, the "Beta" at the start would be the first match; it has to stay
    // as it is.
    window->FindDialog1->FindText->setText("beta");
    window->FindDialog1->ReplaceBtn->click();
    EXPECT_EQ(window->RichEdit1->toPlainText(), "Beta X X alpha");
    window->close();
}
