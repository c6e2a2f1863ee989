#include "run/MenuWindows.h"

// The openers of the main-menu items for cell set-up, gains, laser status, monitors.
void RegisterCellSetupWindows()
{
}
