#include "platform/ComediSettings.h"

#include <QSettings>
#include <algorithm>

namespace {
const QString Group = QStringLiteral("Comedi");
const QString DeviceFilesKey = QStringLiteral("DeviceFiles");
const QString TableKey = QStringLiteral("BoardTypes");
const QString TimebaseKey = QStringLiteral("TimebaseNs");
const QString DivisorKey = QStringLiteral("MinDivisor");
const QString MaxDivisorKey = QStringLiteral("MaxDivisor");

// An integer setting, written with its default when it is not there.
int Integer(QSettings &settings, const QString &key, int fallback)
{
    if (!settings.contains(key))
        settings.setValue(key, fallback);
    bool ok = false;
    const int value = settings.value(key).toString().trimmed().toInt(&ok);
    return ok ? value : fallback;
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
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(Group);
    TComediSettings result;

    if (!settings.contains(DeviceFilesKey))
        settings.setValue(DeviceFilesKey, QString());
    // "a, b" reads back as a list, a single name as a text.
    const QVariant files = settings.value(DeviceFilesKey);
    const QStringList named = files.metaType().id() == QMetaType::QStringList
                                  ? files.toStringList()
                                  : files.toString().split(QLatin1Char(','));
    for (const QString &name : named)
        if (!name.trimmed().isEmpty())
            result.DeviceFiles.append(name.trimmed());
    if (result.DeviceFiles.isEmpty())
        result.DeviceFiles = StandardDeviceFiles();

    if (!settings.contains(TableKey + QStringLiteral("/size"))) {
        const QList<TComediBoardType> defaults = DefaultBoardTypes();
        settings.beginWriteArray(TableKey, int(defaults.size()));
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
    }
    // An entry without a name or a positive type id is no entry.
    const int rows = settings.beginReadArray(TableKey);
    for (int i = 0; i < rows; ++i) {
        settings.setArrayIndex(i);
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

    const TComediAuxLines aux;
    result.Aux.Board = Integer(settings, QStringLiteral("AuxBoard"), aux.Board);
    result.Aux.Subdevice = Integer(settings, QStringLiteral("AuxSubdevice"), aux.Subdevice);
    result.Aux.FirstLine = Integer(settings, QStringLiteral("AuxFirstLine"), aux.FirstLine);
    settings.endGroup();
    return result;
}
