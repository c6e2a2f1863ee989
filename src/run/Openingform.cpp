#include "run/Openingform.h"

#include "acquisition/Cellgraphs.h"
#include "core/Datamod.h"
#include "core/WindowFit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent), Services(new TServices(this, &StartUpHost)),
      Run(new TRunControl(Services->Context, &RunDisplay, &Questions, this)),
      Watch(new TMachineWatch(Run->State, Services->Context, &MachineDisplay, this))
{
    setObjectName(QStringLiteral("MainForm"));
    Run->Follow(Watch);
    setWindowTitle(QStringLiteral("AU ZEV"));
    const auto status = [this](const QString &text) { RunDisplay.ShowProgramStatus(text); };
    connect(Services, &TServices::Status, this, status);
    connect(Watch, &TMachineWatch::Status, this, status);
    // What the start-up's steps ask of the window's handlers and of run control.
    connect(&StartUpHost, &TMainStartUpHost::GraphsToDock, this,
            [this] { DataGraphsPlace(QStringLiteral("Docked1")); });
    connect(&StartUpHost, &TMainStartUpHost::StepDisplayDue, this, [this] { Run->ShowStepDisplay(true); });
    connect(&StartUpHost, &TMainStartUpHost::ControlsDue, Run, &TRunControl::UpdateControls);
    connect(&StartUpHost, &TMainStartUpHost::RunButtonsDue, Run, &TRunControl::UpdateRunButtons);
    CloseSequence = new TCloseSequence(*this);
    BuildLayout(this);
    Menus = new TMainMenuBar(*this);
    Menus->Build();
    Exit1 = MenuItems.MenuAction(QStringLiteral("Exit1"));
    Hardware1 = MenuItems.MenuAction(QStringLiteral("Hardware1"));
    ConnectRunControls();

    StartUpHost.ShowStartUpLook();

    Services->CreateServices(ProgramStatusTxt);
    Services->ConnectServices(&RunDisplay, Run);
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
        StartUpPanel->setGeometry(StartUpHost.StartUpPanelArea());
        StartUpPanel->raise();
    }
    // Contents that grew (the graphs docked again, a display shown) never
    // take the window, or its status line, past the screen's free area.
    QTimer::singleShot(0, this, [this] { TWindowFit::KeepOnScreen(this); });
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
