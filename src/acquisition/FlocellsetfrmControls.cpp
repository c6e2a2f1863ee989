// The cell set-up window's controls: the tree, the detector, radius, angle
// and gain panels, the chart, the menus, and the fields' keys.
#include "acquisition/Flocellsetfrm.h"

#include "core/Numberedit.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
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
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

namespace {

// Makes a horizontal slider under the given parent, with its range and start value. The callers
// connect nothing here, so the start value runs no handler, and any label beside the slider needs
// its own matching start text.
QSlider *NewSlider(QWidget *parent, const char *name, int min, int max, int value)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    // The range has to come before the value, because setValue clips to the range in force. A new
    // QSlider ends at 99, so VBar's start value of 2047 would be stored as 99 if the two lines
    // changed places.
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

// Makes a label under the given parent. A null name leaves it without an object name, and a
// missing text leaves it empty until some later code fills it.
QLabel *NewLabel(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

// Creates the widgets, gives them their start values and arranges them in three columns: left,
// centre and right, with OK beneath. Nothing is connected here. ConnectControls uses the pointers
// set here and BuildMenus needs the layout made near the end, so this has to run before both. Each
// widget has a Qt parent that deletes it, so the members are plain pointers that own nothing.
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
    // Keeps a double click or F2 from opening an editor on a node's caption, whatever flags the
    // tree items carry.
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
    // A range of 0 to 0 puts QProgressBar in its busy state: the bar moves by itself and shows no
    // fraction done, so no code has to feed it values. BusyAnim is set up the same way, and both
    // start hidden.
    WaitAnim->setRange(0, 0);
    WaitAnim->setTextVisible(false);
    WaitAnim->hide();
    BusyAnim = new QProgressBar(this);
    BusyAnim->setObjectName(QStringLiteral("BusyAnim"));
    BusyAnim->setRange(0, 0);
    BusyAnim->setTextVisible(false);
    BusyAnim->hide();

    // The column layouts are created without a parent. They are taken over when they are added to
    // the columns layout further down, so a column left out there would never be arranged or
    // freed.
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
    // The bar works in raw counts from 0 to 4095, and 4095 is the full scale that PercentText
    // divides by. The start value of 2047 would read as 50 percent. VTxt is not worked out from it
    // here and shows "0" until LoadGainControls or VBarChange writes it.
    VBar = NewSlider(GainBox, "VBar", 0, 4095, 2047);
    VBar->setTickInterval(100);
    // Page Up, Page Down or a click beside the handle moves 100 counts, which is about 2.4 percent
    // of full scale.
    VBar->setPageStep(100);
    VTxt = NewLabel(GainBox, "VTxt", QStringLiteral("0"));
    PGABox = new QComboBox(GainBox);
    PGABox->setObjectName(QStringLiteral("PGABox"));
    // The captions are also the data. LoadGainControls looks up the cell's gain by this exact
    // text, and PGABoxChange stores the text, which is later read with toInt. Each entry must
    // therefore stay a bare whole number; "4 X" would be read as 0. The "X" is a separate label
    // for that reason.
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
    // The captions at both ends of the bar are fixed text and are not read from its range, so a
    // change to the range in HalfWidthBar does not reach them.
    angleGrid->addWidget(new QLabel(QStringLiteral("0.001"), IncludedAngleGrp), 0, 0);
    angleGrid->addWidget(HalfWidthBar, 0, 1);
    angleGrid->addWidget(new QLabel(QStringLiteral("4.000"), IncludedAngleGrp), 0, 2);
    angleGrid->addWidget(new QLabel(QStringLiteral("Width (degrees):"), IncludedAngleGrp), 1, 0);
    angleGrid->addWidget(HalfWidthTxt, 1, 1, 1, 2);
    angleGrid->addWidget(new QLabel(QStringLiteral("Shift center position"), IncludedAngleGrp), 2, 0);
    angleGrid->addWidget(DwellEd, 2, 1, 1, 2);

    AveragingGrp = new QGroupBox(QStringLiteral("Averaging"), this);
    AveragingGrp->setObjectName(QStringLiteral("AveragingGrp"));
    // The range keeps the number of revolutions between 3 and 10. RoTxt is given the same start
    // value of 5 by hand, because RotBarChange is not connected yet; change both together.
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
    // The stretch of 1 gives the spare width to the scroll bar, while the field beside it is held
    // to at most 90 pixels.
    radLayout->addWidget(PosTB, 1);
    radLayout->addWidget(REd);
    radLayout->addWidget(new QLabel(QStringLiteral("cm"), RadPanel));

    auto *right = new QVBoxLayout;
    right->addWidget(DetectorGrp);
    right->addWidget(IncludedAngleGrp);
    right->addWidget(RadPanel);
    right->addWidget(AveragingGrp);
    // Takes up the height left over when some of the groups are hidden, so the ones that show stay
    // together at the top.
    right->addStretch();

    // Centre: the status line, the chart and the panel of the display shown.
    Instructions = NewLabel(this, "Instructions");
    // A QLabel normally lets its parent show through. With this set it paints its own background
    // from its palette, so a palette colour given to the status line becomes visible.
    Instructions->setAutoFillBackground(true);
    Instructions->setMinimumHeight(22);
    ChartView = new QChartView(this);
    ChartView->setObjectName(QStringLiteral("Chart1"));
    ChartView->setMinimumSize(560, 380);
    // Dragging a rectangle zooms the chart. The chart view does this itself from mouse events,
    // which is why eventFilter looks at moves and releases but lets them go on to the view.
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
    // The group is not a widget and takes no part in the layout. It ties the two radio buttons
    // together and gives them the numbers 0 for overlay and 1 for average, so the choice can be
    // read with checkedId. Code that uses those numbers depends on the ids passed to addButton.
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
    // Both bars have the same range, so their positions can be compared directly. The top starts
    // at 5800 and the bottom at the far end, 7300, which leaves 1500 steps between them. Nothing
    // in the bars themselves stops the top from being moved past the bottom; such a rule has to
    // come from their change handlers.
    TopBar = NewSlider(ScanPanel, "TopBar", 5600, 7300, 5800);
    BotBar = NewSlider(ScanPanel, "BotBar", 5600, 7300, 7300);
    TopTxt = NewLabel(ScanPanel, "TopTxt");
    BotTxt = NewLabel(ScanPanel, "BotTxt");
    // Holds the column of values at least 50 pixels wide, so the bars beside it keep their length
    // when short texts are replaced by longer ones.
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
    // The lower end of 1 means that a scan count of zero cannot be chosen. The label's "1" repeats
    // the start value by hand, as with RotBar.
    ScanStepsBar = NewSlider(ScanOptGrp, "ScanStepsBar", 1, 100, 1);
    ScanStepsTxt = NewLabel(ScanOptGrp, "ScanStepsTxt", QStringLiteral("1"));
    // The position is the increment in micrometres as captioned: 10 to 100, starting at 20. The
    // marks are 10 apart, but the bar does not snap to them, so a value such as 37 can be set.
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
    // Only the column with the two bars grows when the window is widened. The labels, values and
    // buttons keep their natural width.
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
    // Only the centre column has a stretch factor, so the chart gets the extra width when the
    // dialog is enlarged.
    columns->addLayout(centre, 1);
    columns->addLayout(right);
    // Passing the dialog as parent installs this as its top layout. BuildMenus reaches it through
    // layout(), which returns null until this line has run.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(bottom);
    // In a QDialog push buttons are auto-default, so Enter could press one of them, such as OK,
    // while the user is typing in a field. The search goes through all levels of children, so it
    // also covers buttons inside the groups. It has to stay after the last button is made, since
    // one created later would not be found.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    // These groups start hidden and are shown as the selected tree node calls for them. ScanPanel
    // is not in the list, so this method leaves it visible.
    DetectorGrp->hide();
    IncludedAngleGrp->hide();
    AveragingGrp->hide();
    RadPanel->hide();
    IntensityPanel->hide();
}

// Builds the menu bar from two local helpers, one for a menu and one for an entry with its slot.
// Actions that other methods tick, show or enable are kept in members; the rest are reached only
// through their menu or by object name.
void TFloCellSetupFrm::BuildMenus()
{
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // A dialog has no place of its own for a menu bar, as a main window does. Handing the bar to
    // the layout reserves room for it above the contents. The layout must exist by now, so
    // BuildControls has to come first.
    layout()->setMenuBar(MainMenu);
    // Adds one entry and returns it, so the caller can keep it or change it. The slot takes no
    // argument, and Qt drops the checked flag that triggered carries. A null slot gives an entry
    // with no connection made here.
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
        // The menu and the action that opens it share one name, so a lookup by name has to give
        // the type as well, QMenu or QAction, to get the one it wants.
        m->menuAction()->setObjectName(QLatin1String(name));
        return m;
    };

    Select1 = menu("Select1", QStringLiteral("Select"));
    QMenu *type = Select1->addMenu(QStringLiteral("Detector type"));
    type->setObjectName(QStringLiteral("Detectortype1"));
    // An action group is exclusive by default: ticking one detector type unticks the other, and
    // the ticked one cannot be cleared by a click. Choosing the ticked entry again still sends
    // triggered, so its slot can run with no change of type.
    auto *types = new QActionGroup(this);
    Fluorescence1 = item(type, "Fluorescence1", QStringLiteral("Fluorescence"), &TFloCellSetupFrm::Fluorescence1Click);
    Absorbance1 = item(type, "Absorbance1", QStringLiteral("Absorbance"), &TFloCellSetupFrm::Absorbance1Click);
    for (QAction *a : {Fluorescence1, Absorbance1}) {
        a->setCheckable(true);
        types->addAction(a);
    }
    // setChecked sends toggled but not triggered, so this sets the tick without running
    // Fluorescence1Click.
    Fluorescence1->setChecked(true);
    item(Select1, "Cellstoscan1", QStringLiteral("Cells to scan..."), &TFloCellSetupFrm::Cellstoscan1Click);
    item(Select1, "Setradialincrement1", QStringLiteral("Set radial increment..."),
         &TFloCellSetupFrm::Setradialincrement1Click);

    View1 = menu("View1", QStringLiteral("&View"));
    Detectorsettings1 = item(View1, "Detectorsettings1", QStringLiteral("Detector gain settings"),
                             &TFloCellSetupFrm::Detectorsettings1Click);
    // Qt flips the tick of a checkable action before it sends triggered, so the slot already sees
    // the new state.
    Detectorsettings1->setCheckable(true);
    Radialposition1 =
        item(View1, "Radialposition1", QStringLiteral("Radial position"), &TFloCellSetupFrm::Radialposition1Click);
    Radialposition1->setCheckable(true);
    // aboutToShow comes before the menu is drawn, so whatever View1Click sets on the entries is
    // seen in the same opening.
    connect(View1, &QMenu::aboutToShow, this, &TFloCellSetupFrm::View1Click);

    Graphsettings1 = menu("Graphsettings1", QStringLiteral("&Graph settings"));
    Setdisplayangles1 = item(Graphsettings1, "Setdisplayangles1", QStringLiteral("Set display angles..."),
                             &TFloCellSetupFrm::DisplaySettingsBtnClick);
    // Starts hidden, like IntensityPanel, whose button runs the same slot.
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
    // The entries are kept as a list so that EnableServiceItems can switch them together. An entry
    // added to the menu but not to this list would not follow bServiceUnlocked. The braces
    // evaluate from left to right, so the order here is also the order in the menu.
    ServiceItems = {
        item(Service1, "Speeddependence1", QStringLiteral("Speed dependence..."), &TFloCellSetupFrm::Speeddependence1Click),
        item(Service1, "Setdetectoroffset1", QStringLiteral("Set detector offset..."),
             &TFloCellSetupFrm::Setdetectoroffset1Click),
        item(Service1, "C1", QStringLiteral("Calculate Magnet Offset ..."), &TFloCellSetupFrm::C1Click),
        item(Service1, "Setsimulatordataoffset1", QStringLiteral("Set simulator parameters..."),
             &TFloCellSetupFrm::Setsimulatordataoffset1Click),
        item(Service1, "Monitorsignaljitter1", QStringLiteral("Monitor signal &jitter..."),
             &TFloCellSetupFrm::Monitorsignaljitter1Click)};
    // The code is asked for before the menu is drawn, so after a correct one the entries are
    // already enabled when they appear.
    connect(Service1, &QMenu::aboutToShow, this, &TFloCellSetupFrm::Service1Click);
}

// Joins the widgets to their handlers and must run after BuildControls, since it uses the widgets
// at once. The choice of signal matters: clicked comes only from a click, while valueChanged and
// currentIndexChanged also come when code sets a value. Code that moves a slider or box without
// meaning a user's change has to block its signals, as LoadGainControls does.
void TFloCellSetupFrm::ConnectControls()
{
    // Selection changes made while bSettingText is set are ignored, so code can change the tree
    // without setting off TVChange. The node can be null, for example when the tree is cleared.
    connect(TV, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        if (!bSettingText)
            TVChange(node);
    });
    // Both arrows share one handler, which tells the direction from the button it is given.
    connect(CellUpBtn, &QToolButton::clicked, this, [this] { CellDownBtnClick(CellUpBtn); });
    connect(CellDownBtn, &QToolButton::clicked, this, [this] { CellDownBtnClick(CellDownBtn); });
    connect(WholeCellCB, &QCheckBox::clicked, this, &TFloCellSetupFrm::WholeCellCBClick);
    connect(PosTB, &QScrollBar::valueChanged, this, &TFloCellSetupFrm::PosTBChange);
    // actionTriggered comes for the user's own steps and drags, not for setValue. It is sent
    // before the new value is stored: at that moment sliderPosition is new and value() is still
    // the old one.
    connect(PosTB, &QScrollBar::actionTriggered, this, &TFloCellSetupFrm::PosTBScroll);
    // Letting go of the handle triggers no action of its own. SliderNoAction is passed instead, so
    // PosTBScroll can tell the end of a drag from a step.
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
    // The line edits have no signal for gaining focus, so their enter and exit handlers are driven
    // from eventFilter.
    for (QLineEdit *edit : {REd, DwellEd})
        edit->installEventFilter(this);
    // A chart view is a scroll area, and its mouse events go to the viewport. A filter on the view
    // itself would not see them.
    ChartView->viewport()->installEventFilter(this);
}

// Sees the events of the two fields and the chart before those widgets do. Returning true swallows
// an event. Here that happens only for Enter in a field and for a double click on the chart; the
// rest go on to the base class, so the widgets keep their normal behaviour.
bool TFloCellSetupFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == REd || watched == DwellEd) {
        const bool r = watched == REd;
        switch (event->type()) {
        case QEvent::FocusIn:
            r ? REdEnter() : DwellEdEnter();
            break;
        case QEvent::FocusOut:
            // Focus is also lost when a menu opens or another window is activated, so the exit
            // handler can run when the user has not left the field or changed its text.
            r ? REdExit() : DwellEdExit();
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Enter applies the field and moves on.
            if (!bSettingText && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                // The field is applied here, and moving the focus then sends FocusOut, which runs
                // the same exit handler again. Enter in REd can thus call REdExit twice in a row,
                // so a second call on the same text must do no harm.
                r ? REdExit() : DwellEdExit();
                focusNextChild();
                // Stops Enter here, so neither the field nor the dialog acts on it. While
                // bSettingText is set the key is not taken and goes on as usual.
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
            // The position is in viewport coordinates, and the second argument is true while the
            // left button is held, that is, during a drag. The event is not swallowed, or the zoom
            // rectangle would stop following the mouse.
            Chart1MouseMove(m->position(), m->buttons() & Qt::LeftButton);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // The filter runs first, so at this point the chart view has not yet handled the
            // release, and a zoom being drawn has not been applied to the axes.
            Chart1MouseUp();
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // Qt sends press and release for the first click before the double click, so
            // Chart1MouseUp has already run once by now.
            Print1Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
