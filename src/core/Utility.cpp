/*
 * Provides helpers for clock readings, time texts, rounding, file names and charts, none of which
 * keep state between calls. The current time and tick count come from TClock::Current(), so
 * whatever clock is installed there drives them. The duration readers return an empty optional for
 * text they cannot read, and conversions from double are clamped before the cast, because an
 * out-of-range cast is undefined in C++.
 */
#include "core/Utility.h"

#include <QTextBlock>
#include <QTextDocument>

#include "Version.h"
#include "core/Clock.h"
#include "core/VerInfo.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFileDevice>
#include <QFileInfo>
#include <QLocale>
#include <QValueAxis>
#include <QXYSeries>
#include <cerrno>
#include <cmath>
#include <limits>


Utility::Utility(QObject *owner) : QObject(owner) {}

// --- Clock ---

uint32_t Utility::TickCount()
{
    return TClock::Current().TickCount();
}

uint32_t Utility::GetSeconds()
{
    // The 32-bit millisecond count wraps, so this value runs up to 4294967, about 49.7 days, and
    // then starts again at 0.
    return TickCount() / 1000;
}

bool Utility::PeriodPassed(double since, double period)
{
    const double now = GetSeconds();
    // With since 100 and period 5, a reading of 104 gives false and 105 gives true. After a wrap a
    // reading of 3 is below since and gives true at once, where the difference alone would stay
    // negative for weeks.
    return now - since >= period || now < since;
}

bool Utility::Delay(uint32_t ms)
{
    if (ms == 0)
        return false;
    TClock::Current().BusyWait(ms);
    return true;
}

// --- Date-time texts ---

QString Utility::StampText()
{
    return StampText(TClock::Current().Now());
}

QString Utility::StampText(const QDateTime &when)
{
    // The C locale keeps the digits the same whatever the user's regional settings are.
    return QLocale::c().toString(when, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString Utility::ScanFileDateText()
{
    return ScanFileDateText(TClock::Current().Now());
}

QString Utility::ScanFileDateText(const QDateTime &when)
{
    return QLocale::c().toString(when, QStringLiteral("M/d/yyyy h:mm:ss AP"));
}

// --- Durations ---

namespace {
// Whole seconds as an unsigned 32-bit count; out-of-range values (and NaN)
// take the nearest end instead of being undefined.
uint32_t WholeSeconds(double seconds)
{
    // Written as a negated comparison so that NaN, which fails every ordering test, also ends
    // here.
    if (!(seconds > 0.0))
        return 0;
    if (seconds >= 4294967295.0)
        return 4294967295u;
    return static_cast<uint32_t>(seconds);
}

QString TwoDigits(uint32_t value)
{
    // Two is a minimum width: 7 gives "07" and 123 stays "123".
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

// An empty part is not a number either, so ":30" and "5:" give no value.
std::optional<int64_t> WholeNumber(const QString &part)
{
    bool ok = false;
    const qlonglong value = part.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<int32_t> InRange(int64_t seconds)
{
    if (seconds < std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(seconds);
}

QString BlanksToZeros(QString text)
{
    return text.replace(QLatin1Char(' '), QLatin1Char('0'));
}

// Parts in the hours position are limited so that the sum below cannot overflow.
constexpr int64_t MaxPart = int64_t(1) << 40;

// Reader of "h:mm" and, withSeconds, "h:mm:ss"; blanks read as zeros.
std::optional<int32_t> ClockTextToSeconds(const QString &text, bool withSeconds)
{
    const QString t = BlanksToZeros(text);
    const qsizetype p = t.indexOf(QLatin1Char(':'));
    if (p < 0)
        return std::nullopt;
    const auto hours = WholeNumber(t.left(p));
    const auto minutes = WholeNumber(t.mid(p + 1, 2));
    // Seconds are read at a fixed distance from the first colon, so the minutes must fill two
    // characters. In "1:02:03" p is 1, the minutes start at 2 and the seconds at 5, giving 3723;
    // in "1:2:3" the minutes part is "2:" and there is no value. Minutes are not limited to 59:
    // "0:90" gives 5400.
    const auto seconds = withSeconds ? WholeNumber(t.mid(p + 4, 2)) : std::optional<int64_t>(0);
    if (!hours || !minutes || !seconds || std::abs(*hours) > MaxPart)
        return std::nullopt;
    return InRange(*hours * 3600 + *minutes * 60 + *seconds);
}
}

QStringList Utility::DocumentLines(const QTextDocument *document)
{
    QStringList lines;
    // Even an empty QTextDocument has one block, which would otherwise come back as one empty
    // line.
    if (!document || document->isEmpty())
        return lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

QString Utility::SecondsToHMS(double seconds)
{
    // 3725.9 is cut to 3725, which leaves 125 after 1 hour and 5 after 2 minutes: "01:02:05".
    uint32_t s = WholeSeconds(seconds);
    const uint32_t hours = s / 3600;
    s -= hours * 3600;
    const uint32_t minutes = s / 60;
    s -= minutes * 60;
    return TwoDigits(hours) + QLatin1Char(':') + TwoDigits(minutes) + QLatin1Char(':') + TwoDigits(s);
}

QString Utility::SecondsToShortTime(double seconds)
{
    // "hh:mm:ss" without its ":ss".
    return SecondsToHMS(seconds).chopped(3);
}

QString Utility::StepValueText(int32_t value)
{
    if (value < 1)
        return SecondsToShortTime(-static_cast<double>(value));
    return QString::number(value);
}

std::optional<int32_t> Utility::TimeStringToSeconds(const QString &text)
{
    // A second colon selects the form with seconds: "1:30" and "1:30:00" both give 5400.
    const qsizetype p = text.indexOf(QLatin1Char(':'));
    if (p >= 0 && text.indexOf(QLatin1Char(':'), p + 1) >= 0)
        return HMSToSeconds(text);
    return HoursMinutesToSeconds(text);
}

std::optional<int32_t> Utility::HoursMinutesToSeconds(const QString &text)
{
    return ClockTextToSeconds(text, false);
}

std::optional<int32_t> Utility::HMSToSeconds(const QString &text)
{
    return ClockTextToSeconds(text, true);
}

// --- Numbers and names ---

namespace {
// The rounding rule on doubles: truncate, then add one when the first decimal
// digit (with the sign of x) is 5 or more. Exact for any magnitude.
double RoundRule(double x)
{
    const double r = std::trunc(x);
    // The digit carries the sign of x: at or below zero it is never 5 or more.
    if (!(x > 0.0))
        return r;
    // For 2.5 this is 25, whose last digit 5 lifts the truncated 2 to 3; for 2.49 the digit is 4
    // and the result stays 2.
    const double ten = 10.0 * x;
    // The digit is the last of ten's integer part; while that fits in 64
    // bits it is found there, as exactly as fmod finds it and many times faster.
    const bool up = ten < 0x1p62 ? static_cast<int64_t>(ten) % 10 >= 5 : std::trunc(std::fmod(ten, 10.0)) >= 5.0;
    return up ? r + 1.0 : r;
}
}

int32_t Utility::Round(double x)
{
    // NaN would fail both limit tests below and reach the cast, which is undefined for it.
    if (std::isnan(x))
        return 0;
    const double r = RoundRule(x);
    if (r >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

double Utility::RoundToPowerOfTen(int32_t n, double x)
{
    if (n < -37 || n > 37)
        return x;
    const double scale = std::pow(10.0, n);
    // Same rule as Round, kept in doubles so that large quotients stay exact
    // instead of being clamped to the 32-bit range.
    return RoundRule(x / scale) * scale;
}

QString Utility::CellIndexToLetter(int32_t index)
{
    return QString(QChar(static_cast<char16_t>(u'A' + index)));
}

int32_t Utility::CellLetterToIndex(const QString &text)
{
    if (text.isEmpty())
        return -1;
    // Only the last character counts, so "12C" gives 2. Case is not folded: "c" gives 34.
    return static_cast<int32_t>(text.back().unicode()) - 'A';
}

// --- Files ---

bool Utility::WriteWhole(QFileDevice &file, const QByteArray &bytes, QString &reason)
{
    // Cleared first so that an error left by some earlier call is not reported as the reason for
    // this write.
    errno = 0;
    // The flush matters because write may only have filled the buffer. The size test compares the
    // whole file with bytes, so the file must be empty beforehand.
    if (file.write(bytes) == bytes.size() && file.flush() && file.size() == bytes.size())
        return true;
    const int number = errno;
    // The file device keeps no reason for a write that was cut short.
    if (file.error() != QFileDevice::NoError && file.errorString() != QLatin1String("Unknown error"))
        reason = file.errorString();
    else
        reason = qt_error_string(number ? number : EIO);
    return false;
}

QString Utility::MakeUniqueFileName(const QString &path)
{
    // exists follows links and is false for a link whose target is gone, so links are tested
    // separately to count such a name as taken.
    auto taken = [](const QString &p) {
        const QFileInfo info(p);
        return info.exists() || info.isSymLink();
    };
    if (!taken(path))
        return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Without a slash the index is -1, which makes the folder empty and the name the whole path.
    // If "/d/a.txt" is taken, "/d/1_a.txt" is tried next, then "/d/2_a.txt".
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    for (quint64 k = 1;; ++k) {
        const QString candidate = folder + QString::number(k) + QLatin1Char('_') + name;
        if (!taken(candidate))
            return candidate;
    }
}

bool Utility::IsFluorescenceFile(const QString &path)
{
    // The folder is cut off first so that a dot in a folder name is not taken for the start of the
    // extension.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    return name.mid(dot + 1, 2).toUpper() == QLatin1String("FI");
}

// --- Program version ---

QString Utility::GetProductVersion()
{
    const QString version = VerInfo().GetProductVersion();
    return version.isEmpty() ? QString::fromUtf8(ZevVersion::Text) : version;
}

// --- Charts ---

namespace {
// Prefers a value axis aligned left, then the first vertical value axis; null when the chart has
// neither.
QValueAxis *LeftAxis(QChart *chart)
{
    QValueAxis *first = nullptr;
    for (QAbstractAxis *axis : chart->axes(Qt::Vertical)) {
        auto *value = qobject_cast<QValueAxis *>(axis);
        if (!value)
            continue;
        if (value->alignment() == Qt::AlignLeft)
            return value;
        if (!first)
            first = value;
    }
    return first;
}
}

void Utility::SetAxisMinMax(QChart *chart, double dataMax, double dataMin)
{
    if (!chart)
        return;
    QValueAxis *axis = LeftAxis(chart);
    if (!axis)
        return;
    bool changed = false;
    double max = axis->max();
    double min = axis->min();
    // The limit may drift between 100 and 300 above the data before it is moved to 200 above,
    // which avoids rescaling on small changes. For dataMax 1000, a max from 1100 to 1300 stays;
    // otherwise it becomes 1200.
    if (max - 100 < dataMax || dataMax + 300 < max) {
        max = dataMax + 200;
        changed = true;
    }
    // The lower limit stays while it is 100 to 200 below the data: for dataMin 1000, a min from
    // 800 to 900 is kept and anything else becomes 800.
    if (dataMin - 100 < min || min + 200 < dataMin) {
        min = dataMin - 200;
        changed = true;
    }
    // Both limits keep at least 100 from their data value, so this needs a dataMin at least 200
    // above dataMax.
    if (min >= max) {
        min = 0;
        max = 50;
    }
    if (changed)
        axis->setRange(min, max);
}

void Utility::ClearAllSeries(QChart *chart)
{
    if (!chart)
        return;
    chart->setEnabled(false);
    // Only the points and bar values go; the series and bar sets stay attached to the chart, ready
    // to be filled again. Series of other kinds are left alone.
    for (QAbstractSeries *series : chart->series()) {
        if (auto *xy = qobject_cast<QXYSeries *>(series)) {
            xy->clear();
        } else if (auto *bars = qobject_cast<QAbstractBarSeries *>(series)) {
            for (QBarSet *set : bars->barSets())
                set->remove(0, set->count());
        }
    }
    chart->setEnabled(true);
}
