// The start-up's waits on a fresh machine folder in testing mode, without
// the main window: the database's check, a refused update file, the
// steppers without a line.
#include "RunHarnessFixture.h"
#include "instrument/Machine.h"
#include "setup/Notes.h"
#include "setup/ZEVUpdateFrm.h"
#include "support/EnvironmentScope.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <numeric>

namespace {

using StartUpWaitsTest = RunHarnessTest;

// An existing machine database is checked beside the start-up: the first
// tick leaves the start-up waiting (nothing written meanwhile), and it runs
// as soon as the check has passed, without waiting for another tick. A file
// let go of during the check (the database tools) starts nothing.
TEST_F(StartUpWaitsTest, TheStartUpWaitsForTheDatabaseCheckAndRunsAsSoonAsItHasPassed)
{
    for (const bool letGo : {false, true}) {
        SCOPED_TRACE(letGo ? "let go during the check" : "check passes");
        Harness.reset();
        OpenDatabase();
        ASSERT_TRUE(Db->CheckPending());
        const int notes = Count(QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes"));
        Harness = std::make_unique<TRunHarness>();
        TServices &services = *Harness->Services;
        Harness->Display.Calls.clear();
        services.RunStartUp();
        EXPECT_TRUE(services.StartUpPending);
        EXPECT_EQ(Machine, nullptr);
        EXPECT_TRUE(Statuses().contains(QStringLiteral("Checking the machine database")));
        if (letGo)
            Db->SetConnected(false);
        // The check's end arrives through the event loop; no tick is given.
        QSignalSpy ended(Db.get(), &TXLMTables::CheckEnded);
        ended.wait(200);
        for (int i = 0; i < 50 && services.StartUpPending; ++i)
            QTest::qWait(20);
        EXPECT_EQ(services.StartUpPending, letGo);
        EXPECT_EQ(Machine == nullptr, letGo);
        if (!letGo) {
            Notes->WriteDB();
            EXPECT_GT(Count(QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes")), notes);
        }
    }
    Db->SetConnected(true);
}

// A refused update file holds nothing: the start-up runs to its end with
// no box, notes no version update, and tells the refusal in a box once it
// is over.
TEST_F(StartUpWaitsTest, ARefusedUpdateFileIsToldOnlyOnceTheStartIsOver)
{
    QTemporaryDir program;
    ASSERT_TRUE(QDir().mkpath(program.filePath(QStringLiteral("XML"))));
    {
        QFile update(program.filePath(QStringLiteral("XML/ZEVUpdate.xml")));
        ASSERT_TRUE(update.open(QIODevice::WriteOnly));
        update.write("<Foo/>");
    }
    TEnvironmentScope programDir("ZEV_PROGRAM_DIR", program.path().toUtf8());
    Db->DatabaseUpdate = &TZEVUpdateFrm::StartupUpdate;
    QStringList boxesDuringTheStartUp;
    QObject::connect(Harness->Services, &TServices::Status, &Harness->Window, [&] {
        if (Harness->Services->StartUpRunning())
            for (const auto &m : Prompt.Prompt.Messages)
                boxesDuringTheStartUp << m.text;
    });
    StartUp();
    EXPECT_FALSE(Harness->Services->StartUpPending);
    EXPECT_TRUE(boxesDuringTheStartUp.isEmpty());
    for (int i = 0; i < Notes->PendingCount(); ++i)
        EXPECT_FALSE(Notes->PendingText(i).startsWith(QLatin1String("Version update from"))) << Notes->PendingText(i).toStdString();
    QCoreApplication::processEvents();
    ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
    EXPECT_TRUE(Prompt.Prompt.Messages[0].text.contains(QLatin1String("was not applied (it is not an update file: its root element is <Foo>")))
        << Prompt.Prompt.Messages[0].text.toStdString();
    Db->DatabaseUpdate = nullptr;
}

// In testing mode no stepper line is open: the start-up initialises the
// steppers once (with the ports, not again at the drive's first answer), and
// neither it nor the park at the program's close waits for motors that are
// not there.
TEST_F(StartUpWaitsTest, WithoutAStepperLineTheStepperInitialisationRunsOnceAndWaitsForNothing)
{
    int resets = 0;
    OnStepperFrame = [&](const QByteArray &frame) {
        if (frame.size() == 6 && frame[0] == 0 && frame[1] == 0)
            ++resets;
    };
    StartUpAndHandOver();
    EXPECT_EQ(resets, 1);
    const QList<uint32_t> pauses{1000, 1000, 3000, 500};
    EXPECT_FALSE(std::search(Clock.Clock.Sleeps.begin(), Clock.Clock.Sleeps.end(), pauses.begin(), pauses.end())
                 != Clock.Clock.Sleeps.end());

    // The close, accepted, as the window's close runs it: the park still
    // sends its frames and asks for none of the motors' pauses.
    const qsizetype closing = Clock.Clock.Sleeps.size();
    Harness->Run->CloseAsked();
    Harness->Run->CloseAccepted();
    Harness->Run->CloseProgram();
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(Statuses().last(), QStringLiteral("Parking stepping motors"));
    const QList<uint32_t> closeSleeps = Clock.Clock.Sleeps.mid(closing);
    EXPECT_FALSE(std::search(closeSleeps.begin(), closeSleeps.end(), pauses.begin(), pauses.end()) != closeSleeps.end());
    EXPECT_LT(std::accumulate(closeSleeps.begin(), closeSleeps.end(), 0u), 1000u);
}

// In testing mode the drive has answered by the first poll: the machine
// start's first tick comes at once, from the event loop with no time
// passing, and the focus move waits for no lens. A drive not heard from yet
// is looked at again at the timer's pace.
TEST_F(StartUpWaitsTest, InTestingModeTheMachineStartWaitsNeitherForATickNorForTheLens)
{
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "the drive has answered" : "no status yet");
        Harness.reset();
        Harness = std::make_unique<TRunHarness>();
        TServices &services = *Harness->Services;
        StartUp();
        ASSERT_TRUE(services.MachineStartPending);
        ASSERT_TRUE(services.MachineStartWaiting());
        if (!answered)
            Machine->Actual->SetActualReceived(false);
        const qsizetype slept = Clock.Clock.Sleeps.size();
        const uint32_t at = Clock.Clock.TickCount();
        Harness->Display.Calls.clear();
        for (int i = 0; i < 20 && Statuses().filter(QStringLiteral("Waiting to receive Machine status")).isEmpty(); ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(Statuses().filter(QStringLiteral("Waiting to receive Machine status")).size(), 1);
        EXPECT_EQ(services.MachineStartPending, !answered);
        if (answered) {
            EXPECT_TRUE(Statuses().contains(QStringLiteral("Set the fluorescence objective lens position- takes 3 seconds")));
            EXPECT_FALSE(Clock.Clock.Sleeps.mid(slept).contains(3000u)) << "the focus waited for a lens";
            EXPECT_LT(Clock.Clock.TickCount() - at, 1000u);
        } else {
            EXPECT_TRUE(services.MachineStartWaiting());
            EXPECT_EQ(services.MachineStart->interval(), TServices::MachineStartIntervalMs);
        }
    }
}

} // namespace
