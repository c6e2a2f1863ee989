// Run control asks the operator through its questions and takes what they
// return: answered in code, a run starts, pauses and stops, and the settings
// change, with no dialog made.
#include "../integration/RunFixture.h"
#include "support/ScriptedRunQuestions.h"

#include "instrument/Machine.h"
#include "setup/Experiment.h"

namespace {

class RunQuestionsTest : public RunFixture
{
protected:
    void SetUp() override
    {
        OpenDatabase();
        AddSetupAndMethod({{3000, 10, 0, 1}});
        MakeRun(true, &Questions);
        ASSERT_TRUE(StartUp());
        Questions.OnAsk = [this](const QString &question) {
            DisplaysGoOn << (question + (Watch->QuestionTimer->isActive() ? " on" : " off"));
        };
    }
    void TearDown() override { TearDownWindow(); }

    TScriptedRunQuestions Questions;
    // Whether the drive's displays went on while each question waited.
    QStringList DisplaysGoOn;
};

} // namespace

TEST_F(RunQuestionsTest, TheRunsQuestionsAreAnsweredInCode)
{
    Questions.Start = {};
    Run->Commands().StartBtnClick();
    EXPECT_FALSE(Run->State.ExperimentStarted);
    EXPECT_FALSE(Machine->bMachineStarted);

    Questions.Start = {true, true, true, QStringLiteral("Answered in code")};
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Run->State.IsActive());
    EXPECT_EQ(Experiment->GetName(), QStringLiteral("Answered in code"));

    Questions.StopOrPause = TStopAnswer::Pause;
    Run->Commands().StopBtnClick();
    EXPECT_TRUE(Run->State.ExperimentPaused);
    EXPECT_TRUE(Machine->bMachineStarted);

    Questions.StopOrPause = TStopAnswer::Stop;
    Run->Commands().StopBtnClick();
    EXPECT_FALSE(Run->State.ExperimentStarted);
    EXPECT_FALSE(Run->State.ExperimentPaused);

    EXPECT_EQ(Questions.Asked, QStringList({"AskStart", "AskStart", "AskStop", "AskStopOrPause", "AskStop",
                                            "AskStopOrPause"}));
    EXPECT_EQ(DisplaysGoOn, QStringList({"AskStart on", "AskStart on", "AskStop on", "AskStopOrPause on",
                                         "AskStop on", "AskStopOrPause on"}));
    EXPECT_TRUE(Prompt.Prompt.Executed.isEmpty()) << Prompt.Prompt.Executed.join(' ').toStdString();
}

// A setting takes what its question returned, a cancelled one nothing; the
// value a client sent with its press is what the question is proposed.
TEST_F(RunQuestionsTest, TheSettingsTakeWhatTheirQuestionsReturn)
{
    const QString speed = Machine->RequestedSpeed;
    Questions.Speed = std::nullopt;
    Run->SettingChanges().Rotorspeed1Click();
    EXPECT_EQ(Machine->RequestedSpeed, speed);

    Questions.Speed = 8000;
    Run->PressControl(TRemoteQueries::RpmBtn, 7000);
    EXPECT_EQ(Machine->RequestedSpeed, QStringLiteral("8000"));
    EXPECT_EQ(Run->State.ShownSpeed, QStringLiteral("8000"));

    Questions.Temperature = TTemperatureChoice{QStringLiteral("25.0"), 25};
    Run->PressControl(TRemoteQueries::TBtn, 22);
    EXPECT_EQ(Machine->RequestedTemperature, QStringLiteral("25.0"));

    Questions.RunTime = QStringLiteral("0001:30");
    Run->SettingChanges().Runtime1Click();
    EXPECT_EQ(Run->ShownRunTime(), QStringLiteral("0001:30"));

    const std::vector<std::optional<double>> proposed{std::nullopt, 7000.0, 22.0};
    EXPECT_EQ(Questions.Proposed, proposed);
    EXPECT_EQ(Questions.Asked, QStringList({"AskSpeed", "AskSpeed", "AskTemperature", "AskRunTime"}));
    // Only the run's own questions keep the drive's displays going.
    EXPECT_EQ(DisplaysGoOn.filter(" on").size(), 0);
    EXPECT_TRUE(Prompt.Prompt.Executed.isEmpty()) << Prompt.Prompt.Executed.join(' ').toStdString();
}
