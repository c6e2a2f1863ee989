// The set-up editors on the main window's menu items and tool button.
#include "core/Clock.h"
#include "core/Datamod.h"
#include "core/Prompt.h"
#include "run/MenuWindows.h"
#include "run/Openingform.h"

#include <QAction>
#include <QDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Opens a fresh database, brings the main window through its start-up on a virtual clock, then
// triggers menu items by object name and checks which window each one asks the prompt to open.
// Windows run as dialogs are recorded by name in Executed, while the cell selection is recorded in
// Shown as a live window. A disabled item is skipped in the loop, so a later check names the four
// that must have opened.
TEST(MenuWindowsSetup, TheMainMenuItemsOpenTheWindows)
{
    QTemporaryDir dir;
    TVirtualClockScope clock;
    TScriptedPromptScope prompt;
    auto db = std::make_unique<TXLMTables>();
    ASSERT_TRUE(db->Open(dir.filePath(QStringLiteral("MachineDB.sqlite"))));
    XLMTables = db.get();
    prompt.Prompt.OnExec = [](QDialog *) { return int(QDialog::Rejected); };
    {
        TMainForm form;
        // Both timer handlers are called by hand, the second once virtual time has moved on 3000
        // ms in all, so the test never really waits.
        clock.Clock.Advance(2500);
        form.Watch->UpdateTimerTimer();
        clock.Clock.Advance(500);
        form.Services->MachineStartTimer();
        const struct {
            const char *Item, *Window;
        } items[] = {{"Rotorsetup1", "RotorFrm"},
                     {"Addcellsamplenote1", "CellNote"},
                     {"Cellnotes1", "CellNote"},
                     {"Draw1", "DoodleForm"},
                     {"Definenewrotorcharacteristics1", "RotorType"},
                     {"Createeditdeletecells1", "CreateNewCellFrm"},
                     {"Definenewcellcharacterisitics1", "CellType"}};
        QStringList opened;
        for (const auto &i : items) {
            EXPECT_TRUE(FindMenuWindow(QString::fromLatin1(i.Item))) << i.Item;
            QAction *action = form.findChild<QAction *>(QString::fromLatin1(i.Item));
            ASSERT_NE(action, nullptr) << i.Item;
            if (!action->isEnabled())
                continue; // the Service menu stays locked on a fresh machine
            // Two items open CellNote, so without this clearing Cellnotes1 would pass on the entry
            // left by Addcellsamplenote1.
            prompt.Prompt.Executed.clear();
            action->trigger();
            EXPECT_TRUE(prompt.Prompt.Executed.contains(QString::fromLatin1(i.Window))) << i.Item;
            opened << QString::fromLatin1(i.Item);
        }
        // Experiment and View are open to every user.
        for (const char *item : {"Rotorsetup1", "Addcellsamplenote1", "Cellnotes1", "Draw1"})
            EXPECT_TRUE(opened.contains(QString::fromLatin1(item))) << item;
        prompt.Prompt.Shown.clear();
        QAction *select = form.findChild<QAction *>(QStringLiteral("FloSelCells1"));
        ASSERT_NE(select, nullptr);
        EXPECT_TRUE(select->isEnabled());
        if (select->isEnabled()) {
            select->trigger();
            ASSERT_EQ(prompt.Prompt.Shown.size(), 1);
            EXPECT_EQ(prompt.Prompt.Shown[0]->objectName(), "SelectCells");
            delete prompt.Prompt.Shown[0];
        }
    }
    // Cleared once the form is gone and before db frees the tables it points to.
    XLMTables = nullptr;
}

} // namespace
