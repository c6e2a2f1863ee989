/*
 * Drives the monitor windows by hand: a test builds a window, calls its refresh or timer method
 * itself and reads back labels, plots and tables. The laser, stepper and scan-logicals windows
 * find their data through globals, so a test or its fixture points these at its own objects first
 * and resets them afterwards. The virtual clock makes plotted and displayed times predictable. The
 * signal monitor is fed pulse lists directly, and the last test opens windows through their menu
 * items.
 */
#include "OpticsFixture.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Flolaserstatus.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/SigMonFrm.h"
#include "acquisition/StepperStatFrm.h"
#include "acquisition/WatchScanLogicals.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "run/MenuWindows.h"
#include "setup/Rotordata.h"

#include <QCheckBox>
#include <QLabel>
#include <QStatusBar>
#include <QTableWidget>
#include <QtCharts/QLineSeries>

namespace {

// An error input wins over every other state. Without one, on and locked gives lime and on but
// unlocked gives cyan, whatever the fluorescence argument. For a laser that is off, that argument
// decides between yellow and white. A null laser with fluorescence gives the same yellow as one
// that is off.
TEST(LaserStatusWindow, ReadyLightColours)
{
    struct TCase {
        bool On, Locked, Error, Fluorescence;
        const char *Color;
    };
    const TCase cases[] = {
        {true, true, false, true, "lime"},  {true, false, false, true, "cyan"},
        {true, true, true, true, "red"},    // an error input shows red even while on
        {false, false, false, true, "yellow"}, {false, false, true, true, "red"},
        {false, false, false, false, "white"}, {true, false, false, false, "cyan"},
    };
    for (const TCase &c : cases) {
        TFloLaser laser(nullptr);
        laser.bOn = c.On;
        laser.LockedInput = c.Locked;
        laser.ErrorInput = c.Error;
        EXPECT_EQ(TFloLaserStatusFrm::ReadyColor(&laser, c.Fluorescence), c.Color)
            << c.On << c.Locked << c.Error << c.Fluorescence;
    }
    EXPECT_EQ(TFloLaserStatusFrm::ReadyColor(nullptr, true), "yellow");
}

class LaserStatusWindowTest : public BoardOpticsTest
{
protected:
    // The test's local TOpticalSystems is destroyed when the body ends, before this runs, so the
    // global is cleared ahead of the base teardown. Doing it here also covers a body left early by
    // a failed ASSERT.
    void TearDown() override
    {
        OpticalSystems = nullptr;
        BoardOpticsTest::TearDown();
    }
};

TEST_F(LaserStatusWindowTest, RefreshPlotsAndSupervisesTheLaser)
{
    SetTesting(true);
    TOpticalSystems systems;
    OpticalSystems = &systems;
    TFloLaser &laser = *systems.FluorescenceLaser();
    laser.TurnOn();
    TFloLaserStatusFrm form;
    // The plot counts in seconds, so 5000 ms on the clock become x = 5.0.
    Clock.Clock.Advance(5000);
    form.Refresh();
    ASSERT_EQ(form.PowerSeries->count(), 1);
    EXPECT_DOUBLE_EQ(form.PowerSeries->at(0).x(), 5.0);
    EXPECT_EQ(form.CurPwrTxt->text(), QString::number(form.PowerSeries->at(0).y(), 'f', 2));

    // With the vacuum gone the status update switches the laser off: yellow.
    SetVacuum(false);
    form.Refresh();
    EXPECT_FALSE(laser.bOn);
    EXPECT_EQ(form.FloReadyLight->property("lampColor").toString(), "yellow");
    // The message shown is the one of the update before.
    form.Refresh();
    EXPECT_EQ(form.StatusBar1->currentMessage(), "Fluorescence Laser OFF - Waiting On Vacuum");

    // After clearing, the next point is at elapsed time 0 or 1 s.
    Clock.Clock.Advance(30000);
    // Clearing also restarts the time axis. Otherwise the next point would lie near 35.4 s (5 + 30
    // + 0.4), far beyond the bound of 1.
    form.SpeedButton2Click();
    EXPECT_EQ(form.PowerSeries->count(), 0);
    Clock.Clock.Advance(400);
    form.Refresh();
    ASSERT_EQ(form.TemperatureSeries->count(), 1);
    EXPECT_LE(form.TemperatureSeries->at(0).x(), 1.0);
}

TEST(SignalMonitor, JitterOverTheLastTenReadings)
{
    TSigMonFrm form;
    // Spacings 100, 102 (deviation 1.414...) and then 100, 104, ... growing.
    auto reading = [&](int spread) {
        // Only the third pulse moves, so the spacings are 100, 100 + spread and 100 - spread, and
        // their mean stays 100. A spread of 2 gives 100, 102 and 98.
        const int pulses[4] = {0, 100, 200 + spread, 300};
        form.AddReading(pulses, 4, 100);
    };
    reading(2);
    const double first = form.Jitter;
    EXPECT_GT(first, 0.0);
    EXPECT_EQ(form.JitTxt->text(), TSigMonFrm::ScientificText(first, 1, 2));
    // Two pulses or fewer leave the jitter as it was.
    const int two[2] = {0, 100};
    // Two pulses have a single spacing and so no scatter; the reading must not take a slot in the
    // ring either.
    form.AddReading(two, 2, 100);
    EXPECT_EQ(form.ReadingCount, 1);
    EXPECT_DOUBLE_EQ(form.Jitter, first);

    // With the first reading this makes 13, so the ring of ten has dropped the oldest three: the
    // initial spread of 2 and the spreads 0 and 1.
    for (int i = 0; i < 12; ++i)
        reading(i);
    EXPECT_EQ(form.ReadingCount, 10);
    double sum = 0.0;
    // Spreads 2 to 11 are the ten still held. The jitter is the mean of their separate deviations,
    // not one deviation over all spacings pooled.
    for (int i = 2; i < 12; ++i) {
        const int p[4] = {0, 100, 200 + i, 300};
        std::vector<int32_t> s{p[1] - p[0], p[2] - p[1], p[3] - p[2]};
        double mean = 0, dev = 0;
        Utility::MeanAndStdDevInt(s, 3, mean, dev);
        sum += dev;
    }
    EXPECT_NEAR(form.Jitter, sum / 10.0, 1e-12);
    EXPECT_EQ(form.RingIndex, 3); // 13 readings, wrapped once
}

TEST(SignalMonitor, ScientificTexts)
{
    // The second argument sets the digits before the point, the third those after it. Rounding can
    // raise the exponent: 9.996 would become 10.00 and is written 1.00E01. Zero gets exponent 00.
    EXPECT_EQ(TSigMonFrm::ScientificText(12.5, 2, 1), "12.5E00");
    EXPECT_EQ(TSigMonFrm::ScientificText(0.0034, 1, 2), "3.40E-03");
    EXPECT_EQ(TSigMonFrm::ScientificText(9.996, 1, 2), "1.00E01");
    EXPECT_EQ(TSigMonFrm::ScientificText(0.0, 1, 2), "0.00E00");
}

TEST_F(OpticsTest, StepperMonitorShowsTheAxesAndTheLastFrame)
{
    TStepperStatFrm *form = new TStepperStatFrm;
    form->Timer1Timer();
    // The recording controller of the fixture has its axes read from the machine database.
    for (int i = 1; i <= 6; ++i)
        ASSERT_NE(form->findChild<QLabel *>("PosTxt" + QString::number(i)), nullptr);
    ASSERT_NE(SteppingMotors->FloPositioner(), nullptr);
    SteppingMotors->FloPositioner()->SetPosition(1234.5);
    form->Timer1Timer();
    EXPECT_EQ(form->findChild<QLabel *>("PosTxt1")->text(), "1234.5");
    Clock.Clock.Advance(10);
    // The qualified call bypasses the recording override, which only stores frames in its own
    // list, so the base class sees the write. The frame is unit 3, command 0x14 = 20 and four zero
    // data bytes; the length is passed because those zeros would end a C string.
    SteppingMotors->baSerialPort::Write(reinterpret_cast<const uint8_t *>("\x03\x14\x00\x00\x00\x00"), 6);
    Clock.Clock.Advance(250);
    form->Timer1Timer();
    EXPECT_EQ(form->LastUnit->text(), "3");
    EXPECT_EQ(form->LastCommand->text(), "20");
    // Counted from the write, not from the previous tick, which would give 260.
    EXPECT_EQ(form->DTime->text(), "250");
    delete form;
}

TEST_F(OpticsTest, AnAxisThatIsNotInstalledKeepsItsDash)
{
    TSteppingMotors none;
    TSteppingMotors *installed = SteppingMotors;
    qDeleteAll(none.Units);
    // qDeleteAll frees the units but leaves their pointers in the list, so it must be emptied
    // before the window reads it.
    none.Units.clear();
    SteppingMotors = &none;
    TStepperStatFrm form;
    form.Timer1Timer();
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(form.findChild<QLabel *>("UnitTxt" + QString::number(i))->text(), "-");
    // The local controller is about to go out of scope, so the global returns to the fixture's
    // one.
    SteppingMotors = installed;
}

TEST_F(OpticsTest, ScanLogicalsHaveARowPerCell)
{
    RotorData rotor;
    rotor.SetNumberOfHoles(8);
    TheRotorData = &rotor;
    TWatchScanLogicals form;
    form.FormShow();
    // Eight cells plus the heading in row 0, so cell n stands in row n.
    EXPECT_EQ(form.Sg->rowCount(), 9);
    EXPECT_EQ(form.Sg->item(0, 1)->text(), "bScanNeeded");
    EXPECT_EQ(form.Sg->item(8, 0)->text(), "8");
    EXPECT_EQ(form.Sg->item(8, 3), nullptr); // no fluorescence system: no flags shown
    EXPECT_FALSE(form.bScanning->isChecked());
    TheRotorData = nullptr;
}

TEST(MonitorWindows, ReachedFromTheirMenuItems)
{
    RegisterAllMenuWindows();
    TScriptedPromptScope prompt;
    // These two run through the prompt, which records their names in place of a real dialog, and
    // the opener returns null because no window is left for the caller.
    for (const char *item : {"Monitorlaserstatus1", "Monitorsignaljitter1"}) {
        const TMenuOpen open = FindMenuWindow(item);
        ASSERT_TRUE(open) << item;
        EXPECT_EQ(open(nullptr), nullptr);
    }
    EXPECT_EQ(prompt.Prompt.Executed, (QStringList{"FloLaserStatusFrm", "SigMonFrm"}));
    // These two stay open and are handed back. The test never closes them, so WA_DeleteOnClose
    // doesn't take effect and it deletes them itself.
    for (const char *item : {"Monitorstepperstatus1", "Monitorscanlogicals1"}) {
        const TMenuOpen open = FindMenuWindow(item);
        ASSERT_TRUE(open) << item;
        QWidget *window = open(nullptr);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
        delete window;
    }
    EXPECT_EQ(prompt.Prompt.Shown.size(), 2);
}

} // namespace
