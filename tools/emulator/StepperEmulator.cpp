/*
 * Decodes six-byte command frames, runs them on one unit or on all of them, and queues six-byte
 * replies. Receive cuts the input into frames and HandleFrame picks the units for Command. Moves
 * are not simulated step by step: StartMove sets a timer for the travel time, and the position
 * changes and the reply goes out when it fires. Replies pass through one queue that Flush empties
 * in order.
 */
#include "StepperEmulator.h"

#include <cmath>

TStepperEmulator::TStepperEmulator(int units, QObject *parent) : QObject(parent)
{
    // There is at least one unit, even when zero or a negative count is asked for.
    Units.resize(size_t(std::max(1, units)));
    for (size_t i = 0; i < Units.size(); ++i) {
        Units[i].Number = int(i) + 1;
        Units[i].Position = 10000 * int(i + 1); // somewhere before homing
        Units[i].Move = std::make_unique<QTimer>();
        Units[i].Move->setSingleShot(true);
    }
}

QByteArray TStepperEmulator::Frame(int unit, int command, int32_t data)
{
    const uint32_t d = static_cast<uint32_t>(data);
    QByteArray f(6, '\0');
    f[0] = char(uint8_t(unit));
    f[1] = char(uint8_t(command));
    // The data goes out low byte first: -2 becomes FE FF FF FF.
    for (int i = 0; i < 4; ++i)
        f[2 + i] = char(uint8_t(d >> (8 * i)));
    return f;
}

void TStepperEmulator::Receive(const QByteArray &bytes)
{
    FIn += bytes;
    // An incomplete frame stays in FIn until the rest arrives: 8 bytes give one frame and leave 2
    // waiting.
    while (FIn.size() >= 6) {
        const QByteArray frame = FIn.left(6);
        FIn.remove(0, 6);
        HandleFrame(frame);
    }
}

void TStepperEmulator::HandleFrame(const QByteArray &frame)
{
    ReceivedFrames.append(frame);
    const int unit = uint8_t(frame[0]);
    const int command = uint8_t(frame[1]);
    uint32_t raw = 0;
    for (int i = 0; i < 4; ++i)
        raw |= uint32_t(uint8_t(frame[2 + i])) << (8 * i);
    const int32_t data = static_cast<int32_t>(raw);
    // Unit 0 addresses the whole chain, so each unit runs the command and replies for itself; a
    // number that no unit has gets no reply.
    if (unit == 0) {
        for (Unit &u : Units)
            Command(u, command, data);
        return;
    }
    for (Unit &u : Units)
        if (u.Number == unit)
            Command(u, command, data);
}

void TStepperEmulator::Command(Unit &unit, int command, int32_t data)
{
    switch (command) {
    case 0: // reset: stop
        // A stopped move is never answered, and Position keeps its value from before the move.
        unit.Move->stop();
        Reply(unit.Number, 0, 0);
        break;
    case 1: // home
        StartMove(unit, 0, 1);
        break;
    case 2: // renumber: units count along the chain
        Reply(unit.Number, 2, unit.Number);
        break;
    case 14: // read back the speed
        Reply(unit.Number, 14, int32_t(CountsPerSecond));
        break;
    case 20:
    case 21: {
        // The sum is made in 64 bits, so a large relative move cannot overflow before the limit
        // check: from 10000, a step of 2000000 gives 2010000 and is refused.
        const int64_t target = command == 20 ? int64_t(data) : int64_t(unit.Position) + data;
        if (Fault.Error || target < unit.Minimum || target > unit.Maximum) {
            // The fault works once: any refused move clears it, including one that was out of
            // range anyway.
            Fault.Error = false;
            Reply(unit.Number, 255, 5);
            break;
        }
        StartMove(unit, int32_t(target), uint8_t(command));
        break;
    }
    case 40:
        unit.Mode = data;
        break;
    case 60:
        Reply(unit.Number, 60, unit.Position);
        break;
    default:
        Reply(unit.Number, 255, 1);
        break;
    }
}

void TStepperEmulator::StartMove(Unit &unit, int32_t target, uint8_t command)
{
    unit.Target = target;
    unit.MoveCommand = command;
    // At 50000 counts per second, homing from 20000 takes 0.4 s, so the timer runs for 400 ms.
    const double seconds = std::fabs(double(target) - unit.Position) / CountsPerSecond;
    // Drops the handler of the previous move; otherwise each timeout would send one more reply
    // than the last. Starting the timer again also replaces a move still under way.
    unit.Move->disconnect();
    const int number = unit.Number;
    connect(unit.Move.get(), &QTimer::timeout, this, [this, number] {
        for (Unit &u : Units)
            if (u.Number == number) {
                u.Position = u.Target;
                Reply(u.Number, u.MoveCommand, u.Position); // relative moves report the absolute position
            }
    });
    unit.Move->start(int(seconds * 1000));
}

void TStepperEmulator::Reply(int unit, int command, int32_t data)
{
    // Replies are dropped here, not kept for later, while moves still run and change the position.
    if (Fault.Silent)
        return;
    FQueue.append(Frame(unit, command, data));
    Flush();
}

void TStepperEmulator::Flush()
{
    // Replies go out one after another; a split or stray reply holds the queue
    // while it waits, so replies never interleave.
    if (FSending || FQueue.isEmpty())
        return;
    const QByteArray reply = FQueue.takeFirst();
    // Stray is tested before Split, so with both on the reply follows the stray byte in one piece.
    if (Fault.Stray) {
        FSending = true;
        Q_EMIT Output(QByteArray(1, char(0x7F)));
        QTimer::singleShot(StrayGapMs, this, [this, reply] {
            Q_EMIT Output(reply);
            FSending = false;
            Flush();
        });
        return;
    }
    if (Fault.Split) {
        FSending = true;
        Q_EMIT Output(reply.left(4));
        QTimer::singleShot(SplitMs, this, [this, reply] {
            Q_EMIT Output(reply.mid(4));
            FSending = false;
            Flush();
        });
        return;
    }
    Q_EMIT Output(reply);
    Flush();
}
