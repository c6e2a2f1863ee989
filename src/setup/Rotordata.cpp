/*
 * Loads a rotor set-up into memory, stores its cells and gains, and writes it as XML. A read goes
 * from the set-up row to its rotor type, whose hole count decides how many cells are built, and
 * then each cell reads its own data. SetupID is the key throughout and must be set before ReadDB;
 * ReadSetup sets it itself and reads for an export, leaving gains alone. The cells are owned here
 * and rebuilt during a read, so a cell pointer must not be kept across one.
 */
#include "setup/Rotordata.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Options.h"
#include "core/Utility.h"
#include "core/XLStatusBar.h"
#include "core/XLUser.h"
#include "instrument/SpeedFactor.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Detectorangles.h"
#include "setup/Samples.h"
#include "setup/Experiment.h"
#include "setup/Xlmethod.h"

#include <algorithm>

// The current set-up. Other RotorData objects may live beside it, for example one made for a
// single export.
RotorData *TheRotorData = nullptr;

namespace {

QString N(int v)
{
    return QString::number(v);
}

// 0 while there is no experiment yet (the first read of the start-up).
int CurrentExperimentNumber()
{
    return Experiment ? Experiment->GetExperimentID() : 0;
}

}

RotorData::RotorData(QObject *owner) : QObject(owner) {}

RotorData::~RotorData()
{
    qDeleteAll(Cells);
    Cells.clear();
    // Only the current set-up clears the global; the end of a temporary one leaves it in place.
    if (TheRotorData == this)
        TheRotorData = nullptr;
}

void RotorData::SetStatusLine(TXLStatusBar *line)
{
    // The line is kept as well as passed on, because AddCell hands it to cells made later.
    FStatusLine = line;
    for (CellData *cell : Cells)
        cell->SetStatusLine(line);
}

double RotorData::GetSpeedFactor(int detectorType) const
{
    return FSpeedFactors ? FSpeedFactors->GetSpeedFactor(detectorType) : 0.0;
}

CellData *RotorData::GetCell(int index) const
{
    // An index outside the list gives null, which callers have to test.
    return index >= 0 && index < Cells.size() ? Cells[index] : nullptr;
}

double RotorData::GetDetectorOffset(int detectorType) const
{
    return DetectorAngles ? DetectorAngles->GetOffset(detectorType) : 0.0;
}

Samples *RotorData::GetSamples() const
{
    return ChannelSamples.data();
}

void RotorData::SetSamples(Samples *samples)
{
    ChannelSamples = samples;
}

void RotorData::ClearScanFiles()
{
    for (CellData *cell : Cells)
        if (cell)
            for (ChannelData *channel : cell->GetChannelList())
                channel->ClearScanFiles();
}

double RotorData::CellAngleOf(int hole, int holes)
{
    if (holes <= 0)
        return 0.0;
    // Angles fall as hole numbers rise: with 4 holes, holes 0 to 3 stand at 270, 180, 90 and 0
    // degrees. Multiplying before the integer division matters, and a remainder is dropped: hole 0
    // of 7 gives 2160 / 7 = 308.
    const int whole = ((holes - hole - 1) * 360) / holes;
    const bool testing = TestingMode();
    // Outside testing mode the dwell offset is added, so Options must exist by then.
    return whole + (testing ? 0.0 : Options->DwellOffset);
}

bool RotorData::IsEmptyHole(int cellTypeID)
{
    return cellTypeID == 4 || cellTypeID == 8;
}

bool RotorData::CellsBalanced(const QList<int> &holeCellTypes)
{
    return UnbalancedHole(holeCellTypes) < 0;
}

int RotorData::UnbalancedHole(const QList<int> &holeCellTypes, int *other)
{
    // With an even count each hole is compared with the one opposite: 0 with 2 and 1 with 3 for
    // four holes. An odd count has no opposite holes, so the others are compared with hole 0 and
    // must all be filled or all empty. Types 1, 1, 4, 1 return 0 with partner 2, because only hole
    // 2 is empty. Only filled against empty counts, not the cell type. An empty list is balanced.
    const auto n = int(holeCellTypes.size());
    const bool odd = n % 2 == 1;
    const int across = n / 2;
    for (int i = odd ? 1 : 0; i < (odd ? n : across); ++i) {
        const int partner = odd ? 0 : i + across;
        if (IsEmptyHole(holeCellTypes[i]) != IsEmptyHole(holeCellTypes[partner])) {
            if (other)
                *other = partner;
            return i;
        }
    }
    if (other)
        *other = -1;
    return -1;
}

bool RotorData::ReadSetup(int setupID)
{
    SetupID = setupID;
    GainsSetByUser = false;
    return ReadRecords(true);
}

bool RotorData::ReadDB()
{
    // This is more than a read: it also stores the gains for the current experiment, and it may
    // create a rotor type.
    Loaded = ReadRecords(false);
    return Loaded;
}

bool RotorData::ReadRecords(bool forExport)
{
    bool result = true;
    if (!XLMTables)
        return false;
    TXLTable *setup = XLMTables->Setup;
    const bool setupFound = XLMTables->LocateTableEntry(setup, QStringLiteral("SetupID"), SetupID);
    if (setupFound) {
        CreationDate = setup->FieldByName(DBField::Setup::CreationDate).AsString();
        LastUsedDate = setup->FieldByName(DBField::Setup::LastUsedDate).AsString();
        Description = setup->FieldByName(DBField::Setup::Description).AsString();
        const int user = setup->FieldByName(DBField::Setup::UserID).AsInteger();
        RotorTypeID = setup->FieldByName(DBField::Setup::RotorTypeID).AsInteger();
        UseAGC = setup->FieldByName(DBField::Setup::UseAGC).AsBoolean();
        setup->Close();
        CreatedBy = XLUser ? XLUser->GetUserName(user) : QString();
    } else {
        // A missing set-up does not end the read: RotorTypeID keeps its earlier value and the
        // search for the rotor goes on with it.
        Description = QStringLiteral("Not found");
    }
    UseAGC = false;
    setup->Close();

    TXLTable *rotors = XLMTables->RotorTypes;
    const int experiment = CurrentExperimentNumber();
    if (XLMTables->LocateTableEntry(rotors, QStringLiteral("RotorTypeID"), RotorTypeID)) {
        RotorType = rotors->FieldByName(DBField::RotorTypes::Type).AsString();
        CellCenter = rotors->FieldByName(DBField::RotorTypes::CellCenter).AsString();
        Material = rotors->FieldByName(DBField::RotorTypes::Material).AsString();
        TopSpeed = rotors->FieldByName(DBField::RotorTypes::TopSpeed).AsString();
        SerialNumber = rotors->FieldByName(DBField::RotorTypes::SerialNumber).AsString();
        NumberOfHoles = rotors->FieldByName(DBField::RotorTypes::NumberOfHoles).AsInteger();
        MagnetOffset = rotors->FieldByName(DBField::RotorTypes::MagnetOffset).AsFloat();
        rotors->Close();
        // Replaces the old cells with new ones, so it has to come before the loop that fills them.
        SetNumberOfHoles(NumberOfHoles);
        for (int i = 0; i < Cells.size(); ++i) {
            CellData *cell = Cells[i];
            // Default gains are loaded before the cell's own data, and skipped for an export or
            // when the user has set gains. Method 1 stands in while there is no method object.
            if (!GainsSetByUser && !forExport
                && !cell->ReadDefaultGains((XLMethod ? XLMethod->MethodID : 1))) {
                AddError(QStringLiteral("Could not set default gains for Cell: ") + N(i));
                result = false;
            }
            // A cell that fails is logged and makes the result false, but the remaining cells are
            // still read.
            if (!cell->ReadDB(SetupID, i)) {
                AddError(QStringLiteral("Could not find data for Setup: ") + N(SetupID) + QStringLiteral(", Cell: ")
                         + N(i));
                result = false;
            }
        }
        if (!forExport && !WriteGains(experiment))
            result = false;
        XLMTables->ClearTableFilter(rotors);
    } else {
        AddError(QStringLiteral("Could not find data for Rotor under Setup: ") + N(SetupID)
                 + QStringLiteral(". Creating new rotor type."));
        if (!rotors->Active())
            rotors->Open();
        // The new type is filled from the values this object holds. After the first failure no
        // further field is set and Post is not reached.
        bool ok = rotors->Append();
        ok = ok && rotors->FieldByName(DBField::RotorTypes::Type).SetAsString(RotorType);
        ok = ok && rotors->FieldByName(DBField::RotorTypes::CellCenter).SetAsFloat(CellCenter.toDouble());
        ok = ok && rotors->FieldByName(DBField::RotorTypes::Material).SetAsString(Material);
        ok = ok && rotors->FieldByName(DBField::RotorTypes::TopSpeed).SetAsInteger(TopSpeed.toInt());
        ok = ok && rotors->FieldByName(DBField::RotorTypes::NumberOfHoles).SetAsInteger(NumberOfHoles);
        ok = ok && rotors->Post();
        // The new id is taken from the posted row while it is still current, so this must stay
        // ahead of Close.
        const int newType = ok ? rotors->FieldByName(DBField::RotorTypes::RotorTypeID).AsInteger() : -1;
        if (!ok)
            rotors->Cancel();
        rotors->Close();
        // The set-up row follows the new type, so the next read finds it
        // instead of making yet another one.
        if (ok && setupFound && XLMTables->LocateTableEntry(setup, QStringLiteral("SetupID"), SetupID)) {
            if (!(setup->Edit() && setup->FieldByName(DBField::Setup::RotorTypeID).SetAsInteger(newType)
                  && setup->Post()))
                setup->Cancel();
            setup->Close();
            RotorTypeID = newType;
        }
        SetNumberOfHoles(NumberOfHoles);
        // An export stores the cells only; otherwise WriteCells also stores the gains of the
        // current experiment.
        if (forExport) {
            for (int i = 0; i < Cells.size(); ++i)
                Cells[i]->WriteDB(SetupID);
        } else {
            WriteCells();
        }
    }
    // Comes after both branches because it looks through the finished list of cells.
    FindCalibrationCell();
    rotors->Close();
    return result;
}

bool RotorData::FindCalibrationCell()
{
    HasCalibrationCell = false;
    // The search does not stop at the first match, so the callback runs once for each cell with
    // exactly this name.
    for (CellData *cell : Cells) {
        if (cell->CellName != QLatin1String("Calibration"))
            continue;
        HasCalibrationCell = true;
        // The engine works on the current set-up; a set-up read for one use
        // (an export) leaves it alone.
        if (CalibrationCellFound && this == TheRotorData)
            CalibrationCellFound(*this);
    }
    return HasCalibrationCell;
}

bool RotorData::WriteCells()
{
    bool result = true;
    const int experiment = CurrentExperimentNumber();
    for (int i = 0; i < Cells.size(); ++i) {
        if (!Cells[i]->WriteDB(SetupID)) {
            AddError(QStringLiteral("Could not find data for Setup: ") + N(SetupID) + QStringLiteral(", Cell: ")
                     + N(i));
            result = false;
        }
    }
    // WriteGains stands first so that it runs even when a cell could not be written; the other
    // order would skip it.
    return WriteGains(experiment) && result;
}

bool RotorData::WriteGains(int experiment)
{
    bool result = true;
    for (int i = 0; i < Cells.size(); ++i) {
        if (!Cells[i]->WriteGains(experiment)) {
            AddError(QStringLiteral("Could not write gain settings for experiment: ") + N(experiment)
                     + QStringLiteral(", Cell: ") + N(i));
            result = false;
        }
    }
    return result;
}

void RotorData::SetNumberOfHoles(int n)
{
    // Deletes the cells with all they hold, so pointers from GetCell are invalid afterwards.
    // NumberOfHoles is set before the loop because AddCell works out the angles from it. Zero
    // leaves the list empty.
    qDeleteAll(Cells);
    Cells.clear();
    NumberOfHoles = n;
    for (int i = 0; i < n; ++i)
        AddCell();
}

int RotorData::AddCell()
{
    auto *cell = new CellData(this);
    cell->SetStatusLine(FStatusLine);
    // The count before the append is the new hole's index, starting at 0. The return value is the
    // count afterwards, not the index. NumberOfHoles is not raised here: a fifth cell with
    // NumberOfHoles at 4 would get -90 degrees before the offset.
    const int hole = static_cast<int>(Cells.size());
    cell->SetCellNumber(hole);
    cell->SetCellAngle(CellAngleOf(hole, NumberOfHoles));
    Cells.append(cell);
    return static_cast<int>(Cells.size());
}

void RotorData::SetCellAngles()
{
    for (int i = 0; i < Cells.size(); ++i) {
        // Needed when the dwell offset or testing mode changes after the cells were made. The
        // channels are given the angle too, so that they agree with their cell.
        const double angle = CellAngleOf(i, NumberOfHoles);
        Cells[i]->SetCellAngle(angle);
        for (ChannelData *channel : Cells[i]->GetChannelList())
            channel->SetCellAngle(angle);
    }
}

int RotorData::TotalChannels() const
{
    int total = 0;
    for (const CellData *cell : Cells)
        total += cell->GetNumberOfChannels();
    return total;
}

int RotorData::MaxChannels() const
{
    // Starts at 1, so the answer is at least 1 even without cells.
    int most = 1;
    for (const CellData *cell : Cells)
        most = std::max(most, cell->GetNumberOfChannels());
    return most;
}

bool RotorData::UpdateLastUsed()
{
    // The result is true in each case; a failure shows only in the error log.
    if (!XLMTables)
        return true;
    TXLTable *setup = XLMTables->Setup;
    if (XLMTables->LocateTableEntry(setup, QStringLiteral("SetupID"), SetupID)) {
        const bool ok = setup->Edit()
                        && setup->FieldByName(DBField::Setup::LastUsedDate).SetAsString(Utility::StampText())
                        && setup->Post();
        if (!ok) {
            setup->Cancel();
            AddError(QStringLiteral("Updating Setup: Date last used. Setup: ") + N(SetupID));
        }
    } else {
        AddError(QStringLiteral("Unable to update Setup: Last date used. SetupID: ") + N(SetupID));
    }
    setup->Close();
    return true;
}

void RotorData::WriteXML(QStringList &lines) const
{
    // Writes what is in memory without reading the tables, so a read has to come first. Top speed
    // and cell center go out as the text they were read as.
    lines << QStringLiteral("<Setup>");
    lines << Utility::XMLIntElement(QStringLiteral("SetupID"), SetupID);
    lines << Utility::XMLStringElement(QStringLiteral("CreationDate"), CreationDate);
    lines << Utility::XMLStringElement(QStringLiteral("CreatedBy"), CreatedBy);
    lines << Utility::XMLStringElement(QStringLiteral("LastUsedDate"), LastUsedDate);
    lines << Utility::XMLStringElement(QStringLiteral("SetupDescription"), Description);
    lines << Utility::XMLIntElement(QStringLiteral("RotorTypeID"), RotorTypeID);
    lines << Utility::XMLStringElement(QStringLiteral("RotorType"), RotorType);
    lines << Utility::XMLStringElement(QStringLiteral("Material"), Material);
    lines << Utility::XMLStringElement(QStringLiteral("TopSpeed"), TopSpeed);
    lines << Utility::XMLStringElement(QStringLiteral("SerialNumber"), SerialNumber);
    lines << Utility::XMLStringElement(QStringLiteral("CellCenter"), CellCenter);
    lines << Utility::XMLIntElement(QStringLiteral("NumberOfCells"), NumberOfHoles);
    // The cells add their lines before the closing tag, in hole order, and so lie inside the
    // set-up element.
    for (const CellData *cell : Cells)
        cell->WriteXML(lines);
    lines << QStringLiteral("</Setup>");
}
