#include "core/CloseSignals.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/MachineFolder.h"
#include "core/Prompt.h"
#include "core/Resources.h"
#include "core/SingleInstance.h"
#include "run/Openingform.h"
#include "setup/ZEVUpdateFrm.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QPointer>
#include <exception>
#include <memory>

namespace {

// No exception crosses the event loop: one that a handler let escape is
// logged and the program goes on.
class TApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            Report(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            Report(QStringLiteral("Unknown exception"));
        }
        return false;
    }

    static void Report(const QString &text)
    {
        if (ErrorLog)
            ErrorLog->AddError(text);
        else
            qCritical().noquote() << text;
    }
};

// A start-up failure the program can't go on from: said once, and the
// program ends with a failure status. Where no one can see a window (the
// offscreen platform) it goes to the console only.
int Fatal(const QString &text)
{
    qCritical().noquote() << text;
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        TPrompt::Error(text);
    return 1;
}

}

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    InitProgramResources();
    MachineFolder::SetApplicationNames();
    // No display name: the window manager would add it to every caption.

    // The main window's close sequence ends the program, whatever tool
    // windows are still open.
    app.setQuitOnLastWindowClosed(false);

    // A second start on the same machine folder brings the running copy
    // forward and ends at once; one that can't reach it is turned away.
    TSingleInstance guard;
    if (!guard.TryStart()) {
        if (guard.ActivateRunning())
            return 0;
        return Fatal(QStringLiteral("The machine folder ") + QDir::toNativeSeparators(MachineFolder::Path())
                     + QStringLiteral(" is in use by another running copy of the program."));
    }

    // A log-out or a service stop closes the program through its own close
    // sequence; one before the main window exists, or once its close has
    // begun, dismisses the box open then (if any), and the program ends.
    TCloseSignals closeSignals;
    QPointer<TMainForm> mainWindow;
    bool closeAsked = false;
    QObject::connect(&closeSignals, &TCloseSignals::CloseRequested, &app, [&] {
        if (mainWindow && !closeAsked) {
            mainWindow->CloseSequence->OnSignal();
        } else {
            closeAsked = true;
            TCloseSignals::DismissModal();
        }
    });

    int status = 0;
    try {
        XLMTables = new TXLMTables;
        // A new program version applies the update file before it is stored.
        XLMTables->DatabaseUpdate = &TZEVUpdateFrm::StartupUpdate;
        if (!XLMTables->Open())
            status = Fatal(XLMTables->OpenError());
        // The quick check goes on beside the start-up; a damaged file ends
        // the program as a refused open does, with nothing written to it
        // (said from the event loop, also when a write has waited for the
        // check while the window was being made).
        QObject::connect(
            XLMTables, &TXLMTables::CheckEnded, &app,
            [&](bool sound) {
                if (sound)
                    return;
                closeAsked = true;
                if (mainWindow)
                    mainWindow->hide();
                Fatal(XLMTables->OpenError());
                QCoreApplication::exit(1);
            },
            Qt::QueuedConnection);
        if (status == 0 && !closeAsked) {
            // The main window builds the service objects; its first activation
            // starts the deferred start-up.
            auto window = std::make_unique<TMainForm>();
            mainWindow = window.get();
            QObject::connect(&guard, &TSingleInstance::Activated, window.get(),
                             [w = window.get()] { TSingleInstance::BringToFront(w); });
            // Not quit(): that asks every window again, and the graphs window
            // only hides.
            QObject::connect(window.get(), &TMainForm::Closed, &app, [&closeAsked] {
                closeAsked = true;
                QCoreApplication::exit(0);
            });
            window->show();
            window->activateWindow();
            // The start-up runs once the window is up, not a polling interval later.
            window->Services->StartUpSoon();
            status = app.exec();
            // The window owns the service objects and deletes them, saving the
            // current experiment's errors beside its data first.
            window.reset();
        }
    } catch (const std::exception &e) {
        const QString text = QString::fromLocal8Bit(e.what());
        if (ErrorLog)
            ErrorLog->AddError(text);
        status = Fatal(text);
    } catch (...) {
        status = Fatal(QStringLiteral("Unknown exception"));
    }
    delete XLMTables;
    XLMTables = nullptr;
    return status;
}
