#pragma once

// The run log's event codes and their texts. The database's LogNoteTypes rows
// are seeded from this table, so a code written to the run log always has
// the text a report shows for it.
namespace RunEvent {
enum TCode : int {
    ScanStarted = 3,
    ScanComplete = 4,
    RotorStarted = 21,
    RotorSpeedChanged = 22,
    RotorStopped = 23,
    TemperatureChanged = 24,
    TemperatureToleranceChanged = 26,
    MethodStarted = 27,
    ProtocolComplete = 28,
    MethodPaused = 29,
    MethodResumed = 30,
    PumpDownStarted = 31,
    VacuumBelow50Microns = 32,
    VacuumBelow500Microns = 33,
};

struct TText
{
    TCode Code;
    const char *Text;
};

inline constexpr TText Texts[] = {
    {ScanStarted, "Scan started"},
    {ScanComplete, "Scan complete"},
    {RotorStarted, "Rotor started"},
    {RotorSpeedChanged, "Rotor speed changed"},
    {RotorStopped, "Rotor stopped"},
    {TemperatureChanged, "Temperature changed"},
    {TemperatureToleranceChanged, "Temperature tolerance changed"},
    {MethodStarted, "Method started"},
    {ProtocolComplete, "Protocol complete"},
    {MethodPaused, "Method paused"},
    {MethodResumed, "Method resumed"},
    {PumpDownStarted, "Pump down started"},
    {VacuumBelow50Microns, "Vacuum below 50 microns"},
    {VacuumBelow500Microns, "Vacuum below 500 microns"},
};
} // namespace RunEvent
