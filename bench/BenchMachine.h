#pragma once
// What the benchmarks of a spinning 8-hole set-up share: a machine database
// in a folder of its own, the options in testing mode with fluorescence, the
// definitions, a method and an experiment, a stepper controller without a
// port and its radial positioner of 5.6 to 7.3 cm, the drive at 60,000 rpm
// with the optics vacuum good, a rotor of 8 cells of 3 channels (the first
// the calibration cell) and the simulator's environments. The benchmark adds
// the board, rotor timing, optics and simulator it needs.
#include "core/Clock.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/Options.h"
#include "instrument/ADSetting.h"
#include "instrument/Machine.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "instrument/TimingEnvironment.h"
#include "run/ProgramTimingEnvironment.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Experiment.h"
#include "setup/RadialIncrements.h"
#include "setup/Rotordata.h"
#include "setup/Xlmethod.h"

#include <QTemporaryDir>
#include <memory>

// The set-up as the simulator sees it, every cell at 1000 counts and gain 1.
// The testing flag is the benchmark's choice: rotor timing not in testing
// mode takes the block the simulator left in the board's buffers (or the fake
// library's, on the hardware path) instead of having one built.
class TBenchEnvironment : public TTimingEnvironment
{
public:
    explicit TBenchEnvironment(bool testing)
    {
        Settings.Testing = testing;
        Every.Voltage = 1000;
        Every.Gain = 1;
    }
    QList<TSimCell> SimulatorCells() override
    {
        return RotorSimulatorCells([this](int) { return &Every; });
    }
    double AcquisitionAngle(int cell, int channel) override { return RotorAcquisitionAngle(cell, channel); }
    double PositionerRadius(int) override { return SteppingMotors->FloPositioner()->GetPositionInUnits(); }

    ADSetting Every;
};

// The controller with no port: frames are dropped.
class TSilentMotors : public TSteppingMotors
{
public:
    int Write(const uint8_t *, int count) override { return count; }
};

struct TBenchMachine {
    static constexpr int Rpm = 60000;
    static constexpr int Holes = 8;
    static constexpr int ChannelsPerCell = 3;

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
    bool MachineReady = false;

    TBenchMachine()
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
        MachineReady = true;
    }
    // Runs after the benchmark's own clean-up (its members go first).
    ~TBenchMachine()
    {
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
};
