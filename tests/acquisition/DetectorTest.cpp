#include "OpticsFixture.h"

#include "acquisition/Lightdetector.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/Pga.h"
#include "acquisition/Pmt.h"
#include "instrument/ADSetting.h"
#include "setup/Celldata.h"
#include "setup/Flowavelength.h"
#include "setup/Rotordata.h"

using AO = TFakeBoardLibrary::AnalogOutput;
using BO = TFakeBoardLibrary::BitOutput;

namespace {
// The fake library's code for a voltage on the photomultiplier's range (1: +/-5 V).
uint16_t Code(double volts)
{
    return static_cast<uint16_t>(std::lround(volts / 5.0 * 2048.0 + 2048.0));
}
}

class DetectorTest : public BoardOpticsTest
{
protected:
    void SetUp() override
    {
        BoardOpticsTest::SetUp();
        MapDetector();
    }
    void TearDown() override
    {
        OpticalSystems = nullptr;
        BoardOpticsTest::TearDown();
    }
    // The optical systems with the fluorescence detector, outputs of creation cleared.
    TOpticalSystems &Create()
    {
        Systems = std::make_unique<TOpticalSystems>();
        OpticalSystems = Systems.get();
        Analog().clear();
        Bits().clear();
        return *Systems;
    }
    TPMT &Pmt() { return *Systems->FluorescenceDetector()->PMT; }

    std::unique_ptr<TOpticalSystems> Systems;
};

struct VoltageCase {
    const char *Name;
    float Volts;
    bool Vacuum, Override;
    QList<AO> Written;
    uint16_t Count;
};

class PmtVoltage : public DetectorTest, public ::testing::WithParamInterface<VoltageCase>
{
};

// Outside testing mode the voltage, limited to 0..0.91 V, goes to the D/A
// channel; the interlock turns a refused request into the off code.
TEST_P(PmtVoltage, WrittenCode)
{
    const VoltageCase &c = GetParam();
    Create();
    SetVacuum(c.Vacuum);
    Systems->SetManualOverride(c.Override);
    Pmt().SetPMTVoltage(c.Volts);
    EXPECT_EQ(Analog(), c.Written);
    EXPECT_EQ(Pmt().Count, c.Count);
    EXPECT_FALSE(Pmt().bOn); // setting a voltage does not switch it on
    EXPECT_TRUE(Errors.Lines.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, PmtVoltage,
    ::testing::Values(VoltageCase{"Half", 0.5f, true, false, {AO{1, 0, 1, Code(0.5)}}, Code(0.5)},
                      VoltageCase{"AboveLimit", 1.2f, true, false, {AO{1, 0, 1, Code(0.91)}}, Code(0.91)},
                      VoltageCase{"Negative", -0.1f, true, false, {AO{1, 0, 1, Code(0.0)}}, Code(0.0)},
                      VoltageCase{"ZeroSwitchesOff", 0.0f, true, false, {AO{1, 0, 1, 2048}}, 0},
                      VoltageCase{"NoVacuum", 0.5f, false, false, {AO{1, 0, 1, 2048}}, 0},
                      VoltageCase{"NoVacuumOverride", 0.5f, false, true, {AO{1, 0, 1, Code(0.5)}}, Code(0.5)}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(DetectorTest, TestingModeStoresTheCountAndWritesNothing)
{
    SetTesting(true);
    Create();
    Pmt().SetPMTVoltage(0.5f);
    EXPECT_EQ(Pmt().Count, 2047);
    Pmt().On();
    EXPECT_TRUE(Pmt().bOn);
    EXPECT_EQ(Pmt().Count, 2047); // re-applied as count / 4095 V without losing one
    Pmt().Off();
    Systems->FluorescenceDetector()->PGA->SetGain(8);
    EXPECT_TRUE(Analog().isEmpty());
    EXPECT_TRUE(Bits().isEmpty());
}

TEST_F(DetectorTest, OnNeedsVacuumAndAVoltage)
{
    Create();
    Pmt().On(); // never set: count 0
    EXPECT_FALSE(Pmt().bOn);
    EXPECT_EQ(Analog(), (QList<AO>{{1, 0, 1, 2048}}));

    Pmt().SetPMTVoltage(0.5f);
    Analog().clear();
    Pmt().On();
    EXPECT_TRUE(Pmt().bOn);
    EXPECT_EQ(Analog(), (QList<AO>{{1, 0, 1, Code(0.5)}}));

    SetVacuum(false);
    Analog().clear();
    Pmt().On();
    EXPECT_FALSE(Pmt().bOn);
    EXPECT_EQ(Analog(), (QList<AO>{{1, 0, 1, 2048}}));
}

TEST_F(DetectorTest, FailedConversionWritesTheOffCode)
{
    Create();
    Fake.Library.Failures["VoltsToCount"] = TFakeBoardLibrary::Failed;
    Pmt().SetPMTVoltage(0.5f);
    EXPECT_EQ(Errors.Lines, QStringList{"PMT::SetPMTVoltage, Convert voltage to short int."});
    EXPECT_EQ(Analog(), (QList<AO>{{1, 0, 1, 2048}}));
}

// Without a map row the photomultiplier and the amplifier drive nothing.
TEST_F(DetectorTest, UnmappedDetectorWritesNothing)
{
    Exec("DELETE FROM DAFunctions");
    Exec("DELETE FROM DIOFunctions WHERE Function = 8");
    Create();
    EXPECT_EQ(Pmt().GetDAChannel(), -1);
    Pmt().SetPMTVoltage(0.5f);
    Pmt().On();
    Pmt().Off();
    Systems->FluorescenceDetector()->PGA->SetGain(8);
    EXPECT_TRUE(Analog().isEmpty());
    EXPECT_TRUE(Bits().isEmpty());
}

TEST_F(DetectorTest, DetectorTakesItsPlacesFromTheMap)
{
    Create();
    TLightDetector *d = Systems->FluorescenceDetector();
    EXPECT_EQ(d->PMT->GetBoard(), 1);
    EXPECT_EQ(d->PMT->GetDAChannel(), 0);
    EXPECT_EQ(d->PMT->GetInputChannel(), 1);
    EXPECT_EQ(d->PGA->GetBoard(), 1);
    EXPECT_EQ(d->PGA->GetPort(), 12);
    EXPECT_EQ(d->PGA->GetLowBit(), 0);
    EXPECT_EQ(d->PGA->GetHighBit(), 1);
    // The defaults are held, not written, until the first gain.
    EXPECT_EQ(d->PGA->LowValue(), 0);
    EXPECT_EQ(d->PGA->HighValue(), 1);
    EXPECT_TRUE(Bits().isEmpty());
}

TEST_F(DetectorTest, GainCodesSetTwoBits)
{
    Create();
    TPGA &pga = *Systems->FluorescenceDetector()->PGA;
    const struct {
        int Code, Low, High;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 0, 1}, {5, 1, 1}, {7, 1, 1}, {8, 1, 1}, {16, 1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Code);
        Bits().clear();
        pga.SetGain(c.Code);
        EXPECT_EQ(Bits(), (QList<BO>{{1, 12, 0, uint16_t(c.Low)}, {1, 12, 1, uint16_t(c.High)}}));
    }
}

// Only system 2 has hardware: the other numbers are accepted and ignored.
TEST_F(DetectorTest, DispatchBySystemNumber)
{
    TOpticalSystems &os = Create();
    EXPECT_TRUE(os.ApplyVoltageGain(1, 2047, 4));
    EXPECT_TRUE(os.ApplySettings(5, 2047, 4, 0));
    os.PMTOnFor(1);
    os.PMTOffFor(1);
    os.LaserOffFor(3);
    EXPECT_TRUE(Analog().isEmpty());
    EXPECT_TRUE(Bits().isEmpty());
    EXPECT_FALSE(os.IsPMTOn(1));
    EXPECT_FALSE(os.IsLightStable(1));
    EXPECT_EQ(os.GetCellSettings(0, 1), nullptr);

    // System 2: the voltage first, then the gain; the range of the item is not applied.
    EXPECT_TRUE(os.ApplySettings(2, 2047, 4, 0));
    EXPECT_EQ(Analog(), (QList<AO>{{1, 0, 1, Code(2047 / 4095.0)}}));
    EXPECT_EQ(Bits(), (QList<BO>{{1, 12, 0, 0}, {1, 12, 1, 1}}));
    os.PMTOnFor(2);
    EXPECT_TRUE(os.IsPMTOn(2));
    os.PMTOffFor(2);
    EXPECT_FALSE(os.IsPMTOn(2));
}

TEST_F(DetectorTest, VoltageGainUsesTheOneVoltRange)
{
    SetTesting(true);
    TOpticalSystems &os = Create();
    RotorData rotor;
    rotor.SetNumberOfHoles(4);
    TheRotorData = &rotor;
    ADSetting *item = rotor.GetCell(3)->GetWavelengths()->GetCurrent();
    ASSERT_NE(item, nullptr);
    item->Range = 0;
    EXPECT_EQ(os.GetCellSettings(3, 2), item);
    EXPECT_EQ(os.GetCellSettings(3, 1), nullptr);
    EXPECT_EQ(os.GetCellSettings(4, 2), nullptr);
    TheRotorData = nullptr;
    // The item that ApplyVoltageGain builds carries BIP1VOLTS (4), whatever the cell's range.
    EXPECT_TRUE(os.ApplyVoltageGain(2, 1000, 2));
    EXPECT_EQ(Pmt().Count, 1000);
    EXPECT_EQ(Systems->FluorescenceDetector()->PGA->LowValue(), 1);
    EXPECT_EQ(Definitions->GetRangeInt("BIP1VOLTS"), 4);
}

// The switch-offs give way to the mirror-alignment wizard's override; the switch-on does not.
TEST_F(DetectorTest, OverrideKeepsThePhotomultiplierOn)
{
    TOpticalSystems &os = Create();
    os.ApplySettings(2, 2047, 1, 4);
    os.PMTOn();
    ASSERT_TRUE(os.IsPMTOn(2));
    os.SetManualOverride(true);
    os.PMTOff();
    os.PMTOffFor(2);
    EXPECT_TRUE(os.IsPMTOn(2));
    os.SetManualOverride(false);
    os.PMTOff();
    EXPECT_FALSE(os.IsPMTOn(2));

    // Under the override the photomultiplier's interlock lets it on without vacuum.
    SetVacuum(false);
    os.SetManualOverride(true);
    os.PMTOn();
    EXPECT_TRUE(os.IsPMTOn(2));
}

// A scan pass applies its settings and switches the photomultiplier on, so
// that the pass records the detector's signal, not the baseline.
TEST_F(DetectorTest, PassSettingsSwitchThePhotomultiplierOn)
{
    TOpticalSystems &os = Create();
    ADSetting item;
    item.Voltage = 2047;
    item.Gain = 2;
    EXPECT_TRUE(os.ApplyPassSettings(2, &item));
    EXPECT_TRUE(os.IsPMTOn(2));
    const uint16_t code = Code(2047 / 4095.0);
    EXPECT_EQ(Analog(), (QList<AO>{{1, 0, 1, code}, {1, 0, 1, code}}));
    EXPECT_EQ(Bits(), (QList<BO>{{1, 12, 0, 1}, {1, 12, 1, 0}}));

    // Without vacuum the pass can't switch it on and says so.
    os.PMTOff();
    SetVacuum(false);
    Analog().clear();
    EXPECT_FALSE(os.ApplyPassSettings(2, &item));
    EXPECT_FALSE(os.IsPMTOn(2));
    EXPECT_EQ(Analog().last(), (AO{1, 0, 1, 2048}));

    EXPECT_TRUE(os.ApplyPassSettings(1, &item));
}

TEST_F(DetectorTest, WithoutFluorescenceEverythingIsANoOp)
{
    TOpticalSystems os(nullptr, false);
    OpticalSystems = &os;
    ADSetting item;
    EXPECT_FALSE(os.ApplyDetectorSettings(2, &item));
    EXPECT_FALSE(os.ApplyVoltageGain(2, 1000, 1));
    EXPECT_TRUE(os.ApplyDetectorSettings(1, &item));
    os.PMTOn();
    os.PMTOff();
    os.LaserOff();
    EXPECT_FALSE(os.IsPMTOn(2));
    EXPECT_FALSE(os.IsLightStable(2));
    EXPECT_TRUE(Analog().isEmpty());
    EXPECT_TRUE(Bits().isEmpty());
}
