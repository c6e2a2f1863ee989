/*
 * Holds the database schema as one in-memory list of table definitions and turns it into SQLite
 * DDL text. The list is built on first use and then shared: name lookups search it, and statement
 * generation walks it twice, first for tables and then for indexes. Column SQL is derived from a
 * field's type, while the primary key is found by a separate rule that also covers one table whose
 * key is a plain integer. Nothing here opens or changes a database; the caller has to run the
 * returned statements.
 */
#include "core/DBSchema.h"

namespace {

// Short aliases for the rows below. A marks the field that KeyIndex reports and that ColumnType
// declares as the primary key, so a table can hold at most one: SQLite rejects a second PRIMARY
// KEY in the same table.
constexpr TFieldType A = TFieldType::AutoInc;
constexpr TFieldType I = TFieldType::Integer;
constexpr TFieldType F = TFieldType::Float;
constexpr TFieldType S = TFieldType::String;
constexpr TFieldType B = TFieldType::Boolean;

// Each entry gives the table name, its fields in column order, and the fields to index. Every name
// in the last list gets an index of its own, not a share in a combined one: Cells lists three
// names and so yields three indexes. The number after S is the length written into VARCHAR; the
// other types leave it out because ColumnType ignores it for them.
QList<TTableDef> BuildTables()
{
    // No foreign keys are generated from these rows, so the order of the tables is free, and the
    // database does not enforce links such as Cells.SetupID to Setup.SetupID.
    return {
        {"Cells", {{"CellID", A}, {"SetupID", I}, {"CellNumber", I}, {"CellTypeID", I}},
         {"SetupID", "CellNumber", "CellTypeID"}},
        {"Channels",
         {{"ChannelID", A}, {"CellTypeID", I}, {"ChannelNumber", I}, {"Bottom", F}, {"Top", F},
          {"SectorOffset", F}, {"SectorWidth", F}, {"FluorescenceDataAngle", F},
          {"AbsorbanceDataAngle", F}, {"TurbidityDataAngle", F}},
         {}},
        {"COMPorts", {{"ID", A}, {"StepperCOM", S, 100}, {"CentrifugeCOM", S, 100}}, {}},
        {"RotorTypes",
         {{"RotorTypeID", A}, {"Type", S, 100}, {"NumberOfHoles", I}, {"TopSpeed", I},
          {"Material", S, 100}, {"CellCenter", F}, {"SerialNumber", S, 100}, {"MagnetOffset", F}},
         {}},
        // CellTypeID is assigned by the cell-type editor, not by the database.
        {"CellTypes",
         {{"CellTypeID", I}, {"CellName", S, 50}, {"NumberOfChannels", I}, {"Material", S, 50},
          {"ChannelDepth", F}, {"Thickness", F}, {"MaximumSpeed", I}, {"SerialNumber", S, 50}},
         {"NumberOfChannels"}},
        {"Method",
         {{"MethodID", A}, {"MethodName", S, 50}, {"WaitForTemp", B}, {"WaitAfterTemp", I},
          {"WaitForVacuum", B}, {"ShutDownAtEnd", B}, {"DateCreated", S, 50}, {"LastUsed", S, 50},
          {"UserID", I}, {"UseFluorescence", B}, {"UseAbsorbance", B}, {"UseInterference", B},
          {"UseSchlieren", B}, {"UseTurbidity", B}, {"IsSedimentationVelocity", B}},
         {}},
        {"Steps",
         {{"StepID", A}, {"MethodID", I}, {"Temperature", I}, {"RotorSpeed", I}, {"Delay", I},
          {"Interval", I}, {"Repetitions", I}},
         {"MethodID"}},
        {"Options",
         {{"Testing", B}, {"LoginRequired", B}, {"MachineSerialNumber", S, 50}, {"LastArchive", I},
          {"LastMethod", I}, {"LastSetup", I}, {"OptionsID", A}, {"ADBoard", I}, {"CTRBoard", I},
          {"LowChan", I}, {"HighChan", I}, {"RTPChan", I}, {"FloChan", I}, {"AbsChan", I},
          {"RefChan", I}, {"PointsInTransform", I}, {"RtpDiscriminator", I},
          {"XformDiscriminator", I}, {"HasAbsorbance", B}, {"HasInterference", B},
          {"HasFluorescence", B}, {"HasSchlieren", B}, {"HasTurbidity", B}, {"IsMaxModel", B},
          {"AGCS2N", I}, {"AGCSignal", I}, {"DwellOffset", F}},
         {}},
        {"LastDesiredValues",
         {{"RotorSpeed", I}, {"Temperature", F}, {"Acceleration", I}, {"Deceleration", I},
          {"Time", I}, {"Hold", B}, {"DesiredIndex", I}},
         {}},
        // DataPath is wider than a file path of this platform can need.
        {"Experiment",
         {{"ExperimentNumber", A}, {"ExperimentName", S, 50}, {"DataPath", S, 255},
          {"MethodIndex", I}, {"SetupID", I}, {"ArchiveIndex", I}, {"AnalysisIndex", I},
          {"InterpretationIndex", I}, {"ConditionsIndex", I}, {"UserID", I},
          {"ExperimentDate", S, 50}},
         {}},
        {"ErrorLog",
         {{"ErrorIndex", A}, {"ExperimentID", I}, {"Error", S, 240}, {"TimeStamp", S, 100}},
         {"ExperimentID"}},
        {"RunLog",
         {{"RunLogID", A}, {"ExperimentNumber", I}, {"StepNumber", I}, {"TimeStamp", S, 50},
          {"NotesType", I}},
         {"ExperimentNumber"}},
        {"Setup",
         {{"SetupID", A}, {"Description", S, 255}, {"CreationDate", S, 50},
          {"LastUsedDate", S, 50}, {"UserID", I}, {"RotorTypeID", I}, {"UseAGC", B}},
         {}},
        // Password holds a salted hash.
        {"User",
         {{"UserID", A}, {"UserName", S, 50}, {"FirstName", S, 50}, {"LastName", S, 50},
          {"Password", S, 255}, {"AccessID", I}, {"LastDataPath", S, 255}, {"ReadOnly", B},
          {"LastLogin", S, 50}},
         {}},
        {"NoteType", {{"NoteTypeID", A}, {"NoteType", S, 100}}, {}},
        {"LogNoteTypes", {{"NoteTypeIndex", A}, {"Note", S, 100}}, {}},
        {"ExperimentNotes",
         {{"NotesID", A}, {"ExperimentNumber", I}, {"NoteType", I}, {"Note", S, 240},
          {"TimeStamp", S, 100}},
         {"ExperimentNumber"}},
        {"DetectorOffsets", {{"Offset", F}, {"DetectorType", I}}, {}},
        {"StepperData",
         {{"StepperID", A}, {"StepperType", I}, {"Offset", F}, {"Slope", F}, {"UnitNumber", I},
          {"CalibrationPoint", F}, {"StepSize", I}, {"Maximum", F}, {"Minimum", F}},
         {}},
        {"Detectors", {{"DetID", A}, {"CellID", I}, {"DetectorTypeID", I}, {"DoScan", B}}, {"CellID"}},
        {"AbsWavelengths",
         {{"AbsWavelengthID", A}, {"Wavelength", I}, {"MethodID", I}, {"Voltage", I},
          {"PGAGain", I}, {"ADRange", I}},
         {}},
        {"FloWavelengths",
         {{"FloWavelengthsID", A}, {"ExTypeID", I}, {"EmTypeID", I}, {"MethodID", I},
          {"Voltage", I}, {"PGAGain", I}, {"ADRange", I}},
         {"MethodID"}},
        {"DetSteps",
         {{"DetStepsID", A}, {"DetectorTypeID", I}, {"StepID", I}, {"Delay", I}, {"Interval", I},
          {"Repeats", S, 50}},
         {}},
        {"AbsGains",
         {{"ExpGainIndex", A}, {"ExperimentID", I}, {"CellNumber", I}, {"Gain", I}, {"Voltage", I},
          {"ADInputRange", I}, {"WavelengthIndex", I}},
         {}},
        {"DefaultAveraging",
         {{"AveragingIndex", A}, {"MethodIndex", I}, {"NumberOfRevolutions", I}}, {}},
        {"ExperimentalAveraging",
         {{"AveragingIndex", A}, {"ExperimentIndex", I}, {"NumberOfRevolutions", I}}, {}},
        {"DefaultRadialIncrement",
         {{"IncrementIndex", A}, {"MethodIndex", I}, {"RadialIncrement", I}, {"DetectorType", I}},
         {}},
        {"ExperimentalRadialIncrement",
         {{"IncrementIndex", A}, {"ExperimentIndex", I}, {"RadialIncrement", I},
          {"DetectorType", I}},
         {}},
        {"ExTypes", {{"ExTypeID", I}, {"ExString", S, 50}}, {}},
        {"EmTypes", {{"EmTypeID", I}, {"EmString", S, 50}}, {}},
        {"FloGains",
         {{"ExpGainIndex", A}, {"ExperimentID", I}, {"CellNumber", I}, {"Gain", I}, {"Voltage", I},
          {"ADInputRange", I}, {"WavelengthIndex", I}},
         {"ExperimentID"}},
        {"VacuumGauge",
         {{"VacuumID", A}, {"VacParam1", F}, {"VacParam2", F}, {"VacParam3", F}, {"VacParam4", F}},
         {}},
        {"SpeedFactors", {{"DetectorTypeID", I}, {"SpeedFactor", F}}, {}},
        {"AutoGain", {{"AutoGainID", A}, {"CellTypeID", I}, {"ChannelNumber", I}, {"Radius", F}}, {}},
        {"Versions", {{"VersionID", A}, {"WhatItem", S, 50}, {"Version", S, 50}}, {}},
        {"LightSources",
         {{"LightSourceID", A}, {"System", I}, {"SourceDescription", S, 50}, {"RunTime", F},
          {"MaxIdleTime", F}, {"WarmupTime", F}, {"CriticalTemperature", F},
          {"RestartTemperature", F}},
         {}},
        {"ADFunctions",
         {{"ADIndex", A}, {"System", I}, {"Function", I}, {"BoardNumber", I}, {"ChannelNumber", I},
          {"Range", I}},
         {}},
        {"DAFunctions",
         {{"DAIndex", A}, {"System", I}, {"Function", I}, {"Board", I}, {"Channel", I},
          {"DefaultValue", I}, {"Range", I}},
         {}},
        {"CTRFunctions",
         {{"CTRIndex", A}, {"System", I}, {"Function", I}, {"Board", I}, {"CtrNumber", I},
          {"Configuration", I}, {"DefaultValue", I}},
         {}},
        {"DIOFunctions",
         {{"DIOFunctionsID", A}, {"System", I}, {"Function", I}, {"Board", I}, {"Port", I},
          {"IsOutput", B}, {"Bit", I}, {"DefaultValue", B}},
         {}},
        {"SystemDefinitions", {{"SysIndex", A}, {"String", S, 50}, {"SystemID", I}}, {}},
        {"FunctionDefinitions", {{"FIndex", A}, {"String", S, 50}, {"FunctionID", I}}, {}},
        {"RangeDefinitions", {{"RangeIndex", A}, {"String", S, 50}, {"RangeID", I}}, {}},
        {"PortDefinitions", {{"PortID", I}, {"String", S, 50}}, {}},
        {"Boards",
         {{"BoardIndex", A}, {"BoardID", I}, {"String", S, 50}, {"BoardFunction", I}}, {}},
        {"AccessLevelDefinitions", {{"Uindex", A}, {"String", S, 50}, {"AccessID", I}}, {}},
    };
}

// Returns the part of a column definition that follows the column name. A key that is not AutoInc
// comes back as plain INTEGER, and CreateStatements then replaces it.
QString ColumnType(const TFieldDef &f)
{
    const QString q = DBSchema::Quote(f.Name);
    switch (f.Type) {
    case TFieldType::AutoInc:
        // SQLite accepts AUTOINCREMENT only directly after INTEGER PRIMARY KEY, so the key clause
        // has to be part of the type here. It also keeps the ids of deleted rows from being handed
        // out again.
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case TFieldType::Integer:
        return QStringLiteral("INTEGER");
    case TFieldType::Float:
        return QStringLiteral("REAL");
    case TFieldType::String:
        // A size of 100 gives VARCHAR(100). SQLite does not enforce that length, so code that
        // needs the limit has to check it before writing.
        return QStringLiteral("VARCHAR(%1)").arg(f.Size);
    // The CHECK alone would let NULL through, since a NULL result does not count as a violation;
    // NOT NULL closes that gap. HasAbsorbance becomes INTEGER NOT NULL CHECK ("HasAbsorbance" IN
    // (0,1)).
    case TFieldType::Boolean:
        // Required, as every flag of the schema: a row can't be posted with it empty.
        return QStringLiteral("INTEGER NOT NULL CHECK (%1 IN (0,1))").arg(q);
    }
    // A TFieldType value with no case above ends here. The column would then have no declared
    // type, which SQLite accepts without an error, so a new type needs its own case.
    return QString();
}

} // namespace

// Returns the position in Fields, or -1 if no field matches. Case is ignored, as SQLite does for
// column names.
int TTableDef::FieldIndex(const QString &name) const
{
    for (int i = 0; i < Fields.size(); ++i)
        if (Fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The key need not come first: in Options it is OptionsID at index 6, after six ordinary fields.
int TTableDef::KeyIndex() const
{
    for (int i = 0; i < Fields.size(); ++i)
        if (Fields[i].Type == TFieldType::AutoInc)
            return i;
    // The key of CellTypes is a plain Integer, so the loop above misses it. Another table with a
    // key assigned by the program would need the same treatment here, or it would be created
    // without a primary key.
    if (Name == QLatin1String("CellTypes"))
        return FieldIndex(QStringLiteral("CellTypeID"));
    // Tables such as DetectorOffsets and SpeedFactors have no key, so callers must handle -1
    // before using the result as an index.
    return -1;
}

namespace DBSchema {

const QList<TTableDef> &Tables()
{
    // Built once, on the first call, and constant afterwards, so references and pointers into the
    // list stay valid until static objects are destroyed at exit.
    static const QList<TTableDef> tables = BuildTables();
    return tables;
}

// The result points into the shared list and must not be deleted. It is null when no table has
// that name, ignoring case.
const TTableDef *FindTable(const QString &name)
{
    for (const TTableDef &t : Tables())
        if (t.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Takes one bare identifier. A dotted name would be quoted as a single name, and quoting a result
// again would make its quotes part of the name.
QString Quote(const QString &identifier)
{
    QString s = identifier;
    // An inner quote is doubled so that it can't end the identifier early: a"b becomes "a""b".
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The statements are meant to run in list order on a database without these tables, because CREATE
// TABLE fails on a name that already exists.
QStringList CreateStatements()
{
    QStringList out;
    for (const TTableDef &t : Tables()) {
        QStringList cols;
        const int key = t.KeyIndex();
        for (int i = 0; i < t.Fields.size(); ++i) {
            const TFieldDef &f = t.Fields[i];
            QString type = ColumnType(f);
            // Applies to CellTypeID in CellTypes. An AutoInc type already contains the key clause,
            // and in a table without a key the value -1 never equals i.
            if (i == key && f.Type != TFieldType::AutoInc)
                type = QStringLiteral("INTEGER PRIMARY KEY");
            cols << Quote(f.Name) + QLatin1Char(' ') + type;
        }
        // The two-argument arg() fills both places in one pass, so a percent sign within a name is
        // not taken for a placeholder.
        out << QStringLiteral("CREATE TABLE %1 (%2)").arg(Quote(t.Name), cols.join(QStringLiteral(", ")));
    }
    // Indexes follow all the tables, since an index can only be created on an existing table.
    // SQLite index names are unique across the whole database, hence the table prefix:
    // ExperimentNumber is indexed in two tables, as RunLog_ExperimentNumber and
    // ExperimentNotes_ExperimentNumber.
    for (const TTableDef &t : Tables())
        for (const QString &f : t.Indexes)
            out << QStringLiteral("CREATE INDEX %1 ON %2(%3)")
                       .arg(Quote(t.Name + QLatin1Char('_') + f), Quote(t.Name), Quote(f));
    return out;
}

} // namespace DBSchema
