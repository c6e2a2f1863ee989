/*
 * Sweeps the photomultiplier voltage over the channels of the calibration cell and shows, prints
 * and saves the signal read at each step. Two single-shot timers drive the sweep: ScanTimer polls
 * until the radial move has ended, then SweepTimer reads the signal, sets the next voltage and,
 * after the last one, hands over to ScanNextChannel. The readings collect in Points, from which
 * the surface, the curves, the intensity axis and the saved text are all made. CurrentChannel,
 * SweepStep and FRecentre carry the sweep from tick to tick, and a tick that finds Scanning false
 * ends it. Closing the window stops the timers before the detector is restored.
 */
#include "acquisition/Intensitycalibration.h"

#include "acquisition/Cellgainform.h"
#include "acquisition/Dataatposition.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Lightdetector.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/Pmt.h"
#include "acquisition/SurfaceEditor.h"
#include "core/ChartEditor.h"
#include "core/ErrorLog.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "instrument/ADSetting.h"
#include "instrument/Adboard.h"
#include "instrument/Machine.h"
#include "instrument/Signalsimulator.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Rotordata.h"

#include <QChart>
#include <QChartView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {
// FindCalibrationCell compares the whole name with this, case included.
const QString CalibrationName = QStringLiteral("Calibration");

QLabel *Value(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setMinimumWidth(48);
    label->setFrameShape(QFrame::StyledPanel);
    return label;
}

QLabel *Caption(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// Null without rotor data, so callers test the cell they get and not TheRotorData as well.
CellData *Cell(int index)
{
    return TheRotorData ? TheRotorData->GetCell(index) : nullptr;
}
} // namespace

// ---------------------------------------------------------------- tables

std::vector<float> TIntensityCalForm::SweepVoltages()
{
    // From the step number, so that no rounding adds up over the steps.
    std::vector<float> volts;
    // 17 voltages from 0.10 V to 0.90 V, 0.05 V apart: i = 16 gives (10 + 80) / 100.
    // SweepTimerTimer works out the per cent of a reading as 10 + 5 * SweepStep, so the two
    // formulas must change together.
    for (int i = 0; i < 17; ++i)
        volts.push_back(static_cast<float>(10 + 5 * i) / 100.0f);
    return volts;
}

// Channels with at least one reading but none that reaches NoSignalCounts, in the order they were
// first read. A reading of exactly NoSignalCounts is a signal, and a channel not read at all is
// not listed.
QList<int> TIntensityCalForm::NoSignalChannels(const QList<TCalPoint> &points)
{
    QList<int> read, signal;
    for (const TCalPoint &p : points) {
        if (!read.contains(p.Channel))
            read << p.Channel;
        if (p.Signal >= NoSignalCounts && !signal.contains(p.Channel))
            signal << p.Channel;
    }
    QList<int> none;
    for (int channel : std::as_const(read))
        if (!signal.contains(channel))
            none << channel;
    return none;
}

// One line per reading, in the order of the sweep. The marks come from all the points beforehand,
// because only a channel's later readings may show that it has a signal. Channel 0 at 10 % with
// 523.5 gives "A,10,523.5,": the note is empty but its comma stays. QString::number writes a
// decimal point whatever the locale, so a number never adds a comma of its own.
QString TIntensityCalForm::CsvText(const QList<TCalPoint> &points)
{
    // The last column marks the rows of a channel that gave no signal, so
    // that its dark noise is not taken for a calibration.
    const QList<int> none = NoSignalChannels(points);
    QString text = QStringLiteral("Channel,PMT (%),Relative Intensity,Note\n");
    for (const TCalPoint &p : points)
        text += Utility::CellIndexToLetter(p.Channel) + QLatin1Char(',') + QString::number(p.Percent, 'g', 10) +
                QLatin1Char(',') + QString::number(p.Signal, 'g', 10) + QLatin1Char(',') +
                (none.contains(p.Channel) ? QStringLiteral("no signal") : QString()) + QLatin1Char('\n');
    return text;
}

// Index from 0 of the cell named for calibration, or -1 with no such cell or no rotor data. The
// loop does not stop at a match, so the last of several wins.
int TIntensityCalForm::FindCalibrationCell()
{
    int found = -1;
    for (int i = 0; TheRotorData && i < TheRotorData->GetNumberOfCells(); ++i)
        if (const CellData *cell = Cell(i); cell && cell->CellName == CalibrationName)
            found = i;
    return found;
}

// ---------------------------------------------------------------- the window

TIntensityCalForm::TIntensityCalForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IntensityCalForm"));
    setWindowTitle(QStringLiteral("Intensity Calibration"));

    // Both timers are single-shot: a handler that returns without starting one of them halts the
    // sweep. SweepTimer's 100 ms are also the time between setting a voltage and reading its
    // signal.
    ScanTimer = new QTimer(this);
    ScanTimer->setObjectName(QStringLiteral("ScanTimer"));
    ScanTimer->setInterval(500);
    ScanTimer->setSingleShot(true);
    connect(ScanTimer, &QTimer::timeout, this, &TIntensityCalForm::ScanTimerTimer);
    SweepTimer = new QTimer(this);
    SweepTimer->setObjectName(QStringLiteral("SweepTimer"));
    SweepTimer->setInterval(100);
    SweepTimer->setSingleShot(true);
    connect(SweepTimer, &QTimer::timeout, this, &TIntensityCalForm::SweepTimerTimer);

    Label1 = new QLabel(QStringLiteral("Intensity Calibration"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont big = Label1->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    Label1->setFont(big);

    // The surface where an OpenGL context can be made; else one curve per
    // channel against the control voltage.
    Surface = new TIntensitySurface(this);
    // The chart is made and kept up to date even where the surface is shown; only its view is
    // hidden then.
    Chart1 = new QChart;
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setTitle(QStringLiteral("Calibration Cell Linearity"));
    Chart1->legend()->setAlignment(Qt::AlignRight);
    auto *bottom = new QValueAxis;
    bottom->setObjectName(QStringLiteral("PMTGainAxis"));
    bottom->setTitleText(QStringLiteral("PMT Gain"));
    bottom->setRange(0, 100);
    bottom->setTickCount(5);
    bottom->setLabelFormat(QStringLiteral("%.0f"));
    Chart1->addAxis(bottom, Qt::AlignBottom);
    // LogAxisSelect is made further down: SetIntensityAxis tests for it and starts with a linear
    // axis.
    SetIntensityAxis();
    ChartView = new QChartView(Chart1, this);
    ChartView->setObjectName(QStringLiteral("ChartView1"));
    ChartView->setRenderHint(QPainter::Antialiasing);
    ChartView->setMinimumSize(600, 440);
    SurfaceNote = new QLabel(QStringLiteral("The 3-D surface needs OpenGL, which is not available here: "
                                            "the readings are drawn as curves."),
                             this);
    SurfaceNote->setObjectName(QStringLiteral("SurfaceNote"));
    SurfaceNote->setWordWrap(true);
    if (Surface->Available()) {
        ChartView->hide();
        SurfaceNote->hide();
    } else {
        Surface->hide();
    }

    ScanCAL = new QPushButton(QStringLiteral("Scan"), this);
    ScanCAL->setObjectName(QStringLiteral("ScanCAL"));
    connect(ScanCAL, &QPushButton::clicked, this, &TIntensityCalForm::ScanCALClick);

    auto *location = new QGroupBox(QStringLiteral("Calibration Cell Location"), this);
    location->setObjectName(QStringLiteral("Label3"));
    auto *where = new QGridLayout(location);
    CalCellLocation = Value(QStringLiteral("CalCellLocation"), QString(), location);
    CurrentChannelTxt = Value(QStringLiteral("CurrentChannelTxt"), QStringLiteral("A"), location);
    CellBottom = Value(QStringLiteral("CellBottom"), QStringLiteral("0.00"), location);
    CellTop = Value(QStringLiteral("CellTop"), QStringLiteral("0.00"), location);
    where->addWidget(Caption(QStringLiteral("StaticText5"), QStringLiteral("Cell:"), location), 0, 0);
    where->addWidget(CalCellLocation, 0, 1);
    where->addWidget(Caption(QStringLiteral("StaticText6"), QStringLiteral("Channel:"), location), 1, 0);
    where->addWidget(CurrentChannelTxt, 1, 1);
    where->addWidget(Caption(QStringLiteral("StaticText7"), QStringLiteral("Outer Radius (cm)"), location), 2, 0);
    where->addWidget(CellBottom, 2, 1);
    where->addWidget(Caption(QStringLiteral("StaticText8"), QStringLiteral("Inner Radius (cm)"), location), 3, 0);
    where->addWidget(CellTop, 3, 1);

    auto *gain = new QGroupBox(QStringLiteral("Detector Gain Control"), this);
    gain->setObjectName(QStringLiteral("Label2"));
    auto *controls = new QGridLayout(gain);
    PGABox = new QComboBox(gain);
    PGABox->setObjectName(QStringLiteral("PGABox"));
    PGABox->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8"),
                      QStringLiteral("16"), QStringLiteral("32"), QStringLiteral("64")});
    // Connected after the items are in: adding the first one changes the current index, which
    // would already send a gain to the amplifier.
    connect(PGABox, &QComboBox::currentIndexChanged, this, &TIntensityCalForm::PGABoxChange);
    PMTVoltage = new QSlider(Qt::Horizontal, gain);
    PMTVoltage->setObjectName(QStringLiteral("PMTVoltage"));
    // Positions are counts, with 4095 for 1 V before the limit of MaxVolts. Position 2048 gives
    // 0.50 V, shown as 50 %.
    PMTVoltage->setRange(0, 4095);
    PMTVoltage->setTickInterval(100);
    PMTVoltage->setTickPosition(QSlider::TicksBelow);
    PMTVoltage->setMinimumWidth(160);
    connect(PMTVoltage, &QSlider::valueChanged, this, &TIntensityCalForm::PMTVoltageChange);
    VTxt = Value(QStringLiteral("VTxt"), QStringLiteral("0"), gain);
    VTxt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DetectorCntl = new QCheckBox(QStringLiteral("Detector On/Off"), gain);
    DetectorCntl->setObjectName(QStringLiteral("DetectorCntl"));
    // clicked and not toggled: setting the box from code does not switch the detector, so
    // ToggleSweep calls the handler itself.
    connect(DetectorCntl, &QCheckBox::clicked, this, &TIntensityCalForm::DetectorCntlClick);
    controls->addWidget(Caption(QStringLiteral("StaticText1"), QStringLiteral("PGA Gain"), gain), 0, 0);
    controls->addWidget(PGABox, 0, 1, 1, 3, Qt::AlignLeft);
    controls->addWidget(Caption(QStringLiteral("StaticText2"), QStringLiteral("PMT Voltage:"), gain), 1, 0);
    controls->addWidget(PMTVoltage, 1, 1);
    controls->addWidget(VTxt, 1, 2);
    controls->addWidget(Caption(QStringLiteral("StaticText4"), QStringLiteral("%"), gain), 1, 3);
    controls->addWidget(DetectorCntl, 2, 0, 1, 4);

    LogAxisSelect = new QCheckBox(QStringLiteral("Log Scale"), this);
    LogAxisSelect->setObjectName(QStringLiteral("LogAxisSelect"));
    connect(LogAxisSelect, &QCheckBox::clicked, this, &TIntensityCalForm::LogAxisSelectClick);
    Button1 = new QPushButton(QStringLiteral("Edit Chart"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &TIntensityCalForm::Button1Click);
    PrintBtn = new QPushButton(QStringLiteral("Print..."), this);
    PrintBtn->setObjectName(QStringLiteral("PrintBtn"));
    connect(PrintBtn, &QPushButton::clicked, this, &TIntensityCalForm::PrintBtnClick);
    Button2 = new QPushButton(QStringLiteral("Save Data"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button2, &QPushButton::clicked, this, &TIntensityCalForm::Button2Click);

    auto *sidePanel = new QWidget(this);
    sidePanel->setMaximumWidth(360);
    auto *side = new QVBoxLayout(sidePanel);
    side->setContentsMargins(0, 0, 0, 0);
    side->addWidget(ScanCAL);
    side->addWidget(location);
    side->addWidget(gain);
    side->addWidget(LogAxisSelect);
    side->addStretch();
    side->addWidget(Button1);
    side->addWidget(PrintBtn);
    side->addWidget(Button2);

    auto *charts = new QVBoxLayout;
    charts->addWidget(SurfaceNote);
    // A hidden widget takes no room in the layout, so whichever of the surface and the chart is
    // visible gets all of it.
    charts->addWidget(Surface, 1);
    charts->addWidget(ChartView, 1);
    auto *body = new QHBoxLayout;
    body->addLayout(charts, 1);
    body->addWidget(sidePanel);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1, 0, Qt::AlignHCenter);
    layout->addLayout(body, 1);
    layout->addWidget(StatusBar1);

    resize(1120, 720);

    // FormCreate.
    CalCell = FindCalibrationCell();
    // Cells are counted from 0 but shown from 1. Without a calibration cell the label stays empty
    // and the window works on the first cell.
    if (CalCell >= 0)
        CalCellLocation->setText(QString::number(CalCell + 1));
    else
        CalCell = 0;
    CurrentChannel = 0;
    ChannelLetter = QStringLiteral("A");
    CurrentChannelTxt->setText(ChannelLetter);
    {
        // The box takes over the state the detector is already in; nothing is switched here.
        const QSignalBlocker block(DetectorCntl);
        DetectorCntl->setChecked(OpticalSystems && OpticalSystems->IsPMTOn(OpticalSystem));
    }
    // Null without stepping motors; ScanNextChannel ends the sweep when the reader does not accept
    // the positioner for a channel.
    Positioner = SteppingMotors ? SteppingMotors->FloPositioner() : nullptr;
    Reader = new TDataAtPosition(this);
    // Comes last, because it fills the slider, the gain box and the labels made above. If the
    // detector is already on, it also writes the voltage stored for channel A.
    LoadChannel(QStringLiteral("A"));
}

// For a window deleted without passing through done(); FRestored keeps the detector from being
// restored twice.
TIntensityCalForm::~TIntensityCalForm()
{
    if (!FRestored)
        FDetector.Restore();
}

// Accepting, rejecting and closing the dialog all end here. The sweep is stopped before the
// detector is restored, or a late tick could set a sweep voltage over the restored one.
void TIntensityCalForm::done(int result)
{
    ScanTimer->stop();
    SweepTimer->stop();
    Scanning = false;
    Reader->Stop();
    if (!FRestored) {
        FDetector.Restore();
        FRestored = true;
    }
    QDialog::done(result);
}

// Makes a channel the current one and brings its stored voltage, gain and radii into the window.
// Without a cell only the index and the letter change. The sweep calls it before each channel, and
// it also serves to put the stored voltage back after a sweep has ended or been stopped.
void TIntensityCalForm::LoadChannel(const QString &letter)
{
    // "C" gives 2; an empty text gives the first channel.
    CurrentChannel = letter.isEmpty() ? 0 : letter.at(0).unicode() - 'A';
    ChannelLetter = Utility::CellIndexToLetter(CurrentChannel);
    CellData *cell = Cell(CalCell);
    if (!cell)
        return;
    // A failed read is logged and does not end the loading: what follows uses the values the
    // channel object holds.
    if (ChannelData *channel = cell->GetChannel(CurrentChannel);
        channel && !channel->ReadDB(cell->GetCellTypeID(), CurrentChannel))
        AddError(QStringLiteral("Could not read channel data for CellID: ") + QString::number(cell->GetCellTypeID()) +
                 QStringLiteral(" channel: ") + QString::number(CurrentChannel));
    NumberOfChannels = cell->GetNumberOfChannels();
    if (const ADSetting *item = cell->GetGainSettings(OpticalSystem)) {
        {
            // The slider's signal is blocked and PMTVoltageChange called by hand, so that it runs
            // exactly once. Left to the signal it would not run when the stored voltage equals the
            // slider's position, although the sweep may have left another voltage in PMTVolts.
            const QSignalBlocker block(PMTVoltage);
            PMTVoltage->setValue(item->Voltage);
        }
        PMTVoltageChange();
        // Only PGAGain and the box follow the stored gain; with the signal blocked,
        // ApplyVoltageGain is not called. A gain that is not in the list leaves the box as it was.
        PGAGain = item->Gain;
        const QSignalBlocker block(PGABox);
        if (const int index = PGABox->findText(QString::number(item->Gain)); index >= 0)
            PGABox->setCurrentIndex(index);
    }
    // The top is the inner radius and the bottom the outer one. Without channel data both keep
    // their last values.
    if (const ChannelData *channel = cell->GetChannel(CurrentChannel)) {
        ChannelTop = channel->GetTop();
        ChannelBottom = channel->GetBottom();
    }
    CellTop->setText(QString::number(ChannelTop, 'f', 2));
    CellBottom->setText(QString::number(ChannelBottom, 'f', 2));
}

// Per cent of 1 V, rounded to a whole number: 0.35 V is shown as 35.
void TIntensityCalForm::ShowVolts()
{
    VTxt->setText(QString::number(std::lround(double(PMTVolts) * 100.0)));
}

// Sends PMTVolts out whatever the state of the detector box; the callers decide whether it is time
// to. A negative voltage goes out as 0.
void TIntensityCalForm::WritePMTVoltage()
{
    const float volts = std::max(PMTVolts, 0.0f);
    // Through the photomultiplier, so that its interlock and limits hold.
    if (TLightDetector *d = OpticalSystems ? OpticalSystems->FluorescenceDetector() : nullptr)
        d->PMT->SetPMTVoltage(volts);
    // The simulator takes counts, not volts, and cuts off the fraction: 0.5 V is 2047.5 and goes
    // out as 2047. Its gain is 1 here, whatever PGAGain holds.
    if (TSignalSimulator *simulator = ProgramSignalSimulator(); TestingMode() && simulator) {
        simulator->SetVoltage(CalCell, OpticalSystem, static_cast<int>(std::trunc(double(volts) * 4095.0)));
        simulator->SetGain(CalCell, OpticalSystem, 1);
    }
}

// Runs on a click and from ToggleSweep, in both cases after the box has its new state.
void TIntensityCalForm::DetectorCntlClick()
{
    if (!OpticalSystems)
        return;
    if (DetectorCntl->isChecked()) {
        // The voltage first: a photomultiplier switched on at 0 V stays off.
        WritePMTVoltage();
        OpticalSystems->PMTOnFor(OpticalSystem);
    } else {
        OpticalSystems->PMTOffFor(OpticalSystem);
    }
    // The status line says whether the detector is off, so it is written again when that changes
    // during a sweep.
    if (Scanning)
        ShowPosition();
}

// Takes the voltage from the slider. With the detector off it is only kept and shown;
// DetectorCntlClick writes it when the detector is switched on.
void TIntensityCalForm::PMTVoltageChange()
{
    PMTVolts = std::min(static_cast<float>(PMTVoltage->value() / 4095.0), MaxVolts);
    // Counted from the limited voltage and not from the slider, so that PGABoxChange does not pass
    // on more than MaxVolts.
    PMTCount = static_cast<int>(std::trunc(double(PMTVolts) * 4095.0));
    ShowVolts();
    if (DetectorCntl->isChecked())
        WritePMTVoltage();
}

// The voltage goes along with the gain in one call, so the count last set is passed again with the
// new gain.
void TIntensityCalForm::PGABoxChange()
{
    PGAGain = PGABox->currentText().toInt();
    // Gains above 8 give the amplifier's highest setting.
    if (OpticalSystems)
        OpticalSystems->ApplyVoltageGain(OpticalSystem, PMTCount, PGAGain);
}

// The sweep's way to set a voltage, with the slider following. Its signal is blocked, because
// PMTVoltageChange would take the voltage back from the whole count: 0.15 V is 614.25 counts, the
// slider takes 614, and that would give 0.1499 V.
void TIntensityCalForm::SetPMTVolts(float volts)
{
    PMTVolts = std::min(volts, MaxVolts);
    PMTCount = static_cast<int>(std::trunc(double(PMTVolts) * 4095.0));
    {
        const QSignalBlocker block(PMTVoltage);
        PMTVoltage->setValue(PMTCount);
    }
    ShowVolts();
    if (DetectorCntl->isChecked())
        WritePMTVoltage();
}

// ---------------------------------------------------------------- the sweep

void TIntensityCalForm::ScanCALClick()
{
    // A double-click is one press: its second click would stop at once the
    // sweep the first started (or start again the one it stopped). It is
    // timed from the end of the first one's work, which a move's wait may
    // lengthen while the second click is held back.
    if (FScanClicked && Utility::TickCount() - FLastScanClick < uint32_t(QApplication::doubleClickInterval()))
        return;
    ToggleSweep();
    // Until a first press has been handled, FLastScanClick holds no click's time and must not be
    // compared.
    FScanClicked = true;
    FLastScanClick = Utility::TickCount();
}

// Starts a sweep at CurrentChannel or stops the one running. Stopping keeps the readings, so they
// can still be saved; the next start clears them. A sweep taken up again at channel C therefore
// holds C and the channels after it, not A and B.
void TIntensityCalForm::ToggleSweep()
{
    if (Scanning) {
        // The reading under way is the last; "Scan" goes on at this channel.
        ScanCAL->setText(QStringLiteral("Scan"));
        // Cleared before LoadChannel writes the stored voltage, so that no tick takes the sweep
        // further afterwards.
        Scanning = false;
        ScanTimer->stop();
        SweepTimer->stop();
        // The channel's own voltage back, as at the end of a sweep.
        LoadChannel(Utility::CellIndexToLetter(CurrentChannel));
        StatusBar1->showMessage(QStringLiteral("Sweep stopped at channel ") + ChannelLetter +
                                QStringLiteral(": \"Scan\" sweeps again from this channel"));
        return;
    }
    // Checked before anything is changed: a refused start leaves the earlier readings on the
    // screen.
    if (!CanScan())
        return;
    // Said before the sweep, not after a surface of noise.
    if (!DetectorCntl->isChecked() &&
        TPrompt::YesNo(QStringLiteral("The detector is off: the sweep would read only its dark noise.\n\n"
                                      "Switch the detector on for the sweep?"),
                       windowTitle())) {
        // setChecked does not emit clicked, so the handler has to be called to switch the
        // detector. Answering no does not cancel: the sweep then runs with the detector off.
        DetectorCntl->setChecked(true);
        DetectorCntlClick();
    }
    ScanCAL->setText(QStringLiteral("Stop"));
    // Set before ScanNextChannel starts the timer, whose handler does nothing while this is false.
    Scanning = true;
    // Emptied before ClearChart, which sets the axis and the surface from what Points holds.
    Points.clear();
    ClearChart();
    ScanNextChannel();
}

// Reached when CurrentChannel has run past the last channel. Loading channel A sets it back to 0,
// so that the next "Scan" begins with A, and replaces the last sweep voltage by the stored one.
// Points stays as it is for saving and printing.
void TIntensityCalForm::EndSweep()
{
    ScanCAL->setText(QStringLiteral("Scan"));
    Scanning = false;
    CurrentChannelTxt->setText(QStringLiteral("A"));
    LoadChannel(QStringLiteral("A"));
    if (const QList<int> none = NoSignalChannels(Points); !none.isEmpty()) {
        QStringList letters;
        for (int channel : none)
            letters << Utility::CellIndexToLetter(channel);
        StatusBar1->showMessage(QStringLiteral("No signal in channel ") + letters.join(QStringLiteral(", ")) +
                                QStringLiteral(": every reading stayed below ") + QString::number(NoSignalCounts) +
                                QStringLiteral(" counts, the detector's dark noise") +
                                (DetectorCntl->isChecked() ? QString()
                                                           : QStringLiteral(" (the detector is off)")));
    }
}

// Begins the channel in CurrentChannel, or ends the sweep when there is none left: with 4
// channels, 0 to 3 are swept and 4 calls EndSweep.
void TIntensityCalForm::ScanNextChannel()
{
    if (CurrentChannel >= NumberOfChannels) {
        EndSweep();
        return;
    }
    // This sets the channel's stored voltage, which holds during the move; ScanTimerTimer sets the
    // first sweep voltage once the channel is reached.
    LoadChannel(Utility::CellIndexToLetter(CurrentChannel));
    CurrentChannelTxt->setText(ChannelLetter);
    ShowPosition();
    // The reader must know the channel before it is told to centre on it. If it refuses, the sweep
    // ends with CurrentChannel unchanged, so that "Scan" tries the same channel again.
    if (!Reader->SetChannel(CalCell, CurrentChannel, OpticalSystem, Positioner)) {
        StatusBar1->showMessage(QStringLiteral("No radial positioner for channel ") + ChannelLetter);
        ScanCAL->setText(QStringLiteral("Scan"));
        Scanning = false;
        return;
    }
    // Starts the move; ScanTimer then looks every 500 ms whether it is over.
    Reader->CenterOnChannel();
    ScanTimer->start();
}

// The middle of the channel, worked out from its radii and not asked of the positioner: 7.2 and
// 5.8 cm give 7.2 - 0.7 = 6.5 cm.
void TIntensityCalForm::ShowPosition()
{
    const double radius = ChannelBottom - (ChannelBottom - ChannelTop) * 0.5;
    QString text = QStringLiteral("Radial Position = ") + QString::number(radius) + QStringLiteral(" cm");
    // Else the sweep reads only the dark noise, with nothing to say why.
    if (!DetectorCntl->isChecked())
        text += QStringLiteral("   The detector is off: tick \"Detector On/Off\" to read the signal");
    StatusBar1->showMessage(text);
}

namespace {
// False as well when there is no fluorescence system.
bool PassRunning()
{
    return ProgramFluorescenceSystem() && ProgramFluorescenceSystem()->IsPassRunning();
}
} // namespace

// Waits for the positioner, one look per tick. Each tick ends in one of four ways: wait again,
// centre again after a pass, start the voltage sweep, or halt on a failed move.
void TIntensityCalForm::ScanTimerTimer()
{
    ScanTimer->stop();
    if (!Scanning)
        return;
    // A run's scan pass owns the positioner and the detector: the channel is
    // swept again from its centre once the pass is over.
    if (PassRunning()) {
        // Remembered over the ticks, so that the first one after the pass moves back to the centre
        // before anything is read.
        FRecentre = true;
        ScanTimer->start();
        return;
    }
    // The pass may have left the positioner elsewhere. This tick only starts the move; bAtTarget
    // is looked at from the next tick on.
    if (FRecentre) {
        FRecentre = false;
        Reader->CenterOnChannel();
        ScanTimer->start();
        return;
    }
    if (Reader->bAtTarget && !Reader->bCarriageReturn) {
        // SweepTimer takes over from here, and ScanTimer rests until the next channel or a pass.
        // The first voltage is set now and read at SweepTimer's first tick, 100 ms later.
        SweepStep = 0;
        SetPMTVolts(SweepVoltages()[0]);
        SweepTimer->start();
        return;
    }
    // A failed move halts the sweep until "Stop" and "Scan".
    if (!Reader->bPositionFailure)
        ScanTimer->start();
}

// Reads the signal at the voltage set one tick earlier, then sets the next. In that order each
// voltage has the timer's interval to settle before it is read.
void TIntensityCalForm::SweepTimerTimer()
{
    SweepTimer->stop();
    if (!Scanning)
        return;
    const std::vector<float> volts = SweepVoltages();
    // The channel will be swept again from its first voltage, so its readings so far go, from
    // Points and from its curve. Otherwise the saved data would hold some voltages twice. The
    // channels already finished keep theirs.
    if (PassRunning()) {
        const int channel = CurrentChannel;
        Points.erase(std::remove_if(Points.begin(), Points.end(),
                                    [channel](const TCalPoint &p) { return p.Channel == channel; }),
                     Points.end());
        if (QLineSeries *curve = Curve(channel))
            curve->clear();
        ShowReadings();
        // ScanTimerTimer waits for the end of the pass, centres again and starts at step 0;
        // CurrentChannel is not moved on.
        FRecentre = true;
        ScanTimer->start();
        return;
    }
    double signal = 0, noise = 0, ratio = 0;
    // A reading that fails is left out and the sweep goes on. The surface then leaves out that
    // voltage for all channels, as it draws only those read in every one; the curves miss a single
    // point.
    if (Reader->GetSignalAndNoise(signal, noise, ratio)) {
        // The per cent comes from the step number: step 3 gives 25, for SweepVoltages()[3] = 0.25
        // V.
        const TCalPoint point{CurrentChannel, double(10 + 5 * SweepStep), signal};
        Points << point;
        // On a log axis a point at or below 0 is kept out of the curve but stays in Points, from
        // which SetIntensityAxis puts it back when the axis becomes linear.
        if (QLineSeries *curve = Curve(CurrentChannel); curve && (signal > 0 || !LogAxisSelect->isChecked()))
            curve->append(point.Percent, point.Signal);
        ShowReadings();
    }
    // Steps 0 to 16 are read; when the count reaches 17 the channel is done.
    if (++SweepStep < static_cast<int>(volts.size())) {
        SetPMTVolts(volts[static_cast<size_t>(SweepStep)]);
        SweepTimer->start();
        return;
    }
    // May now be one past the last channel, which ScanNextChannel takes as the end of the sweep.
    ++CurrentChannel;
    ScanNextChannel();
}

// ---------------------------------------------------------------- the chart

void TIntensityCalForm::ClearChart()
{
    // This deletes the curves as well; Curve makes each one anew at its channel's first reading.
    // Points is not touched here.
    Chart1->removeAllSeries();
    ShowReadings();
}

// Fits the intensity axis and rebuilds the surface from Points. The curves are refilled only when
// the axis changes its kind, so whoever adds or removes a reading has to change its curve too.
void TIntensityCalForm::ShowReadings()
{
    SetIntensityAxis();
    Surface->SetPoints(Points, LogAxisSelect->isChecked());
}

// CanMeasure alone decides; the rotor's state only chooses which reason is shown. Without a
// machine the rotor counts as not spinning.
bool TIntensityCalForm::CanScan()
{
    if (TSetCellGainFrm::CanMeasure())
        return true;
    const bool spinning = Machine && Machine->bRotorSpinning;
    TPrompt::Current().Message(
        TPrompt::Warning, windowTitle(),
        spinning ? QStringLiteral("The magnet angle is not known yet: the calibration can be scanned once it has "
                                  "been found.")
                 : QStringLiteral("The rotor is not spinning: the calibration cell can be scanned only while the "
                                  "rotor spins and the magnet angle is known."));
    return false;
}

// The channel's curve, made at first use, so that the legend lists only channels the sweep has
// reached. The name is the key: SetIntensityAxis builds the same text to find a curve's readings,
// so the two must stay alike.
QLineSeries *TIntensityCalForm::Curve(int channel)
{
    const QString name = QStringLiteral("Channel ") + Utility::CellIndexToLetter(channel);
    for (QAbstractSeries *s : Chart1->series())
        if (s->name() == name)
            return qobject_cast<QLineSeries *>(s);
    auto *curve = new QLineSeries;
    curve->setName(name);
    curve->setPointsVisible(true);
    Chart1->addSeries(curve);
    // A series can be attached to axes only once it is in the chart, hence after addSeries.
    for (QAbstractAxis *axis : Chart1->axes())
        curve->attachAxis(axis);
    return curve;
}

// Fits the chart's vertical axis to the readings and the "Log Scale" box. An axis of the right
// kind only gets a new range; otherwise it is replaced and the curves are refilled.
void TIntensityCalForm::SetIntensityAxis()
{
    const bool log = LogAxisSelect && LogAxisSelect->isChecked();
    // The readings' range; a log axis leaves out what is not above 0.
    double high = 0, low = 0;
    // The first usable reading sets both ends. Without this flag low would start at 0 and stay
    // there for readings above 0.
    bool any = false;
    for (const TCalPoint &p : Points) {
        if (log && p.Signal <= 0)
            continue;
        high = any ? std::max(high, p.Signal) : p.Signal;
        low = any ? std::min(low, p.Signal) : p.Signal;
        any = true;
    }
    const auto setRange = [&](QAbstractAxis *axis) {
        if (auto *l = qobject_cast<QLogValueAxis *>(axis)) {
            // Whole decades: readings from 35 to 2400 give 10 to 10000. With no usable reading the
            // range is 1 to 10000.
            const auto [first, last] = TIntensitySurface::LogDecades(any ? low : 1, any ? high : 10000);
            l->setRange(first, last);
        } else if (auto *v = qobject_cast<QValueAxis *>(axis)) {
            // From 0 to a tenth above the highest reading, so 2000 asks for 2200; without a
            // reading above 0 the range is 0 to 4096.
            v->setRange(0, any && high > 0 ? high * 1.1 : 4096);
            // May widen the range and change the number of ticks, so the step for the labels is
            // worked out only afterwards. A step of 500 gives labels without decimals, one of 0.25
            // gives two.
            v->applyNiceNumbers();
            const double step = (v->max() - v->min()) / std::max(v->tickCount() - 1, 1);
            v->setLabelFormat(QStringLiteral("%.") + QString::number(TIntensitySurface::LabelDecimals(step)) +
                              QStringLiteral("f"));
        }
    };
    QAbstractAxis *old = Chart1->axes(Qt::Vertical).value(0);
    // True when the axis is logarithmic and the box is ticked, or neither is: the kind fits, and
    // the curves hold the right points already.
    if (old && (qobject_cast<QLogValueAxis *>(old) != nullptr) == log) {
        setRange(old);
        return;
    }
    // The curves let go of the axis before it leaves the chart. removeAxis hands the axis back to
    // the caller, so it has to be deleted here.
    if (old) {
        for (QAbstractSeries *s : Chart1->series())
            s->detachAxis(old);
        Chart1->removeAxis(old);
        delete old;
    }
    QAbstractAxis *axis = nullptr;
    if (log) {
        auto *l = new QLogValueAxis;
        l->setBase(10);
        l->setLabelFormat(QStringLiteral("%g"));
        axis = l;
    } else {
        axis = new QValueAxis; // its labels get the decimals of their step with the range
    }
    setRange(axis);
    axis->setObjectName(QStringLiteral("IntensityAxis"));
    axis->setTitleText(QStringLiteral("Relative Intensity"));
    Chart1->addAxis(axis, Qt::AlignLeft);
    // A log axis takes no point at or below 0: the curves are drawn again from the readings.
    for (QAbstractSeries *s : Chart1->series()) {
        auto *curve = qobject_cast<QLineSeries *>(s);
        if (!curve)
            continue;
        curve->attachAxis(axis);
        // Going back to a linear axis, this brings back the readings at or below 0 that the log
        // axis had left out.
        QList<QPointF> points;
        for (const TCalPoint &p : Points)
            if (QStringLiteral("Channel ") + Utility::CellIndexToLetter(p.Channel) == curve->name() &&
                (!log || p.Signal > 0))
                points << QPointF(p.Percent, p.Signal);
        curve->replace(points);
    }
}

// The box itself holds the choice; the axis and the surface both read it from there.
void TIntensityCalForm::LogAxisSelectClick()
{
    ShowReadings();
}

// Opens the editor for whichever of the surface and the chart is on view.
void TIntensityCalForm::Button1Click()
{
    if (Surface->Available()) {
        TSurfaceEditor editor(Surface, this);
        editor.setObjectName(QStringLiteral("ChartEditor1"));
        TPrompt::Current().Exec(&editor);
        return;
    }
    TChartEditor editor(Chart1, this);
    editor.setObjectName(QStringLiteral("ChartEditor1"));
    TPrompt::Current().Exec(&editor);
}

void TIntensityCalForm::PrintBtnClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(windowTitle());
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("PrintPreview1"));
    // The preview asks for the page again whenever its settings change, so all sizes are taken
    // from the printer passed in and not from the one made above.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *target) {
        QPainter painter(target);
        // The painter's origin is the corner of the printable area, so only the width and height
        // of this rectangle are used below.
        const QRectF page = target->pageLayout().paintRectPixels(target->resolution());
        if (!Surface->Available()) {
            ChartView->render(&painter, QRectF(0, 0, page.width(), page.height()), ChartView->viewport()->rect());
            return;
        }
        // The title above the surface, drawn at the page's shape.
        QFont font = Surface->TitleLbl->font();
        font.setPointSizeF(font.pointSizeF() * 1.5);
        painter.setFont(font);
        // A band two text lines high, measured with the enlarged font, which must therefore be set
        // on the painter first.
        const QRectF title(0, 0, page.width(), painter.fontMetrics().height() * 2.0);
        painter.drawText(title, Qt::AlignCenter, Surface->Title());
        const QRectF area(0, title.height(), page.width(), page.height() - title.height());
        // The page area's shape with its longer side at 1600 pixels: 4000 x 2500 becomes 1600 x
        // 1000. As the shape is the same, drawImage enlarges the picture without distorting it.
        const QSize size = area.size().scaled(QSizeF(1600, 1600), Qt::KeepAspectRatio).toSize();
        painter.drawImage(area, Surface->Render(size));
    });
    TPrompt::Current().Exec(&preview);
}

void TIntensityCalForm::Button2Click()
{
    const QString name = TPrompt::Current().SaveFileName(this, QStringLiteral("Save Data"), QString(),
                                                         QStringLiteral("Comma-separated values (*.csv)"));
    // An empty name means that no file was chosen.
    if (!name.isEmpty())
        SaveData(name);
}

// Writes all the readings, or leaves the file as it was: QSaveFile puts the new file in place only
// at commit. Returns false after telling the user of the failure.
bool TIntensityCalForm::SaveData(const QString &fileName)
{
    QSaveFile file(fileName);
    const QByteArray text = CsvText(Points).toUtf8();
    // The order counts: commit is reached only after the whole text has been written, so a short
    // write leaves an existing file untouched.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text) != text.size() || !file.commit()) {
        TPrompt::Error(QStringLiteral("Could not save the data to ") + fileName + QStringLiteral(": ") +
                           file.errorString(),
                       windowTitle());
        return false;
    }
    return true;
}
