#include "run/MenuWindows.h"

// The openers of the main-menu items for methods, steps, experiments, samples.
void RegisterMethodWindows()
{
}
