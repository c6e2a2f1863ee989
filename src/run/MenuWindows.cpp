#include "run/MenuWindows.h"

void RegisterAllMenuWindows()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterMainWindows();
    RegisterSetupWindows();
    RegisterMethodWindows();
    RegisterCellSetupWindows();
    RegisterOpticsWindows();
    RegisterReportWindows();
}
