/*
 * Talks to the drive over a serial port in frames made of a start byte, a body, two checksum
 * digits and an end byte. Outgoing commands pass from SendCommand through BuildFrame, which picks
 * an encoder by the first letter, to WriteRaw. Incoming bytes are cut into frames, queued and
 * decoded one by one; status replies fill Actual, settings echoes fill Desired, and reported
 * faults go to the error log. Since settings are encoded from Desired, it must hold the wanted
 * values before "SS" is sent.
 */
#include "instrument/baXLComm.h"

#include "core/Clock.h"
#include "core/ErrorLog.h"
#include "core/MachineFolder.h"
#include "core/Options.h"

#include <QFile>
#include <QRegularExpression>

namespace {
// Indexed by the drive's error number, so the order must not change. Entry 0 is empty because
// numbers start at 1, and entry 30 has a place for the frame that ReportError fills in.
const char *const ErrorTexts[] = {
    nullptr,
    "Wavelength out of range.",
    "UART error.",
    "Initializing calibration parameters.",
    "Radius out of range.",
    "Wavelength eccentricity fit is zero.",
    "RTE not running.",
    "Incident ranging failure.",
    "Baseline ranging failure.",
    "Radial rate failure.",
    "Wavelength rate failure.",
    "Half-wavelength data not found.",
    "Massaged data not found.",
    "Delay calibration failure.",
    "Wavelength calibration failure.",
    "Radial calibration failure.",
    "Baseline calibration failure.",
    "A/D calibration failure.",
    "Excessive A/D noise.",
    "Radial servo timeout.",
    "Wavelength servo timeout.",
    "Single pt. wavelength calibration failure.",
    "Radial A/D ranging failure.",
    "Wavelength A/D ranging failure.",
    "RAM checksum failure.",
    "Servo not stable.",
    "Stray light failure.",
    "Raw data buffer full.",
    "Output buffer full.",
    "Peak not found.",
    "Illegal PC->DAB command (%s).",
    "Input failure.",
    "Checksum error.",
    "Noisy data.",
    "No output type failure.",
    "Wavelength down slope not found.",
    "Invalid reference data.",
    "Coprocessor not ready.",
    "Coprocessor OD out of range.",
    "Calibration RAM checksum failure.",
    "Calibration RAM check failure.",
    "Out of RAM space.",
    "Output buffer out of range.",
    "RAM buffer too large.",
    "STX not found.",
    "ETX not found.",
    "Could not generate checksum.",
    "No displayable data available.",
    "Period counter failure.",
    "Incident count too low.",
    "Incident count too high.",
    "Excessive stray light.",
    "Saturated baseline data.",
    "Intensity too high.",
    "Intensity too low.",
};
constexpr int ErrorTextCount = int(sizeof(ErrorTexts) / sizeof(ErrorTexts[0]));

const QString LengthError = QStringLiteral("Machine: Error Decoding Input Message: Invalid input message length.");

// An integer written as exactly `width` digits, kept inside the field.
QByteArray Digits(qint64 value, int width)
{
    // Fields are found by position, so a value must neither widen nor narrow its own: with width
    // 3, 7 gives "007", 1200 gives "999" and -5 gives "000".
    qint64 max = 1;
    for (int i = 0; i < width; ++i)
        max *= 10;
    value = qBound<qint64>(0, value, max - 1);
    return QByteArray::number(value).rightJustified(width, '0');
}

// The drive's ω²t field ("dddee") for a ω²t text.
QByteArray Omega2TField(const QString &text)
{
    // "1.23E10" goes back to "12310". Other texts are taken as plain digits, "123" becoming
    // "00123", and a value of zero is sent as "XXXXX".
    static const QRegularExpression echoed(QStringLiteral("^(\\d)\\.(\\d\\d)E(\\d\\d)$"));
    const QRegularExpressionMatch m = echoed.match(text);
    if (m.hasMatch()) // the form the settings echo stores: back to "dddee"
        return (m.captured(1) + m.captured(2) + m.captured(3)).toLatin1();
    if (XLData::TextToInt(text) == 0)
        return "XXXXX";
    return text.left(5).toLatin1().rightJustified(5, '0');
}

QByteArray FirstChar(const QString &text)
{
    // An empty text still has to fill its one-character field, or the fields after it would shift.
    return text.isEmpty() ? QByteArray("0") : text.left(1).toLatin1();
}
}

baXLComm::baXLComm(QObject *parent) : QObject(parent), Desired(new XLData(this)), Actual(new XLData(this))
{
}

baXLComm::~baXLComm() = default;

bool baXLComm::Open()
{
    // No port is opened in testing mode, yet the link counts as open; WriteRaw then reports its
    // bytes as written.
    if (TestingMode()) {
        IsOpen = true;
        return true;
    }
    FPort.setPortName(PortName);
    if (!FPort.open(QIODevice::ReadWrite)) {
        IsOpen = false;
        return false;
    }
    if (!FPort.setBaudRate(QSerialPort::Baud19200) || !FPort.setDataBits(QSerialPort::Data8)
        || !FPort.setParity(QSerialPort::NoParity) || !FPort.setStopBits(QSerialPort::OneStop)) {
        FPort.close();
        IsOpen = false;
        AddError(PortName + QStringLiteral(" open failure: unable to build DCB for Machine."));
        return false;
    }
    // CTS output flow control; the flow control then owns RTS, which stays on.
    if (!FPort.setFlowControl(QSerialPort::HardwareControl)) {
        FPort.close();
        IsOpen = false;
        AddError(PortName + QStringLiteral(" open failure: unable to SetCommState with DCB for Machine."));
        return false;
    }
    FPort.clearError();
    // The signal is connected first and waiting bytes are fetched second. Bytes that came in
    // before the connection would otherwise lie unread until more arrived.
    CreateReader();
    ResumeReader();
    IsOpen = true;
    return true;
}

bool baXLComm::Close()
{
    // The reader goes first, so nothing that arrives during the wait below is decoded.
    StopReader();
    if (FPort.isOpen()) {
        TClock::Current().Sleep(250);
        FPort.close();
    }
    IsOpen = false;
    return true;
}

void baXLComm::CreateReader()
{
    // Removes an earlier connection; with two of them, each signal would call ReadyRead twice.
    StopReader();
    connect(&FPort, &QSerialPort::readyRead, this, &baXLComm::ReadyRead);
}

void baXLComm::ResumeReader()
{
    if (FPort.bytesAvailable() > 0)
        ReadyRead();
}

void baXLComm::StopReader()
{
    disconnect(&FPort, &QSerialPort::readyRead, this, &baXLComm::ReadyRead);
    // Half a frame and frames not yet decoded are dropped, so that they do not mix with what the
    // next opening brings. A delivery in progress ends after its current frame, as its queue is
    // now empty.
    FFramer.Reset();
    FPending.clear();
}

void baXLComm::ReadyRead()
{
    const QByteArray bytes = FPort.readAll();
    FPending.append(FFramer.Feed(bytes));
    DeliverFrames();
}

void baXLComm::DeliverFrames()
{
    // A write made while decoding (the answer to "RC") can read more bytes;
    // those frames wait their turn so that decoding keeps arrival order.
    if (FDelivering)
        return;
    FDelivering = true;
    // Each frame leaves the queue before it is decoded, so frames that arrive meanwhile join at
    // the end and are handled by this same loop.
    while (!FPending.isEmpty())
        DecodeMessage(FPending.takeFirst());
    FDelivering = false;
}

int baXLComm::WriteRaw(const char *bytes, int count)
{
    // A closed port reports the full count, so that callers run the same way in testing mode.
    if (!FPort.isOpen())
        return LastWriteCount = count;
    if (count <= 0)
        return LastWriteCount = 0;
    const qint64 queued = FPort.write(bytes, count);
    if (queued < 0)
        return LastWriteCount = 0;
    FPort.flush();
    // Waits at most half a second for the bytes to leave. With 20 queued and 5 still waiting, 15
    // are reported; bytes left from earlier writes can make the difference negative, hence the
    // floor of zero.
    if (FPort.bytesToWrite() > 0)
        FPort.waitForBytesWritten(500);
    return LastWriteCount = int(qMax<qint64>(0, queued - FPort.bytesToWrite()));
}

QByteArray baXLComm::AppendChecksum(const QByteArray &frame)
{
    // The sum covers every byte given, the start byte included, and its last two decimal digits
    // are appended: 437 gives "37". The cast matters for bytes above 127, which a signed char
    // would subtract.
    unsigned sum = 0;
    for (char c : frame)
        sum += static_cast<unsigned char>(c);
    QByteArray out = frame;
    out.append(char('0' + (sum % 100) / 10));
    out.append(char('0' + sum % 10));
    out.append(TDriveFramer::ETX);
    return out;
}

bool baXLComm::EncodeControl(const QString &command, QByteArray &body) const
{
    // "CL" becomes "CLA", "CC5" keeps its third character, and other commands are cut to two
    // letters.
    body = command.left(2).toLatin1();
    if (command.size() >= 2) {
        if (command[1] == QLatin1Char('C') && command.size() >= 3)
            body += command.mid(2, 1).toLatin1();
        else if (command[1] == QLatin1Char('L'))
            body += 'A';
    }
    return true;
}

bool baXLComm::EncodeRequest(const QString &command, QByteArray &body) const
{
    const QString two = command.left(2);
    if (two == QLatin1String("RI") || two == QLatin1String("RS") || two == QLatin1String("RX"))
        body = two.toLatin1();
    else
        body.clear();
    return true;
}

bool baXLComm::EncodeSettings(QByteArray &body) const
{
    // The fields have fixed widths and no separators, 23 characters with the "SS", so their order
    // and widths must stay. Speed goes out in hundreds: 42000 becomes "420".
    body = "SS";
    body += Digits(Desired->GetSpeedValue() / 100, 3);
    const int runTime = Desired->GetRunTimeValue();
    // A run time of zero has a code of its own and is not sent as "00000".
    body += runTime == 0 ? QByteArray("HHHHH") : Digits(runTime, 5);
    body += Digits(Desired->GetTemperatureValue(), 3);
    body += Omega2TField(Desired->GetOmega2T());
    body += FirstChar(Desired->GetAcceleration());
    body += FirstChar(Desired->GetDeceleration());
    body += Digits(XLData::TextToInt(Desired->GetAnDeceleration()), 3);
    return true;
}

QString baXLComm::CalibrationFile()
{
    return MachineFolder::ProgramDir() + QStringLiteral("/CAL_PARM.CAL");
}

// Fills the body with the first line of the calibration file and leaves framing and writing to the
// caller. A missing file and an empty first line are treated alike: nothing is sent.
bool baXLComm::SendCalibration(QByteArray &body)
{
    QFile file(CalibrationFile());
    QByteArray line;
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty()) {
        // The drive may ask again and again, so a lasting failure is logged once; the next line
        // that is read arms the report again.
        if (!FCalibrationReported)
            AddError(QStringLiteral("Machine: Calibration parameters not sent: no line in ") + file.fileName());
        FCalibrationReported = true;
        return false;
    }
    FCalibrationReported = false;
    body = "SC" + line.left(MaxCalibrationLine);
    return true;
}

// An empty result means there is nothing to send. Of the commands with "S" only "SS" is known, and
// its values come from Desired, not from the command text; any command starting with "Z" sends the
// calibration line.
QByteArray baXLComm::BuildFrame(const QString &command)
{
    QByteArray body;
    bool send = false;
    const QChar first = command.isEmpty() ? QChar() : command[0];
    if (first == QLatin1Char('C'))
        send = EncodeControl(command, body);
    else if (first == QLatin1Char('R'))
        send = EncodeRequest(command, body);
    else if (first == QLatin1Char('S'))
        send = command.startsWith(QLatin1String("SS")) && EncodeSettings(body);
    else if (first == QLatin1Char('Z'))
        send = SendCalibration(body);
    if (!send)
        return QByteArray();
    return AppendChecksum(QByteArray(1, TDriveFramer::STX) + body);
}

bool baXLComm::SendCommand(const QString &command)
{
    const QByteArray frame = BuildFrame(command);
    if (!frame.isEmpty()) {
        // The observer gets the complete frame before the write, and gets it even while the port
        // is closed.
        if (WriteObserver)
            WriteObserver(frame);
        WriteRaw(frame.constData(), int(frame.size()));
    }
    return true;
}

bool baXLComm::CheckMessage(const QByteArray &frame)
{
    const qsizetype length = frame.size();
    // Five bytes are the shortest frame with content: start byte, one body byte, two checksum
    // digits and end byte.
    if (length < 5) {
        AddError(LengthError);
        return false;
    }
    unsigned sum = 0;
    // Stops before the two digits and the end byte, and so adds up the same bytes as
    // AppendChecksum.
    for (qsizetype i = 0; i <= length - 4; ++i)
        sum += static_cast<unsigned char>(frame[i]);
    if (frame[length - 3] != char('0' + (sum % 100) / 10) || frame[length - 2] != char('0' + sum % 10)) {
        AddError(QStringLiteral("Machine: Error Decoding Input Message: Incorrect check sum."));
        return false;
    }
    return true;
}

void baXLComm::DecodeMessage(const QByteArray &received)
{
    // The frame is a zero-terminated text: it ends at the first zero byte.
    const qsizetype zero = received.indexOf('\0');
    const QByteArray frame = zero < 0 ? received : received.left(zero);
    if (!CheckMessage(frame))
        return;
    // Takes off the start byte, the checksum digits and the end byte: a frame of 25 bytes has a
    // body of 21.
    const QByteArray body = frame.mid(1, frame.size() - 4);
    if (body.isEmpty())
        return;
    switch (body[0]) {
    case 'S':
        if (body.size() < 2)
            return;
        if (body[1] == 'X') {
            // DecodeStatus reads up to index 20, so a shorter body must not reach it. The limit of
            // 20 for settings follows in the same way from index 19.
            if (body.size() < 21) {
                AddError(LengthError);
                return;
            }
            // A reply with another status letter is dropped without an error, and Actual keeps its
            // last values.
            if (!QByteArray("RSAD").contains(body[2]))
                return;
            // A record per reply, without the error pop-up.
            if (LogStatus && ErrorLog)
                ErrorLog->AddRecord(QStringLiteral("Machine Status: ") + QString::fromLatin1(frame));
            DecodeStatus(body);
        } else if (body[1] == 'S') {
            if (body.size() < 20) {
                AddError(LengthError);
                return;
            }
            DecodeSettings(body);
        }
        return;
    case 'E':
        // The letter is followed by a two-digit number.
        if (body.size() < 3) {
            AddError(LengthError);
            return;
        }
        ReportError(frame, body);
        return;
    case 'D':
        AddError(QStringLiteral("Machine: Error Decoding Input Message: Drive DATA not supported."));
        if (body.size() < 2)
            return;
        // The first digit is not zero, so two-digit diagnostics run from 10 to 99. They are
        // reported in addition to the error above.
        if (body[1] >= '1' && body[1] <= '9') {
            if (body.size() < 3) {
                AddError(LengthError);
                return;
            }
            ReportDiagnostic(XLData::TextToInt(QString::fromLatin1(body.mid(1, 2))));
        } else if (body[1] == 'X') {
            AddError(QStringLiteral("Machine: Data requested, but no data available"));
        }
        return;
    case 'R':
        DecodeRequest(body);
        return;
    case 'A':
        AddError(QStringLiteral("Machine: Error Decoding Input Message: FieldService not supported."));
        return;
    case 'I': // the answer to "RI": its content is not used
    default:
        return;
    }
}

void baXLComm::DecodeStatus(const QByteArray &body)
{
    auto field = [&body](int from, int count) { return QString::fromLatin1(body.mid(from, count)); };
    Actual->SetStatusLetter(QLatin1Char(body[2]));
    // The drive sends hundreds of rpm: "420" is stored as "42000".
    Actual->SetSpeed(field(3, 3) + QStringLiteral("00"));
    Actual->SetRunTime(field(6, 5));
    Actual->SetTemperature(field(11, 3));
    Actual->SetOmega2T(field(14, 5));
    Actual->SetAcceleration(field(19, 1));
    Actual->SetDeceleration(field(20, 1));
    Actual->SetActualReceived(true);
    // A decoded status reply restarts the silence count; settings, errors and other frames do not.
    StartSilenceClock();
}

void baXLComm::StartSilenceClock()
{
    TClock &clock = TClock::Current();
    FSilenceFromTick = clock.TickCount();
    FSilenceFromWaited = clock.WaitedMs();
    FSilenceClockRunning = true;
}

uint32_t baXLComm::SilentMs() const
{
    // Until the first status reply there is nothing to measure from, so the silence is zero.
    if (!FSilenceClockRunning)
        return 0;
    TClock &clock = TClock::Current();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
    // 0x00000100 is 512 ms.
    const uint32_t elapsed = clock.TickCount() - FSilenceFromTick;
    const uint64_t waited = clock.WaitedMs() - FSilenceFromWaited;
    // Time the clock counts as waited is not held against the drive: 5000 ms elapsed with 1200
    // waited is 3800 of silence. The comparison keeps the subtraction from going below zero.
    return waited >= elapsed ? 0 : elapsed - uint32_t(waited);
}

void baXLComm::DecodeSettings(const QByteArray &body)
{
    auto field = [&body](int from, int count) { return QString::fromLatin1(body.mid(from, count)); };
    // The echo is laid out differently from the frame EncodeSettings builds: speed has four digits
    // here, so "4200" becomes "42000", and the run time "0430" becomes "04:30".
    Desired->SetSpeed(field(2, 4) + QStringLiteral("0"));
    const QString runTime = field(6, 2) + QLatin1Char(':') + field(8, 2);
    Desired->SetRunTime(runTime == QLatin1String("00:00") ? QStringLiteral("hold") : runTime);
    Desired->SetTemperature(field(10, 2) + QStringLiteral("0"));
    // An "X" stands for no value and is stored as "0", which Omega2TField sends as "XXXXX" again.
    // Otherwise "12310" is stored as "1.23E10".
    if (body[13] == 'X')
        Desired->SetOmega2T(QStringLiteral("0"));
    else
        Desired->SetOmega2T(field(13, 1) + QLatin1Char('.') + field(14, 2) + QLatin1Char('E') + field(16, 2));
    Desired->SetAcceleration(field(18, 1));
    Desired->SetDeceleration(field(19, 1));
    Desired->SetDesiredReceived(true);
    Desired->SendPending = true;
}

void baXLComm::DecodeRequest(const QByteArray &body)
{
    // The drive asks for its calibration with "RC"; "Z" answers with an "SC" frame, or with
    // nothing when the file has no line.
    if (body.size() >= 2 && body[1] == 'C')
        SendCommand(QStringLiteral("Z"));
    else
        AddError(QStringLiteral("Machine: Unrecognized request"));
}

void baXLComm::ReportError(const QByteArray &frame, const QByteArray &body)
{
    const int number = XLData::TextToInt(QString::fromLatin1(body.mid(1, 2)));
    QString text;
    // The table covers 1 to 54. Numbers 69 and 70 lie beyond it and have their own texts, and the
    // rest, 0 included, are logged as unknown.
    if (number >= 1 && number < ErrorTextCount)
        text = QString::fromLatin1(ErrorTexts[number]);
    else if (number == 69)
        text = QStringLiteral("DAB->XL com failure");
    else if (number == 70)
        text = QStringLiteral("XL com failure");
    else
        text = QStringLiteral("Unknown error number ") + QString::number(number) + QLatin1Char('.');
    if (number == 30) // the frame is data: put in by hand, never used as a format
        text.replace(QStringLiteral("%s"), QString::fromLatin1(frame));
    AddError(QStringLiteral("Machine: ") + text);
}

void baXLComm::ReportDiagnostic(int number)
{
    QString text;
    switch (number) {
    case 96: text = QStringLiteral("DAB->XL parameter out of range"); break;
    case 97: text = QStringLiteral("DAB->XL checksum error"); break;
    case 98: text = QStringLiteral("XL caution condition occurred"); break;
    case 99:
        text = QStringLiteral("XL shutdown condition occurred");
        // Number 99 also leaves a mark in Shutdown; the other diagnostics are only logged.
        Shutdown = true;
        break;
    default: text = QStringLiteral("XL diagnostic ") + QString::number(number) + QStringLiteral(" occurred"); break;
    }
    AddError(QStringLiteral("Machine: ") + text);
}
