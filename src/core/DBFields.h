/*
 * Turns table field names into string constants, so that a misspelt name fails to compile instead
 * of failing at run time. Namespaces keep them apart because many names occur in several tables.
 * The array at the end pairs each constant's address with its table name, which lets a check walk
 * them all without knowing the namespaces. As inline variables they are one object each in the
 * whole program, so those addresses agree between source files. Adding, renaming or removing a
 * field means changing the constant, its row in the array and the schema together.
 */
#pragma once
#include <QString>

// The field names of the machine database's tables, one namespace per table
// and one constant per field, in the schema's order (core/DBSchema.cpp). A
// test checks them against the schema both ways, so a field read by name can
// only be one the table has.
namespace DBField {
namespace Cells {
// Detectors has a CellID as well, so code that handles both tables must name the namespace to show
// which field it means.
inline const QString CellID = QStringLiteral("CellID");
// Cells, Experiment and Setup all have a SetupID; SQL that joins two of them must put the table
// name in front, or the column is ambiguous.
inline const QString SetupID = QStringLiteral("SetupID");
// AbsGains and FloGains carry a CellNumber too, but no CellID. The two are separate fields of this
// table and neither constant can stand in for the other.
inline const QString CellNumber = QStringLiteral("CellNumber");
// The same text is defined again in Channels, CellTypes and AutoGain. These are separate objects
// with equal content, so taking the wrong namespace still compiles and works until one table's
// field is renamed.
inline const QString CellTypeID = QStringLiteral("CellTypeID");
} // namespace Cells
namespace Channels {
// ChannelID occurs in this table only, whereas ChannelNumber below also occurs in AutoGain and
// ADFunctions.
inline const QString ChannelID = QStringLiteral("ChannelID");
inline const QString CellTypeID = QStringLiteral("CellTypeID");
inline const QString ChannelNumber = QStringLiteral("ChannelNumber");
// Words as general as Bottom and Top are usable as constants only because the namespace encloses
// them; a using directive for Channels would let them collide with other names in the source file.
inline const QString Bottom = QStringLiteral("Bottom");
inline const QString Top = QStringLiteral("Top");
inline const QString SectorOffset = QStringLiteral("SectorOffset");
inline const QString SectorWidth = QStringLiteral("SectorWidth");
// Angles are named for fluorescence, absorbance and turbidity only. Method and Options name flags
// for interference and schlieren as well, so a loop over all five has no angle field for two of
// them.
inline const QString FluorescenceDataAngle = QStringLiteral("FluorescenceDataAngle");
inline const QString AbsorbanceDataAngle = QStringLiteral("AbsorbanceDataAngle");
inline const QString TurbidityDataAngle = QStringLiteral("TurbidityDataAngle");
} // namespace Channels
namespace COMPorts {
// The bare name ID, with no table word in front as in StepperID or MethodID. A field name put
// together from a table word and "ID" would miss it.
inline const QString ID = QStringLiteral("ID");
inline const QString StepperCOM = QStringLiteral("StepperCOM");
inline const QString CentrifugeCOM = QStringLiteral("CentrifugeCOM");
} // namespace COMPorts
namespace RotorTypes {
// Setup repeats this name, so a query over both tables has to qualify it.
inline const QString RotorTypeID = QStringLiteral("RotorTypeID");
inline const QString Type = QStringLiteral("Type");
inline const QString NumberOfHoles = QStringLiteral("NumberOfHoles");
// CellTypes calls its speed field MaximumSpeed. Code that treats rotors and cells alike has to
// take each name from its own namespace.
inline const QString TopSpeed = QStringLiteral("TopSpeed");
inline const QString Material = QStringLiteral("Material");
inline const QString CellCenter = QStringLiteral("CellCenter");
// Material and SerialNumber occur in both RotorTypes and CellTypes, while Options has the longer
// MachineSerialNumber.
inline const QString SerialNumber = QStringLiteral("SerialNumber");
inline const QString MagnetOffset = QStringLiteral("MagnetOffset");
} // namespace RotorTypes
namespace CellTypes {
inline const QString CellTypeID = QStringLiteral("CellTypeID");
// Belongs to CellTypes in spite of its prefix; the Cells table has no name field.
inline const QString CellName = QStringLiteral("CellName");
inline const QString NumberOfChannels = QStringLiteral("NumberOfChannels");
inline const QString Material = QStringLiteral("Material");
inline const QString ChannelDepth = QStringLiteral("ChannelDepth");
inline const QString Thickness = QStringLiteral("Thickness");
inline const QString MaximumSpeed = QStringLiteral("MaximumSpeed");
inline const QString SerialNumber = QStringLiteral("SerialNumber");
} // namespace CellTypes
namespace Method {
// Steps, AbsWavelengths and FloWavelengths also say MethodID, but Experiment, DefaultAveraging and
// DefaultRadialIncrement say MethodIndex. Use the constant of the table being read, since the
// other spelling does not exist there.
inline const QString MethodID = QStringLiteral("MethodID");
inline const QString MethodName = QStringLiteral("MethodName");
inline const QString WaitForTemp = QStringLiteral("WaitForTemp");
inline const QString WaitAfterTemp = QStringLiteral("WaitAfterTemp");
inline const QString WaitForVacuum = QStringLiteral("WaitForVacuum");
inline const QString ShutDownAtEnd = QStringLiteral("ShutDownAtEnd");
// Setup words its dates differently: CreationDate and LastUsedDate there, DateCreated and LastUsed
// here.
inline const QString DateCreated = QStringLiteral("DateCreated");
inline const QString LastUsed = QStringLiteral("LastUsed");
inline const QString UserID = QStringLiteral("UserID");
// The five Use flags start with fluorescence, absorbance, interference, whereas the Has flags in
// Options start with absorbance, interference, fluorescence. Pair them by name: pairing by
// position would match the first three wrongly.
inline const QString UseFluorescence = QStringLiteral("UseFluorescence");
inline const QString UseAbsorbance = QStringLiteral("UseAbsorbance");
inline const QString UseInterference = QStringLiteral("UseInterference");
inline const QString UseSchlieren = QStringLiteral("UseSchlieren");
inline const QString UseTurbidity = QStringLiteral("UseTurbidity");
inline const QString IsSedimentationVelocity = QStringLiteral("IsSedimentationVelocity");
} // namespace Method
namespace Steps {
// DetSteps has a StepID, a Delay and an Interval too, so these names need the table in front when
// both are queried together.
inline const QString StepID = QStringLiteral("StepID");
inline const QString MethodID = QStringLiteral("MethodID");
// Temperature comes before RotorSpeed here and after it in LastDesiredValues, so reading both
// tables by column position would swap the two values.
inline const QString Temperature = QStringLiteral("Temperature");
inline const QString RotorSpeed = QStringLiteral("RotorSpeed");
inline const QString Delay = QStringLiteral("Delay");
inline const QString Interval = QStringLiteral("Interval");
// The field in DetSteps is Repeats, not Repetitions, although Delay and Interval are spelled alike
// in both tables.
inline const QString Repetitions = QStringLiteral("Repetitions");
} // namespace Steps
namespace Options {
inline const QString Testing = QStringLiteral("Testing");
inline const QString LoginRequired = QStringLiteral("LoginRequired");
inline const QString MachineSerialNumber = QStringLiteral("MachineSerialNumber");
// LastArchive, LastMethod and LastSetup carry neither ID nor Index in their names, unlike the
// fields MethodID, MethodIndex and SetupID elsewhere.
inline const QString LastArchive = QStringLiteral("LastArchive");
inline const QString LastMethod = QStringLiteral("LastMethod");
inline const QString LastSetup = QStringLiteral("LastSetup");
// Stands seventh, after LastSetup. The first field of a table is therefore not a dependable way to
// find the one ending in ID.
inline const QString OptionsID = QStringLiteral("OptionsID");
inline const QString ADBoard = QStringLiteral("ADBoard");
inline const QString CTRBoard = QStringLiteral("CTRBoard");
inline const QString LowChan = QStringLiteral("LowChan");
inline const QString HighChan = QStringLiteral("HighChan");
// RTP is in capitals here but written Rtp in RtpDiscriminator below; C++ names are case-sensitive,
// so each has to be typed as it stands.
inline const QString RTPChan = QStringLiteral("RTPChan");
inline const QString FloChan = QStringLiteral("FloChan");
inline const QString AbsChan = QStringLiteral("AbsChan");
inline const QString RefChan = QStringLiteral("RefChan");
inline const QString PointsInTransform = QStringLiteral("PointsInTransform");
inline const QString RtpDiscriminator = QStringLiteral("RtpDiscriminator");
inline const QString XformDiscriminator = QStringLiteral("XformDiscriminator");
// One Has flag for each of the five kinds that Method covers with a Use flag. A new kind would
// need a field in both tables, and so a constant and an array row for each.
inline const QString HasAbsorbance = QStringLiteral("HasAbsorbance");
inline const QString HasInterference = QStringLiteral("HasInterference");
inline const QString HasFluorescence = QStringLiteral("HasFluorescence");
inline const QString HasSchlieren = QStringLiteral("HasSchlieren");
inline const QString HasTurbidity = QStringLiteral("HasTurbidity");
inline const QString IsMaxModel = QStringLiteral("IsMaxModel");
inline const QString AGCS2N = QStringLiteral("AGCS2N");
inline const QString AGCSignal = QStringLiteral("AGCSignal");
inline const QString DwellOffset = QStringLiteral("DwellOffset");
} // namespace Options
namespace LastDesiredValues {
// The names RotorSpeed and Temperature are shared with Steps, whose remaining fields differ from
// these.
inline const QString RotorSpeed = QStringLiteral("RotorSpeed");
inline const QString Temperature = QStringLiteral("Temperature");
inline const QString Acceleration = QStringLiteral("Acceleration");
inline const QString Deceleration = QStringLiteral("Deceleration");
inline const QString Time = QStringLiteral("Time");
inline const QString Hold = QStringLiteral("Hold");
// The index field closes this table, where in tables such as ErrorLog and Boards it comes first.
inline const QString DesiredIndex = QStringLiteral("DesiredIndex");
} // namespace LastDesiredValues
namespace Experiment {
// The experiment is named in three ways across the tables: ExperimentNumber here and in RunLog and
// ExperimentNotes, ExperimentID in ErrorLog, AbsGains and FloGains, and ExperimentIndex in
// ExperimentalAveraging and ExperimentalRadialIncrement. A name taken from one group is not found
// in the others.
inline const QString ExperimentNumber = QStringLiteral("ExperimentNumber");
inline const QString ExperimentName = QStringLiteral("ExperimentName");
// User has a LastDataPath of its own; the two are different fields in different tables.
inline const QString DataPath = QStringLiteral("DataPath");
// This table mixes endings: MethodIndex stands beside SetupID and UserID. The ending cannot be
// predicted from the table, which is a reason to use the constants and not build names.
inline const QString MethodIndex = QStringLiteral("MethodIndex");
inline const QString SetupID = QStringLiteral("SetupID");
inline const QString ArchiveIndex = QStringLiteral("ArchiveIndex");
inline const QString AnalysisIndex = QStringLiteral("AnalysisIndex");
inline const QString InterpretationIndex = QStringLiteral("InterpretationIndex");
inline const QString ConditionsIndex = QStringLiteral("ConditionsIndex");
inline const QString UserID = QStringLiteral("UserID");
inline const QString ExperimentDate = QStringLiteral("ExperimentDate");
} // namespace Experiment
namespace ErrorLog {
inline const QString ErrorIndex = QStringLiteral("ErrorIndex");
// ErrorLog says ExperimentID where RunLog says ExperimentNumber, so code that reads both logs
// needs two different constants.
inline const QString ExperimentID = QStringLiteral("ExperimentID");
inline const QString Error = QStringLiteral("Error");
// TimeStamp is also a field of RunLog and ExperimentNotes, with the same capital S in all three.
inline const QString TimeStamp = QStringLiteral("TimeStamp");
} // namespace ErrorLog
namespace RunLog {
inline const QString RunLogID = QStringLiteral("RunLogID");
inline const QString ExperimentNumber = QStringLiteral("ExperimentNumber");
// A StepNumber, not the StepID that Steps and DetSteps have; the two names are not
// interchangeable.
inline const QString StepNumber = QStringLiteral("StepNumber");
inline const QString TimeStamp = QStringLiteral("TimeStamp");
// Spelled NotesType with an s, while ExperimentNotes and the NoteType table have NoteType.
// Dropping the s names no field of RunLog.
inline const QString NotesType = QStringLiteral("NotesType");
} // namespace RunLog
namespace Setup {
inline const QString SetupID = QStringLiteral("SetupID");
inline const QString Description = QStringLiteral("Description");
// CreationDate and LastUsedDate hold the word order of this table; Method::DateCreated and
// Method::LastUsed are the differently spelled names over there.
inline const QString CreationDate = QStringLiteral("CreationDate");
inline const QString LastUsedDate = QStringLiteral("LastUsedDate");
inline const QString UserID = QStringLiteral("UserID");
// Repeats the name in RotorTypes, so a join of the two needs it qualified on both sides.
inline const QString RotorTypeID = QStringLiteral("RotorTypeID");
inline const QString UseAGC = QStringLiteral("UseAGC");
} // namespace Setup
namespace User {
// Method, Experiment and Setup have a UserID as well. In a statement over several of these tables
// the bare name would be ambiguous.
inline const QString UserID = QStringLiteral("UserID");
inline const QString UserName = QStringLiteral("UserName");
inline const QString FirstName = QStringLiteral("FirstName");
inline const QString LastName = QStringLiteral("LastName");
inline const QString Password = QStringLiteral("Password");
// AccessLevelDefinitions has a field of this name too, next to its own String and Uindex.
inline const QString AccessID = QStringLiteral("AccessID");
inline const QString LastDataPath = QStringLiteral("LastDataPath");
inline const QString ReadOnly = QStringLiteral("ReadOnly");
inline const QString LastLogin = QStringLiteral("LastLogin");
} // namespace User
namespace NoteType {
inline const QString NoteTypeID = QStringLiteral("NoteTypeID");
// Table and field have the same name, so the full constant is DBField::NoteType::NoteType. Keep
// the qualifier: inside DBField a bare NoteType is the namespace, not the string.
inline const QString NoteType = QStringLiteral("NoteType");
} // namespace NoteType
namespace LogNoteTypes {
// Ends in Index although the similar field of the NoteType table is NoteTypeID; the two tables
// have no field name in common.
inline const QString NoteTypeIndex = QStringLiteral("NoteTypeIndex");
inline const QString Note = QStringLiteral("Note");
} // namespace LogNoteTypes
namespace ExperimentNotes {
// The plural NotesID is this table's own spelling, beside the singular NoteType and Note.
inline const QString NotesID = QStringLiteral("NotesID");
inline const QString ExperimentNumber = QStringLiteral("ExperimentNumber");
// A string constant here, but a namespace one level up. The inner name hides the outer one within
// ExperimentNotes, so code placed in this namespace could not use NoteType:: carelessly for both.
inline const QString NoteType = QStringLiteral("NoteType");
inline const QString Note = QStringLiteral("Note");
inline const QString TimeStamp = QStringLiteral("TimeStamp");
} // namespace ExperimentNotes
namespace DetectorOffsets {
// DetectorOffsets has no ID or Index field of its own, only these two. StepperData has an Offset
// as well.
inline const QString Offset = QStringLiteral("Offset");
// Without ID at the end, as in the two RadialIncrement tables; Detectors, DetSteps and
// SpeedFactors say DetectorTypeID.
inline const QString DetectorType = QStringLiteral("DetectorType");
} // namespace DetectorOffsets
namespace StepperData {
// Both StepperID and StepperType belong to this table, and UnitNumber is a third, separate field;
// none of the three names occurs in another table here.
inline const QString StepperID = QStringLiteral("StepperID");
inline const QString StepperType = QStringLiteral("StepperType");
inline const QString Offset = QStringLiteral("Offset");
inline const QString Slope = QStringLiteral("Slope");
inline const QString UnitNumber = QStringLiteral("UnitNumber");
inline const QString CalibrationPoint = QStringLiteral("CalibrationPoint");
inline const QString StepSize = QStringLiteral("StepSize");
// Maximum precedes Minimum, so a pair read by position comes out high end first.
inline const QString Maximum = QStringLiteral("Maximum");
inline const QString Minimum = QStringLiteral("Minimum");
} // namespace StepperData
namespace Detectors {
// Shortened to DetID, while the type field two lines down keeps the whole word Detector.
inline const QString DetID = QStringLiteral("DetID");
inline const QString CellID = QStringLiteral("CellID");
inline const QString DetectorTypeID = QStringLiteral("DetectorTypeID");
inline const QString DoScan = QStringLiteral("DoScan");
} // namespace Detectors
namespace AbsWavelengths {
// Singular, AbsWavelengthID, whereas the field in FloWavelengths is the plural FloWavelengthsID.
// Copying code from one table to the other means more than changing the prefix.
inline const QString AbsWavelengthID = QStringLiteral("AbsWavelengthID");
inline const QString Wavelength = QStringLiteral("Wavelength");
inline const QString MethodID = QStringLiteral("MethodID");
// Voltage, PGAGain and ADRange follow in the same order in FloWavelengths. The gain tables keep
// Voltage but say Gain and ADInputRange for the others.
inline const QString Voltage = QStringLiteral("Voltage");
inline const QString PGAGain = QStringLiteral("PGAGain");
inline const QString ADRange = QStringLiteral("ADRange");
} // namespace AbsWavelengths
namespace FloWavelengths {
// The plural form follows the table's name, as DetStepsID and DIOFunctionsID do.
inline const QString FloWavelengthsID = QStringLiteral("FloWavelengthsID");
// FloWavelengths has no Wavelength field. It has ExTypeID and EmTypeID instead, names shared with
// the ExTypes and EmTypes tables.
inline const QString ExTypeID = QStringLiteral("ExTypeID");
inline const QString EmTypeID = QStringLiteral("EmTypeID");
inline const QString MethodID = QStringLiteral("MethodID");
inline const QString Voltage = QStringLiteral("Voltage");
inline const QString PGAGain = QStringLiteral("PGAGain");
inline const QString ADRange = QStringLiteral("ADRange");
} // namespace FloWavelengths
namespace DetSteps {
inline const QString DetStepsID = QStringLiteral("DetStepsID");
inline const QString DetectorTypeID = QStringLiteral("DetectorTypeID");
// Also the name in Steps, so statements that use both tables must say which StepID they mean.
inline const QString StepID = QStringLiteral("StepID");
inline const QString Delay = QStringLiteral("Delay");
inline const QString Interval = QStringLiteral("Interval");
// Steps spells this Repetitions. A shared routine for both tables can reuse the texts of Delay and
// Interval but has to be given this one separately.
inline const QString Repeats = QStringLiteral("Repeats");
} // namespace DetSteps
namespace AbsGains {
// AbsGains and FloGains have the same seven field names in the same order. A namespace cannot be
// passed as an argument, so a routine serving both takes the table name as a value and may use
// either set, as long as the two stay alike.
inline const QString ExpGainIndex = QStringLiteral("ExpGainIndex");
inline const QString ExperimentID = QStringLiteral("ExperimentID");
inline const QString CellNumber = QStringLiteral("CellNumber");
inline const QString Gain = QStringLiteral("Gain");
inline const QString Voltage = QStringLiteral("Voltage");
inline const QString ADInputRange = QStringLiteral("ADInputRange");
// WavelengthIndex is used in both gain tables, though neither wavelength table has a field of that
// name: theirs are AbsWavelengthID and FloWavelengthsID.
inline const QString WavelengthIndex = QStringLiteral("WavelengthIndex");
} // namespace AbsGains
namespace DefaultAveraging {
inline const QString AveragingIndex = QStringLiteral("AveragingIndex");
// The middle field is what separates the two averaging tables: MethodIndex here, ExperimentIndex
// in ExperimentalAveraging. The fields around it are spelled alike.
inline const QString MethodIndex = QStringLiteral("MethodIndex");
inline const QString NumberOfRevolutions = QStringLiteral("NumberOfRevolutions");
} // namespace DefaultAveraging
namespace ExperimentalAveraging {
inline const QString AveragingIndex = QStringLiteral("AveragingIndex");
// ExperimentIndex takes the place of the MethodIndex in DefaultAveraging, so a row copied between
// the tables cannot be carried over name by name.
inline const QString ExperimentIndex = QStringLiteral("ExperimentIndex");
inline const QString NumberOfRevolutions = QStringLiteral("NumberOfRevolutions");
} // namespace ExperimentalAveraging
namespace DefaultRadialIncrement {
inline const QString IncrementIndex = QStringLiteral("IncrementIndex");
// DefaultRadialIncrement and ExperimentalRadialIncrement follow the pattern of the averaging
// tables and differ only in this field.
inline const QString MethodIndex = QStringLiteral("MethodIndex");
inline const QString RadialIncrement = QStringLiteral("RadialIncrement");
// DetectorType appears in both increment tables but in neither averaging table.
inline const QString DetectorType = QStringLiteral("DetectorType");
} // namespace DefaultRadialIncrement
namespace ExperimentalRadialIncrement {
inline const QString IncrementIndex = QStringLiteral("IncrementIndex");
inline const QString ExperimentIndex = QStringLiteral("ExperimentIndex");
inline const QString RadialIncrement = QStringLiteral("RadialIncrement");
inline const QString DetectorType = QStringLiteral("DetectorType");
} // namespace ExperimentalRadialIncrement
namespace ExTypes {
// ExTypes and EmTypes mirror each other with Ex and Em exchanged; one wrong letter still gives a
// valid constant, so the compiler will not catch a mix-up between them.
inline const QString ExTypeID = QStringLiteral("ExTypeID");
inline const QString ExString = QStringLiteral("ExString");
} // namespace ExTypes
namespace EmTypes {
inline const QString EmTypeID = QStringLiteral("EmTypeID");
inline const QString EmString = QStringLiteral("EmString");
} // namespace EmTypes
namespace FloGains {
// Changing a name here without changing AbsGains would end the likeness of the two tables, and
// with it any code that uses one set of constants for both.
inline const QString ExpGainIndex = QStringLiteral("ExpGainIndex");
inline const QString ExperimentID = QStringLiteral("ExperimentID");
inline const QString CellNumber = QStringLiteral("CellNumber");
inline const QString Gain = QStringLiteral("Gain");
inline const QString Voltage = QStringLiteral("Voltage");
inline const QString ADInputRange = QStringLiteral("ADInputRange");
inline const QString WavelengthIndex = QStringLiteral("WavelengthIndex");
} // namespace FloGains
namespace VacuumGauge {
inline const QString VacuumID = QStringLiteral("VacuumID");
// The suffix runs from 1 to 4, so a loop that builds these names must begin at 1. Names built that
// way are not checked by the compiler as the constants are.
inline const QString VacParam1 = QStringLiteral("VacParam1");
inline const QString VacParam2 = QStringLiteral("VacParam2");
inline const QString VacParam3 = QStringLiteral("VacParam3");
inline const QString VacParam4 = QStringLiteral("VacParam4");
} // namespace VacuumGauge
namespace SpeedFactors {
// SpeedFactors has no separate ID or Index field of its own beside the detector type.
inline const QString DetectorTypeID = QStringLiteral("DetectorTypeID");
inline const QString SpeedFactor = QStringLiteral("SpeedFactor");
} // namespace SpeedFactors
namespace AutoGain {
inline const QString AutoGainID = QStringLiteral("AutoGainID");
inline const QString CellTypeID = QStringLiteral("CellTypeID");
// Together with CellTypeID this repeats two field names of Channels; that table has no Radius.
inline const QString ChannelNumber = QStringLiteral("ChannelNumber");
inline const QString Radius = QStringLiteral("Radius");
} // namespace AutoGain
namespace Versions {
inline const QString VersionID = QStringLiteral("VersionID");
inline const QString WhatItem = QStringLiteral("WhatItem");
// Singular, inside the plural namespace Versions; the table and the field differ by one letter.
inline const QString Version = QStringLiteral("Version");
} // namespace Versions
namespace LightSources {
inline const QString LightSourceID = QStringLiteral("LightSourceID");
// System is also a field of ADFunctions, DAFunctions, CTRFunctions and DIOFunctions, with the same
// spelling in all five.
inline const QString System = QStringLiteral("System");
inline const QString SourceDescription = QStringLiteral("SourceDescription");
inline const QString RunTime = QStringLiteral("RunTime");
inline const QString MaxIdleTime = QStringLiteral("MaxIdleTime");
inline const QString WarmupTime = QStringLiteral("WarmupTime");
// Critical and restart temperatures are separate fields here; the plain name Temperature belongs
// to Steps and LastDesiredValues.
inline const QString CriticalTemperature = QStringLiteral("CriticalTemperature");
inline const QString RestartTemperature = QStringLiteral("RestartTemperature");
} // namespace LightSources
namespace ADFunctions {
inline const QString ADIndex = QStringLiteral("ADIndex");
inline const QString System = QStringLiteral("System");
inline const QString Function = QStringLiteral("Function");
// BoardNumber and ChannelNumber are this table's spelling. DAFunctions shortens them to Board and
// Channel, so the analog input and output tables cannot be read with one set of names.
inline const QString BoardNumber = QStringLiteral("BoardNumber");
inline const QString ChannelNumber = QStringLiteral("ChannelNumber");
inline const QString Range = QStringLiteral("Range");
} // namespace ADFunctions
namespace DAFunctions {
inline const QString DAIndex = QStringLiteral("DAIndex");
inline const QString System = QStringLiteral("System");
inline const QString Function = QStringLiteral("Function");
// DAFunctionForm lists this table's fields as literals of its own, so a rename here does not reach
// that form and must be made there too.
inline const QString Board = QStringLiteral("Board");
inline const QString Channel = QStringLiteral("Channel");
// DefaultValue occurs in DAFunctions, CTRFunctions and DIOFunctions, but ADFunctions has none.
inline const QString DefaultValue = QStringLiteral("DefaultValue");
inline const QString Range = QStringLiteral("Range");
} // namespace DAFunctions
namespace CTRFunctions {
inline const QString CTRIndex = QStringLiteral("CTRIndex");
inline const QString System = QStringLiteral("System");
inline const QString Function = QStringLiteral("Function");
inline const QString Board = QStringLiteral("Board");
// Written Ctr in the field and CTR in the table and in CTRIndex. CTRFunctionForm repeats the field
// names as literals and has to follow a change made here.
inline const QString CtrNumber = QStringLiteral("CtrNumber");
inline const QString Configuration = QStringLiteral("Configuration");
inline const QString DefaultValue = QStringLiteral("DefaultValue");
} // namespace CTRFunctions
namespace DIOFunctions {
// Ends in ID, while the other three function tables have ADIndex, DAIndex and CTRIndex.
inline const QString DIOFunctionsID = QStringLiteral("DIOFunctionsID");
inline const QString System = QStringLiteral("System");
inline const QString Function = QStringLiteral("Function");
inline const QString Board = QStringLiteral("Board");
// Port and Bit take the place of the channel or counter field in the other function tables.
inline const QString Port = QStringLiteral("Port");
inline const QString IsOutput = QStringLiteral("IsOutput");
inline const QString Bit = QStringLiteral("Bit");
inline const QString DefaultValue = QStringLiteral("DefaultValue");
} // namespace DIOFunctions
namespace SystemDefinitions {
// Shortened to SysIndex, while the ID field of the same table keeps the whole word in SystemID.
inline const QString SysIndex = QStringLiteral("SysIndex");
// The name String recurs in five further tables, Boards among them. A using directive for two of
// these namespaces would make the bare name ambiguous.
inline const QString String = QStringLiteral("String");
inline const QString SystemID = QStringLiteral("SystemID");
} // namespace SystemDefinitions
namespace FunctionDefinitions {
// Only the letter F stands before Index, although the table's other field is FunctionID in full.
inline const QString FIndex = QStringLiteral("FIndex");
inline const QString String = QStringLiteral("String");
inline const QString FunctionID = QStringLiteral("FunctionID");
} // namespace FunctionDefinitions
namespace RangeDefinitions {
inline const QString RangeIndex = QStringLiteral("RangeIndex");
inline const QString String = QStringLiteral("String");
// RangeID is found in this table alone; ADFunctions and DAFunctions call their field Range.
inline const QString RangeID = QStringLiteral("RangeID");
} // namespace RangeDefinitions
namespace PortDefinitions {
// PortDefinitions has just these two fields and no Index, unlike the system, function and range
// definitions.
inline const QString PortID = QStringLiteral("PortID");
inline const QString String = QStringLiteral("String");
} // namespace PortDefinitions
namespace Boards {
// Not among the three fields that BoardDefForm configures. That form names BoardID, String and
// BoardFunction as literals, which must be kept equal to the constants below.
inline const QString BoardIndex = QStringLiteral("BoardIndex");
inline const QString BoardID = QStringLiteral("BoardID");
inline const QString String = QStringLiteral("String");
inline const QString BoardFunction = QStringLiteral("BoardFunction");
} // namespace Boards
namespace AccessLevelDefinitions {
// Written with a small i, unlike SysIndex and FIndex.
inline const QString Uindex = QStringLiteral("Uindex");
inline const QString String = QStringLiteral("String");
inline const QString AccessID = QStringLiteral("AccessID");
} // namespace AccessLevelDefinitions

// Every constant above with its table, for the check against the schema.
struct TFieldName
{
    // Plain text that nothing ties to the namespace of Name: a row pairing "Cells" with the
    // address of Channels::CellTypeID would compile, and both texts would even look right.
    const char *Table;
    // An address and not a copy, so a changed literal reaches the check without an edit to the
    // array. The pointer owns nothing, and the constant it points to lasts as long as the program.
    const QString *Name;
};

// A new constant is not picked up by itself and needs its own row, or a walk over the array will
// pass it by. There is no closing null entry; the length comes from the array type, so use a
// range-for or std::size. Rows follow the order of the namespaces above, which makes a forgotten
// one easier to spot.
inline const TFieldName All[] = {
    {"Cells", &Cells::CellID},
    {"Cells", &Cells::SetupID},
    {"Cells", &Cells::CellNumber},
    {"Cells", &Cells::CellTypeID},
    {"Channels", &Channels::ChannelID},
    {"Channels", &Channels::CellTypeID},
    {"Channels", &Channels::ChannelNumber},
    {"Channels", &Channels::Bottom},
    {"Channels", &Channels::Top},
    {"Channels", &Channels::SectorOffset},
    {"Channels", &Channels::SectorWidth},
    {"Channels", &Channels::FluorescenceDataAngle},
    {"Channels", &Channels::AbsorbanceDataAngle},
    {"Channels", &Channels::TurbidityDataAngle},
    {"COMPorts", &COMPorts::ID},
    {"COMPorts", &COMPorts::StepperCOM},
    {"COMPorts", &COMPorts::CentrifugeCOM},
    {"RotorTypes", &RotorTypes::RotorTypeID},
    {"RotorTypes", &RotorTypes::Type},
    {"RotorTypes", &RotorTypes::NumberOfHoles},
    {"RotorTypes", &RotorTypes::TopSpeed},
    {"RotorTypes", &RotorTypes::Material},
    {"RotorTypes", &RotorTypes::CellCenter},
    {"RotorTypes", &RotorTypes::SerialNumber},
    {"RotorTypes", &RotorTypes::MagnetOffset},
    {"CellTypes", &CellTypes::CellTypeID},
    {"CellTypes", &CellTypes::CellName},
    {"CellTypes", &CellTypes::NumberOfChannels},
    {"CellTypes", &CellTypes::Material},
    {"CellTypes", &CellTypes::ChannelDepth},
    {"CellTypes", &CellTypes::Thickness},
    {"CellTypes", &CellTypes::MaximumSpeed},
    {"CellTypes", &CellTypes::SerialNumber},
    {"Method", &Method::MethodID},
    {"Method", &Method::MethodName},
    {"Method", &Method::WaitForTemp},
    {"Method", &Method::WaitAfterTemp},
    {"Method", &Method::WaitForVacuum},
    {"Method", &Method::ShutDownAtEnd},
    {"Method", &Method::DateCreated},
    {"Method", &Method::LastUsed},
    {"Method", &Method::UserID},
    {"Method", &Method::UseFluorescence},
    {"Method", &Method::UseAbsorbance},
    {"Method", &Method::UseInterference},
    {"Method", &Method::UseSchlieren},
    {"Method", &Method::UseTurbidity},
    {"Method", &Method::IsSedimentationVelocity},
    {"Steps", &Steps::StepID},
    {"Steps", &Steps::MethodID},
    {"Steps", &Steps::Temperature},
    {"Steps", &Steps::RotorSpeed},
    {"Steps", &Steps::Delay},
    {"Steps", &Steps::Interval},
    {"Steps", &Steps::Repetitions},
    {"Options", &Options::Testing},
    {"Options", &Options::LoginRequired},
    {"Options", &Options::MachineSerialNumber},
    {"Options", &Options::LastArchive},
    {"Options", &Options::LastMethod},
    {"Options", &Options::LastSetup},
    {"Options", &Options::OptionsID},
    {"Options", &Options::ADBoard},
    {"Options", &Options::CTRBoard},
    {"Options", &Options::LowChan},
    {"Options", &Options::HighChan},
    {"Options", &Options::RTPChan},
    {"Options", &Options::FloChan},
    {"Options", &Options::AbsChan},
    {"Options", &Options::RefChan},
    {"Options", &Options::PointsInTransform},
    {"Options", &Options::RtpDiscriminator},
    {"Options", &Options::XformDiscriminator},
    {"Options", &Options::HasAbsorbance},
    {"Options", &Options::HasInterference},
    {"Options", &Options::HasFluorescence},
    {"Options", &Options::HasSchlieren},
    {"Options", &Options::HasTurbidity},
    {"Options", &Options::IsMaxModel},
    {"Options", &Options::AGCS2N},
    {"Options", &Options::AGCSignal},
    {"Options", &Options::DwellOffset},
    {"LastDesiredValues", &LastDesiredValues::RotorSpeed},
    {"LastDesiredValues", &LastDesiredValues::Temperature},
    {"LastDesiredValues", &LastDesiredValues::Acceleration},
    {"LastDesiredValues", &LastDesiredValues::Deceleration},
    {"LastDesiredValues", &LastDesiredValues::Time},
    {"LastDesiredValues", &LastDesiredValues::Hold},
    {"LastDesiredValues", &LastDesiredValues::DesiredIndex},
    {"Experiment", &Experiment::ExperimentNumber},
    {"Experiment", &Experiment::ExperimentName},
    {"Experiment", &Experiment::DataPath},
    {"Experiment", &Experiment::MethodIndex},
    {"Experiment", &Experiment::SetupID},
    {"Experiment", &Experiment::ArchiveIndex},
    {"Experiment", &Experiment::AnalysisIndex},
    {"Experiment", &Experiment::InterpretationIndex},
    {"Experiment", &Experiment::ConditionsIndex},
    {"Experiment", &Experiment::UserID},
    {"Experiment", &Experiment::ExperimentDate},
    {"ErrorLog", &ErrorLog::ErrorIndex},
    {"ErrorLog", &ErrorLog::ExperimentID},
    {"ErrorLog", &ErrorLog::Error},
    {"ErrorLog", &ErrorLog::TimeStamp},
    {"RunLog", &RunLog::RunLogID},
    {"RunLog", &RunLog::ExperimentNumber},
    {"RunLog", &RunLog::StepNumber},
    {"RunLog", &RunLog::TimeStamp},
    {"RunLog", &RunLog::NotesType},
    {"Setup", &Setup::SetupID},
    {"Setup", &Setup::Description},
    {"Setup", &Setup::CreationDate},
    {"Setup", &Setup::LastUsedDate},
    {"Setup", &Setup::UserID},
    {"Setup", &Setup::RotorTypeID},
    {"Setup", &Setup::UseAGC},
    {"User", &User::UserID},
    {"User", &User::UserName},
    {"User", &User::FirstName},
    {"User", &User::LastName},
    {"User", &User::Password},
    {"User", &User::AccessID},
    {"User", &User::LastDataPath},
    {"User", &User::ReadOnly},
    {"User", &User::LastLogin},
    {"NoteType", &NoteType::NoteTypeID},
    {"NoteType", &NoteType::NoteType},
    {"LogNoteTypes", &LogNoteTypes::NoteTypeIndex},
    {"LogNoteTypes", &LogNoteTypes::Note},
    {"ExperimentNotes", &ExperimentNotes::NotesID},
    {"ExperimentNotes", &ExperimentNotes::ExperimentNumber},
    {"ExperimentNotes", &ExperimentNotes::NoteType},
    {"ExperimentNotes", &ExperimentNotes::Note},
    {"ExperimentNotes", &ExperimentNotes::TimeStamp},
    {"DetectorOffsets", &DetectorOffsets::Offset},
    {"DetectorOffsets", &DetectorOffsets::DetectorType},
    {"StepperData", &StepperData::StepperID},
    {"StepperData", &StepperData::StepperType},
    {"StepperData", &StepperData::Offset},
    {"StepperData", &StepperData::Slope},
    {"StepperData", &StepperData::UnitNumber},
    {"StepperData", &StepperData::CalibrationPoint},
    {"StepperData", &StepperData::StepSize},
    {"StepperData", &StepperData::Maximum},
    {"StepperData", &StepperData::Minimum},
    {"Detectors", &Detectors::DetID},
    {"Detectors", &Detectors::CellID},
    {"Detectors", &Detectors::DetectorTypeID},
    {"Detectors", &Detectors::DoScan},
    {"AbsWavelengths", &AbsWavelengths::AbsWavelengthID},
    {"AbsWavelengths", &AbsWavelengths::Wavelength},
    {"AbsWavelengths", &AbsWavelengths::MethodID},
    {"AbsWavelengths", &AbsWavelengths::Voltage},
    {"AbsWavelengths", &AbsWavelengths::PGAGain},
    {"AbsWavelengths", &AbsWavelengths::ADRange},
    {"FloWavelengths", &FloWavelengths::FloWavelengthsID},
    {"FloWavelengths", &FloWavelengths::ExTypeID},
    {"FloWavelengths", &FloWavelengths::EmTypeID},
    {"FloWavelengths", &FloWavelengths::MethodID},
    {"FloWavelengths", &FloWavelengths::Voltage},
    {"FloWavelengths", &FloWavelengths::PGAGain},
    {"FloWavelengths", &FloWavelengths::ADRange},
    {"DetSteps", &DetSteps::DetStepsID},
    {"DetSteps", &DetSteps::DetectorTypeID},
    {"DetSteps", &DetSteps::StepID},
    {"DetSteps", &DetSteps::Delay},
    {"DetSteps", &DetSteps::Interval},
    {"DetSteps", &DetSteps::Repeats},
    {"AbsGains", &AbsGains::ExpGainIndex},
    {"AbsGains", &AbsGains::ExperimentID},
    {"AbsGains", &AbsGains::CellNumber},
    {"AbsGains", &AbsGains::Gain},
    {"AbsGains", &AbsGains::Voltage},
    {"AbsGains", &AbsGains::ADInputRange},
    {"AbsGains", &AbsGains::WavelengthIndex},
    {"DefaultAveraging", &DefaultAveraging::AveragingIndex},
    {"DefaultAveraging", &DefaultAveraging::MethodIndex},
    {"DefaultAveraging", &DefaultAveraging::NumberOfRevolutions},
    {"ExperimentalAveraging", &ExperimentalAveraging::AveragingIndex},
    {"ExperimentalAveraging", &ExperimentalAveraging::ExperimentIndex},
    {"ExperimentalAveraging", &ExperimentalAveraging::NumberOfRevolutions},
    {"DefaultRadialIncrement", &DefaultRadialIncrement::IncrementIndex},
    {"DefaultRadialIncrement", &DefaultRadialIncrement::MethodIndex},
    {"DefaultRadialIncrement", &DefaultRadialIncrement::RadialIncrement},
    {"DefaultRadialIncrement", &DefaultRadialIncrement::DetectorType},
    {"ExperimentalRadialIncrement", &ExperimentalRadialIncrement::IncrementIndex},
    {"ExperimentalRadialIncrement", &ExperimentalRadialIncrement::ExperimentIndex},
    {"ExperimentalRadialIncrement", &ExperimentalRadialIncrement::RadialIncrement},
    {"ExperimentalRadialIncrement", &ExperimentalRadialIncrement::DetectorType},
    {"ExTypes", &ExTypes::ExTypeID},
    {"ExTypes", &ExTypes::ExString},
    {"EmTypes", &EmTypes::EmTypeID},
    {"EmTypes", &EmTypes::EmString},
    {"FloGains", &FloGains::ExpGainIndex},
    {"FloGains", &FloGains::ExperimentID},
    {"FloGains", &FloGains::CellNumber},
    {"FloGains", &FloGains::Gain},
    {"FloGains", &FloGains::Voltage},
    {"FloGains", &FloGains::ADInputRange},
    {"FloGains", &FloGains::WavelengthIndex},
    {"VacuumGauge", &VacuumGauge::VacuumID},
    {"VacuumGauge", &VacuumGauge::VacParam1},
    {"VacuumGauge", &VacuumGauge::VacParam2},
    {"VacuumGauge", &VacuumGauge::VacParam3},
    {"VacuumGauge", &VacuumGauge::VacParam4},
    {"SpeedFactors", &SpeedFactors::DetectorTypeID},
    {"SpeedFactors", &SpeedFactors::SpeedFactor},
    {"AutoGain", &AutoGain::AutoGainID},
    {"AutoGain", &AutoGain::CellTypeID},
    {"AutoGain", &AutoGain::ChannelNumber},
    {"AutoGain", &AutoGain::Radius},
    {"Versions", &Versions::VersionID},
    {"Versions", &Versions::WhatItem},
    {"Versions", &Versions::Version},
    {"LightSources", &LightSources::LightSourceID},
    {"LightSources", &LightSources::System},
    {"LightSources", &LightSources::SourceDescription},
    {"LightSources", &LightSources::RunTime},
    {"LightSources", &LightSources::MaxIdleTime},
    {"LightSources", &LightSources::WarmupTime},
    {"LightSources", &LightSources::CriticalTemperature},
    {"LightSources", &LightSources::RestartTemperature},
    {"ADFunctions", &ADFunctions::ADIndex},
    {"ADFunctions", &ADFunctions::System},
    {"ADFunctions", &ADFunctions::Function},
    {"ADFunctions", &ADFunctions::BoardNumber},
    {"ADFunctions", &ADFunctions::ChannelNumber},
    {"ADFunctions", &ADFunctions::Range},
    {"DAFunctions", &DAFunctions::DAIndex},
    {"DAFunctions", &DAFunctions::System},
    {"DAFunctions", &DAFunctions::Function},
    {"DAFunctions", &DAFunctions::Board},
    {"DAFunctions", &DAFunctions::Channel},
    {"DAFunctions", &DAFunctions::DefaultValue},
    {"DAFunctions", &DAFunctions::Range},
    {"CTRFunctions", &CTRFunctions::CTRIndex},
    {"CTRFunctions", &CTRFunctions::System},
    {"CTRFunctions", &CTRFunctions::Function},
    {"CTRFunctions", &CTRFunctions::Board},
    {"CTRFunctions", &CTRFunctions::CtrNumber},
    {"CTRFunctions", &CTRFunctions::Configuration},
    {"CTRFunctions", &CTRFunctions::DefaultValue},
    {"DIOFunctions", &DIOFunctions::DIOFunctionsID},
    {"DIOFunctions", &DIOFunctions::System},
    {"DIOFunctions", &DIOFunctions::Function},
    {"DIOFunctions", &DIOFunctions::Board},
    {"DIOFunctions", &DIOFunctions::Port},
    {"DIOFunctions", &DIOFunctions::IsOutput},
    {"DIOFunctions", &DIOFunctions::Bit},
    {"DIOFunctions", &DIOFunctions::DefaultValue},
    {"SystemDefinitions", &SystemDefinitions::SysIndex},
    {"SystemDefinitions", &SystemDefinitions::String},
    {"SystemDefinitions", &SystemDefinitions::SystemID},
    {"FunctionDefinitions", &FunctionDefinitions::FIndex},
    {"FunctionDefinitions", &FunctionDefinitions::String},
    {"FunctionDefinitions", &FunctionDefinitions::FunctionID},
    {"RangeDefinitions", &RangeDefinitions::RangeIndex},
    {"RangeDefinitions", &RangeDefinitions::String},
    {"RangeDefinitions", &RangeDefinitions::RangeID},
    {"PortDefinitions", &PortDefinitions::PortID},
    {"PortDefinitions", &PortDefinitions::String},
    {"Boards", &Boards::BoardIndex},
    {"Boards", &Boards::BoardID},
    {"Boards", &Boards::String},
    {"Boards", &Boards::BoardFunction},
    {"AccessLevelDefinitions", &AccessLevelDefinitions::Uindex},
    {"AccessLevelDefinitions", &AccessLevelDefinitions::String},
    {"AccessLevelDefinitions", &AccessLevelDefinitions::AccessID},
};
} // namespace DBField
