// The whole method run steered from a remote client on the loopback address:
// it logs in, reads the drive and the experiment, presses Start and follows
// the run through its notices; an account whose level has no Start is refused.
#include "MethodRunFixture.h"
#include "support/SequencerTimers.h"

#include "acquisition/Opticalsystems.h"
#include "core/XLUser.h"
#include "run/ControlRules.h"
#include "run/RunView.h"

namespace {

class RemoteRun : public MethodRun
{
protected:
    // Sends one request and returns its reply (the first message that begins
    // with the request's target and command), empty when none came.
    QByteArray Ask(const QByteArray &request)
    {
        const QList<QByteArray> parts = request.chopped(1).split(',');
        const QByteArray head = parts.value(0) + ',' + parts.value(1) + ',';
        const qsizetype from = Received.size();
        Client->write(request);
        QByteArray reply;
        (void)QTest::qWaitFor(
            [&] {
                ReadClient();
                const qsizetype at = Received.indexOf(head, from);
                const qsizetype end = at < 0 ? -1 : Received.indexOf('>', at);
                if (end < 0)
                    return false;
                reply = Received.mid(at, end - at + 1);
                return true;
            },
            5000);
        return reply;
    }

    // The notices in this order in what the client received.
    void ExpectInOrder(const QList<QByteArray> &notices)
    {
        qsizetype at = 0;
        for (const QByteArray &n : notices) {
            const qsizetype found = Received.indexOf(n, at);
            EXPECT_GE(found, at) << n.toStdString() << "\nreceived: " << Received.toStdString();
            if (found >= 0)
                at = found + n.size();
        }
    }
};

TEST_F(RemoteRun, AnOperatorStartsTheMethodAndFollowsItToTheEnd)
{
    ASSERT_TRUE(StartUp());
    ConnectClient("Operator");

    // The drive at rest and the experiment not started, as the client reads them.
    EXPECT_EQ(Ask("<Machine,Is XLA Connected>"), "<Machine,Is XLA Connected,True>");
    EXPECT_EQ(Ask("<Machine,Is Machine Started>"), "<Machine,Is Machine Started,False>");
    EXPECT_EQ(Ask("<Machine,Is Rotor Spinning>"), "<Machine,Is Rotor Spinning,False>");
    EXPECT_EQ(Ask("<Machine,Get Machine Status>"), "<Machine,Get Machine Status," + Machine->StateText().toUtf8() + ">");
    EXPECT_EQ(Ask("<Experiment,Is Experiment Started>"), "<Experiment,Is Experiment Started,False>");
    EXPECT_EQ(Ask("<Experiment,Get Method Name>"), "<Experiment,Get Method Name,Two steps>");
    EXPECT_EQ(Ask("<Experiment,Get Number Of Steps>"), "<Experiment,Get Number Of Steps,2>");
    EXPECT_EQ(Ask("<Experiment,Get Method Rpm Step,1>"), "<Experiment,Get Method Rpm Step,3000>");
    EXPECT_EQ(Ask("<ZEV,Get ZEV Status>"), "<ZEV,Get ZEV Status, >");
    // Controls whose handlers the window does not have yet are not pressable.
    EXPECT_EQ(Ask("<Machine,Set Desired Temperature,20>"), "<Machine,Set Desired Temperature,False>");

    // Start: the answer, then the start action with its dialog answered at the instrument.
    const int experiment = Experiment->GetExperimentID();
    Received.clear();
    EXPECT_EQ(Ask("<Experiment,Start/Resume>"), "<Experiment,Start/Resume,True>");
    ASSERT_TRUE(Run->State.ExperimentStarted);
    const QString data = Experiment->GetDataPath();
    EXPECT_EQ(Ask("<Experiment,Is Experiment Started>"), "<Experiment,Is Experiment Started,True>");
    EXPECT_EQ(Ask("<Machine,Is Machine Started>"), "<Machine,Is Machine Started,True>");
    EXPECT_EQ(Ask("<ZEV,Get ZEV Status>"), "<ZEV,Get ZEV Status,Experiment in progress>");
    // A second Start while the method runs is refused and changes nothing.
    EXPECT_EQ(Ask("<Experiment,Start/Resume>"), "<Experiment,Start/Resume,False>");
    EXPECT_EQ(Experiment->GetExperimentID(), experiment);

    ASSERT_TRUE(Pump.RunUntil([this] { return Banner() == QLatin1String("** Protocol Complete **"); },
                              2 * 3600 * 1000, [this] { ReadClient(); }));
    // The drive's stop is told as the protocol ends: its notice is on its way.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] {
            ReadClient();
            return Received.contains("<Machine,Stop Machine>");
        },
        10000));
    EXPECT_TRUE(Run->State.ExperimentDone);

    const auto file = [&](int scan, int hole) -> QByteArray {
        return "<Optics,New Data File," +
               QDir(data).filePath(QStringLiteral("A%1.FI%2").arg(scan, 5, 10, QLatin1Char('0')).arg(hole)).toUtf8() +
               ">";
    };
    // The answer comes before the start action's own notices: the method
    // and its first step are set up, then the drive is started.
    ExpectInOrder({"<Experiment,Start/Resume,True>", "<Experiment,Using Method,Using method: Two steps>",
                   "<Experiment,Method Step,Method step: 1 Rpm: 3000 Temp: 20>", "<Machine,Start Machine>",
                   "<Experiment,Start Taking Data>",
                   file(1, 1), file(1, 2), file(1, 3), "<Experiment,Start Taking Data>", file(2, 1),
                   "<Experiment,Method Step,Method step: 2 Rpm: 3000 Temp: 20>", "<Experiment,Next Method Step>",
                   "<Experiment,Start Taking Data>", file(3, 1), "<Experiment,Start Taking Data>", file(4, 3),
                   "<Machine,Stop Machine>"});
    EXPECT_EQ(Ask("<Experiment,Is Experiment Done>"), "<Experiment,Is Experiment Done,True>");
}

TEST_F(RemoteRun, ARemoteAccountCannotStartOrStop)
{
    ASSERT_TRUE(StartUp());
    ConnectClient("Remote");
    EXPECT_EQ(Ask("<Experiment,Is Experiment Started>"), "<Experiment,Is Experiment Started,False>");
    EXPECT_EQ(Ask("<Experiment,Start/Resume>"), "<Experiment,Start/Resume,False>");
    EXPECT_EQ(Ask("<Experiment,Stop/Pause>"), "<Experiment,Stop/Pause,False>");
    Pump.RunFor(60000, [this] { ReadClient(); });
    ReadClient();
    EXPECT_FALSE(Run->State.ExperimentStarted);
    EXPECT_FALSE(Machine->bMachineStarted);
    EXPECT_FALSE(ScanTimer(*Run)->isActive());
    EXPECT_FALSE(Received.contains("<Experiment,Method Step,"));
    EXPECT_FALSE(Received.contains("<Machine,Start Machine>"));
    // The instrument's own Start is untouched by the refusal: run control
    // would hand it on.
    EXPECT_TRUE(RunView::RunButtons(Run->ControlState()).Start);
}

// A Start that the method would refuse is answered False, and the client is
// told the operator's reason, unframed: nothing opens at the instrument and
// nothing starts.
TEST_F(RemoteRun, AStartOfAMethodThatCantRunIsAnsweredFalseWithTheReason)
{
    Exec("DELETE FROM Steps");
    ASSERT_TRUE(StartUp());
    ConnectClient("Operator");
    Prompt.Prompt.Executed.clear();
    EXPECT_EQ(Ask("<Experiment,Start/Resume>"), "<Experiment,Start/Resume,False>");
    const QByteArray reason = "Start/Resume refused: The method \"Two steps\" has no steps.";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            ReadClient();
            return Received.contains(reason);
        },
        5000))
        << Received.toStdString();
    EXPECT_TRUE(Prompt.Prompt.Executed.isEmpty()) << Prompt.Prompt.Executed.join(u',').toStdString();
    EXPECT_FALSE(Run->State.ExperimentStarted);
    EXPECT_FALSE(Machine->bMachineStarted);
}

// A Resume that the run's state refuses (the temperature out of its tolerance
// since the pause) is answered False with the reason, and the run stays
// paused; once it can, the same request resumes it.
TEST_F(RemoteRun, AResumeThatTheRunRefusesIsAnsweredFalseWithTheReason)
{
    ASSERT_TRUE(StartUp());
    ConnectClient("Operator");
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Pump.RunUntil([] { return ProgramFluorescenceSystem()->bScanning; }, 3600 * 1000, [this] { ReadClient(); }));
    Answers["StopOrPause"] = QMessageBox::Retry; // Pause
    Run->Commands().StopBtnClick();
    ASSERT_TRUE(Run->State.ExperimentPaused);
    Machine->TemperatureSystem->bTemperatureOK = false;
    Prompt.Prompt.Executed.clear();
    Received.clear();
    EXPECT_EQ(Ask("<Experiment,Start/Resume>"), "<Experiment,Start/Resume,False>");
    const QByteArray reason = "Start/Resume refused: The method can't be resumed: the temperature";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            ReadClient();
            return Received.contains(reason);
        },
        5000))
        << Received.toStdString();
    EXPECT_TRUE(Prompt.Prompt.Executed.isEmpty()) << Prompt.Prompt.Executed.join(u',').toStdString();
    EXPECT_TRUE(Run->State.ExperimentStarted);
    EXPECT_TRUE(Run->State.ExperimentPaused);

    Machine->TemperatureSystem->bTemperatureOK = true;
    Answers["Restart"] = QMessageBox::Yes; // Resume
    EXPECT_EQ(Ask("<Experiment,Start/Resume>"), "<Experiment,Start/Resume,True>");
    EXPECT_TRUE(Run->State.IsActive());
}

// While the run spins the rotor, the remote account's speed and temperature
// requests are refused: no dialog opens at the instrument, nothing is asked
// of the drive, and the connection goes on being answered.
TEST_F(RemoteRun, ARemoteAccountSetsNeitherSpeedNorTemperatureDuringARun)
{
    ASSERT_TRUE(StartUp());
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Pump.RunUntil([] { return Machine->bRotorSpinning; }, 600000));
    ConnectClient("Remote");
    Prompt.Prompt.Executed.clear();
    const QString speed = Machine->RequestedSpeed, temperature = Machine->RequestedTemperature;
    EXPECT_EQ(Ask("<Machine,Set Desired Rotor Speed,60000>"), "<Machine,Set Desired Rotor Speed,False>");
    EXPECT_EQ(Ask("<Machine,Set Desired Temperature,40>"), "<Machine,Set Desired Temperature,False>");
    EXPECT_EQ(Ask("<Machine,Is Rotor Spinning>"), "<Machine,Is Rotor Spinning,True>");
    EXPECT_TRUE(Prompt.Prompt.Executed.isEmpty()) << Prompt.Prompt.Executed.join(u',').toStdString();
    EXPECT_EQ(Machine->RequestedSpeed, speed);
    EXPECT_EQ(Machine->RequestedTemperature, temperature);
}

// No client logs a user in or out, whatever its account's level, in the
// states where the login is the operator's at the instrument.
TEST_F(RemoteRun, NoClientPressesTheLogin)
{
    ASSERT_TRUE(StartUp());
    ConnectClient("Remote");
    const int user = XLUser->UserID;
    const auto refusedForEveryAccount = [&](const char *state) {
        SCOPED_TRACE(state);
        // The local item is there to press in this state.
        EXPECT_TRUE(TControlRules::Enabled(TRemoteQueries::Login1, Run->ControlState(), TXLUser::ServiceAccount));
        for (const QByteArray account : {"Remote", "Operator", "User", "Administrator", "Service"}) {
            Client->write("UserName=" + account);
            Prompt.Prompt.Executed.clear();
            EXPECT_EQ(Ask("<Experiment,Set Login>"), "<Experiment,Set Login,False>") << account.constData();
            EXPECT_TRUE(Prompt.Prompt.Executed.isEmpty()) << Prompt.Prompt.Executed.join(u',').toStdString();
            EXPECT_EQ(XLUser->UserID, user);
        }
    };
    refusedForEveryAccount("idle");
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Pump.RunUntil([] { return Machine->bRotorSpinning; }, 600000, [this] { ReadClient(); }));
    refusedForEveryAccount("running");
}

} // namespace
