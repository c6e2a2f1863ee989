/*
 * Checks how the program opens its two serial links, the centrifuge drive's and the stepping
 * motors', and the settings window that appears when a link fails to open. The tests reach both
 * links through the shared pointers Machine and SteppingMotors, which the fixture points at fresh
 * objects for each test. A virtual clock records the pauses, and a scripted prompt stands in for
 * the user by recording each window or message and answering it. Window tests build TCommSet on
 * the same ports object and call its timer and change handlers directly, so no event loop has to
 * run.
 */
#include "InstrumentFixture.h"
#include "core/Clock.h"
#include "core/Prompt.h"
#include "instrument/COMPorts.h"
#include "instrument/CommSet.h"
#include "instrument/Machine.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

namespace {
class COMPortsTest : public InstrumentTest
{
protected:
    // The shared pointers are set before the ports object is made, and the log is cleared last so
    // that a test sees only the lines it causes itself.
    void SetUp() override
    {
        InstrumentTest::SetUp();
        Drive = std::make_unique<TMachine>();
        Machine = Drive.get();
        Motors = std::make_unique<TSteppingMotors>();
        SteppingMotors = Motors.get();
        Ports = std::make_unique<TCOMPorts>();
        Errors.Lines.clear();
    }
    // Takes things down in reverse: the ports object goes while both links still exist, and each
    // shared pointer is nulled before its object is freed, so it never dangles.
    void TearDown() override
    {
        Ports.reset();
        SteppingMotors = nullptr;
        Motors.reset();
        Machine = nullptr;
        Drive.reset();
        InstrumentTest::TearDown();
    }
    // An empty memo gives a list of one empty string, not an empty list.
    QStringList Lines(QPlainTextEdit *memo) { return memo->toPlainText().split('\n'); }

    // Clock and prompt are members, so they are in place before SetUp and outlast TearDown.
    TVirtualClockScope Clock;
    TScriptedPromptScope Prompt;
    std::unique_ptr<TMachine> Drive;
    std::unique_ptr<TSteppingMotors> Motors;
    std::unique_ptr<TCOMPorts> Ports;
};

TEST_F(COMPortsTest, OpenAllReadsTheNamesAndOpensBothLinks)
{
    EXPECT_TRUE(Ports->OpenAll());
    EXPECT_EQ(Machine->PortName, "/dev/ttyS0");
    EXPECT_EQ(SteppingMotors->PortName, "/dev/ttyS1");
    EXPECT_TRUE(Machine->IsOpen);
    EXPECT_TRUE(SteppingMotors->IsOpen);
    EXPECT_TRUE(SteppingMotors->Initialized());
    // Testing mode: no line, so none of the motors' pauses.
    EXPECT_TRUE(Clock.Clock.Sleeps.isEmpty());
    EXPECT_TRUE(Prompt.Prompt.Executed.isEmpty());
}

TEST_F(COMPortsTest, ChangedNamesAreStored)
{
    Ports->ReadPorts();
    Ports->ChangeCentrifugePort("/dev/ttyUSB0");
    Ports->ChangeStepperPort("/dev/ttyUSB1");
    // With the names in memory cleared, the second ReadPorts can only get them back from storage.
    Machine->PortName.clear();
    SteppingMotors->PortName.clear();
    Ports->ReadPorts();
    EXPECT_EQ(Ports->GetCentrifugePortName(), "/dev/ttyUSB0");
    EXPECT_EQ(Ports->GetStepperPortName(), "/dev/ttyUSB1");
}

TEST_F(COMPortsTest, LinksThatDoNotOpenShowTheWindow)
{
    // Outside testing mode an open needs a real device, which these two paths do not name.
    Options->Testing = false;
    Machine->PortName = "/dev/NoSuchDrive";
    SteppingMotors->PortName = "/dev/NoSuchStepper";
    Prompt.Prompt.OnExec = [](QDialog *d) {
        static_cast<TCommSet *>(d)->OKbtn->click();
        return int(QDialog::Accepted);
    };
    EXPECT_FALSE(Ports->OpenCentrifuge());
    EXPECT_FALSE(Ports->InitializeSteppers());
    EXPECT_EQ(Prompt.Prompt.Executed, (QStringList{"CommSet", "CommSet"}));
    // Each failed call shows the window once and logs once, so two calls give two equal lines.
    EXPECT_EQ(Errors.Lines.count("Stepper COM port not open and the XL COM port not open"), 2);
}

TEST_F(COMPortsTest, PortListsAndStatus)
{
    Ports->ReadPorts();
    TCommSet w(Ports.get());
    EXPECT_EQ(w.XLPortBox->itemText(w.XLPortBox->count() - 2), "SIM1");
    EXPECT_EQ(w.XLPortBox->itemText(w.XLPortBox->count() - 1), "SIM2");
    EXPECT_GE(w.StepPortBox->findText("SIM2"), 0);
    EXPECT_EQ(w.XLPortBox->currentText(), "/dev/ttyS0");
    EXPECT_EQ(w.StepPortBox->currentText(), "/dev/ttyS1");
    w.UpdatePortStatus();
    EXPECT_EQ(w.StatusBar1->currentMessage(), "The Stepper port is Closed  and the XL port is Closed");
    Machine->Open();
    w.UpdatePortStatus();
    EXPECT_EQ(w.StatusBar1->currentMessage(), "The Stepper port is Closed  and the XL port is Open ");
    // A button names what a click will do, so an open link reads Close.
    EXPECT_EQ(w.Xopclbtn->text(), "Close");
    EXPECT_EQ(w.Sopclbtn->text(), "Open");
}

TEST_F(COMPortsTest, EqualNamesWarnAndTheOpenButtonsDoNothing)
{
    Machine->PortName = "COM1";
    SteppingMotors->PortName = "COM1";
    TCommSet w(Ports.get());
    w.UpdatePortStatus();
    EXPECT_EQ(w.StatusBar1->currentMessage(), "*** WARNING: Both COMPorts set to COM1 ***");
    w.Sopclbtn->click();
    w.Xopclbtn->click();
    EXPECT_FALSE(Machine->IsOpen);
    EXPECT_FALSE(SteppingMotors->IsOpen);
    EXPECT_TRUE(Clock.Clock.Sleeps.isEmpty());
}

TEST_F(COMPortsTest, DriveConsole)
{
    TCommSet w(Ports.get());
    w.XLcb->setCurrentText("Reset");
    // The -1 is a marker: it survives Reset, so that command writes nothing to the link, while
    // Status below replaces it with 6.
    Machine->LastWriteCount = -1;
    w.XLSendCommand->click();
    EXPECT_EQ(w.XLastCmdTxt->text(), "Last Command sent: Reset");
    EXPECT_EQ(Machine->LastWriteCount, -1);

    w.XLcb->setCurrentText("Status");
    w.XLSendCommand->click();
    EXPECT_EQ(w.XLastCmdTxt->text(), "Last Command sent: Status as RX");
    EXPECT_EQ(Machine->LastWriteCount, 6);
    // Sets the speed as if the drive had reported it; the tick then prints it.
    Machine->Actual->SetSpeed("30000");
    w.Timer1Timer();
    const QStringList lines = Lines(w.Memo1);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], "Current XL Status");
    EXPECT_EQ(lines[3], "Rotor speed: 30000");
    EXPECT_EQ(lines[10], "anDeceleration: 0");

    w.XLcb->setCurrentText("Get current settings");
    w.XLSendCommand->click();
    w.Timer1Timer();
    EXPECT_EQ(Lines(w.Memo1)[0], "Desired XL Settings");
    w.ClearMemo->click();
    EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
}

TEST_F(COMPortsTest, StepperConsole)
{
    TCommSet w(Ports.get());
    w.Ucb->setCurrentText("2");
    w.Ccb->setCurrentText("60");
    w.De->setText("00000");
    w.SendStepperCommand->click();
    EXPECT_EQ(w.SLastCmdTxt->text(), "Last command sent: Unit: 2 Command: 60 Data: 00000");

    w.De->setText("12x");
    // Cleared first, so that an empty label afterwards proves the bad data was not sent.
    w.SLastCmdTxt->clear();
    w.SendStepperCommand->click();
    EXPECT_TRUE(w.SLastCmdTxt->text().isEmpty());
    ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
    EXPECT_EQ(Prompt.Prompt.Messages[0].text, "'12x' is not a valid integer value");

    Stepper *focus = SteppingMotors->FloFocus();
    focus->SetUnitNumber(2);
    focus->SetPosition(25.4);
    focus->SetChanged(true);
    w.Timer1Timer();
    EXPECT_EQ(w.Memo2->toPlainText(), "Unit 2: Position = 25.4");
    // Printing a changed position also takes its mark down.
    EXPECT_FALSE(focus->IsChanged());
}

TEST_F(COMPortsTest, ChangingOnePortLeavesTheOtherClosed)
{
    Ports->ReadPorts();
    Machine->Open();
    SteppingMotors->Open();
    TCommSet w(Ports.get());
    w.StepPortBox->setCurrentText("/dev/ttyUSB3");
    w.StepPortBoxChange();
    EXPECT_TRUE(SteppingMotors->IsOpen);
    EXPECT_FALSE(Machine->IsOpen);
    EXPECT_EQ(SteppingMotors->PortName, "/dev/ttyUSB3");
}

TEST_F(COMPortsTest, OKWithBothLinksClosedIsLoggedAndFalse)
{
    Machine->PortName = "/dev/ttyS0";
    SteppingMotors->PortName = "/dev/ttyS1";
    Prompt.Prompt.OnExec = [](QDialog *d) {
        static_cast<TCommSet *>(d)->OKbtn->click();
        return int(QDialog::Accepted);
    };
    // The prompt answers Accepted, yet the result is false: it follows the state of the links, not
    // the way the window was closed.
    EXPECT_FALSE(Ports->ShowCommSettings());
    EXPECT_EQ(Errors.Lines, QStringList{"Stepper COM port not open and the XL COM port not open"});
    Machine->Open();
    Errors.Lines.clear();
    EXPECT_FALSE(Ports->ShowCommSettings());
    EXPECT_EQ(Errors.Lines, QStringList{"Stepper COM port not open"});
    SteppingMotors->Open();
    EXPECT_TRUE(Ports->ShowCommSettings());
}
}
