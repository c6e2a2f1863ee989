/*
 * Emulates a rotor drive that talks in checksummed text frames and moves its speed, temperature
 * and omega squared t on a timer. Receive gathers bytes into frames, HandleFrame checks each and
 * changes the set values or the running state, and answers leave through Reply, which adds the
 * chosen faults, then Emit and Flush to the Output signal. Tick moves the actual values towards
 * those set, and a status request reads whatever it has reached. The ticks and the delayed output
 * are Qt timers, so an event loop must run.
 */
#include "DriveEmulator.h"

#include <cmath>

namespace {
constexpr char STX = 0x02;
constexpr char ETX = 0x03;

// Clamps as well as pads, because the fields are read by position and a longer number would shift
// those after it: at width 3, 1234 gives 999, -5 gives 000 and 7 gives 007.
QByteArray Digits(long long value, int width)
{
    long long max = 1;
    for (int i = 0; i < width; ++i)
        max *= 10;
    if (value < 0)
        value = 0;
    if (value >= max)
        value = max - 1;
    return QByteArray::number(value).rightJustified(width, '0');
}

int ToInt(const QByteArray &text, bool *ok)
{
    return text.toInt(ok, 10);
}
}

TDriveEmulator::TDriveEmulator(QObject *parent) : QObject(parent)
{
    // One clock reading seeds all three, so the first tick has no false gap; FCreated is the zero
    // of ReceivedTimes.
    FLastTick = std::chrono::steady_clock::now();
    FRunStart = FLastTick;
    FCreated = FLastTick;
    FTicker.setInterval(50);
    connect(&FTicker, &QTimer::timeout, this, &TDriveEmulator::Tick);
    FTicker.start();
}

// The checksum is the sum of STX and the body modulo 100, as two digits, without ETX. For RX it is
// 2 + 82 + 88 = 172, sent as 72.
QByteArray TDriveEmulator::Frame(const QByteArray &body)
{
    unsigned sum = static_cast<unsigned char>(STX);
    for (char c : body)
        sum += static_cast<unsigned char>(c);
    QByteArray f(1, STX);
    f += body;
    f += char('0' + (sum % 100) / 10);
    f += char('0' + sum % 10);
    f += ETX;
    return f;
}

// Three digits of mantissa, then two of exponent: 1.234e10 gives 12310. The negated test sends NaN
// the same way as values below 1.
QByteArray TDriveEmulator::EncodeOmega2T(double w2t)
{
    if (!(w2t >= 1.0))
        return "XXXXX";
    int exponent = int(std::floor(std::log10(w2t)));
    long long mantissa = std::llround(w2t / std::pow(10.0, exponent) * 100);
    // Rounding can reach a fourth digit: 9.996e9 gives 1000, which becomes 100 with exponent 10,
    // so 10010.
    if (mantissa >= 1000) {
        mantissa /= 10;
        ++exponent;
    }
    if (exponent > 99)
        return "99999";
    return Digits(mantissa, 3) + Digits(exponent, 2);
}

double TDriveEmulator::ElapsedSeconds(std::chrono::steady_clock::time_point since) const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

char TDriveEmulator::StatusLetter() const
{
    if (Running) {
        if (std::fabs(Rpm - SetRpm) < 1)
            return 'S';
        return Rpm < SetRpm ? 'A' : 'D';
    }
    return Rpm > 0 ? 'D' : 'R';
}

QByteArray TDriveEmulator::StatusBody() const
{
    int minutes = 0;
    // The clock runs on while the rotor coasts down after a stop, and reads zero once it is at
    // rest.
    if (Running || Rpm > 0)
        minutes = int(ElapsedSeconds(FRunStart) / 60);
    QByteArray body = "SX";
    body += StatusLetter();
    body += Digits(std::llround(Rpm / 100), 3);
    // Hours and minutes share one number: 125 minutes is sent as 00205.
    body += Digits((minutes / 60) * 100 + minutes % 60, 5);
    body += Digits(Temperature, 3);
    body += EncodeOmega2T(Omega2T);
    body += AccelerationCode;
    body += DecelerationCode;
    return body;
}

QByteArray TDriveEmulator::EchoBody() const
{
    QByteArray body = "SS";
    body += Digits(SetRpm / 10, 4);
    body += Digits(SetRunMinutes / 60, 2) + Digits(SetRunMinutes % 60, 2);
    body += Digits(SetTemperature / 10, 2);
    body += Digits(SetTemperature % 10, 1);
    body += SetOmega2T;
    body += AccelerationCode;
    body += DecelerationCode;
    return body;
}

// The partial frame is kept between calls, so a frame may arrive in pieces. A new STX drops an
// unfinished one, and bytes outside a frame are ignored.
void TDriveEmulator::Receive(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (c == STX) {
            FFrame = QByteArray(1, c);
            FOpen = true;
        } else if (FOpen) {
            FFrame += c;
            if (c == ETX) {
                FOpen = false;
                HandleFrame(FFrame);
            } else if (FFrame.size() > 300) {
                FOpen = false;
            }
        }
    }
}

void TDriveEmulator::HandleFrame(const QByteArray &frame)
{
    // Four bytes are the least a frame can have: STX, two checksum digits and ETX. Building the
    // frame again from its body checks both digits at once.
    if (frame.size() < 4 || Frame(frame.mid(1, frame.size() - 4)) != frame) {
        ++ChecksumErrors;
        Reply("E32");
        return;
    }
    const QByteArray body = frame.mid(1, frame.size() - 4);
    ReceivedBodies.append(body);
    ReceivedTimes.append(ElapsedSeconds(FCreated));
    Q_EMIT FrameReceived(body);
    if (body == "RX") {
        Reply(StatusBody());
    } else if (body == "RS") {
        Reply(EchoBody());
    } else if (body == "RI") {
        Reply("I0");
    } else if (body == "CLA") {
        // A repeated start during a run must not restart its clock.
        if (!Running)
            FRunStart = std::chrono::steady_clock::now();
        Running = true;
    } else if (body == "CX") {
        Running = false;
    } else if (body.startsWith("SC")) {
        Calibration = body.mid(2);
    } else if (body.startsWith("SS") && body.size() == 23) {
        // ok2 starts true because a run time of HHHHH is not parsed; it leaves 0 minutes, which
        // Tick takes as no time limit.
        bool ok1 = false, ok2 = true, ok3 = false;
        const int hundreds = ToInt(body.mid(2, 3), &ok1);
        const QByteArray run = body.mid(5, 5);
        int runValue = 0;
        if (run != "HHHHH")
            runValue = ToInt(run, &ok2);
        const int tenths = ToInt(body.mid(10, 3), &ok3);
        if (!ok1 || !ok2 || !ok3) {
            Reply("E30");
            return;
        }
        // Nothing is stored until all three numbers have parsed, so a refused command leaves the
        // former settings whole. A run time of 00130 becomes 90 minutes.
        LastSettings = body;
        SetRpm = hundreds * 100;
        SetRunMinutes = (runValue / 100) * 60 + runValue % 100;
        SetTemperature = tenths;
        SetOmega2T = body.mid(13, 5);
        AccelerationCode = body[18];
        DecelerationCode = body[19];
    } else if (body.startsWith("CC")) {
        // accepted, nothing to do
    } else {
        Reply("E30"); // an illegal command
    }
}

// Goes past Reply, so of the faults only Split touches it; it is sent even when Silent is set.
void TDriveEmulator::SendUnsolicited(const QByteArray &body)
{
    Emit(Frame(body));
}

// The faults add up in a fixed order, with the good frame last, so a reader that skips the noise
// still finds the answer.
void TDriveEmulator::Reply(const QByteArray &body)
{
    if (Fault.Silent)
        return;
    QByteArray out;
    if (Fault.Stray)
        out += QByteArray("\r\n#", 3) + char(ETX) + "junk";
    if (Fault.ShortFrame)
        out += QByteArray(1, STX) + "S" + char(ETX);
    if (Fault.BadChecksum) {
        QByteArray bad = Frame(body);
        // Changes the last checksum digit by one, with 9 going to 0, so it stays a digit but no
        // longer matches.
        bad[bad.size() - 2] = char('0' + (bad[bad.size() - 2] - '0' + 1) % 10);
        out += bad;
    }
    out += Frame(body);
    if (Fault.Join) {
        // The first reply of a batch starts the timer and later ones only add to it. The batch
        // goes straight to Output, so Split does not apply.
        const bool first = FJoined.isEmpty();
        FJoined += out;
        if (first)
            QTimer::singleShot(JoinMs, this, [this] {
                const QByteArray all = FJoined;
                FJoined.clear();
                Q_EMIT Output(all);
            });
        return;
    }
    Emit(out);
}

void TDriveEmulator::Emit(const QByteArray &bytes)
{
    FQueue.append(bytes);
    Flush();
}

void TDriveEmulator::Flush()
{
    // A split reply holds the queue while it waits, so replies never interleave.
    while (!FSending && !FQueue.isEmpty()) {
        const QByteArray bytes = FQueue.takeFirst();
        if (Fault.Split && bytes.size() > 1) {
            const qsizetype half = bytes.size() / 2;
            Q_EMIT Output(bytes.left(half));
            const QByteArray rest = bytes.mid(half);
            // Replies queued during the wait stay in FQueue until the second half is out and the
            // timer calls Flush again.
            FSending = true;
            QTimer::singleShot(SplitMs, this, [this, rest] {
                Q_EMIT Output(rest);
                FSending = false;
                Flush();
            });
            return;
        }
        Q_EMIT Output(bytes);
    }
}

void TDriveEmulator::Tick()
{
    // The measured time is used, not the nominal 50 ms, so a late tick still ramps and integrates
    // by the right amount.
    const double dt = ElapsedSeconds(FLastTick);
    FLastTick = std::chrono::steady_clock::now();
    const double target = Running ? SetRpm : 0;
    const double step = RampRpmPerSecond * dt;
    if (Rpm < target)
        Rpm = std::min(target, Rpm + step);
    else if (Rpm > target)
        Rpm = std::max(target, Rpm - step);
    // Turns rpm into radians per second: 30000 rpm is about 3142, which adds some 4.9e5 in 50 ms.
    const double omega = Rpm * M_PI / 30;
    Omega2T += omega * omega * dt;
    if (Rpm <= 0 && !Running)
        Omega2T = 0;
    // The time counts from the start command, acceleration included; the slowing down begins at
    // the next tick.
    if (Running && SetRunMinutes > 0 && ElapsedSeconds(FRunStart) >= SetRunMinutes * 60.0)
        Running = false;
    if (++FTemperatureTicks >= 4) { // a tenth of a degree every 200 ms
        FTemperatureTicks = 0;
        if (Temperature < SetTemperature)
            ++Temperature;
        else if (Temperature > SetTemperature)
            --Temperature;
    }
}
