// The main window's widgets: menus, tool bars, the machine and experiment
// displays, the status line and the start-up panel; and its lamps.
#include "run/MainLayout.h"

#include "core/BusyBar.h"
#include "core/ElidedLabel.h"
#include "run/RunHelpers.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using RunHelpers::Blank;

namespace {
// The parent owns the label. Its object name is more than decoration: BuildStatusBar derives the
// name of a unit's label from that of its value.
QLabel *NewLabel(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLabel *NewLamp(QWidget *parent, const char *name)
{
    // The lamp starts without a colour or style sheet; SetLamp gives it both.
    QLabel *lamp = NewLabel(parent, name);
    lamp->setFixedSize(14, 14);
    // A lamp that goes out keeps its place: the display around it stays put.
    QSizePolicy policy = lamp->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    lamp->setSizePolicy(policy);
    return lamp;
}

// Puts the button on the bar as well, so the order of the calls is the order on screen. NewButton
// only creates its button and leaves the placing to the caller.
QToolButton *NewToolButton(QToolBar *bar, const char *name, const QString &text, const QString &hint)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

// A value shown on the displays: right-aligned, wide enough for its longest text.
QLabel *NewValue(QWidget *parent, const char *name, const QString &text = QString())
{
    QLabel *label = NewLabel(parent, name, text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Ten characters in exponent form, measured in the label's own font, set the least width, so
    // that changing digits do not shift the layout. A longer text can still widen the label.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("0.0000E-00")));
    return label;
}

QPushButton *NewButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QProgressBar *NewClip(QWidget *parent, const char *name)
{
    // A running clip is a busy bar; a stopped one is an empty bar.
    auto *clip = new TBusyBar(parent);
    clip->setObjectName(QString::fromLatin1(name));
    clip->setTextVisible(false);
    // A range of 0 to 1 with the value 0 is the stopped state. RunClip changes the range to 0 to
    // 0, which Qt treats as busy.
    clip->setRange(0, 1);
    clip->setValue(0);
    return clip;
}
}

// Creates the widgets once and stores them in members that the display methods use without a null
// check, so it has to run before any of them.
void TMainLayout::BuildLayout(QMainWindow *window)
{
    window->resize(1280, 800);
    BuildMenuBar(window);
    BuildToolBar(window);
    BuildExperimentBar(window);

    auto *central = new QWidget(window);
    central->setObjectName(QStringLiteral("MainPanel"));
    window->setCentralWidget(central);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(6, 4, 6, 4);
    column->addWidget(BuildMachineDisplay(central));
    column->addWidget(BuildMonitorArea(central));
    column->addWidget(BuildStatusPanel(central));
    // The only row with a stretch factor, so spare height goes to the graphs and the displays
    // above keep the height they ask for.
    column->addWidget(BuildGraphArea(central), 1);

    BuildStatusBar(window);
    // Made last because a newer child lies above its siblings, and this panel has to cover the
    // others. It joins no layout here, so nothing in this method gives it the window's size.
    BuildStartUpPanel(window);
}

void TMainLayout::BuildMenuBar(QMainWindow *window)
{
    QMenuBar *bar = window->menuBar();
    // Adds each menu at the end of the bar, so the calls below run from left to right. The menus
    // are still empty here.
    auto menu = [bar](const char *name, const QString &title) {
        QMenu *m = bar->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    File1 = menu("File1", QStringLiteral("&File"));
    View1 = menu("View1", QStringLiteral("&View"));
    // The titles are what the user reads and can differ from the names: Method1 appears as
    // Experiment and N14 as Window. The & marks the letter for the Alt key.
    Method1 = menu("Method1", QStringLiteral("&Experiment"));
    Fluorescence1 = menu("Fluorescence1", QStringLiteral("F&luorescence"));
    Hardware2 = menu("Hardware2", QStringLiteral("&Hardware"));
    Administration1 = menu("Administration1", QStringLiteral("&Administration"));
    Service1 = menu("Service1", QStringLiteral("&Service"));
    N14 = menu("N14", QStringLiteral("&Window"));
    Help1 = menu("Help1", QStringLiteral("&Help"));
}

// The tool bar: set-up buttons, the drive's settings, the run commands and
// at the right the run banner.
void TMainLayout::BuildToolBar(QMainWindow *window)
{
    ToolBar1 = window->addToolBar(QStringLiteral("Tools"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    WizBtn = NewToolButton(ToolBar1, "WizBtn", QStringLiteral("Wizard"),
                           QStringLiteral("Perform tasks needed to conduct an experiment"));
    RtrBtn = NewToolButton(ToolBar1, "RtrBtn", QStringLiteral("Rotor"),
                           QStringLiteral("Select/edit the rotor configuration"));
    CellBtn = NewToolButton(ToolBar1, "CellBtn", QStringLiteral("Cells"),
                            QStringLiteral("View cell signals, edit cell top/bottom"));
    MetBtn = NewToolButton(ToolBar1, "MetBtn", QStringLiteral("Method"),
                           QStringLiteral("Select/edit an experimental method"));
    ExpBtn2 = NewToolButton(ToolBar1, "ExpBtn2", QStringLiteral("Experiment"),
                            QStringLiteral("Edit the experiment information"));
    ToolBar1->addSeparator();
    // The hints of these three buttons last only until ConnectRunControls finds the buttons by
    // object name and sets its own. A renamed button would lose its click handler there without a
    // compile error.
    TBtn2 = NewToolButton(ToolBar1, "TBtn2", QStringLiteral("Temperature"), QStringLiteral("Set the temperature"));
    RpmBtn2 = NewToolButton(ToolBar1, "RpmBtn2", QStringLiteral("Speed"), QStringLiteral("Set the rotor speed"));
    TimeBtn = NewToolButton(ToolBar1, "TimeBtn", QStringLiteral("Run time"), QStringLiteral("Set the run time"));
    ToolBar1->addSeparator();
    // The caption given here is the first one only; ShowSingleScan replaces it as a scan starts
    // and ends.
    OneFScanBtn = NewToolButton(ToolBar1, "OneFScanBtn", QStringLiteral("Start"),
                                QStringLiteral("Acquire single scan with current settings"));
    StartBtn = NewButton(ToolBar1, "StartBtn", QStringLiteral("Start"));
    StopBtn = NewButton(ToolBar1, "StopBtn", QStringLiteral("Stop/Pause"));
    ToolBar1->addWidget(StartBtn);
    ToolBar1->addWidget(StopBtn);
    // An empty widget that expands takes up the free width and pushes Panel1 to the right edge.
    auto *toolSpace = new QWidget(ToolBar1);
    toolSpace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar1->addWidget(toolSpace);
    // The banner and its clip sit in a panel with a layout of its own because show() and hide() do
    // not work on a widget added straight to a QToolBar; there the visibility belongs to the
    // action that addWidget returns. Inside the panel, ShowRunBanner can simply call show().
    Panel1 = new QWidget(ToolBar1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(4, 0, 4, 0);
    ExpInProgTxt = NewLabel(Panel1, "ExpInProgTxt", Blank);
    ExpInProgTxt->setAlignment(Qt::AlignCenter);
    ExpInProgTxt->setMinimumWidth(220);
    ExpInProgTxt->setContentsMargins(8, 2, 8, 2);
    ExpInProgTxt->hide();
    InitAVI = NewClip(Panel1, "InitAVI");
    InitAVI->setFixedWidth(80);
    InitAVI->hide();
    panelLayout->addWidget(ExpInProgTxt);
    panelLayout->addWidget(InitAVI);
    ToolBar1->addWidget(Panel1);
}

// The experiment in use.
void TMainLayout::BuildExperimentBar(QMainWindow *window)
{
    // Without the break this bar would share a row with the first one.
    window->addToolBarBreak();
    ToolBar4 = window->addToolBar(QStringLiteral("Experiment"));
    ToolBar4->setObjectName(QStringLiteral("ToolBar4"));
    ToolBar4->setMovable(false);
    ExpNameTxt = NewLabel(ToolBar4, "ExpNameTxt");
    MetNameTxt = NewLabel(ToolBar4, "MetNameTxt");
    UserNameTxt = NewLabel(ToolBar4, "UserNameTxt");
    DataPathTxt = new TElidedLabel(ToolBar4);
    DataPathTxt->setObjectName(QStringLiteral("DataPathTxt"));
    // The first entry spells out its pair type and the other entries take it over, which lets the
    // elided label stand in the list as a plain QLabel pointer. The list's order is the order on
    // the bar.
    for (auto [caption, value] : {std::pair<const char *, QLabel *>{"Experiment name:", ExpNameTxt}, {"Method:", MetNameTxt},
                                  {"User name:", UserNameTxt}, {"Output path:", DataPathTxt}}) {
        auto *label = new QLabel(QString::fromLatin1(caption), ToolBar4);
        label->setContentsMargins(12, 0, 4, 0);
        ToolBar4->addWidget(label);
        value->setMinimumWidth(80);
        ToolBar4->addWidget(value);
    }
}

// The machine display: actual values, requested values, optical lamps.
QWidget *TMainLayout::BuildMachineDisplay(QWidget *parent)
{
    MachineDisplayPanel = new QWidget(parent);
    MachineDisplayPanel->setObjectName(QStringLiteral("MachineDisplayPanel"));
    auto *machine = new QHBoxLayout(MachineDisplayPanel);
    machine->setContentsMargins(0, 0, 0, 0);

    CurrentPanel = new QGroupBox(QStringLiteral("Centrifuge Status"), MachineDisplayPanel);
    CurrentPanel->setObjectName(QStringLiteral("CurrentPanel"));
    auto *current = new QGridLayout(CurrentPanel);
    RpmTxt = NewValue(CurrentPanel, "RpmTxt", QStringLiteral("0"));
    RpmLight = NewLamp(CurrentPanel, "RpmLight");
    TempTxt = NewValue(CurrentPanel, "TempTxt");
    TempLight = NewLamp(CurrentPanel, "TempLight");
    // A member although it is a caption, because ShowOmega2T changes its text.
    RunTimeTxt = NewLabel(CurrentPanel, "RunTimeTxt", QStringLiteral("Elapsed:"));
    TimeElapsedTxt = NewValue(CurrentPanel, "TimeElapsedTxt");
    W2Txt = NewValue(CurrentPanel, "W2Txt");
    // Lays out one line for both value groups: caption in column 0, value in 1, unit in 2 and lamp
    // in 3. The unit's label takes the value's parent, so it lands in the right group. An empty
    // unit leaves column 2 free, as for omega squared t.
    const auto row = [](QGridLayout *grid, int r, QWidget *caption, QWidget *value, const QString &unit,
                        QWidget *lamp = nullptr) {
        grid->addWidget(caption, r, 0);
        grid->addWidget(value, r, 1);
        if (!unit.isEmpty())
            grid->addWidget(new QLabel(unit, value->parentWidget()), r, 2);
        if (lamp) // centred: its fixed height does not hold its row to it
            grid->addWidget(lamp, r, 3, Qt::AlignCenter);
    };
    row(current, 0, new QLabel(QStringLiteral("Rotor speed:"), CurrentPanel), RpmTxt, QStringLiteral("rpm"), RpmLight);
    row(current, 1, new QLabel(QStringLiteral("Temperature:"), CurrentPanel), TempTxt, QStringLiteral("C"), TempLight);
    row(current, 2, RunTimeTxt, TimeElapsedTxt, QStringLiteral("HHH:MM"));
    row(current, 3, new QLabel(QStringLiteral("\u03c9\u00b2t:"), CurrentPanel), W2Txt, QString());
    // Holds room for a 14-pixel lamp with 2 pixels to spare.
    current->setColumnMinimumWidth(3, 16);

    SettingsPanel = new QGroupBox(QStringLiteral("Desired Values"), MachineDisplayPanel);
    SettingsPanel->setObjectName(QStringLiteral("SettingsPanel"));
    auto *settings = new QGridLayout(SettingsPanel);
    // The captions of this group are buttons that change the value beside them. ConnectRunControls
    // finds them by object name, so a name changed here must change there too.
    RpmBtn = NewButton(SettingsPanel, "RpmBtn", QStringLiteral("Rotor speed:"));
    TBtn = NewButton(SettingsPanel, "TBtn", QStringLiteral("Temperature:"));
    TimeBtn2 = NewButton(SettingsPanel, "TimeBtn2", QStringLiteral("Run time:"));
    RpmSetTxt = NewValue(SettingsPanel, "RpmSetTxt", QStringLiteral("0"));
    TempSetTxt = NewValue(SettingsPanel, "TempSetTxt");
    // "Hold" stands until ShowRunTime writes another text.
    TimeSetTxt = NewValue(SettingsPanel, "TimeSetTxt", QStringLiteral("Hold"));
    row(settings, 0, RpmBtn, RpmSetTxt, QStringLiteral("rpm"));
    row(settings, 1, TBtn, TempSetTxt, QStringLiteral("C"));
    row(settings, 2, TimeBtn2, TimeSetTxt, QStringLiteral("HHH:MM"));

    OpticsStatusPanel = new QGroupBox(QStringLiteral("Optical System Status"), MachineDisplayPanel);
    OpticsStatusPanel->setObjectName(QStringLiteral("OpticsStatusPanel"));
    auto *optics = new QGridLayout(OpticsStatusPanel);
    FloLight = NewLamp(OpticsStatusPanel, "FloLight");
    CentrifugeLight = NewLamp(OpticsStatusPanel, "CentrifugeLight");
    SystemLight = NewLamp(OpticsStatusPanel, "SystemLight");
    FloReadyLight = NewLamp(OpticsStatusPanel, "FloReadyLight");
    MagnetAngleLight = NewLamp(OpticsStatusPanel, "MagnetAngleLight");
    int lampRow = 0;
    // The first pair fixes the types for the whole list, with the caption as a plain character
    // pointer, so captions of different lengths fit. A lamp added to the list gets the next row by
    // itself.
    for (auto [lamp, caption] : {std::pair{FloLight, "Fluorescence"}, {CentrifugeLight, "Centrifuge Pwr"},
                                 {SystemLight, "Interface Pwr"}, {FloReadyLight, "LMX Laser"},
                                 {MagnetAngleLight, "Magnet Angle"}}) {
        optics->addWidget(lamp, lampRow, 0);
        optics->addWidget(new QLabel(QString::fromLatin1(caption), OpticsStatusPanel), lampRow, 1);
        ++lampRow;
    }
    // The stretches 4, 1, 1 and 4 centre the three groups: of 100 spare pixels, 40 go to each side
    // and 10 into each gap.
    machine->addStretch(4);
    machine->addWidget(CurrentPanel);
    machine->addStretch(1);
    machine->addWidget(SettingsPanel);
    machine->addStretch(1);
    machine->addWidget(OpticsStatusPanel);
    machine->addStretch(4);
    return MachineDisplayPanel;
}

// The drive's monitor charts across the whole width, a strip of the
// height the monitor asks for. The displays share the window's height:
// only the docked graphs grow, and they give up their room first when a
// display is shown, so that the window never grows past the screen.
QWidget *TMainLayout::BuildMonitorArea(QWidget *parent)
{
    MonitorPanel = new QWidget(parent);
    MonitorPanel->setObjectName(QStringLiteral("MonitorPanel"));
    // The panel starts with an empty column and takes no height of its own until something is
    // added to it.
    auto *monitor = new QVBoxLayout(MonitorPanel);
    monitor->setContentsMargins(0, 0, 0, 0);
    return MonitorPanel;
}

// The experiment status, shown while a run is on: the step and the scan.
QWidget *TMainLayout::BuildStatusPanel(QWidget *parent)
{
    StatusPanel = new QWidget(parent);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    auto *status = new QHBoxLayout(StatusPanel);
    status->setContentsMargins(0, 0, 0, 0);
    status->addStretch(1);
    // Both groups are created with StatusPanel as their parent, so that member has to be set
    // before these two calls.
    status->addWidget(BuildStepGroup());
    status->addWidget(BuildScanGroup());
    status->addStretch(1);
    // An explicit hide makes isHidden() true, which is what ShowSingleScan tests to decide whether
    // it has to open the panel itself.
    StatusPanel->hide();
    return StatusPanel;
}

QGroupBox *TMainLayout::BuildStepGroup()
{
    SysGrp = new QGroupBox(QStringLiteral("Experiment Status"), StatusPanel);
    SysGrp->setObjectName(QStringLiteral("SysGrp"));
    // A second name for the same widget: what is done to one, such as hiding it, is done to the
    // other.
    StepGrp = SysGrp;
    auto *sys = new QGridLayout(SysGrp);
    StepNumTxt = NewValue(SysGrp, "StepNumTxt");
    StepTotTxt = NewValue(SysGrp, "StepTotTxt");
    SpeedTxt = NewValue(SysGrp, "SpeedTxt");
    TTxt = NewValue(SysGrp, "TTxt");
    // Caption of the row whose value is RepTotTxt. ShowStepDisplay sets both, so they have to come
    // from the same step.
    DurationTxt = NewLabel(SysGrp, "DurationTxt", QStringLiteral("Scans in this step:"));
    RepTotTxt = NewValue(SysGrp, "RepTotTxt");
    DelayTxt = NewValue(SysGrp, "DelayTxt");
    IntervalTxt = NewValue(SysGrp, "IntervalTxt");
    ScansDoneTxt = NewLabel(SysGrp, "ScansDoneTxt", QStringLiteral("Scans completed: "));
    // Has to start as this very constant, because ShowWaitingToStart compares the text with Blank
    // before it writes.
    SysInfTxt1 = NewLabel(SysGrp, "SysInfTxt1", Blank);
    SysInfTxt2 = NewLabel(SysGrp, "SysInfTxt2", Blank);
    ShowStepsBtn = new QToolButton(SysGrp);
    ShowStepsBtn->setObjectName(QStringLiteral("ShowStepsBtn"));
    ShowStepsBtn->setText(QStringLiteral("Steps..."));
    ShowStepsBtn->setToolTip(QStringLiteral("Show all steps in this method"));
    // Wired to its handler by object name in ConnectRunControls, which has no hint for it and so
    // sets no tool tip.
    TemperatureQuickStart = new QToolButton(SysGrp);
    TemperatureQuickStart->setObjectName(QStringLiteral("TemperatureQuickStart"));
    TemperatureQuickStart->setText(QStringLiteral("Manual start"));
    DelayAVI = NewClip(SysGrp, "DelayAVI");
    BusyAVI = NewClip(SysGrp, "BusyAVI");
    for (QProgressBar *clip : {DelayAVI, BusyAVI}) {
        clip->setFixedWidth(80);
        // Shown and hidden as the run goes: the group keeps its size.
        QSizePolicy policy = clip->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        clip->setSizePolicy(policy);
        clip->hide();
    }
    // Number, "of" and total share one grid cell, with the spare width behind them, so that they
    // read as one phrase such as "2 of 5".
    auto *stepOf = new QHBoxLayout;
    stepOf->addWidget(StepNumTxt);
    stepOf->addWidget(new QLabel(QStringLiteral("of"), SysGrp));
    stepOf->addWidget(StepTotTxt);
    stepOf->addStretch();
    // The grid has five columns: caption, value and unit of the step in 0 to 2, caption and value
    // of the waits in 3 and 4. The last two numbers of a longer addWidget call are the rows and
    // columns it spans.
    sys->addWidget(new QLabel(QStringLiteral("Step:"), SysGrp), 0, 0);
    sys->addLayout(stepOf, 0, 1);
    sys->addWidget(DurationTxt, 1, 0);
    sys->addWidget(RepTotTxt, 1, 1);
    sys->addWidget(new QLabel(QStringLiteral("Speed:"), SysGrp), 2, 0);
    sys->addWidget(SpeedTxt, 2, 1);
    sys->addWidget(new QLabel(QStringLiteral("rpm"), SysGrp), 2, 2);
    sys->addWidget(new QLabel(QStringLiteral("Temperature:"), SysGrp), 3, 0);
    sys->addWidget(TTxt, 3, 1);
    sys->addWidget(new QLabel(QStringLiteral("C"), SysGrp), 3, 2);
    sys->addWidget(new QLabel(QStringLiteral("Delay:"), SysGrp), 0, 3);
    sys->addWidget(DelayTxt, 0, 4);
    sys->addWidget(new QLabel(QStringLiteral("Interval:"), SysGrp), 1, 3);
    sys->addWidget(IntervalTxt, 1, 4);
    // Caption and count are one label, hence the span over columns 3 and 4.
    sys->addWidget(ScansDoneTxt, 2, 3, 1, 2);
    auto *sysButtons = new QHBoxLayout;
    sysButtons->addWidget(ShowStepsBtn);
    sysButtons->addWidget(TemperatureQuickStart);
    sysButtons->addStretch();
    sys->addLayout(sysButtons, 3, 3, 1, 2);
    // The clips beside the wait they show, at the right.
    auto *clips = new QHBoxLayout;
    clips->addStretch();
    clips->addWidget(DelayAVI);
    clips->addWidget(BusyAVI);
    // The first information line ends at column 2 to leave 3 and 4 to the clips; the second has
    // row 5 across all five columns.
    sys->addWidget(SysInfTxt1, 4, 0, 1, 3);
    sys->addLayout(clips, 4, 3, 1, 2);
    sys->addWidget(SysInfTxt2, 5, 0, 1, 5);
    sys->setColumnMinimumWidth(1, 70);
    sys->setColumnMinimumWidth(4, 70);
    return SysGrp;
}

// The scan in progress, with the laser and magnet-angle lamps.
QGroupBox *TMainLayout::BuildScanGroup()
{
    FloGrp = new QGroupBox(QStringLiteral("Fluorescence"), StatusPanel);
    FloGrp->setObjectName(QStringLiteral("FloGrp"));
    auto *flo = new QGridLayout(FloGrp);
    LaserStatLight = NewLamp(FloGrp, "LaserStatLight");
    MagStatLgt = NewLamp(FloGrp, "MagStatLgt");
    FBar = new QProgressBar(FloGrp);
    FBar->setObjectName(QStringLiteral("FBar"));
    // A placeholder range; ResetScanDisplay sets the real one from the scan's limits.
    FBar->setRange(0, 1000);
    FBar->setValue(0);
    FBar->setTextVisible(false);
    FBar->setMinimumWidth(240);
    FRadMinTxt = NewLabel(FloGrp, "FRadMinTxt");
    FRadMaxTxt = NewLabel(FloGrp, "FRadMaxTxt");
    FStatusTxt = NewLabel(FloGrp, "FStatusTxt");
    FGainTxt = NewLabel(FloGrp, "FGainTxt");
    // A caption that ClearScanDisplay hides together with its number, so that no "Scan #:" stands
    // alone between scans.
    FScnTxt = NewLabel(FloGrp, "FScnTxt", QStringLiteral("Scan #:"));
    FScanNumTxt = NewLabel(FloGrp, "FScanNumTxt");
    CellsBeingScannedTxt = NewLabel(FloGrp, "CellsBeingScannedTxt");
    auto *lampLine = new QHBoxLayout;
    lampLine->addWidget(LaserStatLight);
    lampLine->addWidget(new QLabel(QStringLiteral("Laser"), FloGrp));
    lampLine->addSpacing(12);
    lampLine->addWidget(MagStatLgt);
    lampLine->addWidget(new QLabel(QStringLiteral("Magnet Angle"), FloGrp));
    lampLine->addStretch();
    auto *scanNumber = new QHBoxLayout;
    scanNumber->addWidget(FGainTxt);
    scanNumber->addWidget(FScnTxt);
    scanNumber->addWidget(FScanNumTxt);
    scanNumber->addStretch();
    // The radius where the pass starts stands at the bar's empty end
    // (ResetScanDisplay orders them).
    FScanBarLine = new QHBoxLayout;
    // Maximum first is the order for an inward pass. ResetScanDisplay looks at which label has
    // index 0, so nothing may be put in front of the two labels and the bar.
    FScanBarLine->addWidget(FRadMaxTxt);
    FScanBarLine->addWidget(FBar, 1);
    FScanBarLine->addWidget(FRadMinTxt);
    flo->addLayout(lampLine, 0, 0);
    flo->addLayout(FScanBarLine, 1, 0);
    flo->addWidget(FStatusTxt, 2, 0);
    flo->addLayout(scanNumber, 3, 0);
    flo->addWidget(CellsBeingScannedTxt, 4, 0);
    return FloGrp;
}

// The docked data graphs fill the rest; the program's name stands there
// while they are not docked.
QWidget *TMainLayout::BuildGraphArea(QWidget *parent)
{
    GraphPanel = new QWidget(parent);
    GraphPanel->setObjectName(QStringLiteral("GraphPanel"));
    // DataGraphsPlace docks the graphs through GraphPanel->layout() without testing it, so the
    // panel must have a layout from the start.
    auto *graphs = new QVBoxLayout(GraphPanel);
    graphs->setContentsMargins(0, 0, 0, 0);
    NamePanel = new QLabel(QStringLiteral("Analytical Ultracentrifuge ZEV"), GraphPanel);
    NamePanel->setObjectName(QStringLiteral("NamePanel"));
    NamePanel->setAlignment(Qt::AlignCenter);
    QFont nameFont = NamePanel->font();
    // Twice the size of the inherited font, so the name grows with it: 9 points become 18.
    nameFont.setPointSize(nameFont.pointSize() * 2);
    NamePanel->setFont(nameFont);
    NamePanel->setStyleSheet(QStringLiteral("color: gray;"));
    graphs->addWidget(NamePanel);
    return GraphPanel;
}

// The status bar: the program's status left, the drive's at the right.
void TMainLayout::BuildStatusBar(QMainWindow *window)
{
    // The labels start as children of the window; the status bar takes them over when they are
    // added.
    ProgramStatusTxt = NewLabel(window, "ProgramStatusTxt", Blank);
    StatusTxt = NewLabel(window, "StatusTxt", QStringLiteral("Initializing"));
    VacTxt = NewLabel(window, "VacTxt");
    BarRpmTxt = NewLabel(window, "BarRpmTxt");
    BarTempTxt = NewLabel(window, "BarTempTxt");
    window->statusBar()->setObjectName(QStringLiteral("Panel12"));
    // Added as a normal widget with a stretch, it fills the left side and can be covered by a
    // temporary status message. Permanent widgets stay at the right and are not covered.
    window->statusBar()->addWidget(ProgramStatusTxt, 1);
    const auto permanent = [window](QWidget *w) { window->statusBar()->addPermanentWidget(w); };
    const auto text = [window](const QString &t) { return new QLabel(t, window); };
    // Puts a value and its unit on the bar as neighbours. The value needs its object name
    // beforehand, since the unit's is made from it: VacTxt gives VacTxtUnit.
    const auto withUnit = [&](QLabel *value, const QString &unit) {
        QLabel *label = text(unit);
        label->setObjectName(value->objectName() + QStringLiteral("Unit"));
        // The value is still empty, so its unit stays out of sight until ShowWithUnit receives a
        // text with a digit.
        label->hide();
        // Stored as a QObject pointer, the type ShowWithUnit reads back; the two have to stay the
        // same.
        value->setProperty(UnitProperty, QVariant::fromValue<QObject *>(label));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        permanent(value);
        permanent(label);
    };
    permanent(text(QStringLiteral("Machine status:")));
    // The state follows its caption; its width stays put as the state changes.
    StatusTxt->setMinimumWidth(StatusTxt->fontMetrics().horizontalAdvance(QStringLiteral("Decelerating")));
    permanent(StatusTxt);
    permanent(text(QStringLiteral("  Vacuum:")));
    withUnit(VacTxt, QStringLiteral("um "));
    withUnit(BarTempTxt, QStringLiteral("C "));
    withUnit(BarRpmTxt, QStringLiteral("rpm"));
}

// Over the whole window while the start-up runs.
void TMainLayout::BuildStartUpPanel(QMainWindow *window)
{
    StartUpPanel = new QWidget(window);
    StartUpPanel->setObjectName(QStringLiteral("StartUpPanel"));
    // A child widget does not paint a background of its own by default, so the window would show
    // through the panel.
    StartUpPanel->setAutoFillBackground(true);
    auto *startUp = new QVBoxLayout(StartUpPanel);
    auto *title = new QLabel(QStringLiteral("Analytical Ultracentrifuge ZEV"), StartUpPanel);
    title->setAlignment(Qt::AlignCenter);
    QFont big = title->font();
    big.setPointSize(big.pointSize() * 2);
    title->setFont(big);
    // Created stopped like the other clips; it moves only once its range is set to busy.
    StartUpAnimation = NewClip(StartUpPanel, "StartUpAnimation");
    StartUpAnimation->setFixedWidth(300);
    // Equal stretches above and below keep the title and the bar in the middle at any height.
    startUp->addStretch();
    startUp->addWidget(title);
    startUp->addWidget(StartUpAnimation, 0, Qt::AlignHCenter);
    startUp->addStretch();
}

// Changes a lamp and records its colour in the lampColor property, from which LampColor reads it
// back. Setting the style sheet directly would leave that record out of date.
void TMainLayout::SetLamp(QLabel *lamp, const QString &color)
{
    // An empty colour hides the lamp and empties the record. The old style sheet can stay, as the
    // next colour replaces it before the lamp is shown again.
    if (color.isEmpty()) {
        lamp->setProperty("lampColor", QString());
        lamp->setVisible(false);
        return;
    }
    lamp->setProperty("lampColor", color);
    // A radius of 7 is half the 14 pixels set in NewLamp and makes the lamp round; the two numbers
    // have to change together. The colour is put into the style sheet as it stands, so it must be
    // one that Qt style sheets accept.
    lamp->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray; border-radius: 7px;").arg(color));
    lamp->setVisible(true);
}

// Gives an empty text for a lamp that is out and for one never set. It reads the record and not
// the visibility, so the answer holds even while the lamp's panel is hidden.
QString TMainLayout::LampColor(const QLabel *lamp)
{
    return lamp->property("lampColor").toString();
}

// Changes only the movement, not the visibility: a hidden clip stays hidden, and showing it is up
// to the caller.
void TMainLayout::RunClip(QProgressBar *clip, bool run)
{
    clip->setRange(0, run ? 0 : 1);
}

void TMainLayout::RepaintShown(QWidget *widget)
{
    // repaint() draws at once, before it returns, instead of waiting for the event loop.
    // isVisible() is also false when a parent is hidden, so nothing is drawn for a widget inside a
    // closed panel.
    if (widget->isVisible())
        widget->repaint();
}
