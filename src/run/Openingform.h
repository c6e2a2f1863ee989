#pragma once
#include "run/CloseSequence.h"
#include "run/ControlRules.h"
#include "run/MachineView.h"
#include "run/MachineWatch.h"
#include "run/MainLayout.h"
#include "run/MainMachineDisplay.h"
#include "run/MainMenuBar.h"
#include "run/MainRunDisplay.h"
#include "run/MainStartUpHost.h"
#include "run/MenuItems.h"
#include "run/RunControl.h"
#include "run/RunDialogs.h"
#include "run/Services.h"

#include <QMainWindow>
#include <QRect>
#include <QString>
#include <functional>

class QLabel;

// The program's main window. Its service objects (TServices) are made with
// it; the first tick of the machine watch's UpdateTimer has them run the
// deferred start-up that brings up the drive model, the steppers, the rotor
// set-up, the board and the optics; their machine-start timer then waits for
// the drive's first status and settings and hands over to the polling of
// UpdateTimer. The run itself is run control's (TRunControl: the run state,
// the sequencer and its timers, the run commands, the setting changes); the
// drive's polling and the run's watches are the machine watch's
// (TMachineWatch). Both have the window show what they find through its
// displays (TMainRunDisplay, TMainMachineDisplay), and the start-up through its
// start-up host (TMainStartUpHost), each over the window's widgets
// (TMainLayout); the window keeps the widgets and handlers that forward a
// click; its menu items are the menu bar's (TMainMenuBar), found by name in
// MenuItems.
// Closing the window switches the optics off, parks the steppers and writes
// what is buffered (TCloseSequence, and run control's close).
//
// Handlers keep the names of their controls and events; the run's steps and
// the timers' handlers are run control's, the watch's and the services' (Run,
// Watch, Services), which the window's code calls there.
class TMainForm : public QMainWindow, public TMainLayout
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // The menu items and tool buttons by name, as the menu bar makes them.
    TMenuItems MenuItems;
    // What run control and the watch show, and the start-up's steps, on the
    // window's widgets; the remote server reads the banner from RunDisplay.
    TMainRunDisplay RunDisplay{*this, *this, MenuItems};
    TMainMachineDisplay MachineDisplay{*this, RunDisplay};
    TMainStartUpHost StartUpHost{*this, *this, RunDisplay, [this] { return RunLogin(true); }};
    // Run control's questions to the operator, asked with the window's dialogs.
    TRunDialogs Questions{this};
    // The service objects, the deferred start-up and the machine start.
    TServices *Services = nullptr;
    // The data graphs the services made in the graph area (null before and after).
    TDataGraphs *Graphs() const { return Services ? Services->Context.DataGraphs : nullptr; }
    // The run: its state, its timers, its steps and commands.
    TRunControl *Run = nullptr;
    // The drive's polling and the run's watches.
    TMachineWatch *Watch = nullptr;
    // The menu items, the tool buttons of their rows and the windows under
    // Window > Bring to front.
    TMainMenuBar *Menus = nullptr;
    // The close: its question, the close the system asks for, and its end.
    TCloseSequence *CloseSequence = nullptr;

    // The window's own items of the menu (MainHandlers.cpp).
    void ToggleDisplay(const QString &item);
    void DataGraphsPlace(const QString &item);
    void Errordisplayvisible1Click();
    void Displayupdates1Click();

    // Login, options and the experiment's set-up (MainHandlers.cpp).
    void Login1Click();
    // The login window and what follows it; true when a user logged in. A
    // failure ends the program only at start-up (when a login is required);
    // otherwise the current user stays.
    bool RunLogin(bool atStartUp);
    void OptionsMenuClick();
    void WizBtnClick();
    void Showavailablemethods1Click();
    void Experimentalsetup1Click();
    void RotorBtnClick();
    void Setupcells1Click();
    void Detectors1Click();
    void Adjustdichroicmirror1Click();
    void Fluorescencefocusing1Click();
    void Forcestepperinitialize1Click();

    // Handlers.
    void FormActivate();
    // Restored from the task bar: the tool windows come back to the front.
    void RestoreToolWindows();

    // The buttons of the run's commands and setting changes, by name.
    void ConnectRunControls();

Q_SIGNALS:
    // The close sequence has run and every tool window is closed: the
    // program ends (the destruction frees the services).
    void Closed();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Where the undocked data graphs were last, and where they go at first.
    QRect FDataGraphsPlace;
    QRect UndockedDataGraphsPlace() const;
};
