#include "OpticsFixture.h"
#include "support/RotorSetupEnvironment.h"
#include "support/ClientNotices.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Lightdetector.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/Pga.h"
#include "acquisition/Pmt.h"
#include "core/Registryfrm.h"
#include "instrument/ADSetting.h"
#include "instrument/Adboard.h"
#include "instrument/Fxldata.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "instrument/TimingEnvironment.h"
#include "run/ZEVsocket.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Experiment.h"
#include "setup/Flowavelength.h"
#include "setup/Notes.h"
#include "setup/RadialIncrements.h"
#include "setup/Rotordata.h"
#include "setup/Xlmethod.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// What the simulator sees of the program: the rotor set-up with its cells'
// settings, the positioner's radius and the optics' photomultiplier, as the
// running program gives them.
class TRunEnvironment : public TRotorSetupEnvironment
{
public:
    TRunEnvironment()
    {
        CellSettings = [](int cell) { return OpticalSystems->GetCellSettings(cell, 2); };
    }
    bool IsPMTOn(int system) override { return OpticalSystems->IsPMTOn(system); }
    bool IsLightStable(int system) override { return OpticalSystems->IsLightStable(system); }
};

constexpr double Cal = 10000.0; // µm at 5.85 cm

struct TPass {
    int Number;
    double RadialMin, RadialMax;
    int Positions;
    QString Header; // the detector settings of the pass, as the files carry them
};

struct TRow {
    double Radius, Signal;
};

} // namespace

// A fresh machine in testing mode: a 4-hole set-up with the calibration cell
// in hole 1, two cells to scan in holes 2 and 4 and hole 3 not scanned, the
// method's settings as a new method gets them, the simulator behind the
// board, and a remote client logged in to receive the notices.
class FluorescenceRun : public OpticsTest
{
protected:
    void SetUp() override
    {
        OpticsTest::SetUp();
        ASSERT_TRUE(Data.isValid());
        Reg = std::make_unique<TRegFrm>();
        Method = std::make_unique<TXLMethod>();
        XLMethod = Method.get();
        XLMethod->MethodID = 1;
        Expt = std::make_unique<TExperiment>();
        Experiment = Expt.get();
        Experiment->SetDataPath(Data.path());
        Experiment->GetRadialIncrement(2)->SetIncrement(100);

        Stepper *axis = Motors->FloPositioner();
        ASSERT_NE(axis, nullptr);
        SetUpRadialPositioner(*axis);

        Rotor.SetNumberOfHoles(4);
        TheRotorData = &Rotor;
        Geometry(0, 6.1, 6.4);
        Geometry(1, 6.0, 6.3);
        Geometry(2, 6.0, 6.3);
        Geometry(3, 6.5, 6.7);
        Rotor.GetCell(0)->CellName = "Calibration";
        Rotor.GetCell(0)->DoScanFluorescence = false; // swept in every pass all the same
        Rotor.GetCell(2)->DoScanFluorescence = false;
        // The second group: the same voltage at twice the gain.
        Rotor.GetCell(3)->GetWavelengths()->GetCurrent()->Gain = 2;
        Rotor.SetCellAngles();

        Drive->Actual->SetSpeed("3000");
        Drive->Actual->SetTemperatureText("20.0");
        Drive->ElapsedText = "0000600";
        Drive->Omega2TText = "5.9218E07";

        Env.Settings.XformDiscriminator = 1500;
        Env.SimDataOffset = 7.0; // the timing pulse is found at its middle
        Env.ActualRpm = 3000;
        Env.Spinning = true;
        TTimingEnvironment::Install(&Env);
        Board = std::make_unique<TADBoard>();
        ADBoard = Board.get();
        Timing = std::make_unique<RotorTiming>();
        TheRotorTiming = Timing.get();
        Systems = std::make_unique<TOpticalSystems>();
        OpticalSystems = Systems.get();
        ASSERT_NE(ProgramFluorescenceSystem(), nullptr);
        Fs = ProgramFluorescenceSystem();
        Fs->SetRunRecords(Drive.get(), Expt.get());
        OpticalSystems->FluorescenceLaser()->bLightStable = true;
        Simulator = std::make_unique<TSignalSimulator>();
        ADBoard->SetSimulator(Simulator.get());
        Simulator->Setup();
        Simulator->Restart(3000);

        Server = std::make_unique<TSimpleZEVSocket>(nullptr, Reg.get());
        Server->ServerAddress->setText("127.0.0.1");
        Server->ServerPort->setText("0");
        Server->StartButtonClick();
        ASSERT_NE(Server->ListeningPort(), 0);
        QObject::connect(Fs, &TFluorescenceSystem::PassWritten, Server.get(), &TSimpleZEVSocket::SendNewDataFiles);
        QObject::connect(&Client, &QTcpSocket::readyRead, [this] { Received += QString::fromUtf8(Client.readAll()); });
        Client.connectToHost(QHostAddress::LocalHost, Server->ListeningPort());
        ASSERT_TRUE(Client.waitForConnected(5000));
        Client.write("UserName=Operator\r\n");
        ASSERT_TRUE(QTest::qWaitFor([this] { return Received.contains("has connected."); }, 5000));
        Received.clear();
        Errors.Lines.clear();
    }
    void TearDown() override
    {
        Client.abort();
        Server.reset();
        Simulator.reset();
        OpticalSystems = nullptr;
        Systems.reset();
        TheRotorTiming = nullptr;
        Timing.reset();
        ADBoard = nullptr;
        Board.reset();
        TTimingEnvironment::Install(nullptr);
        TheRotorData = nullptr;
        Experiment = nullptr;
        Expt.reset();
        XLMethod = nullptr;
        Method.reset();
        Reg.reset();
        OpticsTest::TearDown();
    }

    void Geometry(int hole, double top, double bottom)
    {
        for (ChannelData *ch : Rotor.GetCell(hole)->GetChannelList()) {
            ch->SetTop(top);
            ch->SetBottom(bottom);
        }
        // Channel B's window lies 20 degrees after A's.
        Rotor.GetCell(hole)->GetChannel(1)->SetSectorOffset(22.0);
    }

    // Runs the scanner's timers as the event loop would, until the pass ends.
    TPass RunPass()
    {
        TPass pass{Fs->PassNumber, Fs->RadialMin, Fs->RadialMax, 0, {}};
        const int moves = Motors->Frames.size();
        for (int guard = 0; Fs->bScanning && guard < 10000; ++guard) {
            if (Fs->VerifyTimer->isActive()) {
                Clock.Clock.Advance(2000);
                Fs->VerifyTimerTimer();
            } else if (Fs->WaitTimer->isActive()) {
                Clock.Clock.Advance(1000);
                Fs->WaitTimerTimer();
            } else if (Fs->StepTimer->isActive()) {
                Clock.Clock.Advance(Fs->StepTimer->interval());
                Fs->StepTimerTimer();
            } else {
                ADD_FAILURE() << "no scanner timer running during a pass";
                break;
            }
        }
        for (int i = moves; i < Motors->Frames.size(); ++i)
            pass.Positions += Motors->Frames[i].Command == 21;
        return pass;
    }

    // One scan as run control runs it: the first pass, then the next one
    // whenever a pass has ended and the scan is not complete.
    QList<TPass> RunScan(bool start = true)
    {
        QList<TPass> passes;
        if (start) {
            EXPECT_TRUE(Fs->StartScan());
        }
        for (int guard = 0; guard < 10; ++guard) {
            passes << RunPass();
            if (Fs->bAllGainsDone)
                break;
            if (!Fs->BeginScan()) {
                ADD_FAILURE() << "next pass failed: " << Fs->PassFailureText().toStdString();
                break;
            }
        }
        return passes;
    }

    QStringList Files() const { return QDir(Data.path()).entryList(QDir::Files, QDir::Name); }

    QStringList ReadFile(const QString &name) const
    {
        QFile f(QDir(Data.path()).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }

    static QList<TRow> Rows(const QStringList &lines)
    {
        QList<TRow> rows;
        for (const QString &line : lines.mid(2)) {
            const QStringList f = line.split(' ', Qt::SkipEmptyParts);
            rows << TRow{f.value(0).toDouble(), f.value(1).toDouble()};
        }
        return rows;
    }

    // Every notice sent so far, in order.
    QStringList Notices() { return TakeClientNotices(Received); }

    QTemporaryDir Data;
    TRunEnvironment Env;
    std::unique_ptr<TRegFrm> Reg;
    std::unique_ptr<TXLMethod> Method;
    std::unique_ptr<TExperiment> Expt;
    RotorData Rotor;
    std::unique_ptr<TADBoard> Board;
    std::unique_ptr<RotorTiming> Timing;
    std::unique_ptr<TOpticalSystems> Systems;
    std::unique_ptr<TSignalSimulator> Simulator;
    std::unique_ptr<TSimpleZEVSocket> Server;
    QTcpSocket Client;
    QString Received;
    TFluorescenceSystem *Fs = nullptr;
};

// A new method's cells take the settings that give the detector a signal.
TEST_F(FluorescenceRun, ANewMethodsSettingsAreUsable)
{
    for (int hole : {0, 1, 2}) {
        const ADSetting *s = Rotor.GetCell(hole)->GetWavelengths()->GetCurrent();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Voltage, 1000);
        EXPECT_EQ(s->Gain, 1);
        EXPECT_EQ(s->Range, 4);
    }
}

// One scan: a pass per group of equal settings, each over its own cells'
// radial range with the calibration cell in both; one file per channel and
// pass, named by the scan number, each holding its channel's profile; one
// notice per file.
TEST_F(FluorescenceRun, OneScanOfTwoSettingsGroups)
{
    Fs->SetupCells();
    EXPECT_FALSE(Fs->bNothingToScan);
    EXPECT_FALSE(Fs->bAllGainsDone);
    EXPECT_EQ(Fs->ScanNumber, 1);
    TPMT *pmt = OpticalSystems->FluorescenceDetector()->PMT;
    EXPECT_FALSE(pmt->bOn);

    const QList<TPass> passes = RunScan();
    EXPECT_TRUE(Errors.Lines.isEmpty()) << qPrintable(Errors.Lines.join('\n'));
    ASSERT_EQ(passes.size(), 2);
    // Pass 1: the calibration cell and hole 2, 6.0 to 6.4 cm; pass 2: the
    // calibration cell and hole 4, 6.1 to 6.7 cm; a position every 0.01 cm.
    EXPECT_EQ(passes[0].Number, 1);
    EXPECT_DOUBLE_EQ(passes[0].RadialMin, 6.0);
    EXPECT_DOUBLE_EQ(passes[0].RadialMax, 6.4);
    EXPECT_EQ(passes[0].Positions, 41);
    EXPECT_EQ(passes[1].Number, 2);
    EXPECT_DOUBLE_EQ(passes[1].RadialMin, 6.1);
    EXPECT_DOUBLE_EQ(passes[1].RadialMax, 6.7);
    EXPECT_EQ(passes[1].Positions, 61);
    EXPECT_FALSE(Motors->Commands().contains(20)); // testing mode: the axis takes its position directly
    EXPECT_TRUE(pmt->bOn);
    EXPECT_TRUE(Fs->bAllGainsDone);
    EXPECT_FALSE(Fs->bScanning);
    EXPECT_FALSE(Fs->PassFailed());
    EXPECT_EQ(Fs->ScanNumber, 2);
    EXPECT_EQ(Fs->PassNumber, 1);

    const QStringList expected{"1_A00001.FI1", "1_B00001.FI1", "A00001.FI1", "A00001.FI2",
                               "A00001.FI4",   "B00001.FI1",   "B00001.FI2", "B00001.FI4"};
    EXPECT_EQ(Files(), expected);
    QStringList notices;
    for (const char *name : {"A00001.FI1", "B00001.FI1", "A00001.FI2", "B00001.FI2", "1_A00001.FI1",
                                "1_B00001.FI1", "A00001.FI4", "B00001.FI4"})
        notices << "<Optics,New Data File," + QDir(Data.path()).filePath(QString::fromLatin1(name)) + ">";
    EXPECT_EQ(Notices(), notices);
    EXPECT_EQ(Rotor.GetCell(0)->GetChannel(0)->GetScanFiles().size(), 2);
    EXPECT_EQ(Rotor.GetCell(1)->GetChannel(0)->GetScanFiles().size(), 1);
    EXPECT_TRUE(Rotor.GetCell(2)->GetChannel(0)->GetScanFiles().isEmpty());

    const struct {
        const char *File;
        int Hole, Channel;
        double Top, Bottom;
        const char *Settings;
        int Rows;
    } files[] = {{"A00001.FI2", 1, 0, 6.0, 6.3, "Gain: 1 Range: 4", 31},
                 {"B00001.FI2", 1, 1, 6.0, 6.3, "Gain: 1 Range: 4", 31},
                 {"A00001.FI4", 3, 0, 6.5, 6.7, "Gain: 2 Range: 4", 21},
                 {"B00001.FI4", 3, 1, 6.5, 6.7, "Gain: 2 Range: 4", 21},
                 {"A00001.FI1", 0, 0, 6.1, 6.4, "Gain: 1 Range: 4", 31},
                 {"1_B00001.FI1", 0, 1, 6.1, 6.4, "Gain: 2 Range: 4", 31}};
    for (const auto &f : files) {
        SCOPED_TRACE(f.File);
        const QStringList lines = ReadFile(f.File);
        ASSERT_GT(lines.size(), 2);
        EXPECT_TRUE(lines[0].endsWith(QString(":  Voltage: %1 %2").arg(pmt->Count).arg(f.Settings)))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[1].startsWith(QString("F %1 20.0 03000 0000600 5.9218E07 488 ").arg(f.Hole + 1)))
            << lines[1].toStdString();
        const QList<TRow> rows = Rows(lines);
        ASSERT_EQ(rows.size(), f.Rows);
        // Ascending radius, every radius inside the channel.
        EXPECT_NEAR(rows.first().Radius, f.Top, 1e-9);
        EXPECT_NEAR(rows.last().Radius, f.Bottom, 1e-9);
        const int reading = Simulator->GetReading(f.Hole, f.Channel, 2);
        ASSERT_GT(reading, 100);
        // The simulator draws the channel from just inside its top (0.03 cm,
        // none for the calibration cell) to just before its bottom.
        const double edge = f.Top + (f.Hole == 0 ? 0.0 : 0.03);
        for (const TRow &r : rows) {
            if (r.Radius > edge + 0.005 && r.Radius < f.Bottom - 0.005) {
                EXPECT_NEAR(r.Signal, reading + 15, 10) << r.Radius;
            } else if (r.Radius < edge - 0.005) {
                EXPECT_LT(r.Signal, 40) << r.Radius; // the baseline
            }
        }
    }
}

// The photomultiplier is switched on by the pass itself, with the pass's
// settings: a run that found no new magnet angle still records its signal.
TEST_F(FluorescenceRun, APassSwitchesThePhotomultiplierOnAtItsSettings)
{
    Fs->SetupCells();
    TLightDetector *detector = OpticalSystems->FluorescenceDetector();
    ASSERT_TRUE(Fs->StartScan());
    EXPECT_TRUE(detector->PMT->bOn);
    EXPECT_NEAR(detector->PMT->Count, 1000, 1);
    EXPECT_EQ(detector->PGA->LowValue(), 0);
    RunPass();
    ASSERT_TRUE(Fs->BeginScan());
    EXPECT_EQ(detector->PGA->LowValue(), 1); // gain 2 for the second group
    EXPECT_EQ(Fs->CurrentGain, 2);

    EXPECT_TRUE(Errors.Lines.isEmpty()) << qPrintable(Errors.Lines.join('\n'));

    // Without the optics vacuum the interlock keeps it off, and the pass
    // says so once, in the error log and in the run's notes.
    TNotes notes;
    Notes = &notes;
    Fs->Stop();
    OpticalSystems->PMTOff();
    SetVacuum(false);
    ASSERT_TRUE(Fs->StartScan());
    EXPECT_FALSE(detector->PMT->bOn);
    const QString text = "Fluorescence scan 1, pass 1: the photomultiplier could not be switched on (the optics "
                         "interlock (vacuum) refused it); this pass records no signal.";
    EXPECT_EQ(Errors.Lines, QStringList{text});
    ASSERT_EQ(notes.PendingCount(), 1);
    EXPECT_EQ(notes.PendingText(0), text);
    Fs->Stop();
    Notes = nullptr;
}

// Buffers sized for one increment keep every point of a later pass with a
// finer one.
TEST_F(FluorescenceRun, AFinerIncrementForALaterPassKeepsEveryPoint)
{
    Fs->SetupCells();
    Experiment->GetRadialIncrement(2)->SetIncrement(10);
    RunScan();
    ASSERT_TRUE(Files().contains("A00001.FI2"));
    EXPECT_EQ(Rows(ReadFile("A00001.FI2")).size(), 301); // 6.0 to 6.3 cm every 0.001 cm
}

// A pass whose files can't be written keeps them apart: the next pass starts
// empty and writes its own files, and the unsaved ones are written under
// their own names before it. Nothing is merged, nothing dropped.
TEST_F(FluorescenceRun, FilesThatCantBeWrittenAreWrittenBeforeTheNextPass)
{
    const QString folder = Data.filePath("gone");
    Experiment->SetDataPath(folder);
    Fs->SetupCells();
    ASSERT_TRUE(Fs->StartScan());
    RunPass();
    const QStringList unsaved = Fs->UnsavedFiles();
    EXPECT_EQ(unsaved.size(), 4); // the calibration cell's and hole 2's channels
    EXPECT_TRUE(Errors.Lines.contains("Scan data files not saved yet, written again before the next pass: " +
                                      unsaved.join(", ")))
        << qPrintable(Errors.Lines.join('\n'));
    for (const CellData *cell : Rotor.GetCells())
        for (const ChannelData *channel : cell->GetChannelList())
            EXPECT_EQ(channel->GetPointCount(), 0);

    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(Fs->BeginScan());
    EXPECT_TRUE(Fs->UnsavedFiles().isEmpty());
    RunPass();
    const auto rows = [&](const char *name) {
        QFile f(QDir(folder).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return Rows(QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts)).size();
    };
    EXPECT_EQ(rows("A00001.FI2"), 31);   // pass 1 only
    EXPECT_EQ(rows("A00001.FI1"), 31);   // the calibration cell in pass 1 ...
    EXPECT_EQ(rows("1_A00001.FI1"), 31); // ... and in pass 2
    EXPECT_EQ(rows("A00001.FI4"), 21);
}

// Scans follow one another under the next number; a paused scan resumed
// after some of its files were written goes on under the next number, so
// that no name is written twice under one number.
TEST_F(FluorescenceRun, AResumedScanTakesTheNextScanNumber)
{
    Fs->SetupCells();
    ASSERT_TRUE(Fs->StartScan());
    RunPass();
    ASSERT_TRUE(Fs->BeginScan());
    // Pause in the middle of the second pass.
    Fs->VerifyTimerTimer();
    Fs->WaitTimerTimer();
    for (int i = 0; i < 45; ++i)
        Fs->StepTimerTimer();
    EXPECT_GT(Rotor.GetCell(3)->GetChannel(0)->GetPointCount(), 0);
    EXPECT_TRUE(Fs->Pause());
    EXPECT_TRUE(Fs->bPauseScan);
    EXPECT_FALSE(Fs->bScanning);
    EXPECT_FALSE(Fs->StepTimer->isActive());

    EXPECT_TRUE(Fs->Resume());
    EXPECT_FALSE(Fs->bPauseScan);
    EXPECT_TRUE(Fs->bScanning);
    EXPECT_EQ(Fs->PassNumber, 1);
    EXPECT_EQ(Fs->ScanNumber, 2);
    EXPECT_EQ(Rotor.GetCell(3)->GetChannel(0)->GetPointCount(), 0); // the interrupted points are gone
    EXPECT_EQ(RunScan(false).size(), 2);
    EXPECT_EQ(Fs->ScanNumber, 3);

    // A scan paused before it wrote anything keeps its number.
    Fs->ResetCells();
    ASSERT_TRUE(Fs->BeginScan());
    Fs->Pause();
    Fs->Resume();
    EXPECT_EQ(Fs->ScanNumber, 3);
    RunScan(false);

    QStringList twice;
    for (const QString &name : Files())
        if (name.startsWith("1_") && !name.endsWith(".FI1")) // the calibration cell is written every pass
            twice << name;
    EXPECT_TRUE(twice.isEmpty()) << qPrintable(twice.join(' '));
    EXPECT_TRUE(Files().contains("A00001.FI2"));
    EXPECT_FALSE(Files().contains("A00001.FI4"));
    for (const char *name : {"A00002.FI2", "A00002.FI4", "A00003.FI2", "A00003.FI4"})
        EXPECT_TRUE(Files().contains(name)) << name;
}

// A stopped pass no longer reads as sweeping, so run control does not wait on it.
TEST_F(FluorescenceRun, StopEndsThePass)
{
    Fs->SetupCells();
    ASSERT_TRUE(Fs->StartScan());
    EXPECT_TRUE(Fs->IsPassRunning());
    EXPECT_TRUE(Fs->Stop());
    EXPECT_FALSE(Fs->IsPassRunning());
    EXPECT_FALSE(Fs->bPauseScan);
    EXPECT_FALSE(Fs->VerifyTimer->isActive());
    EXPECT_FALSE(Fs->WaitTimer->isActive());
}

// A next pass that cannot start says why, and stays failed: nothing is
// started or moved by trying it again.
TEST_F(FluorescenceRun, AFailedNextPassGivesAClearFailure)
{
    const struct {
        const char *Name;
        std::function<void()> Break;
        TFluorescenceSystem::TPassFailure Failure;
    } cases[] = {
        {"NoPositioner", [this] { Motors->FloPositioner()->SetID(-7); },
         TFluorescenceSystem::TPassFailure::NoPositioner},
        // The set-up replaced without setting the cells up again.
        {"SetupChanged", [this] { Rotor.SetNumberOfHoles(2); }, TFluorescenceSystem::TPassFailure::NoCellLeft},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Rotor.SetNumberOfHoles(4);
        Rotor.GetCell(3)->GetWavelengths()->GetCurrent()->Gain = 2;
        Motors->FloPositioner()->SetID(Definitions->GetSystemInt("FloPositioner"));
        Fs->SetupCells();
        ASSERT_TRUE(Fs->StartScan());
        RunPass();
        ASSERT_FALSE(Fs->bAllGainsDone);
        c.Break();
        Motors->Frames.clear();
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_FALSE(Fs->BeginScan());
            EXPECT_TRUE(Fs->PassFailed());
            EXPECT_EQ(Fs->PassFailure, c.Failure);
            EXPECT_FALSE(Fs->PassFailureText().isEmpty());
            EXPECT_FALSE(Fs->bScanning);
            EXPECT_FALSE(Fs->bActive);
            EXPECT_FALSE(Fs->bAllGainsDone);
        }
        EXPECT_TRUE(Motors->Frames.isEmpty());
        EXPECT_FALSE(Fs->VerifyTimer->isActive());
        // A new scan clears it once the cause is gone.
        Fs->ResetCells();
        EXPECT_FALSE(Fs->PassFailed());
    }
}

// With no cell to scan the scan is complete at once and no pass starts;
// that is no failure.
TEST_F(FluorescenceRun, NothingToScan)
{
    Rotor.GetCell(0)->CellName = "Velocity";
    for (CellData *cell : Rotor.GetCells())
        cell->DoScanFluorescence = false;
    Fs->SetupCells();
    EXPECT_TRUE(Fs->bNothingToScan);
    EXPECT_TRUE(Fs->bAllGainsDone);
    EXPECT_DOUBLE_EQ(Fs->RadialMin, 5.6);
    EXPECT_DOUBLE_EQ(Fs->RadialMax, 7.3);
    EXPECT_FALSE(Fs->BeginScan());
    EXPECT_FALSE(Fs->PassFailed());
    EXPECT_TRUE(Fs->Pause());
    EXPECT_FALSE(Fs->bPauseScan);
    EXPECT_TRUE(Files().isEmpty());
}

// The scan timer follows the positioner's step, never below 20 ms.
TEST_F(FluorescenceRun, ScanTimerInterval)
{
    const int cases[][2] = {{5, 20}, {10, 20}, {11, 11}, {100, 100}};
    for (const auto &c : cases) {
        Motors->FloPositioner()->SetStepSize(c[0]);
        EXPECT_EQ(Fs->ScanTimerInterval(), c[1]) << c[0];
    }
}
