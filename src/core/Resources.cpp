/*
 * Registers the resources once, through the initializer of a static local.
 */
#include "core/Resources.h"

#include <QtGlobal>

void InitProgramResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)done;
}
