// Run control and the services' context: the context points at the services
// as they are made and lets go of them as they are freed, and run control
// works with the services its context hands it, not with the globals.
#include "RunHarnessFixture.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "instrument/Adboard.h"
#include "instrument/Machine.h"
#include "setup/Experiment.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

namespace {

using RunContextTest = RunHarnessTest;

// Made on a context whose drive model, method and steps are the test's own,
// run control shows, decides and loads on those; the program's own are left
// as they were.
TEST_F(RunContextTest, RunControlWorksWithTheServicesItsContextHandsIt)
{
    StartUpAndHandOver();
    TXLMethod made;
    ASSERT_TRUE(made.CreateNewMethod());
    // What the program holds, told apart from what run control loads.
    XLMethod->MethodName = QStringLiteral("The program's method");
    Steps->Reset();
    Steps->RotorSpeed[0] = 7000;
    const QString programSpeed = Machine->RequestedSpeed;

    TMachine machine;
    machine.RequestedSpeed = QStringLiteral("4321");
    machine.bRotorSpinning = true;
    TXLMethod method;
    TSteps steps;
    steps.Reset();
    steps.RotorSpeed[0] = 12000;
    TRunContext own = Harness->Services->Context;
    own.Machine = &machine;
    own.XLMethod = &method;
    own.Steps = &steps;

    const auto angleDone = TMagnetAngle::DeterminationFailed;
    {
        TRecordingRunDisplay display;
        TRunControl run(own, &display, &Harness->Dialogs);
        run.ShowRequestedSpeed();
        EXPECT_EQ(run.State.ShownSpeed, QStringLiteral("4321"));
        EXPECT_TRUE(run.ControlState().RotorSpinning);
        run.SetupChanges().LoadMethod(made.MethodID);
        EXPECT_EQ(method.MethodID, made.MethodID);
        EXPECT_EQ(method.MethodName, made.MethodName);
        EXPECT_EQ(steps.RotorSpeed, QList<int32_t>{3000}); // the new method's one step
    }
    TMagnetAngle::DeterminationFailed = angleDone;

    EXPECT_EQ(Machine->RequestedSpeed, programSpeed);
    EXPECT_FALSE(Machine->bRotorSpinning);
    EXPECT_EQ(XLMethod->MethodName, QStringLiteral("The program's method"));
    EXPECT_EQ(Steps->RotorSpeed, QList<int32_t>{7000});
    EXPECT_EQ(Harness->Services->Run, Harness->Run);
}

// Each service of the context is the one its global names while it lives,
// and the context lets go of it when it is freed.
TEST_F(RunContextTest, PointsAtTheServicesMadeAndLetsGoOfThemFreed)
{
    StartUpAndHandOver();
    const TRunContext &context = Harness->Services->Context;
    EXPECT_EQ(context.Window, &Harness->Window);
    EXPECT_EQ(context.Services, Harness->Services);
    EXPECT_EQ(context.XLMTables, XLMTables);
    EXPECT_EQ(context.Machine, Machine);
    EXPECT_EQ(context.Experiment, Experiment);
    EXPECT_EQ(context.MagnetAngle, ProgramMagnetAngle());
    ASSERT_NE(context.Machine, nullptr);
    ASSERT_NE(context.FluorescenceSystem(), nullptr);

    Harness->Watch->StopPolling();
    Harness->Run->Sequencer().StopTimers();
    Harness->Services->FreeServices();
    const void *const held[] = {
        context.XLMTables,      context.ErrorLog,       context.Options,         context.FlashBox,
        context.XLUser,         context.Machine,        context.SteppingMotors,  context.COMPorts,
        context.ADBoard,        context.TheRotorTiming, context.SignalSimulator, context.SpeedFactor,
        context.MonitorForm,    context.XLMethod,       context.Steps,           context.Experiment,
        context.Notes,          context.RunLog,         context.TheRotorData,    context.TheSamples,
        context.OpticalSystems, context.MagnetAngle};
    for (const void *service : held)
        EXPECT_EQ(service, nullptr);
}

} // namespace
