// The operator's changes of the drive's speed, temperature and run time,
// Manual start, a remote client's presses of those buttons, and the service
// reminder at start-up, on run control without the main window: what the
// operator is shown is read from the recording display.
#include "../integration/RunFixture.h"
#include "support/SequencerTimers.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/ErrorLog.h"
#include "core/Registryfrm.h"
#include "core/XLUser.h"
#include "instrument/Machine.h"
#include "run/ServiceInterval.h"
#include "run/TempSetFrm.h"
#include "run/TimeSetFrm.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/RpmSetFrm.h"
#include "setup/Runlog.h"
#include "setup/SpeedLimit.h"
#include "setup/Steps.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>

// Presses the run control handlers for speed, temperature, run time and manual start while a
// scripted prompt fills in and answers the dialogs, then checks what follows. Each change is
// followed from the dialog through the drive model to the frames sent, the method's step, the
// notes, the run log's event codes and the recorded display calls. Those recordings accumulate, so
// a test clears them, or remembers their length, just before the action it judges. The fixture
// starts a run on a one-step method at 3000 rpm. A derived fixture writes its settings before that
// start and keeps the messages the start-up gave.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The start-up sits in Start and not in SetUp, so that a derived fixture can prepare settings
// first and choose to keep the start-up's messages.
class SettingChangesTest : public RunFixture
{
protected:
    void SetUp() override { Start(); }
    void Start(bool clearMessages = true)
    {
        // The database must be open before the set-up and method go in. The prompt script and the
        // frame recording come before the run is made, so that questions asked and frames sent
        // during start-up already pass through them.
        OpenDatabase();
        AddSetupAndMethod({{3000, 10, 0, 1}});
        ScriptPrompt();
        RecordFrames();
        MakeRun();
        // A failure here is fatal inside SetUp, so googletest skips the test body and does not run
        // it on a half-started program. Start returns void because ASSERT_TRUE needs that.
        ASSERT_TRUE(StartUp());
        if (clearMessages)
            Prompt.Prompt.Messages.clear();
    }
    void TearDown() override { TearDownWindow(); }

    // The next dialog of that kind gets `set` before it is accepted (or rejected).
    template <class D> void Answer(std::function<void(D *)> set, int result = QDialog::Accepted)
    {
        // The setter and the result are captured by value, because the hook runs later, when
        // Answer has long returned.
        Prompt.Prompt.OnExec = [set, result](QDialog *dialog) {
            auto *d = qobject_cast<D *>(dialog);
            // EXPECT and not ASSERT, since the lambda returns an int and a fatal assertion can
            // only leave a void function. The cast gives null when another kind of dialog opens,
            // and the setter is then skipped.
            EXPECT_NE(d, nullptr) << dialog->objectName().toStdString();
            if (d)
                set(d);
            // This code is what the caller gets from the dialog. The dialog's own show and OK
            // handlers do not run here, so a setter that needs them calls them itself.
            return result;
        };
    }
    bool SentSettings(const char *text) const
    {
        // Looks through the frames recorded since DriveFrames was last cleared, so a caller that
        // wants to judge one action clears it first. The text may stand anywhere in a frame that
        // also holds SS.
        for (const QByteArray &frame : DriveFrames)
            if (frame.contains("SS") && frame.contains(text))
                return true;
        return false;
    }
    QStringList PendingNotes() const
    {
        // Only notes still in the buffer are seen here; one already written to the database is
        // found by LastNote alone.
        QStringList notes;
        for (int i = 0; i < Notes->PendingCount(); ++i)
            notes << Notes->PendingText(i);
        return notes;
    }
    QStringList Questions() const
    {
        // Keeps the order of asking and leaves out warnings and information boxes, so a test can
        // compare the whole list.
        QStringList asked;
        for (const auto &m : Prompt.Prompt.Messages)
            if (m.kind == TPrompt::Question)
                asked << m.title;
        return asked;
    }
    // The last note of type 7 written or buffered.
    QString LastNote()
    {
        // The buffer is searched from its end, newest first, and before the table, because a note
        // still waiting is later than those already written.
        for (int i = Notes->PendingCount() - 1; i >= 0; --i)
            if (Notes->PendingType(i) == TNotes::GeneralNote)
                return Notes->PendingText(i);
        // Reached when no general note is buffered. The highest NotesID comes first, so one row is
        // enough.
        QSqlQuery q(Db->Mdb());
        if (q.exec(QStringLiteral("SELECT Note FROM ExperimentNotes WHERE NoteType = 7 ORDER BY NotesID DESC")) && q.next())
            return q.value(0).toString();
        // No such note, or a query that failed, gives an empty string, which fails the caller's
        // comparison with real text.
        return QString();
    }
    // The value of the last call named name the display was handed.
    QString LastShown(const QString &name) const
    {
        // A recorded call is the name, a blank and the value, so the name's length plus one is cut
        // off: "ShowRunTime 0012:30" gives "0012:30". With no such call the result is empty.
        const QStringList calls = Display->Of(name);
        return calls.isEmpty() ? QString() : calls.last().mid(name.size() + 1);
    }
    void Pause()
    {
        // Both flags are needed: the question about changing the method comes only for a started
        // one, and the paused flag spares the handler pausing it first.
        Run->State.ExperimentStarted = true;
        Run->State.ExperimentPaused = true;
    }
};

TEST_F(SettingChangesTest, SpeedChangeReachesTheDriveWithItsNoteAndEvent)
{
    Pause();
    // Puts the last angle determination at 3000 rpm and marks it valid, so that a later false can
    // only come from the speed change.
    ProgramMagnetAngle()->StartRpm = 3000;
    ProgramMagnetAngle()->bAngleChecked = true;
    Answer<TRpmSetFrm>([](TRpmSetFrm *f) { f->Rpm = 12000; });
    DriveFrames.clear();
    // Serves as an offset into EventCodes: mid(events) then holds just the codes added after this
    // point.
    const int events = Services->Context.RunLog->PendingCount();
    Display->Calls.clear();
    Run->SettingChanges().Rotorspeed1Click();

    EXPECT_EQ(Machine->RequestedSpeed, QStringLiteral("12000"));
    EXPECT_EQ(Machine->Desired->GetSpeed(), QStringLiteral("12000"));
    // The frame carries the speed in hundreds of rpm, so 12000 goes out as 120.
    EXPECT_TRUE(SentSettings("SS120"));
    EXPECT_EQ(Run->State.ShownSpeed, QStringLiteral("12000"));
    EXPECT_FALSE(Display->Of("ShowRequestedSpeed").isEmpty());
    // Fatal, because the lines below index the first message.
    ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
    EXPECT_EQ(Prompt.Prompt.Messages[0].title, QStringLiteral("Change the Method?"));
    // The question comes after the drive has taken the new speed, which is why the current speed
    // reads 12000 while the method still has 3000.
    EXPECT_EQ(Prompt.Prompt.Messages[0].text,
              QStringLiteral("Current speed: 12000 Method:  3000. Do you want to change the Method to use this speed?"));
    EXPECT_EQ(Steps->GetRotorSpeed(0), 12000);
    EXPECT_TRUE(PendingNotes().contains(QStringLiteral("Step 1 rotor speed changed from 3000 to 12000")));
    // The list is compared whole, so the change must log code 22 once and nothing else.
    EXPECT_EQ(Services->Context.RunLog->EventCodes.mid(events), QList<int32_t>{22});
    // 9000 rpm from the angle's speed: a new determination.
    EXPECT_EQ(LastShown("ShowMagnetAngleLamp"), QStringLiteral("white"));
    EXPECT_FALSE(ProgramMagnetAngle()->bAngleChecked);

    // The same speed again, now the step's: nothing asked, no event.
    Prompt.Prompt.Messages.clear();
    Answer<TRpmSetFrm>([](TRpmSetFrm *f) { f->Rpm = 12000; });
    Run->SettingChanges().Rotorspeed1Click();
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    // The offset is still the one from before the first change, so a single 22 means that the
    // second press added none.
    EXPECT_EQ(Services->Context.RunLog->EventCodes.mid(events), QList<int32_t>{22});
}

TEST_F(SettingChangesTest, SpeedChangeCases)
{
    // The first fields set the scene and the last three are expectations. With the angle taken at
    // 3000 rpm, 3999 is 999 away and keeps it, while 2000 is 1000 away and calls for a new one.
    // The idle row has Yes ready, which shows that the step stays at 3000 because nothing was
    // asked.
    const struct {
        const char *Name;
        bool Started, Paused;
        int Rpm;
        QMessageBox::StandardButton Answer;
        bool Asked;
        int StepSpeed;
        bool NewAngle;
    } cases[] = {
        {"idle: no question", false, false, 5000, QMessageBox::Yes, false, 3000, true},
        {"running: paused first, then asked", true, false, 3999, QMessageBox::No, true, 3000, false},
        {"paused, 999 rpm from the angle", true, true, 3999, QMessageBox::Yes, true, 3999, false},
        {"paused, 1000 rpm from the angle", true, true, 2000, QMessageBox::Yes, true, 2000, true},
        {"paused, answered No", true, true, 7000, QMessageBox::No, true, 3000, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Rows change the step, the flags and the angle, so each pass puts them all back before it
        // starts.
        Steps->RotorSpeed[0] = 3000;
        Run->State.ExperimentStarted = c.Started;
        Run->State.ExperimentPaused = c.Paused;
        ProgramMagnetAngle()->StartRpm = 3000;
        ProgramMagnetAngle()->bAngleChecked = true;
        Prompt.Prompt.Messages.clear();
        Prompt.Prompt.Answers = {c.Answer};
        Answer<TRpmSetFrm>([&c](TRpmSetFrm *f) { f->Rpm = c.Rpm; });
        Run->SettingChanges().Rotorspeed1Click();
        EXPECT_EQ(Questions().contains(QStringLiteral("Change the Method?")), c.Asked);
        EXPECT_EQ(Steps->GetRotorSpeed(0), c.StepSpeed);
        EXPECT_EQ(ProgramMagnetAngle()->bAngleChecked, !c.NewAngle);
        EXPECT_EQ(Run->State.ExperimentPaused, c.Started); // a running method stays paused
        // The drive gets the chosen speed in every row; the answer decides only about the method's
        // step.
        EXPECT_EQ(Machine->RequestedSpeed, QString::number(c.Rpm));
    }

    // Cancel changes nothing but still sends the settings.
    Machine->RequestedSpeed = QStringLiteral("8000");
    // The dialog does hold 1000 when it is cancelled, so SS080 below proves that its value was
    // dropped and the standing request of 8000 was sent.
    Answer<TRpmSetFrm>([](TRpmSetFrm *f) { f->Rpm = 1000; }, QDialog::Rejected);
    DriveFrames.clear();
    Display->Calls.clear();
    Run->SettingChanges().Rotorspeed1Click();
    EXPECT_TRUE(SentSettings("SS080"));
    EXPECT_TRUE(Display->Of("ShowRequestedSpeed").isEmpty());
    // The table's last row left 7000 on show. The 8000 was put into the machine directly, and a
    // cancelled dialog does not refresh the display.
    EXPECT_EQ(Run->State.ShownSpeed, QStringLiteral("7000"));
}

// A step the method no longer has cannot take the speed: no note claims it did.
TEST_F(SettingChangesTest, RefusedStepChangesAreNotNoted)
{
    Pause();
    // Steps count from 0, so an index equal to Count is the first one that does not exist.
    Steps->Current = Steps->Count; // past the last step
    Answer<TRpmSetFrm>([](TRpmSetFrm *f) { f->Rpm = 9000; });
    Run->SettingChanges().Rotorspeed1Click();
    EXPECT_EQ(Machine->RequestedSpeed, QStringLiteral("9000")); // the drive still takes it
    for (const QString &note : PendingNotes())
        EXPECT_FALSE(note.contains(QStringLiteral("rotor speed changed"))) << note.toStdString();

    const int events = Services->Context.RunLog->PendingCount();
    // The bar runs from 40 degrees at position 0 down to 0 at position 40, so position 15 chooses
    // 25.
    Answer<TTempSetFrm>([](TTempSetFrm *f) { f->TrackBar1->setValue(15); });
    Run->SettingChanges().Temperature1Click();
    EXPECT_EQ(Machine->RequestedTemperature, QStringLiteral("25.0"));
    for (const QString &note : PendingNotes())
        EXPECT_FALSE(note.contains(QStringLiteral("temperature changed"))) << note.toStdString();
    // Code 24 goes with a step that took the temperature, so a refused step must not log it even
    // though the drive's request did change.
    EXPECT_FALSE(Services->Context.RunLog->EventCodes.mid(events).contains(24));
}

TEST_F(SettingChangesTest, TemperatureChangeCases)
{
    // Requested is the text held before the dialog and Chosen the whole degrees picked in it. The
    // old and new requests are compared as text, so "21" against "21.0" asks although the
    // temperature is the same. Shown is the list of display calls joined into one string, empty
    // where the display must not be called.
    const struct {
        const char *Name;
        const char *Requested;
        bool Paused;
        int Chosen;
        QList<QMessageBox::StandardButton> Answers;
        QStringList Asked;
        const char *NewRequest;
        int StepTemperature;
        bool Event24;
        const char *Shown;
    } cases[] = {
        {"same text: nothing asked", "21.0", false, 21, {}, {}, "21.0", 20, false, ""},
        {"21 and 21.0 differ", "21", false, 21, {QMessageBox::Yes}, {"Desired temperature changed"}, "21.0", 20, false,
         "ShowRequestedTemperature 21.0"},
        {"No keeps the request", "20", false, 30, {QMessageBox::No}, {"Desired temperature changed"}, "20", 20, false,
         "ShowRequestedTemperature 20.0"},
        {"paused, the method keeps its own", "20", true, 30, {QMessageBox::Yes, QMessageBox::No},
         {"Desired temperature changed", "Change the Method?"}, "30.0", 20, false, "ShowRequestedTemperature 30.0"},
        {"paused, the method takes it", "20", true, 25, {QMessageBox::Yes, QMessageBox::Yes},
         {"Desired temperature changed", "Change the Method?"}, "25.0", 25, true, "ShowRequestedTemperature 25.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Steps->Temperature[0] = 20;
        Run->State.ExperimentStarted = Run->State.ExperimentPaused = c.Paused;
        Machine->RequestedTemperature = QString::fromLatin1(c.Requested);
        Prompt.Prompt.Messages.clear();
        // Answers are used in the order of asking: the first is for the drive's request, the
        // second for the method's step. A No to the first ends the change, so the second question
        // never comes.
        Prompt.Prompt.Answers = c.Answers;
        const int events = Services->Context.RunLog->PendingCount();
        const int chosen = c.Chosen;
        // Turns degrees into the reversed bar position, for example 25 into 15.
        Answer<TTempSetFrm>([chosen](TTempSetFrm *f) { f->TrackBar1->setValue(40 - chosen); });
        Display->Calls.clear();
        Run->SettingChanges().Temperature1Click();
        EXPECT_EQ(Questions(), c.Asked);
        // The request is shown as the drive model holds it after the change.
        EXPECT_EQ(Display->Of("ShowRequestedTemperature").join('|'), QString::fromLatin1(c.Shown));
        EXPECT_EQ(Machine->RequestedTemperature, QString::fromLatin1(c.NewRequest));
        EXPECT_EQ(Steps->GetTemperature(0), c.StepTemperature);
        EXPECT_EQ(Services->Context.RunLog->EventCodes.mid(events).contains(24), c.Event24);
        if (c.Event24) {
            EXPECT_TRUE(PendingNotes().contains(QStringLiteral("Step 0 temperature changed from 20.0 to 25.0")))
                << PendingNotes().join('|').toStdString();
        }
        // The model holds tenths of a degree and the request whole ones: 250 / 10 is 25. It must
        // agree in every row, also where the change was refused.
        EXPECT_EQ(Machine->Desired->GetTemperatureValue() / 10, Machine->GetRequestedTemperatureInt());
    }
    // The last row left 25 degrees, which the frame carries in tenths as 250.
    EXPECT_TRUE(SentSettings("250"));
}

TEST_F(SettingChangesTest, RunTimeReachesTheDriveAndStays)
{
    Answer<TTimeSetFrm>([](TTimeSetFrm *f) { f->TimeSetTxt->setText(QStringLiteral("0012:30")); });
    DriveFrames.clear();
    Run->SettingChanges().Runtime1Click();
    EXPECT_EQ(LastShown("ShowRunTime"), QStringLiteral("0012:30"));
    // The dialog's four hour places lose their leading zeros in the drive model, so 0012:30
    // becomes 12:30.
    EXPECT_EQ(Machine->Desired->GetRunTime(), QStringLiteral("12:30"));
    // In the frame the time has five digits without a colon, three for hours and two for minutes:
    // 12:30 is 01230.
    EXPECT_TRUE(SentSettings("01230"));
    Pump.RunFor(10000); // polling and a speed change do not undo it
    Answer<TRpmSetFrm>([](TRpmSetFrm *f) { f->Rpm = 4000; });
    Run->SettingChanges().Rotorspeed1Click();
    EXPECT_EQ(Machine->Desired->GetRunTime(), QStringLiteral("12:30"));
    // The frames were last cleared before the run time was set, so this covers the polling and the
    // speed change as well. HHHHH is what an open-ended run sends.
    EXPECT_FALSE(SentSettings("HHHHH"));
    EXPECT_EQ(LastShown("ShowRunTime"), QStringLiteral("0012:30"));

    // Longer than the drive's field holds: refused with a message, nothing changed.
    Answer<TTimeSetFrm>([](TTimeSetFrm *f) { f->TimeSetTxt->setText(QStringLiteral("0150:00")); });
    Run->SettingChanges().Runtime1Click();
    // The drive's time ends at 99:59, so 150 hours is refused. A count of one also shows that the
    // earlier entry and the idle speed change raised no message.
    ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
    EXPECT_EQ(Prompt.Prompt.Messages[0].kind, TPrompt::Warning);
    EXPECT_EQ(LastShown("ShowRunTime"), QStringLiteral("0012:30"));

    // Hold: an open-ended run.
    Answer<TTimeSetFrm>([](TTimeSetFrm *f) { f->HoldChk->setChecked(true); });
    DriveFrames.clear();
    Run->SettingChanges().Runtime1Click();
    EXPECT_EQ(LastShown("ShowRunTime"), QStringLiteral("Hold"));
    EXPECT_TRUE(SentSettings("HHHHH"));

    // A method's machine start ends a run time set before.
    Answer<TTimeSetFrm>([](TTimeSetFrm *f) { f->TimeSetTxt->setText(QStringLiteral("0001:00")); });
    Run->SettingChanges().Runtime1Click();
    // Cleared once more, as the Hold entry above already sent HHHHH and would otherwise satisfy
    // the check after MachineStarted.
    DriveFrames.clear();
    Display->Calls.clear();
    Run->Commands().MachineStarted();
    EXPECT_EQ(LastShown("ShowRunTime"), QStringLiteral("Hold"));
    EXPECT_TRUE(SentSettings("HHHHH"));
}

TEST_F(SettingChangesTest, ManualStartAcceptsTheTemperatureReached)
{
    // The temperature reached is rounded to whole degrees and kept within 40: 21.4 gives 21, 21.5
    // gives 22, and 41.3 would give 41 but is held at 40.
    const struct {
        double Actual;
        const char *Requested;
    } cases[] = {{21.4, "21"}, {21.5, "22"}, {41.3, "40"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Actual);
        // Builds a run that is still waiting, both for the temperature and in a forced wait.
        // Manual start has to end both, and the checks below read each flag back.
        Run->State.WaitForTemp = true;
        Run->State.TempEquilibrated = false;
        Run->State.TemperatureOverride = false;
        Run->State.ForcedWaitActive = true;
        // The timer is left a full minute and no time is run, so it can be inactive afterwards
        // only because the handler stopped it.
        ForcedWaitTimer(*Run)->start(60000);
        Machine->Actual->SetTemperature(c.Actual);
        const int events = Services->Context.RunLog->PendingCount();
        Run->SettingChanges().TemperatureQuickStartClick();
        const QString requested = QString::fromLatin1(c.Requested);
        EXPECT_EQ(Machine->RequestedTemperature, requested);
        EXPECT_EQ(Steps->GetTemperature(0), requested.toInt());
        EXPECT_EQ(Machine->Desired->GetTemperatureValue(), requested.toInt() * 10);
        EXPECT_TRUE(Machine->TemperatureSystem->bTemperatureOK);
        EXPECT_FALSE(Run->State.WaitForTemp);
        EXPECT_TRUE(Run->State.TempEquilibrated);
        EXPECT_TRUE(Run->State.TemperatureOverride);
        EXPECT_FALSE(ForcedWaitTimer(*Run)->isActive());
        EXPECT_FALSE(Run->State.ForcedWaitActive);
        EXPECT_EQ(Services->Context.RunLog->EventCodes.mid(events), QList<int32_t>{24});
        // The blank after the number closes the prefix, so a note saying 22.0 or 220 would not
        // pass for 22.
        EXPECT_TRUE(LastNote().startsWith(QStringLiteral("User override of temperature to: ") + requested + QLatin1Char(' ')))
            << LastNote().toStdString();
    }
}

TEST_F(SettingChangesTest, RemoteClientsPressTheSpeedAndTemperatureButtons)
{
    // Needed for the buttons to be enabled at all: the last check clears it, and then even the
    // service account is refused. While it is set, the account decides.
    Machine->bMachineStarted = true;
    EXPECT_TRUE(Run->IsControlEnabled(TRemoteQueries::RpmBtn, TXLUser::ServiceAccount));
    EXPECT_TRUE(Run->IsControlEnabled(TRemoteQueries::TBtn, TXLUser::OperatorAccount));
    EXPECT_FALSE(Run->IsControlEnabled(TRemoteQueries::TBtn, TXLUser::RemoteAccount));
    EXPECT_FALSE(Run->IsControlEnabled(TRemoteQueries::RpmBtn, TXLUser::RemoteAccount));
    Answer<TRpmSetFrm>([](TRpmSetFrm *f) { f->Rpm = 6000; });
    // An empty optional is a press without a value, so the dialog opens with its own and the
    // scripted setter chooses the speed.
    Run->PressControl(TRemoteQueries::RpmBtn, std::nullopt);
    EXPECT_EQ(Machine->RequestedSpeed, QStringLiteral("6000"));
    Answer<TTempSetFrm>([](TTempSetFrm *f) { f->TrackBar1->setValue(18); });
    Run->PressControl(TRemoteQueries::TBtn, std::nullopt);
    EXPECT_EQ(Machine->RequestedTemperature, QStringLiteral("22.0"));
    Machine->bMachineStarted = false;
    EXPECT_FALSE(Run->IsControlEnabled(TRemoteQueries::RpmBtn, TXLUser::ServiceAccount));
}

// A client's value opens the dialog showing it, within what the dialog
// takes: whole rpm up to the set-up's limit, whole degrees 0 to 40 C.
TEST_F(SettingChangesTest, ARemoteValueIsWhatTheDialogShows)
{
    // Read from the current set-up, so the rows at the limit and one above it stay right for
    // whatever limit applies.
    const int top = TSpeedLimit::Current().Rpm;
    ASSERT_GT(top, 0);
    const struct {
        TRemoteQueries::TControl Control;
        double Value;
        bool Taken;
    } limits[] = {
        {TRemoteQueries::RpmBtn, double(top), true}, {TRemoteQueries::RpmBtn, double(top + 1), false},
        {TRemoteQueries::RpmBtn, 0, true},           {TRemoteQueries::RpmBtn, -1, false},
        {TRemoteQueries::RpmBtn, 3550.5, false},     {TRemoteQueries::TBtn, 40, true},
        {TRemoteQueries::TBtn, 40.1, false},         {TRemoteQueries::TBtn, 0, true},
        {TRemoteQueries::TBtn, 20.5, false},
        {TRemoteQueries::TBtn, -0.5, false},
    };
    // TakesValue only judges and opens no dialog. It refuses fractions as well as values out of
    // range, so 20.5 fails although it lies between 0 and 40.
    for (const auto &c : limits)
        EXPECT_EQ(Run->TakesValue(c.Control, c.Value), c.Taken) << c.Control << " " << c.Value;

    int shownRpm = -1;
    // This setter only reads, which proves that the client's 7000 was in the dialog before
    // anything was chosen. The -1 would remain if no dialog opened.
    Answer<TRpmSetFrm>([&](TRpmSetFrm *f) { shownRpm = f->Rpm; });
    Run->PressControl(TRemoteQueries::RpmBtn, 7000);
    EXPECT_EQ(shownRpm, 7000);
    EXPECT_EQ(Machine->RequestedSpeed, QStringLiteral("7000"));

    QString shownTemperature;
    // No window is really shown, so the form's show handler is called by hand to fill the edit,
    // and the OK handler to take the edit's text as the operator's click would.
    Answer<TTempSetFrm>([&](TTempSetFrm *f) {
        f->FormShow();
        shownTemperature = f->Edit1->text();
        f->OKBtnClick();
    });
    Prompt.Prompt.Answers = {QMessageBox::Yes};
    Run->PressControl(TRemoteQueries::TBtn, 22);
    EXPECT_EQ(shownTemperature, QStringLiteral("22"));
    EXPECT_EQ(Machine->RequestedTemperature, QStringLiteral("22.0"));
}

TEST_F(SettingChangesTest, LaserRunTimeIsWrittenWithTheNotes)
{
    // With no optical systems this gives null, and the assertion reports that in place of a crash.
    TFloLaser *laser = OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr;
    ASSERT_NE(laser, nullptr);
    laser->RunTime = 7200.0;
    Pump.RunFor(610 * 1000);
    // A lower bound and not an equality, which leaves room for running time added while the clock
    // advanced just over ten minutes.
    EXPECT_GE(TServiceIntFrm::SourceRunTime(TServiceIntFrm::FluorescenceSystem), 7200.0);
}

class ServiceDueAtStartUpTest : public SettingChangesTest
{
protected:
    void SetUp() override
    {
        // The settings are written through a form of the test's own, before Start, because the
        // start-up itself looks at the service date and the services do not exist yet.
        TRegFrm reg;
        // 366 days is at least a full year, even across a leap day.
        reg.WriteDate(Setting::LastServiceTime, Clock.Clock.Now().addDays(-366));
        reg.WriteText(Setting::ServiceContact, QStringLiteral("the service desk"));
        // The observer is static and captures this fixture. It is set before Start to catch the
        // start-up's lines, and must be cleared before the fixture goes.
        TErrorLog::Observer = [this](const QString &text) { ErrorLines << text; };
        Start(false);
    }
    void TearDown() override
    {
        TErrorLog::Observer = nullptr;
        SettingChangesTest::TearDown();
    }
    QStringList ErrorLines;
};

TEST_F(ServiceDueAtStartUpTest, TheStartUpRemindsOfAServiceDue)
{
    QStringList boxes;
    for (const auto &m : Prompt.Prompt.Messages)
        if (m.kind == TPrompt::Information)
            boxes << m.text;
    EXPECT_TRUE(boxes.contains(QStringLiteral("Instrument service due. Contact the service desk"))) << boxes.join('|').toStdString();
    // The reminder is logged once and also shown in a box, where the contact from the settings is
    // added.
    EXPECT_EQ(ErrorLines.count(QStringLiteral("Instrument service due")), 1);
    EXPECT_FALSE(ErrorLines.contains(QStringLiteral("Fluorescence system service due")));
}

} // namespace
