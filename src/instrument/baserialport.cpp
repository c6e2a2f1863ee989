/*
 * Carries frames to and from the stepper controller over a serial line. Write records a frame,
 * sends it between two configurable waits and marks the addressed axes busy. In the other
 * direction ReadyRead cuts incoming bytes into replies through the framer, queues them and hands
 * them to baStepper::HandleReply, which updates the axes. Units should be filled before Open,
 * because the framer takes its axis count there. In testing mode the port stays closed and Write
 * stops after recording the frame.
 */
#include "instrument/baserialport.h"

#include "core/Clock.h"
#include "core/ErrorLog.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "instrument/Stepper.h"
#include "instrument/bastepper.h"
#include "instrument/TThreadBalance.h"

#include <algorithm>
#include <QCheckBox>
#include <QLineEdit>

namespace {
// Whole milliseconds of a stored delay.
uint32_t Milliseconds(double value)
{
    // The negated test also catches NaN, which fails every ordered comparison, so it becomes 0
    // like a negative delay.
    if (!(value > 0))
        return 0;
    // Capping first keeps the cast defined, since converting a double beyond the target range is
    // undefined. Fractions are cut, so 2.9 gives 2.
    return value >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(value);
}
}

baSerialPort::baSerialPort(QObject *parent, TRegFrm *settings) : QObject(parent), FSettings(settings)
{
    // GapTimeout decides when a partial reply is stale, as it can look at the port before dropping
    // bytes.
    FFramer.DropOnGap = false;
    FGapTimer.setSingleShot(true);
    FGapTimer.setInterval(int(TStepperFramer::GapMs));
    connect(&FGapTimer, &QTimer::timeout, this, &baSerialPort::GapTimeout);
    const TSettingsAccess reg(FSettings);
    PreWriteTime = Milliseconds(reg->ReadNumber(Setting::PreWriteTime));
    PreWriteSleep = reg->ReadFlag(Setting::PreWriteSleep);
    PostWriteTime = Milliseconds(reg->ReadNumber(Setting::PostWriteTime));
    PostWriteSleep = reg->ReadFlag(Setting::PostWriteSleep);
}

baSerialPort::~baSerialPort()
{
    qDeleteAll(Units);
    Units.clear();
}

bool baSerialPort::Open()
{
    if (TestingMode()) {
        IsOpen = true;
        return true;
    }
    // Closes the port before logging, so a line that opened but refused its settings is not left
    // held.
    auto fail = [this](const char *what) {
        FPort.close();
        IsOpen = false;
        AddError(PortName + QLatin1String(what));
        return false;
    };
    FPort.setPortName(PortName);
    if (!FPort.open(QIODevice::ReadWrite)) {
        IsOpen = false;
        AddError(PortName + QStringLiteral(" Stepper: open failure: Invalid handle value."));
        return false;
    }
    if (!FPort.setBaudRate(QSerialPort::Baud9600) || !FPort.setDataBits(QSerialPort::Data8)
        || !FPort.setParity(QSerialPort::NoParity) || !FPort.setStopBits(QSerialPort::OneStop))
        return fail(" Stepper: open failure: unable to build DCB.");
    if (!FPort.setFlowControl(QSerialPort::NoFlowControl))
        return fail(" Stepper: open failure: unable to SetCommState with DCB.");
    FPort.clear(QSerialPort::AllDirections);
    FPort.clearError();
    // Dropping an earlier connection first keeps a second Open from connecting readyRead twice,
    // which would run ReadyRead twice per signal. It also discards bytes and replies left over
    // from before.
    StopReader();
    FFramer.UnitCount = int(Units.size());
    connect(&FPort, &QSerialPort::readyRead, this, &baSerialPort::ReadyRead);
    IsOpen = true;
    return true;
}

bool baSerialPort::Close()
{
    if (TestingMode()) {
        IsOpen = false;
        return true;
    }
    StopReader();
    if (FPort.isOpen()) {
        // The clear below throws away unsent output, so the last frame gets time to leave; six
        // bytes at 9600 baud 8N1 take about 6 ms.
        TClock::Current().Sleep(250);
        FPort.clear(QSerialPort::AllDirections);
        FPort.close();
    }
    IsOpen = false;
    return true;
}

void baSerialPort::StopReader()
{
    disconnect(&FPort, &QSerialPort::readyRead, this, &baSerialPort::ReadyRead);
    FGapTimer.stop();
    FFramer.Reset();
    FPending.clear();
}

void baSerialPort::ReadyRead()
{
    const QByteArray bytes = FPort.readAll();
    FBytesRead += bytes.size();
    FPending.append(FFramer.Feed(bytes));
    if (FFramer.Pending() > 0) {
        // Restarted by each read that leaves a partial reply, so the gap counts from the latest
        // bytes.
        FGapTimer.start();
    } else {
        FGapTimer.stop();
    }
    // A write made while decoding may read more bytes; keep arrival order.
    if (FDelivering)
        return;
    FDelivering = true;
    // Replies queued by a nested call are picked up here, since the loop tests the queue again
    // after each delivery.
    while (!FPending.isEmpty())
        DeliverReply(FPending.takeFirst());
    FDelivering = false;
}

void baSerialPort::GapTimeout()
{
    // Compared again after the read below: if the count moved, the line was not idle and a partial
    // reply stays. With 4 of 6 bytes held and 2 waiting in the port, the frame completes instead
    // of being dropped.
    const qint64 seen = FBytesRead;
    if (FPort.isOpen() && FPort.bytesAvailable() == 0)
        FPort.waitForReadyRead(0); // whatever the line delivered meanwhile
    if (FPort.bytesAvailable() > 0)
        ReadyRead();
    if (FBytesRead == seen && FFramer.Pending() > 0)
        FFramer.Reset();
}

void baSerialPort::DeliverReply(const TStepperReply &reply)
{
    if (auto *controller = qobject_cast<baStepper *>(this))
        controller->HandleReply(reply.data());
}

void baSerialPort::Wait(uint32_t ms, bool sleep)
{
    // The delays are meant to be 0 to 10 ms; a larger stored value (nothing
    // checks the pre-write entry) would stall the program at every frame.
    ms = std::min(ms, MaxWriteDelay);
    if (ms == 0)
        return;
    if (sleep)
        TClock::Current().Sleep(ms);
    else
        TClock::Current().BusyWait(ms);
}

int baSerialPort::Write(const uint8_t *bytes, int count)
{
    if (bytes && count > 0) {
        LastFrame = QByteArray(reinterpret_cast<const char *>(bytes), count);
        LastWriteTick = TClock::Current().TickCount();
        if (WriteObserver)
            WriteObserver(LastFrame);
    }
    // Returns before the axes are marked busy, as no port is open to bring the reply that clears
    // the flag.
    if (TestingMode())
        return count;
    if (!bytes || count <= 0)
        return 0;
    Wait(PreWriteTime, PreWriteSleep);
    int written = 0;
    if (FPort.isOpen()) {
        const qint64 queued = FPort.write(reinterpret_cast<const char *>(bytes), count);
        if (queued > 0) {
            FPort.flush();
            if (FPort.bytesToWrite() > 0)
                FPort.waitForBytesWritten(1000);
            // Counts what left the buffer: 6 queued with 2 remaining gives 4, which
            // baStepper::SendCommand reports as a failure.
            written = int(qMax<qint64>(0, queued - FPort.bytesToWrite()));
        }
    }
    const int unit = bytes[0];
    if (unit == 0) {
        for (Stepper *axis : std::as_const(Units)) {
            axis->SetBusy(true);
            axis->SetChanged(true);
        }
    } else if (auto *controller = qobject_cast<baStepper *>(this)) {
        if (Stepper *axis = controller->RoleForUnit(unit))
            axis->SetBusy(true);
    }
    Wait(PostWriteTime, PostWriteSleep);
    return written;
}

bool baSerialPort::EditTiming(QWidget *parent)
{
    auto *window = new TTThreadBalance(parent);
    window->PreEd->setText(QString::number(PreWriteTime));
    window->PostEd->setText(QString::number(PostWriteTime));
    window->PreCB->setChecked(PreWriteSleep);
    window->PostCB->setChecked(PostWriteSleep);
    const bool ok = TPrompt::Current().Exec(window) == QDialog::Accepted;
    if (ok) {
        // Wait applies the 10 ms cap at use, so the fields and the settings may hold more.
        PreWriteTime = Milliseconds(TTThreadBalance::Milliseconds(window->PreEd));
        PostWriteTime = Milliseconds(TTThreadBalance::Milliseconds(window->PostEd));
        PreWriteSleep = window->PreCB->isChecked();
        PostWriteSleep = window->PostCB->isChecked();
        const TSettingsAccess reg(FSettings);
        reg->WriteNumber(Setting::PreWriteTime, PreWriteTime);
        reg->WriteFlag(Setting::PreWriteSleep, PreWriteSleep);
        reg->WriteNumber(Setting::PostWriteTime, PostWriteTime);
        reg->WriteFlag(Setting::PostWriteSleep, PostWriteSleep);
    }
    delete window;
    return ok;
}
