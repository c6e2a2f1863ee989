// Stay-on-top windows and what opens after them, under a real window
// manager: the stacking is the one it reports.
#include "core/CloseSignals.h"
#include "core/Prompt.h"
#include "core/WindowStacking.h"

#include <QDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The program's windows as the window manager stacks them, bottom first.
QList<WId> Stacking()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    if (!xprop.waitForFinished(5000))
        return {};
    QList<WId> ids;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
    for (const auto &m : id.globalMatch(QString::fromLatin1(xprop.readAllStandardOutput())))
        ids << WId(m.captured().toULongLong(nullptr, 16));
    return ids;
}

// A window manager runs on the display (it may still be starting).
bool WindowManager()
{
    return QTest::qWaitFor(
        [] {
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            return xprop.waitForFinished(5000) && xprop.readAllStandardOutput().contains("window id");
        },
        5000);
}

bool Above(const QWidget &upper, const QWidget &lower)
{
    const QList<WId> ids = Stacking();
    return ids.indexOf(upper.winId()) > ids.indexOf(lower.winId()) && ids.contains(lower.winId());
}

class WindowStackingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen") || qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs a display with a window manager";
        if (!WindowManager())
            GTEST_SKIP() << "no window manager on the display (or no xprop)";
        Report.setWindowFlag(Qt::WindowStaysOnTopHint);
        for (auto [window, title, x] : {std::tuple{&Main, "Main", 0}, {&Report, "Report", 200}, {&Tool, "Tool", 400}}) {
            window->setWindowTitle(QString::fromLatin1(title));
            window->setGeometry(x, 100, 400, 300);
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        Main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main));
        ASSERT_TRUE(QTest::qWaitFor([this] { return Above(Report, Tool) && Above(Report, Main); }, 5000));
    }

    QWidget Main, Report, Tool;
};

} // namespace

// Bring to front lifts a window above a stay-on-top one for as long as it
// is the active window; the other's top-most state then comes back.
TEST_F(WindowStackingTest, BringToFrontLiftsAWindowAboveAStayOnTopOneOnDisplay)
{
    WindowStacking::BringToFront(&Tool);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Above(Tool, Report); }, 5000));
    EXPECT_TRUE(TTopMostSuspension::Suspended(&Report));

    Main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !TTopMostSuspension::Suspended(&Report); }, 5000));
    EXPECT_TRUE(Report.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Above(Report, Tool); }, 5000));
}

// Every box and dialog of the prompt opens above every window of the
// program, and the stay-on-top window is on top again once it is answered.
TEST_F(WindowStackingTest, EveryModalWindowOpensAboveAStayOnTopOneOnDisplay)
{
    TWidgetPrompt prompt;
    QDialog dialog(&Main);
    dialog.setObjectName(QStringLiteral("SomeDialog"));
    const struct {
        const char *Name;
        std::function<void()> Open;
    } cases[] = {
        {"message box", [&] { prompt.Message(TPrompt::Question, "Question", "Go on?", QMessageBox::Yes | QMessageBox::No,
                                             QMessageBox::No); }},
        {"modal window", [&] { prompt.Exec(&dialog); }},
        {"folder dialog", [&] { prompt.ExistingDirectory(&Main, "Select new file output path", QString()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        bool onTop = false;
        bool seen = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || seen)
                return;
            onTop = QTest::qWaitFor([&] { return Above(*modal, Report) && Above(*modal, Tool); }, 5000);
            seen = true;
            TCloseSignals::DismissModal();
        });
        watch.start(100);
        c.Open();
        watch.stop();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(onTop);
        EXPECT_FALSE(TTopMostSuspension::Suspended(&Report));
        EXPECT_TRUE(QTest::qWaitFor([this] { return Above(Report, Main); }, 5000));
    }
}

namespace {
// Answers the next modal box once it is up, after checking what holds while it is.
void AnswerWhenUp(std::function<void(QWidget *)> check)
{
    auto *watch = new QTimer;
    QObject::connect(watch, &QTimer::timeout, [watch, check] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        watch->stop();
        watch->deleteLater();
        check(modal);
        TCloseSignals::DismissModal();
    });
    watch->start(100);
}
} // namespace

// A box answered while a window brought to front holds the stay-on-top one
// down: the box ends its own suspension, the hold's lasts until the window
// it lifted is left.
TEST_F(WindowStackingTest, NestedSuspensionsLastUntilTheLastEndsOnDisplay)
{
    WindowStacking::BringToFront(&Tool);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Tool));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Above(Tool, Report); }, 5000));

    bool boxOnTop = false;
    bool suspendedMeanwhile = false;
    AnswerWhenUp([&](QWidget *box) {
        boxOnTop = QTest::qWaitFor([&] { return Above(*box, Report); }, 5000);
        suspendedMeanwhile = TTopMostSuspension::Suspended(&Report);
    });
    TWidgetPrompt().Message(TPrompt::Question, "Question", "Go on?", QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No);
    EXPECT_TRUE(boxOnTop);
    EXPECT_TRUE(suspendedMeanwhile);

    // Back in the window brought to front: the stay-on-top one stays below it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Tool));
    QTest::qWait(300);
    EXPECT_TRUE(TTopMostSuspension::Suspended(&Report));
    EXPECT_TRUE(Above(Tool, Report));

    Main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !TTopMostSuspension::Suspended(&Report); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return Above(Report, Tool); }, 5000));
}

// A stay-on-top window brought to front keeps its own top-most state; only
// the others give theirs up.
TEST_F(WindowStackingTest, AStayOnTopWindowBroughtToFrontStaysOnTopOnDisplay)
{
    QWidget flags;
    flags.setWindowTitle(QStringLiteral("Flags"));
    flags.setWindowFlag(Qt::WindowStaysOnTopHint);
    flags.setGeometry(600, 100, 300, 300);
    flags.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&flags));
    Main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main));

    WindowStacking::BringToFront(&Report);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Report));
    EXPECT_FALSE(TTopMostSuspension::Suspended(&Report));
    EXPECT_TRUE(Report.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(TTopMostSuspension::Suspended(&flags));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Above(Report, flags) && Above(Report, Main); }, 5000));

    // Left for the main window, the report is still above it.
    Main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !TTopMostSuspension::Suspended(&flags); }, 5000));
    QTest::qWait(300);
    EXPECT_TRUE(Above(Report, Main));
}

// Brought to front while it is the active window already, a window is not
// activated anew: its hold still ends when another window is activated.
TEST_F(WindowStackingTest, TheActiveWindowBroughtToFrontLetsGoWhenLeftOnDisplay)
{
    Tool.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Tool));
    WindowStacking::BringToFront(&Tool);
    EXPECT_TRUE(TTopMostSuspension::Suspended(&Report));
    EXPECT_TRUE(QTest::qWaitFor([this] { return Above(Tool, Report); }, 5000));

    Main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !TTopMostSuspension::Suspended(&Report); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return Above(Report, Tool); }, 5000));
}
