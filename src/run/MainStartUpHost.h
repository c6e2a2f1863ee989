#pragma once
#include "run/StartUpHost.h"

#include <QObject>
#include <QRect>
#include <functional>

class QMainWindow;
class TMainLayout;
class TMainRunDisplay;

// The start-up's steps on the main window's widgets: the start-up look, the
// caption, the areas of the monitor and the graphs, the window maximised
// with its banner, the machine start's hand-over. What the window's own
// handlers and run control carry out at a step (the graphs docked, the first
// step display, the controls and run buttons once the drive is known) is
// asked of them by signal; the login is the window's.
class TMainStartUpHost : public QObject, public TStartUpHost
{
    Q_OBJECT
public:
    TMainStartUpHost(QMainWindow &window, TMainLayout &widgets, TMainRunDisplay &display, std::function<bool()> login);

    // The start-up look: the menus, tools and controls off, the start-up
    // panel over the window, its clips running.
    void ShowStartUpLook();
    // Where the start-up panel goes: the whole window but its status line,
    // where the start-up's steps are told.
    QRect StartUpPanelArea() const;

    void StartUpBegins() override;
    void ShowVersions(const QString &programVersion) override;
    QWidget *MonitorArea() override;
    QWidget *GraphArea() override;
    void DockDataGraphs() override;
    void RepaintWindow() override;
    void StartUpShown() override;
    void StartUpEnds() override;
    bool StartUpLogin() override;
    void MachineStartHandOver() override;
    void MachineStartDone() override;

Q_SIGNALS:
    // The data graphs go into their docked place.
    void GraphsToDock();
    // The first step display is due.
    void StepDisplayDue();
    // The controls are due as the machine's state allows them, and the run
    // buttons with them.
    void ControlsDue();
    void RunButtonsDue();

private:
    QMainWindow &FWindow;
    TMainLayout &FWidgets;
    TMainRunDisplay &FDisplay;
    std::function<bool()> FLogin;
};
