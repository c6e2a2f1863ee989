#include "run/MenuWindows.h"

#include "core/Prompt.h"
#include "setup/Methoddb2.h"
#include "setup/ShowSteps.h"

namespace {

// A new step viewer at each use, shown without waiting.
QWidget *OpenShowSteps(QWidget *parent)
{
    auto *viewer = new TShowSteps(parent);
    TPrompt::Current().Show(viewer);
    return viewer;
}

} // namespace

// The openers of the main-menu items for methods, steps, experiments, samples.
void RegisterMethodWindows()
{
    RegisterMenuWindow(QStringLiteral("Experimentalmethod1"), OpenShowSteps);
    RegisterMenuWindow(QStringLiteral("ShowStepsBtn"), OpenShowSteps);
    // The method editor; the main window's handler calls RunMethodEditor
    // itself when it needs to know whether the operator chose a method.
    RegisterMenuWindow(QStringLiteral("MetBtn"), [](QWidget *parent) -> QWidget * {
        RunMethodEditor(parent);
        return nullptr;
    });
}
