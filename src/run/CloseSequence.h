#pragma once
#include <QObject>

class TMainForm;

// The main window's close: the question whether it may close (the run's
// report and its logs written first, then the operator's answer, then the
// logs an administrator drops),
// the close the system asks for without questions, and what an accepted
// close does before the program ends (the run's close, the timers stopped,
// the other windows closed).
class TCloseSequence : public QObject
{
    Q_OBJECT
public:
    explicit TCloseSequence(TMainForm &form);

    // True when the close may go on.
    bool Query();
    // A close the system asks for (SIGTERM, SIGINT, SIGHUP: a log-out, a
    // service stop): the close sequence without its questions, then the
    // program ends with success. A box open meanwhile is dismissed as its
    // Cancel would; a running start-up stops after its step, a close query
    // is waited for.
    void OnSignal();
    // The close is accepted: run control closes the run, no timer of the
    // program runs on, and the tool windows close with the main window.
    void Finish();

    // The close has been accepted; nothing brings the window back.
    bool Closing() const { return FClosing; }
    // The close question is open.
    bool Querying() const { return FQuerying; }

private:
    // The operator's choice of the notes, the run log and the experiment to
    // keep; false when the choice is cancelled.
    bool ApplyLogPreferences();

    TMainForm &FForm;
    bool FClosing = false;
    bool FQuerying = false;
    bool FUnasked = false;
    bool FSignalQueued = false;
};
