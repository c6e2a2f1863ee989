/*
 * Drives the rotor signal simulator and rotor timing against each other, with a simulated drive, a
 * virtual clock and an acquisition board whose buffers both sides share. A test puts speed, cells
 * and settings into E, calls Setup to take them in, then has Simulate or Restart draw a block into
 * the board's channel buffers. MeasureSpeed and GetSignalAndNoise read that block back, so most
 * expectations compare what was drawn with what was measured. The order matters: a change in E
 * shows in the samples once a new block is built.
 */
#include "TimingFixture.h"

#include "core/Prompt.h"
#include "core/SettingsFile.h"
#include "instrument/SimOpt.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

class Simulation : public TimingFixture
{
protected:
    // Runs for each test on a new fixture object, so values one test leaves in E, Timing or
    // Simulator don't reach the next. Loops inside a single test do share them.
    void SetUp() override
    {
        Create(false);
        CreateSimulator();
    }
    // A spinning rotor at rpm: the drive reports it, the ramp has nothing to do.
    void Spin(int rpm)
    {
        // The drive's state has to be in place before Setup and Restart, because Restart draws the
        // block at once and the tests read the buffer straight after Spin.
        E.ActualRpm = rpm;
        E.Spinning = rpm > 0;
        Simulator->Setup();
        Simulator->Restart(rpm);
    }
    bool HasPulse(int channel)
    {
        // The timing channel rests at 2047 by default, so a sample above 3000 can only come from a
        // pulse. The pointer is raw, and the samples per channel give its end.
        const uint16_t *s = Board->GetChannelBuffer(channel);
        return std::any_of(s, s + Board->GetSamplesPerChannel(), [](uint16_t v) { return v > 3000; });
    }
};

TEST_F(Simulation, AtRestTheBlockHoldsNoPulsesAndNoSpeed)
{
    ASSERT_TRUE(E.Settings.Testing);
    Simulator->Setup();
    // A stale speed is planted so that the zero expected below has to be written by the failed
    // measurement. The block itself is 70,000 samples at 200,000 per second, or 0.35 s.
    Timing->LastGoodRpm = 500;
    ASSERT_TRUE(Simulator->Simulate(false));
    EXPECT_EQ(Simulator->Points, 70000);
    EXPECT_EQ(Board->GetRate(), 200000);
    EXPECT_EQ(Board->GetSamplesPerChannel(), 70000);
    EXPECT_FALSE(Timing->MeasureSpeed());
    EXPECT_EQ(Timing->LastGoodRpm, 0);
    EXPECT_EQ(Timing->Rpm, 0);
    EXPECT_FALSE(HasPulse(0));
}

TEST_F(Simulation, NotReadyBeforeSetupAndBusyWhileBuilding)
{
    EXPECT_FALSE(Timing->MeasureSpeed()); // no set-up yet
    Simulator->Setup();
    // Busy marks a block under construction. FillBuffers must refuse while it is set, or a nested
    // call would draw into a half-built block.
    Simulator->Busy = true;
    EXPECT_FALSE(Simulator->FillBuffers(true));
}

TEST_F(Simulation, RateRisesIntoTheBandAt3000Rpm)
{
    Simulator->Setup();
    E.ActualRpm = 3000;
    E.Spinning = true;
    // Setup ran with the rotor at rest, so the rate is still the resting one. The new drive speed
    // has no effect on it until Simulate builds a block.
    ASSERT_EQ(Simulator->SimRate, 200000);
    ASSERT_TRUE(Simulator->Simulate(false));
    EXPECT_EQ(Simulator->SimRate, 600000);
    // 3000 rpm is 50 revolutions per second, so 600,000 / 50 = 12,000 samples each. The 84,000
    // points then hold exactly 7 revolutions, one pulse start for each.
    EXPECT_EQ(Simulator->SimSamplesPerRevolution, 12000);
    EXPECT_EQ(Simulator->Points, 84000);
    EXPECT_EQ(Board->GetRate(), 600000);
    EXPECT_EQ(Simulator->PulseStarts.size(), 7u);
    EXPECT_TRUE(HasPulse(0));
}

TEST_F(Simulation, RampStepsTowardTheRequestedSpeed)
{
    Simulator->Setup();
    Simulator->RampEnabled = true;
    Simulator->TargetRpm = 10000;
    QList<int> speeds;
    for (int i = 0; i < 5; ++i) {
        // Each 3 s update adds 3300 rpm. The fourth would reach 9900 + 3300 = 13,200 and is held
        // at the 10,000 asked, and the fifth has nothing left to do.
        Clock.Clock.Advance(3000);
        Simulator->Simulate(false);
        speeds << Timing->LastGoodRpm;
    }
    EXPECT_EQ(speeds, (QList<int>{3300, 6600, 9900, 10000, 10000}));
    EXPECT_EQ(E.ActualRpm, 10000);
    // The run is started once for the whole ramp, not again at each step.
    EXPECT_EQ(E.RunStarts, 1);

    // A pause over 10 s restarts the ramp clock; updates come no sooner than 3 s after it.
    Simulator->TargetRpm = 0;
    Clock.Clock.Advance(60000);
    Simulator->Simulate(false);
    EXPECT_EQ(Timing->LastGoodRpm, 10000);
    Clock.Clock.Advance(2000);
    Simulator->Simulate(false);
    EXPECT_EQ(Timing->LastGoodRpm, 10000);
    Clock.Clock.Advance(1000);
    Simulator->Simulate(false);
    EXPECT_EQ(Timing->LastGoodRpm, 9900); // from the 13,200 the last step left in Rpm
    // Set by hand so that the ramp itself has to clear it on reaching rest. The three steps run
    // 6600, 3300, 0.
    E.Spinning = true;
    for (int i = 0; i < 3; ++i) {
        Clock.Clock.Advance(3000);
        Simulator->Simulate(false);
    }
    EXPECT_EQ(Timing->LastGoodRpm, 0);
    EXPECT_FALSE(E.Spinning);
}

// The drive reads whole hundreds: a rotor measured within 100 rpm of the
// speed asked while the drive reads the hundred beside it (29,900 or 30,100
// for 30,000) has reached that speed, and the drive then reads it.
TEST_F(Simulation, TheRampEndsAtTheSpeedAsked)
{
    // The measured speeds include both edges of the rule: 29,901 and 30,099 are each 99 rpm away
    // from 30,000, one below and one above.
    const struct {
        int Reading, Measured;
    } cases[] = {{29900, 29950}, {29900, 29901}, {30100, 30060}, {30100, 30099}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Measured);
        // The four cases share one simulator, so drive reading, measured speed and target are all
        // set again before the clock moves.
        Simulator->Setup();
        Simulator->RampEnabled = true;
        Simulator->TargetRpm = 30000;
        E.ActualRpm = c.Reading;
        E.Spinning = true;
        Timing->Rpm = Timing->LastGoodRpm = c.Measured;
        for (int i = 0; i < 3; ++i) {
            Clock.Clock.Advance(3000);
            Simulator->Simulate(false);
        }
        EXPECT_EQ(E.ActualRpm, 30000);
    }
}

TEST_F(Simulation, ReadingsFromSettingsSamplesAndCellRules)
{
    E.Cells = EightHoles(4095, 1);
    E.Cells[0].Channels[1].HasSample = true;
    // The fraction is dropped, not rounded: 1234.7 reads as 1234.
    E.Cells[0].Channels[1].SampleSignal = 1234.7;
    Simulator->Setup();
    EXPECT_EQ(Simulator->GetReading(0, 1, 2), 0); // photomultiplier off
    E.PMTOn = E.LightStable = true;
    EXPECT_EQ(Simulator->GetReading(0, 1, 2), 1234);
    EXPECT_EQ(Simulator->GetReading(0, 0, 2), 4095); // 1,000,000 limited
    EXPECT_EQ(Simulator->GetReading(2, 1, 2), 0);
    EXPECT_EQ(Simulator->GetReading(7, 0, 2), 1000);
    // There are eight cells, 0 to 7. An index beyond them reads 0 instead of reaching past the
    // arrays, and a gain of 0 below silences a cell that does have a sample.
    EXPECT_EQ(Simulator->GetReading(9, 0, 2), 0);
    Simulator->SetGain(0, 2, 0);
    EXPECT_EQ(Simulator->GetReading(0, 1, 2), 0);
    Simulator->SetVoltage(42, 2, 1); // outside the set-up: ignored
    EXPECT_DOUBLE_EQ(Simulator->ChannelRadius[0][0], 5.93);
    EXPECT_DOUBLE_EQ(Simulator->ChannelRadius[7][1], 6.0);
}

// A cell's voltage and gain set by a window hold over the next blocks' set-up,
// until the cell's own settings change.
TEST_F(Simulation, SetVoltageHoldsUntilTheCellsSettingsChange)
{
    E.Cells = EightHoles(4095, 1);
    Simulator->Setup();
    Simulator->SetVoltage(1, 2, 2000);
    Simulator->SetGain(1, 2, 4);
    Simulator->Setup();
    EXPECT_EQ(Simulator->Voltage[1], 2000);
    EXPECT_EQ(Simulator->Gain[1], 4);
    EXPECT_EQ(Simulator->Voltage[2], 4095);
    // Only the voltage changes here, yet the gain set by the window goes too: a change in either
    // setting reloads both from the cell. Setup therefore has to tell an unchanged cell from a
    // changed one.
    E.Cells[1].Voltage = 3000;
    Simulator->Setup();
    EXPECT_EQ(Simulator->Voltage[1], 3000);
    EXPECT_EQ(Simulator->Gain[1], 1);
}

TEST_F(Simulation, TrapezoidEdges)
{
    EXPECT_EQ(TSignalSimulator::Trapezoid(10, 6), std::vector<double>(6, 1.0));
    // The edges are not mirror images. The rise takes indexes 0 to 2 (0.7, 0.8, 0.9) and the fall
    // only the last two (0.9, 0.8), so index 7 is still at full height.
    const std::vector<double> t = TSignalSimulator::Trapezoid(7, 10);
    EXPECT_NEAR(t[0], 0.7, 1e-12);
    EXPECT_NEAR(t[2], 0.9, 1e-12);
    EXPECT_EQ(t[3], 1.0);
    EXPECT_NEAR(t[9], 0.8, 1e-12);
    EXPECT_NEAR(t[8], 0.9, 1e-12);
    EXPECT_EQ(t[7], 1.0);
}

TEST_F(Simulation, LargePulsesNeverWrapAndManyRevolutionsStayInBounds)
{
    E.Revolutions = 25;
    // With the baseline at 0, the dip beside a pulse would go negative. In an unsigned 16-bit
    // sample that would wrap to a value near 65,535, which the upper limit of 4094 below would
    // catch.
    Simulator->SetSignalOffset(0, 0);
    Simulator->SetAmplitude(0, 4000);
    Spin(3000);
    const uint16_t *s = Board->GetChannelBuffer(0);
    const int n = Board->GetSamplesPerChannel();
    EXPECT_GT(*std::max_element(s, s + n), 3900);
    EXPECT_LE(*std::max_element(s, s + n), 4094);
    EXPECT_EQ(*std::min_element(s, s + n), 0); // the dip stops at 0
    // The list of starts has to grow with the revolutions asked for, with at least two more
    // entries than the 25 here.
    EXPECT_GE(Simulator->PulseStarts.size(), 27u);
}

class ClosedLoop : public Simulation, public ::testing::WithParamInterface<int>
{
};

// The simulator's blocks measured by rotor timing, as in testing mode.
TEST_P(ClosedLoop, RotorTimingMeasuresTheSimulatedSpeed)
{
    E.Settings.XformDiscriminator = 1500;
    E.Cells = EightHoles(1000, 1);
    Spin(GetParam());
    for (int i = 0; i < 3; ++i) {
        // Each pass must give an accepted speed again, so an error that builds up from block to
        // block would show. At 3000 rpm one sample in 12,000 is 0.25 rpm, which makes the
        // tolerance 1.25.
        ASSERT_TRUE(Timing->MeasureSpeed()) << i;
        // Within one sample per revolution of the pulse spacing.
        EXPECT_NEAR(Timing->Rpm, GetParam(), 1.0 + GetParam() / double(Simulator->SimSamplesPerRevolution));
        EXPECT_EQ(Timing->LastGoodRpm, Timing->Rpm);
    }
    EXPECT_GE(Timing->PulseCount, 6);
    EXPECT_TRUE(E.Notices.isEmpty()) << E.Notices.join("\n").toStdString();
}

// Each speed becomes a test of its own, named for example Rpm3000. The test framework needs these
// names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Speeds, ClosedLoop, ::testing::Values(1000, 3000, 10000, 20000, 30000, 45000, 60000),
                         [](const auto &info) { return "Rpm" + std::to_string(info.param); });

TEST_F(Simulation, PeakThresholdAboveThePulseHeightAcceptsNoSpeed)
{
    // 3000 counts from a baseline near mid scale cannot be reached by a 12-bit pulse.
    E.Settings.XformDiscriminator = 3000;
    // From the default baseline of 2047 the threshold lies at 5047, beyond the 4095 a sample can
    // hold. The 1500 used elsewhere lies at 3547, which a pulse can cross.
    Spin(3000);
    EXPECT_FALSE(Timing->MeasureSpeed());
    EXPECT_EQ(Timing->Rpm, 0);
}

TEST_F(Simulation, TtlPulsesAreMeasuredToo)
{
    // Chosen before Spin, so that the block is drawn and measured under the same setting.
    E.Settings.UseTTLRtp = true;
    Spin(20000);
    ASSERT_TRUE(Timing->MeasureSpeed());
    EXPECT_NEAR(Timing->Rpm, 20000, 1);
}

// A fresh machine's values: peak threshold 1500, the settings store's
// default data offset, detector settings of voltage count 1000 and gain 1.
TEST_F(Simulation, SeedValuesGiveAcceptedSpeedAndSignalInTheDataWindow)
{
    E.Settings.XformDiscriminator = 1500;
    E.SimDataOffset = TSettingsFile::NumberDefault(Setting::SimDataOffset);
    E.Cells = EightHoles(1000, 1);
    E.PMTOn = E.LightStable = true;
    E.FloPositioner = 6.5;
    Spin(3000);
    ASSERT_TRUE(Timing->MeasureSpeed());
    EXPECT_NEAR(Timing->Rpm, 3000, 1);
    for (int c : {0, 3, 6}) {
        const TSimChannel &ch = E.Cells[c].Channels[0];
        int count = 0;
        double signal = 0, noise = 0;
        ASSERT_TRUE(Timing->GetSignalAndNoise(count, signal, 0.0, 2, 2 * ch.DataAngle, ch.AcquisitionAngle, noise));
        const int reading = Simulator->GetReading(c, 0, 2);
        EXPECT_GT(reading, 0);
        // The measured signal is the reading on top of a noise floor of about 15 counts, so a
        // reading of 0 still measures near 15.
        EXPECT_NEAR(signal, reading + 15, 6) << "cell " << c;
        // Whole samples are counted per window and then added. With 12,000 samples per revolution
        // one degree is 33.3 samples, so the total is five times the whole number and not five
        // degrees rounded once.
        EXPECT_EQ(count, 5 * Timing->AngleToSample(1.0));
    }
    // Cell 2 channel 1 reads nothing: only the noise floor.
    int count = 0;
    double signal = 0, noise = 0;
    ASSERT_TRUE(Timing->GetSignalAndNoise(count, signal, 0.0, 2, 1.0, E.Cells[2].Channels[1].AcquisitionAngle, noise));
    EXPECT_NEAR(signal, 15, 6);

    // Without the data offset the drawn sector lies 7 degrees before the window.
    E.SimDataOffset = 0.0;
    // The samples on the board still carry the old offset until Restart draws them again. The new
    // block is then measured before its signal is read, as above.
    Simulator->Restart(3000);
    ASSERT_TRUE(Timing->MeasureSpeed());
    ASSERT_TRUE(Timing->GetSignalAndNoise(count, signal, 0.0, 2, 1.0, E.Cells[0].Channels[0].AcquisitionAngle, noise));
    EXPECT_NEAR(signal, 15, 6);
}

TEST_F(Simulation, ChannelsAboveThePositionerShowNoSignal)
{
    E.Settings.XformDiscriminator = 1500;
    E.SimDataOffset = 7.0;
    E.Cells = EightHoles(1000, 1);
    E.PMTOn = E.LightStable = true;
    // The lamp and photomultiplier are on and the cells have samples, so the position alone
    // removes the signal. Cell 0's first channel sits at 5.93, and the 6.5 used in the test before
    // lies beyond the radii.
    E.FloPositioner = 5.91; // above every channel's first radius
    Spin(3000);
    ASSERT_TRUE(Timing->MeasureSpeed());
    int count = 0;
    double signal = 0, noise = 0;
    ASSERT_TRUE(Timing->GetSignalAndNoise(count, signal, 0.0, 2, 1.0, E.Cells[0].Channels[0].AcquisitionAngle, noise));
    EXPECT_NEAR(signal, 15, 6);
}

TEST_F(Simulation, PartialRebuildRestoresTheBaselineWhereTheLastBlockDrew)
{
    E.UseFullSimulation = false;
    E.Settings.XformDiscriminator = 1500;
    E.SimDataOffset = 7.0;
    E.Cells = EightHoles(1000, 1);
    E.PMTOn = E.LightStable = true;
    Spin(3000);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(Timing->MeasureSpeed());
        EXPECT_NEAR(Timing->Rpm, 3000, 1);
        // Exactly one pulse per revolution on the timing channel.
        const uint16_t *s = Board->GetChannelBuffer(0);
        int high = 0;
        // Counts rising edges, so a pulse many samples wide counts once. A pulse that began more
        // than 100 samples before the block has its edge outside it, hence the one taken off
        // below.
        for (int k = 1; k < Board->GetSamplesPerChannel(); ++k)
            high += s[k] > 3500 && s[k - 1] <= 3500;
        EXPECT_EQ(high, static_cast<int>(Simulator->PulseStarts.size()) - (Simulator->FirstPulse < -100 ? 1 : 0));
    }
    // A longer block without a speed change is filled anew, not left with old samples beyond the old end.
    const int before = Simulator->Points;
    // Zeros mark samples that nobody has drawn. The channel's baseline is near 0 and noisy, so a
    // few true zeros are allowed: of 12,000 added samples, fewer than 1200.
    std::fill_n(Board->GetChannelBuffer(1), TADBoard::ChannelSamples, uint16_t(0));
    E.Revolutions = 8;
    ASSERT_TRUE(Simulator->Simulate(false));
    ASSERT_GT(Simulator->Points, before);
    const uint16_t *flo = Board->GetChannelBuffer(1);
    EXPECT_EQ(std::count(flo + before, flo + Simulator->Points, uint16_t(0)) < (Simulator->Points - before) / 10, true);
}

TEST_F(Simulation, OptionsWindowEditsTheSimulator)
{
    TScriptedPromptScope prompt;
    // Runs inside ShowOptions in place of the wait for a user, so it has to be set before that
    // call. It works the window's controls and returns the window's result.
    prompt.Prompt.OnExec = [&](QDialog *dialog) {
        auto *window = static_cast<TSimOpt *>(dialog);
        EXPECT_EQ(window->windowTitle(), "Simulation options");
        EXPECT_EQ(window->ChannelUpDown->value(), 0);
        EXPECT_EQ(window->SignalLabel->text(), "Signal: Rotor timing channel");
        EXPECT_EQ(window->OffsetEd->text(), "2047");
        // The spin box holds its value within its range, so 9 ends at channel 3, the last one.
        window->ChannelUpDown->setValue(9);
        EXPECT_EQ(window->ChannelUpDown->value(), 3);
        window->ChannelUpDown->setValue(1);
        EXPECT_EQ(window->SignalLabel->text(), "Signal: Fluorescence channel");
        window->NoiseEd->setText("123");
        // Setting the text from code doesn't emit editingFinished, and the window takes an edit
        // over on that signal, so the test emits it.
        Q_EMIT window->NoiseEd->editingFinished();
        window->OffsetEd->setText("5000"); // above 4000: the last valid value comes back
        Q_EMIT window->OffsetEd->editingFinished();
        EXPECT_EQ(window->OffsetEd->text(), "0");
        window->DataOffsetEd->setText("7.5");
        Q_EMIT window->DataOffsetEd->editingFinished();
        window->FullSimulationCB->setChecked(false);
        window->OKBtn->click();
        return window->result();
    };
    Simulator->ShowOptions(nullptr);
    EXPECT_EQ(prompt.Prompt.Executed, QStringList{"SimOpt"});
    EXPECT_EQ(Simulator->GetNoise(1), 123);
    EXPECT_EQ(Simulator->GetSignalOffset(1), 0);
    EXPECT_DOUBLE_EQ(Simulator->GetDataOffset(), 7.5);
    // The edits must reach both the simulator and E, the settings behind it; a value held in the
    // simulator alone would be lost to the next one built.
    EXPECT_DOUBLE_EQ(E.SimDataOffset, 7.5);
    EXPECT_FALSE(Simulator->UseFullSimulation);
    EXPECT_FALSE(E.UseFullSimulation);
}
