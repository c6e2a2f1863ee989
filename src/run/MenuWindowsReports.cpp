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
#include "run/Openingform.h"
#include "reports/Xmlexportfrm.h"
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
    RegisterMenuWindow(MenuItemName(QStringLiteral("Database utilities...")), Modal<TDBTool>());
    RegisterMenuWindow(MenuItemName(QStringLiteral("Monitor data base status")), Modal<TDBStatus>());
    RegisterMenuWindow(MenuItemName(QStringLiteral("Experiment XML...")), Modal<TExpXMLFrm>());
    RegisterMenuWindow(MenuItemName(QStringLiteral("Method XML...")), Modal<TMethodXMLFrm>());
    RegisterMenuWindow(MenuItemName(QStringLiteral("Setup XML...")), Modal<TSetupXMLForm>());
    RegisterMenuWindow(MenuItemName(QStringLiteral("Cell XML...")), Modal<TXMLCellDataFrm>());
    // Stays open beside the main window, which keeps its open flag.
    RegisterMenuWindow(MenuItemName(QStringLiteral("Monitor operating logicals...")), [](QWidget *parent) -> QWidget * {
        auto *window = new TViewOpLogicalsFrm(MainForm && MainForm->Run ? &MainForm->Run->State : nullptr, parent);
        TPrompt::Current().Show(window);
        return window;
    });
    RegisterMenuWindow(MenuItemName(QStringLiteral("Version information...")),
                       Modal<TVersionForm>([](QWidget *parent) { return new TVersionForm(false, parent); }));
    RegisterMenuWindow(MenuItemName(QStringLiteral("Edit version numbers...")),
                       Modal<TVersionForm>([](QWidget *parent) { return new TVersionForm(true, parent); }));
    RegisterMenuWindow(MenuItemName(QStringLiteral("Rotate images...")), Modal<TRotateBitmaps>());
    RegisterMenuWindow(MenuItemName(QStringLiteral("Cell drawings...")), Modal<TViewCellDwgFrm>());
    RegisterMenuWindow(MenuItemName(QStringLiteral("Test cell drawing...")), Modal<TTestDrwFrm>());
}
