#include "run/MenuWindows.h"

#include "acquisition/Flocellsetfrm.h"
#include "acquisition/Flolaserstatus.h"
#include "acquisition/SigMonFrm.h"
#include "acquisition/StepperStatFrm.h"
#include "acquisition/WatchScanLogicals.h"
#include "core/Prompt.h"

namespace {
template <class TForm> TMenuOpen Modal()
{
    return [](QWidget *parent) -> QWidget * {
        TForm form(parent);
        TPrompt::Current().Exec(&form);
        return nullptr;
    };
}

// A window that stays open and frees itself when closed.
template <class TForm> TMenuOpen Shown()
{
    return [](QWidget *parent) -> QWidget * {
        auto *form = new TForm(parent);
        TPrompt::Current().Show(form);
        return form;
    };
}
} // namespace

// The openers of the main-menu items for cell set-up, gains, laser status, monitors.
void RegisterCellSetupWindows()
{
    RegisterMenuWindow(QStringLiteral("CellBtn"), Modal<TFloCellSetupFrm>());
    RegisterMenuWindow(QStringLiteral("Monitorlaserstatus1"), Modal<TFloLaserStatusFrm>());
    RegisterMenuWindow(QStringLiteral("Monitorsignaljitter1"), Modal<TSigMonFrm>());
    RegisterMenuWindow(QStringLiteral("Monitorstepperstatus1"), Shown<TStepperStatFrm>());
    RegisterMenuWindow(QStringLiteral("Monitorscanlogicals1"), Shown<TWatchScanLogicals>());
}
