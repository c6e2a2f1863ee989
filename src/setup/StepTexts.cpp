#include "setup/StepTexts.h"

#include "core/Utility.h"

#include <QStringList>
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

std::optional<int32_t> ClockSeconds(const QString &text, bool withSeconds)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != (withSeconds ? 3 : 2))
        return std::nullopt;
    int64_t total = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString part = parts[i].trimmed();
        if (part.isEmpty())
            part = QStringLiteral("0");
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0 || part.size() > (i == 0 ? 3 : 2))
            return std::nullopt;
        total = total * 60 + value;
    }
    if (!withSeconds)
        total *= 60;
    return int32_t(total);
}

std::optional<int32_t> ReadRepetitions(const QString &text)
{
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
