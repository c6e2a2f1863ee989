/*
 * Leads the main window through the program's start-up. The controls go off and a panel covers the
 * window, then the window is maximised under an initialising banner, and finally the machine
 * start's clip and that banner are taken away. The class records no progress of its own, so the
 * order rests with the caller: StartUpBegins, StartUpEnds, MachineStartHandOver, MachineStartDone.
 * Work that belongs to other parts of the window leaves as signals.
 */
#include "run/MainStartUpHost.h"

#include "core/Options.h"
#include "run/MainLayout.h"
#include "run/MainRunDisplay.h"
#include "run/RunHelpers.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

TMainStartUpHost::TMainStartUpHost(QMainWindow &window, TMainLayout &widgets, TMainRunDisplay &display,
                                   std::function<bool()> login)
    : FWindow(window), FWidgets(widgets), FDisplay(display), FLogin(std::move(login))
{
}

void TMainStartUpHost::ShowStartUpLook()
{
    TMainLayout &w = FWidgets;
    w.ToolBar1->setEnabled(true);
    w.Panel1->setEnabled(true);
    w.InitAVI->show();
    TMainLayout::RunClip(w.InitAVI, true);
    for (QMenu *m : {w.File1, w.View1, w.Method1, w.Fluorescence1, w.Administration1, w.Service1, w.Help1, w.N14,
                     w.Hardware2})
        m->menuAction()->setEnabled(false);
    w.Hardware1->setEnabled(false);
    for (QToolButton *b : {w.WizBtn, w.RtrBtn, w.CellBtn, w.MetBtn, w.ExpBtn2, w.ShowStepsBtn, w.OneFScanBtn})
        b->setEnabled(false);
    FDisplay.EnableSpeedControls(false);
    FDisplay.EnableTemperatureControls(false);
    FDisplay.EnableRunTimeControls(false);
    w.StartBtn->setEnabled(false);
    w.StopBtn->setEnabled(false);
    // The panel gets its place before it is shown, and is raised afterwards so that no sibling
    // widget covers it.
    w.StartUpPanel->setGeometry(StartUpPanelArea());
    w.StartUpPanel->show();
    w.StartUpPanel->raise();
    TMainLayout::RunClip(w.StartUpAnimation, true);
    // Painted here because the start-up blocks the event loop, which would otherwise do the
    // painting later.
    TMainLayout::RepaintShown(w.StartUpPanel);
    FDisplay.LoadClips();
    TMainLayout::RepaintShown(&FWindow);
}

QRect TMainStartUpHost::StartUpPanelArea() const
{
    QRect area = FWindow.rect();
    // QRect's bottom row is inclusive, hence the minus one: a status bar starting at y 970 gives a
    // bottom of 969, and the panel ends just above it.
    if (FWindow.statusBar() && FWindow.statusBar()->isVisible())
        area.setBottom(FWindow.statusBar()->geometry().top() - 1);
    return area;
}

void TMainStartUpHost::StartUpBegins()
{
    // With its frame the window may reach past the screen's edge, and its
    // status line, which tells the start-up's steps, with it.
    if (QScreen *screen = FWindow.screen(); screen && FWindow.isVisible() && !FWindow.isMaximized()) {
        const QRect room = screen->availableGeometry();
        // What the title bar and borders add to the client size. With 10 by 40 of frame on a free
        // area of 1280 by 800, the client is held to 1270 by 760; a smaller one keeps its size.
        const QSize frame = FWindow.frameGeometry().size() - FWindow.size();
        if (!room.contains(FWindow.frameGeometry())) {
            FWindow.resize(FWindow.size().boundedTo(room.size() - frame));
            FWindow.move(room.topLeft());
        }
    }
    ShowStartUpLook();
}

void TMainStartUpHost::ShowVersions(const QString &programVersion)
{
    QString caption = QStringLiteral("Analytical Ultracentrifuge ZEV  Ver. ") + programVersion;
    if (TestingMode())
        caption += QStringLiteral("  (TESTING MODE)");
    FWindow.setWindowTitle(caption);
    TMainLayout::RepaintShown(&FWindow);
}

QWidget *TMainStartUpHost::MonitorArea()
{
    return FWidgets.MonitorPanel;
}

QWidget *TMainStartUpHost::GraphArea()
{
    return FWidgets.GraphPanel;
}

void TMainStartUpHost::DockDataGraphs()
{
    Q_EMIT GraphsToDock();
}

void TMainStartUpHost::RepaintWindow()
{
    TMainLayout::RepaintShown(&FWindow);
}

void TMainStartUpHost::StartUpShown()
{
    Q_EMIT StepDisplayDue();
}

void TMainStartUpHost::StartUpEnds()
{
    // What arrived while the start-up blocked is handled while it still
    // counts as running: a close asked for meanwhile is refused now, not
    // carried out once the start-up is over.
    QCoreApplication::processEvents();
    FWindow.showMaximized();
    TMainLayout::RepaintShown(&FWindow);

    QLabel *banner = FWidgets.ExpInProgTxt;
    banner->setEnabled(true);
    banner->setStyleSheet(QStringLiteral("color: white; background-color: blue;"));
    banner->setText(QStringLiteral("Initializing systems"));
    banner->show();

    TMainLayout::RunClip(FWidgets.StartUpAnimation, false);
    FWidgets.StartUpPanel->hide();
    TMainLayout::RepaintShown(&FWindow);
}

bool TMainStartUpHost::StartUpLogin()
{
    // Without a login callback the answer is false, the same as for a login that failed.
    return FLogin && FLogin();
}

void TMainStartUpHost::MachineStartHandOver()
{
    TMainLayout::RunClip(FWidgets.InitAVI, false);
    FWidgets.InitAVI->hide();
    // Takes down the banner that StartUpEnds put up.
    FDisplay.HideRunBanner();
    Q_EMIT ControlsDue();
    FDisplay.ShowProgramStatus(RunHelpers::Blank);
}

void TMainStartUpHost::MachineStartDone()
{
    // Asked for again after the hand-over, this time with the run buttons.
    Q_EMIT ControlsDue();
    Q_EMIT RunButtonsDue();
}
