#include "setup/RotorStandIn.h"

#include "setup/Celldata.h"
#include "setup/Rotordata.h"

void TRotorStandIn::UseRotorData()
{
    TopSpeedHook = [] { return TheRotorData ? TheRotorData->GetTopSpeed().trimmed().toInt() : 0; };
    SetupIDHook = [] { return TheRotorData ? TheRotorData->GetSetupID() : 0; };
    SetSetupIDHook = [](int id) {
        if (TheRotorData)
            TheRotorData->SetSetupID(id);
    };
    WriteSetupXMLHook = [](QStringList &lines, int setupId) {
        // A set-up of its own, so that the current one and its gains stay.
        RotorData setup;
        if (setup.ReadSetup(setupId))
            setup.WriteXML(lines);
    };
    HoleCountHook = [] { return TheRotorData ? TheRotorData->GetNumberOfCells() : 0; };
    ChannelCountHook = [](int hole) {
        CellData *cell = TheRotorData ? TheRotorData->GetCell(hole) : nullptr;
        return cell ? cell->GetNumberOfChannels() : 0;
    };
    CellNameHook = [](int hole) {
        CellData *cell = TheRotorData ? TheRotorData->GetCell(hole) : nullptr;
        return cell ? cell->CellName : QString();
    };
    // The set-up record keeps no calibration-series flag yet: the hook stays unset.
    CalibrationSeriesHook = {};
}
