// The lamps the machine watch decides, made without a window.
#include "run/MachineView.h"

#include "acquisition/Flolaser.h"

#include <gtest/gtest.h>

namespace {

// A failed magnet angle stays red until one is known or it is reset; the
// speed's and the temperature's lamps show only a real difference.
TEST(MachineViewTest, TheLampsShowTheDrivesDifferencesAndKeepAFailedAngle)
{
    EXPECT_EQ(MachineView::MagnetAngleLamp(true, false, "red"), "yellow");
    EXPECT_EQ(MachineView::MagnetAngleLamp(false, true, "red"), "lime");
    EXPECT_EQ(MachineView::MagnetAngleLamp(false, false, "red"), "red");
    EXPECT_EQ(MachineView::MagnetAngleLamp(false, false, "lime"), "white");

    const struct {
        int Actual, Requested;
        const char *Lamp;
    } speeds[] = {{0, 3000, ""}, {3100, 3000, ""}, {2900, 3000, ""}, {3101, 3000, "red"}, {2899, 3000, "blue"}};
    for (const auto &c : speeds)
        EXPECT_EQ(MachineView::SpeedLamp(c.Actual, c.Requested), QString::fromLatin1(c.Lamp)) << c.Actual;
    EXPECT_EQ(MachineView::TemperatureLamp(0.0), QString());
    EXPECT_EQ(MachineView::TemperatureLamp(0.3), "red");
    EXPECT_EQ(MachineView::TemperatureLamp(-0.3), "blue");

    EXPECT_EQ(MachineView::MachineState(true, true, "Power on"), "No reply from drive");
    EXPECT_EQ(MachineView::MachineState(false, false, "Power on"), "Initializing");
    EXPECT_EQ(MachineView::MachineState(false, true, "Power on"), "Power on");
    EXPECT_EQ(MachineView::RunTimeLabel("Hold"), "Elapsed:");
    EXPECT_EQ(MachineView::RunTimeLabel("001:30"), "Remaining:");
}

} // namespace

// The laser's lamps: green once locked and aqua until then while it is on,
// red on its error, yellow while off; a machine without fluorescence shows
// its lamps unlit.
TEST(MachineViewTest, TheLaserLampsTellItsLockAndItsError)
{
    TFloLaser laser(nullptr);
    const struct {
        bool On, Locked, Error, Fluorescence;
        TLaserLamps Lamps;
    } cases[] = {
        {true, true, false, true, {"lime", "lime"}},
        {true, false, false, true, {"aqua", "aqua"}},
        {true, true, true, true, {"red", "red"}},
        {false, true, false, true, {"yellow", "yellow"}},
        {false, false, true, true, {"red", "red"}},
        {true, true, false, false, {"lime", "lime"}},
        {false, false, false, false, {"white", "aqua"}},
    };
    for (const auto &c : cases) {
        laser.bOn = c.On;
        laser.LockedInput = c.Locked;
        laser.ErrorInput = c.Error;
        EXPECT_EQ(MachineView::LaserLamps(&laser, c.Fluorescence), c.Lamps)
            << c.On << c.Locked << c.Error << c.Fluorescence;
    }
    EXPECT_EQ(MachineView::LaserLamps(nullptr, true), (TLaserLamps{"yellow", "yellow"}));
    EXPECT_EQ(MachineView::LaserLamps(nullptr, false), (TLaserLamps{"white", "aqua"}));
}
