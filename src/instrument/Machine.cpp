/*
 * Turns requested speed and temperature into drive commands, follows the vacuum, and reports the
 * machine's state as text. Requests wait in RequestedSpeed and RequestedTemperature until
 * SendSettings compares them with Desired, the record of what was last set; readings come from
 * Actual. UpdateVacuum maintains the flags in VacuumSystem that CheckSpeed and StateText rely on.
 * In testing mode the signal simulator, if there is one, is given the target speed and is allowed
 * to ramp only while the vacuum is good.
 */
#include "instrument/Machine.h"

#include "core/Clock.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/Notices.h"
#include "core/Options.h"
#include "core/RunEvents.h"
#include "core/SystemNumbers.h"
#include "core/Utility.h"
#include "instrument/Adboard.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"

#include <QLocale>
#include <cmath>

TMachine *Machine = nullptr;

namespace {
// Speeds compare as the drive value record keeps them: to the nearest 100 rpm.
QString RoundedSpeed(const QString &rpm)
{
    // A scratch record applies the same rounding as Desired, so a request of 2960 matches a stored
    // 3000 and is not sent again.
    XLData d;
    d.SetSpeed(rpm);
    return d.GetSpeed();
}
}

TMachine::TMachine(QObject *parent)
    : baXLComm(parent), TemperatureSystem(new TTemperatureSystem(this, this)), VacuumSystem(new TVacuumSystem(this))
{
    // Marks both records as received, so CommunicationsOK can be true in testing mode without any
    // reply.
    if (TestingMode()) {
        Desired->SetDesiredReceived(true);
        Actual->SetActualReceived(true);
        Actual->SetTemperatureTenths(-1);
    }
}

TMachine::~TMachine()
{
    // Clears the global only if it points to this object, so destroying another instance leaves it
    // usable.
    if (Machine == this)
        Machine = nullptr;
}

double TMachine::Now()
{
    return Utility::GetSeconds();
}

void TMachine::RunLog(int code)
{
    if (RunLogAdd)
        RunLogAdd(code);
}

void TMachine::Notify(const QString &notice)
{
    NotifyClients(notice);
}

double TMachine::TextToDouble(const QString &text)
{
    bool ok = false;
    const QString t = text.trimmed();
    // The C locale goes first, so 4.5 reads the same under any user setting. The user's locale and
    // then a comma as decimal point are fallbacks; text that fails all three gives 0.
    double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        v = QLocale().toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(QString(t).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

bool TMachine::OpenPort()
{
    if (IsOpen)
        Close();
    if (Open()) {
        SendCommand(QStringLiteral("Z"));
        SendCommand(QStringLiteral("RS"));
    }
    return IsOpen;
}

void TMachine::SetSpeed(int rpm)
{
    RequestedSpeed = QString::number(rpm);
    SendSettings();
    if (TestingMode()) {
        if (TSignalSimulator *simulator = ProgramSignalSimulator())
            simulator->TargetRpm = rpm;
        UpdateVacuum();
    }
    if (rpm >= 1 && !bRotorSpinning) {
        // Repeated requests at rest log RotorStarted only once while this flag is set, but each
        // one renews SpeedRequestTime.
        if (!SpeedRequestedFromRest) {
            RunLog(RunEvent::RotorStarted);
            SpeedRequestedFromRest = true;
        }
        SpeedRequestTime = Now();
    }
    // Logged when the stop is requested, while the rotor is still marked as spinning.
    if (rpm == 0 && bRotorSpinning)
        RunLog(RunEvent::RotorStopped);
}

void TMachine::SendSettings()
{
    // An empty request (nothing asked for yet) leaves the setting as it is,
    // rather than sending the record's default speed or 0 degrees.
    if (!RequestedSpeed.isEmpty() && RoundedSpeed(RequestedSpeed) != Desired->GetSpeed()) {
        Desired->SetSpeed(RequestedSpeed);
        Desired->SendPending = true;
        if (TSignalSimulator *simulator = ProgramSignalSimulator(); TestingMode() && simulator) {
            simulator->TargetRpm = XLData::TextToInt(RequestedSpeed);
            simulator->RampEnabled = VacuumSystem->bVacuumOK;
            simulator->LastRampTime = Now();
        }
    }
    // Desired holds tenths, so a stored 200 is divided by 10 before it is compared with the whole
    // degrees of the request.
    if (!RequestedTemperature.isEmpty() && GetRequestedTemperatureInt() != Desired->GetTemperatureValue() / 10) {
        Desired->SetTemperatureText(RequestedTemperature);
        Desired->SendPending = true;
    }
    // A new XLData starts with SendPending set, so SS goes out even if neither request changed
    // until the flag is first cleared. It is cleared before the notice, so a listener that calls
    // back in does not send the same settings again.
    if (Desired->SendPending) {
        SendCommand(QStringLiteral("SS"));
        Desired->SendPending = false;
        TClock::Current().Sleep(100);
        Notify(QStringLiteral("<Machine,Settings Sent>"));
    }
}

bool TMachine::Start()
{
    // Comes before the started check, so calling Start on a started machine still sends changed
    // settings, but returns false and sends no second CL.
    SendSettings();
    TClock::Current().Sleep(100);
    if (bMachineStarted)
        return false;
    SendCommand(QStringLiteral("CL"));
    bStopping = false;
    bMachineStarted = true;
    StartTime = Now();
    Notify(QStringLiteral("<Machine,Start Machine>"));
    return true;
}

bool TMachine::Stop()
{
    SendCommand(QStringLiteral("CX"));
    TClock::Current().Sleep(100);
    // Only the request is set to 0 here; Desired takes it over at the next SendSettings.
    RequestedSpeed = QStringLiteral("0");
    bStopping = true;
    bMachineStarted = false;
    Notify(QStringLiteral("<Machine,Stop Machine>"));
    return true;
}

void TMachine::CheckSpeed()
{
    if (!bMachineStarted || !VacuumSystem->bVacuumOK || bRotorSpinning)
        return;
    // Without a rotor timing object the speed counts as not reached. SendSettings still decides
    // whether anything has to be sent.
    if (!TheRotorTiming || !TheRotorTiming->NearRpm(XLData::TextToInt(RequestedSpeed), 100)) {
        bStopping = false;
        SendSettings();
    }
}

void TMachine::StartPumpDown()
{
    if (VacuumSystem->bPumpDown)
        return;
    // Must come first: it leaves RequestedSpeed at 0 for the simulator target below, and a
    // RotorStopped entry lands in the log before PumpDownStarted.
    SetSpeed(0);
    RunLog(RunEvent::PumpDownStarted);
    VacuumSystem->PumpDownStart = Now();
    VacuumSystem->bPumpDown = true;
    TemperatureSystem->bTemperatureOK = false;
    if (TSignalSimulator *simulator = ProgramSignalSimulator(); TestingMode() && simulator) {
        simulator->TargetRpm = XLData::TextToInt(RequestedSpeed);
        simulator->RampEnabled = VacuumSystem->bVacuumOK;
        simulator->LastRampTime = Now() - 3;
    }
}

// The bands below are separate tests, not alternatives, so one reading can pass through several
// and a later one can override an earlier one. A reading of 1500 runs both the 1000 and the 200
// block; a negative one means no reading and is taken as power off.
void TMachine::UpdateVacuum()
{
    TVacuumSystem &vs = *VacuumSystem;
    // The simulated input is the number of seconds since the pump-down began. It stops advancing
    // once it has reached 80 and the pump-down is over, and does not start while PumpDownStart is
    // 0.
    if (TestingMode() && !(!vs.bPumpDown && vs.SimulatedInput >= 80) && vs.PumpDownStart != 0)
        vs.SimulatedInput = Now() - vs.PumpDownStart;
    const int v = vs.GetVacuum();
    VacuumText = QString::number(v);
    if (v < 0) {
        bPowerOn = false;
        vs.bVacuumOK = false;
        VacuumText = QStringLiteral("Unavailable");
        if (PMTOff)
            PMTOff();
    } else {
        bPowerOn = true;
    }
    if (v > 1000) {
        VacuumText = (vs.bPumpDown || bRotorSpinning) ? QStringLiteral(">1000") : QStringLiteral("Pumps off");
        if (bMachineStarted)
            VacuumText = QStringLiteral(">1000");
        // The log flags are cleared only above 1000, so a reading that wavers around 500 or 50 is
        // logged once per pump-down.
        vs.bLogVac500 = false;
        vs.bLogVac50 = false;
        vs.bVacuumOK = false;
        vs.bBelow175 = false;
    }
    if (v > 200) {
        if (PMTOff)
            PMTOff();
        if (LaserOffFor)
            LaserOffFor(TSystem::Fluorescence);
        vs.bVacuumOK = false;
        vs.bBelow175 = false;
    }
    if (v >= 0 && v < 500) {
        if (!vs.bLogVac500) {
            vs.bLogVac500 = true;
            RunLog(RunEvent::VacuumBelow500Microns);
        }
        // Must stay before the test for 50, which sets the flag again: 120 ends with the vacuum
        // not OK, 30 ends with it OK.
        vs.bVacuumOK = false;
    }
    // Set below 175 but cleared only above 200, so the flag keeps its value in between: 190 after
    // 150 still leaves it true.
    if (v >= 0 && v < 175)
        vs.bBelow175 = true;
    if (v >= 0 && v < 50) {
        if (!vs.bLogVac50) {
            vs.bLogVac50 = true;
            RunLog(RunEvent::VacuumBelow50Microns);
        }
        // Ends the pump-down, which lets StartPumpDown run again.
        vs.bPumpDown = false;
        vs.bVacuumOK = true;
    }
    if (TSignalSimulator *simulator = ProgramSignalSimulator(); TestingMode() && simulator)
        simulator->RampEnabled = vs.bVacuumOK;
}

void TMachine::UpdateTemperature()
{
    if (!TemperatureSystem->UpdateTemperature(RequestedTemperature))
        AddError(QStringLiteral("TMachine::UpdateTemperature failed"));
}

void TMachine::CheckSystemBox()
{
    if (TestingMode()) {
        bSystemBoxOn = true;
        return;
    }
    const int port = Definitions ? Definitions->GetPortInt(QStringLiteral("FirstPortA")) : -1;
    // Without an ADBoard the box counts as off, and the options are not touched.
    bSystemBoxOn = ADBoard && ADBoard->GetBit(Options->CTRBoard, port, 4) != 0;
}

int TMachine::GetActualSpeed() const
{
    return Actual->GetSpeedValue();
}

double TMachine::GetRequestedTemperature() const
{
    return TextToDouble(RequestedTemperature);
}

int TMachine::GetRequestedTemperatureInt() const
{
    const double t = GetRequestedTemperature();
    // Drops the fraction, so 20.9 gives 20; the limit keeps the cast within int.
    return std::fabs(t) < 1e9 ? static_cast<int>(t) : 0;
}

double TMachine::GetActualTemperature() const
{
    return TextToDouble(Actual->FormatTemperature());
}

QString TMachine::GetActualTemperatureText() const
{
    XLData d;
    d.SetTemperature(GetActualTemperature());
    return d.FormatTemperature();
}

bool TMachine::CommunicationsOK() const
{
    return Actual->GetActualReceived() && Desired->GetDesiredReceived();
}

bool TMachine::LinkSilent() const
{
    if (TestingMode())
        return false;
    return SilentMs() >= SilenceLimitMs;
}

bool TMachine::CheckLink()
{
    const bool silent = LinkSilent();
    // The flag makes one error per silence and one message on recovery, however often this is
    // called.
    if (silent && !FSilenceLogged) {
        FSilenceLogged = true;
        AddError(QStringLiteral("No reply from the centrifuge drive for %1 s: check its cable and power")
                     .arg(SilenceLimitMs / 1000));
    } else if (!silent && FSilenceLogged) {
        FSilenceLogged = false;
        AddError(QStringLiteral("The centrifuge drive replies again"));
    }
    return silent;
}

QString TMachine::StateText() const
{
    // Testing mode derives the state from requested and actual speed, and the order of the tests
    // matters. With good vacuum, 3000 requested and 1000 actual is Accelerating; after Stop the
    // request is 0, so 1000 actual falls through to Decelerating.
    if (TestingMode()) {
        const int requested = XLData::TextToInt(RequestedSpeed);
        const int actual = GetActualSpeed();
        if (TheRotorTiming && TheRotorTiming->NearRpm(requested, 100) && VacuumSystem->bVacuumOK && !bStopping)
            return QStringLiteral("Running");
        if (!VacuumSystem->bVacuumOK || VacuumSystem->bPumpDown)
            return QStringLiteral("Power on");
        if (requested - actual > 100 && !bStopping)
            return QStringLiteral("Accelerating");
        if (TSignalSimulator *simulator = ProgramSignalSimulator(); actual == 0 && simulator && simulator->TargetRpm == 0)
            return QStringLiteral("Power on");
        if (requested - actual >= 100 && !(bStopping && actual != 0))
            return QStringLiteral("Power on");
        return QStringLiteral("Decelerating");
    }
    // UpdateVacuum sets this flag from the vacuum reading, so a missing reading hides the drive's
    // own status code.
    if (!bPowerOn)
        return QStringLiteral("No power");
    switch (Actual->GetStatusCode()) {
    case 1: return QStringLiteral("Power on");
    case 2: return QStringLiteral("Running");
    case 3: return QStringLiteral("Accelerating");
    case 4: return QStringLiteral("Decelerating");
    default: return QStringLiteral("Unknown");
    }
}

QString TMachine::StatusLine()
{
    // Shows the vacuum as a plain number, so a negative reading appears as it is where VacuumText
    // says Unavailable.
    return QStringLiteral("Machine: ") + StateText() + QStringLiteral(" Rpm: ") + QString::number(GetActualSpeed())
         + QStringLiteral(" Temp: ") + GetActualTemperatureText() + QStringLiteral(" Vacuum: ")
         + QString::number(VacuumSystem->GetVacuum());
}
