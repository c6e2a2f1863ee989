#include "run/MenuWindows.h"

// The openers of the main-menu items for rotor set-ups, rotor and cell types, drawings, cell notes.
void RegisterSetupWindows()
{
}
