// The board scan, the speed factors and the simulator's settings against a
// fresh machine database, the options, the definitions and the settings store.
#include "core/MachineDbFixture.h"
#include "core/Definitions.h"
#include "core/Options.h"
#include "core/Registryfrm.h"
#include "instrument/Adboard.h"
#include "instrument/MachineTimingEnvironment.h"
#include "instrument/Signalsimulator.h"
#include "instrument/SpeedFactor.h"
#include "instrument/TimingEnvironment.h"
#include "platform/FakeBoardLibrary.h"

#include <QFile>

namespace {

class MachineBoard : public MachineDbTest
{
protected:
    void SetUp() override
    {
        QFile::remove(TRegFrm::FileName());
        MachineDbTest::SetUp();
        Reg = std::make_unique<TRegFrm>();
        // The machine's environment, with the settings store as the services hand it.
        Environment.SetSettings(Reg.get());
        TTimingEnvironment::Install(&Environment);
    }
    void TearDown() override
    {
        ADBoard = nullptr;
        Board.reset();
        Options = nullptr;
        Opt.reset();
        Definitions = nullptr;
        Defs.reset();
        TTimingEnvironment::Install(nullptr);
        Reg.reset();
        TBoardLibrary::Install(nullptr);
        MachineDbTest::TearDown();
    }
    void Start()
    {
        Defs = std::make_unique<TDefinitions>();
        Definitions = Defs.get();
        Opt = std::make_unique<TOptions>(nullptr, Reg.get());
        Options = Opt.get();
        Board = std::make_unique<TADBoard>();
        ADBoard = Board.get();
    }
    std::unique_ptr<TRegFrm> Reg;
    TMachineTimingEnvironment Environment;
    std::unique_ptr<TDefinitions> Defs;
    std::unique_ptr<TOptions> Opt;
    std::unique_ptr<TADBoard> Board;
};

} // namespace

TEST_F(MachineBoard, FreshMachineWithoutBoardRunsInTestingMode)
{
    Exec("UPDATE Options SET Testing = 0");
    Start();
    EXPECT_TRUE(Options->Testing);
    EXPECT_EQ(Value("SELECT Testing FROM Options").toInt(), 1);
    EXPECT_FALSE(Options->HasADBoard);
    EXPECT_TRUE(Board->GetCurrentValues().startsWith("In test mode: "));
}

// A fresh machine knows the three boards of the board layer: with them the
// board scan leaves testing mode, and the board's range is the detector
// input's one volt full scale.
TEST_F(MachineBoard, ThreeKnownBoardsTurnTestingModeOff)
{
    TFakeBoardLibrary fake;
    fake.Boards = {{0, TFakeBoardLibrary::FastADType}, {1, TFakeBoardLibrary::CounterType},
                   {2, TFakeBoardLibrary::DigitalType}};
    TBoardLibrary::Install(&fake);
    Start();
    EXPECT_FALSE(Options->Testing);
    EXPECT_EQ(Value("SELECT Testing FROM Options").toInt(), 0);
    EXPECT_EQ(Options->ADBoard, 0);
    EXPECT_EQ(Options->CTRBoard, 1);
    EXPECT_TRUE(Options->HasADBoard && Options->HasCTRBoard);
    EXPECT_EQ(Board->Range, 4);
    const QList<TFakeBoardLibrary::AnalogOutput> centred{{1, 0, 1, 2048}, {1, 1, 1, 2048}};
    EXPECT_EQ(fake.AnalogOutputs, centred);
}

TEST_F(MachineBoard, SimulatorSettingsLiveInTheSettingsStore)
{
    Start();
    {
        // A fresh machine's simulator takes the settings store's offset (its
        // effect on the data window is the simulator's own test).
        TSignalSimulator simulator;
        simulator.Setup();
        EXPECT_DOUBLE_EQ(simulator.GetDataOffset(), TSettingsFile::NumberDefault(Setting::SimDataOffset));
        EXPECT_EQ(Options->XformDiscriminator, 1500);
    }
    Reg->WriteNumber(Setting::SimDataOffset, 3.5);
    Reg->WriteFlag(Setting::UseFullSimulation, false);
    TSignalSimulator simulator;
    simulator.Setup();
    EXPECT_DOUBLE_EQ(simulator.GetDataOffset(), 3.5);
    EXPECT_FALSE(simulator.UseFullSimulation);
}

TEST_F(MachineBoard, SpeedFactorsByDetectorType)
{
    TSpeedFactor factors;
    ASSERT_TRUE(factors.ReadDB()); // a fresh machine has none: no window moves
    for (int type : {1, 2, 3, 4, 5, 7})
        EXPECT_EQ(factors.GetSpeedFactor(type), 0.0);

    for (auto [type, factor] : {std::pair{2, 0.5}, {1, 0.25}, {7, 0.125}, {5, 0.75}, {9, 4.0}})
        Exec("INSERT INTO SpeedFactors (DetectorTypeID, SpeedFactor) VALUES (?, ?)", {type, factor});
    ASSERT_TRUE(factors.ReadDB());
    EXPECT_EQ(factors.GetSpeedFactor(2), 0.5);
    EXPECT_EQ(factors.GetSpeedFactor(1), 0.25);
    EXPECT_EQ(factors.GetSpeedFactor(7), 0.75); // types 5 and 7 share one factor; the last row wins
    EXPECT_EQ(factors.GetSpeedFactor(9), 0.0);

    factors.WriteDB(2, 1.5);
    EXPECT_EQ(factors.GetSpeedFactor(2), 0.5); // until read again
    factors.WriteDB(3, 2.0);                   // no row yet: one is added
    ASSERT_TRUE(factors.ReadDB());
    EXPECT_EQ(factors.GetSpeedFactor(2), 1.5);
    EXPECT_EQ(Value("SELECT SpeedFactor FROM SpeedFactors WHERE DetectorTypeID = 3").toDouble(), 2.0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM SpeedFactors").toInt(), 6);
    EXPECT_EQ(Value("SELECT SpeedFactor FROM SpeedFactors WHERE DetectorTypeID = 1").toDouble(), 0.25);
    EXPECT_TRUE(Log.Texts.isEmpty()) << Log.Texts.join("\n").toStdString();
}
