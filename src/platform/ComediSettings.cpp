#include "platform/ComediSettings.h"

#include <QSettings>

namespace {
const QString Group = QStringLiteral("Comedi");
const QString DeviceFilesKey = QStringLiteral("DeviceFiles");
const QString TableKey = QStringLiteral("BoardTypes");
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
    return {{QStringLiteral("pci-das4020/12"), 201}, {QStringLiteral("pci-das1602/16"), 202},
            {QStringLiteral("pci-dio24"), 203},      {QStringLiteral("pci-dio24h"), 203},
            {QStringLiteral("pci-dio48h"), 203},     {QStringLiteral("8255"), 203}};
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
        if (ok && type > 0 && !name.isEmpty())
            result.BoardTypes.append({name, type});
    }
    settings.endArray();
    settings.endGroup();
    return result;
}
