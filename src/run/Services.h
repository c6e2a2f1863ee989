#pragma once
#include "run/RunContext.h"
#include "run/StartUpHost.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

class QLabel;
class QTimer;
class QWidget;
class TAveraging;
class TBoardLibrarySelection;
class TColorTable;
class TDetectorAngles;
class TErrorForm;
class TGraphUtil;
class TRemoteControls;
class TRemoteQueries;
class TRunControl;
class TSimpleZEVSocket;
class TXLStatusBar;

// Makes and frees the program's long-lived service objects (the globals of
// the core, the instrument, the set-up and the run) in their order, and runs
// the deferred start-up and the machine start. Status texts go out through
// Status(); the window shows them on its status line.
class TServices : public QObject
{
    Q_OBJECT
public:
    // The services are children of owner (the main window), which also
    // carries out the start-up's window steps.
    TServices(QWidget *owner, TStartUpHost *host);

    bool StartUpPending = true;
    bool MachineStartPending = true;
    bool FirstPollPending = true;
    bool Terminating = false;
    // The program is closing: the start-up stops at its next step, or does
    // not begin.
    bool StopStartUp = false;
    QString ProgramVersion;
    QString DatabaseVersion;

    // Waits for the drive's first status and settings (every 500 ms; in
    // testing mode its first tick comes at once); the services alone start
    // and stop it.
    QTimer *MachineStart = nullptr;
    static constexpr int MachineStartIntervalMs = 500;
    // What run control and the watch work with: each service's pointer is
    // set as it is made and cleared as it is freed; its window is owner.
    TRunContext Context;
    // Run control registers here as it is made (with it its machine watch):
    // the start-up sets up the run and hands over to the polling through them.
    TRunControl *Run = nullptr;
    // The remote server, which the server window's opener shows.
    TSimpleZEVSocket *Server = nullptr;
    // The picture rotation's object (its operations need none).
    TGraphUtil *GraphUtil = nullptr;
    // The errors' pop-up, which the error log shows them on.
    TErrorForm *ErrorForm = nullptr;
    // The colour table, which the colour-table selector picks into.
    TColorTable *ColorTable = nullptr;
    // The window's status line as the layers below the run write it: the
    // services hand it to each of theirs that tells something there.
    TXLStatusBar *StatusLine = nullptr;
    // The revolutions averaged, which the current experiment is handed.
    TAveraging *Averaging = nullptr;
    // The detectors' offset angles, which the rotor set-up is handed.
    TDetectorAngles *DetectorAngles = nullptr;

    // The services that need no instrument, made when the window is; the
    // status bar service writes on statusLine. The program's timing
    // environment is installed first, for the board made here.
    void CreateServices(QLabel *statusLine);
    // Ties the drive model, the optics and the remote control together.
    void ConnectServices(TRemoteControls *controls, TRemoteQueries *queries);
    void DisconnectServices();
    // Frees every service in the reverse order of making and clears its global.
    void FreeServices();
    // The signal simulator goes while a set-up window is open and is made
    // anew with the set-up the window leaves.
    void FreeSimulator();
    void MakeSimulator();
    // The services made so far, by their globals' names, in the order they were made.
    QStringList MadeServices() const;

    void ReadVersions();
    // The deferred start-up on the first polling tick; it does nothing while
    // it runs already.
    void RunStartUp();
    bool StartUpRunning() const { return FStartUpRunning; }
    // Has the watch's first tick come at once, from the event loop, rather
    // than after the polling interval: the start-up then runs as soon as the
    // window is shown (or, with the database's check still under way, as
    // soon as it has passed).
    void StartUpSoon();
    // The drive has had its first status request: MachineStart waits for
    // its answer.
    void BeginMachineStart();
    bool MachineStartWaiting() const;
    // No timer of the services runs after the program's close.
    void StopTimers();
    // One tick of MachineStart.
    void MachineStartTimer();
    // Moves the focus to its calibration point and waits for the lens there
    // (3 s, none with no stepper line open).
    bool SetFloFocus();

Q_SIGNALS:
    void Status(const QString &text);

private:
    // At the first start, that no account has a password and where they are set.
    void TellAccountsWithoutPassword();
    // A step of the start-up begins: its text shows, and the window answers
    // before the step runs (the program's own work still waits, as in a wait).
    void ShowStep(const QString &text);

    // Sets the slots (its global, its place in Context) to a new service and
    // keeps how to free it; before runs on the service just before it is
    // deleted, and the slots are cleared.
    template <class T>
    T *Make(const char *name, std::initializer_list<T **> slots, std::type_identity_t<T> *service,
            std::type_identity_t<void (*)(T &)> before = nullptr);

    QWidget *FOwner;
    TStartUpHost *FHost;
    struct TMadeService {
        QString Name;
        std::function<void()> Free;
    };
    // Every service made, in order; freed from the back.
    std::vector<TMadeService> FMade;
    // The board library the board scan uses; it outlives ADBoard.
    TBoardLibrarySelection *FBoardLibrary = nullptr;
    bool FStartUpRunning = false;
    bool FCheckShown = false;
    // The machine-start timer's own values, kept for the life of the program.
    bool FMachineStartCalled = false;
    double FMachineStartFirst = 0.0;
    int FMachineStartCount = 0;
};
