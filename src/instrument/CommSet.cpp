/*
 * Builds and runs the dialog in which a user picks the two serial ports, opens or closes them and
 * sends single commands to the steppers and the centrifuge. Port changes go through FPorts, which
 * also stores the names, while commands go straight to SteppingMotors and Machine. Answers are not
 * awaited: a one-second timer, running while the dialog is shown, reads the devices' state and
 * refreshes the status bar, the button captions and the two memos. LastXLCommand links the two
 * halves, as it selects the centrifuge data the timer shows. OKbtnClick leaves the outcome in
 * OKFlag for the caller.
 */
#include "instrument/CommSet.h"

#include "core/ErrorLog.h"
#include "core/Prompt.h"
#include "instrument/COMPorts.h"
#include "instrument/Machine.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Gives a widget its object name and hands back the same pointer with its own type, so that
// creating, naming and assigning fit in one statement.
template <typename T> T *Named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// A whole number from a box, or the conversion message and false.
bool WholeNumber(const QString &text, int &value)
{
    bool ok = false;
    // On failure toInt sets value to 0, so callers must test the result and not the number. Blanks
    // around the number are accepted and the base is 10: " 010 " gives 10, while "1.5" or an empty
    // box fails.
    value = text.trimmed().toInt(&ok);
    if (!ok)
        TPrompt::Error(QLatin1Char('\'') + text + QStringLiteral("' is not a valid integer value"));
    return ok;
}
}

// Creates the widgets, fills and selects the ports, and connects the signals last. The timer is
// only prepared here; showEvent starts it.
TCommSet::TCommSet(TCOMPorts *ports, QWidget *parent) : QDialog(parent), FPorts(ports)
{
    setObjectName(QStringLiteral("CommSet"));
    setWindowTitle(QStringLiteral("Communication settings"));

    auto *stepper = new QGroupBox(QStringLiteral("Stepping motors"), this);
    auto *sg = new QGridLayout(stepper);
    StepPortBox = Named(new QComboBox(stepper), "StepPortBox");
    StepPortBox->setEditable(true); // a device path can be typed
    Ucb = Named(new QComboBox(stepper), "Ucb");
    Ucb->setEditable(true);
    for (int i = 0; i <= 3; ++i)
        Ucb->addItem(QString::number(i));
    Ucb->setCurrentText(QStringLiteral("1"));
    Ccb = Named(new QComboBox(stepper), "Ccb");
    Ccb->setEditable(true);
    for (int i = 0; i <= 14; ++i)
        Ccb->addItem(QString::number(i));
    Ccb->setCurrentText(QStringLiteral("10"));
    // The leading zeros are only for show: "00000" is read as the number 0.
    De = Named(new QLineEdit(QStringLiteral("00000"), stepper), "De");
    SendStepperCommand = Named(new QPushButton(QStringLiteral("Send Command"), stepper), "SendStepperCommand");
    Memo2 = Named(new QPlainTextEdit(stepper), "Memo2");
    Memo2->setReadOnly(true);
    SLastCmdTxt = Named(new QLabel(QStringLiteral("Last command sent: "), stepper), "SLastCmdTxt");
    Sopclbtn = Named(new QPushButton(QStringLiteral("Open"), stepper), "Sopclbtn");
    SpeedButton1 = Named(new QPushButton(QStringLiteral("Clear"), stepper), "SpeedButton1");
    // Labels made without a parent get the group box as parent when its layout takes them, so they
    // are deleted with it.
    sg->addWidget(new QLabel(QStringLiteral("Stepping motor port:")), 0, 0);
    sg->addWidget(StepPortBox, 0, 1);
    sg->addWidget(Sopclbtn, 0, 2);
    sg->addWidget(new QLabel(QStringLiteral("Unit:")), 1, 0);
    sg->addWidget(Ucb, 1, 1);
    sg->addWidget(new QLabel(QStringLiteral("Command:")), 2, 0);
    sg->addWidget(Ccb, 2, 1);
    sg->addWidget(new QLabel(QStringLiteral("Data:")), 3, 0);
    sg->addWidget(De, 3, 1);
    sg->addWidget(SendStepperCommand, 3, 2);
    sg->addWidget(new QLabel(QStringLiteral("Received data")), 4, 0);
    sg->addWidget(SpeedButton1, 4, 2);
    sg->addWidget(Memo2, 5, 0, 1, 3);
    sg->addWidget(SLastCmdTxt, 6, 0, 1, 3);

    auto *drive = new QGroupBox(QStringLiteral("Centrifuge"), this);
    auto *dg = new QGridLayout(drive);
    XLPortBox = Named(new QComboBox(drive), "XLPortBox");
    XLPortBox->setEditable(true);
    XLcb = Named(new QComboBox(drive), "XLcb");
    XLcb->setEditable(true);
    // XLSendCommandClick compares the chosen text with these exact strings, so a changed wording
    // must be changed there too.
    XLcb->addItems({QStringLiteral("Status"), QStringLiteral("Send calibration parameters"), QStringLiteral("Start"),
                    QStringLiteral("Stop"), QStringLiteral("Get current settings")});
    XLcb->setCurrentText(QStringLiteral("Status"));
    XLSendCommand = Named(new QPushButton(QStringLiteral("Send Command"), drive), "XLSendCommand");
    Memo1 = Named(new QPlainTextEdit(drive), "Memo1");
    Memo1->setReadOnly(true);
    XLastCmdTxt = Named(new QLabel(QStringLiteral("Last command sent: "), drive), "XLastCmdTxt");
    Xopclbtn = Named(new QPushButton(QStringLiteral("Open"), drive), "Xopclbtn");
    ClearMemo = Named(new QPushButton(QStringLiteral("Clear"), drive), "ClearMemo");
    dg->addWidget(new QLabel(QStringLiteral("XLA status port:")), 0, 0);
    dg->addWidget(XLPortBox, 0, 1);
    dg->addWidget(Xopclbtn, 0, 2);
    dg->addWidget(new QLabel(QStringLiteral("Command:")), 1, 0);
    dg->addWidget(XLcb, 1, 1);
    dg->addWidget(XLSendCommand, 1, 2);
    dg->addWidget(new QLabel(QStringLiteral("Received data")), 2, 0);
    dg->addWidget(ClearMemo, 2, 2);
    dg->addWidget(Memo1, 3, 0, 1, 3);
    dg->addWidget(XLastCmdTxt, 4, 0, 1, 3);

    OKbtn = Named(new QPushButton(QStringLiteral("OK"), this), "OKbtn");
    StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout();
    row->addWidget(stepper);
    row->addWidget(drive);
    layout->addLayout(row);
    layout->addWidget(OKbtn, 0, Qt::AlignRight);
    layout->addWidget(StatusBar1);

    Timer1 = Named(new QTimer(this), "Timer1");
    Timer1->setInterval(1000);

    FillPortList(XLPortBox);
    FillPortList(StepPortBox);
    // The order is that of text, not of numbers: a name ending in 10 comes before the same name
    // ending in 2.
    StepPortBox->model()->sort(0);
    SelectPort(XLPortBox, FPorts ? FPorts->GetCentrifugePortName() : QString());
    SelectPort(StepPortBox, FPorts ? FPorts->GetStepperPortName() : QString());

    // textActivated is sent for a user's choice only, so the SelectPort calls and other changes
    // made by code do not close and reopen ports.
    connect(StepPortBox, &QComboBox::textActivated, this, &TCommSet::StepPortBoxChange);
    connect(XLPortBox, &QComboBox::textActivated, this, &TCommSet::XLPortBoxChange);
    connect(SendStepperCommand, &QPushButton::clicked, this, &TCommSet::SendStepperCommandClick);
    connect(XLSendCommand, &QPushButton::clicked, this, &TCommSet::XLSendCommandClick);
    connect(Sopclbtn, &QPushButton::clicked, this, &TCommSet::SopclbtnClick);
    connect(Xopclbtn, &QPushButton::clicked, this, &TCommSet::XopclbtnClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &TCommSet::SpeedButton1Click);
    connect(ClearMemo, &QPushButton::clicked, this, &TCommSet::ClearMemoClick);
    connect(OKbtn, &QPushButton::clicked, this, &TCommSet::OKbtnClick);
    connect(Timer1, &QTimer::timeout, this, &TCommSet::Timer1Timer);
}

void TCommSet::FillPortList(QComboBox *box)
{
    box->clear();
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        box->addItem(info.systemLocation());
    // These two names are added whatever the system reports, so the list has entries even on a
    // computer with no serial port.
    box->addItem(QStringLiteral("SIM1"));
    box->addItem(QStringLiteral("SIM2"));
}

void TCommSet::SelectPort(QComboBox *box, const QString &name)
{
    // The match is exact and respects case; findText gives -1 when no item fits. The name is then
    // put into the edit field, which works only because the port boxes are editable. This keeps a
    // stored port visible when its device is unplugged.
    const int i = box->findText(name);
    if (i >= 0)
        box->setCurrentIndex(i);
    else
        box->setCurrentText(name);
}

bool TCommSet::SameNames() const
{
    // True implies that FPorts is set, which UpdatePortStatus relies on when it builds the
    // warning. Two empty names also count as the same.
    return FPorts && FPorts->GetStepperPortName() == FPorts->GetCentrifugePortName();
}

void TCommSet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Timer1->start();
}

void TCommSet::hideEvent(QHideEvent *event)
{
    Timer1->stop();
    QDialog::hideEvent(event);
}

void TCommSet::UpdatePortStatus()
{
    const bool stepperOpen = SteppingMotors && SteppingMotors->IsOpen;
    const bool driveOpen = Machine && Machine->IsOpen;
    QString text = QStringLiteral("The Stepper port is ") + (stepperOpen ? QStringLiteral("Open ") : QStringLiteral("Closed "))
                 + QStringLiteral(" and the XL port is ") + (driveOpen ? QStringLiteral("Open ") : QStringLiteral("Closed"));
    // The captions are more than labels: SopclbtnClick and XopclbtnClick read them to decide
    // between opening and closing. They have to be exactly "Open" or "Close" and be refreshed
    // after each change of a port.
    Sopclbtn->setText(stepperOpen ? QStringLiteral("Close") : QStringLiteral("Open"));
    Xopclbtn->setText(driveOpen ? QStringLiteral("Close") : QStringLiteral("Open"));
    if (SameNames())
        text = QStringLiteral("*** WARNING: Both COMPorts set to ") + FPorts->GetCentrifugePortName() + QStringLiteral(" ***");
    StatusBar1->showMessage(text);
}

void TCommSet::ShowXLData()
{
    if (!Machine)
        return;
    const XLData *d = nullptr;
    QString heading;
    // Only the two reading commands have data to show: RS the desired settings, RX the actual
    // state. After any other command, or before the first one, the memo is left as it is.
    if (LastXLCommand == QLatin1String("RS")) {
        d = Machine->Desired;
        heading = QStringLiteral("Desired XL Settings");
    } else if (LastXLCommand == QLatin1String("RX")) {
        d = Machine->Actual;
        heading = QStringLiteral("Current XL Status");
    } else {
        return;
    }
    Memo1->clear();
    const QStringList lines = {
        heading,
        QStringLiteral("Status: ") + QString::number(d->GetStatus()),
        QStringLiteral("Vacuum: ") + d->GetVacuum(),
        QStringLiteral("Rotor speed: ") + d->GetSpeed(),
        QStringLiteral("Time: ") + d->GetRunTime(),
        QStringLiteral("Temperature: ") + d->FormatTemperature(),
        QStringLiteral("w2t: ") + d->GetOmega2T(),
        QStringLiteral("Acceleration: ") + d->GetAcceleration(),
        QStringLiteral("Deceleration: ") + d->GetDeceleration(),
        QStringLiteral("anAcceleration: ") + d->GetAnAcceleration(),
        QStringLiteral("anDeceleration: ") + d->GetAnDeceleration(),
    };
    for (const QString &line : lines)
        Memo1->appendPlainText(line);
}

void TCommSet::Timer1Timer()
{
    // Stopped for the length of the update and started again at its end, so the second is counted
    // from the end of one update to the start of the next, and updates cannot overlap.
    Timer1->stop();
    UpdatePortStatus();
    ShowXLData();
    // An axis that is still busy keeps its changed mark and is reported on a later tick, once it
    // has come to rest. Clearing the mark after the line is written gives one line for a move, not
    // one every second.
    if (SteppingMotors)
        for (Stepper *axis : std::as_const(SteppingMotors->Units))
            if (axis->IsChanged() && !axis->IsBusy()) {
                // With 15 digits a position of 1234567 is written in full; the default of 6 would
                // give 1.23457e+06.
                Memo2->appendPlainText(QStringLiteral("Unit ") + QString::number(axis->GetUnitNumber())
                                       + QStringLiteral(": Position = ") + QString::number(axis->GetPosition(), 'g', 15));
                axis->SetChanged(false);
            }
    Timer1->start();
}

void TCommSet::SendStepperCommandClick()
{
    int unit = 0, command = 0, data = 0;
    // The checks stop at the first box that fails, so one click gives at most one message and
    // nothing is sent.
    if (!WholeNumber(Ucb->currentText(), unit) || !WholeNumber(Ccb->currentText(), command) || !WholeNumber(De->text(), data))
        return;
    if (SteppingMotors)
        SteppingMotors->SendCommand(unit, command, data);
    SLastCmdTxt->setText(QStringLiteral("Last command sent: ") + QStringLiteral("Unit: ") + Ucb->currentText()
                         + QStringLiteral(" Command: ") + Ccb->currentText() + QStringLiteral(" Data: ") + De->text());
}

void TCommSet::XLSendCommandClick()
{
    const QString text = XLcb->currentText();
    // Written before the text is looked up: a typed text that matches no command stays on the
    // label without the " as " part, and LastXLCommand keeps its earlier value.
    XLastCmdTxt->setText(QStringLiteral("Last Command sent: ") + text);
    QString command;
    if (text == QLatin1String("Status"))
        command = QStringLiteral("RX");
    else if (text == QLatin1String("Send calibration parameters"))
        command = QStringLiteral("Z");
    else if (text == QLatin1String("Start"))
        command = QStringLiteral("CL");
    else if (text == QLatin1String("Stop"))
        command = QStringLiteral("CX");
    else if (text == QLatin1String("Get current settings"))
        command = QStringLiteral("RS");
    else
        return;
    if (Machine)
        Machine->SendCommand(command);
    XLastCmdTxt->setText(XLastCmdTxt->text() + QStringLiteral(" as ") + command);
    // From the next tick on, ShowXLData goes by this code.
    LastXLCommand = command;
}

void TCommSet::StepPortBoxChange()
{
    if (!FPorts)
        return;
    // Both links are closed, since the newly chosen port may be the one the centrifuge holds. Only
    // the stepper link is opened again below; the centrifuge's stays closed until it is opened by
    // its own button or box.
    FPorts->CloseAll();
    UpdatePortStatus();
    // Sets and stores the name, and must come before Open, which would otherwise still find the
    // old one.
    FPorts->ChangeStepperPort(StepPortBox->currentText());
    if (SteppingMotors)
        SteppingMotors->Open();
    UpdatePortStatus();
}

void TCommSet::XLPortBoxChange()
{
    if (!FPorts)
        return;
    // As for the stepper box, both links are closed and only the one whose port was chosen is
    // opened again.
    FPorts->CloseAll();
    UpdatePortStatus();
    FPorts->ChangeCentrifugePort(XLPortBox->currentText());
    if (Machine)
        Machine->Open();
    UpdatePortStatus();
}

void TCommSet::SopclbtnClick()
{
    if (Sopclbtn->text() == QLatin1String("Open")) {
        // One port cannot serve both devices, so with equal names nothing is opened and
        // UpdatePortStatus shows the warning instead.
        if (!SameNames() && FPorts)
            FPorts->InitializeSteppers();
    } else if (FPorts) {
        FPorts->CloseStepperPort();
    }
    UpdatePortStatus();
}

void TCommSet::XopclbtnClick()
{
    if (Xopclbtn->text() == QLatin1String("Open")) {
        if (!SameNames() && FPorts)
            FPorts->OpenCentrifuge();
    } else if (FPorts) {
        FPorts->CloseCentrifugePort();
    }
    UpdatePortStatus();
}

void TCommSet::SpeedButton1Click()
{
    Memo2->clear();
}

void TCommSet::ClearMemoClick()
{
    // While the last command is RS or RX the next tick fills the memo again.
    Memo1->clear();
}

void TCommSet::OKbtnClick()
{
    if (!SameNames()) {
        QString text;
        // The text grows with each closed port; with both closed it reads "Stepper COM port not
        // open and the XL COM port not open".
        if (!(SteppingMotors && SteppingMotors->IsOpen)) {
            text = QStringLiteral("Stepper COM port not open");
            OKFlag = false;
        }
        if (!(Machine && Machine->IsOpen)) {
            if (!text.isEmpty())
                text += QStringLiteral(" and the ");
            text += QStringLiteral("XL COM port not open");
            OKFlag = false;
        }
        if (!OKFlag)
            AddError(text);
    }
    // The dialog closes with the accepted result even when a port is closed, so the caller has to
    // go by OKFlag and not by the dialog's result.
    accept();
}
