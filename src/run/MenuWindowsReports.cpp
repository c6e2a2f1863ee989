#include "run/MenuWindows.h"

// The openers of the main-menu items for calibration report, database tools, viewers, XML export, versions.
void RegisterReportWindows()
{
}
