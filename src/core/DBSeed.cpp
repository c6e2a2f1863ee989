#include "core/DBSeed.h"

#include "core/RunEvents.h"
#include "core/SystemNumbers.h"

namespace {

using TValues = QList<QPair<QString, QVariant>>;

void Add(QList<TSeedRow> &rows, const char *table, const TValues &values)
{
    rows.append(TSeedRow{QString::fromLatin1(table), values});
}

// A definition table row: name and id.
void Def(QList<TSeedRow> &rows, const char *table, const char *idField, const char *name, int id)
{
    Add(rows, table, {{"String", QString::fromLatin1(name)}, {QString::fromLatin1(idField), id}});
}

QList<TSeedRow> Build()
{
    QList<TSeedRow> rows;

    // The one options row, with the options' defaults. Testing is rewritten by
    // the board scan at every start.
    Add(rows, "Options",
        {{"OptionsID", 1}, {"Testing", true}, {"LoginRequired", false}, {"MachineSerialNumber", QString("")},
         {"LastArchive", 0}, {"LastMethod", 0}, {"LastSetup", 0}, {"ADBoard", 0}, {"CTRBoard", 1},
         {"LowChan", 0}, {"HighChan", 3}, {"RTPChan", 0}, {"FloChan", 1}, {"AbsChan", 2}, {"RefChan", 3},
         {"PointsInTransform", 32}, {"RtpDiscriminator", 1000}, {"XformDiscriminator", 1500},
         {"HasAbsorbance", false}, {"HasInterference", false}, {"HasFluorescence", true},
         {"HasSchlieren", false}, {"HasTurbidity", false}, {"IsMaxModel", false}, {"AGCS2N", 20},
         {"AGCSignal", 100}, {"DwellOffset", 0.0}});

    // The program's version is empty, so the first start applies the update
    // file; row 10 holds the database's own version.
    Add(rows, "Versions", {{"VersionID", 1}, {"WhatItem", QString("OperatingSoftware")}, {"Version", QString("")}});
    Add(rows, "Versions", {{"VersionID", 10}, {"WhatItem", QString("MachineDatabase")}, {"Version", QString("1.0")}});

    // Optical systems keep the numbers the detector types use; stepper axes and
    // other systems have numbers of their own above them.
    const char *sys = "SystemDefinitions";
    Def(rows, sys, "SystemID", "Absorbance", TSystem::Absorbance);
    Def(rows, sys, "SystemID", "Fluorescence", TSystem::Fluorescence);
    Def(rows, sys, "SystemID", "Rayleigh", TSystem::Rayleigh);
    Def(rows, sys, "SystemID", "Schlieren", TSystem::Schlieren);
    Def(rows, sys, "SystemID", "Turbidity", TSystem::Turbidity);
    Def(rows, sys, "SystemID", "FloPositioner", 20);
    Def(rows, sys, "SystemID", "FloFocus", 21);
    Def(rows, sys, "SystemID", "AbsPositioner", 22);
    Def(rows, sys, "SystemID", "AbsWavelength", 23);
    Def(rows, sys, "SystemID", "RayleighPositioner", 24);
    Def(rows, sys, "SystemID", "SchlierenBar", 25);
    Def(rows, sys, "SystemID", "Vacuum", 30);
    Def(rows, sys, "SystemID", "FloLaser", 31);
    Def(rows, sys, "SystemID", "LaserTemperature", 32);

    const char *fun = "FunctionDefinitions";
    Def(rows, fun, "FunctionID", "Present", 1);
    Def(rows, fun, "FunctionID", "Get_Data", 2);
    Def(rows, fun, "FunctionID", "High_SpeedAD", 3);
    Def(rows, fun, "FunctionID", "Counter_Timer", 4);
    Def(rows, fun, "FunctionID", "Intensity_Input", 5);
    Def(rows, fun, "FunctionID", "PMT_HV", 6);
    Def(rows, fun, "FunctionID", "AGC_LSB", 7);
    Def(rows, fun, "FunctionID", "AGC_MSB", 8);
    Def(rows, fun, "FunctionID", "Locked", 9);
    Def(rows, fun, "FunctionID", "Error", 10);
    Def(rows, fun, "FunctionID", "On_Off", 11);
    Def(rows, fun, "FunctionID", "Digital_IO", 12);

    // The board library's port codes.
    const char *port = "PortDefinitions";
    Def(rows, port, "PortID", "AUXPORT", 1);
    Def(rows, port, "PortID", "FIRSTPORTA", 10);
    Def(rows, port, "PortID", "FIRSTPORTB", 11);
    Def(rows, port, "PortID", "FIRSTPORTCL", 12);
    Def(rows, port, "PortID", "FIRSTPORTCH", 13);
    Def(rows, port, "PortID", "SECONDPORTA", 14);
    Def(rows, port, "PortID", "SECONDPORTB", 15);
    Def(rows, port, "PortID", "SECONDPORTCL", 16);
    Def(rows, port, "PortID", "SECONDPORTCH", 17);

    // Input range codes: 4 is one volt full scale.
    const char *range = "RangeDefinitions";
    Def(rows, range, "RangeID", "BIP5VOLTS", 0);
    Def(rows, range, "RangeID", "BIP10VOLTS", 1);
    Def(rows, range, "RangeID", "BIP1VOLTS", 4);

    const char *access = "AccessLevelDefinitions";
    Def(rows, access, "AccessID", "Remote Account", 0);
    Def(rows, access, "AccessID", "Operator Account", 1);
    Def(rows, access, "AccessID", "User Account", 2);
    Def(rows, access, "AccessID", "Administrator Account", 3);
    Def(rows, access, "AccessID", "Service Account", 4);

    // The seed accounts. None has a usable password: "!" is never the form of
    // a stored hash, so it matches no password until an administrator sets one.
    struct TAccount
    {
        int Id;
        const char *Name;
        int Access;
    };
    for (const TAccount &a : {TAccount{1, "Administrator", 3}, TAccount{3, "Operator", 1}, TAccount{4, "Service", 4},
                              TAccount{5, "Remote", 0}, TAccount{6, "User", 2}})
        Add(rows, "User",
            {{"UserID", a.Id}, {"UserName", QString::fromLatin1(a.Name)}, {"FirstName", QString("")},
             {"LastName", QString("")}, {"Password", QString::fromLatin1(DBSeed::LockedPassword)},
             {"AccessID", a.Access}, {"LastDataPath", QString("")}, {"ReadOnly", false},
             {"LastLogin", QString("")}});

    struct TName
    {
        int Id;
        const char *Text;
    };
    for (const TName &n : {TName{1, "Login"}, TName{2, "Rotor setup"}, TName{3, "Method"}, TName{4, "Operator note"},
                           TName{5, "Operator comment"}, TName{6, "Temperature"}, TName{7, "General"}})
        Add(rows, "NoteType", {{"NoteTypeID", n.Id}, {"NoteType", QString::fromLatin1(n.Text)}});
    for (int cell = 0; cell < 8; ++cell)
        Add(rows, "NoteType", {{"NoteTypeID", 8 + cell}, {"NoteType", QStringLiteral("Cell %1").arg(cell + 1)}});
    for (int cell = 0; cell < 8; ++cell)
        Add(rows, "NoteType",
            {{"NoteTypeID", 30 + cell}, {"NoteType", QStringLiteral("Sample information cell %1").arg(cell + 1)}});

    // Texts of the run-log event codes.
    for (const RunEvent::TText &n : RunEvent::Texts)
        Add(rows, "LogNoteTypes", {{"NoteTypeIndex", int(n.Code)}, {"Note", QString::fromLatin1(n.Text)}});

    // The named cell types the program relies on: "Unknown" is the type of a
    // hole with no cell assigned, "Calibration" marks the calibration cell.
    Add(rows, "CellTypes",
        {{"CellTypeID", 9}, {"CellName", QString("Unknown")}, {"NumberOfChannels", 0}, {"Material", QString("")},
         {"ChannelDepth", 0.0}, {"Thickness", 0.0}, {"MaximumSpeed", 0}, {"SerialNumber", QString("")}});
    Add(rows, "CellTypes",
        {{"CellTypeID", 10}, {"CellName", QString("Calibration")}, {"NumberOfChannels", 1}, {"Material", QString("")},
         {"ChannelDepth", 12.0}, {"Thickness", 12.0}, {"MaximumSpeed", 60000}, {"SerialNumber", QString("")}});

    // The hardware map of the instrument's three boards, by the type ids the
    // board layer reports: board 0 the fast A/D board, board 1 the
    // counter/timer board that drives the fluorescence unit, board 2 the
    // digital I/O board. Port code 10 numbers the bits of ports A (0-7,
    // inputs), B (8-15, inputs) and C (16-23, outputs).
    Add(rows, "Boards", {{"BoardID", 201}, {"String", QString("Fast A/D board")}, {"BoardFunction", 3}});
    Add(rows, "Boards", {{"BoardID", 202}, {"String", QString("Counter/timer board")}, {"BoardFunction", 4}});
    Add(rows, "Boards", {{"BoardID", 203}, {"String", QString("Digital I/O board")}, {"BoardFunction", 12}});
    const auto dio = [&rows](int system, int function, int bit, bool output) {
        Add(rows, "DIOFunctions",
            {{"System", system}, {"Function", function}, {"Board", 1}, {"Port", 10}, {"IsOutput", output},
             {"Bit", bit}, {"DefaultValue", false}});
    };
    dio(2, 1, 13, false);  // Fluorescence: Present
    dio(2, 7, 20, true);   // Fluorescence: AGC_LSB
    dio(2, 8, 21, true);   // Fluorescence: AGC_MSB
    dio(31, 1, 0, false);  // FloLaser: Present (its board and port)
    dio(31, 9, 11, false); // FloLaser: Locked (active low)
    dio(31, 10, 12, false); // FloLaser: Error
    dio(31, 11, 16, true); // FloLaser: On_Off
    // The photomultiplier's high voltage on D/A channel 0 of the counter/timer
    // board (2048 is off), the detector signal on input 1 of the fast board at
    // one volt full scale, the laser temperature on input 0 of the counter board.
    Add(rows, "DAFunctions",
        {{"System", 2}, {"Function", 6}, {"Board", 1}, {"Channel", 0}, {"DefaultValue", 2048}, {"Range", 1}});
    Add(rows, "ADFunctions",
        {{"System", 2}, {"Function", 5}, {"BoardNumber", 0}, {"ChannelNumber", 1}, {"Range", 4}});
    Add(rows, "ADFunctions",
        {{"System", 32}, {"Function", 2}, {"BoardNumber", 1}, {"ChannelNumber", 0}, {"Range", 0}});
    // The fluorescence laser's row, with the light source's defaults.
    Add(rows, "LightSources",
        {{"System", 2}, {"SourceDescription", QString("Fluorescence laser")}, {"RunTime", 0.0},
         {"MaxIdleTime", 1800.0}, {"WarmupTime", 120.0}, {"CriticalTemperature", 39.0},
         {"RestartTemperature", 31.0}});

    // The vacuum gauge: its curve parameters, and the analog input it is read
    // on: a free input of the counter/timer board at +/-10 V (the fast board
    // has four inputs, all taken, at +/-5 V and +/-1 V only). The channel is
    // the installation's wiring.
    Add(rows, "VacuumGauge",
        {{"VacuumID", 1}, {"VacParam1", 12.0}, {"VacParam2", 1.5}, {"VacParam3", 4.0}, {"VacParam4", 0.0}});
    Add(rows, "ADFunctions",
        {{"System", 30}, {"Function", 2}, {"BoardNumber", 1}, {"ChannelNumber", 1}, {"Range", 1}});

    // The fluorescence unit's two axes: the radial positioner (centimetres,
    // 5.85 cm at its calibration point, travel 5.6 to 7.3 cm; its positions
    // grow towards the rotor's centre, so every sweep runs from the outer
    // radius inwards) and the objective's focus (steps).
    Add(rows, "StepperData",
        {{"StepperType", 20}, {"Offset", 5.85}, {"Slope", -0.0001}, {"UnitNumber", 1}, {"CalibrationPoint", 20000.0},
         {"StepSize", 50}, {"Maximum", 7.3}, {"Minimum", 5.6}});
    Add(rows, "StepperData",
        {{"StepperType", 21}, {"Offset", 2500.0}, {"Slope", 1.0}, {"UnitNumber", 2}, {"CalibrationPoint", 2500.0},
         {"StepSize", 50}, {"Maximum", 8000.0}, {"Minimum", 0.0}});

    // A first rotor and set-up, so that a fresh machine starts on a set-up of its own.
    Add(rows, "RotorTypes",
        {{"RotorTypeID", 1}, {"Type", QString::fromLatin1(DBSeed::RotorTypeName)}, {"NumberOfHoles", 4}, {"TopSpeed", 60000},
         {"Material", QString("Ti")}, {"CellCenter", 6.5}, {"SerialNumber", QString("")}, {"MagnetOffset", 0.0}});
    Add(rows, "Setup",
        {{"SetupID", 1}, {"Description", QString("Default set-up")}, {"CreationDate", QString("")},
         {"LastUsedDate", QString("")}, {"UserID", 1}, {"RotorTypeID", 1}, {"UseAGC", false}});
    // Its holes: no cell assigned yet, and the calibration cell in the last hole.
    for (int hole = 0; hole < 4; ++hole)
        Add(rows, "Cells", {{"SetupID", 1}, {"CellNumber", hole}, {"CellTypeID", hole == 3 ? 10 : 9}});

    // The shipped laser's excitation; no emission filter is known.
    Add(rows, "ExTypes",
        {{"ExTypeID", DBSeed::LaserExTypeID}, {"ExString", QString::fromLatin1(DBSeed::LaserWavelength)}});

    // Rows read as "the first row" of their table.
    Add(rows, "LastDesiredValues",
        {{"RotorSpeed", 0}, {"Temperature", 20.0}, {"Acceleration", 0}, {"Deceleration", 0}, {"Time", 0},
         {"Hold", true}, {"DesiredIndex", 0}});
    Add(rows, "COMPorts",
        {{"ID", 1}, {"StepperCOM", QString("/dev/ttyS1")}, {"CentrifugeCOM", QString("/dev/ttyS0")}});
    return rows;
}

} // namespace

namespace DBSeed {

const QList<TSeedRow> &Rows()
{
    static const QList<TSeedRow> rows = Build();
    return rows;
}

} // namespace DBSeed
