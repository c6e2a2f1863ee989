#include "run/MenuWindows.h"

#include "acquisition/Flocellsetfrm.h"
#include "acquisition/Flolaserstatus.h"
#include "acquisition/SigMonFrm.h"
#include "acquisition/StepperStatFrm.h"
#include "acquisition/WatchScanLogicals.h"
#include "core/Prompt.h"
#include "core/WindowFit.h"

#include <QScreen>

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
    // Centred on the screen with some air around its frame: at its design
    // height it would fill an 800-pixel screen to the edge.
    RegisterMenuWindow(QStringLiteral("CellBtn"), [](QWidget *parent) -> QWidget * {
        TFloCellSetupFrm form(parent, WindowSettings(parent));
        if (const QScreen *screen = form.screen()) {
            constexpr int Air = 8;
            TWindowFit::PlaceInside(&form, screen->availableGeometry().adjusted(Air, Air, -Air, -Air),
                                    TWindowFit::Centre);
        }
        TPrompt::Current().Exec(&form);
        return nullptr;
    });
    RegisterMenuWindow(QStringLiteral("Monitorlaserstatus1"), Modal<TFloLaserStatusFrm>());
    RegisterMenuWindow(QStringLiteral("Monitorsignaljitter1"), Modal<TSigMonFrm>());
    RegisterMenuWindow(QStringLiteral("Monitorstepperstatus1"), Shown<TStepperStatFrm>());
    RegisterMenuWindow(QStringLiteral("Monitorscanlogicals1"), Shown<TWatchScanLogicals>());
}
