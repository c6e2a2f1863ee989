// The main window's menu and tool bar on a fresh machine folder in testing
// mode: the item conventions, the registry of open windows with Window >
// Bring to front, the control states by machine state and access level, and
// a walk over every item and tool button.
#include "support/LiveWidgets.h"
#include "acquisition/AlignMirror.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/Clock.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Errorfrm.h"
#include "core/FlashBox.h"
#include "core/MenuRegistry.h"
#include "core/Options.h"
#include "core/PasswordHash.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "acquisition/Cellgraphs.h"
#include "core/XLUser.h"
#include "instrument/Machine.h"
#include "run/MainMenu.h"
#include "run/MenuWindows.h"
#include "reports/Exptreport.h"
#include "reports/Noteviewfrm.h"
#include "run/Openingform.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "support/DriveFrames.h"
#include "support/OnDisplay.h"

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QToolBar>
#include <QDialog>
#include <QFile>
#include <QMenuBar>
#include <QRegularExpression>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSlider>
#include <QSqlQuery>
#include <QStatusBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QtCharts/QChartView>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

// The row whose entry under Window > Bring to front lists an open window.
const TMenuItem *EntryOf(const char *window)
{
    for (const TMenuItem &item : MainMenuItems())
        if (item.Open.Window && qstrcmp(item.Open.Window, window) == 0 && item.Open.Caption)
            return &item;
    return nullptr;
}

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
        Form->Watch->UpdateTimerTimer();
        Clock.Clock.Advance(500);
        Form->Services->MachineStartTimer();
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
        if (!(item.Flags & MenuSubmenu) && !Form->MenuItems.MenuItemAvailable(item.ObjectName())) {
            EXPECT_FALSE(action->isEnabled()) << item.ObjectName().toStdString();
        }
    }
    const QStringList hints = {QStringLiteral("WizBtn"), QStringLiteral("RtrBtn"), QStringLiteral("CellBtn"),
                               QStringLiteral("MetBtn"), QStringLiteral("ExpBtn2"), QStringLiteral("OneFScanBtn")};
    for (const QString &button : hints)
        EXPECT_FALSE(Form->findChild<QToolButton *>(button)->toolTip().isEmpty()) << button.toStdString();
}

// Every menu path the README gives (a menu of the menu bar, then quoted
// items, "Service > "Hardware settings" > ...") is one the program has.
TEST_F(MainMenuTest, TheReadmesMenuPathsAreTheProgramsOwn)
{
    QFile file(QStringLiteral(ZEV_SOURCE_RESOURCES "/../README.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // Wrapped lines read as one text.
    const QString text = QString::fromUtf8(file.readAll()).simplified();
    const auto plain = [](QString caption) { return caption.remove(QLatin1Char('&')).trimmed(); };
    QHash<QString, QMenu *> top;
    for (QAction *a : Form->menuBar()->actions())
        if (a->menu())
            top.insert(plain(a->text()), a->menu());
    ASSERT_EQ(top.size(), 9);
    const QString names = QStringList(top.keys()).join(QLatin1Char('|'));
    const QRegularExpression start(QStringLiteral("\\b(%1) > ").arg(names));
    const QRegularExpression segment(QStringLiteral("\\G(?: > )?\"([^\"]+)\""));
    int paths = 0;
    for (auto m = start.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch first = m.next();
        QStringList path{first.captured(1)};
        QMenu *menu = top.value(first.captured(1));
        QAction *found = nullptr;
        int at = first.capturedEnd();
        for (auto s = segment.match(text, at); s.hasMatch(); s = segment.match(text, at)) {
            at = s.capturedEnd();
            path << s.captured(1);
            found = nullptr;
            for (QAction *a : menu ? menu->actions() : QList<QAction *>())
                if (plain(a->text()) == s.captured(1))
                    found = a;
            menu = found ? found->menu() : nullptr;
            if (!found)
                break;
        }
        const std::string shown = path.join(QStringLiteral(" > ")).toStdString();
        EXPECT_GE(path.size(), 2) << "a menu path with unquoted items: " << shown;
        EXPECT_NE(found, nullptr) << "the program has no " << shown;
        ++paths;
    }
    EXPECT_GE(paths, 6);
}

// The table and the openers meet by the rows' object names: a row that
// opens a window has its opener (a misnamed one leaves the item greyed),
// every opener has its row or tool button, no two items share a name, and
// Window > Bring to front lists the rows' kept-open windows, each while it is
// open.
TEST_F(MainMenuTest, TheTableTiesEveryRowToItsOpenerAndFillsBringToFront)
{
    QStringList names;
    QStringList front;
    for (const TMenuItem &item : MainMenuItems()) {
        const QString name = item.ObjectName();
        names << name;
        if (item.Open.Caption) {
            names << item.FrontName();
            front << item.FrontName();
        }
        if (item.Flags & MenuSubmenu)
            continue;
        const QString opener = item.Window ? QString::fromLatin1(item.Window) : item.Action ? QString() : name;
        if (!opener.isEmpty()) {
            EXPECT_TRUE(FindMenuWindow(opener)) << name.toStdString() << " opens " << opener.toStdString();
        }
        // A window kept open is an S window with its flag, or the undocked
        // graphs; a row without the entry's caption shares another's entry.
        if (item.Open.Window) {
            EXPECT_TRUE(item.Open.Caption || EntryOf(item.Open.Window)) << name.toStdString();
            EXPECT_TRUE((item.Flags & MenuShown) || item.Action) << name.toStdString();
        }
    }
    names << QStringLiteral("Noneavailable1");
    QStringList unique = names;
    unique.removeDuplicates();
    EXPECT_EQ(unique.size(), names.size()) << names.join(QLatin1Char(' ')).toStdString();

    for (const QString &opener : RegisteredMenuWindows()) {
        EXPECT_TRUE(FindMainMenuItem(opener) || Form->findChild<QToolButton *>(opener)) << opener.toStdString();
    }

    QStringList listed;
    for (QAction *entry : Form->findChild<QMenu *>(QStringLiteral("Bringtofront1Menu"))->actions())
        listed << entry->objectName();
    EXPECT_EQ(listed,
              (QStringList{"Experimentreport1", "Stepperstatus1", "Selectcellstoscanandaddnotes1", "Setgains1",
                           "Operatinglogicals1", "Scanlogicals1", "Machineflags1", "Datagraphs1", "Errorlog1",
                           "SimpleZEVSocket1", "Stepsinthismethod1", "Noneavailable1"}));
    front.sort();
    listed.removeLast();
    listed.sort();
    EXPECT_EQ(listed, front); // every entry from a row

    // Each S window opened from its row is listed, alone, while it is shown;
    // the program's own windows stay listed once hidden, their entries hidden.
    for (const TMenuItem &item : MainMenuItems()) {
        if (!(item.Flags & MenuShown) || !item.Open.Window)
            continue;
        SCOPED_TRACE(item.ObjectName().toStdString());
        const QString entry = EntryOf(item.Open.Window)->FrontName();
        Form->Menus->RunMenuItem(item.ObjectName());
        QPointer<QWidget> window = Form->Menus->OpenWindow(item.Open.Window);
        ASSERT_FALSE(window.isNull());
        window->show(); // the scripted prompt shows nothing
        Form->Menus->RunMenuItem(item.ObjectName());
        QPointer<QWidget> first = window;
        if (item.Open.EveryUse && !item.Open.Kept) { // a new one, which is listed
            window = Form->Menus->OpenWindow(item.Open.Window);
            ASSERT_FALSE(window.isNull());
            EXPECT_NE(window.data(), first.data());
            window->show();
            first->close();
        } else { // not made again: brought to the front, or shown again
            EXPECT_EQ(Form->Menus->OpenWindow(item.Open.Window), window.data());
        }
        Form->Menus->FillBringToFront();
        for (const QString &listed : front)
            EXPECT_EQ(Item(listed)->isVisible(), listed == entry) << listed.toStdString();
        EXPECT_FALSE(Item(QStringLiteral("Noneavailable1"))->isVisible());
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.isNull(), !item.Open.Kept);
        EXPECT_EQ(Form->Menus->IsOpen(item.Open.Window), item.Open.Kept);
        Form->Menus->FillBringToFront();
        EXPECT_FALSE(Item(entry)->isVisible());
        EXPECT_TRUE(Item(QStringLiteral("Noneavailable1"))->isVisible());
    }
}

TEST_F(MainMenuTest, AShownWindowOpensOnceAndLeavesBringToFrontWhenClosed)
{
    const QString item = MenuItemName(QStringLiteral("Monitor machine flags..."));
    Form->Menus->RunMenuItem(item);
    ASSERT_TRUE(Form->Menus->IsOpen("MachineFlags"));
    QPointer<QWidget> window = Form->Menus->OpenWindow("MachineFlags");
    ASSERT_FALSE(window.isNull());
    Form->Menus->RunMenuItem(item); // brought to the front, not made again
    EXPECT_EQ(Form->Menus->OpenWindow("MachineFlags"), window.data());

    Form->Menus->FillBringToFront();
    EXPECT_TRUE(Item(MenuItemName(QStringLiteral("&Machine flags...")))->isVisible());
    EXPECT_FALSE(Item(QStringLiteral("Noneavailable1"))->isVisible());

    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(Form->Menus->IsOpen("MachineFlags"));
    Form->Menus->FillBringToFront();
    EXPECT_FALSE(Item(MenuItemName(QStringLiteral("&Machine flags...")))->isVisible());
    EXPECT_TRUE(Item(QStringLiteral("Noneavailable1"))->isVisible());
}

TEST_F(MainMenuTest, TheExperimentReportIsTrackedByTheWindowNotByTheReport)
{
    Item(QStringLiteral("Vieweditexperimentreport1"))->trigger();
    ASSERT_TRUE(Form->Menus->IsOpen("ReportForm"));
    QPointer<QWidget> report = Form->Menus->OpenWindow("ReportForm");
    ASSERT_FALSE(report.isNull());
    report->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(report.isNull());
    EXPECT_FALSE(Form->Menus->IsOpen("ReportForm"));
    EXPECT_EQ(Form->Menus->OpenWindow("ReportForm"), nullptr);
}

// The report opened from the menu shows the charts of the window's monitor.
TEST_F(MainMenuTest, TheExperimentReportShowsTheMonitorsCharts)
{
    Item(QStringLiteral("Vieweditexperimentreport1"))->trigger();
    auto *report = qobject_cast<TExptReportFrm *>(Form->Menus->OpenWindow("ReportForm"));
    ASSERT_NE(report, nullptr);
    report->ShowCurrentClick();
    EXPECT_TRUE(report->RichEdit1->document()->toHtml().contains(QLatin1String("<img")));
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
        Form->Menus->RunMenuItem(QStringLiteral("Displayupdates1"));
        EXPECT_EQ(Form->Watch->UpdateTimer->interval(), c.Expected) << c.Position;
    }
}

TEST_F(MainMenuTest, ErrorDisplayVisibleDecidesThePopUp)
{
    QAction *item = Item(QStringLiteral("Errordisplayvisible1"));
    ASSERT_TRUE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(ErrorLog->GetForm()->HideBox);
    item->trigger();
    EXPECT_FALSE(ErrorLog->GetForm()->HideBox);
}

TEST_F(MainMenuTest, ViewTogglesShowAndHideTheDisplays)
{
    Form->Menus->View1Click();
    QAction *machine = Item(QStringLiteral("Machinesettings1"));
    ASSERT_TRUE(machine->isChecked());
    machine->trigger();
    EXPECT_TRUE(Form->MachineDisplayPanel->isHidden());
    machine->trigger();
    EXPECT_FALSE(Form->MachineDisplayPanel->isHidden());
    // The experiment status display waits for a run.
    EXPECT_TRUE(Form->StatusPanel->isHidden());
    Form->Menus->View1Click();
    EXPECT_FALSE(Item(QStringLiteral("Experiment1"))->isChecked());
}

// The main window maximised on the instrument's 1280x800 screen, as the
// start-up leaves it: showing and hiding the displays keeps it maximised at
// its size, it would fit under a window manager's title bar (781 high) with
// every display shown, and the docked graphs give up their height first,
// keeping a chart in view.
TEST_F(MainMenuTest, TheDisplaysShareTheWindowsHeightWithoutGrowingIt)
{
    Form->show();
    QApplication::processEvents();
    ASSERT_TRUE(Form->isMaximized());
    const QSize screen = Form->size();
    ASSERT_EQ(screen, QSize(1280, 800));
    QWidget *monitor = Form->MonitorPanel;
    const int monitorHeight = monitor->height();
    const int graphsHeight = Form->Graphs()->height();

    QAction *status = Item(QStringLiteral("Experiment1"));
    status->trigger();
    QApplication::processEvents();
    ASSERT_FALSE(Form->StatusPanel->isHidden());
    EXPECT_TRUE(Form->isMaximized());
    EXPECT_EQ(Form->size(), screen);
    EXPECT_LE(Form->minimumSize().height(), 781);
    EXPECT_LE(Form->minimumSize().width(), 1280);
    EXPECT_LT(Form->Graphs()->height(), graphsHeight);
    if (monitor->height() < monitorHeight) { // the monitor gives only what the graphs cannot
        EXPECT_EQ(Form->Graphs()->height(), Form->Graphs()->minimumSizeHint().height());
    }
    EXPECT_GE(Form->Graphs()->Chart1View->height(), 120);
    for (QWidget *panel : {Form->MachineDisplayPanel, Form->MonitorPanel, Form->StatusPanel, Form->GraphPanel})
        EXPECT_GE(panel->height(), panel->minimumSizeHint().height()) << panel->objectName().toStdString();
    EXPECT_LE(Form->statusBar()->geometry().bottom(), screen.height() - 1);

    status->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Form->size(), screen);
    EXPECT_EQ(monitor->height(), monitorHeight);
    EXPECT_EQ(Form->Graphs()->height(), graphsHeight);
    Form->hide();
}

TEST_F(MainMenuTest, TheDataGraphsUndockAndDockAgainWithoutBorderIcons)
{
    ASSERT_NE(Form->Graphs(), nullptr);
    EXPECT_EQ(Form->Graphs()->parentWidget(), Form->GraphPanel);
    EXPECT_TRUE(Item(QStringLiteral("Docked1"))->isChecked());
    ASSERT_TRUE(Item(QStringLiteral("Undocked1"))->isEnabled());
    Item(QStringLiteral("Undocked1"))->trigger();
    EXPECT_TRUE(Form->Graphs()->isWindow()) << Form->Graphs()->windowFlags();
    EXPECT_TRUE(Form->Graphs()->windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_FALSE(Form->NamePanel->isHidden());
    Item(QStringLiteral("Docked1"))->trigger();
    EXPECT_FALSE(Form->Graphs()->isWindow());
    EXPECT_EQ(Form->Graphs()->parentWidget(), Form->GraphPanel);
    EXPECT_FALSE(Form->Graphs()->windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_TRUE(Form->NamePanel->isHidden());
    EXPECT_TRUE(Item(QStringLiteral("Docked1"))->isChecked());
    EXPECT_FALSE(Item(QStringLiteral("Undocked1"))->isChecked());

    // Hidden (or closed) elsewhere, the menu ticks "Hide" when it opens.
    Form->Graphs()->HideBtnClick();
    Form->Menus->Viewdatagraphs1Click();
    EXPECT_TRUE(Item(QStringLiteral("Hide1"))->isChecked());
    EXPECT_FALSE(Form->NamePanel->isHidden());
}

// The start-up docks the graphs as View > Data graphs > "Docked" does: no
// name panel over them, and the same layout after undocking and docking.
TEST_F(MainMenuTest, TheStartUpDocksTheGraphsAsDockingAgainDoes)
{
    Form->show();
    Form->resize(1280, 781);
    QApplication::processEvents();
    EXPECT_TRUE(Form->NamePanel->isHidden());
    const QRect graphs = Form->Graphs()->geometry();
    const QRect monitor = Form->MonitorPanel->geometry();
    Item(QStringLiteral("Undocked1"))->trigger();
    Item(QStringLiteral("Docked1"))->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(Form->NamePanel->isHidden());
    EXPECT_EQ(Form->Graphs()->geometry(), graphs);
    EXPECT_EQ(Form->MonitorPanel->geometry(), monitor);
    Form->hide();
}

// On a screen with a window manager: after undocking and docking the graphs
// the main window, frame and status line included, is still inside the
// screen's free area, as is every tool window.
TEST_F(MainMenuTest, OnDisplayDockingAgainKeepsTheWindowOnTheScreen)
{
    if (const std::string why = NoDisplay(); !why.empty())
        GTEST_SKIP() << why;
    Form->showMaximized();
    QTest::qWait(600);
    const QRect room = Form->screen()->availableGeometry();
    const auto inside = [&](const char *when) {
        QTest::qWait(600);
        EXPECT_TRUE(room.contains(Form->frameGeometry())) << when << ": " << Form->frameGeometry().height() << " px high in "
                                                          << room.height() << " min " << Form->minimumSize().height()
                                                          << " graphs " << Form->Graphs()->minimumSizeHint().height() << "/"
                                                          << Form->Graphs()->minimumHeight() << " panel "
                                                          << Form->GraphPanel->minimumSizeHint().height()
                                                          << " name " << Form->NamePanel->isVisible()
                                                          << " client " << Form->height();
        const QRect line(Form->statusBar()->mapToGlobal(QPoint(0, 0)), Form->statusBar()->size());
        EXPECT_TRUE(room.contains(line)) << when;
    };
    inside("at the start");
    // The experiment status display shown, the window holds its most.
    Item(QStringLiteral("Experiment1"))->trigger();
    inside("with the status display");
    for (int round = 0; round < 2; ++round) {
        Item(QStringLiteral("Undocked1"))->trigger();
        QTest::qWait(600);
        ASSERT_TRUE(Form->Graphs()->isWindow());
        EXPECT_TRUE(room.contains(Form->Graphs()->frameGeometry()));
        Item(QStringLiteral("Docked1"))->trigger();
        inside("docked again");
    }
    Item(QStringLiteral("Experiment1"))->trigger();
    Form->hide();
}

// Undocked, the graphs open just below the main window's tool bars, or where
// they were last; Window > Bring to front lists them while they are shown.
TEST_F(MainMenuTest, UndockedGraphsOpenBelowTheToolBarsAndAreListedWhileShown)
{
    Form->show();
    Form->move(0, 0);
    Form->resize(1280, 781);
    QApplication::processEvents();
    QAction *listed = Item(MenuItemName(QStringLiteral("&Data graphs")));
    ASSERT_NE(listed, nullptr);
    Form->Menus->FillBringToFront();
    EXPECT_FALSE(listed->isVisible()); // docked: part of the main window

    Item(QStringLiteral("Undocked1"))->trigger();
    ASSERT_TRUE(Form->Graphs()->isWindow());
    const int toolBarsEnd = Form->ToolBar4->mapToGlobal(QPoint(0, Form->ToolBar4->height())).y();
    EXPECT_GE(Form->Graphs()->frameGeometry().top(), toolBarsEnd);
    EXPECT_GE(Form->Graphs()->Chart1View->height(), 120);
    Form->Menus->FillBringToFront();
    EXPECT_TRUE(listed->isVisible());
    EXPECT_FALSE(Item(QStringLiteral("Noneavailable1"))->isVisible());
    Form->Graphs()->showMinimized();
    listed->trigger();
    EXPECT_TRUE(Form->Graphs()->isVisible());
    EXPECT_FALSE(Form->Graphs()->windowState() & Qt::WindowMinimized);

    // Closed, it is no longer listed; shown again, it is where it was.
    Form->Graphs()->move(300, 250);
    Form->Graphs()->close();
    Form->Menus->FillBringToFront();
    EXPECT_FALSE(listed->isVisible());
    EXPECT_TRUE(Item(QStringLiteral("Noneavailable1"))->isVisible());
    Item(QStringLiteral("Undocked1"))->trigger();
    EXPECT_EQ(Form->Graphs()->pos(), QPoint(300, 250));
    Item(QStringLiteral("Docked1"))->trigger();
    Item(QStringLiteral("Undocked1"))->trigger();
    EXPECT_EQ(Form->Graphs()->pos(), QPoint(300, 250));
    Item(QStringLiteral("Docked1"))->trigger();
    Form->Menus->FillBringToFront();
    EXPECT_FALSE(listed->isVisible());
    Form->hide();
}

TEST_F(MainMenuTest, ToolWindowsStillOpenCloseWithTheMainWindow)
{
    Item(QStringLiteral("Monitorscanlogicals1"))->trigger();
    Item(QStringLiteral("Monitorstepperstatus1"))->trigger();
    ASSERT_TRUE(Form->Menus->IsOpen("ScanLogicals"));
    ASSERT_TRUE(Form->Menus->IsOpen("StepperStatus"));
    QPointer<QWidget> open = Form->findChild<QDialog *>(QStringLiteral("WatchScanLogicals"));
    ASSERT_FALSE(open.isNull());
    Form.reset();
    EXPECT_TRUE(open.isNull());
}

// The mirror wizard's item asks for the access code, then shows the wizard
// while the polling tick stands still and the information box keeps silent.
TEST_F(MainMenuTest, AdjustDichroicMirrorShowsTheWizardWithPollingHeld)
{
    const QString hash = PasswordHash::Make(QStringLiteral("Mirror-7"), 10);
    Form->Services->Context.Settings->Change(Setting::AlignAccessHash, &hash);
    bool busy = false;
    bool silent = false;
    const TFlashBox *info = Form->Services->Context.FlashBox;
    ASSERT_NE(info, nullptr);
    Prompt.Prompt.OnExec = [this, &busy, &silent, info](QDialog *dialog) {
        if (auto *login = qobject_cast<TAlignPswd *>(dialog)) {
            login->Password->setText(QStringLiteral("Mirror-7"));
            return int(QDialog::Accepted);
        }
        if (qobject_cast<TAlignMirrorFrm *>(dialog)) {
            busy = Form->Watch->WizardBusy;
            silent = info->NoShow->isChecked();
        }
        return int(QDialog::Rejected);
    };
    QAction *item = Item(QStringLiteral("Adjustdichroicmirror1"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(Prompt.Prompt.Executed, (QStringList{QStringLiteral("AlignPswd"), QStringLiteral("AlignMirrorFrm")}));
    EXPECT_TRUE(busy);
    EXPECT_TRUE(silent);
    EXPECT_FALSE(info->NoShow->isChecked());
    EXPECT_FALSE(Form->Watch->WizardBusy);
    EXPECT_FALSE(WidgetAlive(QStringLiteral("AlignMirrorFrm")));

    // A wrong code: the wizard is never shown and the polling never held.
    Prompt.Prompt.Executed.clear();
    busy = false;
    Prompt.Prompt.OnExec = [this, &busy](QDialog *dialog) {
        if (auto *login = qobject_cast<TAlignPswd *>(dialog)) {
            login->Password->setText(QStringLiteral("mirror-8"));
            return int(QDialog::Accepted);
        }
        busy = Form->Watch->WizardBusy;
        return int(QDialog::Rejected);
    };
    item->trigger();
    EXPECT_EQ(Prompt.Prompt.Executed, QStringList{QStringLiteral("AlignPswd")});
    EXPECT_FALSE(busy);
    Form->Services->Context.Settings->Change(Setting::AlignAccessHash, nullptr);
}

} // namespace

namespace {

constexpr int Remote = TXLUser::RemoteAccount, Operator = TXLUser::OperatorAccount, User = TXLUser::UserAccount,
              Admin = TXLUser::AdministratorAccount, Service = TXLUser::ServiceAccount;

struct TAccessCase {
    int Access;
    bool ExperimentStarted;
    bool MachineStarted;
    // File, View, Experiment, Administration, Service, Hardware menus; tool bar; RtrBtn; RpmBtn; TimeBtn2
    bool File, View, Experiment, Administration, Service, Hardware, ToolBar, Rotor, Speed, RunTime;
};

class MainMenuAccess : public MainMenuTest
{
protected:
    bool MenuOn(const char *name) { return Form->findChild<QMenu *>(QLatin1String(name))->menuAction()->isEnabled(); }
};

TEST_F(MainMenuAccess, ControlsFollowAccessLevelExperimentAndMachine)
{
    const TAccessCase cases[] = {
        // level    exp    mach   File   View   Exp    Admin  Serv   Hard   Tool   Rotor  Speed  Time
        // (The Experiment menu is open at every level: "User login..." is in it.)
        {Remote, false, true, false, true, true, false, false, false, false, false, false, false},
        {Remote, true, false, false, true, true, false, false, false, false, false, false, false},
        {Operator, false, true, true, true, true, false, false, false, true, true, true, true},
        {Operator, true, true, true, true, true, false, false, false, true, false, true, false},
        {Operator, true, false, true, true, true, false, false, false, true, false, false, false},
        {User, false, false, true, true, true, false, false, true, true, true, false, false},
        {User, true, true, true, true, true, false, false, true, true, true, true, false},
        {Admin, false, true, true, true, true, true, false, true, true, true, true, true},
        {Admin, true, false, true, true, true, true, false, true, true, true, false, false},
        {Service, false, true, true, true, true, true, true, true, true, true, true, true},
        {Service, true, false, true, true, true, true, true, true, true, true, false, false},
    };
    for (const TAccessCase &c : cases) {
        XLUser->AccessID = c.Access;
        Form->Run->State.ExperimentStarted = c.ExperimentStarted;
        Machine->bMachineStarted = c.MachineStarted;
        Form->Run->UpdateControls();
        const std::string what = "level " + std::to_string(c.Access) + (c.ExperimentStarted ? " started" : "")
                               + (c.MachineStarted ? " machine" : "");
        EXPECT_EQ(MenuOn("File1"), c.File) << what;
        EXPECT_EQ(MenuOn("View1"), c.View) << what;
        EXPECT_EQ(MenuOn("Method1"), c.Experiment) << what;
        EXPECT_TRUE(Item(QStringLiteral("Login1"))->isEnabled()) << what;
        EXPECT_EQ(Item(QStringLiteral("Experimentalsetup1"))->isEnabled(), c.Access >= User) << what;
        EXPECT_EQ(MenuOn("Administration1"), c.Administration) << what;
        EXPECT_EQ(MenuOn("Service1"), c.Service) << what;
        EXPECT_EQ(MenuOn("Hardware2"), c.Hardware) << what;
        EXPECT_EQ(Form->ToolBar1->isEnabled(), c.ToolBar) << what;
        EXPECT_EQ(Form->RtrBtn->isEnabled(), c.Rotor) << what;
        EXPECT_EQ(Form->RpmBtn->isEnabled(), c.Speed) << what;
        EXPECT_EQ(Form->TimeBtn2->isEnabled(), c.RunTime) << what;
        // The remote presses follow the same rules; the login never.
        EXPECT_EQ(Form->Run->IsControlEnabled(TRemoteQueries::RpmBtn, c.Access), c.Speed) << what;
        EXPECT_EQ(Form->Run->IsControlEnabled(TRemoteQueries::RtrBtn, c.Access), c.Rotor && c.ToolBar) << what;
        EXPECT_FALSE(Form->Run->IsControlEnabled(TRemoteQueries::Login1, c.Access)) << what;
    }
    Form->Run->State.ExperimentStarted = false;
}

TEST_F(MainMenuAccess, LocksLeaveOnlyWhatTheyAllow)
{
    XLUser->AccessID = Service;
    Machine->bMachineStarted = true;
    const char *menus[] = {"File1", "View1", "Method1", "Fluorescence1", "Hardware2", "Administration1",
                           "Service1", "N14", "Help1"};

    Form->Services->MachineStartPending = true;
    Form->Run->UpdateControls();
    for (const char *menu : menus)
        EXPECT_FALSE(MenuOn(menu)) << menu;
    for (QWidget *w : std::initializer_list<QWidget *>{Form->RtrBtn, Form->WizBtn, Form->CellBtn, Form->RpmBtn,
                                                       Form->TBtn, Form->TimeBtn2, Form->StartBtn, Form->StopBtn})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    Form->Services->MachineStartPending = false;

    ProgramMagnetAngle()->bBusy = true;
    Form->Run->UpdateControls();
    for (const char *menu : menus) {
        const bool open = QByteArray(menu) == "File1" || QByteArray(menu) == "Help1" || QByteArray(menu) == "N14";
        EXPECT_EQ(MenuOn(menu), open) << menu;
    }
    EXPECT_FALSE(Form->RpmBtn->isEnabled());
    EXPECT_FALSE(Form->StartBtn->isEnabled());
    ProgramMagnetAngle()->bBusy = false;
    Form->Run->UpdateControls();
    EXPECT_TRUE(MenuOn("Service1"));
}

TEST_F(MainMenuAccess, AFailedReloginKeepsTheUserAndTheProgram)
{
    const int level = XLUser->AccessID;
    const QString user = XLUser->GetUserNameByID();
    Options->LoginRequired = true;
    Form->Menus->RunMenuItem(QStringLiteral("Login1")); // the login window is closed unanswered
    EXPECT_FALSE(Form->Services->Terminating);
    EXPECT_EQ(XLUser->AccessID, level);
    EXPECT_EQ(XLUser->GetUserNameByID(), user);
    ASSERT_FALSE(Prompt.Prompt.Messages.isEmpty());
    EXPECT_EQ(Prompt.Prompt.Messages.last().text, QStringLiteral("Program will use last user settings"));
    Options->LoginRequired = false;
}

// Every greyed menu item and tool-bar button says why in its tool tip, and
// the tool bar's set-up buttons agree with their menu items.
TEST_F(MainMenuAccess, EveryGreyedItemAndButtonSaysWhy)
{
    for (int level : {TXLUser::OperatorAccount, TXLUser::UserAccount, TXLUser::AdministratorAccount}) {
        SCOPED_TRACE(level);
        XLUser->AccessID = level;
        Form->Run->UpdateControls();
        EXPECT_EQ(Form->RtrBtn->isEnabled(), Item(QStringLiteral("Rotorsetup1"))->isEnabled());
        EXPECT_EQ(Form->WizBtn->isEnabled(), Item(QStringLiteral("Experimentsetupwizard1"))->isEnabled());
        int greyed = 0;
        for (QMenu *menu : Form->menuBar()->findChildren<QMenu *>()) {
            if (menu->objectName().isEmpty())
                continue; // not the menu table's
            EXPECT_TRUE(menu->toolTipsVisible()) << menu->objectName().toStdString() << " " << menu->title().toStdString();
            for (QAction *action : menu->actions()) {
                if (action->isSeparator() || action->menu() || !action->isVisible() || action->isEnabled()
                    || action->objectName() == QLatin1String("Noneavailable1"))
                    continue;
                ++greyed;
                // An explicit tool tip, not the caption a QAction gives by default.
                EXPECT_NE(action->toolTip(), QAction(action->text()).toolTip()) << action->objectName().toStdString();
            }
        }
        EXPECT_GT(greyed, 0);
        for (QAbstractButton *button : Form->ToolBar1->findChildren<QAbstractButton *>()) {
            if (button->isEnabled() || !button->isVisibleTo(Form.get()) || button->objectName().isEmpty())
                continue;
            const QString tip = button->toolTip();
            EXPECT_FALSE(tip.isEmpty()) << button->objectName().toStdString();
            EXPECT_TRUE(tip.contains(QLatin1Char('.'))) << button->objectName().toStdString() << ": " << tip.toStdString();
        }
    }
    // Focusing and the intensity calibration at rest.
    EXPECT_TRUE(Item(QStringLiteral("Fluorescencefocusing1"))->toolTip().startsWith(QStringLiteral("Waiting for the rotor to spin")))
        << Item(QStringLiteral("Fluorescencefocusing1"))->toolTip().toStdString();
    EXPECT_TRUE(Item(QStringLiteral("IntensityCal"))->toolTip().startsWith(QStringLiteral("Waiting for the rotor to spin")))
        << Item(QStringLiteral("IntensityCal"))->toolTip().toStdString();
    // An operator is told its level where it is the reason.
    XLUser->AccessID = TXLUser::OperatorAccount;
    Form->Run->UpdateControls();
    EXPECT_EQ(Item(QStringLiteral("Experimentalmethod1"))->toolTip(),
              QStringLiteral("Needs a User account or higher (logged in: Operator)."));
}

// Ticking "User login required" while no administrator has a password
// would lock everyone out: it is refused with the reason until one has.
TEST_F(MainMenuAccess, UserLoginRequiredNeedsAnAdministratorWithAPassword)
{
    QAction *item = Item(QStringLiteral("Userloginrequired1"));
    ASSERT_NE(item, nullptr);
    ASSERT_FALSE(Options->LoginRequired);
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(Options->LoginRequired);
    ASSERT_FALSE(Prompt.Prompt.Messages.isEmpty());
    EXPECT_TRUE(Prompt.Prompt.Messages.last().text.startsWith(
        "Login required can't be switched on while no administrator account has a password"));
    EXPECT_TRUE(Prompt.Prompt.Messages.last().text.contains("Account Managment..."));

    QSqlQuery q(XLMTables->Mdb());
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE User SET Password = '%1' WHERE AccessID = 3")
                           .arg(PasswordHash::Make(QStringLiteral("admin"), 10))));
    const auto asked = Prompt.Prompt.Messages.size();
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(Options->LoginRequired);
    item->trigger(); // switching it off is never refused
    EXPECT_FALSE(Options->LoginRequired);
    EXPECT_EQ(Prompt.Prompt.Messages.size(), asked);
}

// Every item and tool button at the service level: each opens its window
// (closed again at once) or does its action; none crashes or hangs.
TEST_F(MainMenuAccess, EveryItemAndButtonAtTheServiceLevel)
{
    XLUser->AccessID = Service;
    Machine->bMachineStarted = true;
    Form->Run->UpdateControls();
    // A window that waits on its own is closed as soon as it is up.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(100);
    const auto closeShown = [this] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != Form.get() && w->isVisible())
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    int ran = 0;
    for (const TMenuItem &item : MainMenuItems()) {
        const QString name = item.ObjectName();
        QAction *action = Item(name);
        if ((item.Flags & MenuSubmenu) || name == QLatin1String("Exit1") || !action->isEnabled())
            continue;
        SCOPED_TRACE(name.toStdString());
        action->trigger();
        closeShown();
        ++ran;
        XLUser->AccessID = Service; // an item may change the user (the login)
        Form->Run->UpdateControls();
    }
    EXPECT_GT(ran, 40);
    // Each tool button opens its own window, and a button of a row the same
    // as its row.
    const auto opened = [&](const std::function<void()> &run) {
        const qsizetype executed = Prompt.Prompt.Executed.size(), shown = Prompt.Prompt.Shown.size();
        run();
        QStringList names = Prompt.Prompt.Executed.mid(executed);
        for (qsizetype i = shown; i < Prompt.Prompt.Shown.size(); ++i)
            names << Prompt.Prompt.Shown[i]->objectName();
        closeShown();
        return names;
    };
    const struct {
        QToolButton *Button;
        const char *Row; // none for a button without a row
        QStringList Windows;
    } buttons[] = {
        {Form->WizBtn, "Experimentsetupwizard1", {"ExpWizard"}},
        {Form->RtrBtn, "Rotorsetup1", {"RotorFrm"}},
        {Form->ExpBtn2, "Experimentalsetup1", {"ExpEdFrm"}},
        {Form->ShowStepsBtn, "Experimentalmethod1", {"ShowSteps"}},
        {Form->MetBtn, nullptr, {"MetDB2Frm"}},
        {Form->CellBtn, nullptr, {"FloCellSetupFrm"}},
    };
    Machine->bRotorSpinning = true; // the cells are set up only then
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.Button->objectName().toStdString());
        ASSERT_TRUE(b.Button->isEnabled());
        EXPECT_EQ(opened([&] { b.Button->click(); }), b.Windows);
        const TMenuItem *row = FindButtonMenuItem(b.Button->objectName());
        EXPECT_EQ(row ? row->ObjectName() : QString(), QString::fromLatin1(b.Row));
        if (b.Row) {
            EXPECT_EQ(opened([&] { Item(QLatin1String(b.Row))->trigger(); }), b.Windows) << b.Row;
        }
    }
    Machine->bRotorSpinning = false;
    // Exit asks first; the answer No keeps the program.
    bool asked = false;
    Prompt.Prompt.OnExec = [&asked](QDialog *dialog) {
        asked = asked || dialog->inherits("TExitYesNoFrm");
        return int(QDialog::Rejected);
    };
    Item(QStringLiteral("Exit1"))->trigger();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(Form->Services->Terminating);
}

} // namespace

namespace {

TEST_F(MainMenuTest, LoggedStatusRepliesGoToTheErrorLogWithoutThePopUp)
{
    QStringList stored;
    TErrorLog::Observer = [&stored](const QString &text) { stored << text; };
    const QStringList shown = ErrorLog->GetForm()->Lines();
    const QByteArray reply = DriveFrame("SXS300001302001231299");

    Machine->DecodeMessage(reply); // not logged while the item is off
    Item(QStringLiteral("Logstatusmessages1"))->trigger();
    ASSERT_TRUE(Machine->LogStatus);
    Machine->DecodeMessage(reply);
    TErrorLog::Observer = {};

    EXPECT_EQ(stored, QStringList{QStringLiteral("Machine Status: ") + QString::fromLatin1(reply)});
    EXPECT_EQ(ErrorLog->GetForm()->Lines(), shown);
}

} // namespace

// The notes viewer lists the notes the program wrote just before it opened,
// and opens without waiting for them to reach the main file as well (a sync
// of the disk, which a busy disk makes last for seconds).
TEST_F(MainMenuTest, TheNotesViewerListsTheNotesJustWrittenWithoutWaitingForTheDisk)
{
    ASSERT_NE(Notes, nullptr);
    Notes->AddNote(QStringLiteral("Written as the viewer opens"), 902);
    const int waited = Db->CheckpointsWaited();
    QStringList lines;
    Prompt.Prompt.OnExec = [&lines](QDialog *dialog) {
        if (auto *view = qobject_cast<TNoteView *>(dialog)) {
            view->show();
            view->WaitForListing();
            lines = view->Lines();
        }
        return int(QDialog::Rejected);
    };
    Form->Menus->RunMenuItem(QStringLiteral("Notes1"));
    EXPECT_EQ(lines.filter(QStringLiteral("Written as the viewer opens")).size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(Db->CheckpointsWaited(), waited);
}
