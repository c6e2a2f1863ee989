// The cell set-up window's geometry: the radial position, the channel's top
// and bottom, the sector angles, the radial increment, copying radii and
// writing the channel's settings.
#include "acquisition/Flocellsetfrm.h"

#include "acquisition/Dataatposition.h"
#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/Numberedit.h"
#include "core/Options.h"
#include "core/SystemNumbers.h"
#include "core/Utility.h"
#include "instrument/SpeedFactor.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "setup/Averaging.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Experiment.h"
#include "setup/RadialIncrements.h"
#include "setup/Rotordata.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QtCharts/QChart>
#include <algorithm>
#include <cmath>

namespace {

// Falls back to the class's own instance while SteppingMotors is unset. The result can still be
// null, so callers test it.
baStepper *Controller()
{
    return SteppingMotors ? SteppingMotors : baStepper::Instance;
}

// The fallback counts only while Definitions is absent; with it present, its answer is used
// whatever it is.
int SystemInt(const char *name, int fallback)
{
    return Definitions ? Definitions->GetSystemInt(QString::fromLatin1(name)) : fallback;
}

} // namespace

// --- Radial position ---

Stepper *TFloCellSetupFrm::CurrentPositioner() const
{
    // The detector type picks the axis: fluorescence has its own positioner, absorbance and type 7
    // share one. The unit numbers come from the system settings, with 0 and 2 standing in when
    // there are no definitions. A detector of another type gets nullptr, and so does a missing
    // controller, so callers must test for it.
    baStepper *controller = Controller();
    if (!controller)
        return nullptr;
    if (DetectorType == TSystem::Fluorescence)
        return controller->FindUnit(SystemInt("FloPositioner", 0));
    if (DetectorType == TSystem::Absorbance || DetectorType == 7)
        return controller->FindUnit(SystemInt("AbsPositioner", 2));
    return nullptr;
}

// Moves the scroll bar to follow the axis without commanding it. While bSettingPosition is up,
// PosTBChange and PosTBScroll return at once, so the radius text is left alone.
void TFloCellSetupFrm::SetPosTB(double micrometres)
{
    bSettingPosition = true;
    PosTB->setValue(Stepper::ToMicrosteps(micrometres));
    bSettingPosition = false;
}

// The wait cursor set by CommandRadius stays for as long as the carriage return is under way;
// UpdateTimerTimer calls this on each tick, so the cursor clears on the first tick afterwards.
void TFloCellSetupFrm::RestoreCursor()
{
    if (!DataAtPosition || !DataAtPosition->bCarriageReturn)
        unsetCursor();
}

// ScanTimerTimer stops ScanTimer while it handles a tick, so this is false inside that handler
// even though a scan is active.
bool TFloCellSetupFrm::ScanRunning() const
{
    return DataAtPosition && ScanTimer->isActive();
}

// Shows the radius for a bar position but moves nothing; the motor is commanded by PosTBScroll.
void TFloCellSetupFrm::PosTBChange(int position)
{
    if (ScanRunning() || bSettingPosition)
        return;
    Stepper *axis = CurrentPositioner();
    if (!axis)
        return;
    // The scroll bar reports a step before its value: the display timer the
    // step has started keeps running.
    const bool stepped = FSteppedTo == position;
    // The remembered step is good for one change only. Left set, it would keep the display timer
    // running through a later, unrelated change to the same position.
    FSteppedTo.reset();
    if (!stepped)
        SetDisplayTimer->stop();
    // One bar step is 6.35 / 64 of the unit ToUnits takes, cut to a whole number: position 1000
    // gives 99.21875, so 99 is converted.
    const double radius = axis->ToUnits(static_cast<int>(std::trunc(position * 6.35 * 0.015625)));
    // The flag keeps REdEnter and REdExit from treating this text as something the user typed.
    bSettingText = true;
    REd->setText(RadiusText(radius));
    bSettingText = false;
}

// Needs both an axis and DataAtPosition, otherwise nothing moves. The axis is handed over before
// the move because the target is counted in that axis's steps.
void TFloCellSetupFrm::CommandRadius(double radius)
{
    Stepper *axis = CurrentPositioner();
    if (!axis || !DataAtPosition)
        return;
    const double target = axis->ToSteps(radius);
    DataAtPosition->SetStepper(axis);
    DataAtPosition->MoveToPosition(target);
    setCursor(Qt::WaitCursor);
    if (TestingMode()) {
        // The simulated axis is there at once.
        CurrentRadius = radius;
        axis->SetPosition(target);
        axis->SetPositionInUnits(radius);
    }
}

// Qt reports the action after sliderPosition has changed but before value has, hence the use of
// sliderPosition. Dragging is left out so that the motor is not sent to each point passed on the
// way.
void TFloCellSetupFrm::PosTBScroll(int action)
{
    FSteppedTo.reset();
    if (ScanRunning() || bSettingPosition || action == QAbstractSlider::SliderMove)
        return;
    Stepper *axis = CurrentPositioner();
    if (!axis)
        return;
    const int position = PosTB->sliderPosition();
    // FSteppedTo was reset above, so this call stops the display timer; the start at the end has
    // to come after it.
    PosTBChange(position);
    const double radius = axis->ToUnits(static_cast<int>(std::trunc(position * 6.35 * 0.015625)));
    CommandRadius(radius);
    // Remembered only if a value change is still to follow. If the value already equals the
    // position, no such change comes and the mark would go stale.
    if (action != QAbstractSlider::SliderNoAction && position != PosTB->value())
        FSteppedTo = position;
    SetDisplayTimer->start();
}

void TFloCellSetupFrm::REdEnter()
{
    if (bSettingText)
        return;
    if (Stepper *axis = CurrentPositioner())
        NumberEdit->Attach(REd, axis->GetMinimum(), axis->GetMaximum(), false);
}

void TFloCellSetupFrm::REdExit()
{
    if (bSettingText || ScanRunning())
        return;
    Stepper *axis = CurrentPositioner();
    if (!axis)
        return;
    // The shared editor may still be attached to another field; attaching it here first makes the
    // limits those of the current axis.
    if (NumberEdit->Edit != REd)
        REdEnter();
    // A refused entry ends here, before the timer is stopped or the motor commanded.
    if (!NumberEdit->Exit())
        return;
    SetDisplayTimer->stop();
    const double radius = NumberEdit->Value;
    CommandRadius(radius);
    SetPosTB(axis->ToSteps(radius));
    RestoreCursor();
    SetDisplayTimer->start();
}

// --- Top and bottom ---

void TFloCellSetupFrm::TopBarChange(int position)
{
    if (!bSettingPosition)
        Chart1->zoomReset();
    // Top must stay at least one bar step below bottom. With the bottom bar at 7200, a top of 7200
    // is put back to 7199, and the change raised by that setValue stores the radius.
    if (BotBar->value() <= position) {
        TopBar->setValue(BotBar->value() - 1);
        return;
    }
    // The bars count thousandths of a centimetre: 6500 is 6.5 cm.
    Top = position * 0.001;
    TopTxt->setText(QString::number(Top));
    if (!bSettingPosition)
        UpdateChartAxes();
    bSettingsChanged = true;
}

void TFloCellSetupFrm::BotBarChange(int position)
{
    if (!bSettingPosition)
        Chart1->zoomReset();
    // The mirror of the rule in TopBarChange: with the top bar at 6500, a bottom of 6500 becomes
    // 6501.
    if (TopBar->value() >= position) {
        BotBar->setValue(TopBar->value() + 1);
        return;
    }
    Bottom = position * 0.001;
    BotTxt->setText(QString::number(Bottom));
    if (!bSettingPosition)
        UpdateChartAxes();
    bSettingsChanged = true;
}

void TFloCellSetupFrm::WholeCellCBClick()
{
    SelectCellChannel(CurrentCell, ChannelLetter);
    UpdateChartAxes();
}

// --- Sector angles ---

void TFloCellSetupFrm::HalfWidthBarChange(int position)
{
    // The bar counts half-widths in 0.0001 degree, and the window widens or narrows about a fixed
    // centre. From an acquisition angle of 100 and a data angle of 0.5 the centre is 100.5;
    // position 2000 then gives a half-width of 0.2, a width of 0.4 and a start of 100.3.
    const double half = position * 0.0001;
    double centre = AcquisitionAngle + DataAngle;
    if (CurrentChannelData)
        centre = CurrentChannelData->GetAcquisitionAngle(DetectorType) + CurrentChannelData->GetDataAngle(DetectorType);
    DataAngle = half;
    DataWidth = 2 * half;
    AcquisitionAngle = centre - half;
    HalfWidthTxt->setText(QString::number(DataWidth, 'f', 4));
    bSettingsChanged = true;
    // The markers are placed in degrees, which fit the bottom axis only during the live display.
    if (bLiveDisplay)
        DrawAngleMarkers();
}

void TFloCellSetupFrm::DwellEdEnter()
{
    if (bSettingText)
        return;
    NumberEdit->Attach(DwellEd, -1.0, 1.0, false);
}

void TFloCellSetupFrm::DwellEdExit()
{
    if (bSettingText)
        return;
    if (NumberEdit->Edit != DwellEd)
        DwellEdEnter();
    if (!NumberEdit->Exit())
        return;
    const double value = NumberEdit->Value;
    if (Options)
        Options->DwellOffset = value;
    if (XLMTables && XLMTables->Options) {
        TXLTable *t = XLMTables->Options;
        if (XLMTables->OpenUnfiltered(t)) {
            t->First();
            // The first step to fail, an empty table included, skips the rest and leads to Cancel
            // and a logged error. The offset held in Options stays changed even then.
            bool ok = !t->Eof() && t->Edit();
            ok = ok && t->FieldByName(DBField::Options::DwellOffset).SetAsFloat(value);
            if (!(ok && t->Post())) {
                t->Cancel();
                AddError(QStringLiteral("FloCellSetFrm, DwellEdExit, could not store the dwell offset"));
            }
        }
        t->Close();
    }
    // The cell angles are set anew before the channel's angles are read back, so that the markers
    // are drawn from values that follow the new offset.
    if (TheRotorData)
        TheRotorData->SetCellAngles();
    if (CurrentChannelData) {
        AcquisitionAngle = CurrentChannelData->GetAcquisitionAngle(DetectorType);
        DataAngle = CurrentChannelData->GetDataAngle(DetectorType);
    }
    DataWidth = 2 * DataAngle;
    DrawAngleMarkers();
}

// --- Radial increment ---

void TFloCellSetupFrm::RadIncTBChange(int position)
{
    RadIncTxt->setText(QString::number(position));
    RadialIncrement = position;
    bSettingsChanged = true;
    // SetRange takes the bottom radius first, then the top.
    if (DataAtPosition)
        DataAtPosition->SetRange(Bottom, Top, RadialIncrement);
}

// --- Copying radii ---

void TFloCellSetupFrm::CopyTBBtnClick()
{
    // Asked first because the loop copies the radii stored in the channels, not the Top and Bottom
    // shown in the window.
    AskSaveSettings();
    if (!TheRotorData || !CurrentCellData)
        return;
    StartWait();
    const int type = CurrentCellData->GetCellTypeID();
    for (int i = 0; i < TheRotorData->GetNumberOfCells(); ++i) {
        CellData *cell = TheRotorData->GetCell(i);
        // Radii are copied only between cells with the same type ID, and the current cell is never
        // its own target.
        if (!cell || cell == CurrentCellData || cell->GetCellTypeID() != type)
            continue;
        for (int j = 0; j < cell->GetNumberOfChannels(); ++j) {
            ChannelData *source = CurrentCellData->GetChannel(j);
            ChannelData *target = cell->GetChannel(j);
            if (!source || !target)
                continue;
            Instructions->setText(QStringLiteral("Writing top/bottom data for Cell: ") + QString::number(i + 1) +
                                  QStringLiteral(" Channel: ") + Utility::CellIndexToLetter(j));
            target->SetTop(source->GetTop());
            target->SetBottom(source->GetBottom());
        }
    }
    StopWait();
}

// --- Writing the channel settings ---

void TFloCellSetupFrm::WriteChannelSettings()
{
    Instructions->setText(QStringLiteral("Writing averaging, radial increment, speed factor"));
    if (CurrentChannelData) {
        // With "Scan entire cell" ticked the radii shown are the cell's whole
        // range, not the channel's: the channel keeps its own.
        if (!WholeCellCB->isChecked()) {
            CurrentChannelData->SetTop(Top);
            CurrentChannelData->SetBottom(Bottom);
        }
        // Only the half-width is stored, even with the whole cell ticked. The acquisition angle
        // set by HalfWidthBarChange is not written here.
        CurrentChannelData->SetDataAngle(DetectorType, DataAngle);
    }
    // Without an experiment the averaging is still written, under ID 0.
    const int experiment = Experiment ? Experiment->GetExperimentID() : 0;
    if (TAveraging *averaging = CurrentAveraging())
        averaging->WriteDB(experiment);
    if (Experiment)
        if (RadialIncrements *inc = Experiment->GetRadialIncrement(DetectorType))
            inc->SetIncrement(RadialIncrement);
    if (TSpeedFactor *factors = TheRotorData ? TheRotorData->GetSpeedFactors() : nullptr) {
        factors->WriteDB(DetectorType, SpeedFactorValue);
        factors->ReadDB(); // the next run's acquisition angles use it
    }
    if (Experiment)
        Experiment->UpdateRecord(experiment);
}
