/*
 * Turns axis operations into six-byte frames for baSerialPort::Write and decodes the controller's
 * replies back onto the Stepper objects. A frame holds unit, command and a 32-bit value, low byte
 * first; unit 0 addresses the whole controller. A reply's unit number is mapped to a role name by
 * the fitted options, then to an ID by Definitions, then to an axis in Units, so Options and
 * Definitions must be loaded before replies can reach the right axis. Positions are converted
 * between micrometres and microsteps here.
 */
#include "instrument/bastepper.h"

#include "core/Clock.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/Options.h"
#include "instrument/Stepper.h"

#include <cmath>

baStepper *baStepper::Instance = nullptr;

const QStringList baStepper::AxisNames = {
    QStringLiteral("FloPositioner"), QStringLiteral("FloFocus"), QStringLiteral("AbsPositioner"),
    QStringLiteral("AbsWavelength"), QStringLiteral("RayleighPositioner"), QStringLiteral("SchlierenBar"),
};

baStepper::baStepper(QObject *parent, TRegFrm *settings) : baSerialPort(parent, settings)
{
    Instance = this;
}

baStepper::~baStepper()
{
    // A newer controller may have taken over Instance, and destroying an older one must leave that
    // pointer alone.
    if (Instance == this)
        Instance = nullptr;
}

QByteArray baStepper::BuildFrame(int unit, int command, int32_t data)
{
    // Shifting an unsigned copy keeps the bit pattern of negative values. For example, 1000
    // (0x3E8) goes out as E8 03 00 00 and -1 as four FF bytes.
    const uint32_t d = static_cast<uint32_t>(data);
    QByteArray frame(FrameLength, '\0');
    frame[0] = char(static_cast<uint8_t>(unit));
    frame[1] = char(static_cast<uint8_t>(command));
    for (int i = 0; i < 4; ++i)
        frame[2 + i] = char(static_cast<uint8_t>(d >> (8 * i)));
    return frame;
}

int baStepper::Send(int unit, int command, int32_t data)
{
    // Unit and command are one byte each on the wire: refuse what does not fit.
    if (unit < 0 || unit > 255 || command < 0 || command > 255)
        return -1;
    const QByteArray frame = BuildFrame(unit, command, data);
    return Write(reinterpret_cast<const uint8_t *>(frame.constData()), FrameLength);
}

void baStepper::ResetAll() { Send(0, 0, 0); }
void baStepper::HomeAll() { Send(0, 1, 0); }
void baStepper::RenumberAll() { Send(0, 2, 0); }
void baStepper::SetMode3(int unit) { Send(unit, 40, 3); }
void baStepper::SetMode2(int unit) { Send(unit, 40, 2); }
void baStepper::RequestPosition(int unit) { Send(unit, 60, 0); }

// True means the whole frame was written, not that the axis has arrived. The position and the end
// of the busy state come later, through HandleReply.
bool baStepper::MoveAbsolute(int unit, int32_t position)
{
    return Send(unit, 20, position) == FrameLength;
}

bool baStepper::MoveRelative(int unit, int32_t distance)
{
    return Send(unit, 21, distance) == FrameLength;
}

// A unit or command outside 0 to 255 returns false without a log entry; a short write is logged as
// well.
bool baStepper::SendCommand(int unit, int command, int32_t data)
{
    const int written = Send(unit, command, data);
    if (written < 0)
        return false;
    if (written != FrameLength) {
        AddError(PortName + QStringLiteral(" stepper failure- Unit: ") + QString::number(unit)
                           + QStringLiteral(" Command: ") + QString::number(command));
        return false;
    }
    return true;
}

void baStepper::InitializeUnits()
{
    // The pauses give motors that answer time to reset, renumber and home;
    // with no line open nothing answers, and no one waits for it.
    const bool line = LineOpen();
    const auto pause = [line](uint32_t ms) {
        if (line)
            TClock::Current().Sleep(ms);
    };
    ResetAll();
    pause(1000);
    SetMode3(0);
    RenumberAll();
    pause(1000);
    HomeAll();
    pause(3000);
    SetMode3(0);
    pause(500);
    // The broadcasts above mark the axes busy and changed when a real port is used, so both flags
    // are cleared to start from an idle state.
    for (Stepper *axis : std::as_const(Units)) {
        axis->SetBusy(false);
        axis->SetChanged(false);
    }
}

void baStepper::HandleReply(const uint8_t *reply)
{
    const int unit = reply[0];
    const int command = reply[1];
    const uint32_t raw = uint32_t(reply[2]) | uint32_t(reply[3]) << 8 | uint32_t(reply[4]) << 16 | uint32_t(reply[5]) << 24;
    const int32_t data = static_cast<int32_t>(raw);
    // Unit numbers count from 1, so broadcasts and numbers beyond the list are ignored.
    if (unit < 1 || unit > Units.size())
        return;
    Stepper *axis = RoleForUnit(unit);
    if (!axis)
        return;
    switch (command) {
    case 0:
        axis->SetBusy(false);
        break;
    case 1: case 3: case 4: case 10: case 20: case 21: case 23: case 45: case 60:
        // The position is stored before busy is cleared, so code that waits for an idle axis finds
        // the new value.
        axis->SetPosition(ToMicrometers(data));
        axis->SetBusy(false);
        axis->SetChanged(true);
        break;
    case 2: case 50:
        axis->SetUnitNumber(unit);
        axis->SetBusy(false);
        break;
    case 14: case 52:
        axis->SetReplyValue(data);
        axis->SetBusy(false);
        break;
    // The data is the error number; the axis keeps its busy state and position.
    case 255:
        AddError(QStringLiteral("Stepper #: ") + QString::number(unit) + QStringLiteral(" error #: ")
                           + QString::number(data));
        break;
    default:
        break;
    }
}

double baStepper::ToMicrometers(int32_t count)
{
    int64_t c = count;
    // A raw 16777215 becomes -1, while values already negative as 32-bit numbers pass unchanged.
    if (c > 8388607)
        c -= 16777216; // the controller's data is 24-bit two's complement
    const double um = double(c) * 6.35 * (1.0 / 64);
    // Rounds up to the next hundredth, toward positive infinity: one microstep is 0.0992 and gives
    // 0.10, minus one gives -0.09.
    return std::ceil(um * 100) * 0.01;
}

int32_t baStepper::ToMicrosteps(double micrometres)
{
    // The factor is 1/6.35, the inverse of the scale in ToMicrometers. 10 micrometres is 100.79
    // microsteps and is cut to 100, which reads back as 9.93, so a round trip is not exact.
    const double counts = micrometres * 64 * 0.15748031496062992;
    // NaN and both infinities give 0; finite values out of range stop at the integer limits,
    // because casting them would be undefined.
    if (!std::isfinite(counts))
        return 0;
    if (counts >= 2147483647.0)
        return INT32_MAX;
    if (counts <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(counts); // toward zero
}

// Roles take unit numbers in a fixed order, and absent options move later roles down. With all
// four flags the six units run FloPositioner, FloFocus, AbsPositioner, AbsWavelength,
// RayleighPositioner, SchlierenBar; without F, AbsPositioner becomes unit 1 and SchlierenBar unit
// 4. In each chain the combined tests must precede the single ones they contain.
QString baStepper::RoleNameForUnit(int unit, bool F, bool A, bool I, bool S)
{
    const char *name = nullptr;
    switch (unit) {
    case 1:
        name = F ? "FloPositioner" : A ? "AbsPositioner" : (I && S) ? "RayleighPositioner" : S ? "SchlierenBar" : nullptr;
        break;
    case 2:
        name = F ? "FloFocus" : A ? "AbsWavelength" : (I && S) ? "SchlierenBar" : nullptr;
        break;
    case 3:
        name = (F && A) ? "AbsPositioner" : F ? "RayleighPositioner" : (A && I) ? "RayleighPositioner" : (A && S) ? "SchlierenBar" : nullptr;
        break;
    case 4:
        name = (F && A) ? "AbsWavelength" : F ? "SchlierenBar" : (A && S) ? "SchlierenBar" : nullptr;
        break;
    case 5:
        name = I ? "RayleighPositioner" : "SchlierenBar";
        break;
    case 6:
        name = (F && A && I && S) ? "SchlierenBar" : nullptr;
        break;
    default:
        break;
    }
    return name ? QString::fromLatin1(name) : QString();
}

Stepper *baStepper::RoleForUnit(int unit) const
{
    if (!Options)
        return nullptr;
    const QString name = RoleNameForUnit(unit, Options->HasFluorescence, Options->HasAbsorbance, Options->HasInterference,
                                         Options->HasSchlieren);
    return name.isEmpty() ? nullptr : FindUnitByName(name);
}

int baStepper::SystemNumber(const QString &name)
{
    return Definitions ? Definitions->GetSystemInt(name) : -1;
}

Stepper *baStepper::FindUnit(int id) const
{
    for (Stepper *axis : Units)
        if (axis->GetID() == id)
            return axis;
    // An unknown ID, such as the -1 from SystemNumber, falls back to the last axis. A non-null
    // result therefore does not prove a match; null means the list is empty.
    return Units.isEmpty() ? nullptr : Units.last();
}

Stepper *baStepper::FindUnitByName(const QString &name) const
{
    return FindUnit(SystemNumber(name));
}

Stepper *baStepper::GetUnit(int index) const
{
    // The index is the zero-based place in Units, not the unit number on the wire.
    return index >= 0 && index < Units.size() ? Units[index] : nullptr;
}
