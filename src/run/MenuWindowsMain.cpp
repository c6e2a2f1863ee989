#include "run/MenuWindows.h"

// The openers of the main-menu items for windows that run, core and instrument built.
void RegisterMainWindows()
{
}
