// Loaded into the shipped program by a test (LD_PRELOAD), the program itself
// unchanged: plays the operator at the instrument. Once the start-up is over
// (the test says so by creating the file named in ZEV_TEST_OPERATOR_GO) it
// opens Administration > "Server socket..." and presses "Start server"; it
// answers the start dialog that a remote Start opens with OK, and names on
// stderr any other modal window, which it leaves alone. Like an operator it
// waits for the Start button to light up, which it does once the machine
// start is over too. With the server listening it writes the application's
// names and the titles of the windows shown to the file named in
// ZEV_TEST_OPERATOR_REPORT: what a window manager would be given.
// With ZEV_TEST_OPERATOR_LIVENESS it watches the busy bars of the start-up
// instead, and writes to that file the longest time the window went without
// painting them, from their first paint until the Start button lights up.
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>

namespace {

template <typename T> T *FindInWindows(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (T *found = top->findChild<T *>(name))
            return found;
    return nullptr;
}

QWidget *ServerWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("SimpleZEVSocket"))
            return top;
    return nullptr;
}

void Report()
{
    QFile file(qEnvironmentVariable("ZEV_TEST_OPERATOR_REPORT"));
    if (file.fileName().isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QTextStream out(&file);
    out << "name=" << QCoreApplication::applicationName() << '\n';
    out << "display name=" << QGuiApplication::applicationDisplayName() << '\n';
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && !top->objectName().isEmpty())
            out << top->objectName() << '=' << top->windowTitle() << '\n';
}

// Times the paints of the start-up's busy bars.
class TPaintWatch : public QObject
{
public:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !Done
            && (object->objectName() == QLatin1String("StartUpAnimation")
                || object->objectName() == QLatin1String("InitAVI"))) {
            const qint64 now = Clock.elapsed();
            if (Last >= 0)
                Longest = std::max(Longest, now - Last);
            Last = now;
            ++Paints;
        }
        return false;
    }
    QElapsedTimer Clock;
    qint64 Last = -1;
    qint64 Longest = 0;
    int Paints = 0;
    bool Done = false;
};

void WatchLiveness()
{
    const QString path = qEnvironmentVariable("ZEV_TEST_OPERATOR_LIVENESS");
    if (path.isEmpty())
        return;
    auto *watch = new TPaintWatch;
    watch->setParent(QCoreApplication::instance());
    watch->Clock.start();
    QCoreApplication::instance()->installEventFilter(watch);
    auto *timer = new QTimer(watch);
    QObject::connect(timer, &QTimer::timeout, watch, [watch, timer, path] {
        const auto *startBtn = FindInWindows<QAbstractButton>(QStringLiteral("StartBtn"));
        if (!startBtn || !startBtn->isEnabled())
            return;
        timer->stop();
        watch->Done = true;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Text))
            QTextStream(&file) << "longest=" << watch->Longest << "\npaints=" << watch->Paints << '\n';
    });
    timer->start(100);
}

void Operate()
{
    WatchLiveness();
    const QString go = qEnvironmentVariable("ZEV_TEST_OPERATOR_GO");
    if (go.isEmpty())
        return;
    auto *dialogs = new QTimer(QCoreApplication::instance());
    QObject::connect(dialogs, &QTimer::timeout, dialogs, [] {
        static QWidget *named = nullptr;
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (modal->objectName() == QLatin1String("StrtFrm")) {
            if (auto *box = modal->findChild<QDialogButtonBox *>())
                if (QPushButton *ok = box->button(QDialogButtonBox::Ok))
                    ok->click();
        } else if (modal != named) {
            named = modal;
            std::fprintf(stderr, "operator: a modal window is open: %s \"%s\"\n", qPrintable(modal->objectName()),
                         qPrintable(modal->windowTitle()));
        }
    });
    dialogs->start(100);

    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, go] {
        const auto *startBtn = FindInWindows<QAbstractButton>(QStringLiteral("StartBtn"));
        if (!QFileInfo::exists(go) || !startBtn || !startBtn->isEnabled())
            return;
        QWidget *window = ServerWindow();
        if (!window || !window->isVisible()) {
            QAction *item = FindInWindows<QAction>(QStringLiteral("Serversocket1"));
            if (item && item->isEnabled())
                item->trigger();
            return;
        }
        auto *start = window->findChild<QAbstractButton *>(QStringLiteral("StartButton"));
        if (start && start->isEnabled())
            start->click();
        auto *stop = window->findChild<QAbstractButton *>(QStringLiteral("StopButton"));
        if (stop && stop->isEnabled()) { // listening
            timer->stop();
            Report();
        }
    });
    timer->start(100);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Operate)
