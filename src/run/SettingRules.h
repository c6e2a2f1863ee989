#pragma once
#include <QString>
#include <optional>

// The decisions of the operator's speed, temperature and run-time changes
// that need no window.
namespace TSettingRules {
// A new speed this far (rpm) from the speed of the last magnet-angle
// determination needs a new determination before the next scan.
constexpr int AngleSpeedChange = 1000;
bool AngleNeedsRedo(int rpm, int angleRpm);

// The drive's temperatures, whole C.
constexpr int MinTemperature = 0;
constexpr int MaxTemperature = 40;
// "Manual start" takes the temperature reached, rounded (halves up), within
// the drive's range.
int ManualStartTemperature(double actual);

// The run-time dialog's "HHHH:MM" (or "Hold") as the drive's run time
// "h:mm" (or "Hold"); minutes beyond 59 carry into the hours. None when the
// time is longer than the drive's field holds (99:59).
std::optional<QString> DriveRunTime(const QString &timeText);
}
