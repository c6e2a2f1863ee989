// The lamps the machine watch decides, made without a window.
#include "run/MachineView.h"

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
