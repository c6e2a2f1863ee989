/*
 * Runs radial scans of a rotor's cells, splitting each scan into passes so that cells with the
 * same detector settings are measured together. StartScan resets the cell flags and BeginScan
 * opens a pass: it picks a cell, adds those that share its settings, works out their radial range
 * and starts the positioner. AcquireAtPosition then records points, and ScanFinished writes the
 * files and decides whether another pass is needed. The flags bScanNeeded, bSameGain and
 * bCellScanned, one entry per cell, carry the progress between these steps, and ScanNumber goes
 * into the file names.
 */
#include "acquisition/Fluorescencesystem.h"

#include "acquisition/Fluorescencehardware.h"
#include "acquisition/Lightdetector.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/Pmt.h"
#include "acquisition/PointAcquisition.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/Utility.h"
#include "instrument/ADSetting.h"
#include "instrument/Fxldata.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Experiment.h"
#include "setup/Flowavelength.h"
#include "setup/Notes.h"
#include "setup/RadialIncrements.h"
#include "setup/Rotordata.h"
#include "setup/Rotordatafrm.h"

#include <algorithm>
#include <utility>

namespace {
// A cell with exactly this name is recorded and written in every pass, whatever its settings.
const QString CalibrationName = QStringLiteral("Calibration");

// Used when no cell gives a radial range at set-up (cm).
constexpr double DefaultRadialMin = 5.6;
constexpr double DefaultRadialMax = 7.3;

// Prefers SteppingMotors and falls back to the stepper class's own instance; the result can still
// be null.
baStepper *Controller()
{
    return SteppingMotors ? SteppingMotors : baStepper::Instance;
}
}

TFluorescenceSystem::TFluorescenceSystem(QObject *owner, TXLStatusBar *status) : TScanner(owner)
{
    // A set-up saved in the rotor set-up window (below the optics) reaches
    // the current system through this hook.
    TRotorFrm::SetupReplaced = [self = QPointer<TFluorescenceSystem>(this)] {
        // The guarded pointer turns null when the system is destroyed, so a hook left behind does
        // nothing. Constructing another system replaces the hook.
        if (self)
            self->SetupCells();
    };
    if (Definitions) {
        SystemNumber = Definitions->GetSystemInt(QStringLiteral("Fluorescence"));
        PositionerID = Definitions->GetSystemInt(QStringLiteral("FloPositioner"));
    }
    if (Stepper *axis = Positioner()) {
        ScanStepper = axis;
        UnitNumber = axis->GetUnitNumber();
    }
    // Created last because it needs the SystemNumber looked up above.
    Hardware = new TFluorescenceHardware(this, SystemNumber, status);
}

TFluorescenceSystem::~TFluorescenceSystem() = default;

// Looks the axis up on each call and gives null without a controller, without a valid id, or when
// the axis found has another id. Callers must allow for null.
Stepper *TFluorescenceSystem::Positioner() const
{
    baStepper *c = Controller();
    if (!c || PositionerID < 0)
        return nullptr;
    Stepper *axis = c->FindUnit(PositionerID);
    // The controller answers its last axis for an id it lacks.
    return axis && axis->GetID() == PositionerID ? axis : nullptr;
}

// --- Cells ---

int TFluorescenceSystem::CellCount() const
{
    return TheRotorData ? TheRotorData->GetNumberOfCells() : 0;
}

CellData *TFluorescenceSystem::Cell(int index) const
{
    return TheRotorData ? TheRotorData->GetCell(index) : nullptr;
}

// Gives each flag array one entry more than there are cells: four cells make five entries. An
// array that already fits keeps its contents, while one of another size is cleared. Methods that
// index the arrays directly rely on this having run for the present rotor.
void TFluorescenceSystem::FitArrays()
{
    const size_t n = static_cast<size_t>(CellCount()) + 1;
    if (bSameGain.size() != n)
        bSameGain.assign(n, 0);
    if (bScanNeeded.size() != n)
        bScanNeeded.assign(n, 0);
    if (bCellScanned.size() != n)
        bCellScanned.assign(n, 0);
}

// An index outside the array counts as a flag that is not set.
bool TFluorescenceSystem::Flag(const std::vector<uint8_t> &flags, int index) const
{
    return index >= 0 && static_cast<size_t>(index) < flags.size() && flags[static_cast<size_t>(index)];
}

bool TFluorescenceSystem::IsCalibration(int index) const
{
    const CellData *cell = Cell(index);
    return cell && cell->CellName == CalibrationName;
}

bool TFluorescenceSystem::DoScan(int index) const
{
    const CellData *cell = Cell(index);
    return cell && cell->DoScanFluorescence;
}

// In this pass: its settings are the pass's and it still needs a scan, or it
// is the calibration cell, or every cell to scan is taken.
bool TFluorescenceSystem::Qualifies(int index) const
{
    // Unlike InPass this does not look at bCellScanned. It selects the cells that
    // ComputeRadialRange takes into account.
    return (Flag(bScanNeeded, index) && Flag(bSameGain, index)) || IsCalibration(index) || (bAllCells && DoScan(index));
}

// Decides which cells record a point. A calibration cell takes part even if it is not marked for
// scanning.
bool TFluorescenceSystem::InPass(int index) const
{
    const bool inPass = Flag(bSameGain, index) && Flag(bScanNeeded, index) && !Flag(bCellScanned, index);
    return inPass || IsCalibration(index) || (bAllCells && DoScan(index));
}

// Reloads the scan flags from the cells' settings and tells whether any cell is to be scanned.
// When all cells are taken, it compares only the counter with the cell count and leaves the flags
// alone.
bool TFluorescenceSystem::CheckCells()
{
    FitArrays();
    if (bAllCells)
        return CellCount() > CurrentCell + 1;
    bool some = false;
    for (int i = 0; i < CellCount(); ++i) {
        const bool scan = DoScan(i);
        bScanNeeded[i] = scan;
        bCellScanned[i] = !scan;
        some = some || scan;
    }
    return some;
}

void TFluorescenceSystem::ResetCells()
{
    FitArrays();
    for (int i = 0; i < CellCount(); ++i) {
        const bool scan = DoScan(i);
        // A cell that is not to be scanned counts as scanned from the start, so the search for the
        // next cell passes over it.
        bCellScanned[i] = !scan;
        bScanNeeded[i] = scan;
        // Stays clear until SelectCellsToScan compares the cells with the setting of the new pass.
        bSameGain[i] = false;
    }
    PassNumber = 1;
    bAllGainsDone = false;
    bDone = false;
    CurrentCell = 0;
    PassFailure = TPassFailure::None;
}

// Works on the channels of all cells, not just those of the coming pass.
void TFluorescenceSystem::EmptyChannelBuffers()
{
    for (int i = 0; i < CellCount(); ++i)
        if (CellData *cell = Cell(i))
            for (ChannelData *channel : cell->GetChannelList())
                channel->SizeBuffers(PositionerID);
}

// --- Set-up ---

bool TFluorescenceSystem::AttachPositioner()
{
    // The radial range must be set before this is called, since it is handed to the scanner here,
    // the larger radius first.
    Stepper *axis = Positioner();
    if (!axis)
        return false;
    SetStepper(axis);
    SetRange(RadialMax, RadialMin, RadialIncrement());
    return true;
}

// The experiment's increment for this system wins; without one the scanner keeps the value it has.
int TFluorescenceSystem::RadialIncrement() const
{
    const RadialIncrements *inc = Experiment ? Experiment->GetRadialIncrement(SystemNumber) : nullptr;
    // SetIncrement replaces a bad value and says so.
    return inc ? inc->GetIncrement() : Increment;
}

// Either pointer may be null. ScanFinished then uses zero temperature and speed with empty drive
// texts, or an empty folder. This class does not delete them.
void TFluorescenceSystem::SetRunRecords(TMachine *drive, TExperiment *experiment)
{
    FDrive = drive;
    FExperiment = experiment;
}

// Starts over for a new set of cells: scan number 1, fresh flags and new scan data in each
// channel. It does not start the scanner.
void TFluorescenceSystem::SetupCells()
{
    ScanNumber = 1;
    FFilesWritten = false;
    bSameGain.assign(static_cast<size_t>(CellCount()) + 1, 0);
    bScanNeeded.assign(bSameGain.size(), 0);
    bCellScanned.assign(bSameGain.size(), 0);

    bNothingToScan = !CheckCells();
    bPauseScan = false;
    bScanning = false;
    PassNumber = 1;
    PassFailure = TPassFailure::None;

    // bSameGain has just been cleared, so only a calibration cell, or the all-cells mode, can give
    // a range here. Otherwise the positioner gets the default 5.6 to 7.3 until BeginScan works out
    // the range of the first pass.
    if (!ComputeRadialRange()) {
        RadialMin = DefaultRadialMin;
        RadialMax = DefaultRadialMax;
    }
    // A missing positioner does not stop the set-up; BeginScan reports it when a pass is to start.
    AttachPositioner();

    if (!bNothingToScan) {
        ResetCells();
        for (int i = 0; i < CellCount(); ++i)
            if (CellData *cell = Cell(i))
                for (ChannelData *channel : cell->GetChannelList()) {
                    channel->NewScanData();
                    channel->SizeBuffers(PositionerID);
                }
    } else {
        // With nothing to scan, the scan counts as complete at once.
        bAllGainsDone = true;
    }
}

// --- Passes ---

bool TFluorescenceSystem::StartScan()
{
    // Clearing the flags first makes this the first pass of a scan. A further pass needs BeginScan
    // alone, which keeps the record of the cells already done.
    ResetCells();
    return BeginScan();
}

bool TFluorescenceSystem::BeginScan()
{
    // The steps below build on each other: the chosen cell gives the setting, the setting gives
    // the group of cells, and the group gives the range handed to the positioner. On false,
    // PassFailure holds the reason; None means that the scan was already complete.
    FitArrays();
    PassFailure = TPassFailure::None;
    if (!SelectNextCell()) {
        // Nothing left is only a failure while the scan still counts as open.
        if (!bAllGainsDone)
            PassFailure = TPassFailure::NoCellLeft;
        return false;
    }
    SelectCellsToScan();
    if (!ComputeRadialRange()) {
        PassFailure = TPassFailure::NoRange;
        return false;
    }
    if (!AttachPositioner()) {
        PassFailure = TPassFailure::NoPositioner;
        return false;
    }
    // Files an earlier pass could not write go first, under their own names;
    // then every channel starts the pass empty, sized for its increment.
    WriteUnsavedFiles();
    EmptyChannelBuffers();
    // By now SelectNextCell has asked for the photomultiplier to be switched on. If it is still
    // off, this only reports it, and the pass runs all the same.
    CheckPhotomultiplier();
    // Taken just before the start, since ElapsedTime is measured from here.
    StartTick = Utility::TickCount();
    Start();
    bScanning = true;
    return true;
}

QString TFluorescenceSystem::PassFailureText() const
{
    switch (PassFailure) {
    case TPassFailure::None:
        return {};
    case TPassFailure::NoCellLeft:
        return QStringLiteral("Fluorescence scan stopped: no cell left to scan in scan ") + QString::number(ScanNumber);
    case TPassFailure::NoRange:
        return QStringLiteral("Fluorescence scan stopped: the cells of pass ") + QString::number(PassNumber) +
               QStringLiteral(" have no radial range");
    case TPassFailure::NoPositioner:
        return QStringLiteral("Fluorescence scan stopped: no radial positioner");
    }
    return {};
}

// Returns false if any channel still fails, but tries them all.
bool TFluorescenceSystem::WriteUnsavedFiles(const QString &folder)
{
    bool all = true;
    QStringList written;
    for (int i = 0; i < CellCount(); ++i)
        if (CellData *cell = Cell(i))
            for (ChannelData *channel : cell->GetChannelList()) {
                const qsizetype before = channel->GetScanFiles().size();
                // The call stands before "&& all" on purpose: the other way round, one failure
                // would skip the remaining channels.
                all = channel->WriteUnsavedFiles(folder) && all;
                // Takes just the names added by this call: with 3 files before and 5 after, mid(3)
                // gives the last two.
                written += channel->GetScanFiles().mid(before);
            }
    if (!written.isEmpty())
        Q_EMIT PassWritten(written);
    return all;
}

QStringList TFluorescenceSystem::UnsavedFiles() const
{
    QStringList names;
    for (int i = 0; i < CellCount(); ++i)
        if (const CellData *cell = Cell(i))
            for (const ChannelData *channel : cell->GetChannelList())
                names << channel->GetUnsavedFiles();
    return names;
}

// Gives the first reason found, in cell and then channel order, or an empty text if no channel has
// one.
QString TFluorescenceSystem::UnsavedReason() const
{
    for (int i = 0; i < CellCount(); ++i)
        if (const CellData *cell = Cell(i))
            for (const ChannelData *channel : cell->GetChannelList())
                if (!channel->GetUnsavedReason().isEmpty())
                    return channel->GetUnsavedReason();
    return {};
}

// Does nothing if the photomultiplier is on. Otherwise it names the likeliest cause in the error
// log and, where there are notes, in a general note.
void TFluorescenceSystem::CheckPhotomultiplier()
{
    const TLightDetector *detector = Hardware ? Hardware->Detector : nullptr;
    const TPMT *pmt = detector ? detector->PMT : nullptr;
    if (pmt && pmt->bOn)
        return;
    const bool vacuum = Machine && Machine->VacuumSystem && Machine->VacuumSystem->bBelow175;
    const bool override = OpticalSystems && OpticalSystems->GetManualOverride();
    QString reason;
    // The causes are tested from the outside in: the interlock, unless it is overridden, then the
    // hardware map, and what remains is put down to the voltage. A missing photomultiplier object
    // counts as a missing map row.
    if (!vacuum && !override)
        reason = QStringLiteral("the optics interlock (vacuum) refused it");
    else if (!pmt || pmt->GetDAChannel() < 0)
        reason = QStringLiteral("the hardware map has no row for its high voltage");
    else
        reason = QStringLiteral("its voltage is 0");
    const QString text = QStringLiteral("Fluorescence scan %1, pass %2: the photomultiplier could not be switched on "
                                        "(%3); this pass records no signal.")
                             .arg(ScanNumber)
                             .arg(PassNumber)
                             .arg(reason);
    AddError(text);
    if (Notes)
        Notes->AddNote(text, TNotes::GeneralNote);
}

// Step sizes of 10 or less, and a missing axis, give 20; a step size of 11 gives 11 and one of 50
// gives 50.
int TFluorescenceSystem::ScanTimerInterval() const
{
    const Stepper *axis = Positioner();
    const int step = axis ? axis->GetStepSize() : 0;
    return step > 10 ? step : 20;
}

// A null item means that the photomultiplier is switched on with the settings it already has.
void TFluorescenceSystem::ApplyPassSettings(const ADSetting *item)
{
    // The optics switch the photomultiplier for the whole program (override,
    // interlock); without them this system's own detector is used.
    if (OpticalSystems && OpticalSystems->FluorescenceHardware() == Hardware) {
        if (item)
            OpticalSystems->ApplyPassSettings(SystemNumber, item);
        else
            OpticalSystems->PMTOnFor(SystemNumber);
        return;
    }
    TLightDetector *detector = Hardware ? Hardware->Detector : nullptr;
    if (!detector)
        return;
    if (item)
        detector->ApplySettings(*item);
    detector->PMT->On();
}

// Picks the cell whose settings rule the next pass, keeps those settings for the file header and
// applies them to the detector. Returns false when no cell is left.
bool TFluorescenceSystem::SelectNextCell()
{
    const auto take = [this](CellData *cell) {
        TFloWavelength *list = cell ? cell->GetWavelengths() : nullptr;
        // A cell without a list or a current entry leaves a null setting, and voltage, gain and
        // range then read 0.
        CurrentSetting = list ? list->GetCurrent() : nullptr;
        CurrentVoltage = CurrentSetting ? CurrentSetting->Voltage : 0;
        CurrentGain = CurrentSetting ? CurrentSetting->Gain : 0;
        CurrentRange = CurrentSetting ? CurrentSetting->Range : 0;
    };
    // Here CurrentCell only counts the passes, and the settings for the header come from the first
    // cell each time. Once the count is used up it returns to 0.
    if (bAllCells) {
        if (CurrentCell < CellCount()) {
            take(Cell(0));
            ++CurrentCell;
            // The item is not applied in this mode; the detector keeps its
            // settings but is switched on for the pass.
            ApplyPassSettings(nullptr);
            return true;
        }
        CurrentCell = 0;
        return false;
    }
    // The lowest index still open wins, so the passes follow the order of the cells.
    for (int i = 0; i < CellCount(); ++i) {
        if (Flag(bScanNeeded, i) && !Flag(bCellScanned, i)) {
            CurrentCell = i;
            take(Cell(i));
            ApplyPassSettings(CurrentSetting);
            return true;
        }
    }
    return false;
}

// Must follow SelectNextCell, whose CurrentSetting is the one compared. If the first and third
// cells match and the second differs, the first pass takes cells 1 and 3 and the second pass takes
// cell 2.
void TFluorescenceSystem::SelectCellsToScan()
{
    FitArrays();
    for (int i = 0; i < CellCount(); ++i) {
        CellData *cell = Cell(i);
        bSameGain[i] = bAllCells || (cell && cell->SameGainSettings(CurrentSetting, SystemNumber));
    }
}

bool TFluorescenceSystem::ComputeRadialRange()
{
    // The starting values lie outside any real radius, so the first channel replaces both.
    // Channels from 5.8 to 7.1 and from 5.9 to 7.2 together give 5.8 to 7.2. After a false return
    // the starting values remain, so a caller must set its own range or stop.
    RadialMin = 1000.0;
    RadialMax = -1.0;
    bool any = false;
    for (int i = 0; i < CellCount(); ++i) {
        if (!Qualifies(i))
            continue;
        any = true;
        for (const ChannelData *channel : Cell(i)->GetChannelList()) {
            RadialMax = std::max(RadialMax, channel->GetBottom());
            RadialMin = std::min(RadialMin, channel->GetTop());
        }
    }
    return any;
}

// Records one point at the present radius for each cell of the pass. The elapsed time is updated
// even when the radius lies below the range and nothing is recorded.
void TFluorescenceSystem::AcquireAtPosition()
{
    ElapsedTime = Utility::TickCount() - StartTick;
    const double radius = GetPosition();
    if (radius < RadialMin || bNothingToScan)
        return;
    for (int i = 0; i < CellCount(); ++i)
        if (InPass(i))
            PointAcquisition::AcquirePoint(*Cell(i), SystemNumber, radius, TheRotorTiming);
}

void TFluorescenceSystem::ScanFinished()
{
    FitArrays();
    // Marks this pass's cells and drops the marks of earlier passes, so WriteDataFile does not
    // write those cells a second time. They are not scanned again either, because their
    // bScanNeeded was cleared when they were written.
    for (int i = 0; i < CellCount(); ++i)
        bCellScanned[i] = (Flag(bSameGain, i) && Flag(bScanNeeded, i)) || bAllCells;

    double temperature = 0.0;
    int speed = 0;
    QString driveText1, driveText2;
    if (FDrive) {
        temperature = TMachine::TextToDouble(FDrive->Actual->FormatTemperature());
        speed = FDrive->GetActualSpeed();
        driveText1 = FDrive->ElapsedText;
        driveText2 = FDrive->Omega2TText;
    }
    const QString folder = FExperiment ? FExperiment->GetDataPath() : QString();
    // The file's first line reads "<date>:  Voltage: ...": the header adds
    // no blank of its own to the one before "Voltage:".
    if (!WriteDataFile(QString(), ChannelData::FormatTemperature(temperature), ChannelData::FormatSpeed(speed),
                       driveText1, driveText2, QStringLiteral("488"), folder)) {
        AddError(QStringLiteral("Failure to write fluorescence data file."));
        AddError(QStringLiteral("Scan data files not saved yet, written again before the next pass: ") +
                 UnsavedFiles().join(QStringLiteral(", ")));
    }

    // Must come after the writing: MoreToScan reads the flags that WriteDataFile clears, and it
    // may raise ScanNumber, which the file names of this pass still needed.
    if (MoreToScan())
        ++PassNumber;
    else
        PassNumber = 1;
    Finished();
    // Sent last, when the counters and bScanning are settled, so a receiver sees the state after
    // the pass. The exchange hands the list over and leaves it empty; unlike in WriteUnsavedFiles,
    // the signal goes out even without any files.
    Q_EMIT PassWritten(std::exchange(FPassFiles, {}));
}

int TFluorescenceSystem::PresentPMTCount() const
{
    const TLightDetector *detector = Hardware ? Hardware->Detector : nullptr;
    return detector && detector->PMT ? detector->PMT->Count : 0;
}

// Writes one file per channel for the cells of the finished pass and collects the new names in
// FPassFiles. A failed channel is logged and makes the result false, but the others are still
// written.
bool TFluorescenceSystem::WriteDataFile(const QString &header, const QString &temperature, const QString &speed,
                                        const QString &driveText1, const QString &driveText2,
                                        const QString &fixedText, const QString &folder)
{
    FPassFiles.clear();
    if (bNothingToScan)
        return true;
    FitArrays();
    const QString prefix = folder + QLatin1Char('/');
    const QString line = header + QStringLiteral(" Voltage: ") + QString::number(PresentPMTCount()) +
                         QStringLiteral(" Gain: ") + QString::number(CurrentGain) + QStringLiteral(" Range: ") +
                         QString::number(CurrentRange);
    // Scan 7 becomes 00007, so channel A gets a name that begins A00007; a number of more than
    // five digits is not cut.
    const QString scan = QString::number(ScanNumber).rightJustified(5, QLatin1Char('0'));
    bool result = true;
    for (int i = 0; i < CellCount(); ++i) {
        if (!(Flag(bCellScanned, i) || (bAllCells && DoScan(i)) || IsCalibration(i)))
            continue;
        // Cleared before the writing, so a failed write does not lead to a new scan of the cell;
        // ScanFinished reports such files as still to be saved.
        bScanNeeded[i] = false;
        // Cells are counted from 1 in the files and from 0 here.
        const QString cellText = QString::number(i + 1);
        for (ChannelData *channel : Cell(i)->GetChannelList()) {
            // A channel can succeed without adding a file, so only a longer list counts as
            // written. That sets FFilesWritten, which makes Resume move on to a new scan number.
            const int before = channel->GetScanFiles().size();
            if (!channel->WriteScanFile(SystemNumber, line, cellText, temperature, speed, driveText1, driveText2,
                                        fixedText, prefix + channel->GetChannelName() + scan)) {
                AddError(QStringLiteral("FluorescenceSystem->WriteDataFile Cell: ") + cellText + QStringLiteral("Chan: ") +
                         channel->GetChannelName());
                result = false;
            } else if (channel->GetScanFiles().size() > before) {
                FFilesWritten = true;
                FPassFiles += channel->GetScanFiles().mid(before);
            }
        }
    }
    return result;
}

bool TFluorescenceSystem::MoreToScan()
{
    // More than a query: it advances the scan number, so it may run only once per pass. In this
    // mode each pass gets its own number, while otherwise all passes of a scan share one and it
    // rises after the last.
    if (bAllCells) {
        ++ScanNumber;
        FFilesWritten = false;
        if (CellCount() <= CurrentCell + 1) {
            bAllGainsDone = true;
            CurrentCell = 0;
            return false;
        }
        return true;
    }
    for (int i = 0; i < CellCount(); ++i)
        if (Flag(bScanNeeded, i) && !Flag(bCellScanned, i))
            return true;
    bAllGainsDone = true;
    ++ScanNumber;
    FFilesWritten = false;
    return false;
}

void TFluorescenceSystem::Finished()
{
    bScanning = false;
    ElapsedTime = Utility::TickCount() - StartTick;
}

void TFluorescenceSystem::OnPositionFailure()
{
    // Only notes the failure; the pass is not stopped here.
    bPositionFailure = true;
}

// --- Run commands ---

bool TFluorescenceSystem::Pause()
{
    // With nothing to scan there is no movement to halt, and the command still counts as carried
    // out.
    if (!bNothingToScan) {
        bPauseScan = true;
        bScanning = false;
        // Calls the base version directly, because this class's own Stop would clear the
        // bPauseScan just set.
        TScanner::Stop();
    }
    return true;
}

bool TFluorescenceSystem::Resume()
{
    // Resuming does not continue the broken pass. Paused in pass 2 of scan 3, with the files of
    // pass 1 written, it begins again at pass 1 as scan 4; if no file had been written yet, it
    // stays scan 3.
    if (bNothingToScan)
        return true;
    bPauseScan = false;
    SetStepInterval();
    bDone = false;
    bArmed = true;
    EmptyChannelBuffers();
    bAtStart = false;
    bAtTarget = false;
    // The scan starts again from its first pass; files already written under
    // this scan number keep it, and the new pass writes under the next.
    if (FFilesWritten) {
        ++ScanNumber;
        FFilesWritten = false;
    }
    // Resets the cell flags too, so cells finished before the pause are measured again.
    return StartScan();
}

bool TFluorescenceSystem::Stop()
{
    // Differs from Pause only in clearing bPauseScan, so the scan does not count as paused
    // afterwards.
    if (!bNothingToScan) {
        bPauseScan = false;
        // A stopped pass is no longer sweeping.
        bScanning = false;
        TScanner::Stop();
    }
    return true;
}
