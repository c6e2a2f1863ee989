#include "run/MenuWindows.h"

#include "acquisition/ColorTableSelect.h"
#include "core/Prompt.h"

// The openers of the main-menu items for focus and alignment, detector signals, mirror wizard, calibration, graphs,
// colours.
void RegisterOpticsWindows()
{
    RegisterMenuWindow(MenuItemName(QStringLiteral("Color Table ...")), [](QWidget *parent) -> QWidget * {
        TColorTableSelectForm form(parent);
        TPrompt::Current().Exec(&form);
        return nullptr;
    });
}
