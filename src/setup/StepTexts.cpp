/*
 * Converts step values to text and back. The three clock functions share one parser, ReadClock,
 * and differ only in which of its results they ask for: the seconds, the refusal or the carry
 * note. A scan count and a duration are told apart by the colon, and the duration is returned
 * negative.
 */
#include "setup/StepTexts.h"

#include "core/Utility.h"

#include <QStringList>
#include <algorithm>
#include <limits>

namespace StepTexts {

QString Wait(int32_t seconds)
{
    return Utility::SecondsToHMS(seconds);
}

QString Repetitions(int32_t value)
{
    return Utility::StepValueText(value);
}

namespace {
// The seconds of a time text, or why it has none.
std::optional<int32_t> ReadClock(const QString &text, bool withSeconds, QString *refusal, QString *carried = nullptr)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    // Blanks count as 0, but a text of blanks and colons holds no time.
    const bool anyDigit = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    // The number of parts must fit exactly: 1:30 is refused when seconds are wanted, since it
    // could be meant either way.
    if (parts.size() != (withSeconds ? 3 : 2) || !anyDigit) {
        if (refusal)
            *refusal = QStringLiteral("\"%1\" is not a time as %2").arg(text.left(20), withSeconds ? "HHH:MM:SS" : "HHH:MM");
        return std::nullopt;
    }
    static const char *const names[] = {"hours", "minutes", "seconds"};
    int64_t total = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // An empty part becomes 0, so ":30" as hours and minutes is half an hour.
        QString part = parts[i].trimmed();
        if (part.isEmpty())
            part = QStringLiteral("0");
        bool ok = false;
        const int value = part.toInt(&ok);
        const QLatin1String name(names[i]);
        // Hours may have three characters, minutes and seconds two, which allows up to 99 in the
        // latter.
        if (!ok || value < 0 || part.size() > (i == 0 ? 3 : 2)) {
            if (refusal)
                *refusal = QStringLiteral("\"%1\" is not a number of %2").arg(part.left(20), name);
            return std::nullopt;
        }
        // Minutes and seconds past 59 are carried into the next part.
        if (i > 0 && value > 59 && carried && carried->isEmpty())
            *carried = QStringLiteral("%1 %2 are more than 59").arg(value).arg(name);
        // Each part moves the earlier ones up by sixty: 1:90:05 goes 1, 150, 9005. A part above 59
        // therefore carries without further work.
        total = total * 60 + value;
    }
    // Hours and minutes have only added up to minutes so far: 1:30 is 90 here and 5400 s after
    // this.
    if (!withSeconds)
        total *= 60;
    // The largest readable time, 999:99:99, is 3602439 s and fits easily.
    return int32_t(total);
}
} // namespace

std::optional<int32_t> ClockSeconds(const QString &text, bool withSeconds)
{
    return ReadClock(text, withSeconds, nullptr);
}

QString ClockRefusal(const QString &text, bool withSeconds)
{
    QString refusal;
    ReadClock(text, withSeconds, &refusal);
    return refusal;
}

QString ClockCarry(const QString &text, bool withSeconds)
{
    QString carried;
    ReadClock(text, withSeconds, nullptr, &carried);
    return carried;
}

std::optional<int32_t> ReadRepetitions(const QString &text)
{
    // "1:30" becomes -5400, while "90" stays 90 scans.
    if (text.contains(QLatin1Char(':'))) {
        const auto seconds = ClockSeconds(text, false);
        if (!seconds || *seconds == 0)
            return std::nullopt;
        return -*seconds;
    }
    return ReadWhole(text, 1, std::numeric_limits<int32_t>::max());
}

std::optional<int32_t> ReadWhole(const QString &text, int32_t min, int32_t max)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

} // namespace StepTexts
