// The cell set-up window: creation, showing and closing, the choice of cell,
// channel and detector type in the tree, and the Select and View menus.
#include "acquisition/Flocellsetfrm.h"

#include "acquisition/Dataatposition.h"
#include "acquisition/DetOffsetFrm.h"
#include "acquisition/DisplaySettingsFrm.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/SpeedDepFrm.h"
#include "core/Definitions.h"
#include "core/Numberedit.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/SystemNumbers.h"
#include "core/Utility.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "setup/Averaging.h"
#include "setup/Celldata.h"
#include "setup/Cellselect.h"
#include "setup/Channeldata.h"
#include "setup/Experiment.h"
#include "setup/RadIncExp.h"
#include "setup/RadialIncrements.h"
#include "setup/Rotordata.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

namespace {

// "##0.##": up to two decimals.
QString AngleText(double degrees)
{
    // Zeros go only while a decimal point is left: "0.30" becomes "0.3" and "10.00" becomes "10",
    // whose own zero stays.
    QString t = QString::number(degrees, 'f', 2);
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
        t.chop(1);
    return t;
}

// The timer is a child of its owner and is returned stopped; the interval is in milliseconds.
QTimer *NewTimer(QObject *owner, const char *name, int interval)
{
    auto *t = new QTimer(owner);
    t->setObjectName(QLatin1String(name));
    t->setInterval(interval);
    return t;
}

} // namespace

// "#.###0" and "#.#000": four decimals.
QString TFloCellSetupFrm::RadiusText(double cm)
{
    return QString::number(cm, 'f', 4);
}

// --- Creation ---

TFloCellSetupFrm::TFloCellSetupFrm(QWidget *parent, TRegFrm *settings)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), FSettings(settings)
{
    setObjectName(QStringLiteral("FloCellSetupFrm"));
    setWindowTitle(QStringLiteral("Cell setup"));
    NumberEdit = new TNumberEdit(this);
    ChannelLetter = QStringLiteral("A");
    SelectedNodeText = QStringLiteral("Cell 1");
    DetectorType = Definitions ? Definitions->GetSystemInt(QStringLiteral("Fluorescence")) : TSystem::Fluorescence;

    BuildControls();
    BuildMenus();
    BuildChart();

    // The per-cell lists are sized before LoadCellTexts() runs for each cell. A missing rotor
    // counts as no cells and leaves them empty.
    NumberOfCells = TheRotorData ? TheRotorData->GetNumberOfCells() : 0;
    ChannelCount.assign(static_cast<size_t>(std::max(0, NumberOfCells)), 0);
    VoltageText = GainText = RangeText = QStringList(std::max(0, NumberOfCells), QString());
    for (int i = 0; i < NumberOfCells; ++i)
        LoadCellTexts(i);

    VOn->setChecked(true);
    DisplayStart = 24.0;
    DisplayWidth = 1.0;
    DataAngle = 0.15;
    // DataAngle is half the window and DataWidth the whole of it, here 0.15 and 0.3.
    // LoadChannelSettings() keeps the same relation.
    DataWidth = 2 * DataAngle;
    CurrentRadius = 0;
    bSettingsChanged = false;
    if (OpticalSystems)
        OpticalSystems->PMTOnFor(DetectorType);

    DataAtPosition = new TDataAtPosition(this);
    DataAtPosition->SetStepper(CurrentPositioner());

    DisplaySettingsFrm = new TDisplaySettingsFrm(this);
    SpeedDepFrm = new TSpeedDepFrm(this);
    DetOffsetFrm = new TDetOffsetFrm(TheRotorData ? TheRotorData->GetDetectorAngles() : nullptr, this);

    IntensityBuffer.assign(BufferSize, 0.0);
    SpreadBuffer.assign(BufferSize, 0.0);
    ScansRemaining = 1;
    bLiveDisplay = false;
    bCenterPending = false;
    bSettingText = false;
    DraggedBar = -1;

    Timer1 = NewTimer(this, "Timer1", 200);
    ScanTimer = NewTimer(this, "ScanTimer", 300);
    UpdateTimer = NewTimer(this, "UpdateTimer", 2500);
    SetDisplayTimer = NewTimer(this, "SetDisplayTimer", 200);
    connect(Timer1, &QTimer::timeout, this, &TFloCellSetupFrm::Timer1Timer);
    connect(ScanTimer, &QTimer::timeout, this, &TFloCellSetupFrm::ScanTimerTimer);
    connect(UpdateTimer, &QTimer::timeout, this, &TFloCellSetupFrm::UpdateTimerTimer);
    connect(SetDisplayTimer, &QTimer::timeout, this, &TFloCellSetupFrm::SetDisplayTimerTimer);
    // Of the four timers only this one is started here; hideEvent() also leaves it out, so it goes
    // on while the window is hidden.
    UpdateTimer->start();

    ConnectControls();
    EnableServiceItems();
    resize(1180, 760);
}

TFloCellSetupFrm::~TFloCellSetupFrm()
{
    // The timers are child objects, deleted by the QObject base only after this body has run, so
    // they are stopped first.
    for (QTimer *t : {Timer1, ScanTimer, UpdateTimer, SetDisplayTimer})
        t->stop();
    // An unsaved change of the revolutions averaged is dropped.
    if (TAveraging *averaging = CurrentAveraging())
        averaging->ReadDB(Experiment->GetExperimentID());
}


// --- Showing and closing ---

void TFloCellSetupFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // From here the set-up runs at the first show only; a later show keeps the cell and node
    // chosen before.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

// Brings the window in line with the options and the rotor and settles on the first cell, channel
// A. The steps build on each other: the cell and channel counts come before the selection, the
// selection before the channel's settings, and the tree after both, since it is drawn from
// CurrentCell and ChannelCount.
void TFloCellSetupFrm::FormShow()
{
    StartBusy();
    StopWait();
    Simulationsettings1->menuAction()->setVisible(TestingMode());
    if (Options) {
        Fluorescence1->setEnabled(Options->HasFluorescence);
        Absorbance1->setEnabled(Options->HasAbsorbance);
        // Fluorescence wins where both systems are present; with neither, DetectorType keeps its
        // value.
        if (Options->HasFluorescence)
            DetectorType = TSystem::Fluorescence;
        else if (Options->HasAbsorbance)
            DetectorType = TSystem::Absorbance;
    }
    NumberOfCells = TheRotorData ? TheRotorData->GetNumberOfCells() : 0;
    ChannelCount.assign(static_cast<size_t>(std::max(0, NumberOfCells)), 0);
    // The three text lists grow together and are not shortened. With three entries held and five
    // cells in the rotor, only indexes 3 and 4 are added and loaded.
    while (VoltageText.size() < NumberOfCells) {
        VoltageText << QString();
        GainText << QString();
        RangeText << QString();
        LoadCellTexts(VoltageText.size() - 1);
    }
    // A cell without data keeps the count 0, and BuildTree() then shows its cell node with no
    // channels.
    for (int i = 0; i < NumberOfCells; ++i)
        if (CellData *cell = TheRotorData->GetCell(i))
            ChannelCount[static_cast<size_t>(i)] = cell->GetNumberOfChannels();
    CurrentCell = 0;
    CurrentCellData = NumberOfCells > 0 ? TheRotorData->GetCell(0) : nullptr;

    bSettingsChanged = false;
    // Ticked before SelectCellChannel(), which reads the box to decide between the whole-cell
    // radii and those of the channel.
    WholeCellCB->setChecked(true);
    SelectCellChannel(0, QStringLiteral("A"));
    // Loading for fluorescence also refreshes the gain texts of all cells, which
    // ApplyCellSettings() needs further down.
    LoadChannelSettings(TSystem::Fluorescence);
    if (DataAtPosition)
        DataAtPosition->SetChannel(CurrentCell, ChannelIndex, DetectorType, CurrentPositioner());
    ApplyCellSettings();

    ClearChart();
    // The flag marks a text as set by the program rather than typed by the operator.
    bSettingText = true;
    REd->setText(RadiusText(DataAtPosition->GetPosition()));
    bSettingText = false;

    BuildTree();
    ShowCurrentValue();
    RefreshCell();
    bSettingsChanged = false;

    bSettingText = true;
    DwellEd->setText(QString::number(Options ? Options->DwellOffset : 0.0));
    bSettingText = false;
    SetDisplayTimer->start();
    StopBusy();
}

void TFloCellSetupFrm::OKBtnClick()
{
    if (ScanRunning())
        StopScan();
    // While this is set, reject() leaves out its own question about unsaved settings, so that the
    // one below is the only one.
    FClosing = true;
    accept();
    repaint();
    // The question comes after the window has gone.
    AskSaveSettings();
    FClosing = false;
}

void TFloCellSetupFrm::FormClose()
{
    AskSaveSettings();
    hide();
}

void TFloCellSetupFrm::closeEvent(QCloseEvent *event)
{
    // FormClose() hides the window first. QDialog::closeEvent() then finds it hidden and accepts
    // the event without calling reject(), which would ask about unsaved settings a second time.
    FormClose();
    QDialog::closeEvent(event);
}

void TFloCellSetupFrm::hideEvent(QHideEvent *event)
{
    // Nothing reads the detector or polls the tool windows while hidden.
    for (QTimer *t : {Timer1, ScanTimer, SetDisplayTimer})
        t->stop();
    QDialog::hideEvent(event);
}

void TFloCellSetupFrm::reject()
{
    // The Escape key ends up here too, so unsaved settings are asked about on that way out as
    // well.
    if (!FClosing)
        AskSaveSettings();
    QDialog::reject();
}

// --- The tree ---

QString TFloCellSetupFrm::NodeKind(const QString &text)
{
    // The node texts double as keys: "Ce", "Ch", "Ga", "To" and "Se". A text changed in
    // BuildTree() must keep its first two letters, or TVChange() and ShowCurrentValue() no longer
    // recognise the node.
    return text.left(2);
}

// "Channel B" gives "B", and so does "Gain settings" beneath it, through its parent. The cell node
// has no parent and gives "A", as does a null node.
QString TFloCellSetupFrm::NodeLetter(QTreeWidgetItem *node)
{
    if (!node)
        return QStringLiteral("A");
    const QString kind = NodeKind(node->text(0));
    if (kind == QLatin1String("Ch"))
        return node->text(0).right(1);
    if (node->parent())
        return node->parent()->text(0).right(1);
    return QStringLiteral("A");
}

QTreeWidgetItem *TFloCellSetupFrm::SelectedNode() const
{
    return TV->currentItem();
}

void TFloCellSetupFrm::BuildTree()
{
    // Clearing the tree and choosing the root both change the current node; the flag marks these
    // changes as the program's own.
    bSettingText = true;
    TV->clear();
    QStyle *s = style();
    const QIcon cellIcon = s->standardIcon(QStyle::SP_DriveHDIcon);
    const QIcon channelIcon = s->standardIcon(QStyle::SP_DirIcon);
    const QIcon gainIcon = s->standardIcon(QStyle::SP_MediaVolume);
    const QIcon radiusIcon = s->standardIcon(QStyle::SP_ArrowDown);
    const QIcon sectorIcon = s->standardIcon(QStyle::SP_BrowserReload);
    auto *root = new QTreeWidgetItem(TV, {QStringLiteral("Cell ") + QString::number(CurrentCell + 1)});
    root->setIcon(0, cellIcon);
    // A cell index beyond the counted cells gives no channels rather than a read past the end.
    const int channels = CurrentCell < static_cast<int>(ChannelCount.size())
                             ? ChannelCount[static_cast<size_t>(CurrentCell)]
                             : 0;
    for (int k = 0; k < channels; ++k) {
        auto *channel = new QTreeWidgetItem(root, {QStringLiteral("Channel ") + Utility::CellIndexToLetter(k)});
        channel->setIcon(0, channelIcon);
        (new QTreeWidgetItem(channel, {QStringLiteral("Gain settings")}))->setIcon(0, gainIcon);
        (new QTreeWidgetItem(channel, {QStringLiteral("Top & bottom")}))->setIcon(0, radiusIcon);
        (new QTreeWidgetItem(channel, {QStringLiteral("Sector angles")}))->setIcon(0, sectorIcon);
    }
    TV->expandAll();
    TV->setCurrentItem(root);
    bSettingText = false;
    WholeCellCB->setChecked(true);
}

// Item texts repeat under each channel, so several nodes can match: with two channels "Gain
// settings" is found twice, and the first in tree order, channel A's, becomes the current one. If
// nothing matches, the current node stays, yet SelectedNodeText still takes the text and decides
// what ShowCurrentValue() shows.
void TFloCellSetupFrm::SelectNodeByText(const QString &text)
{
    bSettingText = true;
    QTreeWidgetItem *first = nullptr;
    for (QTreeWidgetItemIterator it(TV); *it; ++it) {
        const bool match = (*it)->text(0) == text;
        (*it)->setSelected(match);
        if (match && !first)
            first = *it;
    }
    if (first)
        TV->setCurrentItem(first);
    bSettingText = false;
    SelectedNodeText = text;
    ShowCurrentValue();
}

void TFloCellSetupFrm::ShowNodePanels(bool detector, bool includedAngle, bool live)
{
    DetectorGrp->setVisible(detector);
    IncludedAngleGrp->setVisible(includedAngle);
    AveragingGrp->setVisible(live);
    RadPanel->setVisible(live);
    Setdisplayangles1->setVisible(live);
}

// Carries out the choice of a tree node. Unsaved changes are settled first, while the old channel
// is still the current one; then the node's kind decides the channel letter and the panels; last,
// the channel's data are loaded and the chart is drawn from them. A null node, as when the tree is
// emptied, changes nothing.
void TFloCellSetupFrm::TVChange(QTreeWidgetItem *node)
{
    if (!node)
        return;
    AskSaveSettings();
    SelectedNodeText = node->text(0);
    const QString kind = NodeKind(SelectedNodeText);
    if (kind == QLatin1String("Ce")) {
        ChannelLetter = QStringLiteral("A");
        ClearChart();
        ShowRadialScanDisplay();
        WholeCellCB->setChecked(true);
        HideMarkerBars();
        ShowNodePanels(false, false, false);
        bCenterPending = false;
    } else if (kind == QLatin1String("Ch")) {
        ChannelLetter = NodeLetter(node);
        WholeCellCB->setChecked(false);
        ClearChart();
        ShowRadialScanDisplay();
        HideMarkerBars();
        ShowNodePanels(false, false, false);
        bCenterPending = true;
    } else if (kind == QLatin1String("Ga")) {
        ChannelLetter = NodeLetter(node);
        ClearChart();
        HideMarkerBars();
        GainBox->show();
        LoadGainControls();
        ShowNodePanels(true, false, true);
        bCenterPending = true;
    } else if (kind == QLatin1String("Se")) {
        ChannelLetter = NodeLetter(node);
        HideMarkerBars();
        Instructions->setText(QStringLiteral("Use slider to set range of data included in intensity determinations"));
        GainBox->hide();
        ShowNodePanels(false, true, true);
    } else if (kind == QLatin1String("To")) {
        // Unticked so that SelectCellChannel() below takes Top and Bottom from the channel instead
        // of the whole-cell range.
        WholeCellCB->setChecked(false);
        ChannelLetter = NodeLetter(node);
        ClearChart();
        Instructions->setText(QStringLiteral("Drag bars with mouse or double click on graph."));
        ShowNodePanels(false, false, false);
    }
    // The operator was already asked at the top. Clearing the flag drops any mark left by the
    // controls set since then, before SelectCellChannel() calls AskSaveSettings() again.
    bSettingsChanged = false;
    SelectCellChannel(CurrentCell, ChannelLetter);
    LoadChannelSettings(DetectorType);
    if (kind == QLatin1String("To"))
        UpdateChartAxes(); // the two radius bars
    ShowCurrentValue();
    RefreshCell();
    // The live tick starts last, when the channel, its angles and the axes have all been brought
    // up to date.
    if (bLiveDisplay)
        Timer1->start();
}

// Points the current cell and channel at the given pair and takes over their radii. CurrentCell
// itself is not changed here, so a caller moving to another cell has to set it too. "A" is channel
// index 0, and a letter that converts to a negative index also falls back to 0.
void TFloCellSetupFrm::SelectCellChannel(int cellIndex, const QString &letter)
{
    AskSaveSettings();
    ChannelIndex = std::max(0, Utility::CellLetterToIndex(letter));
    CurrentCellData = TheRotorData ? TheRotorData->GetCell(cellIndex) : nullptr;
    CurrentChannelData = CurrentCellData ? CurrentCellData->GetChannel(ChannelIndex) : nullptr;
    // Without channel data the whole-cell range of 5.6 to 7.3 cm applies, even when the box is not
    // ticked.
    if (WholeCellCB->isChecked() || !CurrentChannelData) {
        Top = WholeCellTop;
        Bottom = WholeCellBottom;
    } else {
        Top = CurrentChannelData->GetTop();
        Bottom = CurrentChannelData->GetBottom();
    }
    TopTxt->setText(QString::number(Top));
    BotTxt->setText(QString::number(Bottom));
    bSettingsChanged = false;
}

// Fills the angle, increment and position controls for the channel chosen by SelectCellChannel(),
// which therefore has to run first when the channel changes. Where there is no channel or no
// increment object, the values held before stay in force.
void TFloCellSetupFrm::LoadChannelSettings(int detectorType)
{
    AskSaveSettings();
    if (CurrentChannelData) {
        AcquisitionAngle = CurrentChannelData->GetAcquisitionAngle(detectorType);
        DataAngle = CurrentChannelData->GetDataAngle(detectorType);
    }
    DataWidth = 2 * DataAngle;
    {
        // The slider counts ten-thousandths of a degree: a DataAngle of 0.15 sets it to 1500,
        // while the label shows the full width, 0.3000. The blocker keeps this from passing as a
        // move by the operator, and the braces end it straight after.
        const QSignalBlocker block(HalfWidthBar);
        HalfWidthBar->setValue(static_cast<int>(std::trunc(DataAngle * 10000)));
    }
    HalfWidthTxt->setText(QString::number(DataWidth, 'f', 4));
    SpeedFactorValue = TheRotorData ? TheRotorData->GetSpeedFactor(detectorType) : 0.0;
    if (detectorType == TSystem::Fluorescence)
        for (int i = 0; i < NumberOfCells; ++i)
            LoadCellTexts(i);
    if (Experiment)
        if (RadialIncrements *inc = Experiment->GetRadialIncrement(detectorType))
            RadialIncrement = inc->GetIncrement();
    {
        const QSignalBlocker block(RadIncTB);
        RadIncTB->setValue(RadialIncrement);
    }
    RadIncTxt->setText(QString::number(RadialIncrement));

    if (Stepper *axis = CurrentPositioner()) {
        // A new range can push the scroll bar's value to one of its ends and so emit a change; the
        // flag marks that change as not made by the operator.
        bSettingPosition = true;
        const int a = Stepper::ToMicrosteps(axis->ToSteps(5.55));
        const int b = Stepper::ToMicrosteps(axis->ToSteps(axis->GetMaximum()));
        // The two converted ends can come in either order, and setRange() with a maximum below the
        // minimum would leave a single allowed value.
        PosTB->setRange(std::min(a, b), std::max(a, b));
        // An arrow step is one radial increment and a page step ten. The lower limit of 1 keeps
        // the arrows working if the conversion gives 0.
        PosTB->setSingleStep(std::max(1, Stepper::ToMicrosteps(RadialIncrement)));
        PosTB->setPageStep(std::max(1, Stepper::ToMicrosteps(10.0 * RadialIncrement)));
        bSettingPosition = false;
    }
    bSettingText = true;
    REd->setText(RadiusText(DataAtPosition ? DataAtPosition->GetPosition() : 0.0));
    bSettingText = false;
    bSettingsChanged = false;
}

void TFloCellSetupFrm::ShowCurrentValue()
{
    const QString kind = NodeKind(SelectedNodeText);
    if (kind == QLatin1String("Ce")) {
        // The fixed text repeats WholeCellTop and WholeCellBottom, so it has to be changed along
        // with them.
        CurValTxt->setText(QStringLiteral("Top: 5.6 Bottom: 7.3 cm."));
        ShowRadialScanDisplay();
    } else if (kind == QLatin1String("To") || kind == QLatin1String("Ch")) {
        // The channel's own radii go before Top and Bottom, which hold the whole-cell range while
        // WholeCellCB is ticked.
        const double top = CurrentChannelData ? CurrentChannelData->GetTop() : Top;
        const double bottom = CurrentChannelData ? CurrentChannelData->GetBottom() : Bottom;
        CurValTxt->setText(QStringLiteral("Top: ") + RadiusText(top) + QStringLiteral(" Bottom: ") +
                           RadiusText(bottom) + QStringLiteral(" cm."));
        ShowRadialScanDisplay();
    } else if (kind == QLatin1String("Ga")) {
        CurValTxt->clear();
        ShowIntensityDisplay();
    } else if (kind == QLatin1String("Se")) {
        // A start of 24.5 and a width of 0.3 read "Start: 24.5 Width: 0.3 degrees."
        CurValTxt->setText(QStringLiteral("Start: ") + AngleText(AcquisitionAngle) + QStringLiteral(" Width: ") +
                           AngleText(DataWidth) + QStringLiteral(" degrees."));
        ShowIntensityDisplay();
    }
}

// Brings the gain controls, scroll bar, radius, averaging and chart up to date with the current
// cell and channel. Callers select these first; nothing is selected here.
void TFloCellSetupFrm::RefreshCell()
{
    AskSaveSettings();
    LoadGainControls();
    if (Stepper *axis = CurrentPositioner())
        SetPosTB(axis->GetPosition());
    CurrentRadius = DataAtPosition ? DataAtPosition->GetPosition() : 0.0;
    RestoreCursor();
    if (const TAveraging *averaging = CurrentAveraging()) {
        // Blocked so that showing the stored number of revolutions does not run the slider's
        // change handler.
        const QSignalBlocker block(RotBar);
        RotBar->setValue(averaging->NumberOfRevolutions);
        RoTxt->setText(QString::number(averaging->NumberOfRevolutions));
    }
    ShowCurrentValue();
    bSettingsChanged = false;
    UpdateChartAxes();
}

// Serves both cell buttons and tells them apart by the sender's object name; any other sender,
// null included, steps down. The ends wrap round: with four cells, up from index 3 goes to 0 and
// down from 0 goes to 3.
void TFloCellSetupFrm::CellDownBtnClick(QObject *sender)
{
    // No tick should read the detector while the cell is being changed.
    Timer1->stop();
    // Asked before CurrentCell moves, so that the answer still concerns the cell being left.
    AskSaveSettings();
    if (NumberOfCells <= 0)
        return;
    if (sender && sender->objectName() == QLatin1String("CellUpBtn"))
        CurrentCell = CurrentCell + 1 >= NumberOfCells ? 0 : CurrentCell + 1;
    else
        CurrentCell = CurrentCell <= 0 ? NumberOfCells - 1 : CurrentCell - 1;
    CellNumTxt->setText(QString::number(CurrentCell + 1));
    CurrentCellData = TheRotorData->GetCell(CurrentCell);
    SelectCellChannel(CurrentCell, QStringLiteral("A"));
    LoadChannelSettings(DetectorType);
    BuildTree();
    // Sets SelectedNodeText to the new cell's node, so that RefreshCell() shows the whole-cell
    // values and not those of the item chosen for the previous cell.
    SelectNodeByText(QStringLiteral("Cell ") + QString::number(CurrentCell + 1));
    bSettingsChanged = false;
    RefreshCell();
}

// --- Detector type and dialogs of the Select menu ---

void TFloCellSetupFrm::Fluorescence1Click()
{
    // Choosing the item again while it is ticked, or calling this from code, still leaves it
    // ticked.
    Fluorescence1->setChecked(true);
    SelectDetectorType(TSystem::Fluorescence);
}

void TFloCellSetupFrm::Absorbance1Click()
{
    Absorbance1->setChecked(true);
    SelectDetectorType(TSystem::Absorbance);
}

void TFloCellSetupFrm::SelectDetectorType(int system)
{
    DetectorType = system;
    LoadChannelSettings(DetectorType);
    // This text stands under each channel, and the first one in the tree is taken.
    SelectNodeByText(QStringLiteral("Gain settings"));
    RefreshCell();
}

void TFloCellSetupFrm::Cellstoscan1Click()
{
    TSelectCells dialog(this);
    dialog.OpticalSystem = DetectorType;
    // The dialog counts cells from 1, CurrentCell from 0.
    dialog.CellNumber = CurrentCell + 1;
    dialog.setWindowTitle(DetectorType == TSystem::Absorbance
                              ? QStringLiteral("Absorbance: Select cells and set radial increment")
                              : QStringLiteral("Fluorescence: Select cells and set radial increment"));
    TPrompt::Current().Exec(&dialog);
}

void TFloCellSetupFrm::Setradialincrement1Click()
{
    {
        // The inner block destroys the dialog before the increment is read back.
        TRadIncExp dialog(this);
        dialog.DetectorType = DetectorType;
        dialog.setWindowTitle(TRadIncExp::CaptionFor(DetectorType));
        TPrompt::Current().Exec(&dialog);
    }
    // The dialog's result is not looked at: the increment is read from the experiment either way,
    // and LoadChannelSettings() then passes it to the slider and to the steps of the position bar.
    if (Experiment)
        if (RadialIncrements *inc = Experiment->GetRadialIncrement(DetectorType))
            RadialIncrement = inc->GetIncrement();
    LoadChannelSettings(DetectorType);
}

// --- View menu ---

void TFloCellSetupFrm::Detectorsettings1Click()
{
    const bool on = Detectorsettings1->isChecked();
    DetectorGrp->setVisible(on);
    GainBox->setVisible(on);
}

void TFloCellSetupFrm::Radialposition1Click()
{
    // The item ticks itself when chosen: it shows or hides the panel.
    RadPanel->setVisible(Radialposition1->isChecked());
}

// ShowNodePanels() shows and hides these panels without touching the menu, so the ticks are taken
// from the panels themselves.
void TFloCellSetupFrm::View1Click()
{
    Detectorsettings1->setChecked(DetectorGrp->isVisible());
    Radialposition1->setChecked(RadPanel->isVisible());
}


// --- Animations ---

void TFloCellSetupFrm::StartWait()
{
    WaitAnim->show();
}

void TFloCellSetupFrm::StopWait()
{
    WaitAnim->hide();
}

// Calls are not counted: a single StopBusy() hides the animation however often it was started.
void TFloCellSetupFrm::StartBusy()
{
    BusyAnim->show();
}

void TFloCellSetupFrm::StopBusy()
{
    BusyAnim->hide();
}
