// The report, viewer and tool windows opened from the main window's menu.
#include "core/Clock.h"
#include "core/Datamod.h"
#include "core/Prompt.h"
#include "reports/Viewoplogicals.h"
#include "run/Openingform.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

TEST(ReportMenu, ItemsOpenTheirWindows)
{
    TVirtualClockScope clock;
    TScriptedPromptScope prompt;
    QTemporaryDir dir;
    auto db = std::make_unique<TXLMTables>();
    ASSERT_TRUE(db->Open(dir.filePath("MachineDB.sqlite"))) << db->OpenError().toStdString();
    // The global only borrows the tables. db owns them and outlives the form, which is destroyed
    // at the end of the inner block, before the global is reset.
    XLMTables = db.get();
    // Answering every dialog with Rejected lets trigger() return without an operator.
    prompt.Prompt.OnExec = [](QDialog *) { return int(QDialog::Rejected); };
    {
        TMainForm form;
        // The clock is moved by hand, and each timer handler is called directly after its step:
        // 2500 for the first, 3000 in total for the second.
        clock.Clock.Advance(2500);
        form.Watch->UpdateTimerTimer();
        clock.Clock.Advance(500);
        form.Services->MachineStartTimer();

        // Pairs the object name of a menu action with the window name the prompt records when that
        // dialog is run.
        const struct {
            const char *item;
            const char *window;
        } items[] = {
            {"Notes1", "NoteView"},
            {"Runlog1", "RunLogFrm"},
            {"Calibrationparameters1", "CalParmFrm"},
            {"Monitordatabasestatus1", "DBStatus"},
            {"Celldrawings1", "ViewCellDwgFrm"},
            {"ExperimentXML1", "ExpXMLFrm"},
            {"MethodXML1", "MethodXMLFrm"},
            {"SetupXML1", "SetupXMLForm"},
            {"CellXML1", "XMLCellDataFrm"},
            {"Versioninformation1", "VersionForm"},
            {"Databaseutilities1", "DBTool"},
        };
        for (const auto &i : items) {
            QAction *action = form.findChild<QAction *>(i.item);
            ASSERT_NE(action, nullptr) << i.item;
            ASSERT_TRUE(action->isEnabled()) << i.item;
            // Emptied for each item, so a window recorded for an earlier one cannot satisfy the
            // check.
            prompt.Prompt.Executed.clear();
            action->trigger();
            EXPECT_TRUE(prompt.Prompt.Executed.contains(i.window)) << i.item;
        }

        // This window is looked up through Menus, not in the prompt's list: it stays open after
        // trigger() returns.
        QAction *logicals = form.findChild<QAction *>("Monitoroperatinglogicals1");
        ASSERT_NE(logicals, nullptr);
        logicals->trigger();
        EXPECT_TRUE(form.Menus->IsOpen("OpLogicals"));
        QWidget *shown = form.Menus->OpenWindow("OpLogicals");
        // The cast gives null for a missing window as well as for one of another class, so one
        // check covers both.
        ASSERT_NE(qobject_cast<TViewOpLogicalsFrm *>(shown), nullptr);
        shown->findChild<QPushButton *>("BitBtn1")->click();
        // No event loop runs here, so a deferred deletion would stay pending after the click. It
        // is delivered by hand before IsOpen is asked again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(form.Menus->IsOpen("OpLogicals"));
    }
    XLMTables = nullptr;
}
