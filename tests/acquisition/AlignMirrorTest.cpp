// The mirror-alignment wizard: its access code, the page checks, the signal
// pages and every way out, which must leave no override, laser or
// photomultiplier on.
#include "support/LiveWidgets.h"
#include "OpticsFixture.h"

#include "acquisition/AlignHelp.h"
#include "acquisition/AlignMirror.h"
#include "acquisition/Flolaser.h"
#include "acquisition/Lightdetector.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/Pmt.h"
#include "core/FlashBox.h"
#include "core/PasswordHash.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "core/Utility.h"
#include "instrument/Adboard.h"
#include "instrument/Signalsimulator.h"
#include "run/MenuWindows.h"
#include "setup/Notes.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QtCharts/QLineSeries>

namespace {
const QString Code = QStringLiteral("Mirror-7");
const QString Contact = QStringLiteral("Service desk 555-0100");

// Stored as it stands (null: removed), as a hand edit would leave it.
void SetSetting(const TSettingRow &row, const QString &value)
{
    TSettingsAccess(nullptr)->Change(row, value.isNull() ? nullptr : &value);
}
} // namespace

class AlignMirrorTest : public BoardOpticsTest
{
protected:
    void SetUp() override
    {
        BoardOpticsTest::SetUp();
        MapDetector();
        SetTesting(true);
        // The wizard is for a rotor at rest: its pages open the chamber.
        Drive->Actual->SetSpeed(QStringLiteral("0"));
        Systems = std::make_unique<TOpticalSystems>();
        OpticalSystems = Systems.get();
        Info = std::make_unique<TFlashBox>();
        // A cheap hash of the code: the stored form is what matters here, not its cost.
        SetSetting(Setting::AlignAccessHash, PasswordHash::Make(Code, 10));
        SetSetting(Setting::ServiceContact, Contact);
        Typed = Code;
        Prompt.OnExec = [this](QDialog *dialog) {
            if (auto *login = qobject_cast<TAlignPswd *>(dialog)) {
                if (Typed.isNull())
                    return int(QDialog::Rejected);
                login->Password->setText(Typed);
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        };
        ASSERT_NE(Motors->FloPositioner(), nullptr);
        ASSERT_NE(Motors->FloFocus(), nullptr);
    }
    void TearDown() override
    {
        Form.reset();
        SetSetting(Setting::AlignAccessHash, QString());
        SetSetting(Setting::ServiceContact, QString());
        Info.reset();
        OpticalSystems = nullptr;
        Systems.reset();
        BoardOpticsTest::TearDown();
    }

    TAlignMirrorFrm &Open()
    {
        Form = std::make_unique<TAlignMirrorFrm>(nullptr, Info.get());
        EXPECT_TRUE(Form->bAccessGranted);
        Form->show();
        return *Form;
    }
    // Forward to page n (1 ... 7) as the Next buttons go.
    void GoTo(int page)
    {
        while (Form->CurrentPage() < page - 1)
            Form->NextPage();
        ASSERT_EQ(Form->CurrentPage(), page - 1);
    }
    QCheckBox *Box(int n) { return Form->CheckBox[n]; }
    TFloLaser &Laser() { return *Systems->FluorescenceLaser(); }
    TPMT &Pmt() { return *Systems->FluorescenceDetector()->PMT; }
    QString Status() const { return Form->StatTxt->text(); }
    // The system box's power line (bit 4 of FirstPortA on the counter/timer board).
    void SetSystemBox(bool on)
    {
        Fake.Library.BitInputs[{Options->CTRBoard, Definitions->GetPortInt("FirstPortA"), 4}] = on ? 1 : 0;
    }
    QList<TFrame> Moves() const
    {
        QList<TFrame> moves;
        for (const TFrame &f : Motors->Frames)
            if (f.Command == 20)
                moves << f;
        return moves;
    }

    TScriptedPromptScope Scripted;
    TScriptedPrompt &Prompt = Scripted.Prompt;
    std::unique_ptr<TOpticalSystems> Systems;
    std::unique_ptr<TFlashBox> Info;
    std::unique_ptr<TAlignMirrorFrm> Form;
    QString Typed;
};

// The code is compared with the stored salted hash, letter case included; a
// refusal names the service contact and the wizard is never shown.
TEST_F(AlignMirrorTest, AccessCodeOpensTheWizardOnlyWhenItMatches)
{
    RegisterAllMenuWindows();
    const TMenuOpen open = FindMenuWindow("Adjustdichroicmirror1");
    ASSERT_TRUE(open);
    const struct {
        const char *Name;
        QString Stored, Typed;
        bool Shown;
    } cases[] = {
        {"exact", Code, Code, true},
        {"other case", Code, "mirror-7", false},
        {"wrong", Code, "Mirror-8", false},
        {"cancelled", Code, QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SetSetting(Setting::AlignAccessHash, c.Stored.isNull() ? QString() : PasswordHash::Make(c.Stored, 10));
        Typed = c.Typed;
        Prompt.Messages.clear();
        Prompt.Executed.clear();
        EXPECT_EQ(open(nullptr), nullptr);
        EXPECT_EQ(Prompt.Executed.contains("AlignMirrorFrm"), c.Shown);
        EXPECT_EQ(Prompt.Executed.value(0), "AlignPswd");
        if (c.Shown) {
            EXPECT_TRUE(Prompt.Messages.isEmpty());
        } else {
            ASSERT_EQ(Prompt.Messages.size(), 1);
            EXPECT_EQ(Prompt.Messages[0].text, "Contact " + Contact);
        }
        EXPECT_FALSE(WidgetAlive(QStringLiteral("AlignMirrorFrm")));
    }
    // With no code set nothing is asked: the box says so first, with the contact.
    SetSetting(Setting::AlignAccessHash, QString());
    Prompt.Messages.clear();
    Prompt.Executed.clear();
    EXPECT_EQ(open(nullptr), nullptr);
    EXPECT_TRUE(Prompt.Executed.isEmpty());
    ASSERT_EQ(Prompt.Messages.size(), 1);
    EXPECT_EQ(Prompt.Messages[0].text, "No mirror alignment access code is set: an administrator sets it in "
                                       "Administration > Options...\nContact " + Contact);
    TAlignPswd login;
    EXPECT_EQ(login.windowTitle(), "Login to align mirror");
    EXPECT_EQ(login.Password->echoMode(), QLineEdit::Password);
}

TEST_F(AlignMirrorTest, RefusalWithoutAServiceContactSaysWhy)
{
    RegisterAllMenuWindows();
    const TMenuOpen open = FindMenuWindow("Adjustdichroicmirror1");
    ASSERT_TRUE(open);
    SetSetting(Setting::ServiceContact, QString());
    const struct {
        QString Stored;
        const char *Text;
    } cases[] = {
        {Code, "The alignment access code was not accepted."},
        {QString(), "No mirror alignment access code is set: an administrator sets it in Administration > Options..."},
    };
    for (const auto &c : cases) {
        SetSetting(Setting::AlignAccessHash, c.Stored.isNull() ? QString() : PasswordHash::Make(c.Stored, 10));
        Typed = "Mirror-8";
        Prompt.Messages.clear();
        Prompt.Executed.clear();
        EXPECT_EQ(open(nullptr), nullptr);
        ASSERT_EQ(Prompt.Messages.size(), 1);
        EXPECT_EQ(Prompt.Messages[0].text, c.Text);
        EXPECT_EQ(Prompt.Executed.contains("AlignPswd"), !c.Stored.isNull());
    }
}

const char *const Turning6000 = "The rotor is turning at 6000 rpm: wait until it stops";

struct PageCase {
    const char *Name;
    int Page;
    bool Testing;
    bool SystemBox;
    const char *Vacuum;
    QList<int> Ticked;
    bool LaserOn;
    QString Status;
    bool Next;
    QList<int> On, Off; // boxes ticked and unticked after the check
    int Rpm = 0;        // the drive's actual speed
};

class AlignMirrorPages : public AlignMirrorTest, public ::testing::WithParamInterface<PageCase>
{
};

// Each check stops at its first failing condition and says what to do; the
// program ticks the boxes the instrument's state decides.
TEST_P(AlignMirrorPages, CheckOfThePageShown)
{
    const PageCase &c = GetParam();
    Open();
    GoTo(c.Page);
    SetTesting(c.Testing);
    SetSystemBox(c.SystemBox);
    Drive->VacuumText = QLatin1String(c.Vacuum);
    for (int box : c.Ticked)
        Box(box)->setChecked(true);
    Laser().bOn = c.LaserOn;
    Laser().bLightStable = false;
    Drive->Actual->SetSpeed(QString::number(c.Rpm));

    Form->Timer1Timer();
    EXPECT_EQ(Status(), c.Status);
    EXPECT_EQ(Form->NextBtn[c.Page - 1]->isEnabled(), c.Next);
    // However long, a prompt wraps: the window keeps its width on the screen.
    EXPECT_LE(Form->minimumSizeHint().width(), 1000);
    // What holds "Next" is said beside it.
    EXPECT_EQ(Form->HoldTxt[c.Page - 1]->text(), c.Next ? QString() : "\"Next\" waits for: " + c.Status);
    // A box ticked without a check says so, beside the strip's system box state.
    EXPECT_EQ(Box(1)->text(), c.Testing ? "System box power is off (not checked in testing mode)"
                                        : "System box power is off");
    for (int box : c.On)
        EXPECT_TRUE(Box(box)->isChecked()) << "CheckBox" << box;
    for (int box : c.Off)
        EXPECT_FALSE(Box(box)->isChecked()) << "CheckBox" << box;
    if (c.Page == 3) {
        EXPECT_EQ(Form->LaserStartBtn->isEnabled(), c.Status == "Click button to start laser");
    }
    // Pumps on: the page says how they go off, for the program cannot switch them off.
    if (c.Page == 1 || c.Page == 6) {
        QLabel *pumps = Form->PumpsTxt[c.Page == 1 ? 0 : 1];
        EXPECT_EQ(pumps->isVisibleTo(Form.get()), c.Status == QLatin1String("Turn off the vacuum pump"));
        EXPECT_TRUE(pumps->text().contains("switch the vacuum off at the centrifuge")) << pumps->text().toStdString();
        EXPECT_EQ(Box(c.Page == 1 ? 2 : 13)->text(), c.Testing ? "Vacuum pumps are off (not checked in testing mode)"
                                                                : "Vacuum pumps are off");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, AlignMirrorPages,
    ::testing::Values(
        PageCase{"BoxOn", 1, false, true, "Pumps off", {3, 4}, false, "Turn off system box", false, {}, {1}},
        PageCase{"PumpsOn", 1, false, false, "40", {3, 4}, false, "Turn off the vacuum pump", false, {1}, {2}},
        PageCase{"PumpsOnAfterARun6", 6, false, false, ">1000", {14, 15}, false, "Turn off the vacuum pump", false,
                 {12}, {13}},
        // Testing mode has no pumps to switch off: a pumped-down simulation does not hold the page.
        PageCase{"PumpsOnTesting", 1, true, false, "40", {3, 4}, false, " ", true, {1, 2}, {}},
        PageCase{"Unavailable", 1, false, false, "Unavailable", {}, false, "Remove alignment screw cover", false,
                 {1, 2}, {}},
        PageCase{"UnitIn", 1, true, false, "Pumps off", {4}, false, "Remove LMX unit from chamber", false, {}, {}},
        PageCase{"Ready1", 1, false, false, "Pumps off", {3, 4}, false, " ", true, {1, 2}, {}},
        PageCase{"Box2", 2, false, true, "Pumps off", {5, 10, 11}, false, "Turn System box and Pumps OFF", false,
                 {}, {5, 10, 11}},
        PageCase{"Lmx2", 2, true, false, "40", {5}, false, "Put LMX in the chamber", false, {}, {}},
        PageCase{"Ready2", 2, true, false, "40", {5, 10, 11}, false, " ", true, {}, {}},
        PageCase{"Closed3", 3, false, false, "Pumps off", {}, false, "Check that chamber is open", false, {}, {}},
        PageCase{"BoxOff3", 3, false, false, "Pumps off", {6}, false, "Turn the System box ON", false, {6}, {7}},
        PageCase{"LaserOff3", 3, true, false, "Pumps off", {}, false, "Click button to start laser", false,
                 {6, 7}, {8}},
        PageCase{"Cover6", 6, true, false, "Pumps off", {14}, false, "Replace alignment screw cover", false,
                 {12, 13}, {}},
        PageCase{"Ready6", 6, true, false, "Pumps off", {14, 15}, false, " ", true, {12, 13}, {}},
        PageCase{"Unit7", 7, true, false, "40", {17}, false, "Replace the LMX in the chamber", false, {}, {16}},
        PageCase{"BoxOff7", 7, false, false, "40", {9, 17}, false, "Turn the system box ON", false, {}, {16}},
        PageCase{"Xli7", 7, true, false, "40", {9}, false, "Turn the XLI on and check the box", false, {16}, {}},
        PageCase{"Ready7", 7, false, true, "40", {9, 17}, false, " ", true, {16}, {}},
        // No page asks for the chamber while the rotor turns, in testing mode too.
        PageCase{"Turning1", 1, true, false, "Pumps off", {3, 4}, false, Turning6000, false, {}, {1, 2}, 6000},
        PageCase{"Turning3", 3, false, true, "Pumps off", {6}, false, Turning6000, false, {}, {7, 8}, 6000},
        PageCase{"Turning6", 6, false, false, "Pumps off", {14, 15}, false, Turning6000, false, {}, {}, 6000},
        PageCase{"Turning7", 7, true, false, "40", {9, 17}, false, Turning6000, false, {}, {16}, 6000}),
    [](const auto &info) { return std::string(info.param.Name); });

// Only "Next" moves, one page forward: the tabs ignore clicks and keys, and
// a page chosen some other way snaps back.
TEST_F(AlignMirrorTest, TabsDoNotChangeThePage)
{
    Open();
    QTabBar *tabs = Form->PageControl1->tabBar();
    EXPECT_EQ(Form->PageControl1->count(), 7);
    EXPECT_EQ(Form->PageControl1->tabText(6), "Step 7");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
    EXPECT_EQ(Form->CurrentPage(), 0);
    Form->PageControl1->setCurrentIndex(2);
    EXPECT_EQ(Form->CurrentPage(), 0);

    Form->NextBtn[0]->setEnabled(true);
    Form->NextBtn[0]->click();
    EXPECT_EQ(Form->CurrentPage(), 1);
    GoTo(7);
    Form->NextPage();
    EXPECT_EQ(Form->CurrentPage(), 6);
}

// "Start Laser" sets the override, so that the status machine switches the
// laser on with the chamber open and the machine stopped; page 3 then waits
// for the light to settle.
TEST_F(AlignMirrorTest, StartLaserAndWarmUp)
{
    SetVacuum(false);
    SetStarted(false);
    Open();
    GoTo(3);
    Form->UpdateTimer();
    EXPECT_EQ(Form->LaserTxt->text(), "Off");
    Form->Timer1Timer();
    ASSERT_EQ(Status(), "Click button to start laser");

    Form->LaserStartBtn->click();
    EXPECT_TRUE(Systems->GetManualOverride());
    Form->UpdateTimer();
    EXPECT_TRUE(Laser().bOn);
    EXPECT_EQ(Form->LaserTxt->text(), "Warm up");
    Form->Timer1Timer();
    EXPECT_EQ(Status(), "Waiting for laser to warm up");
    EXPECT_TRUE(Box(8)->isChecked());
    EXPECT_FALSE(Form->LaserStartBtn->isEnabled());
    EXPECT_FALSE(Form->NextBtn[2]->isEnabled());

    for (int i = 0; i < 61; ++i) {
        Clock.Clock.Advance(1000);
        Form->UpdateTimer();
    }
    EXPECT_EQ(Form->LaserTxt->text(), "Ready");
    Form->Timer1Timer();
    EXPECT_EQ(Status(), "Click 'Next'");
    EXPECT_TRUE(Form->NextBtn[2]->isEnabled());
}

// Outside testing mode: page 4 sets its bars from the axes' limits and moves
// them to 6.5 cm and the stored focus; page 5 takes page 4's settings and its
// own bars act as page 4's; page 6 switches the lights off and parks the
// axes as near 0 as their limits allow.
TEST_F(AlignMirrorTest, SignalPagesMoveTheAxesWithinTheirLimits)
{
    SetTesting(false);
    Open();
    GoTo(4);
    Stepper &radial = *Motors->FloPositioner();
    Stepper &focus = *Motors->FloFocus();
    Motors->Frames.clear();
    Form->Timer1Timer();
    ASSERT_TRUE(Form->bControlsReady);
    const auto &p4 = Form->Signal[0];
    const int at65 = int(std::lround(radial.ToSteps(6.5)));
    EXPECT_EQ(p4.RadialPositionBar->minimum(), std::lround(radial.ToSteps(radial.GetMaximum())));
    EXPECT_EQ(p4.RadialPositionBar->maximum(), std::lround(radial.ToSteps(radial.GetMinimum())));
    EXPECT_EQ(p4.RadialPositionBar->value(), at65);
    EXPECT_EQ(p4.FocusPositionBar->value(), int(focus.GetOffset()));
    EXPECT_EQ(p4.RTxt->text(), "6.5000");
    EXPECT_EQ(p4.FocusTxt->text(), QString::number(int(focus.GetOffset())));
    EXPECT_EQ(Moves(), (QList<TFrame>{{radial.GetUnitNumber(), 20, Stepper::ToMicrosteps(at65)},
                                      {focus.GetUnitNumber(), 20, Stepper::ToMicrosteps(int(focus.GetOffset()))}}));
    // Twenty single reads of the detector input make the strip.
    EXPECT_EQ(p4.Series->count(), 20);
    EXPECT_EQ(p4.Series->at(19), QPointF(19, 2048));

    p4.PMTVoltage->setValue(2048);
    p4.PMTCntl->setChecked(true);
    EXPECT_TRUE(Pmt().bOn);
    const uint16_t at50 = Pmt().Count;
    Form->NextPage();
    const auto &p5 = Form->Signal[1];
    EXPECT_EQ(p5.PMTVoltage->value(), 2048);
    EXPECT_TRUE(p5.PMTCntl->isChecked());
    EXPECT_EQ(p5.PMTxt->text(), "50");
    p5.PMTVoltage->setValue(3071);
    EXPECT_EQ(p5.PMTxt->text(), "75");
    EXPECT_EQ(p4.PMTxt->text(), "50");
    EXPECT_GT(Pmt().Count, at50);

    Motors->Frames.clear();
    p5.RadialPositionBar->setValue(at65 + 1000);
    EXPECT_TRUE(Moves().isEmpty()) << "only the released thumb moves the axis";
    Q_EMIT p5.RadialPositionBar->sliderReleased();
    EXPECT_EQ(p5.RTxt->text(), QString::number(radial.ToUnits(at65 + 1000), 'f', 4));
    EXPECT_EQ(p4.RTxt->text(), p5.RTxt->text());
    Errors.Lines.clear();
    Motors->FailCommand = 20;
    p5.FocusPositionBar->setValue(3000);
    Q_EMIT p5.FocusPositionBar->sliderReleased();
    Motors->FailCommand = -1;
    EXPECT_EQ(Errors.Lines.value(0), "Moving focus stepper to position: " + QString::number(Stepper::ToMicrosteps(3000)));
    EXPECT_EQ(Moves().value(0), (TFrame{radial.GetUnitNumber(), 20, Stepper::ToMicrosteps(at65 + 1000)}));

    // A stored focus outside the limits is refused, not sent.
    Motors->Frames.clear();
    Errors.Lines.clear();
    EXPECT_FALSE(Form->MoveAxis(&focus, focus.GetMaximum() + 1));
    EXPECT_TRUE(Moves().isEmpty());
    EXPECT_EQ(Errors.Lines.size(), 1);

    Form->LaserStartBtnClick();
    Laser().TurnOn();
    Form->NextPage();
    EXPECT_FALSE(Systems->GetManualOverride());
    EXPECT_FALSE(Laser().bOn);
    EXPECT_FALSE(Pmt().bOn);
    // The radial axis's limits are both above 0: it parks at the nearer one.
    const double low = std::round(std::min(radial.ToSteps(radial.GetMinimum()), radial.ToSteps(radial.GetMaximum())));
    ASSERT_GT(low, 0);
    EXPECT_EQ(Moves(), (QList<TFrame>{{radial.GetUnitNumber(), 20, Stepper::ToMicrosteps(low)},
                                      {focus.GetUnitNumber(), 20, 0}}));
}

// In testing mode the wizard sets the voltage and gain of the simulated cell
// it reads; closed, every simulated cell has its own back, so that the next
// run's scans of that cell are not read at the wizard's settings.
TEST_F(AlignMirrorTest, ClosingGivesTheSimulatedCellsTheirSettingsBack)
{
    TSignalSimulator simulator;
    ADBoard->SetSimulator(&simulator);
    const std::vector<int> voltages{3000, 2500, 4095, 0}, gains{4, 2, 1, 0};
    simulator.Voltage = voltages;
    simulator.Gain = gains;
    Open();
    EXPECT_EQ(simulator.Voltage[0], 0);
    GoTo(4);
    Form->Timer1Timer();
    Form->Signal[0].PMTVoltage->setValue(1024);
    Form->Signal[0].PMTCntl->setChecked(true);
    ASSERT_EQ(simulator.Voltage[0], 1024);
    Form->reject();
    EXPECT_EQ(simulator.Voltage, voltages);
    EXPECT_EQ(simulator.Gain, gains);
}

// The last page says what was done, with the gain and the signal found; a
// finished alignment leaves that as a note, a closed one leaves none.
TEST_F(AlignMirrorTest, TheLastPageAndANoteSayWhatWasDone)
{
    TNotes notes;
    TNotes *const saved = Notes;
    Notes = &notes;
    SetTesting(false);
    for (bool finished : {false, true}) {
        SCOPED_TRACE(finished);
        Open();
        GoTo(4);
        Form->Timer1Timer();
        Form->Signal[0].PMTVoltage->setValue(3071);
        Form->NextPage();
        Form->Timer1Timer();
        if (!finished) {
            Form->reject();
            EXPECT_EQ(notes.PendingCount(), 0);
            continue;
        }
        GoTo(7);
        const QString done = QStringLiteral("Done: the mirror was adjusted with the PMT gain at 75 % (count 3071); "
                                            "signal 2048 at the end (strongest 2048), radial position 6.5000 cm, "
                                            "lens position %1 um.")
                                 .arg(int(Motors->FloFocus()->GetOffset()));
        EXPECT_EQ(Form->ResultTxt->text(), done);
        EXPECT_TRUE(Form->ResultTxt->isVisibleTo(Form.get()));
        Form->NextBtn[6]->setEnabled(true);
        Form->NextBtn[6]->click();
        ASSERT_EQ(notes.PendingCount(), 1);
        EXPECT_EQ(notes.PendingText(0), "Dichroic mirror alignment finished. " + done);
        EXPECT_EQ(notes.PendingType(0), TNotes::GeneralNote);
    }
    Notes = saved;
}

// A read the board refuses leaves a gap in the strip and one error-log line
// for the whole opening.
TEST_F(AlignMirrorTest, FailedReadsAreLoggedOnce)
{
    SetTesting(false);
    Open();
    GoTo(4);
    Fake.Library.Failures["AnalogIn"] = TFakeBoardLibrary::Failed;
    Errors.Lines.clear();
    Form->Timer1Timer();
    Form->Timer1Timer();
    EXPECT_EQ(Form->Signal[0].Series->count(), 0);
    EXPECT_EQ(Errors.Lines, QStringList{"Fake board error 99 AlignMirror, cbAIn"});
}

enum class Exit { Cancel, CloseBox, Finish, Destroyed };

class AlignMirrorExit : public AlignMirrorTest, public ::testing::WithParamInterface<Exit>
{
};

// Whichever way the wizard goes, the override goes with it: laser and
// photomultiplier off, the board's block settings back, the information box
// speaking again.
TEST_P(AlignMirrorExit, EveryWayOutClearsTheOverride)
{
    ADBoard->SetRate(200000);
    ADBoard->SetPeriod(0.25);
    ADBoard->SetRange(3);
    ADBoard->SetCurrentCount(4000);
    Open();
    EXPECT_TRUE(Info->NoShow->isChecked());
    EXPECT_TRUE(Form->Timer1->isActive());
    GoTo(GetParam() == Exit::Finish ? 7 : 4);
    Form->LaserStartBtnClick();
    Form->UpdateTimer();
    Form->Signal[0].PMTCntl->setChecked(true);
    ASSERT_TRUE(Systems->GetManualOverride());
    ASSERT_TRUE(Laser().bOn);
    ASSERT_TRUE(Pmt().bOn);
    ADBoard->SetRate(1);
    ADBoard->SetPeriod(1.0);
    ADBoard->SetRange(0);
    ADBoard->SetCurrentCount(1);

    switch (GetParam()) {
    case Exit::Cancel:
        QTest::keyClick(Form.get(), Qt::Key_Escape);
        break;
    case Exit::CloseBox:
        Form->close();
        break;
    case Exit::Finish:
        Form->NextBtn[6]->setEnabled(true);
        Form->NextBtn[6]->click();
        EXPECT_EQ(Form->result(), QDialog::Accepted);
        break;
    case Exit::Destroyed:
        Form.reset();
        break;
    }
    if (Form) {
        EXPECT_FALSE(Form->isVisible());
        EXPECT_FALSE(Form->Timer1->isActive());
        EXPECT_FALSE(Form->Update->isActive());
    }
    EXPECT_FALSE(Systems->GetManualOverride());
    EXPECT_FALSE(Laser().bOn);
    EXPECT_FALSE(Pmt().bOn);
    EXPECT_EQ(ADBoard->GetRate(), 200000);
    EXPECT_EQ(ADBoard->GetPeriod(), 0.25);
    EXPECT_EQ(ADBoard->GetRange(), 3);
    EXPECT_EQ(ADBoard->GetCount(), 4000);
    EXPECT_FALSE(Info->NoShow->isChecked());
    // The status machine keeps the laser off again without vacuum.
    SetVacuum(false);
    Laser().UpdateStatus(Utility::GetSeconds());
    EXPECT_FALSE(Laser().bOn);
}

std::string ExitName(const ::testing::TestParamInfo<Exit> &info)
{
    static const char *const names[] = {"Cancel", "CloseBox", "Finish", "Destroyed"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Ways, AlignMirrorExit,
                         ::testing::Values(Exit::Cancel, Exit::CloseBox, Exit::Finish, Exit::Destroyed), ExitName);

TEST_F(AlignMirrorTest, HelpWindowClosesFromItsMenu)
{
    TAlignHelp help;
    EXPECT_EQ(help.windowTitle(), "LMX RADIAL CALIBRATION AND FOCUSING");
    EXPECT_TRUE(help.RichEdit1->toPlainText().contains("Save Radial Cal"));
    help.show();
    help.Close1->trigger();
    EXPECT_FALSE(help.isVisible());
    EXPECT_EQ(help.result(), QDialog::Accepted);
}
