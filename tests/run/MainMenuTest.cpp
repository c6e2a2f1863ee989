// The main window's menu and tool bar on a fresh machine folder in testing
// mode: the item conventions, the registry of open windows with Window >
// Bring to front, the control states by machine state and access level, and
// a walk over every item and tool button.
#include "core/Clock.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Errorfrm.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "acquisition/Cellgraphs.h"
#include "core/XLUser.h"
#include "instrument/Machine.h"
#include "run/MainMenu.h"
#include "run/MenuWindows.h"
#include "run/Openingform.h"
#include "setup/Experiment.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

class MainMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Db = std::make_unique<TXLMTables>();
        ASSERT_TRUE(Db->Open(Dir.filePath(QStringLiteral("MachineDB.sqlite")))) << Db->OpenError().toStdString();
        XLMTables = Db.get();
        // Every modal window is closed as soon as it opens.
        Prompt.Prompt.OnExec = [](QDialog *) { return int(QDialog::Rejected); };
        Form = std::make_unique<TMainForm>();
        Clock.Clock.Advance(2500);
        Form->UpdateTimerTimer();
        Clock.Clock.Advance(500);
        Form->MachineStartTimer();
        ASSERT_FALSE(Form->Services->MachineStartPending);
    }

    void TearDown() override
    {
        Form.reset();
        XLMTables = nullptr;
        Db.reset();
    }

    QAction *Item(const QString &name) { return Form->findChild<QAction *>(name); }

    TVirtualClockScope Clock;
    TScriptedPromptScope Prompt;
    QTemporaryDir Dir;
    std::unique_ptr<TXLMTables> Db;
    std::unique_ptr<TMainForm> Form;
};

TEST_F(MainMenuTest, EveryItemOfTheTableIsOnTheMenuWithItsCaption)
{
    for (const TMenuItem &item : MainMenuItems()) {
        QAction *action = Item(item.ObjectName());
        ASSERT_NE(action, nullptr) << item.ObjectName().toStdString();
        EXPECT_EQ(action->text(), QString::fromLatin1(item.Caption)) << item.ObjectName().toStdString();
        // An item with neither handler nor window cannot be chosen.
        if (!(item.Flags & MenuSubmenu) && !Form->MenuItemAvailable(item.ObjectName())) {
            EXPECT_FALSE(action->isEnabled()) << item.ObjectName().toStdString();
        }
    }
    const QStringList hints = {QStringLiteral("WizBtn"), QStringLiteral("RtrBtn"), QStringLiteral("CellBtn"),
                               QStringLiteral("MetBtn"), QStringLiteral("ExpBtn2"), QStringLiteral("OneFScanBtn")};
    for (const QString &button : hints)
        EXPECT_FALSE(Form->findChild<QToolButton *>(button)->toolTip().isEmpty()) << button.toStdString();
}

TEST_F(MainMenuTest, AShownWindowOpensOnceAndLeavesBringToFrontWhenClosed)
{
    const QString item = MenuItemName(QStringLiteral("Monitor machine flags..."));
    Form->RunMenuItem(item);
    ASSERT_TRUE(Form->MachineFlagsOpen);
    QPointer<QWidget> window = Form->OpenWindow(&TMainForm::MachineFlagsOpen);
    ASSERT_FALSE(window.isNull());
    Form->RunMenuItem(item); // brought to the front, not made again
    EXPECT_EQ(Form->OpenWindow(&TMainForm::MachineFlagsOpen), window.data());

    Form->FillBringToFront();
    EXPECT_TRUE(Item(MenuItemName(QStringLiteral("&Machine flags...")))->isVisible());
    EXPECT_FALSE(Item(QStringLiteral("Noneavailable1"))->isVisible());

    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(Form->MachineFlagsOpen);
    Form->FillBringToFront();
    EXPECT_FALSE(Item(MenuItemName(QStringLiteral("&Machine flags...")))->isVisible());
    EXPECT_TRUE(Item(QStringLiteral("Noneavailable1"))->isVisible());
}

TEST_F(MainMenuTest, TheExperimentReportIsTrackedByTheWindowNotByTheReport)
{
    Item(QStringLiteral("Vieweditexperimentreport1"))->trigger();
    ASSERT_TRUE(Form->ReportFormOpen);
    QPointer<QWidget> report = Form->ReportForm;
    ASSERT_FALSE(report.isNull());
    report->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(report.isNull());
    EXPECT_FALSE(Form->ReportFormOpen);
    EXPECT_EQ(Form->ReportForm, nullptr);
}

TEST_F(MainMenuTest, TheDisplayUpdateIntervalIsNeverBelowASecond)
{
    struct {
        int Position; // tenths of a second
        int Expected; // ms
    } cases[] = {{17, 1700}, {50, 5000}, {5, 1000}};
    for (const auto &c : cases) {
        Prompt.Prompt.OnExec = [&c](QDialog *dialog) {
            if (auto *bar = dialog->findChild<QSlider *>(QStringLiteral("TrackBar1")))
                bar->setValue(c.Position);
            return int(QDialog::Accepted);
        };
        Form->RunMenuItem(QStringLiteral("Displayupdates1"));
        EXPECT_EQ(Form->UpdateTimer->interval(), c.Expected) << c.Position;
    }
}

TEST_F(MainMenuTest, ErrorDisplayVisibleDecidesThePopUp)
{
    QAction *item = Item(QStringLiteral("Errordisplayvisible1"));
    ASSERT_TRUE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(ErrorForm->HideBox);
    item->trigger();
    EXPECT_FALSE(ErrorForm->HideBox);
}

TEST_F(MainMenuTest, ViewTogglesShowAndHideTheDisplays)
{
    Form->View1Click();
    QAction *machine = Item(QStringLiteral("Machinesettings1"));
    ASSERT_TRUE(machine->isChecked());
    machine->trigger();
    EXPECT_TRUE(Form->MachineDisplayPanel->isHidden());
    machine->trigger();
    EXPECT_FALSE(Form->MachineDisplayPanel->isHidden());
    // The experiment status display waits for a run.
    EXPECT_TRUE(Form->StatusPanel->isHidden());
    Form->View1Click();
    EXPECT_FALSE(Item(QStringLiteral("Experiment1"))->isChecked());
}

TEST_F(MainMenuTest, TheDataGraphsUndockAndDockAgainWithoutBorderIcons)
{
    ASSERT_NE(DataGraphs, nullptr);
    EXPECT_EQ(DataGraphs->parentWidget(), Form->GraphPanel);
    EXPECT_TRUE(Item(QStringLiteral("Docked1"))->isChecked());
    ASSERT_TRUE(Item(QStringLiteral("Undocked1"))->isEnabled());
    Item(QStringLiteral("Undocked1"))->trigger();
    EXPECT_TRUE(DataGraphs->isWindow()) << DataGraphs->windowFlags();
    EXPECT_TRUE(DataGraphs->windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_FALSE(Form->NamePanel->isHidden());
    Item(QStringLiteral("Docked1"))->trigger();
    EXPECT_FALSE(DataGraphs->isWindow());
    EXPECT_EQ(DataGraphs->parentWidget(), Form->GraphPanel);
    EXPECT_FALSE(DataGraphs->windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_TRUE(Form->NamePanel->isHidden());
    EXPECT_TRUE(Item(QStringLiteral("Docked1"))->isChecked());
    EXPECT_FALSE(Item(QStringLiteral("Undocked1"))->isChecked());

    // Hidden (or closed) elsewhere, the menu ticks "Hide" when it opens.
    DataGraphs->HideBtnClick();
    Form->Viewdatagraphs1Click();
    EXPECT_TRUE(Item(QStringLiteral("Hide1"))->isChecked());
    EXPECT_FALSE(Form->NamePanel->isHidden());
}

TEST_F(MainMenuTest, ToolWindowsStillOpenCloseWithTheMainWindow)
{
    Item(QStringLiteral("Monitorscanlogicals1"))->trigger();
    Item(QStringLiteral("Monitorstepperstatus1"))->trigger();
    ASSERT_TRUE(Form->ScanLogicalsOpen);
    ASSERT_TRUE(Form->StepperStatusOpen);
    QPointer<QWidget> open = Form->findChild<QDialog *>(QStringLiteral("WatchScanLogicals"));
    ASSERT_FALSE(open.isNull());
    Form.reset();
    EXPECT_TRUE(open.isNull());
}

} // namespace
