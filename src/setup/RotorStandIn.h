#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Stand-in for the rotor set-up (TheRotorData) until it is in the program:
// the few things the method and experiment records ask of it, each through a
// hook with a neutral answer when unset. The callers stay as they are when
// the hooks give way to calls of the real set-up.
class TRotorStandIn
{
public:
    // Top speed in rpm (0 when no set-up is loaded), the set-up's SetupID,
    // and the <Setup> element of a stored set-up, written without touching
    // any row of the current experiment.
    static inline std::function<int()> TopSpeedHook;
    static inline std::function<int()> SetupIDHook;
    static inline std::function<void(int)> SetSetupIDHook;
    static inline std::function<void(QStringList &, int)> WriteSetupXMLHook;
    // Cells: holes, channels of the cell in a hole, the cell type's name,
    // and whether the set-up asks for a calibration series.
    static inline std::function<int()> HoleCountHook;
    static inline std::function<int(int)> ChannelCountHook;
    static inline std::function<QString(int)> CellNameHook;
    static inline std::function<bool()> CalibrationSeriesHook;

    static int TopSpeed() { return TopSpeedHook ? TopSpeedHook() : 0; }
    static int SetupID() { return SetupIDHook ? SetupIDHook() : 0; }
    static void SetSetupID(int id)
    {
        if (SetSetupIDHook)
            SetSetupIDHook(id);
    }
    static void WriteSetupXML(QStringList &lines, int setupId)
    {
        if (WriteSetupXMLHook)
            WriteSetupXMLHook(lines, setupId);
    }
    static int HoleCount() { return HoleCountHook ? HoleCountHook() : 0; }
    static int ChannelCount(int hole) { return ChannelCountHook ? ChannelCountHook(hole) : 0; }
    static QString CellName(int hole) { return CellNameHook ? CellNameHook(hole) : QString(); }
    static bool CalibrationSeries() { return CalibrationSeriesHook && CalibrationSeriesHook(); }

    // Clears every hook.
    static void Reset()
    {
        TopSpeedHook = {};
        SetupIDHook = {};
        SetSetupIDHook = {};
        WriteSetupXMLHook = {};
        HoleCountHook = {};
        ChannelCountHook = {};
        CellNameHook = {};
        CalibrationSeriesHook = {};
    }
};
