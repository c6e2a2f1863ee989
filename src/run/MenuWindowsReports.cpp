/*
 * Fills the menu window registry with openers for the reports, database tools, XML exports, cell
 * drawings and version windows. An opener builds its window when it is called, not at
 * registration. Most go through the Modal templates, which run the window to its end and return
 * nullptr; the operating logicals viewer is instead shown without waiting, connected to run
 * control and returned.
 */
#include "run/MenuWindows.h"

#include "core/Prompt.h"
#include "reports/Calibrationparmfrm.h"
#include "reports/Dbstatusfrm.h"
#include "reports/Dbtoolfrm.h"
#include "reports/Noteviewfrm.h"
#include "reports/Rotatebitmaps.h"
#include "reports/Versionform.h"
#include "reports/Viewcelldwg.h"
#include "reports/Viewoplogicals.h"
#include "run/RunControl.h"
#include "reports/Xmlexportfrm.h"
#include "setup/Experiment.h"

#include <memory>

namespace {

// Runs a modal window made by make and deletes it.
template <typename T, typename Make>
TMenuOpen Modal(Make make)
{
    // Captures make by value, because the opener is called long after this function has returned.
    return [make](QWidget *parent) -> QWidget * {
        // Deleted as the opener returns; Qt then takes it off the parent's child list, so the
        // parent does not delete it again.
        std::unique_ptr<T> window(make(parent));
        TPrompt::Current().Exec(window.get());
        return nullptr;
    };
}

// For windows that need only a parent. The call inside passes an argument, so it picks the
// overload above and does not recurse.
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
                           // Read at each opening, so the notes follow the current experiment; 0
                           // when there is none.
                           view->SetExperimentNumber(Experiment ? Experiment->GetExperimentID() : 0);
                           return view;
                       }));
    RegisterMenuWindow(QStringLiteral("Runlog1"), Modal<TRunLogFrm>());
    RegisterMenuWindow(QStringLiteral("Calibrationparameters1"), Modal<TCalParmFrm>());
    RegisterMenuWindow(QStringLiteral("Databaseutilities1"), Modal<TDBTool>());
    RegisterMenuWindow(QStringLiteral("Monitordatabasestatus1"), Modal<TDBStatus>());
    RegisterMenuWindow(QStringLiteral("ExperimentXML1"), Modal<TExpXMLFrm>());
    RegisterMenuWindow(QStringLiteral("MethodXML1"), Modal<TMethodXMLFrm>());
    RegisterMenuWindow(QStringLiteral("SetupXML1"), Modal<TSetupXMLForm>());
    RegisterMenuWindow(QStringLiteral("CellXML1"), Modal<TXMLCellDataFrm>());
    // Stays open beside the main window, which keeps its open flag.
    RegisterMenuWindow(QStringLiteral("Monitoroperatinglogicals1"), [](QWidget *parent) -> QWidget * {
        // The run's state from run control, a child of the main window.
        const auto *run = parent ? parent->findChild<TRunControl *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        // Hands over the address of run control's own State, not a copy, or nullptr without a
        // parent or run control.
        auto *window = new TViewOpLogicalsFrm(run ? &run->State : nullptr, parent);
        // Qt drops this connection when either object is destroyed, so closing the window needs no
        // disconnect.
        if (run)
            QObject::connect(run, &TRunControl::RunStateChanged, window, &TViewOpLogicalsFrm::RefreshFlags);
        TPrompt::Current().Show(window);
        return window;
    });
    RegisterMenuWindow(QStringLiteral("Versioninformation1"),
                       Modal<TVersionForm>([](QWidget *parent) { return new TVersionForm(false, parent); }));
    RegisterMenuWindow(QStringLiteral("Editversionnumbers1"),
                       Modal<TVersionForm>([](QWidget *parent) { return new TVersionForm(true, parent); }));
    RegisterMenuWindow(QStringLiteral("Rotateimages1"), Modal<TRotateBitmaps>());
    RegisterMenuWindow(QStringLiteral("Celldrawings1"), Modal<TViewCellDwgFrm>());
    RegisterMenuWindow(QStringLiteral("Testcelldrawing1"), Modal<TTestDrwFrm>());
}
