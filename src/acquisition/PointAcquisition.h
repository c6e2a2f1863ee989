#pragma once

class CellData;
class ChannelData;
class RotorTiming;

// A run's points: each channel's window measured on the block that rotor
// timing read last, and the result handed to the channel's record.
namespace PointAcquisition {
// One point of every channel of the cell at radius r (cm), when the cell
// takes points for the system.
void AcquirePoint(CellData &cell, int system, double radius, RotorTiming *timing);
// One point of the channel when r lies in it; false when none was kept (r
// outside, no timing, or no window on the block).
bool AcquirePoint(ChannelData &channel, double radius, RotorTiming *timing);
}
