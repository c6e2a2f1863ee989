// The tool windows of the main menu under a real window manager at the
// instrument's 1280x800: they stay above the maximised main window however
// it is used, Window > "Bring to front" lists each of them, and each opens
// inside the screen's free area, clear of the main window's menu and tool
// bars.
#include "acquisition/Cellgraphs.h"
#include "core/Clock.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Prompt.h"
#include "core/XLUser.h"
#include "instrument/Machine.h"
#include "run/MainMenu.h"
#include "run/Openingform.h"
#include "run/ZEVsocket.h"
#include "support/OnDisplay.h"
#include "support/WindowManagerStacking.h"
#include "support/ShowingPrompt.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <memory>

namespace {

class ToolWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::string why = NoDisplay(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(Dir.isValid());
        Db = std::make_unique<TXLMTables>();
        ASSERT_TRUE(Db->Open(Dir.filePath(QStringLiteral("MachineDB.sqlite")))) << Db->OpenError().toStdString();
        XLMTables = Db.get();
        TPrompt::Install(&Prompt);
        Form = std::make_unique<TMainForm>();
        Clock.Clock.Advance(2500);
        Form->Watch->UpdateTimerTimer();
        Clock.Clock.Advance(500);
        Form->Services->MachineStartTimer();
        Form->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return Form->frameGeometry().height() > Form->height(); }, 5000));
    }

    void TearDown() override
    {
        Form.reset();
        TPrompt::Install(nullptr);
        XLMTables = nullptr;
        Db.reset();
    }

    QAction *Item(const QString &name) { return Form->findChild<QAction *>(name); }

    // The tool windows opened from their items, each shown and framed.
    QList<QWidget *> OpenToolWindows()
    {
        Item(QStringLiteral("Undocked1"))->trigger();
        Item(QStringLiteral("Viewerrorlog1"))->trigger();
        Item(QStringLiteral("Serversocket1"))->trigger();
        const QList<QWidget *> windows = {Form->Graphs(), ErrorLog, Form->Services->Server};
        for (QWidget *w : windows) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w)) << w->objectName().toStdString();
            EXPECT_TRUE(QTest::qWaitFor([w] { return w->frameGeometry().height() > w->height(); }, 5000))
                << w->objectName().toStdString();
        }
        return windows;
    }

    TVirtualClockScope Clock;
    TShowingPrompt Prompt;
    QTemporaryDir Dir;
    std::unique_ptr<TXLMTables> Db;
    std::unique_ptr<TMainForm> Form;
};

} // namespace

// The main window raised and activated, as a click on its menu bar does: the
// tool windows stay above it, each listed under Window > Bring to front.
TEST_F(ToolWindowsTest, ToolWindowsStayAboveTheMainWindowOnDisplay)
{
    const QList<QWidget *> windows = OpenToolWindows();
    for (QWidget *w : windows)
        EXPECT_TRUE(QTest::qWaitFor([&] { return Above(*w, *Form); }, 5000)) << w->objectName().toStdString();

    Form->raise();
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    QTest::qWait(300);
    for (QWidget *w : windows) {
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_TRUE(Above(*w, *Form)) << w->objectName().toStdString();
    }

    Form->Menus->FillBringToFront();
    for (const char *entry : {"Datagraphs1", "Errorlog1", "SimpleZEVSocket1"}) {
        QAction *listed = Item(QLatin1String(entry));
        ASSERT_NE(listed, nullptr) << entry;
        EXPECT_TRUE(listed->isVisible()) << entry;
    }
    EXPECT_FALSE(Item(QStringLiteral("Noneavailable1"))->isVisible());
}

// Each tool window opens inside the screen's free area with its frame, below
// the main window's tool bars.
TEST_F(ToolWindowsTest, ToolWindowsOpenInsideTheScreenBelowTheToolBarsOnDisplay)
{
    const QRect room = Form->screen()->availableGeometry();
    const int toolBarsEnd = Form->ToolBar4->mapToGlobal(QPoint(0, Form->ToolBar4->height())).y();
    for (QWidget *w : OpenToolWindows()) {
        SCOPED_TRACE(w->objectName().toStdString());
        const QRect frame = w->frameGeometry();
        EXPECT_TRUE(room.contains(frame)) << frame.left() << "," << frame.top() << " " << frame.width() << "x"
                                          << frame.height();
        EXPECT_GE(frame.top(), toolBarsEnd);
    }
}

// The cell set-up window at its design height would fill the screen to its
// edge: it opens centred with air around its frame.
TEST_F(ToolWindowsTest, TheCellSetupWindowOpensCentredWithAirAroundItOnDisplay)
{
    Machine->bRotorSpinning = true; // the cells are set up only then
    Machine->bMachineStarted = true;
    XLUser->AccessID = TXLUser::ServiceAccount;
    Form->Run->UpdateControls();
    ASSERT_TRUE(Form->CellBtn->isEnabled());
    QRect frame;
    Prompt.OnExec = [&frame](QDialog *dialog) {
        dialog->show();
        if (QTest::qWaitForWindowExposed(dialog)
            && QTest::qWaitFor([dialog] { return dialog->frameGeometry().height() > dialog->height(); }, 5000))
            frame = dialog->frameGeometry();
        return int(QDialog::Rejected);
    };
    Form->CellBtn->click();
    Machine->bRotorSpinning = false;
    EXPECT_EQ(Prompt.Executed, QStringList{QStringLiteral("FloCellSetupFrm")});
    ASSERT_FALSE(frame.isNull()) << "never framed";
    const QRect room = Form->screen()->availableGeometry();
    const auto text = [&] {
        return std::to_string(frame.left()) + "," + std::to_string(frame.top()) + " to " +
               std::to_string(frame.right()) + "," + std::to_string(frame.bottom());
    };
    EXPECT_GT(frame.top(), room.top()) << text();
    EXPECT_LT(frame.bottom(), room.bottom()) << text();
    EXPECT_GT(frame.left(), room.left()) << text();
    EXPECT_LT(frame.right(), room.right()) << text();
    EXPECT_LE(std::abs((frame.left() - room.left()) - (room.right() - frame.right())), 12) << text();
}
