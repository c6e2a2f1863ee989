#pragma once
#include <QString>

#include <functional>

class TMachineWatch;
class TRunDisplay;
class TRunQuestions;
struct TRunContext;
struct TRunState;

// The windows that change how the next run is set up: the wizard, the
// method, the experiment, the rotor and cell set-ups, the options, the
// detectors, the mirror alignment, the focus and the steppers. The window
// finds the opener and hands it over (open); what the run takes on from the
// change is decided here.
class TSetupChanges
{
public:
    // What the set-up changes need of the rest of run control.
    class TRun
    {
    public:
        virtual ~TRun() = default;
        virtual const TRunState &RunState() const = 0;
        // A running method paused first; the same for a window the status
        // line names (true when it paused it now), and told once the window
        // has closed.
        virtual void PauseIfRunning() = 0;
        virtual bool PauseForWindow(const QString &window) = 0;
        virtual void TellPausedForWindow(const QString &window) = 0;
        // step runs with the drive's polling paused, or with the polling and
        // the step sequencer paused, each restored after it as it was.
        virtual void WhilePollingPaused(const std::function<void()> &step) = 0;
        virtual void WhilePollingAndScanPaused(const std::function<void()> &step) = 0;
        // The experiment set up anew from its last record.
        virtual void SetupExperiment() = 0;
        // The rotor's speed limit checked against the method's steps.
        virtual void CheckRotorLimit() = 0;
        // The displays as the run now stands.
        virtual void UpdateBanner() = 0;
        virtual void UpdateRunButtons() = 0;
        virtual void UpdateControls() = 0;
        virtual void LockControls() = 0;
        virtual void ShowExperimentNames(bool withUser) = 0;
        virtual void ShowStepDisplay(bool initial) = 0;
        // The drive's polling, which applies the method's settings.
        virtual TMachineWatch *DriveWatch() const = 0;
    };

    // Without display and questions (run control without services) nothing
    // here may be called.
    TSetupChanges(const TRunContext &context, TRun &run, TRunDisplay *display, TRunQuestions *questions);

    // Each runs open (the window the operator chose) and takes on what it
    // changed.
    void ChangeOptions(const std::function<void()> &open);
    void UseWizard(const std::function<void()> &open);
    // The method editor; an accepted method is loaded unless the run is paused.
    void ChooseMethod();
    void EditExperiment(const std::function<void()> &open);
    void SetUpRotor(const std::function<void()> &open);
    // Only with the rotor spinning.
    void SetUpCells(const std::function<void()> &open);
    // The board's acquisition settings come back after the window.
    void SetUpDetectors(const std::function<void()> &open);
    void AlignMirror();
    void FocusOptics(const std::function<void()> &open);
    void InitializeSteppers();

    // The method read from the database, with its steps.
    void LoadMethod(int methodId);

private:
    // The method's names shown and its settings applied.
    void MethodChanged();
    // The fluorescence optics back at their focus.
    void Refocus();
    // The simulator goes while a set-up window is open (its speed returned)
    // and comes back with the set-up made.
    int DropSimulator();
    void RebuildSimulation(int rpm);

    const TRunContext &FContext;
    TRun &FRun;
    TRunDisplay *FDisplay = nullptr;
    TRunQuestions *FQuestions = nullptr;
};
