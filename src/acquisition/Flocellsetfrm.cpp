// The cell set-up window: creation, layout, closing, the choice of cell,
// channel and detector type, and the geometry (radii, sector angles, centre
// shift, radial position and increment).
#include "acquisition/Flocellsetfrm.h"

#include "acquisition/Dataatposition.h"
#include "acquisition/DetOffsetFrm.h"
#include "acquisition/DisplaySettingsFrm.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/SpeedDepFrm.h"
#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/Numberedit.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/SystemNumbers.h"
#include "core/Utility.h"
#include "instrument/ADSetting.h"
#include "instrument/SpeedFactor.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "setup/Averaging.h"
#include "setup/Celldata.h"
#include "setup/Cellselect.h"
#include "setup/Channeldata.h"
#include "setup/Experiment.h"
#include "setup/Flowavelength.h"
#include "setup/RadIncExp.h"
#include "setup/RadialIncrements.h"
#include "setup/Rotordata.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

bool bServiceUnlocked = false;

namespace {

baStepper *Controller()
{
    return SteppingMotors ? SteppingMotors : baStepper::Instance;
}

int SystemInt(const char *name, int fallback)
{
    return Definitions ? Definitions->GetSystemInt(QString::fromLatin1(name)) : fallback;
}

// "#.###0" and "#.#000": four decimals.
QString RadiusText(double cm)
{
    return QString::number(cm, 'f', 4);
}

// "##0.##": up to two decimals.
QString AngleText(double degrees)
{
    QString t = QString::number(degrees, 'f', 2);
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
        t.chop(1);
    return t;
}

QSlider *NewSlider(QWidget *parent, const char *name, int min, int max, int value)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

QLabel *NewLabel(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}

QTimer *NewTimer(QObject *owner, const char *name, int interval)
{
    auto *t = new QTimer(owner);
    t->setObjectName(QLatin1String(name));
    t->setInterval(interval);
    return t;
}

} // namespace

// --- Creation ---

TFloCellSetupFrm::TFloCellSetupFrm(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FloCellSetupFrm"));
    setWindowTitle(QStringLiteral("Cell setup"));
    NumberEdit = new TNumberEdit(this);
    ChannelLetter = QStringLiteral("A");
    SelectedNodeText = QStringLiteral("Cell 1");
    DetectorType = SystemInt("Fluorescence", TSystem::Fluorescence);

    BuildControls();
    BuildMenus();
    BuildChart();

    NumberOfCells = TheRotorData ? TheRotorData->GetNumberOfCells() : 0;
    ChannelCount.assign(static_cast<size_t>(std::max(0, NumberOfCells)), 0);
    VoltageText = GainText = RangeText = QStringList(std::max(0, NumberOfCells), QString());
    for (int i = 0; i < NumberOfCells; ++i)
        LoadCellTexts(i);

    VOn->setChecked(true);
    DisplayStart = 24.0;
    DisplayWidth = 1.0;
    DataAngle = 0.15;
    DataWidth = 2 * DataAngle;
    CurrentRadius = 0;
    bSettingsChanged = false;
    if (OpticalSystems)
        OpticalSystems->PMTOnFor(DetectorType);

    DataAtPosition = new TDataAtPosition(this);
    DataAtPosition->SetStepper(CurrentPositioner());

    DisplaySettingsFrm = new TDisplaySettingsFrm(this);
    SpeedDepFrm = new TSpeedDepFrm(this);
    DetOffsetFrm = new TDetOffsetFrm(this);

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
    UpdateTimer->start();

    ConnectControls();
    EnableServiceItems();
    resize(1180, 760);
}

TFloCellSetupFrm::~TFloCellSetupFrm()
{
    for (QTimer *t : {Timer1, ScanTimer, UpdateTimer, SetDisplayTimer})
        t->stop();
    // An unsaved change of the revolutions averaged is dropped.
    if (Averaging && Experiment)
        Averaging->ReadDB(Experiment->GetExperimentID());
}

void TFloCellSetupFrm::BuildControls()
{
    // Left: cell, tree, current value.
    CellGrp = new QGroupBox(QStringLiteral("Cell"), this);
    CellGrp->setObjectName(QStringLiteral("CellGrp"));
    CellDownBtn = new QToolButton(CellGrp);
    CellDownBtn->setObjectName(QStringLiteral("CellDownBtn"));
    CellDownBtn->setArrowType(Qt::LeftArrow);
    CellUpBtn = new QToolButton(CellGrp);
    CellUpBtn->setObjectName(QStringLiteral("CellUpBtn"));
    CellUpBtn->setArrowType(Qt::RightArrow);
    CellNumTxt = NewLabel(CellGrp, "CellNumTxt", QStringLiteral("1"));
    CellNumTxt->setAlignment(Qt::AlignCenter);
    CellNumTxt->setMinimumWidth(30);
    auto *cellRow = new QHBoxLayout(CellGrp);
    cellRow->addWidget(CellDownBtn);
    cellRow->addWidget(CellNumTxt);
    cellRow->addWidget(CellUpBtn);

    TV = new QTreeWidget(this);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setHeaderHidden(true);
    TV->setMinimumWidth(200);
    TV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MoveToCenterCB = new QCheckBox(QStringLiteral("Move to channel center"), this);
    MoveToCenterCB->setObjectName(QStringLiteral("MoveToCenterCB"));
    MoveToCenterCB->setChecked(true);

    auto *valueGrp = new QGroupBox(QStringLiteral("Current value"), this);
    CurValTxt = NewLabel(valueGrp, "CurValTxt");
    CurValTxt->setWordWrap(true);
    Xpos = NewLabel(valueGrp, "Xpos");
    Ypos = NewLabel(valueGrp, "Ypos");
    auto *valueLayout = new QGridLayout(valueGrp);
    valueLayout->addWidget(CurValTxt, 0, 0, 1, 4);
    valueLayout->addWidget(new QLabel(QStringLiteral("X:"), valueGrp), 1, 0);
    valueLayout->addWidget(Xpos, 1, 1);
    valueLayout->addWidget(new QLabel(QStringLiteral("Y:"), valueGrp), 1, 2);
    valueLayout->addWidget(Ypos, 1, 3);

    WaitAnim = new QProgressBar(this);
    WaitAnim->setObjectName(QStringLiteral("WaitAnim"));
    WaitAnim->setRange(0, 0);
    WaitAnim->setTextVisible(false);
    WaitAnim->hide();
    BusyAnim = new QProgressBar(this);
    BusyAnim->setObjectName(QStringLiteral("BusyAnim"));
    BusyAnim->setRange(0, 0);
    BusyAnim->setTextVisible(false);
    BusyAnim->hide();

    auto *left = new QVBoxLayout;
    left->addWidget(CellGrp);
    left->addWidget(TV, 1);
    left->addWidget(MoveToCenterCB);
    left->addWidget(valueGrp);
    left->addWidget(WaitAnim);
    left->addWidget(BusyAnim);

    // Right: the groups the node kinds show.
    DetectorGrp = new QGroupBox(QStringLiteral("Detector settings"), this);
    DetectorGrp->setObjectName(QStringLiteral("DetectorGrp"));
    GainBox = new QGroupBox(QStringLiteral("Gain "), DetectorGrp);
    GainBox->setObjectName(QStringLiteral("GainBox"));
    VBar = NewSlider(GainBox, "VBar", 0, 4095, 2047);
    VBar->setTickInterval(100);
    VBar->setPageStep(100);
    VTxt = NewLabel(GainBox, "VTxt", QStringLiteral("0"));
    PGABox = new QComboBox(GainBox);
    PGABox->setObjectName(QStringLiteral("PGABox"));
    PGABox->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8")});
    auto *gainGrid = new QGridLayout(GainBox);
    gainGrid->addWidget(new QLabel(QStringLiteral("PMT Gain:"), GainBox), 0, 0);
    gainGrid->addWidget(VBar, 0, 1);
    gainGrid->addWidget(VTxt, 0, 2);
    gainGrid->addWidget(new QLabel(QStringLiteral("%"), GainBox), 0, 3);
    gainGrid->addWidget(new QLabel(QStringLiteral("PGA Gain:"), GainBox), 1, 0);
    gainGrid->addWidget(PGABox, 1, 1);
    gainGrid->addWidget(new QLabel(QStringLiteral("X"), GainBox), 1, 2);
    VTxt->setMinimumWidth(30);
    AllGainsSameBtn = new QPushButton(QStringLiteral("All cells use these gain settings"), DetectorGrp);
    AllGainsSameBtn->setObjectName(QStringLiteral("AllGainsSameBtn"));
    VOn = new QCheckBox(QStringLiteral("Detector on"), DetectorGrp);
    VOn->setObjectName(QStringLiteral("VOn"));
    SaveSettingsBtn = new QPushButton(QStringLiteral("Save curent settings"), DetectorGrp);
    SaveSettingsBtn->setObjectName(QStringLiteral("SaveSettingsBtn"));
    auto *detLayout = new QVBoxLayout(DetectorGrp);
    detLayout->addWidget(GainBox);
    detLayout->addWidget(VOn);
    detLayout->addWidget(AllGainsSameBtn);
    detLayout->addWidget(SaveSettingsBtn);

    IncludedAngleGrp = new QGroupBox(QStringLiteral("Included data angle"), this);
    IncludedAngleGrp->setObjectName(QStringLiteral("IncludedAngleGrp"));
    HalfWidthBar = NewSlider(IncludedAngleGrp, "HalfWidthBar", 1, 20000, 1500);
    HalfWidthTxt = NewLabel(IncludedAngleGrp, "HalfWidthTxt");
    DwellEd = new QLineEdit(IncludedAngleGrp);
    DwellEd->setObjectName(QStringLiteral("DwellEd"));
    auto *angleGrid = new QGridLayout(IncludedAngleGrp);
    angleGrid->addWidget(new QLabel(QStringLiteral("0.001"), IncludedAngleGrp), 0, 0);
    angleGrid->addWidget(HalfWidthBar, 0, 1);
    angleGrid->addWidget(new QLabel(QStringLiteral("4.000"), IncludedAngleGrp), 0, 2);
    angleGrid->addWidget(new QLabel(QStringLiteral("Width (degrees):"), IncludedAngleGrp), 1, 0);
    angleGrid->addWidget(HalfWidthTxt, 1, 1, 1, 2);
    angleGrid->addWidget(new QLabel(QStringLiteral("Shift center position"), IncludedAngleGrp), 2, 0);
    angleGrid->addWidget(DwellEd, 2, 1, 1, 2);

    AveragingGrp = new QGroupBox(QStringLiteral("Averaging"), this);
    AveragingGrp->setObjectName(QStringLiteral("AveragingGrp"));
    RotBar = NewSlider(AveragingGrp, "RotBar", 3, 10, 5);
    RoTxt = NewLabel(AveragingGrp, "RoTxt", QStringLiteral("5"));
    auto *avgGrid = new QGridLayout(AveragingGrp);
    avgGrid->addWidget(new QLabel(QStringLiteral("Number of revolutions used"), AveragingGrp), 0, 0, 1, 2);
    avgGrid->addWidget(RotBar, 1, 0);
    avgGrid->addWidget(RoTxt, 1, 1);

    RadPanel = new QGroupBox(QStringLiteral("Radial position"), this);
    RadPanel->setObjectName(QStringLiteral("RadPanel"));
    PosTB = new QScrollBar(Qt::Horizontal, RadPanel);
    PosTB->setObjectName(QStringLiteral("PosTB"));
    REd = new QLineEdit(RadPanel);
    REd->setObjectName(QStringLiteral("REd"));
    REd->setMaximumWidth(90);
    auto *radLayout = new QHBoxLayout(RadPanel);
    radLayout->addWidget(PosTB, 1);
    radLayout->addWidget(REd);
    radLayout->addWidget(new QLabel(QStringLiteral("cm"), RadPanel));

    auto *right = new QVBoxLayout;
    right->addWidget(DetectorGrp);
    right->addWidget(IncludedAngleGrp);
    right->addWidget(RadPanel);
    right->addWidget(AveragingGrp);
    right->addStretch();

    // Centre: the status line, the chart and the panel of the display shown.
    Instructions = NewLabel(this, "Instructions");
    Instructions->setAutoFillBackground(true);
    Instructions->setMinimumHeight(22);
    ChartView = new QChartView(this);
    ChartView->setObjectName(QStringLiteral("Chart1"));
    ChartView->setMinimumSize(560, 380);
    ChartView->setRubberBand(QChartView::RectangleRubberBand);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Undo zoom"));
    ChartEditBtn = new QToolButton(this);
    ChartEditBtn->setObjectName(QStringLiteral("ChartEditBtn"));
    ChartEditBtn->setText(QStringLiteral("Chart..."));
    ChartEditBtn->setToolTip(QStringLiteral("Edit chart characteristics..."));

    IntensityPanel = new QWidget(this);
    IntensityPanel->setObjectName(QStringLiteral("IntensityPanel"));
    AutoScaleCB = new QCheckBox(QStringLiteral("Autoscale"), IntensityPanel);
    AutoScaleCB->setObjectName(QStringLiteral("AutoScaleCB"));
    AutoScaleCB->setChecked(true);
    auto *typeGrp = new QGroupBox(QStringLiteral("Intensity display"), IntensityPanel);
    typeGrp->setObjectName(QStringLiteral("DisplayTypeGrp"));
    DisplayType = new QButtonGroup(this);
    DisplayType->setObjectName(QStringLiteral("DisplayType"));
    auto *overlay = new QRadioButton(QStringLiteral("Overlay "), typeGrp);
    auto *average = new QRadioButton(QStringLiteral("Average"), typeGrp);
    overlay->setChecked(true);
    DisplayType->addButton(overlay, 0);
    DisplayType->addButton(average, 1);
    auto *typeLayout = new QHBoxLayout(typeGrp);
    typeLayout->addWidget(overlay);
    typeLayout->addWidget(average);
    DisplaySettingsBtn = new QPushButton(QStringLiteral("Set display angles..."), IntensityPanel);
    DisplaySettingsBtn->setObjectName(QStringLiteral("DisplaySettingsBtn"));
    RpmTxt = NewLabel(IntensityPanel, "RpmTxt", QStringLiteral("0"));
    auto *intLayout = new QHBoxLayout(IntensityPanel);
    intLayout->setContentsMargins(0, 0, 0, 0);
    intLayout->addWidget(typeGrp);
    intLayout->addWidget(AutoScaleCB);
    intLayout->addWidget(DisplaySettingsBtn);
    intLayout->addStretch();
    intLayout->addWidget(new QLabel(QStringLiteral("Rotor speed:"), IntensityPanel));
    intLayout->addWidget(RpmTxt);
    intLayout->addWidget(new QLabel(QStringLiteral("rpm"), IntensityPanel));

    ScanPanel = new QGroupBox(QStringLiteral("Radial scan display"), this);
    ScanPanel->setObjectName(QStringLiteral("ScanPanel"));
    TopBar = NewSlider(ScanPanel, "TopBar", 5600, 7300, 5800);
    BotBar = NewSlider(ScanPanel, "BotBar", 5600, 7300, 7300);
    TopTxt = NewLabel(ScanPanel, "TopTxt");
    BotTxt = NewLabel(ScanPanel, "BotTxt");
    TopTxt->setMinimumWidth(50);
    BotTxt->setMinimumWidth(50);
    CopyTBBtn = new QPushButton(QStringLiteral("Set all cells the same..."), ScanPanel);
    CopyTBBtn->setObjectName(QStringLiteral("CopyTBBtn"));
    GetScanBtn = new QPushButton(QStringLiteral("Acquire radial scan"), ScanPanel);
    GetScanBtn->setObjectName(QStringLiteral("GetScanBtn"));
    ScanOptGrp = new QGroupBox(QStringLiteral("Scan options"), ScanPanel);
    ScanOptGrp->setObjectName(QStringLiteral("ScanOptGrp"));
    WholeCellCB = new QCheckBox(QStringLiteral("Scan entire cell"), ScanOptGrp);
    WholeCellCB->setObjectName(QStringLiteral("WholeCellCB"));
    OverlayCB = new QCheckBox(QStringLiteral("Overlay scans on graph"), ScanOptGrp);
    OverlayCB->setObjectName(QStringLiteral("OverlayCB"));
    ScanStepsBar = NewSlider(ScanOptGrp, "ScanStepsBar", 1, 100, 1);
    ScanStepsTxt = NewLabel(ScanOptGrp, "ScanStepsTxt", QStringLiteral("1"));
    RadIncTB = NewSlider(ScanOptGrp, "RadIncTB", 10, 100, 20);
    RadIncTB->setTickInterval(10);
    RadIncTB->setTickPosition(QSlider::TicksBelow);
    RadIncTxt = NewLabel(ScanOptGrp, "RadIncTxt", QStringLiteral("20"));
    auto *optGrid = new QGridLayout(ScanOptGrp);
    optGrid->addWidget(WholeCellCB, 0, 0, 1, 2);
    optGrid->addWidget(OverlayCB, 0, 2, 1, 2);
    optGrid->addWidget(new QLabel(QStringLiteral("Scans:"), ScanOptGrp), 1, 0);
    optGrid->addWidget(ScanStepsBar, 1, 1);
    optGrid->addWidget(ScanStepsTxt, 1, 2);
    optGrid->addWidget(new QLabel(QStringLiteral("Radial increment (um):"), ScanOptGrp), 2, 0);
    optGrid->addWidget(RadIncTB, 2, 1);
    optGrid->addWidget(RadIncTxt, 2, 2);
    auto *scanGrid = new QGridLayout(ScanPanel);
    scanGrid->addWidget(new QLabel(QStringLiteral("Top:"), ScanPanel), 0, 0);
    scanGrid->addWidget(TopBar, 0, 1);
    scanGrid->addWidget(TopTxt, 0, 2);
    scanGrid->addWidget(new QLabel(QStringLiteral("Bottom:"), ScanPanel), 1, 0);
    scanGrid->addWidget(BotBar, 1, 1);
    scanGrid->addWidget(BotTxt, 1, 2);
    scanGrid->addWidget(CopyTBBtn, 0, 3);
    scanGrid->addWidget(GetScanBtn, 1, 3);
    scanGrid->addWidget(ScanOptGrp, 2, 0, 1, 4);
    scanGrid->setColumnStretch(1, 1);

    auto *chartTools = new QHBoxLayout;
    chartTools->addWidget(Instructions, 1);
    chartTools->addWidget(SpeedButton1);
    chartTools->addWidget(ChartEditBtn);
    auto *centre = new QVBoxLayout;
    centre->addLayout(chartTools);
    centre->addWidget(ChartView, 1);
    centre->addWidget(IntensityPanel);
    centre->addWidget(ScanPanel);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(OKBtn);

    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(centre, 1);
    columns->addLayout(right);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(bottom);
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    DetectorGrp->hide();
    IncludedAngleGrp->hide();
    AveragingGrp->hide();
    RadPanel->hide();
    IntensityPanel->hide();
}

void TFloCellSetupFrm::BuildMenus()
{
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    layout()->setMenuBar(MainMenu);
    auto item = [this](QMenu *menu, const char *name, const QString &caption, void (TFloCellSetupFrm::*slot)()) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (slot)
            connect(a, &QAction::triggered, this, slot);
        return a;
    };
    auto menu = [this](const char *name, const QString &caption) {
        QMenu *m = MainMenu->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name));
        return m;
    };

    Select1 = menu("Select1", QStringLiteral("Select"));
    QMenu *type = Select1->addMenu(QStringLiteral("Detector type"));
    type->setObjectName(QStringLiteral("Detectortype1"));
    auto *types = new QActionGroup(this);
    Fluorescence1 = item(type, "Fluorescence1", QStringLiteral("Fluorescence"), &TFloCellSetupFrm::Fluorescence1Click);
    Absorbance1 = item(type, "Absorbance1", QStringLiteral("Absorbance"), &TFloCellSetupFrm::Absorbance1Click);
    for (QAction *a : {Fluorescence1, Absorbance1}) {
        a->setCheckable(true);
        types->addAction(a);
    }
    Fluorescence1->setChecked(true);
    item(Select1, "Cellstoscan1", QStringLiteral("Cells to scan..."), &TFloCellSetupFrm::Cellstoscan1Click);
    item(Select1, "Setradialincrement1", QStringLiteral("Set radial increment..."),
         &TFloCellSetupFrm::Setradialincrement1Click);

    View1 = menu("View1", QStringLiteral("&View"));
    Detectorsettings1 = item(View1, "Detectorsettings1", QStringLiteral("Detector gain settings"),
                             &TFloCellSetupFrm::Detectorsettings1Click);
    Detectorsettings1->setCheckable(true);
    Radialposition1 =
        item(View1, "Radialposition1", QStringLiteral("Radial position"), &TFloCellSetupFrm::Radialposition1Click);
    Radialposition1->setCheckable(true);
    connect(View1, &QMenu::aboutToShow, this, &TFloCellSetupFrm::View1Click);

    Graphsettings1 = menu("Graphsettings1", QStringLiteral("&Graph settings"));
    Setdisplayangles1 = item(Graphsettings1, "Setdisplayangles1", QStringLiteral("Set display angles..."),
                             &TFloCellSetupFrm::DisplaySettingsBtnClick);
    Setdisplayangles1->setVisible(false);
    item(Graphsettings1, "Undozoom1", QStringLiteral("&Undo zoom"), nullptr);
    item(Graphsettings1, "Print1", QStringLiteral("Graph tools..."), &TFloCellSetupFrm::Print1Click);

    Simulationsettings1 = menu("Simulationsettings1", QStringLiteral("&Simulation settings"));
    item(Simulationsettings1, "Startsimulation1", QStringLiteral("Start simulation"),
         &TFloCellSetupFrm::Startsimulation1Click);
    item(Simulationsettings1, "Stopsimulation1", QStringLiteral("Stop simulation"),
         &TFloCellSetupFrm::Stopsimulation1Click);
    item(Simulationsettings1, "Simulationsettings2", QStringLiteral("Simulation settings..."),
         &TFloCellSetupFrm::Simulationsettings2Click);

    Savesettings1 = menu("Savesettings1", QStringLiteral("S&ave settings"));
    item(Savesettings1, "Currentcell1", QStringLiteral("&Current cell"), &TFloCellSetupFrm::Currentcell1Click);
    item(Savesettings1, "Allcells1", QStringLiteral("&All cells"), &TFloCellSetupFrm::Allcells1Click);
    item(Savesettings1, "Savegainsasdefaults1", QStringLiteral("Save current gain as &defaults for method"),
         &TFloCellSetupFrm::Savegainsasdefaults1Click);

    Service1 = menu("Service1", QStringLiteral("Service"));
    ServiceItems = {
        item(Service1, "Speeddependence1", QStringLiteral("Speed dependence..."), &TFloCellSetupFrm::Speeddependence1Click),
        item(Service1, "Setdetectoroffset1", QStringLiteral("Set detector offset..."),
             &TFloCellSetupFrm::Setdetectoroffset1Click),
        item(Service1, "C1", QStringLiteral("Calculate Magnet Offset ..."), &TFloCellSetupFrm::C1Click),
        item(Service1, "Setsimulatordataoffset1", QStringLiteral("Set simulator parameters..."),
             &TFloCellSetupFrm::Setsimulatordataoffset1Click),
        item(Service1, "Monitorsignaljitter1", QStringLiteral("Monitor signal &jitter..."),
             &TFloCellSetupFrm::Monitorsignaljitter1Click)};
    connect(Service1, &QMenu::aboutToShow, this, &TFloCellSetupFrm::Service1Click);
}

void TFloCellSetupFrm::ConnectControls()
{
    connect(TV, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        if (!bSettingText)
            TVChange(node);
    });
    connect(CellUpBtn, &QToolButton::clicked, this, [this] { CellDownBtnClick(CellUpBtn); });
    connect(CellDownBtn, &QToolButton::clicked, this, [this] { CellDownBtnClick(CellDownBtn); });
    connect(WholeCellCB, &QCheckBox::clicked, this, &TFloCellSetupFrm::WholeCellCBClick);
    connect(PosTB, &QScrollBar::valueChanged, this, &TFloCellSetupFrm::PosTBChange);
    connect(PosTB, &QScrollBar::actionTriggered, this, &TFloCellSetupFrm::PosTBScroll);
    connect(PosTB, &QScrollBar::sliderReleased, this, [this] { PosTBScroll(QAbstractSlider::SliderNoAction); });
    connect(TopBar, &QSlider::valueChanged, this, &TFloCellSetupFrm::TopBarChange);
    connect(BotBar, &QSlider::valueChanged, this, &TFloCellSetupFrm::BotBarChange);
    connect(HalfWidthBar, &QSlider::valueChanged, this, &TFloCellSetupFrm::HalfWidthBarChange);
    connect(RadIncTB, &QSlider::valueChanged, this, &TFloCellSetupFrm::RadIncTBChange);
    connect(CopyTBBtn, &QPushButton::clicked, this, &TFloCellSetupFrm::CopyTBBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &TFloCellSetupFrm::OKBtnClick);
    connect(RotBar, &QSlider::valueChanged, this, &TFloCellSetupFrm::RotBarChange);
    connect(DisplaySettingsBtn, &QPushButton::clicked, this, &TFloCellSetupFrm::DisplaySettingsBtnClick);
    connect(GetScanBtn, &QPushButton::clicked, this, &TFloCellSetupFrm::GetScanBtnClick);
    connect(ScanStepsBar, &QSlider::valueChanged, this, &TFloCellSetupFrm::ScanStepsBarChange);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFloCellSetupFrm::SpeedButton1Click);
    connect(ChartEditBtn, &QToolButton::clicked, this, &TFloCellSetupFrm::Print1Click);
    connect(MoveToCenterCB, &QCheckBox::clicked, this, &TFloCellSetupFrm::MoveToCenterCBClick);
    connect(VBar, &QSlider::valueChanged, this, &TFloCellSetupFrm::VBarChange);
    connect(PGABox, &QComboBox::currentIndexChanged, this, &TFloCellSetupFrm::PGABoxChange);
    connect(VOn, &QCheckBox::clicked, this, &TFloCellSetupFrm::VOnClick);
    connect(AllGainsSameBtn, &QPushButton::clicked, this, &TFloCellSetupFrm::AllGainsSameBtnClick);
    connect(SaveSettingsBtn, &QPushButton::clicked, this, &TFloCellSetupFrm::SaveSettingsBtnClick);
    for (QLineEdit *edit : {REd, DwellEd})
        edit->installEventFilter(this);
    ChartView->viewport()->installEventFilter(this);
}

bool TFloCellSetupFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == REd || watched == DwellEd) {
        const bool r = watched == REd;
        switch (event->type()) {
        case QEvent::FocusIn:
            r ? REdEnter() : DwellEdEnter();
            break;
        case QEvent::FocusOut:
            r ? REdExit() : DwellEdExit();
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Enter applies the field and moves on.
            if (!bSettingText && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                r ? REdExit() : DwellEdExit();
                focusNextChild();
                return true;
            }
            break;
        }
        default:
            break;
        }
    } else if (watched == ChartView->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            auto *m = static_cast<QMouseEvent *>(event);
            Chart1MouseMove(m->position(), m->buttons() & Qt::LeftButton);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            Chart1MouseUp();
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            Print1Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- Showing and closing ---

void TFloCellSetupFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TFloCellSetupFrm::FormShow()
{
    StartBusy();
    StopWait();
    Simulationsettings1->menuAction()->setVisible(TestingMode());
    if (Options) {
        Fluorescence1->setEnabled(Options->HasFluorescence);
        Absorbance1->setEnabled(Options->HasAbsorbance);
        if (Options->HasFluorescence)
            DetectorType = TSystem::Fluorescence;
        else if (Options->HasAbsorbance)
            DetectorType = TSystem::Absorbance;
    }
    NumberOfCells = TheRotorData ? TheRotorData->GetNumberOfCells() : 0;
    ChannelCount.assign(static_cast<size_t>(std::max(0, NumberOfCells)), 0);
    while (VoltageText.size() < NumberOfCells) {
        VoltageText << QString();
        GainText << QString();
        RangeText << QString();
        LoadCellTexts(VoltageText.size() - 1);
    }
    for (int i = 0; i < NumberOfCells; ++i)
        if (CellData *cell = TheRotorData->GetCell(i))
            ChannelCount[static_cast<size_t>(i)] = cell->GetNumberOfChannels();
    CurrentCell = 0;
    CurrentCellData = NumberOfCells > 0 ? TheRotorData->GetCell(0) : nullptr;

    bSettingsChanged = false;
    WholeCellCB->setChecked(true);
    SelectCellChannel(0, QStringLiteral("A"));
    LoadChannelSettings(TSystem::Fluorescence);
    if (DataAtPosition)
        DataAtPosition->SetChannel(CurrentCell, ChannelIndex, DetectorType, CurrentPositioner());
    ApplyCellSettings();

    ClearChart();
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
    if (!FClosing)
        AskSaveSettings();
    QDialog::reject();
}

// --- The tree ---

QString TFloCellSetupFrm::NodeKind(const QString &text)
{
    return text.left(2);
}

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
        WholeCellCB->setChecked(false);
        ChannelLetter = NodeLetter(node);
        ClearChart();
        Instructions->setText(QStringLiteral("Drag bars with mouse or double click on graph."));
        ShowNodePanels(false, false, false);
    }
    bSettingsChanged = false;
    SelectCellChannel(CurrentCell, ChannelLetter);
    LoadChannelSettings(DetectorType);
    if (kind == QLatin1String("To"))
        UpdateChartAxes(); // the two radius bars
    ShowCurrentValue();
    RefreshCell();
    if (bLiveDisplay)
        Timer1->start();
}

void TFloCellSetupFrm::SelectCellChannel(int cellIndex, const QString &letter)
{
    AskSaveSettings();
    ChannelIndex = std::max(0, Utility::CellLetterToIndex(letter));
    CurrentCellData = TheRotorData ? TheRotorData->GetCell(cellIndex) : nullptr;
    CurrentChannelData = CurrentCellData ? CurrentCellData->GetChannel(ChannelIndex) : nullptr;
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

void TFloCellSetupFrm::LoadChannelSettings(int detectorType)
{
    AskSaveSettings();
    if (CurrentChannelData) {
        AcquisitionAngle = CurrentChannelData->GetAcquisitionAngle(detectorType);
        DataAngle = CurrentChannelData->GetDataAngle(detectorType);
    }
    DataWidth = 2 * DataAngle;
    {
        const QSignalBlocker block(HalfWidthBar);
        HalfWidthBar->setValue(static_cast<int>(std::trunc(DataAngle * 10000)));
    }
    HalfWidthTxt->setText(QString::number(DataWidth, 'f', 4));
    SpeedFactorValue = SpeedFactor ? SpeedFactor->GetSpeedFactor(detectorType) : 0.0;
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
        bSettingPosition = true;
        const int a = Stepper::ToMicrosteps(axis->ToSteps(5.55));
        const int b = Stepper::ToMicrosteps(axis->ToSteps(axis->GetMaximum()));
        PosTB->setRange(std::min(a, b), std::max(a, b));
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
        CurValTxt->setText(QStringLiteral("Top: 5.6 Bottom: 7.3 cm."));
        ShowRadialScanDisplay();
    } else if (kind == QLatin1String("To") || kind == QLatin1String("Ch")) {
        const double top = CurrentChannelData ? CurrentChannelData->GetTop() : Top;
        const double bottom = CurrentChannelData ? CurrentChannelData->GetBottom() : Bottom;
        CurValTxt->setText(QStringLiteral("Top: ") + RadiusText(top) + QStringLiteral(" Bottom: ") +
                           RadiusText(bottom) + QStringLiteral(" cm."));
        ShowRadialScanDisplay();
    } else if (kind == QLatin1String("Ga")) {
        CurValTxt->clear();
        ShowIntensityDisplay();
    } else if (kind == QLatin1String("Se")) {
        CurValTxt->setText(QStringLiteral("Start: ") + AngleText(AcquisitionAngle) + QStringLiteral(" Width: ") +
                           AngleText(DataWidth) + QStringLiteral(" degrees."));
        ShowIntensityDisplay();
    }
}

void TFloCellSetupFrm::RefreshCell()
{
    AskSaveSettings();
    LoadGainControls();
    if (Stepper *axis = CurrentPositioner())
        SetPosTB(axis->GetPosition());
    CurrentRadius = DataAtPosition ? DataAtPosition->GetPosition() : 0.0;
    RestoreCursor();
    if (Averaging) {
        const QSignalBlocker block(RotBar);
        RotBar->setValue(Averaging->NumberOfRevolutions);
        RoTxt->setText(QString::number(Averaging->NumberOfRevolutions));
    }
    ShowCurrentValue();
    bSettingsChanged = false;
    UpdateChartAxes();
}

void TFloCellSetupFrm::CellDownBtnClick(QObject *sender)
{
    Timer1->stop();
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
    SelectNodeByText(QStringLiteral("Cell ") + QString::number(CurrentCell + 1));
    bSettingsChanged = false;
    RefreshCell();
}

// --- Detector type and dialogs of the Select menu ---

void TFloCellSetupFrm::Fluorescence1Click()
{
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
    SelectNodeByText(QStringLiteral("Gain settings"));
    RefreshCell();
}

void TFloCellSetupFrm::Cellstoscan1Click()
{
    TSelectCells dialog(this);
    dialog.OpticalSystem = DetectorType;
    dialog.CellNumber = CurrentCell + 1;
    dialog.setWindowTitle(DetectorType == TSystem::Absorbance
                              ? QStringLiteral("Absorbance: Select cells and set radial increment")
                              : QStringLiteral("Fluorescence: Select cells and set radial increment"));
    TPrompt::Current().Exec(&dialog);
}

void TFloCellSetupFrm::Setradialincrement1Click()
{
    {
        TRadIncExp dialog(this);
        dialog.DetectorType = DetectorType;
        dialog.setWindowTitle(TRadIncExp::CaptionFor(DetectorType));
        TPrompt::Current().Exec(&dialog);
    }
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

void TFloCellSetupFrm::View1Click()
{
    Detectorsettings1->setChecked(DetectorGrp->isVisible());
    Radialposition1->setChecked(RadPanel->isVisible());
}

// --- Radial position ---

Stepper *TFloCellSetupFrm::CurrentPositioner() const
{
    baStepper *controller = Controller();
    if (!controller)
        return nullptr;
    if (DetectorType == TSystem::Fluorescence)
        return controller->FindUnit(SystemInt("FloPositioner", 0));
    if (DetectorType == TSystem::Absorbance || DetectorType == 7)
        return controller->FindUnit(SystemInt("AbsPositioner", 2));
    return nullptr;
}

void TFloCellSetupFrm::SetPosTB(double micrometres)
{
    bSettingPosition = true;
    PosTB->setValue(Stepper::ToMicrosteps(micrometres));
    bSettingPosition = false;
}

void TFloCellSetupFrm::RestoreCursor()
{
    if (!DataAtPosition || !DataAtPosition->bCarriageReturn)
        unsetCursor();
}

bool TFloCellSetupFrm::ScanRunning() const
{
    return DataAtPosition && ScanTimer->isActive();
}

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
    FSteppedTo.reset();
    if (!stepped)
        SetDisplayTimer->stop();
    const double radius = axis->ToUnits(static_cast<int>(std::trunc(position * 6.35 * 0.015625)));
    bSettingText = true;
    REd->setText(RadiusText(radius));
    bSettingText = false;
}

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

void TFloCellSetupFrm::PosTBScroll(int action)
{
    FSteppedTo.reset();
    if (ScanRunning() || bSettingPosition || action == QAbstractSlider::SliderMove)
        return;
    Stepper *axis = CurrentPositioner();
    if (!axis)
        return;
    const int position = PosTB->sliderPosition();
    PosTBChange(position);
    const double radius = axis->ToUnits(static_cast<int>(std::trunc(position * 6.35 * 0.015625)));
    CommandRadius(radius);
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
    if (NumberEdit->Edit != REd)
        REdEnter();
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
    if (BotBar->value() <= position) {
        TopBar->setValue(BotBar->value() - 1);
        return;
    }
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
    const double half = position * 0.0001;
    double centre = AcquisitionAngle + DataAngle;
    if (CurrentChannelData)
        centre = CurrentChannelData->GetAcquisitionAngle(DetectorType) + CurrentChannelData->GetDataAngle(DetectorType);
    DataAngle = half;
    DataWidth = 2 * half;
    AcquisitionAngle = centre - half;
    HalfWidthTxt->setText(QString::number(DataWidth, 'f', 4));
    bSettingsChanged = true;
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
            bool ok = !t->Eof() && t->Edit();
            ok = ok && t->FieldByName(DBField::Options::DwellOffset).SetAsFloat(value);
            if (!(ok && t->Post())) {
                t->Cancel();
                AddError(QStringLiteral("FloCellSetFrm, DwellEdExit, could not store the dwell offset"));
            }
        }
        t->Close();
    }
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
    if (DataAtPosition)
        DataAtPosition->SetRange(Bottom, Top, RadialIncrement);
}

// --- Copying radii ---

void TFloCellSetupFrm::CopyTBBtnClick()
{
    AskSaveSettings();
    if (!TheRotorData || !CurrentCellData)
        return;
    StartWait();
    const int type = CurrentCellData->GetCellTypeID();
    for (int i = 0; i < TheRotorData->GetNumberOfCells(); ++i) {
        CellData *cell = TheRotorData->GetCell(i);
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
        CurrentChannelData->SetDataAngle(DetectorType, DataAngle);
    }
    const int experiment = Experiment ? Experiment->GetExperimentID() : 0;
    if (Averaging)
        Averaging->WriteDB(experiment);
    if (Experiment)
        if (RadialIncrements *inc = Experiment->GetRadialIncrement(DetectorType))
            inc->SetIncrement(RadialIncrement);
    if (SpeedFactor) {
        SpeedFactor->WriteDB(DetectorType, SpeedFactorValue);
        SpeedFactor->ReadDB(); // the next run's acquisition angles use it
    }
    if (Experiment)
        Experiment->UpdateRecord(experiment);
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

void TFloCellSetupFrm::StartBusy()
{
    BusyAnim->show();
}

void TFloCellSetupFrm::StopBusy()
{
    BusyAnim->hide();
}
