/*
 * Holds one cell of a set-up in memory, with its type, channels, detectors and fluorescence gains,
 * and moves it to and from the database tables and XML. ReadDB finds the cell's row by set-up and
 * cell number, takes the type from it, lets ReadCellType rebuild the channels, and then loads the
 * detectors by CellID. WriteDB goes the other way and must store the cell row first, as that gives
 * the CellID. The DoScan flags mirror the detectors' own flags by list position and are copied
 * across on each read and successful write. Rebuilding the channel list deletes the old channel
 * objects, so pointers from GetChannel do not outlive it.
 */
#include "setup/Celldata.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/SystemNumbers.h"
#include "core/Utility.h"
#include "core/XLStatusBar.h"
#include "instrument/ADSetting.h"
#include "setup/Channeldata.h"
#include "setup/Detectordata.h"
#include "setup/Flowavelength.h"
#include "setup/UnitElement.h"

#include <QDomElement>
#include <QSqlDatabase>
#include <algorithm>

namespace {
// A detector system by name, with the number to use when the definitions cannot supply one.
struct TDetectorSystem
{
    const char *Name;
    int Number; // the number the seed definitions give it
};
// The order of the cell's detectors.
constexpr TDetectorSystem Systems[] = {{"Fluorescence", TSystem::Fluorescence},
                                       {"Absorbance", TSystem::Absorbance},
                                       {"Rayleigh", TSystem::Rayleigh},
                                       {"Schlieren", TSystem::Schlieren},
                                       {"Turbidity", TSystem::Turbidity}};

// The definitions have the first say. Without them, or when they answer with a negative number,
// the built-in number is used, so a detector is made in either case.
int SystemNumber(const TDetectorSystem &s)
{
    const int n = Definitions ? Definitions->GetSystemInt(QString::fromLatin1(s.Name)) : -1;
    return n < 0 ? s.Number : n;
}

QString N(int v)
{
    return QString::number(v);
}
}

void CellData::SetStatusLine(TXLStatusBar *line)
{
    FStatusLine = line;
}

void CellData::ShowStatus(const QString &text)
{
    if (FStatusLine)
        FStatusLine->SetText(text);
}

void CellData::Report(const QString &text)
{
    ShowStatus(text);
    AddError(text);
}

CellData::CellData(QObject *owner) : QObject(owner)
{
    AddChannel();
    AddChannel();
    // The detectors are added in the order of Systems and must stay in it: LoadScanFlags and
    // StoreScanFlags pair them with the flags by position alone.
    for (const TDetectorSystem &s : Systems)
        AddDetector(SystemNumber(s));
    Wavelengths = new TFloWavelength(this);
    CellName = QStringLiteral("Velocity");
    MaximumSpeed = 44000;
    ChannelDepth = 12.0;
    Thickness = 12.0;
    Material = QStringLiteral("Charcoal-epon");
    SerialNumber = QStringLiteral("Unknown");
}

// The cell owns its channels, detectors and wavelengths and deletes them here; none of them may be
// used after the cell is gone.
CellData::~CellData()
{
    ClearChannels();
    qDeleteAll(Detectors);
    Detectors.clear();
    delete Wavelengths;
}

// An index outside the list gives nullptr, which CopyChannel reports as an error when the source
// has too few channels.
ChannelData *CellData::GetChannel(int index) const
{
    return index >= 0 && index < Channels.size() ? Channels[index] : nullptr;
}

// --- Stored set-up ---

bool CellData::ReadDB(int setupID, int cellNumber)
{
    // True is returned only when the cell row, its type and every detector were read. A cell that
    // had to be created gives false, even when its new row was stored.
    bool typeRead = false;
    bool allRead = true;
    CellNumber = cellNumber;
    const QString where = QStringLiteral(" for Setup: ") + N(setupID);
    TXLTable *cells = XLMTables ? XLMTables->Cells : nullptr;
    if (!cells || !XLMTables->OpenUnfiltered(cells)) {
        AddError(QStringLiteral("Reading data for cell: ") + N(cellNumber) + where);
        if (cells)
            cells->Close();
        ShowStatus(QStringLiteral(" "));
        return false;
    }
    if (cells->Locate(QStringLiteral("SetupID;CellNumber"), QVariantList{setupID, cellNumber})) {
        typeRead = true;
        // Both numbers are taken while the table still stands on the row; the type and detector
        // reads below depend on them.
        CellTypeID = cells->FieldByName(DBField::Cells::CellTypeID).AsInteger();
        CellID = cells->FieldByName(DBField::Cells::CellID).AsInteger();
        cells->Close();
        // Cell numbers count from 0 but are shown here from 1, so cell 0 appears as cell 1.
        ShowStatus(QStringLiteral("Reading data for cell ") + N(cellNumber + 1) + QStringLiteral(" using Setup: ")
               + N(setupID));
        typeRead = ReadCellType(CellTypeID);
        if (!typeRead)
            AddError(QStringLiteral("Reading data for cell type: ") + N(CellTypeID) + where);
        // One detector's failure does not end the loop, so the others are still loaded.
        for (DetectorData *detector : Detectors)
            if (!detector->ReadDB(CellID)) {
                Report(QStringLiteral("Could not find detector data for Setup: ") + N(setupID)
                       + QStringLiteral(", Cell: ") + N(cellNumber));
                allRead = false;
            }
    } else {
        cells->Close();
        Report(QStringLiteral("Creating new values for cell: ") + N(cellNumber) + where);
        allRead = false;
        // The row is made from the values the object holds now. WriteDB also sets CellID and
        // passes the scan flags to the detectors, so the LoadScanFlags below reads the same flags
        // back.
        WriteDB(setupID);
    }
    cells->Close();
    LoadScanFlags();
    ShowStatus(QStringLiteral(" "));
    return typeRead && allRead;
}

// The array follows the order of Systems: entry 1, for example, is absorbance in both lists.
// Changing one order without the other would give a detector's flag to another system. The size
// test covers a shorter detector list.
void CellData::LoadScanFlags()
{
    bool *flags[] = {&DoScanFluorescence, &DoScanAbsorbance, &DoScanRayleigh, &DoScanSchlieren, &DoScanTurbidity};
    for (int i = 0; i < 5 && i < Detectors.size(); ++i)
        *flags[i] = Detectors[i]->DoScan;
}

// The reverse of LoadScanFlags, with the same order. It has to run before the detectors are
// written, or they would store their old flags.
void CellData::StoreScanFlags()
{
    const bool flags[] = {DoScanFluorescence, DoScanAbsorbance, DoScanRayleigh, DoScanSchlieren, DoScanTurbidity};
    for (int i = 0; i < 5 && i < Detectors.size(); ++i)
        Detectors[i]->DoScan = flags[i];
}

bool CellData::WriteDB(int setupID)
{
    // The result tells whether the cell row was stored. Detectors are written only after that
    // succeeds, since their rows are keyed by CellID.
    bool result = false;
    TXLTable *cells = XLMTables ? XLMTables->Cells : nullptr;
    if (cells && XLMTables->OpenUnfiltered(cells)) {
        result = cells->EditOrAppend(QStringLiteral("SetupID;CellNumber"), QVariantList{setupID, CellNumber})
                 && cells->FieldByName(DBField::Cells::CellTypeID).SetAsInteger(CellTypeID) && cells->Post();
        // Read back after Post, because an appended row has a CellID that the object does not know
        // yet.
        if (result)
            CellID = cells->FieldByName(DBField::Cells::CellID).AsInteger();
        else
            cells->Cancel();
        cells->Close();
        if (result) {
            StoreScanFlags();
            for (DetectorData *detector : Detectors)
                detector->WriteDB(CellID);
        }
    }
    if (!result)
        AddError(QStringLiteral("Cell->WriteDB Cell: ") + N(CellNumber) + QStringLiteral(" Setup: ") + N(setupID));
    if (cells)
        cells->Close();
    ShowStatus(QStringLiteral(" "));
    return result;
}

// --- Cell types ---

bool CellData::ReadCellType(int cellTypeID)
{
    // Loads the description of a type and rebuilds the channels to match. Any shortfall makes the
    // result false, but the cell is still left with a usable type and channel list.
    bool result = true;
    TXLTable *types = XLMTables ? XLMTables->CellTypes : nullptr;
    const bool found =
        types && XLMTables->OpenUnfiltered(types) && types->Locate(QStringLiteral("CellTypeID"), cellTypeID);
    int count = found ? types->FieldByName(DBField::CellTypes::NumberOfChannels).AsInteger() : 0;
    // A damaged count is limited rather than refused: -1 becomes 0 and anything above
    // MaxChannelCount becomes MaxChannelCount. The rest of the type is still read, and the false
    // result tells the caller.
    if (found && (count < 0 || count > MaxChannelCount)) {
        AddError(QStringLiteral("CellData::ReadCellType, cell type: ") + N(cellTypeID)
                 + QStringLiteral(" has a channel count out of range: ") + N(count));
        count = std::clamp(count, 0, MaxChannelCount);
        result = false;
    }
    if (found) {
        CellTypeID = cellTypeID;
        NumberOfChannels = count;
        // Must come before the channels are read below, since it replaces every channel object
        // with a fresh one.
        SetNumberOfChannels(NumberOfChannels);
        MaximumSpeed = types->FieldByName(DBField::CellTypes::MaximumSpeed).AsInteger();
        ChannelDepth = types->FieldByName(DBField::CellTypes::ChannelDepth).AsFloat();
        Thickness = types->FieldByName(DBField::CellTypes::Thickness).AsFloat();
        Material = types->FieldByName(DBField::CellTypes::Material).AsString();
        CellName = types->FieldByName(DBField::CellTypes::CellName).AsString();
        SerialNumber = types->FieldByName(DBField::CellTypes::SerialNumber).AsString();
    } else {
        Report(QStringLiteral("Could not locate Cell type: ") + N(cellTypeID)
               + QStringLiteral(". Default to 2 channel velocity."));
        // Only the type number and the channels fall back. The name, material, dimensions and
        // speed keep what the object held before.
        CellTypeID = 1;
        NumberOfChannels = 2;
        SetNumberOfChannels(2);
        result = false;
    }
    if (types)
        types->Close();
    // Uses CellTypeID rather than the argument, so after the fallback the channels of type 1 are
    // read. The list position serves as the channel number in the key.
    for (int i = 0; i < NumberOfChannels && i < Channels.size(); ++i)
        if (!Channels[i]->ReadDB(CellTypeID, i)) {
            AddError(QStringLiteral("Could not find channel data for CellType: ") + N(cellTypeID)
                     + QStringLiteral(" channel: ") + N(i));
            result = false;
        }
    return result;
}

// Replaces a type by deleting its channel and type rows and adding them again from this object.
// The channels go first and the type second; on the way back the type is added before its
// channels.
bool CellData::WriteCellType(int cellTypeID)
{
    if (!XLMTables)
        return false;
    // All or nothing: a failure halfway must not leave the type without its rows.
    QSqlDatabase db = XLMTables->Mdb();
    // False when the database is closed or the transaction could not be started, for instance
    // because a caller already has one running. In that case neither commit nor rollback is done
    // here, and an outer transaction keeps control of the outcome.
    const bool own = db.isOpen() && db.transaction();
    // The type's automatic-gain rows stay: they belong to the type, not to
    // the description being replaced.
    bool ok = XLMTables->DeleteWhere(QStringLiteral("Channels"), QStringLiteral("CellTypeID"), cellTypeID)
              && XLMTables->DeleteWhere(QStringLiteral("CellTypes"), QStringLiteral("CellTypeID"), cellTypeID);
    TXLTable *types = XLMTables->CellTypes;
    if (ok) {
        // Each step runs only if all before it succeeded, so Post is never reached with a field
        // left unset by a failure.
        ok = XLMTables->OpenUnfiltered(types) && types->Append();
        ok = ok && types->FieldByName(DBField::CellTypes::CellTypeID).SetAsInteger(cellTypeID);
        ok = ok && types->FieldByName(DBField::CellTypes::CellName).SetAsString(CellName);
        ok = ok && types->FieldByName(DBField::CellTypes::NumberOfChannels).SetAsInteger(NumberOfChannels);
        ok = ok && types->FieldByName(DBField::CellTypes::Material).SetAsString(Material);
        ok = ok && types->FieldByName(DBField::CellTypes::ChannelDepth).SetAsFloat(ChannelDepth);
        ok = ok && types->FieldByName(DBField::CellTypes::Thickness).SetAsFloat(Thickness);
        ok = ok && types->FieldByName(DBField::CellTypes::MaximumSpeed).SetAsInteger(MaximumSpeed);
        ok = ok && types->FieldByName(DBField::CellTypes::SerialNumber).SetAsString(SerialNumber);
        ok = ok && types->Post();
        if (!ok)
            types->Cancel();
    }
    types->Close();
    for (int i = 0; ok && i < NumberOfChannels && i < Channels.size(); ++i)
        Channels[i]->AppendDB(cellTypeID);
    XLMTables->Channels->Close();
    if (own) {
        // A commit that fails clears ok and so falls into the rollback below; the two tests must
        // stay separate for that.
        if (ok)
            ok = db.commit();
        if (!ok)
            db.rollback();
    }
    if (!ok)
        AddError(QStringLiteral("CellData::WriteCellType, cell type: ") + N(cellTypeID)
                 + QStringLiteral(" was not stored"));
    return ok;
}

// Stores the current description under a number not yet in use. The last row's number plus one is
// the first guess: after a last row of 4 it tries 5, and if 5 is taken, 6. The search is needed
// because the last row in table order need not hold the highest number.
void CellData::NewCellType()
{
    int t = 1;
    if (XLMTables) {
        TXLTable *types = XLMTables->CellTypes;
        if (XLMTables->OpenUnfiltered(types) && !types->IsEmpty()) {
            types->Last();
            t = types->FieldByName(DBField::CellTypes::CellTypeID).AsInteger() + 1;
        }
        types->Close();
    }
    while (CellTypeExists(t))
        ++t;
    WriteCellType(t);
}

// Leaves the table's filter cleared. Without a database it answers false, which also ends the
// search in NewCellType.
bool CellData::CellTypeExists(int cellTypeID)
{
    if (!XLMTables)
        return false;
    TXLTable *types = XLMTables->CellTypes;
    XLMTables->SetTableFilter(types, QStringLiteral("CellTypeID = ") + N(cellTypeID));
    const bool exists = !types->IsEmpty();
    XLMTables->ClearTableFilter(types);
    return exists;
}

// Unlike WriteCellType, this removes the automatic-gain rows too, since the type itself goes.
// Cells that still name the type are left alone; reading one later takes the two-channel fallback
// in ReadCellType.
void CellData::DeleteCellType(int cellTypeID)
{
    if (!XLMTables)
        return;
    XLMTables->DeleteWhere(QStringLiteral("AutoGain"), QStringLiteral("CellTypeID"), cellTypeID);
    XLMTables->DeleteWhere(QStringLiteral("Channels"), QStringLiteral("CellTypeID"), cellTypeID);
    XLMTables->DeleteWhere(QStringLiteral("CellTypes"), QStringLiteral("CellTypeID"), cellTypeID);
    XLMTables->AutoGain->Close();
    XLMTables->Channels->Close();
    XLMTables->CellTypes->Close();
}

// --- Gains ---

bool CellData::ReadDefaultGains(int methodID)
{
    ShowStatus(QStringLiteral("Reading default gains for cell: ") + N(CellNumber));
    if (!Wavelengths->ReadDB(methodID)) {
        AddError(QStringLiteral("CellData, attempting to read default fluorescence gain settings for Method: ")
                 + N(methodID));
        return false;
    }
    return true;
}

bool CellData::WriteGains(int experimentNumber)
{
    bool result = true;
    ShowStatus(QStringLiteral("Writing gain data for cell ") + N(CellNumber + 1));
    TXLTable *gains = XLMTables ? XLMTables->FloGains : nullptr;
    if (!gains)
        return false;
    // Every item writes the same row: one row per experiment and cell, keyed by
    // the first wavelength entry and holding the current item.
    for (int item = 0; item < Wavelengths->GetItemCount(); ++item) {
        const int w = Wavelengths->GetRowIDs().value(0);
        // CurrentGain points at the settings object held by Wavelengths, not at a copy, and stays
        // set after the loop.
        CurrentGain = Wavelengths->GetCurrent();
        if (!CurrentGain)
            break;
        const QVariantList key{experimentNumber, CellNumber, w};
        // Serves only the error text, to tell a failed update from a failed append.
        bool found = false;
        bool ok = XLMTables->OpenUnfiltered(gains);
        ok = ok && gains->EditOrAppend(QStringLiteral("ExperimentID;CellNumber;WavelengthIndex"), key, &found);
        ok = ok && gains->FieldByName(DBField::FloGains::Voltage).SetAsInteger(CurrentGain->Voltage);
        ok = ok && gains->FieldByName(DBField::FloGains::Gain).SetAsInteger(CurrentGain->Gain);
        ok = ok && gains->FieldByName(DBField::FloGains::ADInputRange).SetAsInteger(CurrentGain->Range);
        ok = ok && gains->Post();
        // The pending row is dropped and the loop goes on; a single failure is enough to make the
        // result false.
        if (!ok) {
            gains->Cancel();
            AddError(QStringLiteral("Gain: WriteDB, Cell: ") + N(CellNumber) + QStringLiteral(" Table: ")
                     + gains->Name() + (found ? QStringLiteral(" ID: ") : QStringLiteral(" ExperimentID: "))
                     + N(experimentNumber));
            result = false;
        }
    }
    gains->Close();
    ShowStatus(QStringLiteral(" "));
    return result;
}

// Hands out the live settings object, so a change through the pointer changes the cell's gains.
// Systems other than fluorescence have none and give nullptr.
ADSetting *CellData::GetGainSettings(int system) const
{
    return system == TSystem::Fluorescence ? Wavelengths->GetCurrent() : nullptr;
}

// Copies the three values into the current settings, so the caller keeps its own object. With no
// settings on either side nothing changes.
void CellData::SetGainSettings(int system, const ADSetting *settings)
{
    ADSetting *current = GetGainSettings(system);
    if (!current || !settings)
        return;
    current->Voltage = settings->Voltage;
    current->Gain = settings->Gain;
    current->Range = settings->Range;
}

bool CellData::SameGainSettings(const ADSetting *settings, int system)
{
    // The current wavelength entry may have changed since the last call, so the pointer is fetched
    // again before comparing.
    if (system == TSystem::Fluorescence)
        CurrentGain = Wavelengths->GetCurrent();
    if (!settings || !CurrentGain)
        return false;
    return settings->Voltage == CurrentGain->Voltage && settings->Gain == CurrentGain->Gain
           && settings->Range == CurrentGain->Range;
}

// --- Acquisition ---

bool CellData::FluorescenceScanned() const
{
    // A cell named exactly "Calibration" counts as scanned whatever its flag says; the comparison
    // is case-sensitive, so renaming the cell type changes this.
    return DoScanFluorescence || CellName == QLatin1String("Calibration");
}

// Absorbance has two system numbers: the plain one takes no points here, and the scan one follows
// the absorbance flag. A system not listed is accepted.
bool CellData::TakesPoints(int system) const
{
    switch (system) {
    case TSystem::Absorbance:
        return false;
    case TSystem::AbsorbanceScan:
        return DoScanAbsorbance;
    case TSystem::Fluorescence:
        return FluorescenceScanned();
    case TSystem::Rayleigh:
        return DoScanRayleigh;
    case TSystem::Schlieren:
        return DoScanSchlieren;
    case TSystem::Turbidity:
        return DoScanTurbidity;
    default:
        return true;
    }
}

// --- Channels ---

int CellData::AddChannel()
{
    auto *channel = new ChannelData(this);
    // Taken before the append, so it is the position the channel will get: with two channels
    // present the new one is number 2. The return value is the new count, 3, not that position.
    const int index = static_cast<int>(Channels.size());
    channel->SetChannelName(Utility::CellIndexToLetter(index));
    channel->SetChannelNumber(index);
    channel->SetCellAngle(CellAngle);
    Channels.append(channel);
    return static_cast<int>(Channels.size());
}

// Later channels move down one place, so they are renamed and renumbered to keep name and number
// equal to position. NumberOfChannels is not changed here, and the loops that use it also test the
// size of the list.
bool CellData::DeleteChannel(int index)
{
    if (index < 0 || index >= Channels.size())
        return false;
    delete Channels.takeAt(index);
    RenumberChannels(1);
    return true;
}

// Does its work for a flag of 1 only; any other value leaves names and numbers as they are.
void CellData::RenumberChannels(int flag)
{
    if (flag != 1)
        return;
    for (int i = 0; i < Channels.size(); ++i) {
        Channels[i]->SetChannelName(Utility::CellIndexToLetter(i));
        Channels[i]->SetChannelNumber(i);
    }
}

// Discards all channels, even when the count stays the same, so their data has to be filled in
// again afterwards. The count is limited to 0 through MaxChannelCount, and the NumberOfChannels
// member is left to the caller.
void CellData::SetNumberOfChannels(int n)
{
    ClearChannels();
    n = std::clamp(n, 0, MaxChannelCount);
    for (int i = 0; i < n; ++i)
        AddChannel();
}

void CellData::ClearChannels()
{
    qDeleteAll(Channels);
    Channels.clear();
}

// --- Other ---

bool CellData::CopyFrom(const CellData *source)
{
    // Copies what describes the cell type and its channels. CellNumber, CellID, the scan flags,
    // detectors and gains stay those of this cell. The source must be another object, since this
    // cell's channels are deleted before the source's are read.
    if (!source)
        return false;
    CellName = source->CellName;
    MaximumSpeed = source->MaximumSpeed;
    Material = source->Material;
    ChannelDepth = source->ChannelDepth;
    Thickness = source->Thickness;
    SerialNumber = source->SerialNumber;
    CellTypeID = source->CellTypeID;
    SetNumberOfChannels(source->GetNumberOfChannels());
    bool ok = true;
    // CopyChannel stands before the && so that it runs for each channel, even after an earlier one
    // failed.
    for (int i = 0; i < Channels.size(); ++i)
        ok = CopyChannel(source->GetChannel(i), Channels[i]) && ok;
    return ok;
}

// Overwrites the name, number and angle that AddChannel gave the target, so the copy matches the
// source rather than its own place in the list.
bool CellData::CopyChannel(const ChannelData *source, ChannelData *target)
{
    if (!source || !target) {
        AddError(QStringLiteral("Trying to copy channel information. CellData;CopyChannel"));
        return false;
    }
    target->SetTop(source->GetTop());
    target->SetBottom(source->GetBottom());
    target->SetChannelName(source->GetChannelName());
    target->SetChannelID(source->GetChannelID());
    target->SetChannelNumber(source->GetChannelNumber());
    target->SetCellAngle(source->GetCellAngle());
    target->SetSectorOffset(source->GetSectorOffset());
    target->SetSectorWidth(source->GetSectorWidth());
    target->SetFluorescenceDataAngle(source->GetFluorescenceDataAngle());
    target->SetAbsorbanceDataAngle(source->GetAbsorbanceDataAngle());
    target->SetTurbidityDataAngle(source->GetTurbidityDataAngle());
    return true;
}

// With two channels and the constructor's values this gives "2 channel Charcoal-epon Velocity".
QString CellData::Description() const
{
    return N(NumberOfChannels) + QStringLiteral(" channel ") + Material + QLatin1Char(' ') + CellName;
}

void CellData::AddDetector(int system)
{
    Detectors.append(new DetectorData(this, system));
}

// Searches by the detector's type number, independent of list order; nullptr when the cell has no
// such detector.
DetectorData *CellData::FindDetector(int system) const
{
    for (DetectorData *detector : Detectors)
        if (detector->DetectorTypeID == system)
            return detector;
    return nullptr;
}

// --- XML ---

void CellData::WriteXML(QStringList &lines) const
{
    lines << QStringLiteral("<Cell>");
    lines << Utility::XMLIntElement(QStringLiteral("CellTypeID"), CellTypeID);
    lines << Utility::XMLIntElement(QStringLiteral("CellID"), CellID);
    lines << Utility::XMLIntElement(QStringLiteral("CellNumber"), CellNumber);
    lines << UnitElement(QStringLiteral("CellAngle"), QStringLiteral("Degrees"), CellAngle);
    lines << UnitElement(QStringLiteral("Thickness"), QStringLiteral("mm"), Thickness);
    lines << Utility::XMLStringElement(QStringLiteral("Material"), Material);
    lines << UnitElement(QStringLiteral("ChannelDepth"), QStringLiteral("mm"), ChannelDepth);
    lines << Utility::XMLIntElement(QStringLiteral("MaximumSpeed"), MaximumSpeed);
    lines << Utility::XMLStringElement(QStringLiteral("CellName"), CellName);
    lines << Utility::XMLStringElement(QStringLiteral("SerialNumber"), SerialNumber);
    // Derived from other elements for a reader's benefit; ReadXML does not take it back.
    lines << Utility::XMLStringElement(QStringLiteral("DescriptionString"), Description());
    lines << Utility::XMLIntElement(QStringLiteral("NumberOfChannels"), NumberOfChannels);
    // The channels are written last and next to each other, which is the layout ReadXML walks
    // through.
    for (int i = 0; i < NumberOfChannels && i < Channels.size(); ++i)
        Channels[i]->WriteXML(lines);
    lines << QStringLiteral("</Cell>");
}

// A count out of range is refused with the cell untouched, unlike in ReadCellType, where it is
// limited. A count of 0 is valid and leaves the cell without channels.
bool CellData::ReadXML(const QDomNode &node)
{
    // The count sizes the channel list, so it is checked before anything else
    // is taken from the element.
    const int count = Utility::GetXMLNodeInteger(node, QStringLiteral("NumberOfChannels"));
    if (count < 0 || count > MaxChannelCount) {
        AddError(QStringLiteral("CellData::ReadXML, NumberOfChannels out of range (0 to ") + N(MaxChannelCount)
                 + QStringLiteral("): ") + N(count));
        return false;
    }
    CellTypeID = Utility::GetXMLNodeInteger(node, QStringLiteral("CellTypeID"));
    CellNumber = Utility::GetXMLNodeInteger(node, QStringLiteral("CellNumber"));
    CellID = Utility::GetXMLNodeInteger(node, QStringLiteral("CellID"));
    // Has to be set before SetNumberOfChannels below, because AddChannel copies it into each new
    // channel.
    CellAngle = Utility::GetXMLNodeDouble(node, QStringLiteral("CellAngle"));
    Thickness = Utility::GetXMLNodeDouble(node, QStringLiteral("Thickness"));
    ChannelDepth = Utility::GetXMLNodeDouble(node, QStringLiteral("ChannelDepth"));
    MaximumSpeed = Utility::GetXMLNodeInteger(node, QStringLiteral("MaximumSpeed"));
    CellName = Utility::GetXMLNodeString(node, QStringLiteral("CellName"));
    SerialNumber = Utility::GetXMLNodeString(node, QStringLiteral("SerialNumber"));
    Material = Utility::GetXMLNodeString(node, QStringLiteral("Material"));
    NumberOfChannels = count;
    SetNumberOfChannels(NumberOfChannels);
    // After the first Channel element each following sibling is taken as a channel, whatever its
    // tag, so no other element may stand between or after them within the count. With a count of 2
    // and three elements the third is ignored; with only one, the second channel keeps its
    // starting values.
    int k = 0;
    for (QDomElement channel = node.firstChildElement(QStringLiteral("Channel"));
         !channel.isNull() && k < Channels.size(); channel = channel.nextSiblingElement(), ++k)
        Channels[k]->ReadXML(channel);
    return true;
}
