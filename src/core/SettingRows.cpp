/*
 * Each row adds its own address to one shared list as it is constructed, and All() hands out a
 * sorted copy of that list. The other methods derive a row's file key, its name in the log and its
 * range check from the constant fields, so nothing here changes once the rows are made.
 */
#include "core/SettingRows.h"

#include <algorithm>
#include <cstring>

namespace {
// Filled as the rows are made, before the program's first statement.
QList<const TSettingRow *> &Rows()
{
    // A local static is built on first use, so a row constructed in any source file finds the list
    // ready, whatever the initialisation order.
    static QList<const TSettingRow *> rows;
    return rows;
}

QString Number(double value)
{
    return QString::number(value, 'g', 12);
}
}

TSettingRow::TSettingRow(const char *name, TSettingSection section, TSettingKind kind, const char *def, double min,
                         double max)
    : Name(name), Section(section), Kind(kind), Default(def), Min(min), Max(max)
{
    Rows().append(this);
}

QString TSettingRow::Key() const
{
    const QString group = Section == TSettingSection::Config ? QStringLiteral("SOFTWARE/BELTO/AUC/XL/Config")
                                                             : QStringLiteral("Comedi");
    return group + QLatin1Char('/') + QLatin1String(Name);
}

QString TSettingRow::Where() const
{
    if (Section == TSettingSection::Config)
        return QStringLiteral("RegFrm::Get") + QLatin1String(Name);
    return QStringLiteral("Config.ini [Comedi] ") + QLatin1String(Name);
}

bool TSettingRow::HasRange() const
{
    // Equal bounds, such as the constructor's default 0 and 0, mean no range, and InRange() then
    // accepts every value.
    return Min < Max;
}

bool TSettingRow::InRange(double value) const
{
    return !HasRange() || (value >= Min && value <= Max);
}

QString TSettingRow::RangeText() const
{
    return Number(Min) + QStringLiteral(" to ") + Number(Max);
}

QList<const TSettingRow *> TSettingRow::All()
{
    QList<const TSettingRow *> rows = Rows();
    std::sort(rows.begin(), rows.end(), [](const TSettingRow *a, const TSettingRow *b) {
        return std::strcmp(a->Name, b->Name) < 0;
    });
    return rows;
}
