// The start-up's waits on a fresh machine folder in testing mode: the
// database's check, a refused update file, the steppers without a line.
#include "MainFormFixture.h"
#include "setup/Notes.h"
#include "setup/ZEVUpdateFrm.h"
#include "support/EnvironmentScope.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

namespace {

// An existing machine database is checked beside the start-up: the first
// tick leaves the start-up waiting (nothing written meanwhile), and it runs
// as soon as the check has passed, without waiting for another tick. A file
// let go of during the check (the database tools) starts nothing.
TEST_F(MainFormTest, TheStartUpWaitsForTheDatabaseCheckAndRunsAsSoonAsItHasPassed)
{
    for (const bool letGo : {false, true}) {
        SCOPED_TRACE(letGo ? "let go during the check" : "check passes");
        Form.reset();
        XLMTables = nullptr;
        Db = std::make_unique<TXLMTables>();
        ASSERT_TRUE(Db->Open(Dir.filePath(QStringLiteral("MachineDB.sqlite")))) << Db->OpenError().toStdString();
        XLMTables = Db.get();
        ASSERT_TRUE(Db->CheckPending());
        const int notes = Count(QStringLiteral("SELECT COUNT(*) FROM ExperimentNotes"));
        Form = std::make_unique<TMainForm>();
        Statuses.clear();
        Form->Services->RunStartUp();
        EXPECT_TRUE(Form->Services->StartUpPending);
        EXPECT_EQ(Machine, nullptr);
        EXPECT_TRUE(Statuses.contains(QStringLiteral("Checking the machine database")));
        if (letGo)
            Db->SetConnected(false);
        // The check's end arrives through the event loop; no tick is given.
        QSignalSpy ended(Db.get(), &TXLMTables::CheckEnded);
        ended.wait(200);
        for (int i = 0; i < 50 && Form->Services->StartUpPending; ++i)
            QTest::qWait(20);
        EXPECT_EQ(Form->Services->StartUpPending, letGo);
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
TEST_F(MainFormTest, ARefusedUpdateFileIsToldOnlyOnceTheStartIsOver)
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
    TMainForm::StatusObserver = [&](const QString &) {
        if (Form && Form->Services->StartUpRunning())
            for (const auto &m : Prompt.Prompt.Messages)
                boxesDuringTheStartUp << m.text;
    };
    StartUp();
    EXPECT_FALSE(Form->Services->StartUpPending);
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
// neither it nor the close's park waits for motors that are not there.
TEST_F(MainFormTest, WithoutAStepperLineTheStepperInitialisationRunsOnceAndWaitsForNothing)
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

    Prompt.Prompt.OnExec = [](QDialog *dialog) {
        return dialog->objectName() == QLatin1String("ExitYesNoFrm") ? QDialog::Accepted : QDialog::Rejected;
    };
    const uint32_t closing = Clock.Clock.TickCount();
    EXPECT_TRUE(Form->close());
    EXPECT_EQ(resets, 2); // the park still sends its frames
    EXPECT_LT(Clock.Clock.TickCount() - closing, 1000u);
}

} // namespace
