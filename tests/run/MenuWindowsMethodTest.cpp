// The method and experiment windows on their menu items and tool buttons.
#include "core/Prompt.h"
#include "run/MenuWindows.h"
#include "setup/ShowSteps.h"

#include <QDialog>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(MenuWindowsMethod, EveryItemHasItsWindow)
{
    RegisterAllMenuWindows();
    for (const char *item : {"Experimentalmethod1", "ShowStepsBtn", "MetBtn", "Experimentsetupwizard1", "WizBtn",
                             "Experimentalsetup1", "ExpBtn2", "Editsolutionsampleinformation1", "Previousexperiments1",
                             "Removeexperiments1", "Machinedatabaseview1"})
        EXPECT_TRUE(FindMenuWindow(QString::fromLatin1(item))) << item;

    TScriptedPromptScope prompt;
    std::unique_ptr<QWidget> viewer(FindMenuWindow(QStringLiteral("ShowStepsBtn"))(nullptr));
    ASSERT_NE(qobject_cast<TShowSteps *>(viewer.get()), nullptr);
    EXPECT_EQ(prompt.Prompt.Shown, QList<QWidget *>{viewer.get()});
    EXPECT_EQ(FindMenuWindow(QStringLiteral("Machinedatabaseview1"))(nullptr), nullptr);
    EXPECT_EQ(prompt.Prompt.Executed, QStringList{"ViewRelationships"});
}

} // namespace
