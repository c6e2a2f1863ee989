// The method and experiment windows on their menu items and tool buttons.
#include "core/Prompt.h"
#include "run/MenuWindows.h"
#include "setup/ShowSteps.h"

#include <QDialog>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Looks up each menu item or button by its name in the registry filled by RegisterAllMenuWindows,
// then runs two of the entries it finds to cover both outcomes: a window that is shown and handed
// back, and a dialog that is executed and leaves nothing to return.
TEST(MenuWindowsMethod, EveryItemHasItsWindow)
{
    RegisterAllMenuWindows();
    for (const char *item : {"Experimentalmethod1", "ShowStepsBtn", "MetBtn", "Experimentsetupwizard1", "WizBtn",
                             "Experimentalsetup1", "ExpBtn2", "Editsolutionsampleinformation1", "Previousexperiments1",
                             "Removeexperiments1", "Machinedatabaseview1"})
        EXPECT_TRUE(FindMenuWindow(QString::fromLatin1(item))) << item;

    TScriptedPromptScope prompt;
    // The entry is called with a null parent, so the unique_ptr is what deletes the returned
    // widget.
    std::unique_ptr<QWidget> viewer(FindMenuWindow(QStringLiteral("ShowStepsBtn"))(nullptr));
    ASSERT_NE(qobject_cast<TShowSteps *>(viewer.get()), nullptr);
    EXPECT_EQ(prompt.Prompt.Shown, QList<QWidget *>{viewer.get()});
    EXPECT_EQ(FindMenuWindow(QStringLiteral("Machinedatabaseview1"))(nullptr), nullptr);
    // Exact equality also proves that the ShowStepsBtn viewer was only shown, since executing it
    // would have added a second name.
    EXPECT_EQ(prompt.Prompt.Executed, QStringList{"ViewRelationships"});
}

} // namespace

#include "core/Clock.h"
#include "core/Datamod.h"
#include "run/Openingform.h"

#include <QAction>
#include <QTemporaryDir>

namespace {

// The items on the main window's menu open their windows.
TEST(MenuWindowsMethod, TheMainMenuItemsOpenTheWindows)
{
    QTemporaryDir dir;
    TVirtualClockScope clock;
    TScriptedPromptScope prompt;
    auto db = std::make_unique<TXLMTables>();
    ASSERT_TRUE(db->Open(dir.filePath(QStringLiteral("MachineDB.sqlite"))));
    // The global only borrows the tables; db keeps ownership, so the pointer is cleared at the end
    // before db is destroyed.
    XLMTables = db.get();
    // Every executed dialog comes back as Rejected, so no user input is needed.
    prompt.Prompt.OnExec = [](QDialog *) { return int(QDialog::Rejected); };
    {
        TMainForm form;
        // The timer handlers are called by hand, at 2500 and then 3000 on the virtual clock,
        // before any item is checked for being enabled.
        clock.Clock.Advance(2500);
        form.Watch->UpdateTimerTimer();
        clock.Clock.Advance(500);
        form.Services->MachineStartTimer();
        const struct {
            const char *Item, *Window;
        } items[] = {{"Machinedatabaseview1", "ViewRelationships"},  {"Previousexperiments1", "ListExperiments"},
                     {"Removeexperiments1", "DeleteExpFrm"},         {"Editsolutionsampleinformation1", "SamplesFrm"},
                     {"Experimentalsetup1", "ExpEdFrm"},             {"Experimentsetupwizard1", "ExpWizard"}};
        for (const auto &i : items) {
            QAction *action = form.findChild<QAction *>(QString::fromLatin1(i.Item));
            ASSERT_NE(action, nullptr) << i.Item;
            EXPECT_TRUE(action->isEnabled()) << i.Item;
            // Without this, a name left by an earlier item could satisfy the check below.
            prompt.Prompt.Executed.clear();
            action->trigger();
            EXPECT_TRUE(prompt.Prompt.Executed.contains(QString::fromLatin1(i.Window))) << i.Item;
        }
        prompt.Prompt.Shown.clear();
        form.findChild<QAction *>(QStringLiteral("Experimentalmethod1"))->trigger();
        // Stops the test before Shown[0] is read from an empty list.
        ASSERT_EQ(prompt.Prompt.Shown.size(), 1);
        EXPECT_NE(qobject_cast<TShowSteps *>(prompt.Prompt.Shown[0]), nullptr);
    }
    // The inner block has already destroyed the form, so it lives entirely while the tables are
    // set.
    XLMTables = nullptr;
}

} // namespace
