#pragma once
#include "core/MenuRegistry.h"

#include <qnamespace.h>

class QRect;
class QWidget;
class TRegFrm;

// Where a tool window of the main window opens: the screen's free area below
// the main window's menu and tool bars.
QRect ToolWindowRoom(const QWidget *mainWindow);
// Window flags of a tool window with its title, system menu and the three
// border icons.
Qt::WindowFlags ToolWindowFlags();
// Shows a window as a tool window of the main window: owned by it, so that
// it stays above it however the main window is used, and placed inside
// ToolWindowRoom when it is not shown yet; one shown already is brought to
// the front.
void ShowToolWindow(QWidget *window, QWidget *mainWindow);

// The program's settings store, which the services made over the main
// window, for the windows its openers make; none without the services.
TRegFrm *WindowSettings(QWidget *mainWindow);

// Registers every group once (later calls do nothing).
void RegisterAllMenuWindows();

// One per group of windows, each in its own file (MenuWindows<Group>.cpp).
void RegisterMainWindows();       // windows that run, core and instrument built
void RegisterSetupWindows();      // rotor set-ups, rotor and cell types, drawings, cell notes
void RegisterMethodWindows();     // methods, steps, experiments, samples
void RegisterCellSetupWindows();  // cell set-up, gains, laser status, monitors
void RegisterOpticsWindows();     // focus and alignment, detector signals, mirror wizard, calibration, graphs, colours
void RegisterReportWindows();     // calibration report, database tools, viewers, XML export, versions
