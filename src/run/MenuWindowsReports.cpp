#include "run/MenuWindows.h"

#include "core/Prompt.h"
#include "reports/Calibrationparmfrm.h"
#include "reports/Noteviewfrm.h"
#include "setup/Experiment.h"

#include <memory>

namespace {

// Runs a modal window made by make and deletes it.
template <typename T, typename Make>
TMenuOpen Modal(Make make)
{
    return [make](QWidget *parent) -> QWidget * {
        std::unique_ptr<T> window(make(parent));
        TPrompt::Current().Exec(window.get());
        return nullptr;
    };
}

template <typename T>
TMenuOpen Modal()
{
    return Modal<T>([](QWidget *parent) { return new T(parent); });
}

}

// The openers of the main-menu items for calibration report, database tools, viewers, XML export, versions.
void RegisterReportWindows()
{
    RegisterMenuWindow(QStringLiteral("Notes1"), Modal<TNoteView>([](QWidget *parent) {
                           auto *view = new TNoteView(parent);
                           view->SetExperimentNumber(Experiment ? Experiment->GetExperimentID() : 0);
                           return view;
                       }));
    RegisterMenuWindow(QStringLiteral("Runlog1"), Modal<TRunLogFrm>());
    RegisterMenuWindow(MenuItemName(QStringLiteral("Cali&bration parameters...")), Modal<TCalParmFrm>());
}
