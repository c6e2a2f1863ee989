#pragma once
#include <QString>

#include <cstdint>
#include <optional>

class TMachineWatch;
class TRunDisplay;
class TRunQuestions;
struct TRunContext;
struct TRunState;

// The operator's changes of the drive's requested speed, temperature and run
// time, the temperature's manual start, and the service interval. A running
// method is paused first and stays paused (Start resumes it).
class TSettingChanges
{
public:
    // What the changes need of the rest of run control.
    class TRun
    {
    public:
        virtual ~TRun() = default;
        virtual const TRunState &RunState() const = 0;
        virtual void PauseMethod() = 0;
        virtual void UpdateRunButtons() = 0;
        // The requests as they now stand shown (the speed kept as the one
        // the operator sees), the magnet angle's lamps in one colour.
        virtual void ShowRequestedSpeed() = 0;
        virtual void ShowRequestedTemperature() = 0;
        virtual void ShowRunTime(const QString &text) = 0;
        virtual void ShowMagnetAngleLamp(const QString &color) = 0;
        // The run waits no longer for the temperature: the operator takes it
        // as it is; and the forced wait at rest, if it runs, ends.
        virtual void OverrideTemperatureWait() = 0;
        virtual void EndForcedWait() = 0;
        // The drive's polling, which shows the drive's readings.
        virtual TMachineWatch *DriveWatch() const = 0;
    };

    // Without display and questions (run control without services) nothing
    // here may be called.
    TSettingChanges(const TRunContext &context, TRun &run, TRunDisplay *display, TRunQuestions *questions);

    void Rotorspeed1Click();
    void Temperature1Click();
    // The same, with the dialog opened showing the value a client proposed.
    void ChangeSpeed(std::optional<int32_t> proposed);
    void ChangeTemperature(std::optional<double> proposed);
    void Runtime1Click();
    void TemperatureQuickStartClick();
    void Serviceinterval1Click();

private:
    void BeginSettingChange();
    void EndSettingChange();

    const TRunContext &FContext;
    TRun &FRun;
    TRunDisplay *FDisplay = nullptr;
    TRunQuestions *FQuestions = nullptr;
};
