#include "run/MenuWindows.h"

#include "core/Prompt.h"
#include "run/TempSetFrm.h"
#include "setup/DeleteExpFrm.h"
#include "setup/ExpEdFrm.h"
#include "setup/ExpWizard.h"
#include "setup/ListExperiments.h"
#include "setup/Methoddb2.h"
#include "setup/Samplesform.h"
#include "setup/ShowSteps.h"
#include "setup/ViewRelationships.h"

namespace {

// A new step viewer at each use, shown without waiting.
QWidget *OpenShowSteps(QWidget *parent)
{
    auto *viewer = new TShowSteps(parent);
    TPrompt::Current().Show(viewer);
    return viewer;
}

template <typename TWindow>
TMenuOpen Modal()
{
    return [](QWidget *parent) -> QWidget * {
        TWindow window(parent);
        TPrompt::Current().Exec(&window);
        return nullptr;
    };
}

TMenuOpen Run(bool (*run)(QWidget *))
{
    return [run](QWidget *parent) -> QWidget * {
        run(parent);
        return nullptr;
    };
}

} // namespace

// The openers of the main-menu items for methods, steps, experiments, samples.
void RegisterMethodWindows()
{
    RegisterMenuWindow(QStringLiteral("Experimentalmethod1"), OpenShowSteps);
    RegisterMenuWindow(QStringLiteral("ShowStepsBtn"), OpenShowSteps);
    // The method editor, the wizard and the experiment information: the main
    // window's handlers call RunMethodEditor, RunExperimentWizard and
    // RunExperimentEditor themselves when they need the result.
    RegisterMenuWindow(QStringLiteral("MetBtn"), Run(RunMethodEditor));
    RegisterMenuWindow(QStringLiteral("Experimentsetupwizard1"), Run(RunExperimentWizard));
    RegisterMenuWindow(QStringLiteral("WizBtn"), Run(RunExperimentWizard));
    RegisterMenuWindow(QStringLiteral("Experimentalsetup1"), Run(RunExperimentEditor));
    RegisterMenuWindow(QStringLiteral("ExpBtn2"), Run(RunExperimentEditor));
    RegisterMenuWindow(QStringLiteral("Editsolutionsampleinformation1"), Modal<TSamplesFrm>());
    RegisterMenuWindow(QStringLiteral("Previousexperiments1"), Modal<TListExperiments>());
    RegisterMenuWindow(QStringLiteral("Removeexperiments1"), Modal<TDeleteExpFrm>());
    RegisterMenuWindow(QStringLiteral("Machinedatabaseview1"), Modal<TViewRelationships>());

    // The method editor's temperature dialog is the main window's.
    TMetDB2Frm::TemperatureDialog = [](QWidget *parent, int &temperature) {
        TTempSetFrm dialog(parent);
        dialog.HideTolerance();
        dialog.HideStatus();
        dialog.CurrentTemperature = temperature;
        if (TPrompt::Current().Exec(&dialog) != QDialog::Accepted)
            return false;
        temperature = dialog.GetTemperature();
        return true;
    };
}
