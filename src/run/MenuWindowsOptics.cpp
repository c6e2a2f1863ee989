#include "run/MenuWindows.h"

// The openers of the main-menu items for focus and alignment, detector signals, mirror wizard, calibration, graphs, colours.
void RegisterOpticsWindows()
{
}
