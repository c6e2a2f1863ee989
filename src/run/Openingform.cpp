#include "run/Openingform.h"

#include "acquisition/Cellgraphs.h"
#include "acquisition/Flolaser.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/BusyBar.h"
#include "core/Clock.h"
#include "core/CloseSignals.h"
#include "core/LiveWait.h"
#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/Errorfrm.h"
#include "core/ExitYesNoFrm.h"
#include "core/FlashBox.h"
#include "core/GraphUtil.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "core/RunEvents.h"
#include "core/SystemNumbers.h"
#include "core/Utility.h"
#include "core/XLStatusBar.h"
#include "core/XLUser.h"
#include "instrument/ADSetting.h"
#include "instrument/Adboard.h"
#include "instrument/COMPorts.h"
#include "instrument/Machine.h"
#include "instrument/MonitorForm.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "instrument/SpeedFactor.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "run/ControlRules.h"
#include "run/MenuWindows.h"
#include "run/ZEVsocket.h"
#include "setup/Averaging.h"
#include "setup/Celldata.h"
#include "setup/Detectorangles.h"
#include "setup/Experiment.h"
#include "setup/LogOptionsFrm.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"
#include "setup/Runlog.h"
#include "setup/Samples.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

TMainForm *MainForm = nullptr;

namespace {
const QString Blank = QStringLiteral(" ");

// Deletes a service object and clears its global pointer.
template <class T> void Release(T *&object)
{
    T *p = object;
    object = nullptr;
    delete p;
}

QLabel *NewLabel(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLabel *NewLamp(QWidget *parent, const char *name)
{
    QLabel *lamp = NewLabel(parent, name);
    lamp->setFixedSize(14, 14);
    return lamp;
}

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
    clip->setRange(0, 1);
    clip->setValue(0);
    return clip;
}

void RunClip(QProgressBar *clip, bool run)
{
    clip->setRange(0, run ? 0 : 1);
}

QTimer *NewTimer(QObject *owner, const char *name, int interval)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(interval);
    return timer;
}

// The status bar's values with a unit: the unit follows a number only
// ("Pumps off", "Unavailable" have none).
const char *const UnitProperty = "unitLabel";

void ShowWithUnit(QLabel *value, const QString &text)
{
    value->setText(text);
    if (auto *unit = qobject_cast<QLabel *>(value->property(UnitProperty).value<QObject *>()))
        unit->setVisible(text.contains(QRegularExpression(QStringLiteral("\\d"))));
}

void Paint(QWidget *widget)
{
    if (widget->isVisible())
        widget->repaint();
}

TFloLaser *Laser()
{
    return OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr;
}

bool LaserStable()
{
    return OpticalSystems && OpticalSystems->IsLightStable(TSystem::Fluorescence);
}
}

TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent), Services(new TServices(this, this)), Run(new TRunControl(this)), State(Run->State)
{
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("AU ZEV"));
    connect(Services, &TServices::Status, this, &TMainForm::ShowProgramStatus);
    BuildWindow();
    ConnectSettingControls();

    ShowStartUpLook();

    Services->CreateServices(ProgramStatusTxt);
    Services->ConnectServices(this);
    // The program shows the window once it is made (tests make it hidden).
}

TMainForm::~TMainForm()
{
    UpdateTimer->stop();
    Run->StopTimers();
    // The tool windows still open go first, while the services they show and
    // the registry their destruction would update exist.
    std::vector<TOpenWindow> open;
    open.swap(FOpenWindows);
    for (const TOpenWindow &w : open) {
        this->*(w.Flag) = false;
        if (w.Window) {
            disconnect(w.Window, nullptr, this, nullptr);
            if (w.Owned)
                delete w.Window.data();
        }
    }
    ReportForm = nullptr;
    Services->FreeServices();
    Services->DisconnectServices();
    DisconnectRunControl();
    if (XLMTables)
        XLMTables->CloseAllTables();
    if (MainForm == this)
        MainForm = nullptr;
}

// ---------------------------------------------------------------- window

void TMainForm::BuildWindow()
{
    resize(1280, 800);

    QMenuBar *bar = menuBar();
    auto menu = [bar](const char *name, const QString &title) {
        QMenu *m = bar->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    File1 = menu("File1", QStringLiteral("&File"));
    View1 = menu("View1", QStringLiteral("&View"));
    Method1 = menu("Method1", QStringLiteral("&Experiment"));
    Fluorescence1 = menu("Fluorescence1", QStringLiteral("F&luorescence"));
    Hardware2 = menu("Hardware2", QStringLiteral("&Hardware"));
    Administration1 = menu("Administration1", QStringLiteral("&Administration"));
    Service1 = menu("Service1", QStringLiteral("&Service"));
    N14 = menu("N14", QStringLiteral("&Window"));
    Help1 = menu("Help1", QStringLiteral("&Help"));

    // The tool bar: set-up buttons, the drive's settings, the run commands
    // and at the right the run banner.
    ToolBar1 = addToolBar(QStringLiteral("Tools"));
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
    TBtn2 = NewToolButton(ToolBar1, "TBtn2", QStringLiteral("Temperature"), QStringLiteral("Set the temperature"));
    RpmBtn2 = NewToolButton(ToolBar1, "RpmBtn2", QStringLiteral("Speed"), QStringLiteral("Set the rotor speed"));
    TimeBtn = NewToolButton(ToolBar1, "TimeBtn", QStringLiteral("Run time"), QStringLiteral("Set the run time"));
    ToolBar1->addSeparator();
    OneFScanBtn = NewToolButton(ToolBar1, "OneFScanBtn", QStringLiteral("Start"),
                                QStringLiteral("Acquire single scan with current settings"));
    StartBtn = NewButton(ToolBar1, "StartBtn", QStringLiteral("Start"));
    StopBtn = NewButton(ToolBar1, "StopBtn", QStringLiteral("Stop/Pause"));
    ToolBar1->addWidget(StartBtn);
    ToolBar1->addWidget(StopBtn);
    auto *toolSpace = new QWidget(ToolBar1);
    toolSpace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar1->addWidget(toolSpace);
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

    // The experiment in use.
    addToolBarBreak();
    ToolBar4 = addToolBar(QStringLiteral("Experiment"));
    ToolBar4->setObjectName(QStringLiteral("ToolBar4"));
    ToolBar4->setMovable(false);
    ExpNameTxt = NewLabel(ToolBar4, "ExpNameTxt");
    MetNameTxt = NewLabel(ToolBar4, "MetNameTxt");
    UserNameTxt = NewLabel(ToolBar4, "UserNameTxt");
    DataPathTxt = NewLabel(ToolBar4, "DataPathTxt");
    for (auto [caption, value] : {std::pair{"Experiment name:", ExpNameTxt}, {"Method:", MetNameTxt},
                                  {"User name:", UserNameTxt}, {"Output path:", DataPathTxt}}) {
        auto *label = new QLabel(QString::fromLatin1(caption), ToolBar4);
        label->setContentsMargins(12, 0, 4, 0);
        ToolBar4->addWidget(label);
        value->setMinimumWidth(80);
        ToolBar4->addWidget(value);
    }

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("MainPanel"));
    setCentralWidget(central);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(6, 4, 6, 4);

    // The machine display: actual values, requested values, optical lamps.
    MachineDisplayPanel = new QWidget(central);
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
    RunTimeTxt = NewLabel(CurrentPanel, "RunTimeTxt", QStringLiteral("Elapsed:"));
    TimeElapsedTxt = NewValue(CurrentPanel, "TimeElapsedTxt");
    W2Txt = NewValue(CurrentPanel, "W2Txt");
    const auto row = [](QGridLayout *grid, int r, QWidget *caption, QWidget *value, const QString &unit,
                        QWidget *lamp = nullptr) {
        grid->addWidget(caption, r, 0);
        grid->addWidget(value, r, 1);
        if (!unit.isEmpty())
            grid->addWidget(new QLabel(unit, value->parentWidget()), r, 2);
        if (lamp)
            grid->addWidget(lamp, r, 3);
    };
    row(current, 0, new QLabel(QStringLiteral("Rotor speed:"), CurrentPanel), RpmTxt, QStringLiteral("rpm"), RpmLight);
    row(current, 1, new QLabel(QStringLiteral("Temperature:"), CurrentPanel), TempTxt, QStringLiteral("C"), TempLight);
    row(current, 2, RunTimeTxt, TimeElapsedTxt, QStringLiteral("HHH:MM"));
    row(current, 3, new QLabel(QStringLiteral("\u03c9\u00b2t:"), CurrentPanel), W2Txt, QString());
    current->setColumnMinimumWidth(3, 16);

    SettingsPanel = new QGroupBox(QStringLiteral("Desired Values"), MachineDisplayPanel);
    SettingsPanel->setObjectName(QStringLiteral("SettingsPanel"));
    auto *settings = new QGridLayout(SettingsPanel);
    RpmBtn = NewButton(SettingsPanel, "RpmBtn", QStringLiteral("Rotor speed:"));
    TBtn = NewButton(SettingsPanel, "TBtn", QStringLiteral("Temperature:"));
    TimeBtn2 = NewButton(SettingsPanel, "TimeBtn2", QStringLiteral("Run time:"));
    RpmSetTxt = NewValue(SettingsPanel, "RpmSetTxt", QStringLiteral("0"));
    TempSetTxt = NewValue(SettingsPanel, "TempSetTxt");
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
    for (auto [lamp, caption] : {std::pair{FloLight, "Fluorescence"}, {CentrifugeLight, "Centrifuge Pwr"},
                                 {SystemLight, "Interface Pwr"}, {FloReadyLight, "LMX Laser"},
                                 {MagnetAngleLight, "Magnet Angle"}}) {
        optics->addWidget(lamp, lampRow, 0);
        optics->addWidget(new QLabel(QString::fromLatin1(caption), OpticsStatusPanel), lampRow, 1);
        ++lampRow;
    }
    machine->addStretch(4);
    machine->addWidget(CurrentPanel);
    machine->addStretch(1);
    machine->addWidget(SettingsPanel);
    machine->addStretch(1);
    machine->addWidget(OpticsStatusPanel);
    machine->addStretch(4);
    column->addWidget(MachineDisplayPanel);

    // The drive's monitor charts across the whole width, a strip of the
    // height the monitor asks for. The displays share the window's height:
    // only the docked graphs grow, and they give up their room first when a
    // display is shown, so that the window never grows past the screen.
    MonitorPanel = new QWidget(central);
    MonitorPanel->setObjectName(QStringLiteral("MonitorPanel"));
    auto *monitor = new QVBoxLayout(MonitorPanel);
    monitor->setContentsMargins(0, 0, 0, 0);
    column->addWidget(MonitorPanel);

    // The experiment status, shown while a run is on.
    StatusPanel = new QWidget(central);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    auto *status = new QHBoxLayout(StatusPanel);
    status->setContentsMargins(0, 0, 0, 0);
    SysGrp = new QGroupBox(QStringLiteral("Experiment Status"), StatusPanel);
    SysGrp->setObjectName(QStringLiteral("SysGrp"));
    StepGrp = SysGrp;
    auto *sys = new QGridLayout(SysGrp);
    StepNumTxt = NewValue(SysGrp, "StepNumTxt");
    StepTotTxt = NewValue(SysGrp, "StepTotTxt");
    SpeedTxt = NewValue(SysGrp, "SpeedTxt");
    TTxt = NewValue(SysGrp, "TTxt");
    DurationTxt = NewLabel(SysGrp, "DurationTxt", QStringLiteral("Scans in this step:"));
    RepTotTxt = NewValue(SysGrp, "RepTotTxt");
    DelayTxt = NewValue(SysGrp, "DelayTxt");
    IntervalTxt = NewValue(SysGrp, "IntervalTxt");
    ScansDoneTxt = NewLabel(SysGrp, "ScansDoneTxt", QStringLiteral("Scans completed: "));
    SysInfTxt1 = NewLabel(SysGrp, "SysInfTxt1", Blank);
    SysInfTxt2 = NewLabel(SysGrp, "SysInfTxt2", Blank);
    ShowStepsBtn = new QToolButton(SysGrp);
    ShowStepsBtn->setObjectName(QStringLiteral("ShowStepsBtn"));
    ShowStepsBtn->setText(QStringLiteral("Steps..."));
    ShowStepsBtn->setToolTip(QStringLiteral("Show all steps in this method"));
    TemperatureQuickStart = new QToolButton(SysGrp);
    TemperatureQuickStart->setObjectName(QStringLiteral("TemperatureQuickStart"));
    TemperatureQuickStart->setText(QStringLiteral("Manual start"));
    DelayAVI = NewClip(SysGrp, "DelayAVI");
    BusyAVI = NewClip(SysGrp, "BusyAVI");
    for (QProgressBar *clip : {DelayAVI, BusyAVI}) {
        clip->setFixedWidth(80);
        clip->hide();
    }
    auto *stepOf = new QHBoxLayout;
    stepOf->addWidget(StepNumTxt);
    stepOf->addWidget(new QLabel(QStringLiteral("of"), SysGrp));
    stepOf->addWidget(StepTotTxt);
    stepOf->addStretch();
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
    sys->addWidget(ScansDoneTxt, 2, 3, 1, 2);
    auto *sysButtons = new QHBoxLayout;
    sysButtons->addWidget(ShowStepsBtn);
    sysButtons->addWidget(TemperatureQuickStart);
    sysButtons->addWidget(DelayAVI);
    sysButtons->addWidget(BusyAVI);
    sysButtons->addStretch();
    sys->addLayout(sysButtons, 3, 3, 1, 2);
    sys->addWidget(SysInfTxt1, 4, 0, 1, 5);
    sys->addWidget(SysInfTxt2, 5, 0, 1, 5);
    sys->setColumnMinimumWidth(1, 70);
    sys->setColumnMinimumWidth(4, 70);

    // The scan in progress, with the laser and magnet-angle lamps.
    FloGrp = new QGroupBox(QStringLiteral("Fluorescence"), StatusPanel);
    FloGrp->setObjectName(QStringLiteral("FloGrp"));
    auto *flo = new QGridLayout(FloGrp);
    LaserStatLight = NewLamp(FloGrp, "LaserStatLight");
    MagStatLgt = NewLamp(FloGrp, "MagStatLgt");
    FBar = new QProgressBar(FloGrp);
    FBar->setObjectName(QStringLiteral("FBar"));
    FBar->setRange(0, 1000);
    FBar->setValue(0);
    FBar->setTextVisible(false);
    FBar->setMinimumWidth(240);
    FStatusTxt = NewLabel(FloGrp, "FStatusTxt");
    FGainTxt = NewLabel(FloGrp, "FGainTxt");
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
    flo->addLayout(lampLine, 0, 0);
    flo->addWidget(FBar, 1, 0);
    flo->addWidget(FStatusTxt, 2, 0);
    flo->addLayout(scanNumber, 3, 0);
    flo->addWidget(CellsBeingScannedTxt, 4, 0);
    status->addStretch(1);
    status->addWidget(SysGrp);
    status->addWidget(FloGrp);
    status->addStretch(1);
    StatusPanel->hide();
    column->addWidget(StatusPanel);

    // The docked data graphs fill the rest; the program's name stands there
    // while they are not docked.
    GraphPanel = new QWidget(central);
    GraphPanel->setObjectName(QStringLiteral("GraphPanel"));
    auto *graphs = new QVBoxLayout(GraphPanel);
    graphs->setContentsMargins(0, 0, 0, 0);
    NamePanel = new QLabel(QStringLiteral("Analytical Ultracentrifuge ZEV"), GraphPanel);
    NamePanel->setObjectName(QStringLiteral("NamePanel"));
    NamePanel->setAlignment(Qt::AlignCenter);
    QFont nameFont = NamePanel->font();
    nameFont.setPointSize(nameFont.pointSize() * 2);
    NamePanel->setFont(nameFont);
    NamePanel->setStyleSheet(QStringLiteral("color: gray;"));
    graphs->addWidget(NamePanel);
    column->addWidget(GraphPanel, 1);

    // The status bar: the program's status left, the drive's at the right.
    ProgramStatusTxt = NewLabel(this, "ProgramStatusTxt", Blank);
    StatusTxt = NewLabel(this, "StatusTxt", QStringLiteral("Initializing"));
    VacTxt = NewLabel(this, "VacTxt");
    BarRpmTxt = NewLabel(this, "BarRpmTxt");
    BarTempTxt = NewLabel(this, "BarTempTxt");
    statusBar()->setObjectName(QStringLiteral("Panel12"));
    statusBar()->addWidget(ProgramStatusTxt, 1);
    const auto permanent = [this](QWidget *w) { statusBar()->addPermanentWidget(w); };
    const auto text = [this](const QString &t) { return new QLabel(t, this); };
    const auto withUnit = [&](QLabel *value, const QString &unit) {
        QLabel *label = text(unit);
        label->setObjectName(value->objectName() + QStringLiteral("Unit"));
        label->hide();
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

    StartUpPanel = new QWidget(this);
    StartUpPanel->setObjectName(QStringLiteral("StartUpPanel"));
    StartUpPanel->setAutoFillBackground(true);
    auto *startUp = new QVBoxLayout(StartUpPanel);
    auto *title = new QLabel(QStringLiteral("Analytical Ultracentrifuge ZEV"), StartUpPanel);
    title->setAlignment(Qt::AlignCenter);
    QFont big = title->font();
    big.setPointSize(big.pointSize() * 2);
    title->setFont(big);
    StartUpAnimation = NewClip(StartUpPanel, "StartUpAnimation");
    StartUpAnimation->setFixedWidth(300);
    startUp->addStretch();
    startUp->addWidget(title);
    startUp->addWidget(StartUpAnimation, 0, Qt::AlignHCenter);
    startUp->addStretch();

    UpdateTimer = NewTimer(this, "UpdateTimer", 2500);
    ScanTimer = Run->ScanTimer;
    ManualScanTimer = Run->ManualScanTimer;
    ForcedWaitTimer = Run->ForcedWaitTimer;
    MachineStart = Services->MachineStart;
    Run->UpdateTimer = UpdateTimer;
    Run->StartUpPending = [this] { return Services->StartUpPending; };
    connect(UpdateTimer, &QTimer::timeout, this, &TMainForm::UpdateTimerTimer);
    // ScanTimer, ManualScanTimer and ForcedWaitTimer drive the step sequencer.
    ConnectRunControl();
    BuildMenus();
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (StartUpPanel) {
        StartUpPanel->setGeometry(StartUpPanelArea());
        StartUpPanel->raise();
    }
}

QRect TMainForm::StartUpPanelArea() const
{
    // The whole window but the status line, where the start-up's steps are told.
    QRect area = rect();
    if (statusBar() && statusBar()->isVisible())
        area.setBottom(statusBar()->geometry().top() - 1);
    return area;
}

double TMainForm::Now()
{
    return Utility::GetSeconds();
}

void TMainForm::SetLamp(QLabel *lamp, const QString &color)
{
    if (color.isEmpty()) {
        lamp->setProperty("lampColor", QString());
        lamp->setVisible(false);
        return;
    }
    lamp->setProperty("lampColor", color);
    lamp->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray; border-radius: 7px;").arg(color));
    lamp->setVisible(true);
}

QString TMainForm::LampColor(const QLabel *lamp)
{
    return lamp->property("lampColor").toString();
}

// ---------------------------------------------------------------- start-up

void TMainForm::ShowStartUpLook()
{
    ToolBar1->setEnabled(true);
    Panel1->setEnabled(true);
    InitAVI->show();
    RunClip(InitAVI, true);
    for (QMenu *m : {File1, View1, Method1, Fluorescence1, Administration1, Service1, Help1, N14, Hardware2})
        m->menuAction()->setEnabled(false);
    Hardware1->setEnabled(false);
    for (QToolButton *b : {WizBtn, RtrBtn, CellBtn, MetBtn, ExpBtn2, ShowStepsBtn, OneFScanBtn})
        b->setEnabled(false);
    EnableSpeedControls(false);
    EnableTemperatureControls(false);
    EnableRunTimeControls(false);
    StartBtn->setEnabled(false);
    StopBtn->setEnabled(false);
    StartUpPanel->setGeometry(StartUpPanelArea());
    StartUpPanel->show();
    StartUpPanel->raise();
    RunClip(StartUpAnimation, true);
    Paint(StartUpPanel);
    LoadClips();
    Paint(this);
}

void TMainForm::FormActivate()
{
    // A window that has closed is not brought back, nor its polling.
    if (FClosing)
        return;
    setVisible(true);
    // Not while the start-up, the wait for the drive or the close query
    // runs: a tick then would run the start-up a second time, poll before the
    // drive has answered, or poll behind the close question.
    if (Services->StartUpRunning() || MachineStart->isActive() || FInCloseQuery)
        return;
    UpdateTimer->start();
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    else if (event->type() == QEvent::WindowStateChange && !isMinimized()
             && (static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMinimized))
        RestoreToolWindows();
}

void TMainForm::RestoreToolWindows()
{
    // Restored from the task bar: the data graphs (undocked) and the rotor
    // set-up come back with it, the set-up (modal) in front.
    QWidget *rotorSetup = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("RotorFrm") && window->isVisible())
            rotorSetup = window;
    for (QWidget *window : {static_cast<QWidget *>(DataGraphs), rotorSetup}) {
        if (!window || !window->isVisible())
            continue;
        if (window->isWindow())
            window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        window->raise();
    }
}

void TMainForm::ShowProgramStatus(const QString &text)
{
    // A magnet-angle determination writes its own status meanwhile.
    if (MagnetAngle && MagnetAngle->bBusy)
        return;
    ProgramStatusTxt->setText(text);
    Paint(ProgramStatusTxt);
    if (StatusObserver)
        StatusObserver(text);
}

void TMainForm::ShowVersions()
{
    QString caption = QStringLiteral("Analytical Ultracentrifuge ZEV  Ver. ") + Services->ProgramVersion;
    if (TestingMode())
        caption += QStringLiteral("  (TESTING MODE)");
    setWindowTitle(caption);
    Paint(this);
}

void TMainForm::RunStartUp()
{
    Services->RunStartUp();
}

void TMainForm::StartUpBegins()
{
    UpdateTimer->stop();
    ScanTimer->stop();
    // With its frame the window may reach past the screen's edge, and its
    // status line, which tells the start-up's steps, with it.
    if (QScreen *screen = this->screen(); screen && isVisible() && !isMaximized()) {
        const QRect room = screen->availableGeometry();
        const QSize frame = frameGeometry().size() - size();
        if (!room.contains(frameGeometry())) {
            resize(size().boundedTo(room.size() - frame));
            move(room.topLeft());
        }
    }
    ShowStartUpLook();
}

QWidget *TMainForm::MonitorArea()
{
    return MonitorPanel;
}

QWidget *TMainForm::GraphArea()
{
    return GraphPanel;
}

void TMainForm::DockDataGraphs()
{
    DataGraphsPlace(QStringLiteral("Docked1"));
}

void TMainForm::RepaintWindow()
{
    Paint(this);
}

void TMainForm::StartUpShown()
{
    ShowStepDisplay(true);
    State.LastRSTime = Now();
}

void TMainForm::StartUpEnds()
{
    // What arrived while the start-up blocked is handled while it still
    // counts as running: a close asked for meanwhile is refused now, not
    // carried out once the start-up is over.
    QCoreApplication::processEvents();
    showMaximized();
    UpdateTimer->stop();
    Paint(this);
    UpdateTimer->stop();

    ExpInProgTxt->setEnabled(true);
    ExpInProgTxt->setStyleSheet(QStringLiteral("color: white; background-color: blue;"));
    ExpInProgTxt->setText(QStringLiteral("Initializing systems"));
    ExpInProgTxt->show();

    RunClip(StartUpAnimation, false);
    StartUpPanel->hide();
    Paint(this);

    UpdateTimer->start();
}

void TMainForm::BeginMachineStart()
{
    Services->FirstPollPending = false;
    UpdateTimer->stop();
    MachineStart->start();
    File1->menuAction()->setEnabled(true);
}

void TMainForm::MachineStartTimer()
{
    Services->MachineStartTimer();
}

void TMainForm::MachineStartHandOver()
{
    UpdateStatus();
    if (StatusTxt->text() == QLatin1String("Running"))
        Machine->bMachineStarted = true;
    RunClip(InitAVI, false);
    InitAVI->hide();
    HideRunBanner();
    ShowProgramStatus(Blank);
    if (!Services->StartUpPending)
        UpdateTimer->start();
}

void TMainForm::MachineStartDone()
{
    UpdateControlStates();
    UpdateStartStopButtons();
}

void TMainForm::LoadLastSettings()
{
    XLData *desired = Machine->Desired;
    Machine->RequestedSpeed = QStringLiteral("0");
    RpmSetTxt->setText(Machine->RequestedSpeed);
    desired->SetSpeed(QStringLiteral("0"));

    TXLTable *t = XLMTables->DesiredSettings;
    const bool open = t->Open();
    if (open)
        t->First();
    const QString acceleration = QString::number(open ? t->FieldByName(DBField::LastDesiredValues::Acceleration).AsInteger() : 0);
    const QString deceleration = QString::number(open ? t->FieldByName(DBField::LastDesiredValues::Deceleration).AsInteger() : 0);
    desired->SetAnAcceleration(acceleration);
    desired->SetAcceleration(acceleration);
    desired->SetAnDeceleration(deceleration);
    desired->SetDeceleration(deceleration);
    const double temperature = open ? t->FieldByName(DBField::LastDesiredValues::Temperature).AsFloat() : 0.0;
    Machine->RequestedTemperature = QString::number(std::isfinite(temperature) ? int(temperature) : 0);
    desired->SetTemperatureText(Machine->RequestedTemperature);
    ShowRequestedTemperature();
    TimeSetTxt->setText(QStringLiteral("Hold"));
    desired->SetRunTime(QStringLiteral("Hold"));
    t->Close();
    desired->SendPending = true;
}

void TMainForm::SetupExperiment()
{
    LockAllControls();
    ShowBusyClip();
    ShowProgramStatus(QStringLiteral("Get data from the most recent experiment."));
    Experiment->ReadLast();
    ShowProgramStatus(QStringLiteral("Get data from method: ") + QString::number(XLMethod->MethodID));
    XLMethod->ReadLastDB();
    ApplyMethodSettings();
    Steps->ReadDB(XLMethod->MethodID);

    ExpNameTxt->setText(Experiment->GetName());
    MetNameTxt->setText(XLMethod->MethodName);
    UserNameTxt->setText(XLUser->GetUserNameByID());

    ShowProgramStatus(QStringLiteral("Get rotor, cell, channel and detector data."));
    if (!TheRotorData->Loaded)
        TheRotorData->ReadDB();
    TLiveWait::Run(0); // the window answers between these long reads
    if (TheSamples && TheSamples->List.size() != TheRotorData->TotalChannels())
        TheSamples->Build();
    if (TestingMode() && TheSamples)
        TheSamples->SetCalibrationSeries();

    ShowProgramStatus(QStringLiteral("Get speed factors"));
    SpeedFactor->ReadDB();

    ShowProgramStatus(QStringLiteral("Initialize signal simulator"));
    if (SignalSimulator)
        SignalSimulator->Setup();
    if (TestingMode() && TheSamples)
        TheSamples->SetCalibrationSeries();

    ShowDataPath();
    if (!Services->StartUpPending)
        UpdateControlStates();
    HideBusyClip();
}

void TMainForm::ApplyMethodSettings()
{
    if (Machine)
        Machine->TemperatureSystem->bTemperatureOK = false;
    // No step, no temperature: the request stays what the drive has, as
    // RequestStepTemperature does; -1 is outside the drive's range.
    if (Machine) {
        const int temperature = Steps->CurrentTemperature();
        Machine->RequestedTemperature =
            QString::number(temperature != -1 ? temperature : Machine->Desired->GetTemperatureValue() / 10);
    }
    State.WaitForTemp = XLMethod->WaitForTemp;
    State.TempEquilibrated = !State.WaitForTemp;
    State.TempEquilibrating = false;
    State.TemperatureOverride = false;
    State.TempReachedTime = -1.0;
    if (Machine)
        Machine->VacuumSystem->bWaitVacuum = XLMethod->WaitForVacuum;
}

void TMainForm::ShowRequestedTemperature()
{
    XLData d;
    d.SetTemperature(Machine->GetRequestedTemperature());
    TempSetTxt->setText(d.FormatTemperature());
}

void TMainForm::RequestStepTemperature()
{
    int temperature = Steps->CurrentTemperature();
    if (temperature == -1)
        temperature = Machine->Desired->GetTemperatureValue() / 10;
    Machine->RequestedTemperature = QString::number(temperature);
    ShowRequestedTemperature();
    Machine->SendSettings();
}

bool TMainForm::SetFloFocus()
{
    return Services->SetFloFocus();
}

void TMainForm::ShowDataPath()
{
    const QString path = Experiment ? Experiment->GetDataPath() : QString();
    DataPathTxt->setToolTip(path);
    DataPathTxt->setText(path.size() <= 30 ? path : path.left(10) + QStringLiteral("...") + path.right(10));
}

void TMainForm::UpdateRunBanner()
{
    if (Services->StartUpPending || ExpInProgTxt->isHidden() || !Experiment)
        return;
    if (Experiment->ExperimentPaused) {
        ExpInProgTxt->setText(QStringLiteral("Experiment paused"));
        ExpInProgTxt->setStyleSheet(QStringLiteral("color: yellow; background-color: red;"));
    } else if (Experiment->ExperimentStarted) {
        ExpInProgTxt->setText(QStringLiteral("Experiment in progress"));
        ExpInProgTxt->setStyleSheet(QStringLiteral("color: yellow; background-color: green;"));
    } else if (Experiment->ExperimentDone) {
        ExpInProgTxt->setText(State.MethodStopped ? QStringLiteral("Method stopped") : QStringLiteral("** Protocol Complete **"));
        ExpInProgTxt->setStyleSheet(QStringLiteral("color: white; background-color: navy;"));
        ExpInProgTxt->show();
    } else {
        ExpInProgTxt->setText(Blank);
        ExpInProgTxt->hide();
    }
}

void TMainForm::HideRunBanner()
{
    ExpInProgTxt->setText(Blank);
    ExpInProgTxt->hide();
    UpdateControlStates();
}

// ---------------------------------------------------------------- shut-down

bool TMainForm::FormCloseQuery()
{
    // A failed login ends the program whatever state it is in.
    if (Services->Terminating)
        return true;
    // During the start-up only a close signal closes, once it has stopped.
    if (Services->StartUpPending && (!FCloseUnasked || Services->StartUpRunning()))
        return false;
    UpdateTimer->stop();
    FInCloseQuery = true;
    const bool scanning = ScanTimer->isActive();
    ScanTimer->stop();
    UpdateRunBanner();

    // A run that has put data in its folder (started, or ended before this
    // close) gets its report when that folder holds none yet.
    const QDir data(Experiment ? Experiment->GetDataPath() : QString());
    if (Experiment && !Experiment->GetDataPath().isEmpty() && data.exists()
        && !QFileInfo::exists(data.filePath(QStringLiteral("Report.rtf")))) {
        ShowProgramStatus(QStringLiteral("Saving experiment report"));
        SaveExperimentReport();
    }

    ShowProgramStatus(QStringLiteral("Checking user preferences for logs"));
    if (FCloseUnasked) {
        // No one is there to answer: everything is kept.
        Notes->WriteDB();
        RunLog->WriteDB();
        FInCloseQuery = false;
        if (Experiment)
            Experiment->ExperimentDone = false;
        return true;
    }
    if (XLUser && XLUser->AccessID > TXLUser::OperatorAccount) {
        ApplyLogPreferences();
    } else {
        Notes->WriteDB();
        RunLog->WriteDB();
    }

    // While the question is open its own timer keeps the laser's status update going.
    TExitYesNoFrm confirm(this);
    TExitYesNoFrm::UpdateStatusLights = [this] { UpdateStatusLights(); };
    const bool yes = TPrompt::Current().Exec(&confirm) == QDialog::Accepted;
    TExitYesNoFrm::UpdateStatusLights = {};
    FInCloseQuery = false;
    if (!yes && !Services->Terminating) {
        if (!Services->StartUpPending)
            UpdateTimer->start();
        if (scanning)
            ScanTimer->start();
        UpdateRunBanner();
        return false;
    }
    if (Experiment)
        Experiment->ExperimentDone = false;
    return true;
}

void TMainForm::ApplyLogPreferences()
{
    TLogOptionsFrm dialog(this);
    TPrompt::Current().Exec(&dialog);
    const int number = Experiment ? Experiment->GetExperimentID() : 0;
    if (dialog.KeepNotes())
        Notes->WriteDB();
    else
        Notes->DeleteExperimentNotes(number);
    if (dialog.KeepRunLog())
        RunLog->WriteDB();
    else
        RunLog->DeleteExperiment(number);
    if (!dialog.KeepExperiment() && Experiment)
        Experiment->RemoveAllRecords(number);
}

void TMainForm::CloseOnSignal()
{
    if (FClosing || FCloseOnSignalQueued)
        return;
    // No one may be there to answer: a box open now is dismissed as its
    // Cancel would, a running start-up stops after its step, and the close
    // goes on once the start-up or the close question has returned.
    Services->StopStartUp = true;
    const bool dismissed = TCloseSignals::DismissModal();
    if (dismissed || Services->StartUpRunning() || FInCloseQuery) {
        FCloseOnSignalQueued = true;
        QTimer::singleShot(dismissed ? 200 : 500, this, [this] {
            FCloseOnSignalQueued = false;
            CloseOnSignal();
        });
        return;
    }
    FCloseUnasked = true;
    close();
    FCloseUnasked = false;
}

void TMainForm::FormClose()
{
    UpdateTimer->stop();
    ScanTimer->stop();
    if (OpticalSystems) {
        OpticalSystems->LaserOff();
        OpticalSystems->PMTOff();
    }
    ShowProgramStatus(QStringLiteral("Parking stepping motors"));
    if (SteppingMotors)
        SteppingMotors->InitializeUnits();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (FClosing) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FClosing = true;
    FormClose();
    event->accept();
    // No timer of the program runs after its close.
    Services->MachineStart->stop();
    Run->StopTimers();
    // The tool windows go with it, and the program ends once this close has
    // returned (the destruction then frees the services): a window left open
    // does not keep it running.
    std::vector<QPointer<QWidget>> others;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible())
            others.emplace_back(window);
    for (const QPointer<QWidget> &window : others)
        if (window)
            window->close();
    Q_EMIT Closed();
}

// ---------------------------------------------------------------- polling

void TMainForm::UpdateTimerTimer()
{
    if (Services->StartUpPending) {
        RunStartUp();
        if (Services->StartUpPending)
            return;
    }
    if (WizardBusy || FInUpdateTick)
        return;
    FInUpdateTick = true;
    // A silent drive link is said on the status line while it lasts.
    if (Machine->CheckLink()) {
        ShowProgramStatus(QStringLiteral("No reply from the centrifuge drive for more than %1 s: check its cable and power")
                              .arg(TMachine::SilenceLimitMs / 1000));
        FLinkSilentShown = true;
    } else if (FLinkSilentShown) {
        ShowProgramStatus(Blank);
        FLinkSilentShown = false;
    }
    RecoverZeroRpm();
    Machine->CheckSpeed();
    UpdateStatusLights();
    UpdateLamps();
    // Without a valid rotor timing only what needs it waits for the next
    // tick; the drive is still polled and the logs still written, so that a
    // bad timing signal never leaves the drive's state unread.
    const bool timing = CheckRotorTiming();
    if (timing && MonitorForm)
        MonitorForm->AddMonitorPoint();
    UpdateStatus();
    if (timing)
        UpdateMagnetAngleLamp();
    ShowStepDisplay(false);
    UpdateControlStates();
    PollMachine();
    const double notesWritten = Notes->LastWriteTime;
    Notes->CheckWrite();
    if (Notes->LastWriteTime != notesWritten)
        WriteLightSourceRunTimes();
    RunLog->CheckWrite();
    FInUpdateTick = false;
}

void TMainForm::RecoverZeroRpm()
{
    if (State.WaitingForZeroRpm && Machine->GetActualSpeed() == 0) {
        Machine->bRotorSpinning = false;
        State.WaitingForZeroRpm = false;
        ForcedWaitTimer->start();
        State.ForcedWaitStart = Now();
    }
}

bool TMainForm::CheckRotorTiming()
{
    if (!TheRotorTiming)
        return true;
    if (!TheRotorTiming->Busy)
        TheRotorTiming->MeasureSpeed();
    if (!TheRotorTiming->SpeedValid && Machine->GetActualSpeed() > 0)
        return false;
    if (TheRotorTiming->Rpm == 0 && Machine->bRotorSpinning) {
        RunLog->Add(RunEvent::RotorStopped);
        // The revolutions counted belong to the run that has ended.
        TheRotorTiming->PulseCount = 0;
        Machine->bRotorSpinning = false;
    }
    Machine->bRotorSpinning = Machine->GetActualSpeed() > 0;
    return true;
}

void TMainForm::UpdateLamps()
{
    SetLamp(FloLight, Options->HasFluorescence ? QStringLiteral("lime") : QStringLiteral("white"));
    SetLamp(CentrifugeLight, Machine->bPowerOn ? QStringLiteral("lime") : QStringLiteral("white"));
    SetLamp(SystemLight, Machine->bSystemBoxOn ? QStringLiteral("lime") : QStringLiteral("white"));
}

void TMainForm::UpdateStatusLights()
{
    TFloLaser *laser = Laser();
    if (laser)
        laser->UpdateStatus(Now());
    if (laser && laser->bOn && !laser->ErrorInput) {
        const QString color = laser->LockedInput ? QStringLiteral("lime") : QStringLiteral("aqua");
        SetLamp(FloReadyLight, color);
        SetLamp(LaserStatLight, color);
    } else if (Options->HasFluorescence) {
        const QString color = laser && laser->ErrorInput ? QStringLiteral("red") : QStringLiteral("yellow");
        SetLamp(FloReadyLight, color);
        SetLamp(LaserStatLight, color);
    } else {
        SetLamp(FloReadyLight, QStringLiteral("white"));
        SetLamp(LaserStatLight, QStringLiteral("aqua"));
    }
}

void TMainForm::UpdateStatus()
{
    if (Services->FirstPollPending) {
        State.Omega2T = 0.0;
        State.RunSeconds = 0.0;
        State.LastStatusTime = Now();
    }
    RpmTxt->setText(Machine->Actual->GetSpeed());
    ShowWithUnit(BarRpmTxt, Machine->Actual->GetSpeed());
    UpdateRpmLight();
    TemperatureTick();
    ShowVacuum();
    CheckPower();
    ReinitializeAfterPowerOn();
    ShowMachineState();
    UpdateOmega2T();
    ShowRequestedSettings();
    UpdateStartStopButtons();
    UpdateSingleScanButton();
    UpdateQuickStartButton();
    ShowDelay();
    ShowWait();
    if (!State.DelayShown && !State.WaitShown)
        ShowWaitStatus();
    RefocusAfterPowerOn();
    State.LastStatusTime = Now();
}

void TMainForm::UpdateRpmLight()
{
    const int actual = Machine->GetActualSpeed();
    const int requested = XLData::TextToInt(Machine->RequestedSpeed);
    if (actual == 0 || std::abs(actual - requested) <= 100)
        SetLamp(RpmLight, QString());
    else
        SetLamp(RpmLight, actual > requested ? QStringLiteral("red") : QStringLiteral("blue"));
}

void TMainForm::TemperatureTick()
{
    Machine->UpdateTemperature();
    CheckTemperatureSpec();
    ShowTemperature();
    if (!Machine->VacuumSystem->bVacuumOK)
        return;
    if (!State.WaitForTemp) {
        Machine->TemperatureSystem->bTemperatureOK = true;
        return;
    }
    if (Experiment->ExperimentStarted)
        CheckTemperatureReached();
    CheckEquilibration();
}

bool TMainForm::CheckTemperatureSpec()
{
    TTemperatureSystem *ts = Machine->TemperatureSystem;
    const bool inside = ts->IsTemperatureOK();
    const bool protocol = Experiment && Experiment->ProtocolStarted;
    if (!inside && !protocol) {
        ts->bTemperatureOK = false;
        State.TempEquilibrating = false;
        // Back inside, the temperature settles again before it counts as
        // reached: a paused method could otherwise never resume.
        State.TempEquilibrated = !State.WaitForTemp;
        State.TempReachedTime = -1.0;
        if (State.TempInSpecLogged) {
            RunLog->Add(RunEvent::TemperatureToleranceChanged);
            State.TempInSpecLogged = false;
        }
        return false;
    }
    if (!inside) {
        if (!State.TempOutOfSpecNoted) {
            RunLog->Add(RunEvent::TemperatureChanged);
            Notes->AddNote(QStringLiteral("Temperature out of spec after protocol started"), TNotes::TemperatureNote);
            State.TempOutOfSpecNoted = true;
        }
        return true;
    }
    if (protocol) {
        ts->bTemperatureOK = true;
        if (State.TempOutOfSpecNoted) {
            RunLog->Add(RunEvent::TemperatureToleranceChanged);
            Notes->AddNote(QStringLiteral("Temperature back in spec after protocol started"), TNotes::TemperatureNote);
            State.TempOutOfSpecNoted = false;
        }
    }
    return true;
}

void TMainForm::CheckTemperatureReached()
{
    Machine->UpdateTemperature();
    if (!Machine->TemperatureSystem->IsTemperatureOK())
        return;
    if (Experiment->ExperimentStarted && !Experiment->ProtocolStarted && !State.TempEquilibrating && !State.TempEquilibrated) {
        State.TempReachedTime = Now();
        Machine->TemperatureSystem->bTemperatureOK = false;
        State.TempEquilibrating = true;
        State.TempEquilibrated = false;
    }
    if (!State.TempInSpecLogged) {
        State.TempInSpecLogged = true;
        RunLog->Add(RunEvent::TemperatureToleranceChanged);
    }
}

void TMainForm::CheckEquilibration()
{
    if (State.TempEquilibrated || !State.TempEquilibrating || State.TempReachedTime < 0)
        return;
    if (TFloLaser *laser = Laser())
        laser->ResetIdleTime();
    const double wait = XLMethod->WaitAfterTemp == 0 ? 10.0 : double(XLMethod->WaitAfterTemp);
    if (Now() - State.TempReachedTime >= wait) {
        State.TempEquilibrating = false;
        State.TempEquilibrated = true;
        Machine->TemperatureSystem->bTemperatureOK = true;
    }
}

void TMainForm::ShowTemperature()
{
    const QString text = Machine->GetActualTemperatureText();
    TempTxt->setText(text);
    ShowWithUnit(BarTempTxt, text);
    const double difference = Machine->TemperatureSystem->GetDifference();
    if (difference == 0.0)
        SetLamp(TempLight, QString());
    else
        SetLamp(TempLight, difference > 0 ? QStringLiteral("red") : QStringLiteral("blue"));
}

void TMainForm::ShowVacuum()
{
    Machine->UpdateVacuum();
    ShowWithUnit(VacTxt, Machine->VacuumText);
    TVacuumSystem *vs = Machine->VacuumSystem;
    if (vs->bPumpDown && Now() - vs->PumpDownStart > 1200 && !FLeakWarned) {
        FLeakWarned = true;
        const QString text = QStringLiteral("Warning: Time to reach 50 microns > 20 minutes. Possible leak.");
        ErrorLog->AddError(text);
        Notes->AddNote(text, TNotes::GeneralNote);
    }
}

void TMainForm::CheckPower()
{
    Machine->CheckSystemBox();
    Machine->UpdateVacuum();
    const QString caption = QStringLiteral("Check that power is on");
    const bool counting = FlashBox->Timer1->isActive();
    if (!Machine->bPowerOn || !Machine->bSystemBoxOn) {
        if (!counting && !FlashBox->NoShow->isChecked())
            FlashBox->Notify(caption, Machine->bSystemBoxOn ? QStringLiteral("Centrifuge power not on!")
                                                            : QStringLiteral("System interface box not on!"));
        // The magnet angle found so far no longer holds.
        if (MagnetAngle)
            MagnetAngle->bAngleChecked = false;
        if (!Machine->bSystemBoxOn)
            State.PowerWasOff = true;
    } else if (counting && FlashBox->windowTitle() == caption) {
        FlashBox->hide();
        FlashBox->Timer1->stop();
    }
}

void TMainForm::ReinitializeAfterPowerOn()
{
    if (!State.PowerWasOff || !Machine->bSystemBoxOn || !Machine->bPowerOn)
        return;
    COMPorts->InitializeSteppers();
    Options->Load();
    const int count = Options->PresentSystemCount;
    Options->Setup();
    if (count != Options->PresentSystemCount) {
        ShowProgramStatus(QStringLiteral("Set up the experiment"));
        SetupExperiment();
        ShowProgramStatus(Blank);
    }
    if (MagnetAngle)
        MagnetAngle->bAngleChecked = false;
    // Once re-initialised the power counts as back, whatever the method
    // uses; the focus follows when the method uses fluorescence.
    State.PowerWasOff = false;
    FRefocusPending = true;
}

void TMainForm::RefocusAfterPowerOn()
{
    if (!FRefocusPending || !Machine->bPowerOn)
        return;
    if (XLMethod->UseFluorescence && !SetFloFocus())
        ErrorLog->AddError(QStringLiteral("Unable to set fluorescence focus position"));
    FRefocusPending = false;
}

void TMainForm::ShowMachineState()
{
    if (Machine->LinkSilent())
        StatusTxt->setText(QStringLiteral("No reply from drive"));
    else
        StatusTxt->setText(Machine->CommunicationsOK() ? Machine->StateText() : QStringLiteral("Initializing"));
    if (Machine->Shutdown) {
        const QString text = QStringLiteral("Machine shut down by an error. Protocol aborted.");
        ErrorLog->AddError(text);
        Notes->AddNote(text, TNotes::GeneralNote);
        ProtocolDone();
        Machine->Shutdown = false;
    }
}

void TMainForm::UpdateOmega2T()
{
    if (Machine->bRotorSpinning) {
        const double elapsed = Now() - State.LastStatusTime;
        if (State.Omega2T == 0.0 && Machine->CommunicationsOK()) {
            bool ok = false;
            const double seeded = Machine->Actual->FormatOmega2T().toDouble(&ok);
            State.Omega2T = ok && std::isfinite(seeded) ? seeded : 0.0;
            const QString runTime = Machine->Actual->GetRunTime();
            if (runTime.compare(QLatin1String("hold"), Qt::CaseInsensitive) != 0) {
                const int hhmm = XLData::TextToInt(runTime); // hours x 100 + minutes
                State.RunSeconds = (hhmm / 100) * 3600.0 + (hhmm % 100) * 60.0;
            }
        }
        const double omega = Machine->GetActualSpeed() * M_PI / 30.0;
        State.Omega2T += elapsed * omega * omega;
        Machine->Omega2TText = XLData::FormatExponent(State.Omega2T);
        State.RunSeconds += elapsed;
        Machine->ElapsedText = QString::number(qint64(State.RunSeconds)).rightJustified(7, QLatin1Char('0'));
        if (TestingMode()) {
            // The simulated drive reports the same, in its own five digits.
            Machine->Actual->SetOmega2TValue(State.Omega2T);
            const qint64 seconds = qMax<qint64>(0, qint64(Now() - Machine->SpeedRequestTime));
            Machine->Actual->SetRunTime(QStringLiteral("%1%2")
                                            .arg(seconds / 3600, 3, 10, QLatin1Char('0'))
                                            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0')));
        }
    } else {
        Machine->Omega2TText = XLData::FormatExponent(0.0);
        Machine->ElapsedText = QStringLiteral("0000000");
        State.Omega2T = 0.0;
        State.RunSeconds = 0.0;
    }
    W2Txt->setText(Machine->Omega2TText);
    RunTimeTxt->setText(TimeSetTxt->text() == QLatin1String("Hold") ? QStringLiteral("Elapsed:")
                                                                     : QStringLiteral("Remaining:"));
    TimeElapsedTxt->setText(Machine->Actual->FormatRunTime());
}

void TMainForm::ShowRequestedSettings()
{
    XLData *desired = Machine->Desired;
    if (!desired->SendPending)
        return;
    RpmSetTxt->setText(desired->GetSpeed());
    Machine->RequestedSpeed = desired->GetSpeed();
    ShowRequestedTemperature();
    desired->SendPending = false;
}

void TMainForm::UpdateSingleScanButton()
{
    OneFScanBtn->setEnabled(Machine->bRotorSpinning && Machine->VacuumSystem->bVacuumOK && !State.WaitingForZeroRpm
                            && TheRotorTiming && TheRotorTiming->AtSpeed() && MagnetAngle
                            && MagnetAngle->bAngleChecked && !MagnetAngle->bBusy && LaserStable());
}

void TMainForm::UpdateQuickStartButton()
{
    TemperatureQuickStart->setEnabled(Machine->VacuumSystem->bVacuumOK
                                      && !(FluorescenceSystem && FluorescenceSystem->IsPassRunning())
                                      && !State.WaitingForZeroRpm && LaserStable() && Experiment->ExperimentStarted
                                      && !Experiment->ProtocolStarted && XLUser->AccessID > TXLUser::OperatorAccount);
}

void TMainForm::ShowWaitStatus()
{
    TVacuumSystem *vs = Machine->VacuumSystem;
    TTemperatureSystem *ts = Machine->TemperatureSystem;
    QString first = Blank;
    QString second = Blank;
    if (vs->bPumpDown) {
        first = QStringLiteral("Pumpdown in progress");
        second = QStringLiteral("Time pumping: ") + Utility::SecondsToHMS(Now() - vs->PumpDownStart);
    } else if (!State.TempEquilibrated && State.TempReachedTime >= 0) {
        const double wait = XLMethod->WaitAfterTemp == 0 ? 10.0 : double(XLMethod->WaitAfterTemp);
        first = QStringLiteral("Wait for stable temperature");
        second = QStringLiteral("Time remaining: ") + Utility::SecondsToHMS(qMax(0.0, wait - (Now() - State.TempReachedTime)));
    } else if (!ts->bTemperatureOK) {
        first = QStringLiteral("Waiting to reach ") + TempSetTxt->text() + QStringLiteral(" C");
        XLData d;
        d.SetTemperature(ts->GetDifference());
        second = QStringLiteral("Now ") + d.FormatTemperature() + QStringLiteral(" C different.");
    } else if (State.WaitingForZeroRpm) {
        second = QStringLiteral("Waiting for zero rpm");
    } else if (State.ForcedWaitActive) {
        second = QStringLiteral("Requested user wait: ")
               + Utility::SecondsToHMS(qMax(0.0, double(State.ForcedWait) - (Now() - State.ForcedWaitStart)));
    } else if (XLMethod->UseFluorescence && !LaserStable()) {
        TFloLaser *laser = Laser();
        if (laser)
            second = laser->GetStatusText() + Blank + Utility::SecondsToHMS(laser->OnTime);
    }
    SysInfTxt1->setText(first);
    SysInfTxt2->setText(second);
}

void TMainForm::UpdateMagnetAngleLamp()
{
    if (!MagnetAngle)
        return;
    const bool running = Experiment->ExperimentStarted && !Experiment->ExperimentPaused;
    if (!running && Machine->bPowerOn && Machine->bRotorSpinning && LaserStable()
        && MagnetAngle->FindCalibrationCell() >= 0 && !MagnetAngle->bBusy) {
        if (MagnetAngleNeeded(Machine->RequestedSpeed)) {
            StartMagnetAngle();
        } else if (MagnetAngle->bAngleChanged) {
            UpdateControlStates();
            MagnetAngle->bAngleChanged = false;
        }
    }
    QString color = QStringLiteral("white");
    if (MagnetAngle->bBusy)
        color = QStringLiteral("yellow");
    else if (MagnetAngle->bAngleChecked)
        color = QStringLiteral("lime");
    else if (LampColor(MagnetAngleLight) == QLatin1String("red"))
        color = QStringLiteral("red"); // a failure stays shown
    SetLamp(MagnetAngleLight, color);
    SetLamp(MagStatLgt, color);
}

void TMainForm::ShowStepDisplay(bool initial)
{
    if (Experiment->ExperimentDone) {
        for (QLabel *l : {TTxt, SpeedTxt, StepNumTxt, StepTotTxt, RepTotTxt, DelayTxt, IntervalTxt, FScanNumTxt,
                          ScansDoneTxt})
            l->clear();
        ClearScanDisplay();
        RpmSetTxt->setText(Machine->RequestedSpeed);
        return;
    }
    if (!(Services->StartUpPending || Experiment->ExperimentStarted || initial))
        return;
    TTxt->setText(QString::number(Steps->CurrentTemperature()));
    SpeedTxt->setText(QString::number(Steps->CurrentRotorSpeed()));
    StepNumTxt->setText(QString::number(Steps->Current + 1));
    StepTotTxt->setText(QString::number(Steps->Count));
    RepTotTxt->setText(Utility::StepValueText(Steps->CurrentRepetitions()));
    const int scanNumber = FluorescenceSystem ? FluorescenceSystem->ScanNumber : 1;
    ScansDoneTxt->setText(QStringLiteral("Scans completed: ") + QString::number(scanNumber - 1));
    const int repetitions = Steps->CurrentRepetitions();
    if (repetitions >= 0) {
        DurationTxt->setText(QStringLiteral("Scans in this step:"));
    } else if (State.FirstScanTime < 0) {
        DurationTxt->setText(QStringLiteral("Duration will be:"));
    } else {
        DurationTxt->setText(QStringLiteral("Time remaining:"));
        RepTotTxt->setText(Utility::SecondsToShortTime(std::max(0.0, -repetitions - (Now() - State.FirstScanTime))));
    }
    // The running delay and interval as the step sequencer shows them.
    if (Steps->CurrentDelay() == -1)
        DelayTxt->setText(QStringLiteral("00:00:00"));
    else
        ShowDelay();
    if (Steps->CurrentInterval() == -1)
        IntervalTxt->setText(QStringLiteral("00:00:00"));
    else
        ShowWait();
    if (State.TakeScans)
        FScanNumTxt->setText(QString::number(scanNumber));
}

void TMainForm::ShowScanProgress()
{
    TFluorescenceSystem *fs = FluorescenceSystem;
    if (!fs || !fs->bScanning)
        return;
    const double position = fs->GetPosition();
    // The share of the pass's steps taken, whichever way the axis sweeps.
    const int steps = qMax(1, fs->StepCount);
    FBar->setValue(qBound(0, int(1000.0 * fs->StepCounter / steps), 1000));
    // Called every scan tick: a style sheet applied again re-polishes the label.
    static const QString scanning = QStringLiteral("color: yellow; background-color: green;");
    if (FStatusTxt->styleSheet() != scanning)
        FStatusTxt->setStyleSheet(scanning);
    // ElapsedTime is in milliseconds; the display is the pass's time in seconds.
    FStatusTxt->setText(QString::number(position, 'f', 3) + QStringLiteral(" cm") + QStringLiteral(" Time: ")
                        + Utility::SecondsToHMS(fs->ElapsedTime / 1000));
    FGainTxt->show();
    FScanNumTxt->show();
    FScnTxt->show();
    const int voltage = fs->CurrentSetting ? fs->CurrentSetting->Voltage : fs->CurrentVoltage;
    const int gain = fs->CurrentSetting ? fs->CurrentSetting->Gain : fs->CurrentGain;
    FGainTxt->setText(QStringLiteral("Using gain ") + QString::number(qRound(voltage / 4095.0 * 100.0))
                      + QStringLiteral("% x ") + QString::number(gain) + QStringLiteral(" for"));
    QString cells = QStringLiteral("Cell #: ");
    const int count = TheRotorData ? TheRotorData->GetNumberOfCells() : 0;
    for (int i = 0; i < count; ++i) {
        const CellData *cell = TheRotorData->GetCell(i);
        const bool inPass = i < int(fs->bSameGain.size()) && fs->bSameGain[i];
        const bool calibration = cell && cell->CellName == QLatin1String("Calibration");
        const bool allCells = fs->bAllCells && cell && cell->DoScanFluorescence;
        if (inPass || calibration || allCells)
            cells += QString::number(i + 1) + Blank;
    }
    CellsBeingScannedTxt->setText(cells);
    CellsBeingScannedTxt->show();
    FloGrp->update(); // painted by the event loop, not inside the scan tick
}

void TMainForm::PollMachine()
{
    if (FluorescenceSystem && FluorescenceSystem->bCarriageReturn)
        UpdateDataGraphs();
    if (FluorescenceSystem && FluorescenceSystem->bScanning && !State.WaitingBetweenScans) {
        ShowScanProgress();
        Machine->SendCommand(QStringLiteral("RX"));
        return;
    }
    if (!DataGraphsShown() && Experiment && Experiment->ExperimentStarted)
        ReloadDataGraphs();
    ClearScanDisplay();
    const bool changed = Machine->Desired->SendPending;
    // Five whole timer seconds (10 s at 2500 ms); never below 5 s, so that an
    // interval under a second still leaves ticks for the status request.
    const double threshold = std::max(5.0, std::trunc(UpdateTimer->interval() / 1000.0) * 5.0);
    if (changed || Services->FirstPollPending || Now() - State.LastRSTime >= threshold) {
        Machine->SendCommand(QStringLiteral("RS"));
        State.LastRSTime = Now();
        if (Services->FirstPollPending)
            BeginMachineStart();
    } else {
        Machine->SendCommand(QStringLiteral("RX"));
    }
}

// ---------------------------------------------------------------- controls

void TMainForm::UpdateControlStates()
{
    if (Services->MachineStartPending) {
        LockAllControls();
        return;
    }
    if (!Machine || !MagnetAngle || !TheRotorTiming)
        return;
    if (MagnetAngle->bBusy) {
        LockForMagnetAngle();
        return;
    }
    ApplyControlStates(TControlRules::States(ControlState(), XLUser ? XLUser->AccessID : -1));
}

void TMainForm::ApplyControlStates(const TControlStates &states)
{
    for (auto it = states.begin(); it != states.end(); ++it) {
        const QString &name = it.key();
        if (auto *menu = menuBar()->findChild<QMenu *>(name, Qt::FindDirectChildrenOnly))
            menu->menuAction()->setEnabled(it.value());
        else if (MenuAction(name))
            SetItemEnabled(name, it.value());
        else if (auto *widget = findChild<QWidget *>(name))
            widget->setEnabled(it.value() && ButtonAvailable(name));
    }
    if (states.value(QStringLiteral("ToolBar1"))) {
        UpdateSingleScanButton();
        UpdateQuickStartButton();
    }
}

bool TMainForm::ButtonAvailable(const QString &button) const
{
    // A tool button goes through its item's handler, or its own opener.
    static const QHash<QString, QString> items = {{QStringLiteral("WizBtn"), QStringLiteral("Experimentsetupwizard1")},
                                                  {QStringLiteral("RtrBtn"), QStringLiteral("Rotorsetup1")},
                                                  {QStringLiteral("ExpBtn2"), QStringLiteral("Experimentalsetup1")},
                                                  {QStringLiteral("ShowStepsBtn"), QStringLiteral("Experimentalmethod1")}};
    if (items.contains(button))
        return MenuItemAvailable(items.value(button));
    if (button == QLatin1String("MetBtn") || button == QLatin1String("CellBtn"))
        return bool(FindMenuWindow(button));
    return true;
}

void TMainForm::LockAllControls()
{
    TControlState locked;
    locked.MachineStartPending = true;
    ApplyControlStates(TControlRules::States(locked, TXLUser::ServiceAccount));
    OneFScanBtn->setEnabled(false);
    TemperatureQuickStart->setEnabled(false);
}

void TMainForm::LockForMagnetAngle()
{
    TControlState locked;
    locked.MagnetAngleBusy = true;
    ApplyControlStates(TControlRules::States(locked, TXLUser::ServiceAccount));
    TemperatureQuickStart->setEnabled(false);
}

void TMainForm::EnableSpeedControls(bool on)
{
    RpmBtn->setEnabled(on);
    RpmBtn2->setEnabled(on);
    SetItemEnabled(QStringLiteral("Rotorspeed1"), on);
}

void TMainForm::EnableTemperatureControls(bool on)
{
    TBtn->setEnabled(on);
    TBtn2->setEnabled(on);
    SetItemEnabled(QStringLiteral("Temperature1"), on);
}

void TMainForm::EnableRunTimeControls(bool on)
{
    TimeBtn->setEnabled(on);
    TimeBtn2->setEnabled(on);
    SetItemEnabled(QStringLiteral("Runtime1"), on);
}

void TMainForm::LoadClips()
{
    // "watch" and "timehd" are the delay and busy clips: busy bars here.
    RunClip(DelayAVI, false);
    RunClip(BusyAVI, false);
}

void TMainForm::ShowBusyClip()
{
    BusyAVI->show();
    RunClip(BusyAVI, true);
}

void TMainForm::HideBusyClip()
{
    RunClip(BusyAVI, false);
    BusyAVI->hide();
}

// ---------------------------------------------------------------- remote control

TControlState TMainForm::ControlState() const
{
    TControlState s;
    s.MachineStartPending = Services->MachineStartPending;
    s.MagnetAngleBusy = MagnetAngle && MagnetAngle->bBusy;
    s.AngleFailed = MagnetAngle && MagnetAngle->bAngleFailed;
    s.ManualScan = ManualScanTimer && ManualScanTimer->isActive();
    if (Machine) {
        s.MachineStarted = Machine->bMachineStarted;
        s.MachineStopping = Machine->bStopping;
        s.RotorSpinning = Machine->bRotorSpinning;
        s.Communicating = Machine->CommunicationsOK();
    }
    if (Experiment) {
        s.ExperimentStarted = Experiment->ExperimentStarted;
        s.ExperimentPaused = Experiment->ExperimentPaused;
        s.ProtocolStarted = Experiment->ProtocolStarted;
    }
    s.SedimentationVelocity = XLMethod && XLMethod->IsSedimentationVelocity;
    s.HasFluorescence = Options && Options->HasFluorescence;
    s.Testing = TestingMode();
    s.AngleDone = MagnetAngle && MagnetAngle->bAngleChecked;
    s.LightStable = LaserStable();
    s.LaserOn = Laser() && Laser()->bOn;
    if (Machine) {
        s.VacuumForLaser = Machine->VacuumSystem->bBelow175;
        s.SpeedRequested = !Machine->RequestedSpeed.isEmpty() && Machine->RequestedSpeed != QLatin1String("0");
    }
    return s;
}

bool TMainForm::IsControlEnabled(TControl control, int accessId)
{
    if (!Machine || !Experiment)
        return false;
    // A client may not log the instrument's user in or out: the login is
    // the operator's at the instrument.
    if (control == TRemoteControls::Login1)
        return false;
    if (control == TRemoteControls::RtrBtn && !ButtonAvailable(QStringLiteral("RtrBtn")))
        return false;
    if (control == TRemoteControls::MetBtn && !ButtonAvailable(QStringLiteral("MetBtn")))
        return false;
    return TControlRules::Enabled(control, ControlState(), accessId);
}

void TMainForm::PressControl(TControl control, QObject *)
{
    if (control == TRemoteControls::StartBtn)
        StartBtnClick();
    else if (control == TRemoteControls::StopBtn)
        StopBtnClick();
    else if (control == TRemoteControls::TBtn)
        Temperature1Click();
    else if (control == TRemoteControls::RpmBtn)
        Rotorspeed1Click();
    else if (control == TRemoteControls::RtrBtn)
        RunMenuItem(QStringLiteral("Rotorsetup1"));
    else if (control == TRemoteControls::MetBtn)
        Showavailablemethods1Click();
}

QString TMainForm::RunBannerText()
{
    return ExpInProgTxt->isHidden() ? QString() : ExpInProgTxt->text();
}

bool TMainForm::IsAtSpeed(int rpm)
{
    return Machine && Machine->VacuumSystem->bVacuumOK && Machine->TemperatureSystem->bTemperatureOK
        && TheRotorTiming && TheRotorTiming->NearRpm(rpm, 100);
}
