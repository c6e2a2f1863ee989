/*
 * Turns numbers and typed text into the short strings of the drive record, and back into numbers
 * or display text. Setters replace empty input by a default and cut or pad the rest to the field;
 * the value getters parse the stored text through TextToInt, so unreadable text counts as 0.
 * Temperatures are normally held as tenths of a degree without a decimal point, and
 * omega-squared-t as a packed five-digit number.
 */
#include "instrument/Fxldata.h"

#include <QLocale>
#include <cmath>

namespace {
QString Cut(const QString &text, int width)
{
    // The width counts the terminator, so a width of 6 keeps five characters.
    return text.left(width - 1);
}
}

XLData::XLData(QObject *parent) : QObject(parent)
{
    ResetAccelerations();
    Speed = QStringLiteral("3000");
    RunTime = QStringLiteral("hold");
    // In tenths: FormatTemperature shows this default as 20.0.
    Temperature = QStringLiteral("200");
    w2t = QStringLiteral("0");
    Vacuum = QStringLiteral("5000");
}

int XLData::TextToInt(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

QString XLData::FormatExponent(double value)
{
    // Infinity and NaN print as words without an E, which would leave nothing to split at below.
    if (!std::isfinite(value))
        value = 0.0;
    QString text = QString::number(value, 'E', 4); // "1.2300E+12", C locale
    const int e = text.indexOf(QLatin1Char('E'));
    QString mantissa = text.left(e + 1);
    QString exponent = text.mid(e + 1);
    bool negative = exponent.startsWith(QLatin1Char('-'));
    if (exponent.startsWith(QLatin1Char('+')) || negative)
        exponent.remove(0, 1);
    // Brings the exponent to two digits whatever the library printed: 005 and 5 both become 05,
    // while 100 keeps its three.
    while (exponent.size() > 2 && exponent.startsWith(QLatin1Char('0')))
        exponent.remove(0, 1);
    while (exponent.size() < 2)
        exponent.prepend(QLatin1Char('0'));
    return mantissa + (negative ? QStringLiteral("-") : QString()) + exponent;
}

void XLData::SetSpeed(const QString &rpm)
{
    if (rpm.isEmpty()) {
        Speed = QStringLiteral("3000");
        return;
    }
    // The 64-bit type keeps the added 50 from overflowing near the int maximum. 2950 gives 3000
    // and 2949 gives 2900; text that is not a number gives 0.
    const qint64 v = TextToInt(rpm);
    Speed = Cut(QString::number((v + 50) / 100 * 100), SpeedWidth);
}

void XLData::SetRunTime(const QString &text)
{
    RunTime = text.isEmpty() ? QStringLiteral("hold") : Cut(text, RunTimeWidth);
}

void XLData::SetTemperature(const QString &tenths)
{
    if (tenths.isEmpty())
        Temperature = QStringLiteral("200");
    else if (tenths.size() == 1)
        Temperature = QStringLiteral("0") + tenths;
    else if (tenths.startsWith(QLatin1Char('-')))
        Temperature = tenths.left(4); // a sign and three digits, as the field holds
    else
        Temperature = tenths.left(3);
}

void XLData::SetTemperature(double degrees)
{
    // Rounds to whole tenths: 5.25 becomes 53 and is padded to 053. The limit also keeps the cast
    // to an integer in range, and the sign is set aside so that padding works on digits alone:
    // -5.5 becomes -055.
    double t = std::round(degrees * 10.0);
    if (!std::isfinite(t) || std::fabs(t) > 1e9)
        t = 0.0;
    const qint64 n = static_cast<qint64>(t);
    QString text = QString::number(n < 0 ? -n : n).rightJustified(3, QLatin1Char('0'));
    text = text.left(3);
    if (n < 0)
        text.prepend(QLatin1Char('-'));
    SetTemperature(text);
}

void XLData::SetTemperatureText(const QString &degrees)
{
    bool ok = false;
    // The user's locale goes first; if it rejects the text, a comma is read as the decimal point.
    // Text that fails both ways sets 0 degrees.
    double v = QLocale().toDouble(degrees.trimmed(), &ok);
    if (!ok)
        v = QLocale::c().toDouble(QString(degrees.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    SetTemperature(ok ? v : 0.0);
}

void XLData::SetTemperatureTenths(int tenths)
{
    Temperature = Cut(QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10), TemperatureWidth);
}

void XLData::SetOmega2T(const QString &text)
{
    w2t = text.isEmpty() ? QStringLiteral("0") : Cut(text, Omega2TWidth);
}

void XLData::SetOmega2TValue(double value)
{
    // Two unsigned exponent digits can only hold powers from 0 to 99, hence both limits.
    if (!std::isfinite(value) || value < 1.0 || value >= 1e100) {
        w2t = QStringLiteral("00000");
        return;
    }
    const QString text = FormatExponent(value); // "1.2345E12"
    const int e = text.indexOf(QLatin1Char('E'));
    // Skips the decimal point and drops the later mantissa digits without rounding: 1.2399E12 is
    // stored as 12312.
    w2t = text.left(1) + text.mid(2, 2) + text.mid(e + 1).right(2);
}

void XLData::SetVacuum(const QString &text)
{
    Vacuum = text.isEmpty() ? QStringLiteral("5000") : Cut(text, VacuumWidth);
}

void XLData::SetAnAcceleration(const QString &text)
{
    anAcceleration = text.isEmpty() ? QStringLiteral("0") : Cut(text, AnAccelerationWidth);
}

void XLData::SetAnDeceleration(const QString &text)
{
    anDeceleration = text.isEmpty() ? QStringLiteral("0") : Cut(text, AnAccelerationWidth);
}

void XLData::SetAcceleration(const QString &text)
{
    Acceleration = text.isEmpty() ? QStringLiteral("0") : Cut(text, AccelerationWidth);
}

void XLData::SetDeceleration(const QString &text)
{
    Deceleration = text.isEmpty() ? QStringLiteral("0") : Cut(text, AccelerationWidth);
}

void XLData::ResetAccelerations()
{
    anAcceleration = anDeceleration = Acceleration = Deceleration = QStringLiteral("0");
}

// These codes are what TMachine::StateText turns into words; an unlisted letter gives 0, which it
// shows as Unknown.
void XLData::SetStatusLetter(QChar letter)
{
    switch (letter.unicode()) {
    case 'R': StatusCode = 1; break;
    case 'S': StatusCode = 2; break;
    case 'A': StatusCode = 3; break;
    case 'D': StatusCode = 4; break;
    default: StatusCode = 0; break;
    }
}

int XLData::GetSpeedValue() const
{
    return TextToInt(Speed);
}

int XLData::GetTemperatureValue() const
{
    return TextToInt(Temperature);
}

int XLData::GetRunTimeValue() const
{
    if (RunTime == QLatin1String("hold"))
        return 0;
    const int l = RunTime.size();
    // Skips the separator before the last two characters: 12:34 gives 12 and 34, returned as 1234.
    // Three characters or fewer hold no hours.
    const int hours = l > 3 ? TextToInt(RunTime.left(l - 3)) : 0;
    const int minutes = TextToInt(RunTime.right(2));
    return hours * 100 + minutes;
}

QString XLData::FormatTemperature() const
{
    const int t = GetTemperatureValue();
    // The sign is removed first because the remainder of a negative number is negative too. 205
    // gives 20.5, and -5 gives -.5 with no leading zero.
    const int a = t < 0 ? -t : t;
    QString text = (a / 10 ? QString::number(a / 10) : QString()) + QLatin1Char('.') + QString::number(a % 10);
    return t < 0 ? QStringLiteral("-") + text : text;
}

QString XLData::FormatOmega2T() const
{
    if (w2t == QLatin1String("XXXXX"))
        return QStringLiteral("0");
    // Unpacks 12312 into 123 and 12, that is 1.23 times 10 to the 12th, shown as 1.2300E12.
    const int n = TextToInt(w2t);
    const double mantissa = (n / 100) * 0.01;
    return FormatExponent(mantissa * std::pow(10.0, n % 100));
}

QString XLData::FormatRunTime() const
{
    // Expects plain digits, hours before the last two: 1234 gives 012:34. The word hold does not
    // parse and gives 000:00.
    const qint64 n = TextToInt(RunTime);
    QString text = QString::number(n / 100) + QLatin1Char(':') + QString::number(n % 100).rightJustified(2, QLatin1Char('0'));
    return text.rightJustified(6, QLatin1Char('0'));
}
