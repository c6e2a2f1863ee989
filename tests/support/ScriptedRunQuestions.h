#pragma once
// Run control's questions answered in code: each answer is set beforehand,
// and each question asked is recorded by name, in order, with the value a
// setting's question was proposed. No dialog is made.
#include "run/RunQuestions.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class TScriptedRunQuestions : public TRunQuestions
{
public:
    TStartChoice Start{true, true, true, QString()};
    TStopChoice Stop{true, true, false};
    TStopAnswer StopOrPause = TStopAnswer::Pause;
    TResumeChoice Resume = TResumeChoice::Resume;
    TZeroSpeedChoice ZeroSpeed;
    std::optional<int32_t> Speed;
    std::optional<TTemperatureChoice> Temperature;
    std::optional<QString> RunTime;
    bool MethodAccepted = false;
    bool MirrorAccess = false;

    QStringList Asked;
    // The values the speed's and the temperature's questions were proposed.
    std::vector<std::optional<double>> Proposed;
    // Called as each question is asked, with its name.
    std::function<void(const QString &)> OnAsk;
    std::function<void()> WizardStepDone;

    TStartChoice AskStart() override { return Answer("AskStart", Start); }
    TStopChoice AskStop() override { return Answer("AskStop", Stop); }
    TStopAnswer AskStopOrPause() override { return Answer("AskStopOrPause", StopOrPause); }
    TResumeChoice AskResumeOrRestart() override { return Answer("AskResumeOrRestart", Resume); }
    TZeroSpeedChoice AskZeroSpeed() override { return Answer("AskZeroSpeed", ZeroSpeed); }
    std::optional<int32_t> AskSpeed(std::optional<int32_t> proposed) override
    {
        Proposed.push_back(proposed ? std::optional<double>(*proposed) : std::nullopt);
        return Answer("AskSpeed", Speed);
    }
    std::optional<TTemperatureChoice> AskTemperature(std::optional<double> proposed) override
    {
        Proposed.push_back(proposed);
        return Answer("AskTemperature", Temperature);
    }
    std::optional<QString> AskRunTime() override { return Answer("AskRunTime", RunTime); }
    void ShowServiceInterval() override { Answer("ShowServiceInterval", 0); }
    bool ChooseMethod() override { return Answer("ChooseMethod", MethodAccepted); }
    bool AlignMirror(const std::function<void(bool)> &busy) override
    {
        if (Answer("AlignMirror", MirrorAccess)) {
            busy(true);
            busy(false);
        }
        return MirrorAccess;
    }
    void FollowWizardSteps(std::function<void()> stepDone) override { WizardStepDone = std::move(stepDone); }

private:
    template <class T>
    T Answer(const char *question, T answer)
    {
        Asked << QString::fromLatin1(question);
        if (OnAsk)
            OnAsk(Asked.last());
        return answer;
    }
};
