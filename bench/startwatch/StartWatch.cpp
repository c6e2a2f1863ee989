// Loaded into the shipped program by bench_MachineStart (LD_PRELOAD), the
// program itself unchanged: writes to stderr, with the monotonic clock's
// nanoseconds, when the main window first paints ("answers") and when the
// machine start is over ("ready": the start-up's panel gone, the File menu
// and the Start button lit up, as an operator waits for them).
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace {

long long MonotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

QWidget *MainWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("MainForm"))
            return top;
    return nullptr;
}

QAction *FileMenu(QWidget *main)
{
    const auto *file = main->findChild<QMenu *>(QStringLiteral("File1"));
    return file ? file->menuAction() : nullptr;
}

// The start-up's panel has gone and the machine start handed over: the File
// menu and the Start button lit up.
bool Ready(bool panelShown)
{
    QWidget *main = MainWindow();
    if (!main || !panelShown)
        return false;
    const auto *panel = main->findChild<QWidget *>(QStringLiteral("StartUpPanel"));
    const QAction *file = FileMenu(main);
    const auto *start = main->findChild<QAbstractButton *>(QStringLiteral("StartBtn"));
    return panel && !panel->isVisible() && file && file->isEnabled() && start && start->isEnabled();
}

class TStartWatch : public QObject
{
public:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (FDone)
            return false;
        // Nothing more to watch once the main window goes (its close has begun).
        if ((event->type() == QEvent::Hide || event->type() == QEvent::Close)
            && object->objectName() == QLatin1String("MainForm")) {
            FDone = true;
            return false;
        }
        if (!FAnswered && event->type() == QEvent::Paint && object->isWidgetType()
            && static_cast<QWidget *>(object)->window()->objectName() == QLatin1String("MainForm")) {
            FAnswered = true;
            std::fprintf(stderr, "startwatch: answers %lld\n", MonotonicNs());
        }
        if (event->type() == QEvent::Show && object->objectName() == QLatin1String("StartUpPanel"))
            FPanelShown = true;
        if (event->type() == QEvent::EnabledChange || event->type() == QEvent::Hide)
            CheckReady();
        return false;
    }
    void CheckReady()
    {
        if (!FDone && !FReady && Ready(FPanelShown)) {
            FReady = true;
            std::fprintf(stderr, "startwatch: ready %lld\n", MonotonicNs());
        }
    }

private:
    bool FAnswered = false;
    bool FReady = false;
    bool FPanelShown = false;
    bool FDone = false;
};

void Watch()
{
    auto *watch = new TStartWatch;
    watch->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
    // Should the last control light up through its action alone.
    auto *poll = new QTimer(watch);
    QObject::connect(poll, &QTimer::timeout, watch, [watch] { watch->CheckReady(); });
    poll->start(5);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Watch)
