// A method run from Start to "** Protocol Complete **" on a fresh machine in
// testing mode, under the virtual clock: two steps at 3000 rpm, two scans
// each, two sample cells and the calibration cell, a remote client logged in.
#include "MethodRunFixture.h"
#include "instrument/Adboard.h"
#include "support/SequencerTimers.h"
#include "support/Unrtf.h"
#include "support/ErrorLogWatch.h"
#include "support/SmallDisk.h"
#include <QSqlDriver>
#include <sqlite3.h>
#include <algorithm>
#include <vector>

#include "acquisition/Cellgraphs.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/KeptScans.h"
#include "acquisition/Opticalsystems.h"
#include "core/MachineFolder.h"
#include "core/Errorfrm.h"
#include "core/Registryfrm.h"
#include "reports/Dbtoolfrm.h"
#include "run/ZEVsocket.h"
#include "setup/Celldata.h"
#include "setup/RpmSetFrm.h"

#include <QTextEdit>
#include <QtCharts/QLineSeries>
#include <cstring>

namespace {

TEST_F(MethodRun, RunsBothStepsToTheEndOfTheProtocol)
{
    ASSERT_TRUE(StartUp());
    ConnectClient();
    const int experiment = Experiment->GetExperimentID();
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Run->State.ExperimentStarted);
    EXPECT_EQ(Banner(), QStringLiteral("Experiment in progress"));
    const QString data = Experiment->GetDataPath();
    ASSERT_TRUE(QDir(data).exists());

    // The simulated drive's omega-squared-t reads back as the run's own.
    ASSERT_TRUE(Pump.RunUntil([] { return ProgramFluorescenceSystem()->bScanning; }, 3600 * 1000, [this] { ReadClient(); }));
    EXPECT_NEAR(Machine->Actual->FormatOmega2T().toDouble() / Run->State.Omega2T, 1.0, 0.01);

    // The data graphs, made in the graph area, follow the run: the most scans
    // of cell 1 they showed, and the most points their curves held at once.
    ASSERT_NE(Services->Context.DataGraphs, nullptr);
    EXPECT_EQ(Services->Context.DataGraphs->parentWidget(), Harness->GraphArea());
    int graphedScans = 0;
    qsizetype graphedPoints = 0;
    ASSERT_TRUE(Pump.RunUntil([this] { return Banner() == QLatin1String("** Protocol Complete **"); },
                              2 * 3600 * 1000, [&] {
                                  ReadClient();
                                  if (Services->Context.DataGraphs->GraphsShown)
                                      graphedScans = std::max(graphedScans, Services->Context.DataGraphs->ScanCount);
                                  qsizetype points = 0;
                                  for (const auto *curve : Services->Context.DataGraphs->Curves())
                                      points += curve->count();
                                  graphedPoints = std::max(graphedPoints, points);
                              }));
    ReadClient();
    // Scans 1 to 3 were shown while the run went on; the last one only until
    // the protocol's end set up the next experiment, whose channels hold no files.
    EXPECT_GE(graphedScans, 3);
    EXPECT_GE(graphedPoints, 4 * 10);
    EXPECT_TRUE(Run->State.ExperimentDone);
    EXPECT_FALSE(Run->State.ExperimentStarted);
    EXPECT_GT(Experiment->GetExperimentID(), experiment); // the next run's record
    EXPECT_FALSE(ScanTimer(*Run)->isActive());
    EXPECT_TRUE(Watch->UpdateTimer->isActive()); // the polling goes on
    Notes->WriteDB();
    Services->Context.RunLog->WriteDB();

    // The report saved at the end holds the run's notes and its user.
    const QString report = QDir(data).filePath(QStringLiteral("Report.rtf"));
    ASSERT_TRUE(QFileInfo::exists(report));
    if (HaveUnrtf()) {
        const QString text = UnrtfText(report);
        EXPECT_TRUE(text.contains("Method started. Machine: ")) << text.toStdString();
        EXPECT_TRUE(text.contains("Method step: 2 Rpm: 3000 Temp: 20"));
        EXPECT_FALSE(text.contains("No method notes were saved"));
        EXPECT_FALSE(text.contains("Produced by: Unknown"));
        EXPECT_FALSE(text.contains("conducted by Unknown"));
    }

    // The notes, each under the run's experiment.
    const QStringList notes = NoteTexts(experiment);
    const QStringList expected{"Using method: Two steps", "Using Setup: Two cells", "Method step: 1 Rpm: 3000 Temp: 20",
                               "Machine started. Machine: ", "Method started. Machine: ",
                               "Method step: 2 Rpm: 3000 Temp: 20", "Machine stopped. Machine: ",
                               "Protocol done Machine: "};
    QStringList run;
    for (const QString &n : notes)
        if (std::any_of(expected.begin(), expected.end(), [&](const QString &e) { return n.startsWith(e); }))
            run << n;
    ASSERT_EQ(run.size(), expected.size()) << run.join(" | ").toStdString();
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(run[i].startsWith(expected[i])) << run[i].toStdString();

    // The run log: method start, the speed request, the pump-down and the
    // vacuum, the rotor started, four scans of one pass each, the end and
    // the machine stop, with the step in force (the last one at the end).
    const QList<TEvent> events{{27, 1}, {22, 1}, {31, 1}, {33, 1}, {32, 1}, {21, 1}, {3, 1}, {4, 1},
                               {3, 1},  {4, 1},  {3, 2},  {4, 2},  {3, 2},  {4, 2},  {28, 2}, {23, 2}};
    EXPECT_EQ(Events(experiment), events);

    // One file per channel and scan: the shipped calibration cell's four
    // channels (hole 1) and the two sample cells, scans 1 to 4.
    QStringList files;
    for (int scan = 1; scan <= 4; ++scan) {
        for (const char *channel : {"A", "B", "C", "D"})
            files << QStringLiteral("%1%2.FI1").arg(QLatin1String(channel)).arg(scan, 5, 10, QLatin1Char('0'));
        for (int hole = 2; hole <= 3; ++hole)
            files << QStringLiteral("A%1.FI%2").arg(scan, 5, 10, QLatin1Char('0')).arg(hole);
    }
    QStringList written = QDir(data).entryList({QStringLiteral("*.FI*")}, QDir::Files, QDir::Name);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(written, files);

    // Each file holds its channel's profile in ascending radius, as the
    // analysis programs read it: points across the channel only, with the
    // simulated dye signal well above the dark level at its edge.
    for (const QString &name : written) {
        const bool calibration = name.endsWith(QLatin1String("FI1"));
        const bool stripChannel = calibration && name.startsWith(QLatin1Char('A'));
        const double top = !calibration ? 6.0 : stripChannel ? 5.9 : 5.8;
        const double bottom = !calibration ? 6.4 : stripChannel ? 7.1 : 7.2;
        const auto rows = Rows(QDir(data).filePath(name));
        ASSERT_GE(rows.size(), 10) << name.toStdString();
        QList<double> signal;
        double previous = 0.0;
        for (const auto &[radius, value] : rows) {
            EXPECT_GE(radius, top - 1e-6) << name.toStdString();
            EXPECT_LE(radius, bottom + 1e-6) << name.toStdString();
            EXPECT_GT(radius, previous) << name.toStdString();
            previous = radius;
            signal << value;
        }
        if (calibration && !stripChannel)
            continue; // the calibration cell's other channels hold no dye
        std::sort(signal.begin(), signal.end());
        const double median = signal[signal.size() / 2];
        EXPECT_GT(median, 5.0 * signal.first()) << name.toStdString();
        EXPECT_GT(median, 100.0) << name.toStdString();
    }

    // The notices of the run reached the client in order.
    const QList<QByteArray> notices{"<Experiment,Method Step,Method step: 1 Rpm: 3000 Temp: 20>",
                                    "<Experiment,Start Taking Data>",
                                    "<Optics,New Data File," + QDir(data).filePath("A00001.FI1").toUtf8() + ">",
                                    "<Experiment,Next Method Step>"};
    qsizetype at = 0;
    for (const QByteArray &n : notices) {
        const qsizetype found = Received.indexOf(n, at);
        EXPECT_GE(found, at) << n.toStdString();
        if (found >= 0)
            at = found + n.size();
    }

    // The drive was started and stopped.
    auto sent = [this](const char *code) {
        return std::count_if(DriveFrames.begin(), DriveFrames.end(),
                             [code](const QByteArray &f) { return f.mid(1, 2) == code; });
    };
    EXPECT_EQ(sent("CL"), 1);
    EXPECT_EQ(sent("CX"), 1);
}

// A pause in the middle of a scan and a resume through the run dialogs:
// the step starts again from its beginning, the scan numbers go on past the
// files already written, and the run reaches its end.
// Each pass's files are on the data graphs and with the client as soon as
// the pass has written them, not at the sequencer's next tick.
TEST_F(MethodRun, TheGraphsAndTheClientFollowEveryPass)
{
    ASSERT_TRUE(StartUp());
    ConnectClient();
    TDataGraphs *graphs = Services->Context.DataGraphs;
    int passes = 0, graphsBehind = 0, files = 0;
    QStringList named;
    const QMetaObject::Connection written = QObject::connect(
        Services->Context.FluorescenceSystem(), &TFluorescenceSystem::PassWritten, graphs,
        [&](const QStringList &names) {
            ++passes;
            files += int(names.size());
            named += names;
            const QDir data(Experiment->GetDataPath());
            if (graphs->ScanCount != int(data.entryList({"A*.FI1"}, QDir::Files).size()))
                ++graphsBehind;
        });
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Pump.RunUntil([this] { return Banner() == QLatin1String("** Protocol Complete **"); },
                              2 * 3600 * 1000, [this] { ReadClient(); }));
    QObject::disconnect(written);
    ReadClient();
    EXPECT_GE(passes, 4); // two steps of two scans
    EXPECT_EQ(graphsBehind, 0);
    EXPECT_GT(files, 0);
    qsizetype at = 0;
    for (const QString &name : named) {
        const QByteArray notice = "<Optics,New Data File," + name.toUtf8() + ">";
        const qsizetype found = Received.indexOf(notice, at);
        EXPECT_GE(found, at) << notice.toStdString();
        if (found >= 0)
            at = found + notice.size();
    }
}

TEST_F(MethodRun, PauseAndResumeThroughTheRunDialogs)
{
    ASSERT_TRUE(StartUp());
    // Hole 3 at twice the gain: every scan takes two passes.
    TheRotorData->GetCell(2)->GetWavelengths()->GetCurrent()->Gain = 2;
    const int experiment = Experiment->GetExperimentID();
    Run->Commands().StartBtnClick();
    const QString data = Experiment->GetDataPath();
    // Into the second pass of the first scan, after the first pass wrote its files.
    ASSERT_TRUE(Pump.RunUntil(
        [&] { return QFileInfo::exists(QDir(data).filePath("A00001.FI2")) && ProgramFluorescenceSystem()->bScanning; },
        3600 * 1000));

    Answers["StopOrPause"] = QMessageBox::Retry; // Pause
    const qsizetype paused = Display->Calls.size();
    Run->Commands().StopBtnClick();
    EXPECT_TRUE(Run->State.ExperimentPaused);
    EXPECT_FALSE(ScanTimer(*Run)->isActive());
    EXPECT_FALSE(ProgramFluorescenceSystem()->bScanning);
    EXPECT_EQ(Banner(), QStringLiteral("Experiment paused"));
    EXPECT_TRUE(StartButtonResumes(paused));
    Pump.RunFor(60000); // nothing runs meanwhile
    EXPECT_FALSE(ScanTimer(*Run)->isActive());

    Answers["Restart"] = QMessageBox::Yes; // Resume
    Run->Commands().StartBtnClick();
    EXPECT_TRUE(Run->State.IsActive());
    EXPECT_TRUE(ScanTimer(*Run)->isActive());
    ASSERT_TRUE(Pump.RunUntil([this] { return Banner() == QLatin1String("** Protocol Complete **"); },
                              2 * 3600 * 1000));
    Notes->WriteDB();
    Services->Context.RunLog->WriteDB();

    QList<int> codes;
    for (const TEvent &e : Events(experiment))
        codes << e.Code;
    // Paused once (through the Stop button), resumed once.
    EXPECT_EQ(codes.count(29), 1);
    EXPECT_EQ(codes.count(30), 1);
    EXPECT_EQ(codes.count(28), 1);
    EXPECT_EQ(codes.count(4), 4); // the interrupted scan is not counted
    const QStringList notes = NoteTexts(experiment);
    EXPECT_EQ(notes.filter(QRegularExpression("^Method paused\\. ")).size(), 1);
    EXPECT_EQ(notes.filter(QRegularExpression("^Method resumed at step: 1, Machine: ")).size(), 1);

    // The sample cells' files, none written twice under one scan number:
    // hole 2 was swept in the first pass of the interrupted scan 1; the
    // resumed step's scans are 2 to 5.
    EXPECT_EQ(QDir(data).entryList({"*.FI2"}, QDir::Files, QDir::Name),
              (QStringList{"A00001.FI2", "A00002.FI2", "A00003.FI2", "A00004.FI2", "A00005.FI2"}));
    EXPECT_EQ(QDir(data).entryList({"*.FI3"}, QDir::Files, QDir::Name),
              (QStringList{"A00002.FI3", "A00003.FI3", "A00004.FI3", "A00005.FI3"}));
}

// Puts a file in place of a run's data folder, which stops root too.
bool BlockFolder(const QString &data, const QString &away)
{
    QFile blocker(data);
    return QDir().rename(data, away) && blocker.open(QIODevice::WriteOnly);
}

// A data folder that can't be written in the middle of a run (here a file
// in its place, which stops root too) pauses the method after the pass, with
// the system's reason. The pass's scans are kept: a Resume while the folder is
// still unwritable keeps the pause; once it is back, the kept files go first
// and the run reaches its end with every scan's file.
TEST_F(MethodRun, AnUnwritableDataFolderPausesTheRunAndResumeWritesTheKeptScans)
{
    ASSERT_TRUE(StartUp());
    const int experiment = Experiment->GetExperimentID();
    Run->Commands().StartBtnClick();
    const QString data = Experiment->GetDataPath();
    const QString away = data + QStringLiteral(".away");
    ASSERT_TRUE(Pump.RunUntil([] { return ProgramFluorescenceSystem()->bScanning; }, 3600 * 1000));
    const qsizetype scanning = Display->Calls.size();
    ASSERT_TRUE(BlockFolder(data, away));
    ASSERT_TRUE(Pump.RunUntil([this] { return Run->State.ExperimentPaused; }, 3600 * 1000));
    EXPECT_FALSE(ScanTimer(*Run)->isActive());
    EXPECT_EQ(Banner(), QStringLiteral("Experiment paused"));
    EXPECT_TRUE(StartButtonResumes(scanning));
    EXPECT_EQ(ProgramFluorescenceSystem()->UnsavedFiles().size(), 6); // the calibration cell's four channels, two sample cells
    const QString reason = QStringLiteral("(") + QString::fromLocal8Bit(std::strerror(ENOTDIR)) + QStringLiteral(")");
    const auto warned = [&](const char *start) {
        const auto &asked = Prompt.Prompt.Messages;
        return std::count_if(asked.begin(), asked.end(), [&](const auto &m) {
            return m.kind == TPrompt::Warning && m.text.startsWith(QLatin1String(start)) && m.text.contains(reason) &&
                   m.text.contains("A00001.FI2");
        });
    };
    EXPECT_EQ(warned("Scan data files could not be written in "), 1);
    Pump.RunFor(60000); // the pause holds
    EXPECT_FALSE(ScanTimer(*Run)->isActive());

    // Resume with the folder still unwritable: still paused, and told so.
    Answers["Restart"] = QMessageBox::Yes; // Resume
    Run->Commands().StartBtnClick();
    EXPECT_TRUE(Run->State.ExperimentPaused);
    EXPECT_FALSE(ScanTimer(*Run)->isActive());
    EXPECT_EQ(warned("Scan data files still can't be written in "), 1);

    ASSERT_TRUE(QFile::remove(data));
    ASSERT_TRUE(QDir().rename(away, data));
    Run->Commands().StartBtnClick();
    EXPECT_TRUE(Run->State.IsActive());
    EXPECT_TRUE(ProgramFluorescenceSystem()->UnsavedFiles().isEmpty());
    EXPECT_EQ(QDir(data).entryList({"*.FI*"}, QDir::Files).size(), 6); // before any new pass
    ASSERT_TRUE(Pump.RunUntil([this] { return Banner() == QLatin1String("** Protocol Complete **"); },
                              2 * 3600 * 1000));
    Notes->WriteDB();
    const QStringList notes = NoteTexts(experiment);
    EXPECT_EQ(notes.count("Scan data files could not be written " + reason +
                          ": the method is paused; the scans are kept and written when it resumes."),
              1);
    EXPECT_EQ(notes.count("Scan data files still can't be written " + reason + ": the method stays paused."), 1);

    // Every scan's files, whole: the kept scan 1, and the step's two scans
    // after the resume plus the second step's (scans 2 to 5).
    QStringList files;
    for (int scan = 1; scan <= 5; ++scan) {
        for (const char *channel : {"A", "B", "C", "D"})
            files << QStringLiteral("%1%2.FI1").arg(QLatin1String(channel)).arg(scan, 5, 10, QLatin1Char('0'));
        for (int hole = 2; hole <= 3; ++hole)
            files << QStringLiteral("A%1.FI%2").arg(scan, 5, 10, QLatin1Char('0')).arg(hole);
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(QDir(data).entryList({"*.FI*"}, QDir::Files, QDir::Name), files);
    for (const char *kept : {"A00001.FI2", "A00001.FI3"})
        EXPECT_GE(Rows(QDir(data).filePath(kept)).size(), 4) << kept;
}

// A close while the run is paused with its scans kept: they are written
// beside the machine database in a folder named after the run, whole, and
// the last note and the error log say where.
TEST_F(MethodRun, ACloseWritesTheKeptScansWhereTheyCanBeWritten)
{
    ASSERT_TRUE(StartUp());
    const int experiment = Experiment->GetExperimentID();
    Run->Commands().StartBtnClick();
    const QString data = Experiment->GetDataPath();
    ASSERT_TRUE(Pump.RunUntil([] { return ProgramFluorescenceSystem()->bScanning; }, 3600 * 1000));
    ASSERT_TRUE(BlockFolder(data, data + QStringLiteral(".away")));
    ASSERT_TRUE(Pump.RunUntil([this] { return Run->State.ExperimentPaused; }, 3600 * 1000));
    const QStringList kept = ProgramFluorescenceSystem()->UnsavedFiles();
    ASSERT_EQ(kept.size(), 6);
    const QString folder = MachineFolder::Path() + "/Scans of experiment " + QString::number(experiment) + " " +
                           Experiment->DateFolder + "-" + Experiment->TimeFolder;
    EXPECT_EQ(KeptScans::CloseFolder(), folder);

    // Closed by a signal, with no one to answer: run control's close steps.
    Run->CloseAsked();
    Run->CloseAccepted();
    Run->CloseProgram();
    QStringList names;
    for (const QString &file : kept)
        names << QFileInfo(file).fileName();
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), sorted) << folder.toStdString();
    for (const char *name : {"A00001.FI2", "A00001.FI3"})
        EXPECT_GE(Rows(QDir(folder).filePath(name)).size(), 4) << name;
    EXPECT_TRUE(ProgramFluorescenceSystem()->UnsavedFiles().isEmpty());

    const QString told = "Written at the close in " + folder + ": the 6 kept scan data files (their data folder can't be written: " +
                         QString::fromLocal8Bit(std::strerror(ENOTDIR)) + ").";
    EXPECT_EQ(NoteTexts(experiment).last(), told);
    QSqlQuery errors(Db->Mdb());
    ASSERT_TRUE(errors.exec("SELECT Error FROM ErrorLog ORDER BY ErrorIndex DESC LIMIT 1") && errors.next());
    EXPECT_TRUE(errors.value(0).toString().startsWith(told + " A00001.FI1, ")) << errors.value(0).toString().toStdString();
}

// A run stopped while its scans can't be written tries them once more and
// notes those that stay unsaved.
TEST_F(MethodRun, AStopWithUnsavedScansNamesThem)
{
    ASSERT_TRUE(StartUp());
    const int experiment = Experiment->GetExperimentID();
    Run->Commands().StartBtnClick();
    const QString data = Experiment->GetDataPath();
    ASSERT_TRUE(Pump.RunUntil([] { return ProgramFluorescenceSystem()->bScanning; }, 3600 * 1000));
    ASSERT_TRUE(BlockFolder(data, data + QStringLiteral(".away")));
    ASSERT_TRUE(Pump.RunUntil([this] { return Run->State.ExperimentPaused; }, 3600 * 1000));

    Answers["StopOrPause"] = QMessageBox::Abort; // Stop
    Run->Commands().StopBtnClick();
    EXPECT_TRUE(Run->State.ExperimentDone);
    Notes->WriteDB();
    const QStringList unsaved = NoteTexts(experiment).filter(QRegularExpression("^Scan data files not saved in "));
    ASSERT_EQ(unsaved.size(), 1);
    EXPECT_EQ(unsaved.first(), "Scan data files not saved in " + data + " (" + QString::fromLocal8Bit(std::strerror(ENOTDIR)) +
                                   "): A00001.FI1, B00001.FI1, C00001.FI1, D00001.FI1, A00001.FI2, A00001.FI3");
}

// A magnet angle that can't be determined pauses the method with a note
// that says so; Resume determines it again and the run goes on.
TEST_F(MethodRun, AFailedMagnetAngleLeavesTheRunResumable)
{
    ASSERT_TRUE(StartUp());
    Services->Context.Settings->WriteNumber(Setting::CalStripThreshold, Setting::CalStripThreshold.Max); // no strip is that bright
    const int experiment = Experiment->GetExperimentID();
    Run->Commands().StartBtnClick();
    const qsizetype started = Display->Calls.size();
    ASSERT_TRUE(Pump.RunUntil([this] { return Run->State.ExperimentPaused; }, 3600 * 1000));
    EXPECT_TRUE(StartButtonOn());
    EXPECT_TRUE(StartButtonResumes(started));
    Notes->WriteDB();
    EXPECT_TRUE(NoteTexts(experiment).contains(
        "The magnet angle could not be determined: the method is paused. Resume determines it again; Stop ends the run."));

    Services->Context.Settings->WriteNumber(Setting::CalStripThreshold, 500);
    Answers["Restart"] = QMessageBox::Yes; // Resume
    Run->Commands().StartBtnClick();
    EXPECT_TRUE(Run->State.IsActive());
    const QString data = Experiment->GetDataPath();
    ASSERT_TRUE(Pump.RunUntil([&] { return QFileInfo::exists(QDir(data).filePath("A00001.FI2")); }, 3600 * 1000));
}

// A restart from the pause in the second step runs the method again from
// its first step, in a new data folder; a stop through the dialog then ends it.
TEST_F(MethodRun, RestartFromAPauseThenStop)
{
    ASSERT_TRUE(StartUp());
    const int experiment = Experiment->GetExperimentID();
    Run->Commands().StartBtnClick();
    const QString first = Experiment->GetDataPath();
    ASSERT_TRUE(Pump.RunUntil([] { return Steps->Current == 1 && ProgramFluorescenceSystem()->bScanning; }, 3600 * 1000));
    Answers["StopOrPause"] = QMessageBox::Retry; // Pause
    Run->Commands().StopBtnClick();
    ASSERT_TRUE(Run->State.ExperimentPaused);

    Clock.Clock.Advance(2000); // a new time folder
    Answers["Restart"] = QMessageBox::Retry; // Restart
    Answers["ZeroSpeed"] = QMessageBox::No;  // the method sets the speed
    Run->Commands().StartBtnClick();
    EXPECT_TRUE(Run->State.IsActive());
    EXPECT_EQ(Steps->Current, 0);
    EXPECT_NE(Experiment->GetDataPath(), first);
    ASSERT_TRUE(Pump.RunUntil([] { return ProgramFluorescenceSystem()->bScanning; }, 3600 * 1000));
    EXPECT_EQ(Steps->Current, 0);

    Answers["StopOrPause"] = QMessageBox::Abort; // Stop
    Run->Commands().StopBtnClick();
    EXPECT_TRUE(Run->State.ExperimentDone);
    EXPECT_FALSE(ScanTimer(*Run)->isActive());
    EXPECT_EQ(Banner(), QStringLiteral("Method stopped")); // as the note and the run log say
    Notes->WriteDB();
    Services->Context.RunLog->WriteDB();
    const QStringList notes = NoteTexts(experiment);
    EXPECT_EQ(notes.filter(QRegularExpression("^Method restarted\\. Machine: ")).size(), 1);
    EXPECT_EQ(notes.filter(QRegularExpression("^Temperature OK go to rotor speed\\.$")).size(), 1);
    EXPECT_EQ(notes.filter(QRegularExpression("^Method stopped\\. Machine: ")).size(), 1);
    EXPECT_EQ(notes.filter(QRegularExpression("^Protocol done ")).size(), 1);
    QList<int> codes;
    for (const TEvent &e : Events(experiment))
        codes << e.Code;
    EXPECT_EQ(codes.count(29), 2); // the pause, then the stop command
    EXPECT_FALSE(codes.contains(28));
}

// A speed change pauses the method, and the acceleration warms the
// simulated drive out of the temperature tolerance. While the method waits,
// the temperature comes back into the tolerance and stays there, settles
// again, and the method resumes.
TEST_F(MethodRun, AfterASpeedChangeThePausedMethodResumesOnceTheTemperatureIsBack)
{
    Exec("UPDATE Method SET WaitForTemp = 1");
    ASSERT_TRUE(StartUp());
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Run->State.ExperimentStarted);
    ASSERT_TRUE(Pump.RunUntil([] { return ProgramFluorescenceSystem()->bScanning; }, 3600 * 1000));
    Prompt.Prompt.OnExec = [this](QDialog *d) {
        if (auto *rpm = qobject_cast<TRpmSetFrm *>(d))
            rpm->Rpm = 12000;
        return Answers.value(d->objectName(), int(QDialog::Accepted));
    };
    Prompt.Prompt.Answers = {QMessageBox::No}; // the step keeps its speed
    Run->SettingChanges().Rotorspeed1Click();
    ASSERT_TRUE(Run->State.ExperimentPaused);

    TTemperatureSystem *ts = Machine->TemperatureSystem;
    double warmest = 0.0;
    const auto watch = [&] { warmest = std::max(warmest, Machine->GetActualTemperature()); };
    ASSERT_TRUE(Pump.RunUntil([&] { return !ts->IsTemperatureOK(); }, 600000, watch));
    ASSERT_TRUE(Pump.RunUntil([&] { return Machine->StateText() != QLatin1String("Accelerating") && ts->IsTemperatureOK(); },
                              1800 * 1000, watch))
        << Machine->GetActualTemperatureText().toStdString();
    EXPECT_GT(warmest, 20.1);
    Pump.RunFor(120000, watch);
    EXPECT_TRUE(ts->IsTemperatureOK()) << Machine->GetActualTemperatureText().toStdString();
    ASSERT_TRUE(Pump.RunUntil([&] { return ts->bTemperatureOK; }, 600000)); // settled again

    Answers["Restart"] = QMessageBox::Yes; // Resume
    Prompt.Prompt.Messages.clear();
    Run->Commands().StartBtnClick();
    EXPECT_TRUE(Run->State.IsActive());
    for (const TScriptedPrompt::Asked &m : Prompt.Prompt.Messages)
        EXPECT_NE(m.title, QStringLiteral("Cannot start protocol!")) << m.text.toStdString();
}

// A single scan while a method runs pauses the method, sweeps every pass
// once and gives the buttons back.
TEST_F(MethodRun, ASingleScanPausesTheMethod)
{
    ASSERT_TRUE(StartUp());
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Pump.RunUntil([] { return ProgramFluorescenceSystem()->bScanning; }, 3600 * 1000));
    ASSERT_TRUE(Pump.RunUntil([] { return !ProgramFluorescenceSystem()->bScanning; }, 3600 * 1000));
    ASSERT_TRUE(Pump.RunUntil([this] { return Run->State.WaitingBetweenScans; }, 60000));
    const int experiment = Experiment->GetExperimentID();
    // Scans ended, logged or still buffered.
    const auto scansEnded = [&] {
        Services->Context.RunLog->WriteDB();
        const QList<TEvent> events = Events(experiment);
        return int(std::count_if(events.begin(), events.end(), [](const TEvent &e) { return e.Code == 4; }));
    };
    const int scans = scansEnded();
    Run->Commands().OneFScanBtnClick();
    EXPECT_TRUE(Run->State.ExperimentPaused);
    EXPECT_TRUE(ManualScanTimer(*Run)->isActive());
    EXPECT_EQ(Banner(), QStringLiteral("Single scan in progress"));
    EXPECT_EQ(SingleScanButton(), QStringLiteral("Stop"));
    EXPECT_FALSE(StartButtonOn());
    ASSERT_TRUE(Pump.RunUntil([this] { return !ManualScanTimer(*Run)->isActive(); }, 600000));
    EXPECT_EQ(scansEnded(), scans + 1);
    EXPECT_EQ(SingleScanButton(), QStringLiteral("Start"));
    EXPECT_FALSE(ScanTimer(*Run)->isActive()); // the method stays paused
    EXPECT_TRUE(Run->State.ExperimentPaused);
}

// A rotor speed more than 500 rpm off the step's speed during a scan ends
// the run without completing the protocol.
TEST_F(MethodRun, ASpeedDriftDuringAScanEndsTheRun)
{
    ASSERT_TRUE(StartUp());
    const int experiment = Experiment->GetExperimentID();
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Pump.RunUntil([] { return ProgramFluorescenceSystem()->bScanning; }, 3600 * 1000));
    ProgramSignalSimulator()->Restart(3600);
    ASSERT_TRUE(Pump.RunUntil([this] { return Run->State.ExperimentDone; }, 60000));
    EXPECT_EQ(Banner(), QStringLiteral("** Protocol Aborted **"));
    EXPECT_FALSE(ScanTimer(*Run)->isActive());
    Notes->WriteDB();
    Services->Context.RunLog->WriteDB();
    EXPECT_TRUE(NoteTexts(experiment).contains(QStringLiteral("Rotor speed changed during experiment")));
    QList<int> codes;
    for (const TEvent &e : Events(experiment))
        codes << e.Code;
    EXPECT_FALSE(codes.contains(28));
    EXPECT_FALSE(codes.contains(4));
}

} // namespace

namespace {

// Every part of the program reads the settings the store read at the start.
// With a folder where the settings file was, a store made anew would find it
// and set it aside; the program's store holds its values, so the start-up and
// a whole run leave the folder where it is.
TEST_F(MethodRun, TheStartUpAndTheRunReadTheProgramsSettingsStore)
{
    const QString file = TRegFrm::FileName();
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkdir(file));
    ASSERT_TRUE(StartUp());
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Run->State.ExperimentStarted);
    ASSERT_TRUE(Pump.RunUntil([this] { return Banner() == QLatin1String("** Protocol Complete **"); }, 2 * 3600 * 1000));
    EXPECT_TRUE(QFileInfo(file).isDir());
    const QFileInfo info(file);
    EXPECT_EQ(info.dir().entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::AllEntries), QStringList());
    QDir().rmdir(file);
}

} // namespace

namespace {

// Two runs to the end (the second on the record the first one's end made) and
// a third stopped: each run's record carries its set-up's gains, its report
// names them, and the database check finds nothing to remove.
TEST_F(MethodRun, EveryRunsRecordPassesTheDatabaseCheck)
{
    ASSERT_TRUE(StartUp());
    QList<int> runs;
    QStringList folders;
    for (int run = 0; run < 2; ++run) {
        runs << Experiment->GetExperimentID();
        Run->Commands().StartBtnClick();
        ASSERT_TRUE(Run->State.ExperimentStarted);
        folders << Experiment->GetDataPath();
        ASSERT_TRUE(Pump.RunUntil([this] { return Banner() == QLatin1String("** Protocol Complete **"); },
                                  2 * 3600 * 1000));
        Clock.Clock.Advance(2000); // the next run's own time folder
    }
    runs << Experiment->GetExperimentID();
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Pump.RunUntil([] { return ProgramFluorescenceSystem()->bScanning; }, 3600 * 1000));
    Answers["StopOrPause"] = QMessageBox::Abort; // Stop
    Run->Commands().StopBtnClick();
    ASSERT_TRUE(Run->State.ExperimentDone);
    runs << Experiment->GetExperimentID(); // the next run's record, made at the stop
    ASSERT_EQ(QSet<int>(runs.begin(), runs.end()).size(), 4);

    for (int experiment : runs) {
        QSqlQuery q(Db->Mdb());
        q.prepare("SELECT count(*) FROM FloGains WHERE ExperimentID = ?");
        q.addBindValue(experiment);
        ASSERT_TRUE(q.exec() && q.next());
        EXPECT_GE(q.value(0).toInt(), 2) << experiment; // the two sample cells at least
    }
    if (HaveUnrtf()) {
        const QString text = UnrtfText(QDir(folders[1]).filePath(QStringLiteral("Report.rtf")));
        EXPECT_TRUE(text.contains("Gain settings for excitation 488 nm")) << text.toStdString();
    }

    Prompt.Prompt.Messages.clear();
    Prompt.Prompt.DefaultAnswer = QMessageBox::No;
    TDBTool tool;
    tool.CheckDBClick();
    const QString found = tool.RichEdit1->toPlainText();
    for (int experiment : runs)
        EXPECT_FALSE(found.contains(QStringLiteral("Experiment %1 ").arg(experiment))) << found.toStdString();
    for (int experiment : runs)
        for (const TScriptedPrompt::Asked &m : Prompt.Prompt.Messages)
            EXPECT_NE(m.text, QStringLiteral("Delete data for experiment %1?").arg(experiment));
}

} // namespace

namespace {

// A method whose steps hold what the drive or the rotor can't do (from an old
// or edited database) is refused at Start, naming the step and its value;
// nothing reaches the drive and no run begins.
TEST_F(MethodRun, AStepOutsideTheLimitsIsRefusedBeforeTheRunStarts)
{
    ASSERT_TRUE(StartUp());
    const struct {
        const char *speed1, *temperature1, *speed2;
        QString refusal;
    } cases[] = {
        {"0", "20", nullptr, "step 1: the rotor speed of 0 rpm is outside the drive's range of 1 to 60000 rpm"},
        {"-3000", "20", nullptr, "step 1: the rotor speed of -3000 rpm is outside the drive's range of 1 to 60000 rpm"},
        {"'fast'", "20", nullptr, "step 1: the rotor speed stored (\"fast\") is not a number"},
        {"NULL", "20", nullptr, "step 1: the rotor speed stored (empty) is not a number"},
        {"1e9", "20", nullptr, "step 1: the rotor speed of 1000000000 rpm is outside the drive's range of 1 to 60000 rpm"},
        {"3000", "1e6", nullptr, "step 1: the temperature of 1000000 C is outside the range of 0 to 40 C"},
        {"3000", "-5", nullptr, "step 1: the temperature of -5 C is outside the range of 0 to 40 C"},
        {"'x'", "'y'", nullptr,
         "step 1: the rotor speed stored (\"x\") is not a number and the temperature stored (\"y\") is not a number"},
        {"3000", "20", "-1", "step 2: the rotor speed of -1 rpm is outside the drive's range of 1 to 60000 rpm"},
        // Above the rotor's top speed (50000 here) a step is skipped; with none left, nothing runs.
        {"55000", "20", "52000", "no step may run on this rotor, whose top speed is 50000 rpm (step 1 at 55000 rpm, step 2 at 52000 rpm)"},
    };
    TheRotorData->TopSpeed = QStringLiteral("50000");
    const QString requestedTemperature = Machine->RequestedTemperature;
    const auto refused = [&](const QString &refusal) {
        Steps->ReadDB(1);
        Prompt.Prompt.Messages.clear();
        DriveFrames.clear();
        Run->Commands().StartBtnClick();
        EXPECT_FALSE(Run->State.ExperimentStarted) << refusal.toStdString();
        ASSERT_EQ(Prompt.Prompt.Messages.size(), 1) << refusal.toStdString();
        EXPECT_EQ(Prompt.Prompt.Messages[0].title, QStringLiteral("Cannot start protocol!"));
        EXPECT_EQ(Prompt.Prompt.Messages[0].text, "The method \"Two steps\" can't run: " + refusal +
                                                      ". Correct the method, or choose another, before starting.");
        Pump.RunFor(5000);
        EXPECT_FALSE(ScanTimer(*Run)->isActive());
        EXPECT_EQ(Machine->RequestedSpeed, QStringLiteral("0")) << refusal.toStdString();
        EXPECT_EQ(Machine->RequestedTemperature, requestedTemperature) << refusal.toStdString();
    };
    for (const auto &c : cases) {
        Exec("DELETE FROM Steps");
        Exec(QStringLiteral("INSERT INTO Steps (MethodID, Temperature, RotorSpeed, Delay, Interval, Repetitions) "
                            "VALUES (1, %1, %2, 0, 0, 1)")
                 .arg(QLatin1String(c.temperature1), QLatin1String(c.speed1)));
        if (c.speed2)
            Exec(QStringLiteral("INSERT INTO Steps (MethodID, Temperature, RotorSpeed, Delay, Interval, Repetitions) "
                                "VALUES (1, 20, %1, 0, 0, 1)")
                     .arg(QLatin1String(c.speed2)));
        refused(c.refusal);
    }

    // The waits and the end of every step too, and the rating of the cells
    // in the set-up, named with the step.
    const struct {
        const char *values; // Temperature, RotorSpeed, Delay, Interval, Repetitions of step 2
        QString refusal;
    } fields[] = {
        {"20, 3000, 0, 0, 0", "step 2: the repetitions of 0 give neither a number of scans nor a duration"},
        {"20, 3000, 0, 0, -3", "step 2: the duration of 3 s is outside the range of 60 to 3599940 s (00:01 to 999:59)"},
        {"20, 3000, -100, 0, 1", "step 2: the wait to scan of -100 s is outside the range of 0 to 3599999 s (999:59:59)"},
        {"20, 3000, 0, -50, 1", "step 2: the interval between scans of -50 s is outside the range of 0 to 3599999 s (999:59:59)"},
        {"20, 3000, 2147483647, 0, 1",
         "step 2: the wait to scan of 2147483647 s is outside the range of 0 to 3599999 s (999:59:59)"},
        {"20, 3000, 0, 0, 2147483647", "step 2: the 2147483647 scans are outside the range of 1 to 10000 scans"},
        {"20, 45000, 0, 0, 1",
         "step 2: the rotor speed of 45000 rpm is above the rating of cell type \"Rated\" (hole 1), 44000 rpm"},
    };
    ASSERT_FALSE(TheRotorData->GetCells().isEmpty());
    CellData *cell = TheRotorData->GetCells().front();
    const int rating = cell->MaximumSpeed;
    const QString name = cell->CellName;
    cell->MaximumSpeed = 44000;
    cell->CellName = QStringLiteral("Rated");
    for (const auto &c : fields) {
        Exec("DELETE FROM Steps");
        Exec("INSERT INTO Steps (MethodID, Temperature, RotorSpeed, Delay, Interval, Repetitions) VALUES (1, 20, 3000, 0, 0, 1)");
        Exec(QStringLiteral("INSERT INTO Steps (MethodID, Temperature, RotorSpeed, Delay, Interval, Repetitions) VALUES (1, %1)")
                 .arg(QLatin1String(c.values)));
        refused(c.refusal);
    }
    cell->MaximumSpeed = rating;
    cell->CellName = name;
    Exec("DELETE FROM Steps");
    Exec("INSERT INTO Steps (MethodID, Temperature, RotorSpeed, Delay, Interval, Repetitions) VALUES (1, 20, 55000, 0, 0, 1)");
    Exec("INSERT INTO Steps (MethodID, Temperature, RotorSpeed, Delay, Interval, Repetitions) VALUES (1, 20, 52000, 0, 0, 1)");

    // One step the rotor allows is enough: the one above it is skipped.
    Exec("UPDATE Steps SET RotorSpeed = 3000 WHERE RotorSpeed = 52000");
    Steps->ReadDB(1);
    Prompt.Prompt.Messages.clear();
    Run->Commands().StartBtnClick();
    EXPECT_TRUE(Run->State.ExperimentStarted);
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    EXPECT_EQ(Steps->Current, 1);
}

// A step put at fault while the run is paused (the step's speed set from
// outside the editor) ends the run when it comes up, with its number and value,
// before the drive is asked for it.
TEST_F(MethodRun, AStepAtFaultWhenItComesUpEndsTheRun)
{
    ASSERT_TRUE(StartUp());
    const int experiment = Experiment->GetExperimentID();
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Run->State.ExperimentStarted);
    Steps->RotorSpeed[1] = -3000;
    ASSERT_TRUE(Pump.RunUntil([this] { return Run->State.ExperimentDone; }, 2 * 3600 * 1000));
    EXPECT_EQ(Banner(), QStringLiteral("** Protocol Aborted **"));
    Notes->WriteDB();
    EXPECT_TRUE(NoteTexts(experiment).contains(
        "Method step: 2 can't run: the rotor speed of -3000 rpm is outside the drive's range of 1 to 60000 rpm. Protocol aborted."));
    EXPECT_FALSE(std::any_of(DriveFrames.begin(), DriveFrames.end(), [](const QByteArray &f) { return f.contains("-3000"); }));
}

} // namespace

namespace {

// Counts the statements a database connection runs while it lives.
struct TStatementCount {
    explicit TStatementCount(const QSqlDatabase &db) : Handle(*static_cast<sqlite3 *const *>(db.driver()->handle().constData()))
    {
        sqlite3_trace_v2(Handle, SQLITE_TRACE_STMT, [](unsigned, void *self, void *, void *) {
            ++static_cast<TStatementCount *>(self)->Count;
            return 0;
        }, this);
    }
    ~TStatementCount() { sqlite3_trace_v2(Handle, 0, nullptr, nullptr); }
    sqlite3 *Handle;
    int Count = 0;
};

// The whole-run fixture with the machine database on a small disk of its own.
class MethodRunOnSmallDisk : public MethodRun
{
protected:
    void SetUp() override
    {
        if (!Disk.Available())
            GTEST_SKIP() << "no right to mount a file system here";
        OpenDatabase(Disk.Path() + QStringLiteral("/MachineDB.sqlite"));
        AddSetupAndMethod({{3000, 10, 0, 2}, {3000, 0, 30, 2}});
        ScriptPrompt();
        RecordFrames();
        MakeRun();
    }
    TSmallDisk Disk;
};

// The machine database's disk full in the middle of a run while a client adds
// 3000 notes: the run goes on, the operator is told once, no call waits on the
// database (the client's status request is answered at once), and when room
// is made every note is written once and the log says since when.
TEST_F(MethodRunOnSmallDisk, AFullDiskIsToldOnceAndNothingIsLost)
{
    // More notes than a connection may add in a person's time.
    struct TNoteBoundScope {
        TNoteBoundScope() { TSimpleZEVSocket::NotesPerMinute = TSimpleZEVSocket::NoteCharsPerMinute = 1000000; }
        ~TNoteBoundScope()
        {
            TSimpleZEVSocket::NotesPerMinute = TSimpleZEVSocket::MaxNotesPerMinute;
            TSimpleZEVSocket::NoteCharsPerMinute = TSimpleZEVSocket::MaxNoteCharsPerMinute;
        }
    } bound;
    ASSERT_TRUE(StartUp());
    ConnectClient();
    const int experiment = Experiment->GetExperimentID();
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Pump.RunUntil([] { return ProgramFluorescenceSystem()->bScanning; }, 3600 * 1000, [this] { ReadClient(); }));
    Notes->WriteDB();
    Services->Context.RunLog->WriteDB();
    QStringList logged;
    TErrorLogWatch watch(logged);
    const qsizetype shown = Prompt.Prompt.Shown.size();
    ASSERT_TRUE(Disk.Fill());

    constexpr int notes = 3000;
    TStatementCount statements(Db->Mdb());
    int mostInABurst = 0;
    for (int sent = 0; sent < notes;) {
        QByteArray burst;
        for (int k = 0; k < 10; ++k, ++sent)
            burst += "<Experiment,Add Experimental Note,note " + QByteArray::number(sent) + ">";
        Client->write(burst);
        Client->flush();
        const int before = statements.Count;
        QTest::qWait(1);
        Pump.RunFor(100, [this] { ReadClient(); });
        mostInABurst = std::max(mostInABurst, statements.Count - before);
    }
    // No burst waits on the database that can't be written: its writes are
    // tried once a retry wait, a few rows first, not the whole buffer at
    // every note (that ran some 10,000 statements here, a burst thousands).
    EXPECT_LE(mostInABurst, 100);
    EXPECT_LE(statements.Count, 1000);
    const QString last = QStringLiteral("Added by Operator: note %1").arg(notes - 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Notes->PendingText(Notes->PendingCount() - 1) == last; }, 30000));
    EXPECT_GT(Notes->PendingCount(), notes / 2); // the disk took some before it was full
    EXPECT_EQ(Banner(), QStringLiteral("Experiment in progress"));
    Received.clear();
    Client->write("<ZEV,Get ZEV Status>");
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            ReadClient();
            return Received.contains("<ZEV,Get ZEV Status,");
        },
        10000));
    Pump.RunFor(60000); // the run's own writes go on failing meanwhile

    const QString full = "The machine database can't be written (";
    EXPECT_EQ(logged.filter(full).size(), 1) << logged.join("\n").toStdString();
    EXPECT_EQ(Prompt.Prompt.Shown.size(), shown + 1); // the error window, once
    EXPECT_EQ(ErrorLog->GetForm()->Lines().filter(full).size(), 1);

    ASSERT_TRUE(Disk.Free());
    Pump.RunFor(15000); // past the retry wait
    EXPECT_EQ(Notes->PendingCount(), 0);
    EXPECT_EQ(Services->Context.RunLog->PendingCount(), 0);
    const QStringList stored = NoteTexts(experiment).filter(QRegularExpression("^Added by Operator: note \\d+$"));
    EXPECT_EQ(stored.size(), notes);
    EXPECT_EQ(QSet<QString>(stored.begin(), stored.end()).size(), notes); // each once
    QSqlQuery q(Db->Mdb());
    ASSERT_TRUE(q.exec("SELECT Error FROM ErrorLog WHERE Error LIKE 'The machine database is written again since %'"));
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).toString().contains("; it could not be written from ")) << q.value(0).toString().toStdString();
    EXPECT_FALSE(q.next());
    // What the log could not take while the disk was full is there now.
    ASSERT_TRUE(q.exec("SELECT count(*) FROM ErrorLog WHERE Error LIKE 'The machine database can''t be written (%'") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    ASSERT_TRUE(q.exec("PRAGMA integrity_check") && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("ok"));
}

} // namespace
