// One scan pass of an 8-hole set-up in testing mode under the virtual clock,
// at 60,000 rpm: the program's own work per radial position (take the block,
// find the speed, one point of every channel, the move to the next position).
// The simulator builds each block (with its default full simulation) before
// the position's work; that is timed apart, as testing mode pays it and the
// hardware path does not. Reports both against the time the rotor needs for
// the position's revolutions.
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Opticalsystems.h"
#include "core/Clock.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/Options.h"
#include "instrument/Adboard.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "instrument/TimingEnvironment.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Experiment.h"
#include "setup/RadialIncrements.h"
#include "setup/Rotordata.h"
#include "setup/Xlmethod.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <memory>

namespace {

constexpr int Rpm = 60000;
constexpr int Holes = 8;
constexpr int ChannelsPerCell = 3;

// The program's objects as the simulator sees them. Rotor timing gets one
// that is not in testing mode, so that it takes the block the simulator left
// in the board's buffers instead of having a new one built.
class TBenchEnvironment : public TTimingEnvironment
{
public:
    explicit TBenchEnvironment(bool testing) { Settings.Testing = testing; }
    QList<TSimCell> SimulatorCells() override
    {
        QList<TSimCell> cells;
        for (CellData *cell : TheRotorData->GetCells()) {
            TSimCell sim;
            sim.TypeName = cell->CellName;
            sim.HasSettings = true;
            sim.Voltage = 1000;
            sim.Gain = 1;
            for (const ChannelData *ch : cell->GetChannelList()) {
                TSimChannel k;
                k.Top = ch->GetTop();
                k.Bottom = ch->GetBottom();
                k.SectorWidth = ch->GetSectorWidth();
                k.DataAngle = ch->GetDataAngle(2);
                k.AcquisitionAngle = ch->GetAcquisitionAngle(2);
                sim.Channels << k;
            }
            cells << sim;
        }
        return cells;
    }
    double AcquisitionAngle(int cell, int channel) override
    {
        return TheRotorData->GetCell(cell)->GetChannel(channel)->GetAcquisitionAngle(2);
    }
    double PositionerRadius(int) override { return SteppingMotors->FloPositioner()->GetPositionInUnits(); }
};

// The controller with no port: frames are dropped.
class TSilentMotors : public TSteppingMotors
{
public:
    int Write(const uint8_t *, int count) override { return count; }
};

struct Bench {
    QTemporaryDir Dir;
    TVirtualClockScope Clock;
    TXLMTables Db;
    std::unique_ptr<TOptions> Opts;
    std::unique_ptr<TDefinitions> Defs;
    std::unique_ptr<TXLMethod> Method;
    std::unique_ptr<TExperiment> Expt;
    std::unique_ptr<TSilentMotors> Motors;
    std::unique_ptr<TMachine> Drive;
    RotorData Rotor;
    TBenchEnvironment Env{true};
    TBenchEnvironment TimingEnv{false};
    std::unique_ptr<TADBoard> Board;
    std::unique_ptr<RotorTiming> Timing;
    std::unique_ptr<TOpticalSystems> Systems;
    std::unique_ptr<TSignalSimulator> Simulator;
    TFluorescenceSystem *Fs = nullptr;
    bool Ready = false;

    Bench()
    {
        XLMTables = &Db;
        if (!Db.Open(Dir.filePath("MachineDB.sqlite")))
            return;
        Opts = std::make_unique<TOptions>();
        Options = Opts.get();
        Options->Testing = true;
        Options->HasFluorescence = true;
        Defs = std::make_unique<TDefinitions>();
        Definitions = Defs.get();
        Method = std::make_unique<TXLMethod>();
        XLMethod = Method.get();
        XLMethod->MethodID = 1;
        Expt = std::make_unique<TExperiment>();
        Experiment = Expt.get();
        Experiment->SetDataPath(Dir.path());
        Experiment->GetRadialIncrement(2)->SetIncrement(100);
        Motors = std::make_unique<TSilentMotors>();
        SteppingMotors = Motors.get();
        Stepper *axis = Motors->FloPositioner();
        axis->SetUnitNumber(1);
        axis->SetCalibrationPoint(10000.0);
        axis->SetOffset(5.85);
        axis->SetSlope(0.0001);
        axis->SetMinimum(5.6);
        axis->SetMaximum(7.3);
        Drive = std::make_unique<TMachine>();
        Machine = Drive.get();
        Drive->VacuumSystem->bBelow175 = true;
        Drive->Actual->SetSpeed(QString::number(Rpm));

        Rotor.SetNumberOfHoles(Holes);
        TheRotorData = &Rotor;
        Rotor.GetCell(0)->CellName = QStringLiteral("Calibration");
        for (CellData *cell : Rotor.GetCells()) {
            cell->SetNumberOfChannels(ChannelsPerCell);
            for (int k = 0; k < ChannelsPerCell; ++k) {
                ChannelData *ch = cell->GetChannel(k);
                ch->SetTop(5.9);
                ch->SetBottom(7.2);
                ch->SetSectorOffset(2.0 + 12.0 * k);
            }
        }
        Rotor.SetCellAngles();

        for (TBenchEnvironment *e : {&Env, &TimingEnv}) {
            e->Settings.XformDiscriminator = 1500;
            e->SimDataOffset = 7.0;
            e->ActualRpm = Rpm;
            e->Spinning = true;
            e->PMTOn = e->LightStable = true;
            e->UseFullSimulation = true;
        }
        Board = std::make_unique<TADBoard>(nullptr, nullptr, &Env);
        ADBoard = Board.get();
        Timing = std::make_unique<RotorTiming>(nullptr, &TimingEnv);
        TheRotorTiming = Timing.get();
        Systems = std::make_unique<TOpticalSystems>();
        OpticalSystems = Systems.get();
        Fs = FluorescenceSystem;
        Simulator = std::make_unique<TSignalSimulator>(nullptr, &Env);
        SignalSimulator = Simulator.get();
        Simulator->Setup();
        Simulator->Restart(Rpm);
        Fs->SetupCells();
        Ready = Fs && !Fs->bNothingToScan && StartPass();
    }
    ~Bench()
    {
        if (Fs)
            Fs->Stop();
        SignalSimulator = nullptr;
        Simulator.reset();
        OpticalSystems = nullptr;
        Systems.reset();
        TheRotorTiming = nullptr;
        Timing.reset();
        ADBoard = nullptr;
        Board.reset();
        TheRotorData = nullptr;
        Machine = nullptr;
        Drive.reset();
        SteppingMotors = nullptr;
        Motors.reset();
        Experiment = nullptr;
        Expt.reset();
        XLMethod = nullptr;
        Method.reset();
        Definitions = nullptr;
        Defs.reset();
        Options = nullptr;
        Opts.reset();
        XLMTables = nullptr;
    }

    // A new pass, brought to its first position.
    bool StartPass()
    {
        if (!Fs->StartScan())
            return false;
        for (int guard = 0; guard < 100 && !Fs->StepTimer->isActive(); ++guard) {
            if (Fs->VerifyTimer->isActive())
                Fs->VerifyTimerTimer();
            else if (Fs->WaitTimer->isActive())
                Fs->WaitTimerTimer();
        }
        return Fs->StepTimer->isActive();
    }
};

void ScanPassPosition(benchmark::State &state)
{
    Bench b;
    if (!b.Ready) {
        state.SkipWithError("the pass did not start");
        return;
    }
    int64_t points = 0;
    double seconds = 0.0, simulated = 0.0;
    for (auto _ : state) {
        if (!b.Fs->StepTimer->isActive() && !b.StartPass()) {
            state.SkipWithError("the next pass did not start");
            break;
        }
        const auto s0 = std::chrono::steady_clock::now();
        b.Simulator->Simulate(false); // the board's block
        simulated += std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count();
        const int before = b.Rotor.GetCell(1)->GetChannel(0)->GetPointCount();
        const auto t0 = std::chrono::steady_clock::now();
        b.Fs->StepTimerTimer();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        seconds += std::chrono::duration<double>(t1 - t0).count();
        points += b.Rotor.GetCell(1)->GetChannel(0)->GetPointCount() > before;
    }
    if (points == 0 && state.iterations() > 10)
        state.SkipWithError("no point was taken");
    // The rotor's time for the revolutions of one position's block.
    const double revolutions = b.TimingEnv.Averages() + 2;
    const double rotorMs = revolutions * 60000.0 / Rpm;
    const double workMs = seconds * 1000.0 / static_cast<double>(state.iterations());
    const double simulatorMs = simulated * 1000.0 / static_cast<double>(state.iterations());
    state.SetLabel(QStringLiteral("block 4 x %1 samples, %2 averaged revolutions, testing mode")
                       .arg(b.Board->GetSamplesPerChannel() + 1)
                       .arg(b.TimingEnv.Averages())
                       .toStdString());
    state.counters["revolutions"] = b.TimingEnv.Averages();
    state.counters["channels"] = Holes * ChannelsPerCell;
    state.counters["samples_per_channel"] = b.Board->GetSamplesPerChannel();
    state.counters["rotor_ms"] = rotorMs;
    state.counters["work_ms"] = workMs;
    state.counters["work_pct_of_rotor"] = 100.0 * workMs / rotorMs;
    state.counters["simulator_block_ms"] = simulatorMs;
    state.counters["simulator_pct_of_rotor"] = 100.0 * simulatorMs / rotorMs;
    state.counters["positions_with_points_pct"] = 100.0 * static_cast<double>(points) / state.iterations();
}

} // namespace

BENCHMARK(ScanPassPosition)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // The machine folder and settings stay in a folder of the run's own.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
