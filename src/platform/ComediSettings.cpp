#include "platform/ComediSettings.h"

#include "core/SettingsFile.h"

#include <QSettings>
#include <algorithm>
#include <optional>

namespace {
const QString TimebaseKey = QStringLiteral("TimebaseNs");
const QString DivisorKey = QStringLiteral("MinDivisor");
const QString MaxDivisorKey = QStringLiteral("MaxDivisor");

void WriteDefaultTable(QSettings &settings, const QString &key)
{
    const QList<TComediBoardType> defaults = TComediSettings::DefaultBoardTypes();
    settings.beginWriteArray(key, int(defaults.size()));
    for (int i = 0; i < defaults.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("Name"), defaults[i].Name);
        settings.setValue(QStringLiteral("TypeId"), defaults[i].TypeId);
        if (defaults[i].TimebaseNs > 0) {
            settings.setValue(TimebaseKey, defaults[i].TimebaseNs);
            settings.setValue(DivisorKey, defaults[i].MinDivisor);
            settings.setValue(MaxDivisorKey, defaults[i].MaxDivisor);
        }
    }
    settings.endArray();
    settings.sync();
}
}

QStringList TComediSettings::StandardDeviceFiles()
{
    QStringList files;
    for (int n = 0; n < 16; ++n)
        files.append(QStringLiteral("/dev/comedi%1").arg(n));
    return files;
}

QList<TComediBoardType> TComediSettings::DefaultBoardTypes()
{
    // The fast board's driver rounds its scan period to the 40 MHz clock
    // (divisors 2 to 0xffffff + 2) only when the command starts.
    // The digital boards under the names of today's 8255_pci driver and of
    // the older cb_pcidio one.
    return {{QStringLiteral("pci-das4020/12"), 201, 25, 2, 0xffffff + 2},
            {QStringLiteral("pci-das1602/16"), 202},
            {QStringLiteral("cb_pci-dio24"), 203},
            {QStringLiteral("cb_pci-dio24h"), 203},
            {QStringLiteral("cb_pci-dio48h"), 203},
            {QStringLiteral("pci-dio24"), 203},
            {QStringLiteral("pci-dio24h"), 203},
            {QStringLiteral("pci-dio48h"), 203},
            {QStringLiteral("8255"), 203}};
}

TComediSettings TComediSettings::Read(const QString &file)
{
    TSettingsFile store(file);
    TComediSettings result;

    for (const QString &name : store.ReadText(Setting::DeviceFiles).split(QLatin1Char(',')))
        if (!name.trimmed().isEmpty())
            result.DeviceFiles.append(name.trimmed());
    if (result.DeviceFiles.isEmpty())
        result.DeviceFiles = StandardDeviceFiles();

    // A hand-edited size out of its range reads the default table and leaves
    // the file as it is; a missing table is written with the defaults.
    const QString tableKey = Setting::BoardTypes.Key();
    QSettings settings(file, QSettings::IniFormat);
    if (!store.Exists(Setting::BoardTypes))
        WriteDefaultTable(settings, tableKey);
    const std::optional<int> rows = store.ReadTableSize(Setting::BoardTypes);
    if (!rows)
        result.BoardTypes = DefaultBoardTypes();
    settings.beginReadArray(tableKey);
    for (int i = 0; i < rows.value_or(0); ++i) {
        settings.setArrayIndex(i);
        // An entry without a name or a positive type id is no entry.
        bool ok = false;
        const QString name = settings.value(QStringLiteral("Name")).toString().trimmed();
        const int type = settings.value(QStringLiteral("TypeId")).toString().trimmed().toInt(&ok);
        if (!ok || type <= 0 || name.isEmpty())
            continue;
        TComediBoardType entry{name, type};
        // A table written before the clock was known takes it from the defaults.
        for (const TComediBoardType &d : DefaultBoardTypes())
            if (d.Name.compare(name, Qt::CaseInsensitive) == 0) {
                entry.TimebaseNs = d.TimebaseNs;
                entry.MinDivisor = d.MinDivisor;
                entry.MaxDivisor = d.MaxDivisor;
            }
        if (settings.contains(TimebaseKey))
            entry.TimebaseNs = std::max(0, settings.value(TimebaseKey).toString().trimmed().toInt());
        if (settings.contains(DivisorKey))
            entry.MinDivisor = std::max(1, settings.value(DivisorKey).toString().trimmed().toInt());
        if (settings.contains(MaxDivisorKey))
            entry.MaxDivisor = std::max(0, settings.value(MaxDivisorKey).toString().trimmed().toInt());
        result.BoardTypes.append(entry);
    }
    settings.endArray();

    result.Aux.Board = store.ReadInteger(Setting::AuxBoard);
    result.Aux.Subdevice = store.ReadInteger(Setting::AuxSubdevice);
    result.Aux.FirstLine = store.ReadInteger(Setting::AuxFirstLine);
    return result;
}
