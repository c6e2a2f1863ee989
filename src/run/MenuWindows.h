#pragma once
#include "core/MenuRegistry.h"

// Registers every group once (later calls do nothing).
void RegisterAllMenuWindows();

// One per group of windows, each in its own file (MenuWindows<Group>.cpp).
void RegisterMainWindows();       // windows that run, core and instrument built
void RegisterSetupWindows();      // rotor set-ups, rotor and cell types, drawings, cell notes
void RegisterMethodWindows();     // methods, steps, experiments, samples
void RegisterCellSetupWindows();  // cell set-up, gains, laser status, monitors
void RegisterOpticsWindows();     // focus and alignment, detector signals, mirror wizard, calibration, graphs, colours
void RegisterReportWindows();     // calibration report, database tools, viewers, XML export, versions
