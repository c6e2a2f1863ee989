/*
 * Ties menu item names to openers, functions that take the parent window and return the window
 * they leave open, or null when none is left for the caller. Plain dialogs go through Modal, which
 * makes a new window at each pick and deletes it after Exec. The error log, the ports and the
 * remote server are looked up instead, since they exist apart from the menu. Globals such as
 * Machine, Experiment and SteppingMotors are read when an item is picked, so registering does not
 * need them to exist yet.
 */
#include "run/MenuWindows.h"

#include "acquisition/LightSourceForm.h"
#include "core/ADFunctionForm.h"
#include "core/AboutBox.h"
#include "core/AccountManager.h"
#include "core/BoardDefForm.h"
#include "core/CTRFunctionForm.h"
#include "core/DAFunctionForm.h"
#include "core/DIOFunctionForm.h"
#include "core/ErrorLog.h"
#include "core/FuncDefForm.h"
#include "core/OptFrm.h"
#include "core/PortDefsForm.h"
#include "core/Prompt.h"
#include "core/RangeDefFrm.h"
#include "core/RunState.h"
#include "core/SysDefForm.h"
#include "instrument/Adboard.h"
#include "instrument/COMPorts.h"
#include "instrument/Machine.h"
#include "instrument/MachineFlagFrm.h"
#include "instrument/MonitorForm.h"
#include "instrument/Signalsimulator.h"
#include "instrument/SimOpt.h"
#include "instrument/StepperSettings.h"
#include "instrument/Steppingmotors.h"
#include "instrument/TimingEnvironment.h"
#include "instrument/VacuumFrm.h"
#include "reports/Exptreport.h"
#include "run/ZEVsocket.h"
#include "setup/Experiment.h"
#include "setup/NotesForm.h"
#include "setup/RadIncExp.h"
#include "setup/ZEVUpdateFrm.h"

#include <QGroupBox>
#include <QVBoxLayout>
#include <memory>

namespace {

// Runs a modal window made by make and deletes it.
template <typename T, typename Make> TMenuOpen Modal(Make make)
{
    // The maker is captured by value because the opener outlives this call.
    return [make](QWidget *parent) -> QWidget * {
        // A maker may return null when the object its window works on does not exist; the pick
        // then shows nothing.
        std::unique_ptr<T> window(make(parent));
        if (window)
            TPrompt::Current().Exec(window.get());
        // The window is deleted as the opener returns, so no pointer to it may be handed out.
        return nullptr;
    };
}

// For windows whose constructor needs nothing but the parent.
template <typename T> TMenuOpen Modal()
{
    return Modal<T>([](QWidget *parent) { return new T(parent); });
}

// The error log's window, with or without its purge button: a tool window
// of the main window, kept for the program's life.
TMenuOpen ErrorLogWindow(bool purge)
{
    return [purge](QWidget *parent) -> QWidget * {
        if (!ErrorLog)
            return nullptr;
        // Both menu items share this one window, so the flag is set at every opening and the last
        // pick decides: viewing after purging turns it off again, even if the window is still up.
        ErrorLog->AllowPurge = purge;
        ShowToolWindow(ErrorLog, parent);
        return ErrorLog;
    };
}

} // namespace

// The openers of the main-menu items for windows that run, core and instrument built.
void RegisterMainWindows()
{
    // Accounts and options.
    RegisterMenuWindow(QStringLiteral("AccountManagment1"), Modal<TAccountManager>([](QWidget *parent) {
                           // The settings store is looked up at each opening, and is null if the
                           // services have not made it.
                           return new TAccountManager(parent, WindowSettings(parent));
                       }));
    RegisterMenuWindow(QStringLiteral("OptionsMenu"),
                       Modal<TOptFrm>([](QWidget *parent) { return new TOptFrm(parent, WindowSettings(parent)); }));
    RegisterMenuWindow(QStringLiteral("About1"), Modal<TAboutBox>());

    // The error log: viewing, and purging.
    RegisterMenuWindow(QStringLiteral("Viewerrorlog1"), ErrorLogWindow(false));
    RegisterMenuWindow(QStringLiteral("Purgeerrorlog1"), ErrorLogWindow(true));

    // The definition editors.
    RegisterMenuWindow(QStringLiteral("Editsystemdefinitions1"), Modal<TSysDefForm>());
    RegisterMenuWindow(QStringLiteral("Editfunctiondefinitions1"), Modal<TFuncDefForm>());
    RegisterMenuWindow(QStringLiteral("Editportdefinitions1"), Modal<TPortDefsForm>());
    RegisterMenuWindow(QStringLiteral("Editrangedefinitions1"), Modal<TRangeDefFrm>());
    RegisterMenuWindow(QStringLiteral("Editboarddefinitions1"), Modal<TBoardDefForm>());
    RegisterMenuWindow(QStringLiteral("ADSettings1"), Modal<TADFunctionForm>());
    RegisterMenuWindow(QStringLiteral("DASettings1"), Modal<TDAFunctionForm>());
    RegisterMenuWindow(QStringLiteral("Countertimersettings1"), Modal<TCTRFunctionForm>());
    RegisterMenuWindow(QStringLiteral("DigitalIOsettings1"), Modal<TDIOFunctionForm>());

    // The update window is a main window of its own: it runs modally in a frame.
    RegisterMenuWindow(QStringLiteral("ZEVUpdate1"), [](QWidget *parent) -> QWidget * {
        // The frame lives on the stack and owns the update window, so both are gone once the
        // opener returns.
        QDialog frame(parent);
        frame.setWindowTitle(QStringLiteral("ZEV Update"));
        auto *layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *update = new TZEVUpdateFrm(&frame);
        // A QMainWindow is a top-level window even when it has a parent. Plain widget flags let
        // the layout embed it in the frame.
        update->setWindowFlags(Qt::Widget);
        layout->addWidget(update);
        // With the margins at zero, the frame takes exactly the update window's own size.
        frame.resize(update->size());
        TPrompt::Current().Exec(&frame);
        return nullptr;
    });

    // The instrument.
    RegisterMenuWindow(QStringLiteral("Steppingmotorsettings1"), Modal<TStepperSettings>());
    RegisterMenuWindow(QStringLiteral("Vacuumgaugesettings1"), Modal<TVacuumFrm>([](QWidget *parent) {
                           // The gauge is reached through Machine, so without a machine the maker
                           // returns null and Modal shows nothing.
                           return Machine ? new TVacuumFrm(Machine->VacuumSystem->Gauge, parent) : nullptr;
                       }));
    RegisterMenuWindow(QStringLiteral("Lightsourcesettings1"), Modal<TLightSourceForm>());
    RegisterMenuWindow(QStringLiteral("SetSimulationParams"), Modal<TSimOpt>([](QWidget *parent) {
                           // Without a signal simulator there is nothing to set, and no window
                           // opens.
                           TSignalSimulator *simulator = ProgramSignalSimulator();
                           return simulator ? new TSimOpt(parent, simulator, &TTimingEnvironment::Current())
                                                  : nullptr;
                       }));
    // The ports the services made over the main window.
    RegisterMenuWindow(QStringLiteral("Commport1"), [](QWidget *parent) -> QWidget * {
        // Searches the parent's children at every depth, unlike WindowSettings, which looks at
        // direct children only.
        if (TCOMPorts *ports = parent ? parent->findChild<TCOMPorts *>() : nullptr)
            ports->ShowCommSettings();
        return nullptr;
    });
    RegisterMenuWindow(QStringLiteral("Monitormachineflags1"), [](QWidget *parent) -> QWidget * {
        // Shown without blocking, so it is made on the heap and returned while still open.
        auto *window = new TMachineFlagFrm(parent);
        TPrompt::Current().Show(window);
        return window;
    });

    // The experiment: notes, radial increment, the report, the remote control.
    RegisterMenuWindow(QStringLiteral("Addnote1"), Modal<TNotesForm>([](QWidget *parent) {
                           auto *window = new TNotesForm(parent);
                           // The note is tied to the experiment of the current run; 0 stands in
                           // when there is no Experiment object.
                           window->ExperimentNumber = Experiment ? Experiment->NoteExperimentID(CurrentRun()) : 0;
                           return window;
                       }));
    RegisterMenuWindow(QStringLiteral("Setradialincrement1"), Modal<TRadIncExp>([](QWidget *parent) {
                           auto *window = new TRadIncExp(parent);
                           window->DetectorType = 2;
                           // The caption is made from the same number as DetectorType, so the two
                           // have to change together.
                           window->setWindowTitle(TRadIncExp::CaptionFor(2));
                           window->SystemGroup->hide();
                           return window;
                       }));
    RegisterMenuWindow(QStringLiteral("Vieweditexperimentreport1"), [](QWidget *parent) -> QWidget * {
        auto *window = new TExptReportFrm(parent);
        // The monitor the services made in the main window.
        window->SetMonitor(parent ? parent->findChild<TMonitorForm *>() : nullptr);
        // Makes the report a top-level window although it has a parent. Changing the flag hides a
        // widget, so it comes before Show.
        window->setWindowFlag(Qt::Window);
        TPrompt::Current().Show(window);
        return window;
    });
    // The remote server the services made over the main window.
    RegisterMenuWindow(QStringLiteral("Serversocket1"), [](QWidget *parent) -> QWidget * {
        TSimpleZEVSocket *server = parent ? parent->findChild<TSimpleZEVSocket *>() : nullptr;
        // The server object is itself the window, and a second pick brings it to the front through
        // ShowToolWindow. Without a server the opener returns null.
        if (server)
            ShowToolWindow(server, parent);
        return server;
    });

    // The stepper port's write timing.
    RegisterMenuWindow(QStringLiteral("Setthreadbalance1"), [](QWidget *parent) -> QWidget * {
        // The editing is left to SteppingMotors, so there is no window to return; without that
        // object the pick does nothing.
        if (SteppingMotors)
            SteppingMotors->EditTiming(parent);
        return nullptr;
    });
}
