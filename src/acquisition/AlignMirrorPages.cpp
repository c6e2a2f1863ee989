// The mirror-alignment wizard's pages: what each page shows, the checks that
// let the operator on, and the laser, signal and positions they work with.
#include "acquisition/AlignMirror.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Lightdetector.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/Pmt.h"
#include "core/ChartEditor.h"
#include "core/ErrorLog.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "core/Utility.h"
#include "instrument/Adboard.h"
#include "instrument/COMPorts.h"
#include "instrument/Machine.h"
#include "instrument/Signalsimulator.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "platform/BoardLibrary.h"
#include "setup/Notes.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// ShowHold trims the prompt it repeats, so this single space counts as no text there.
const QString Blank = QStringLiteral(" ");

// Gives null while there are no optical systems, so callers test the pointer before using it.
TFloLaser *Laser()
{
    return OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr;
}

// Called on "Start Laser" and on both sides of the chart editor, so that time the operator spends
// there does not count as the laser's idle time.
void ResetLaserIdle()
{
    if (TFloLaser *laser = Laser())
        laser->ResetIdleTime();
}

// The physical value of a position in µm, without recording it as the axis's target.
double UnitsOf(const Stepper &axis, double position)
{
    // The line passes through the offset at the calibration point. With a calibration point of
    // 1000, a slope of 0.0001 and an offset of 6, position 6000 gives 5000 * 0.0001 + 6 = 6.5.
    return (position - axis.GetCalibrationPoint()) * axis.GetSlope() + axis.GetOffset();
}

// The position in whole µm of a physical value, rounded: a limit like 7.3 cm
// must not truncate to a step beyond itself.
int StepsOf(const Stepper &axis, double value)
{
    // A product such as 72999.9996 must become 73000; truncation would give 72999 and shift the
    // limit by one step.
    return static_cast<int>(std::lround(axis.ToSteps(value)));
}

// The positions in µm between the axis's two limits; false when the axis has
// no limits set (both equal).
bool StepRange(const Stepper &axis, double &low, double &high)
{
    if (axis.GetMinimum() == axis.GetMaximum())
        return false;
    // On an axis with a negative slope the larger physical limit is the smaller position, so the
    // two ends are sorted below instead of being taken as low and high.
    const double a = StepsOf(axis, axis.GetMinimum());
    const double b = StepsOf(axis, axis.GetMaximum());
    low = std::min(a, b);
    high = std::max(a, b);
    return true;
}

} // namespace

// ------------------------------------------------------------------ pages

int TAlignMirrorFrm::CurrentPage() const
{
    return PageControl1->currentIndex();
}

// Returning true swallows the event before the tab bar sees it. NextPage is not affected, since it
// sets the index in code, and a page change that arrives by another way is put back by
// PageChanged.
bool TAlignMirrorFrm::eventFilter(QObject *watched, QEvent *event)
{
    // The tabs show where the operator is; they do not move.
    if (watched == PageControl1->tabBar()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Accepts a new page only while NextPage holds bAllowPageChange up; any other change is reverted
// to FShownPage, the last page that was accepted.
void TAlignMirrorFrm::PageChanged(int index)
{
    if (!bAllowPageChange) {
        if (index != FShownPage) {
            // Without the blocker, putting the old page back would itself report a page change and
            // run this handler again.
            const QSignalBlocker block(PageControl1);
            PageControl1->setCurrentIndex(FShownPage);
        }
        return;
    }
    FShownPage = index;
    // A prompt of the page left behind does not linger on a page without checks.
    SetStatus(Blank);
    // The index counts from 0 and the handlers' names from 1: index 4 is page 5, index 5 is page 6
    // and index 6 is the result page.
    if (index == 4)
        Step5Show();
    else if (index == 5)
        Step6Show();
    else if (index == 6)
        ResultTxt->setText(ResultText());
}

// Reads the positions from page 5's labels, the last ones the operator worked with, and the signal
// from the means PlotSignal kept.
QString TAlignMirrorFrm::ResultText() const
{
    const TSignalPage &s = Signal[1];
    // The gain is given as a share of the 12-bit full scale: a count of 2048 is 2048 / 4095 * 100,
    // shown as 50 %.
    QString text = QStringLiteral("Done: the mirror was adjusted with the PMT gain at %1 % (count %2)")
                       .arg(std::lround(std::trunc(PMTCount) / 4095.0 * 100.0))
                       .arg(static_cast<int>(std::trunc(PMTCount)));
    // LastSignal starts at -1 and PlotSignal replaces it only when at least one reading succeeded,
    // so a negative value means that there is nothing to report.
    if (LastSignal < 0)
        text += QStringLiteral("; no signal was read.");
    else
        text += QStringLiteral("; signal %1 at the end (strongest %2), radial position %3 cm, lens position %4 um.")
                    .arg(std::lround(LastSignal))
                    .arg(std::lround(BestSignal))
                    .arg(s.RTxt->text().isEmpty() ? QStringLiteral("-") : s.RTxt->text())
                    .arg(s.FocusTxt->text().isEmpty() ? QStringLiteral("-") : s.FocusTxt->text());
    return text;
}

void TAlignMirrorFrm::NextPage()
{
    const int page = CurrentPage();
    // The last page has no successor; it ends through Next7Click instead.
    if (page >= PageCount - 1)
        return;
    // The tab widget reports the change from inside setCurrentIndex, so the permission has to be
    // up before the call and can be withdrawn right after it.
    bAllowPageChange = true;
    PageControl1->setCurrentIndex(page + 1);
    bAllowPageChange = false;
}

void TAlignMirrorFrm::Next0Click() { NextPage(); }
void TAlignMirrorFrm::Next6Click() { NextPage(); }
void TAlignMirrorFrm::Next7Click()
{
    // A finished alignment is kept with the experiment's notes.
    if (Notes)
        Notes->AddNote(QStringLiteral("Dichroic mirror alignment finished. ") + ResultText(), TNotes::GeneralNote);
    accept();
}

void TAlignMirrorFrm::SetStatus(const QString &text)
{
    StatTxt->setText(text);
}

void TAlignMirrorFrm::SetProgramBox(int index, bool ticked)
{
    CheckBox[index]->setChecked(ticked);
}

// The failing checks call this at every tick for as long as their condition is unmet, so the
// switch-off is repeated and not sent just once.
void TAlignMirrorFrm::LightsOff()
{
    if (!OpticalSystems)
        return;
    OpticalSystems->LaserOff();
    OpticalSystems->PMTOffFor(OpticalSystem);
}

// Has a side effect besides the answer: finding the box off raises bSystemBoxWasOff, which later
// makes page 3 reopen the ports. Without a machine the box counts as off, but the flag stays as it
// was.
bool TAlignMirrorFrm::SystemBoxOn()
{
    if (!Machine)
        return false;
    Machine->CheckSystemBox();
    if (!Machine->bSystemBoxOn)
        bSystemBoxWasOff = true;
    return Machine->bSystemBoxOn;
}

// Judges by the machine's status text, which has to match one of the two wordings exactly. Without
// a machine the text is empty and the pumps count as running. Pumps that are not off also switch
// laser and photomultiplier off.
bool TAlignMirrorFrm::PumpsOff()
{
    const QString text = Machine ? Machine->VacuumText : QString();
    const bool off = text == QLatin1String("Pumps off") || text == QLatin1String("Unavailable");
    if (!off)
        LightsOff();
    return off;
}

// Repeats the prompt CheckPage has just put in the status strip, so it must be called after the
// check. The hint is shown only while "Next" is still disabled.
void TAlignMirrorFrm::ShowHold(int page, bool passed)
{
    QLabel *hold = HoldTxt[page - 1];
    const bool held = !passed && !NextBtn[page - 1]->isEnabled();
    hold->setText(held ? QStringLiteral("\"Next\" waits for: ") + StatTxt->text().trimmed() : QString());
}

bool TAlignMirrorFrm::RotorAtRest()
{
    // Without a machine the speed reads as 0 and the rotor counts as at rest.
    const int rpm = Machine ? Machine->GetActualSpeed() : 0;
    if (rpm <= 0)
        return true;
    LightsOff();
    SetStatus(QStringLiteral("The rotor is turning at %1 rpm: wait until it stops").arg(rpm));
    return false;
}

void TAlignMirrorFrm::MarkUncheckedBoxes()
{
    static const struct {
        int Box;
        const char *Text;
    } boxes[] = {{1, "System box power is off"},
                 {2, "Vacuum pumps are off"},
                 {6, "Chamber is open"},
                 {12, "System box power is off"},
                 {13, "Vacuum pumps are off"}};
    // Worked out at every check, so the captions follow when testing mode is switched while the
    // wizard is open.
    const QString mark = TestingMode() ? QStringLiteral(" (not checked in testing mode)") : QString();
    for (const auto &b : boxes)
        CheckBox[b.Box]->setText(QLatin1String(b.Text) + mark);
}

// Goes through a page's conditions in the order the operator has to meet them. The first unmet one
// sets the prompt and ends the check, so the later ones are not looked at until it holds. The page
// number counts from 1, one more than the tab index.
bool TAlignMirrorFrm::CheckPage(int page)
{
    if (page < 1 || page > PageCount || page == 4 || page == 5)
        return false;
    Step[page - 1]->setEnabled(true);
    const bool testing = TestingMode();
    MarkUncheckedBoxes();
    // Every page with a check opens the chamber or reaches into it.
    if (!RotorAtRest())
        return false;
    // Pages 1 and 6: box off, pumps off, unit out, cover off (page 1) or back on (page 6).
    if (page == 1 || page == 6) {
        // Both pages use four boxes in the same order, so one offset serves them: boxes 1 to 4 on
        // page 1, boxes 12 to 15 on page 6.
        const int first = page == 1 ? 1 : 12;
        if (!testing && SystemBoxOn()) {
            LightsOff();
            SetStatus(QStringLiteral("Turn off system box"));
            SetProgramBox(first, false);
            return false;
        }
        SetProgramBox(first, true);
        // Testing mode has no pumps to switch off: its simulated vacuum stays
        // as the last pump-down left it.
        const bool pumpsOff = testing || PumpsOff();
        // The instructions for switching the pumps off show only while they are needed; index 0
        // belongs to page 1 and index 1 to page 6.
        PumpsTxt[page == 1 ? 0 : 1]->setVisible(!pumpsOff);
        if (!pumpsOff) {
            SetStatus(QStringLiteral("Turn off the vacuum pump"));
            SetProgramBox(first + 1, false);
            return false;
        }
        SetProgramBox(first + 1, true);
        // The program has no way to see the unit or the cover here, so these two boxes are left to
        // the operator and are only read.
        QCheckBox *unit = CheckBox[first + 2];
        QCheckBox *cover = CheckBox[first + 3];
        if (!unit->isChecked() || !cover->isChecked()) {
            if (!unit->isChecked()) {
                LightsOff();
                SetStatus(QStringLiteral("Remove LMX unit from chamber"));
            }
            if (!cover->isChecked()) {
                LightsOff();
                SetStatus(page == 1 ? QStringLiteral("Remove alignment screw cover")
                                    : QStringLiteral("Replace alignment screw cover"));
            }
            return false;
        }
        SetStatus(Blank);
        return true;
    }
    if (page == 2) {
        if (!testing) {
            // Both are asked before either is judged, because each call also does work: one
            // records that the box was off, the other darkens the optics while pumps run.
            const bool boxOff = !SystemBoxOn();
            const bool pumpsOff = PumpsOff();
            if (!boxOff || !pumpsOff) {
                SetStatus(QStringLiteral("Turn System box and Pumps OFF"));
                // Power that came back on voids what the operator had confirmed, so all three
                // boxes must be ticked again after it is off.
                for (int i : {5, 10, 11})
                    CheckBox[i]->setChecked(false);
                return false;
            }
        }
        // The table's order is the order of work: rotor first, then the unit, then the alignment
        // of the sample under it. The first box not ticked supplies the prompt.
        const struct {
            int Box;
            const char *Prompt;
        } steps[] = {{5, "Put rotor in the chamber"}, {10, "Put LMX in the chamber"}, {11, "Align sample under LMX"}};
        for (const auto &s : steps) {
            if (!CheckBox[s.Box]->isChecked()) {
                LightsOff();
                SetStatus(QLatin1String(s.Prompt));
                return false;
            }
        }
        SetStatus(Blank);
        return true;
    }
    if (page == 3) {
        if (!CheckBox[6]->isChecked() && !testing) {
            LightsOff();
            LaserStartBtn->setEnabled(false);
            SetStatus(QStringLiteral("Check that chamber is open"));
            return false;
        }
        // Changes nothing for an operator who ticked the box; it is testing mode that arrives here
        // with the box still empty.
        CheckBox[6]->setChecked(true);
        if (!SystemBoxOn() && !testing) {
            LaserStartBtn->setEnabled(false);
            LightsOff();
            SetStatus(QStringLiteral("Turn the System box ON"));
            SetProgramBox(7, false);
            return false;
        }
        SetProgramBox(7, true);
        // The ports have to be open again before the laser is asked for, and this point is reached
        // only after the power condition has been passed.
        if (bSystemBoxWasOff)
            ReopenAfterSystemBox();
        TFloLaser *laser = Laser();
        if (!laser || !laser->bOn) {
            SetStatus(QStringLiteral("Click button to start laser"));
            LaserStartBtn->setEnabled(true);
            SetProgramBox(8, false);
            return false;
        }
        SetProgramBox(8, true);
        // With the laser running there is nothing left to start; the button comes back if a later
        // check finds the laser off.
        LaserStartBtn->setEnabled(false);
        if (Machine)
            Machine->UpdateVacuum();
        // A laser that is on but not yet stable holds the page without switching anything off, so
        // that it can go on warming up.
        if (!laser->bLightStable) {
            SetStatus(QStringLiteral("Waiting for laser to warm up"));
            return false;
        }
        SetStatus(QStringLiteral("Click 'Next'"));
        return true;
    }
    // page 7
    if (!CheckBox[9]->isChecked()) {
        SetStatus(QStringLiteral("Replace the LMX in the chamber"));
        return false;
    }
    if (SystemBoxOn() || testing) {
        SetProgramBox(16, true);
    } else {
        SetStatus(QStringLiteral("Turn the system box ON"));
        SetProgramBox(16, false);
        return false;
    }
    // Box 16 was ticked just above, so in practice this waits for box 17, which the program does
    // not tick.
    if (!CheckBox[16]->isChecked() || !CheckBox[17]->isChecked()) {
        SetStatus(QStringLiteral("Turn the XLI on and check the box"));
        return false;
    }
    SetStatus(Blank);
    return true;
}

// The ports and motors went with the system box's power: open them again and
// bring the lens back to its focus, once each time the box was seen off.
void TAlignMirrorFrm::ReopenAfterSystemBox()
{
    // Cleared first, so that the ports are reopened once per power loss even when the steps below
    // fail, and not again at the next check.
    bSystemBoxWasOff = false;
    if (FPorts)
        FPorts->OpenAll();
    // A missing axis is reported here as well. After a refused or failed move this line follows
    // the one MoveAxis has already logged.
    if (!FocusAxis || !MoveAxis(FocusAxis, FocusAxis->GetCalibrationPoint()))
        AddError(QStringLiteral("Unable to set fluorescence focus position"));
}

// The two signal pages have no conditions: they plot a fresh strip at every tick. The other pages
// run their check, which can enable "Next" but does not disable it again here.
void TAlignMirrorFrm::Timer1Timer()
{
    const int page = CurrentPage();
    switch (page) {
    case 3:
        if (!bControlsReady)
            InitControls();
        PlotSignal(0);
        break;
    case 4:
        PlotSignal(1);
        break;
    default: {
        const bool passed = CheckPage(page + 1);
        if (passed)
            NextBtn[page]->setEnabled(true);
        ShowHold(page + 1, passed);
        break;
    }
    }
}

// ------------------------------------------------------------------ laser and detector

void TAlignMirrorFrm::LaserStartBtnClick()
{
    // Run control leaves laser and photomultiplier alone from now until the wizard closes.
    if (OpticalSystems)
        OpticalSystems->SetManualOverride(true);
    ResetLaserIdle();
}

// Sends count, gain and range together. In testing mode the simulated cell gets the same count, so
// that the next strip of readings shows the change.
void TAlignMirrorFrm::ApplyPMT()
{
    const int count = static_cast<int>(std::trunc(PMTCount));
    if (OpticalSystems)
        OpticalSystems->ApplySettings(OpticalSystem, count, PGAGain, PMTRange);
    if (TSignalSimulator *simulator = ProgramSignalSimulator(); TestingMode() && simulator)
        simulator->SetVoltage(SimCell, OpticalSystem, count);
}

// The flag is up while Step5Show copies the tick to the second page; acting on that copy would
// switch the detector again.
void TAlignMirrorFrm::PMTCntlClick(int page)
{
    if (bSyncing)
        return;
    if (Signal[page].PMTCntl->isChecked()) {
        // The settings go out before the switch-on, so that the photomultiplier comes on at the
        // voltage the bar shows.
        ApplyPMT();
        if (OpticalSystems)
            OpticalSystems->PMTOnFor(OpticalSystem);
        if (TSignalSimulator *simulator = ProgramSignalSimulator(); TestingMode() && simulator)
            simulator->SetGain(SimCell, OpticalSystem, PGAGain);
    } else if (TLightDetector *detector = OpticalSystems ? OpticalSystems->FluorescenceDetector() : nullptr) {
        detector->PMT->Off();
    }
}

void TAlignMirrorFrm::PMTVoltageChange(int page)
{
    if (bSyncing)
        return;
    // The bar works in detector counts, and only the label is in percent: position 1024 shows 1024
    // / 4095 * 100, rounded to 25.
    const int position = Signal[page].PMTVoltage->value();
    PMTCount = position;
    Signal[page].PMTxt->setText(QString::number(std::lround(position / 4095.0 * 100.0)));
    ApplyPMT();
}

// ------------------------------------------------------------------ signal

bool TAlignMirrorFrm::ReadSignal(double &value)
{
    if (TestingMode()) {
        // Without a simulator or options the reading is a valid zero rather than a failure, so
        // testing mode still draws a flat strip.
        value = 0.0;
        TSignalSimulator *const simulator = ProgramSignalSimulator();
        if (!simulator || !Options)
            return true;
        const int noise = simulator->GetNoise(Options->FloChan);
        const int offset = simulator->GetSignalOffset(Options->FloChan);
        const int r = simulator->Random(noise);
        // The absolute value makes the noise only ever add to the signal: with a noise of 10 and a
        // draw of 2, |5 - 2| = 3 counts go on top of reading and offset.
        value = std::abs(noise / 2 - r) + simulator->GetReading(SimCell, SimChannel, OpticalSystem) + offset;
        return true;
    }
    uint16_t count = 0;
    const int board = Options ? Options->ADBoard : 0;
    const int channel = Options ? Options->FloChan : 1;
    TBoardLibrary &library = TBoardLibrary::Current();
    const int e = library.AnalogIn(board, channel, PMTRange, count);
    if (e != 0) {
        // Only the first refusal is logged. PlotSignal reads twenty times per tick, and a dead
        // board would otherwise fill the error log.
        if (!bBoardErrorReported) {
            QString message;
            library.ErrorText(e, message);
            AddError(message + QStringLiteral(" AlignMirror, cbAIn"));
            bBoardErrorReported = true;
        }
        return false;
    }
    value = count;
    return true;
}

void TAlignMirrorFrm::PlotSignal(int page)
{
    // A failed read leaves a gap in the strip rather than a false zero.
    QList<QPointF> points;
    points.reserve(20);
    double sum = 0.0;
    for (int i = 0; i < 20; ++i) {
        double value = 0.0;
        if (ReadSignal(value)) {
            points.append(QPointF(i, value));
            sum += value;
        }
    }
    // Replaced even when no reading succeeded, so that an old strip does not pass for a current
    // one.
    Signal[page].Series->replace(points);
    // Leaves both signal values alone, so that -1 keeps its meaning of "none read" for ResultText.
    if (points.isEmpty())
        return;
    // Divides by the readings that succeeded: with 2 of 20 refused, the sum of 18 is divided by
    // 18.
    const double mean = sum / points.size();
    BestSignal = std::max(BestSignal, mean);
    LastSignal = mean;
}

// ------------------------------------------------------------------ positions

void TAlignMirrorFrm::InitControls()
{
    // Setting ranges and values below moves the bars; the flag keeps their handlers from treating
    // that as the operator's doing.
    bSyncing = true;
    if (RadialAxis) {
        const int a = StepsOf(*RadialAxis, RadialAxis->GetMinimum());
        const int b = StepsOf(*RadialAxis, RadialAxis->GetMaximum());
        // The starting radius, in the same physical unit as the axis's limits, converted once so
        // that bars and motor get the identical position.
        const int position = StepsOf(*RadialAxis, 6.5);
        for (TSignalPage &s : Signal) {
            // The range comes before the value, because a scroll bar clamps its value to the range
            // it has at that moment.
            s.RadialPositionBar->setRange(std::min(a, b), std::max(a, b));
            s.RadialPositionBar->setSingleStep(100);
            s.RadialPositionBar->setPageStep(1000);
            s.RadialPositionBar->setValue(position);
        }
        MoveAxis(RadialAxis, position);
    }
    if (FocusAxis) {
        const int offset = static_cast<int>(std::trunc(FocusAxis->GetOffset()));
        MoveAxis(FocusAxis, offset);
        for (TSignalPage &s : Signal) {
            s.FocusPositionBar->setRange(static_cast<int>(std::trunc(FocusAxis->GetMinimum())),
                                         static_cast<int>(std::trunc(FocusAxis->GetMaximum())));
            s.FocusPositionBar->setSingleStep(100);
            s.FocusPositionBar->setPageStep(1000);
            s.FocusPositionBar->setValue(offset);
        }
    }
    const int count = static_cast<int>(std::trunc(PMTCount));
    Signal[0].PMTVoltage->setValue(count);
    // The label is written here because PMTVoltageChange returns early while the flag is up. Only
    // the first signal page is set; Step5Show copies voltage and label to the second.
    Signal[0].PMTxt->setText(QString::number(std::lround(count / 4095.0 * 100.0)));
    if (TSignalSimulator *simulator = ProgramSignalSimulator(); TestingMode() && simulator) {
        simulator->SetVoltage(SimCell, OpticalSystem, count);
        simulator->SetGain(SimCell, OpticalSystem, 1);
    }
    // Keeps the timer from running this again, which would throw the operator's positions back to
    // the starting ones.
    bControlsReady = true;
    bSyncing = false;
    UpdatePositionDisplays();
}

// The limits are checked before the testing branch, so testing mode refuses the same moves as the
// instrument. Positions equal to a limit are allowed, and an axis without limits is not checked.
bool TAlignMirrorFrm::MoveAxis(Stepper *axis, double position, const QString &failure)
{
    if (!axis)
        return false;
    const int32_t counts = Stepper::ToMicrosteps(position);
    const QString unit = QString::number(axis->GetUnitNumber());
    double low = 0.0, high = 0.0;
    if (StepRange(*axis, low, high) && (position < low || position > high)) {
        AddError(QStringLiteral("Moving stepper unit: ") + unit + QStringLiteral(" to position: ") +
                 QString::number(position) + QStringLiteral(" refused: outside the limits ") +
                 QString::number(low) + QStringLiteral(" to ") + QString::number(high));
        return false;
    }
    if (TestingMode()) {
        // No controller answers in testing mode: the axis is where it was sent.
        axis->ToUnits(static_cast<int>(position));
        axis->SetPosition(position);
        return true;
    }
    // The controller is sent microsteps, not µm. A missing motor object takes the same path as a
    // refused command.
    if (!SteppingMotors || !SteppingMotors->MoveAbsolute(axis->GetUnitNumber(), counts)) {
        // The caller's text replaces only the opening of the message; the count that was to be
        // sent is added in both cases.
        AddError((failure.isEmpty() ? QStringLiteral("Moving stepper unit: ") + unit + QStringLiteral(" to position: ")
                                    : failure) +
                 QString::number(counts));
        return false;
    }
    return true;
}

void TAlignMirrorFrm::PositionBarReleased(QScrollBar *bar)
{
    // The motor is moved once, on release, and only when the bar ended somewhere other than where
    // it was pressed. In testing mode UpdatePositionDisplays sets the axes instead.
    if (TestingMode() || bSyncing || bar->value() == FPressedPosition)
        return;
    const bool focus = bar == Signal[0].FocusPositionBar || bar == Signal[1].FocusPositionBar;
    if (focus)
        MoveAxis(FocusAxis, bar->value(), QStringLiteral("Moving focus stepper to position: "));
    else
        MoveAxis(RadialAxis, bar->value());
}

void TAlignMirrorFrm::UpdatePositionDisplays()
{
    const int page = CurrentPage();
    // Only tab indexes 3 and 4 carry position bars; subtracting 3 turns them into index 0 and 1 of
    // the signal pages.
    if (page != 3 && page != 4)
        return;
    const TSignalPage &s = Signal[page - 3];
    const int focus = s.FocusPositionBar->value();
    const int radial = s.RadialPositionBar->value();
    const QString focusText = QString::number(focus);
    const double radius = RadialAxis ? UnitsOf(*RadialAxis, radial) : 0.0;
    const QString radialText = QString::number(radius, 'f', 4);
    // Both pages' labels are written, so the other page does not show an outdated position.
    for (TSignalPage &each : Signal) {
        each.FocusTxt->setText(focusText);
        each.RTxt->setText(radialText);
    }
    if (TestingMode()) {
        if (FocusAxis) {
            // The result is not used: the call is made because it records the position as the
            // axis's target, which UnitsOf deliberately does not do.
            FocusAxis->ToUnits(focus);
            FocusAxis->SetPosition(focus);
        }
        if (RadialAxis) {
            RadialAxis->SetPositionInUnits(radius);
            RadialAxis->SetPosition(RadialAxis->ToSteps(radius));
        }
    }
}

void TAlignMirrorFrm::Step5Show()
{
    // The second page takes over the first page's state as it stands. With the flag up, the
    // copying neither moves a motor nor sends detector settings.
    bSyncing = true;
    const TSignalPage &from = Signal[0];
    TSignalPage &to = Signal[1];
    for (auto [a, b] : {std::pair{from.PMTVoltage, to.PMTVoltage}, std::pair{from.RadialPositionBar, to.RadialPositionBar},
                        std::pair{from.FocusPositionBar, to.FocusPositionBar}}) {
        // The range must be copied before the value, or the bar would clamp the value to its old
        // range.
        b->setRange(a->minimum(), a->maximum());
        b->setSingleStep(a->singleStep());
        b->setPageStep(a->pageStep());
        b->setValue(a->value());
    }
    to.PMTCntl->setChecked(from.PMTCntl->isChecked());
    to.PMTxt->setText(from.PMTxt->text());
    to.RTxt->setText(from.RTxt->text());
    to.FocusTxt->setText(from.FocusTxt->text());
    bSyncing = false;
}

void TAlignMirrorFrm::Step6Show()
{
    // The adjustment is done: from here the optics' interlocks hold again, so
    // that laser and photomultiplier go off before the unit comes out.
    if (OpticalSystems) {
        OpticalSystems->SetManualOverride(false);
        OpticalSystems->PMTOff();
        OpticalSystems->LaserOff();
    }
    // Home the axes as near position 0 as their limits allow.
    for (Stepper *axis : {RadialAxis, FocusAxis}) {
        if (!axis)
            continue;
        double low = 0.0, high = 0.0;
        // With limits of 58000 and 73000 the target is 58000; with -500 and 500 it is 0 itself. An
        // axis without limits goes to 0.
        const double target = StepRange(*axis, low, high) ? std::clamp(0.0, low, high) : 0.0;
        MoveAxis(axis, target);
    }
}

void TAlignMirrorFrm::EditChart(int page)
{
    ResetLaserIdle();
    {
        // The inner block destroys the editor before the idle time is restarted for the second
        // time.
        TChartEditor editor(Signal[page].Chart, this);
        editor.setObjectName(QStringLiteral("ChartEditor1"));
        TPrompt::Current().Exec(&editor);
    }
    ResetLaserIdle();
}
