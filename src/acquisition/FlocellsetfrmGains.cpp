// The cell set-up window's detector gains, the saving of its settings and
// its Simulation and Service menus.
#include "acquisition/Flocellsetfrm.h"

#include "acquisition/DetOffsetFrm.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/SaveSettings.h"
#include "acquisition/SigMonFrm.h"
#include "acquisition/SpeedDepFrm.h"
#include "core/Options.h"
#include "core/PasswordDlg.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "core/SystemNumbers.h"
#include "instrument/ADSetting.h"
#include "instrument/Adboard.h"
#include "instrument/Signalsimulator.h"
#include "setup/Celldata.h"
#include "setup/Experiment.h"
#include "setup/Flowavelength.h"
#include "setup/Rotordata.h"
#include "setup/Xlmethod.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTimer>
#include <cmath>

QString TFloCellSetupFrm::PercentText(int count)
{
    return QString::number(std::llround(count / 4095.0 * 100.0));
}

// Copies the voltage, gain and range of the cell's current wavelength entry into the text lists,
// the working copy that the controls edit. If the cell or entry is missing, the old texts stay. As
// elsewhere here, the index is checked mostly against VoltageText alone, so the three lists must
// keep the same length.
void TFloCellSetupFrm::LoadCellTexts(int cellIndex)
{
    if (cellIndex < 0 || cellIndex >= VoltageText.size() || !TheRotorData)
        return;
    CellData *cell = TheRotorData->GetCell(cellIndex);
    const ADSetting *item = cell && cell->GetWavelengths() ? cell->GetWavelengths()->GetCurrent() : nullptr;
    if (!item)
        return;
    VoltageText[cellIndex] = QString::number(item->Voltage);
    GainText[cellIndex] = QString::number(item->Gain);
    RangeText[cellIndex] = QString::number(item->Range);
}

// Sends the current cell's working texts to the optical system. A text that is empty or not a
// number counts as 0, because toInt returns 0 for it.
void TFloCellSetupFrm::ApplyCellSettings()
{
    if (!OpticalSystems || CurrentCell < 0 || CurrentCell >= VoltageText.size())
        return;
    OpticalSystems->ApplySettings(DetectorType, VoltageText[CurrentCell].toInt(), GainText[CurrentCell].toInt(),
                                  RangeText[CurrentCell].toInt());
}

// Passes the gains on to the simulator in testing mode only. It takes an index because
// WriteCellGains also calls it for cells other than the current one.
void TFloCellSetupFrm::SimulateCellGains(int cellIndex)
{
    TSignalSimulator *const simulator = ProgramSignalSimulator();
    if (!TestingMode() || !simulator || cellIndex < 0 || cellIndex >= VoltageText.size())
        return;
    simulator->SetVoltage(cellIndex, DetectorType, VoltageText[cellIndex].toInt());
    simulator->SetGain(cellIndex, DetectorType, GainText[cellIndex].toInt());
}

void TFloCellSetupFrm::LoadGainControls()
{
    if (CurrentCell < 0 || CurrentCell >= VoltageText.size())
        return;
    const int v = VoltageText[CurrentCell].toInt();
    {
        // Without the blockers, setValue and setCurrentIndex would run VBarChange and
        // PGABoxChange. Those set bSettingsChanged, so merely showing a cell would make
        // AskSaveSettings ask about saving. The inner braces end the blocking before the rest
        // runs.
        const QSignalBlocker bar(VBar), box(PGABox);
        VBar->setValue(v);
        // A gain that is not in the list gives -1, which leaves the box blank; the stored text is
        // kept and still applied.
        PGABox->setCurrentIndex(PGABox->findText(GainText[CurrentCell]));
    }
    VTxt->setText(PercentText(v));
    ApplyCellSettings();
    SimulateCellGains(CurrentCell);
}

void TFloCellSetupFrm::VBarChange(int position)
{
    if (CurrentCell < 0 || CurrentCell >= VoltageText.size())
        return;
    VTxt->setText(PercentText(position));
    // The text must be stored first, because ApplyCellSettings and SimulateCellGains read it from
    // the list. The cell's own data stays as it was until WriteCellGains runs.
    VoltageText[CurrentCell] = QString::number(position);
    ApplyCellSettings();
    SimulateCellGains(CurrentCell);
    bSettingsChanged = true;
}

void TFloCellSetupFrm::PGABoxChange(int index)
{
    // The box reports -1 when it has no selection, and that must not replace the stored gain with
    // an empty text.
    if (index < 0 || CurrentCell < 0 || CurrentCell >= GainText.size())
        return;
    GainText[CurrentCell] = PGABox->itemText(index);
    // The same range code as the voltage bar: the cell's own.
    ApplyCellSettings();
    SimulateCellGains(CurrentCell);
    bSettingsChanged = true;
}

void TFloCellSetupFrm::VOnClick()
{
    if (VOn->isChecked()) {
        // The settings go out before the detector is switched on, so it starts with this cell's
        // gain and not with whatever was applied last.
        ApplyCellSettings();
        if (OpticalSystems)
            OpticalSystems->PMTOnFor(DetectorType);
        SimulateCellGains(CurrentCell);
    } else if (OpticalSystems) {
        OpticalSystems->PMTOff();
    }
}

void TFloCellSetupFrm::AllGainsSameBtnClick()
{
    if (CurrentCell < 0 || CurrentCell >= VoltageText.size())
        return;
    // All the texts are made equal before the first one is written, so every cell is saved from
    // the same values. Nothing is left unsaved afterwards, hence the cleared flag.
    for (int i = 0; i < VoltageText.size(); ++i) {
        VoltageText[i] = VoltageText[CurrentCell];
        GainText[i] = GainText[CurrentCell];
        RangeText[i] = RangeText[CurrentCell];
    }
    for (int i = 0; i < VoltageText.size(); ++i)
        WriteCellGains(i);
    bSettingsChanged = false;
}

void TFloCellSetupFrm::WriteCellGains(int cellIndex)
{
    if (!TheRotorData || cellIndex < 0 || cellIndex >= VoltageText.size())
        return;
    CellData *cell = TheRotorData->GetCell(cellIndex);
    if (!cell)
        return;
    Instructions->setText(QStringLiteral("Writing gain data for Cell: ") + QString::number(cellIndex + 1));
    // Only for fluorescence are the working texts copied back into the wavelength entry. For
    // another detector, WriteGains below works from what the cell already holds.
    if (DetectorType == TSystem::Fluorescence) {
        if (ADSetting *item = cell->GetWavelengths() ? cell->GetWavelengths()->GetCurrent() : nullptr) {
            item->Voltage = VoltageText[cellIndex].toInt();
            item->Gain = GainText[cellIndex].toInt();
            item->Range = RangeText[cellIndex].toInt();
            cell->SetGainSettings(TSystem::Fluorescence, item);
        }
    }
    cell->WriteGains(Experiment ? Experiment->GetExperimentID() : 0);
    // The set-up in memory is kept when the experiment is next set up.
    TheRotorData->GainsSetByUser = true;
    SimulateCellGains(cellIndex);
}

// --- Saving ---

bool TFloCellSetupFrm::SaveByDialog(bool channelToo)
{
    // Returns false on cancel, before anything is written. channelToo is false when the caller has
    // already written the channel settings. SaveAllCB decides whether the gains go to all cells or
    // one, while AllCB only sets the scan system's bAllCells.
    TSaveSettings dialog(this);
    dialog.FormShow();
    if (TPrompt::Current().Exec(&dialog) != QDialog::Accepted)
        return false;
    if (channelToo)
        WriteChannelSettings();
    if (dialog.SaveAllCB->isChecked())
        AllGainsSameBtnClick();
    else
        WriteCellGains(CurrentCell);
    if (TFluorescenceSystem *scans = ProgramFluorescenceSystem())
        scans->bAllCells = dialog.AllCB->isChecked();
    return true;
}

// Cancelling also clears the flag, so the user is not asked again until another setting changes.
void TFloCellSetupFrm::AskSaveSettings()
{
    if (!bSettingsChanged)
        return;
    // Cleared first: nothing the dialog sets off asks again.
    bSettingsChanged = false;
    StartWait();
    SaveByDialog(true);
    bSettingsChanged = false;
    Instructions->clear();
    StopWait();
}

void TFloCellSetupFrm::SaveSettingsBtnClick()
{
    StartWait();
    // Written before the dialog opens, so cancelling it gives up only the gains and not the
    // channel settings.
    WriteChannelSettings();
    SaveByDialog(false);
    bSettingsChanged = false;
    Instructions->clear();
    StopWait();
}

void TFloCellSetupFrm::Currentcell1Click()
{
    StartWait();
    WriteChannelSettings();
    WriteCellGains(CurrentCell);
    bSettingsChanged = false;
    Instructions->clear();
    StopWait();
}

void TFloCellSetupFrm::Allcells1Click()
{
    StartWait();
    WriteChannelSettings();
    // On No, each cell is still written, but with its own working texts instead of the current
    // cell's.
    if (TPrompt::YesNo(QStringLiteral("Use current gain settings for all cells?"), QStringLiteral("Saving gain"))) {
        AllGainsSameBtnClick();
    } else {
        for (int i = 0; i < VoltageText.size(); ++i)
            WriteCellGains(i);
    }
    bSettingsChanged = false;
    Instructions->clear();
    StopWait();
}

void TFloCellSetupFrm::Savegainsasdefaults1Click()
{
    // Offers to save pending changes first, so that accepted ones are in the wavelength data
    // before WriteDB stores it. With no method loaded, the defaults go under method 1.
    AskSaveSettings();
    if (DetectorType != TSystem::Fluorescence || !CurrentCellData || !CurrentCellData->GetWavelengths())
        return;
    CurrentCellData->GetWavelengths()->WriteDB(XLMethod ? XLMethod->MethodID : 1);
}

// --- Simulation menu ---

void TFloCellSetupFrm::Startsimulation1Click()
{
    Timer1->start();
}

void TFloCellSetupFrm::Stopsimulation1Click()
{
    Timer1->stop();
}

void TFloCellSetupFrm::Simulationsettings2Click()
{
    Timer1->stop();
    if (TSignalSimulator *simulator = ProgramSignalSimulator())
        simulator->ShowOptions(this);
    // Timer1 is started whether or not it was running before, so closing the options also starts a
    // stopped simulation.
    Timer1->start();
}

// --- Service menu ---

void TFloCellSetupFrm::EnableServiceItems()
{
    for (QAction *a : ServiceItems)
        a->setEnabled(bServiceUnlocked);
}

// Asks for the code each time the menu opens until a correct one is given; after that the menu
// opens directly. Cancelling or a wrong code leaves the entries as they were.
void TFloCellSetupFrm::Service1Click()
{
    if (bServiceUnlocked)
        return;
    TPasswordDlg dialog(this);
    if (TPrompt::Current().Exec(&dialog) != QDialog::Accepted)
        return;
    // The code is kept as a salted hash of its lower-case form.
    const QString typed = dialog.Password->text();
    dialog.Password->clear();
    if (FSettings && FSettings->CheckServiceAccessCode(typed)) {
        bServiceUnlocked = true;
        EnableServiceItems();
    }
}

void TFloCellSetupFrm::Speeddependence1Click()
{
    // The value is set and Changed cleared before the form is shown, so a result from an earlier
    // use is not taken for a new one. show() returns at once, so no result can be read here.
    SpeedDepFrm->Value = SpeedFactorValue;
    SpeedDepFrm->Changed = false;
    SpeedDepFrm->show();
    SpeedDepFrm->raise();
    SetDisplayTimer->start();
}

void TFloCellSetupFrm::Setdetectoroffset1Click()
{
    DetOffsetFrm->DetectorType = DetectorType;
    DetOffsetFrm->show();
    DetOffsetFrm->raise();
    SetDisplayTimer->start();
}

void TFloCellSetupFrm::C1Click()
{
    if (TMagnetAngle *engine = ProgramMagnetAngle())
        engine->DetermineMagnetAngle();
}

void TFloCellSetupFrm::Setsimulatordataoffset1Click()
{
    if (TSignalSimulator *simulator = ProgramSignalSimulator())
        simulator->ShowOptions(this);
}

void TFloCellSetupFrm::Monitorsignaljitter1Click()
{
    TSigMonFrm monitor(this);
    // Runs modally on a local object, which is destroyed on return. The result is ignored because
    // nothing here depends on how the window was closed.
    TPrompt::Current().Exec(&monitor);
}
