#pragma once
#include "run/RunQuestions.h"

class QWidget;

// Run control's questions as the main window asks them: each one's dialog
// over the window, run through the prompt (so that a test answers the
// dialog itself), and what the operator chose read from it.
class TRunDialogs : public TRunQuestions
{
public:
    explicit TRunDialogs(QWidget *parent) : FParent(parent) {}

    TStartChoice AskStart() override;
    TStopChoice AskStop() override;
    TStopAnswer AskStopOrPause() override;
    TResumeChoice AskResumeOrRestart() override;
    TZeroSpeedChoice AskZeroSpeed() override;
    std::optional<int32_t> AskSpeed(std::optional<int32_t> proposed) override;
    std::optional<TTemperatureChoice> AskTemperature(std::optional<double> proposed) override;
    std::optional<QString> AskRunTime() override;
    void ShowServiceInterval() override;
    bool ChooseMethod() override;
    bool AlignMirror(const std::function<void(bool busy)> &busy) override;
    void FollowWizardSteps(std::function<void()> stepDone) override;

private:
    QWidget *FParent;
};
