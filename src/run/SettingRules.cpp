/*
 * Turns the operator's entries into values the drive can take, using only the arguments and
 * constants, so callers may use the functions in any order.
 */
#include "run/SettingRules.h"

#include "core/Utility.h"

#include <algorithm>
#include <cstdlib>

namespace TSettingRules {

bool AngleNeedsRedo(int rpm, int angleRpm)
{
    return std::abs(rpm - angleRpm) >= AngleSpeedChange;
}

int ManualStartTemperature(double actual)
{
    return std::clamp(Utility::Round(actual), MinTemperature, MaxTemperature);
}

std::optional<QString> DriveRunTime(const QString &timeText)
{
    if (timeText.compare(QLatin1String("Hold"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Hold");
    const qsizetype colon = timeText.indexOf(QLatin1Char(':'));
    bool hoursOk = false, minutesOk = false;
    const int hours = timeText.left(colon).toInt(&hoursOk);
    const int minutes = timeText.mid(colon + 1).toInt(&minutesOk);
    // Without a colon, left(-1) and mid(0) both return the whole text, so "12" would parse twice;
    // the colon test rejects it.
    if (colon < 0 || !hoursOk || !minutesOk || hours < 0 || minutes < 0)
        return std::nullopt;
    // "1:75" totals 135 and becomes "2:15"; "99:60" totals 6000, over 5999.
    const int total = hours * 60 + minutes;
    if (total > 99 * 60 + 59)
        return std::nullopt;
    return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}

}
