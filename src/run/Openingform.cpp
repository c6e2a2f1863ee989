#include "run/Openingform.h"

#include "acquisition/Cellgraphs.h"
#include "acquisition/Flolaser.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/Errorfrm.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "core/RunEvents.h"
#include "core/SystemNumbers.h"
#include "core/Utility.h"
#include "core/WindowFit.h"
#include "core/XLUser.h"
#include "instrument/ADSetting.h"
#include "instrument/Adboard.h"
#include "instrument/COMPorts.h"
#include "instrument/Machine.h"
#include "instrument/MonitorForm.h"
#include "instrument/Rotortiming.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "run/ControlRules.h"
#include "run/MenuWindows.h"
#include "run/RunHelpers.h"
#include "run/ZEVsocket.h"
#include "setup/Averaging.h"
#include "setup/Celldata.h"
#include "setup/Detectorangles.h"
#include "setup/Experiment.h"
#include "setup/Rotordata.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <cmath>

using RunHelpers::Blank;
using RunHelpers::Laser;
using RunHelpers::LaserStable;

namespace {
void RunClip(QProgressBar *clip, bool run)
{
    clip->setRange(0, run ? 0 : 1);
}

void Paint(QWidget *widget)
{
    if (widget->isVisible())
        widget->repaint();
}

}

TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent), Services(new TServices(this, this)),
      Run(new TRunControl(Services->Context, this, &Questions, this)),
      Watch(new TMachineWatch(Run->State, Services->Context, this, this))
{
    setObjectName(QStringLiteral("MainForm"));
    Run->Follow(Watch);
    setWindowTitle(QStringLiteral("AU ZEV"));
    connect(Services, &TServices::Status, this, &TMainForm::ShowProgramStatus);
    connect(Watch, &TMachineWatch::Status, this, &TMainForm::ShowProgramStatus);
    CloseSequence = new TCloseSequence(*this);
    BuildLayout(this);
    Menus = new TMainMenuBar(*this);
    Menus->Build();
    Exit1 = Menus->MenuAction(QStringLiteral("Exit1"));
    Hardware1 = Menus->MenuAction(QStringLiteral("Hardware1"));
    ConnectRunControls();

    ShowStartUpLook();

    Services->CreateServices(ProgramStatusTxt);
    Services->ConnectServices(this, Run);
    // The program shows the window once it is made (tests make it hidden).
}

TMainForm::~TMainForm()
{
    Watch->StopPolling();
    Run->Sequencer().StopTimers();
    // The tool windows still open go first.
    Menus->CloseOpenWindows();
    Services->FreeServices();
    Services->DisconnectServices();
    if (XLMTables)
        XLMTables->CloseAllTables();
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (StartUpPanel) {
        StartUpPanel->setGeometry(StartUpPanelArea());
        StartUpPanel->raise();
    }
    // Contents that grew (the graphs docked again, a display shown) never
    // take the window, or its status line, past the screen's free area.
    QTimer::singleShot(0, this, [this] { TWindowFit::KeepOnScreen(this); });
}

double TMainForm::Now()
{
    return Utility::GetSeconds();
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
    if (CloseSequence->Closing())
        return;
    setVisible(true);
    TWindowFit::KeepOnScreen(this); // the start-up look is shown framed at its design size
    // Not while the start-up, the wait for the drive or the close query
    // runs: a tick then would run the start-up a second time, poll before the
    // drive has answered, or poll behind the close question.
    if (Services->StartUpRunning() || Services->MachineStartWaiting() || CloseSequence->Querying())
        return;
    Watch->StartPolling();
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
    for (QWidget *window : {static_cast<QWidget *>(Graphs()), rotorSetup}) {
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
    if (const TMagnetAngle *engine = ProgramMagnetAngle(); engine && engine->bBusy)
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

QRect TMainForm::StartUpPanelArea() const
{
    // The whole window but the status line, where the start-up's steps are told.
    QRect area = rect();
    if (statusBar() && statusBar()->isVisible())
        area.setBottom(statusBar()->geometry().top() - 1);
    return area;
}

void TMainForm::StartUpBegins()
{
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
    Run->ShowStepDisplay(true);
}

void TMainForm::StartUpEnds()
{
    // What arrived while the start-up blocked is handled while it still
    // counts as running: a close asked for meanwhile is refused now, not
    // carried out once the start-up is over.
    QCoreApplication::processEvents();
    showMaximized();
    Paint(this);

    ExpInProgTxt->setEnabled(true);
    ExpInProgTxt->setStyleSheet(QStringLiteral("color: white; background-color: blue;"));
    ExpInProgTxt->setText(QStringLiteral("Initializing systems"));
    ExpInProgTxt->show();

    RunClip(StartUpAnimation, false);
    StartUpPanel->hide();
    Paint(this);
}

void TMainForm::MachineStartBegun()
{
    File1->menuAction()->setEnabled(true);
}

void TMainForm::MachineStartHandOver()
{
    RunClip(InitAVI, false);
    InitAVI->hide();
    HideRunBanner();
    Run->UpdateControls();
    ShowProgramStatus(Blank);
}

void TMainForm::MachineStartDone()
{
    Run->UpdateControls();
    Run->UpdateRunButtons();
}

void TMainForm::ShowRequestedTemperature(const QString &temperature)
{
    TempSetTxt->setText(temperature);
}

void TMainForm::UpdateRunBanner(const TRunBanner &banner)
{
    if (!ExpInProgTxt->isHidden())
        PutBanner(banner);
}

void TMainForm::PutBanner(const TRunBanner &banner)
{
    ExpInProgTxt->setText(banner.Text);
    switch (banner.Look) {
    case TBannerLook::Hidden: break;
    case TBannerLook::Running: ExpInProgTxt->setStyleSheet(QStringLiteral("color: yellow; background-color: green;")); break;
    case TBannerLook::Paused: ExpInProgTxt->setStyleSheet(QStringLiteral("color: yellow; background-color: red;")); break;
    case TBannerLook::Ended: ExpInProgTxt->setStyleSheet(QStringLiteral("color: white; background-color: navy;")); break;
    case TBannerLook::SingleScan: ExpInProgTxt->setStyleSheet(QStringLiteral("color: black;")); break;
    }
    ExpInProgTxt->setVisible(banner.Look != TBannerLook::Hidden);
}

void TMainForm::HideRunBanner()
{
    ExpInProgTxt->setText(Blank);
    ExpInProgTxt->hide();
}

// ---------------------------------------------------------------- shut-down

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (CloseSequence->Closing()) {
        event->accept();
        return;
    }
    if (!CloseSequence->Query()) {
        event->ignore();
        return;
    }
    event->accept();
    CloseSequence->Finish();
    Q_EMIT Closed();
}

// ---------------------------------------------------------------- controls

void TMainForm::ApplyControlStates(const TControlStates &states)
{
    for (auto it = states.begin(); it != states.end(); ++it) {
        const QString &name = it.key();
        if (auto *menu = menuBar()->findChild<QMenu *>(name, Qt::FindDirectChildrenOnly))
            menu->menuAction()->setEnabled(it.value());
        else if (Menus->MenuAction(name))
            Menus->SetItemEnabled(name, it.value());
        else if (auto *widget = findChild<QWidget *>(name))
            widget->setEnabled(it.value() && Menus->ButtonAvailable(name));
    }
}

void TMainForm::ShowControlReasons(const TControlStates &states, const TControlReasons &reasons)
{
    // A greyed control says why in its tool tip: a menu item alone, a
    // widget after its own hint.
    static const char *const Hint = "zevHint";
    for (auto it = states.begin(); it != states.end(); ++it) {
        const QString &name = it.key();
        const QString reason = it.value() ? QString() : reasons.value(name);
        if (auto *menu = menuBar()->findChild<QMenu *>(name, Qt::FindDirectChildrenOnly)) {
            menu->menuAction()->setToolTip(reason);
        } else if (QAction *action = Menus->MenuAction(name)) {
            action->setToolTip(reason);
        } else if (auto *widget = findChild<QWidget *>(name)) {
            if (!widget->property(Hint).isValid())
                widget->setProperty(Hint, widget->toolTip());
            const QString hint = widget->property(Hint).toString();
            widget->setToolTip(reason.isEmpty() ? hint : hint.isEmpty() ? reason : hint + QLatin1Char('\n') + reason);
        }
    }
}

void TMainForm::ShowControls(const TControlView &controls)
{
    ApplyControlStates(controls.States);
    ShowControlReasons(controls.States, controls.Reasons);
    if (controls.SingleScan) {
        OneFScanBtn->setEnabled(*controls.SingleScan);
        ShowControlReasons({{QStringLiteral("OneFScanBtn"), *controls.SingleScan}}, controls.Reasons);
    }
    if (controls.QuickStart) {
        TemperatureQuickStart->setEnabled(*controls.QuickStart);
        ShowControlReasons({{QStringLiteral("TemperatureQuickStart"), *controls.QuickStart}}, controls.Reasons);
    }
}

void TMainForm::EnableSpeedControls(bool on)
{
    RpmBtn->setEnabled(on);
    RpmBtn2->setEnabled(on);
    Menus->SetItemEnabled(QStringLiteral("Rotorspeed1"), on);
}

void TMainForm::EnableTemperatureControls(bool on)
{
    TBtn->setEnabled(on);
    TBtn2->setEnabled(on);
    Menus->SetItemEnabled(QStringLiteral("Temperature1"), on);
}

void TMainForm::EnableRunTimeControls(bool on)
{
    TimeBtn->setEnabled(on);
    TimeBtn2->setEnabled(on);
    Menus->SetItemEnabled(QStringLiteral("Runtime1"), on);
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

QString TMainForm::RunBannerText()
{
    return ExpInProgTxt->isHidden() ? QString() : ExpInProgTxt->text();
}
