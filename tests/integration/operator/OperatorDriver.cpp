// Loaded into the shipped program by a test (LD_PRELOAD), the program itself
// unchanged: plays the operator at the instrument. It answers the run's
// dialogs as the table below says and names on stderr any other modal window,
// which it leaves alone; like an operator it waits for the File menu and the
// Start button to light up (once the machine start is over) before it does
// anything else.
// The test steers it through files named in the environment:
// - ZEV_TEST_OPERATOR_GO: once it exists, Administration > "Server socket..."
//   and "Start server"; with the server listening, the application's names
//   and the titles of the windows shown go to ZEV_TEST_OPERATOR_REPORT (what
//   a window manager would be given).
// - ZEV_TEST_OPERATOR_ANSWER: when set, the Start and Stop dialogs are
//   answered only once this file exists, which each answer removes.
// - ZEV_TEST_OPERATOR_EXIT: once it exists, View > Data graphs > "Undocked",
//   then File > Exit.
// - ZEV_TEST_OPERATOR_MODALS: every modal window seen, one line each.
// - ZEV_TEST_OPERATOR_PATHS: while this file exists, the box "Select new file
//   output path" gets OK and the folder dialog of that title Cancel; that
//   answer removes the file.
// - ZEV_TEST_OPERATOR_CLOSE_DIALOG: when set, a folder dialog opens as the
//   main window's services are freed, as a dialog of the close.
// - ZEV_TEST_OPERATOR_LIVENESS: the busy bars of the start-up are watched, and
//   the longest time the window went without painting them, from their first
//   paint until the Start button lights up, is written to that file with the
//   count of paints and the whole time watched.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>

namespace {

// The dialogs answered (by object name, or a message box by its title), and
// how: a button by name, or the box's OK. Gated ones wait for the test's
// answer file.
struct TAnswer {
    const char *Window;
    const char *Button;
    bool Gated;
};
const TAnswer Answers[] = {{"StrtFrm", nullptr, true},
                           {"StopForm", nullptr, true},
                           {"StopOrPause", "PauseBtn", false},
                           {"Restart", "ResumeBtn", false},
                           {"ExitYesNoFrm", "YesBtn", false},
                           {"LogOptionsFrm", "OKBtn", false},
                           // A resume refused while the rotor is not up to its conditions.
                           {"Cannot start protocol!", nullptr, false}};

// The main window's own (other windows have items of the same names).
template <typename T> T *FindInMainWindow(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("MainForm"))
            return top->findChild<T *>(name);
    return nullptr;
}

QWidget *ServerWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("SimpleZEVSocket"))
            return top;
    return nullptr;
}

// The start-up and the machine start are over: the File menu and the Start
// button have lit up.
bool Ready()
{
    const auto *file = FindInMainWindow<QMenu>(QStringLiteral("File1"));
    const auto *startBtn = FindInMainWindow<QAbstractButton>(QStringLiteral("StartBtn"));
    return file && file->isEnabled() && startBtn && startBtn->isEnabled();
}

bool Exists(const char *variable)
{
    const QString file = qEnvironmentVariable(variable);
    return !file.isEmpty() && QFileInfo::exists(file);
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

void LogModal(QWidget *modal)
{
    std::fprintf(stderr, "operator: a modal window is open: %s \"%s\"\n", qPrintable(modal->objectName()),
                 qPrintable(modal->windowTitle()));
    QFile file(qEnvironmentVariable("ZEV_TEST_OPERATOR_MODALS"));
    if (file.fileName().isEmpty() || !file.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&file);
    out << modal->objectName() << " \"" << modal->windowTitle() << '"';
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        out << ' ' << box->text();
    out << '\n';
}

// The data folder's boxes, answered while the test's file exists.
bool AnswerPathBoxes(QWidget *modal)
{
    const QString gate = qEnvironmentVariable("ZEV_TEST_OPERATOR_PATHS");
    if (gate.isEmpty() || !QFile::exists(gate) || modal->windowTitle() != QLatin1String("Select new file output path"))
        return false;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        box->button(QMessageBox::Ok)->click();
    } else if (auto *chooser = qobject_cast<QFileDialog *>(modal)) {
        QFile::remove(gate);
        chooser->reject();
    } else {
        return false;
    }
    return true;
}

bool Answer(QWidget *modal)
{
    if (AnswerPathBoxes(modal))
        return true;
    for (const TAnswer &answer : Answers) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (modal->objectName() != QLatin1String(answer.Window)
            && !(box && box->windowTitle() == QLatin1String(answer.Window)))
            continue;
        const QString gate = qEnvironmentVariable("ZEV_TEST_OPERATOR_ANSWER");
        if (answer.Gated && !gate.isEmpty()) {
            if (!QFile::exists(gate))
                return true;
            QFile::remove(gate);
        }
        QAbstractButton *button = nullptr;
        if (answer.Button)
            button = modal->findChild<QAbstractButton *>(QLatin1String(answer.Button));
        else if (box)
            button = box->button(QMessageBox::Ok);
        else if (auto *buttons = modal->findChild<QDialogButtonBox *>())
            button = buttons->button(QDialogButtonBox::Ok);
        if (button)
            button->click();
        return true;
    }
    return false;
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
        const auto *startBtn = FindInMainWindow<QAbstractButton>(QStringLiteral("StartBtn"));
        if (!startBtn || !startBtn->isEnabled())
            return;
        timer->stop();
        watch->Done = true;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Text))
            QTextStream(&file) << "longest=" << watch->Longest << "\npaints=" << watch->Paints
                               << "\ntotal=" << watch->Clock.elapsed() << '\n';
    });
    timer->start(100);
}

bool MainWindowClosed()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("MainForm"))
            return !top->isVisible();
    return true;
}

// Opens a folder dialog as the main window's services are freed.
class TCloseDialog : public QObject
{
public:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // The error log is closed as the main window's services are freed.
        if (event->type() == QEvent::Close && object->objectName() == QLatin1String("ErrorLog") && !Opened
            && MainWindowClosed()) {
            Opened = true;
            std::fprintf(stderr, "operator: a folder dialog opens during the close\n");
            QFileDialog::getExistingDirectory(nullptr, QStringLiteral("A dialog of the close"));
        }
        return false;
    }
    bool Opened = false;
};

void Operate()
{
    WatchLiveness();
    if (!qEnvironmentVariable("ZEV_TEST_OPERATOR_CLOSE_DIALOG").isEmpty()) {
        auto *closeDialog = new TCloseDialog;
        closeDialog->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(closeDialog);
    }
    auto *dialogs = new QTimer(QCoreApplication::instance());
    QObject::connect(dialogs, &QTimer::timeout, dialogs, [] {
        static QWidget *named = nullptr;
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || Answer(modal) || modal == named)
            return;
        named = modal;
        LogModal(modal);
    });
    dialogs->start(100);

    if (!qEnvironmentVariable("ZEV_TEST_OPERATOR_EXIT").isEmpty()) {
        auto *exit = new QTimer(QCoreApplication::instance());
        QObject::connect(exit, &QTimer::timeout, exit, [exit] {
            QAction *undock = FindInMainWindow<QAction>(QStringLiteral("Undocked1"));
            QAction *item = FindInMainWindow<QAction>(QStringLiteral("Exit1"));
            if (!Exists("ZEV_TEST_OPERATOR_EXIT") || !Ready() || !undock || !undock->isEnabled() || !item
                || !item->isEnabled())
                return;
            exit->stop();
            std::fprintf(stderr, "operator: View > Data graphs > Undocked, then File > Exit\n");
            undock->trigger();
            item->trigger();
        });
        exit->start(100);
    }

    if (qEnvironmentVariable("ZEV_TEST_OPERATOR_GO").isEmpty())
        return;
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (!Exists("ZEV_TEST_OPERATOR_GO") || !Ready())
            return;
        QWidget *window = ServerWindow();
        if (!window || !window->isVisible()) {
            QAction *item = FindInMainWindow<QAction>(QStringLiteral("Serversocket1"));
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
