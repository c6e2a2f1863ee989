/*
 * Typed reads and writes of settings all pass through two virtual methods, ReadRaw() and Put(),
 * which open the file afresh on each call. A getter fetches the raw text, stores the default
 * through Put() if the kind calls for it, and otherwise parses and range-checks what it found. A
 * setter checks first and then goes through Change() to Put(), so a refused value never reaches
 * the file. Problems are logged and answered with the default or false.
 */
#include "core/SettingsFile.h"

#include "core/Clock.h"
#include "core/ErrorLog.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <cmath>

namespace {

QString NumberText(double value)
{
    // The shortest text that parses back to exactly the same double: 0.3 is stored as "0.3", not
    // as a long expansion.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString Verb(const TSettingRow &row, const char *verb)
{
    // A Config row is logged under its getter or setter, such as RegFrm::SetAbsServiceInterval.
    // Comedi rows have one name for both directions, so verb is ignored for them.
    if (row.Section == TSettingSection::Config)
        return QStringLiteral("RegFrm::%1%2").arg(QLatin1String(verb), QLatin1String(row.Name));
    return row.Where();
}

const QDate &OleEpoch()
{
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

}

TSettingsFile::TSettingsFile(QString fileName) : FFileName(std::move(fileName))
{
}

// A table's entries hang below its name; its size tells them.
QString TSettingsFile::StoredKey(const TSettingRow &row)
{
    return row.Kind == TSettingKind::Table ? row.Key() + QStringLiteral("/size") : row.Key();
}

QString TSettingsFile::DefaultText(const TSettingRow &row)
{
    // Date rows have an empty default text in the table, so the value is made from the clock at
    // the time of the call.
    if (row.Kind == TSettingKind::Date)
        return NumberText(DateTimeToDays(TClock::Current().Now()));
    return QString::fromLatin1(row.Default);
}

QString TSettingsFile::WhyNotWritten(const QString &fileName)
{
    // Looks at the file after the failure, so the answer is an inference. The folder test comes
    // first because a folder also exists and could pass or fail the later tests misleadingly.
    const QFileInfo file(fileName);
    if (file.isDir())
        return QStringLiteral("it is a folder");
    if (file.exists() && !file.isWritable())
        return QStringLiteral("the file may not be written");
    if (!file.exists() && !QFileInfo(file.absolutePath()).isWritable())
        return QStringLiteral("its folder may not be written");
    return QStringLiteral("the write failed");
}

QVariant TSettingsFile::Read(const TSettingRow &row)
{
    switch (row.Kind) {
    case TSettingKind::Flag: return ReadFlag(row);
    case TSettingKind::Number: return ReadNumber(row);
    case TSettingKind::Integer: return ReadInteger(row);
    case TSettingKind::Date: return ReadDate(row);
    // A missing or bad size becomes an invalid QVariant, which a caller can tell from a stored
    // size of 0.
    case TSettingKind::Table: {
        const std::optional<int> size = ReadTableSize(row);
        return size ? QVariant(*size) : QVariant();
    }
    case TSettingKind::Hash: return ReadRaw(row);
    default: return ReadText(row);
    }
}

bool TSettingsFile::Write(const TSettingRow &row, const QVariant &value)
{
    switch (row.Kind) {
    case TSettingKind::Flag: return WriteFlag(row, value.toBool());
    case TSettingKind::Number: return WriteNumber(row, value.toDouble());
    case TSettingKind::Integer:
    // For a table only the size is written here, not its entries.
    case TSettingKind::Table: return WriteInteger(row, value.toInt());
    case TSettingKind::Date: return WriteDate(row, value.toDateTime());
    default: return WriteText(row, value.toString());
    }
}

double TSettingsFile::NumberDefault(const TSettingRow &row)
{
    return QString::fromLatin1(row.Default).toDouble();
}

bool TSettingsFile::FlagDefault(const TSettingRow &row)
{
    return qstrcmp(row.Default, "true") == 0;
}

double TSettingsFile::DateTimeToDays(const QDateTime &value)
{
    // Whole days plus the fraction of the day: 31 December 1899 at 18:00 gives 1 + 0.75 = 1.75.
    // Before the epoch the fraction still counts forward from midnight, so 29 December at 06:00
    // gives -1 + 0.25 = -0.75.
    return double(OleEpoch().daysTo(value.date())) + value.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime TSettingsFile::DaysToDateTime(double days)
{
    // floor, not truncation, matches DateTimeToDays() for negative values: -0.75 splits into day
    // -1 and 0.25, which is 06:00 on 29 December 1899.
    const double whole = std::floor(days);
    qint64 ms = qint64(std::llround((days - whole) * 86400000.0));
    qint64 dayCount = qint64(whole);
    // Without the carry, 86400000 ms would make an invalid QTime, as the last valid value is
    // 86399999.
    if (ms >= 86400000) { // the fraction rounded up to midnight
        ms -= 86400000;
        ++dayCount;
    }
    return QDateTime(OleEpoch().addDays(dayCount), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// --- raw access ------------------------------------------------------------------

QString TSettingsFile::ReadRaw(const TSettingRow &row, bool *exists)
{
    QSettings settings(FFileName, QSettings::IniFormat);
    const QString key = StoredKey(row);
    const bool there = settings.contains(key);
    // An empty result alone is ambiguous, since a key may be stored with an empty text; callers
    // that must tell the two apart pass exists.
    if (exists)
        *exists = there;
    if (!there)
        return QString();
    return StoredText(settings.value(key));
}

QString TSettingsFile::StoredText(const QVariant &value)
{
    // A hand-edited text with a comma outside quotes reads back as a list.
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

bool TSettingsFile::Exists(const TSettingRow &row)
{
    // Asks through the virtual ReadRaw(), so an overriding class answers for its own store, and no
    // default gets written by the question.
    bool exists = false;
    ReadRaw(row, &exists);
    return exists;
}

bool TSettingsFile::Put(const TSettingRow &row, const QString *text, bool)
{
    QSettings settings(FFileName, QSettings::IniFormat);
    // Null and empty differ: a null pointer removes the key, while a pointer to an empty string
    // stores an empty value.
    if (text)
        settings.setValue(StoredKey(row), *text);
    else
        settings.remove(StoredKey(row));
    // QSettings buffers changes, so the sync forces the write now; only then does status() show
    // whether it succeeded.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        AddError(WriteError(row));
        return false;
    }
    return true;
}

QString TSettingsFile::WriteError(const TSettingRow &row) const
{
    // The three-argument arg() substitutes in one pass, so a "%1" inside the file name is left
    // alone.
    return QStringLiteral("%1, writing %2: %3").arg(Verb(row, "Set"), FFileName, WhyNotWritten(FFileName));
}

// --- checked numbers -------------------------------------------------------------

bool TSettingsFile::ReadChecked(const TSettingRow &row, const QString &text, double *value, const char *what)
{
    // *value is assigned even when the check fails, so callers use it only after a true result.
    // Whole-number kinds and ports go through toInt(), which rejects "2.5" instead of rounding it.
    bool ok = false;
    const QString trimmed = text.trimmed();
    *value = row.Kind == TSettingKind::Number || row.Kind == TSettingKind::Date ? trimmed.toDouble(&ok)
                                                                                : double(trimmed.toInt(&ok));
    if (!ok || !std::isfinite(*value)) {
        AddError(QStringLiteral("%1, the value is not %2; the default is used").arg(Verb(row, "Get"), QLatin1String(what)));
        return false;
    }
    if (!row.InRange(*value)) {
        AddError(QStringLiteral("%1, %2 is outside %3; the default is used")
                     .arg(Verb(row, "Get"), trimmed, row.RangeText()));
        return false;
    }
    return true;
}

bool TSettingsFile::WriteChecked(const TSettingRow &row, double value, const QString &text)
{
    // The finite test matters for a row without a range, where InRange() would let NaN and
    // infinity through.
    if (!std::isfinite(value) || !row.InRange(value)) {
        AddError(QStringLiteral("%1, %2 is outside %3; not stored").arg(Verb(row, "Set"), text, row.RangeText()));
        return false;
    }
    return Change(row, &text);
}

// --- typed access ----------------------------------------------------------------

QString TSettingsFile::ReadText(const TSettingRow &row)
{
    bool exists = false;
    const QString text = ReadRaw(row, &exists);
    const QString def = QString::fromLatin1(row.Default);
    if (!exists) {
        // A folder's default is returned without being stored, and an absent hash stays absent, so
        // reading it does not make it look set.
        if (row.Kind != TSettingKind::Folder && row.Kind != TSettingKind::Hash)
            Put(row, &def, true);
        return row.Kind == TSettingKind::Hash ? QString() : def;
    }
    if (row.Kind == TSettingKind::Port) {
        double port = 0;
        if (!ReadChecked(row, text, &port, "a port number"))
            return def;
        // The number is formatted anew, so a hand-edited " 010000 " is returned as "10000".
        return QString::number(int(port));
    }
    return text;
}

bool TSettingsFile::WriteText(const TSettingRow &row, const QString &value)
{
    if (row.Kind == TSettingKind::Port) {
        bool ok = false;
        const int port = value.trimmed().toInt(&ok);
        if (!ok || !row.InRange(port)) {
            AddError(QStringLiteral("%1, \"%2\" is no port number of %3; not stored")
                         .arg(Verb(row, "Set"), value, row.RangeText()));
            return false;
        }
    }
    // A port is stored as the caller gave it, surrounding spaces included; ReadText() trims them
    // when it parses the text.
    return Change(row, &value);
}

bool TSettingsFile::ReadFlag(const TSettingRow &row)
{
    bool exists = false;
    // Case and surrounding spaces do not matter, so " TRUE " reads as true. A key that is present
    // but empty matches no flag word and ends in the logged default below.
    const QString text = ReadRaw(row, &exists).trimmed().toLower();
    const bool def = FlagDefault(row);
    if (!exists) {
        const QString stored = DefaultText(row);
        Put(row, &stored, true);
        return def;
    }
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    AddError(QStringLiteral("%1, the value is not a flag; the default is used").arg(Verb(row, "Get")));
    return def;
}

bool TSettingsFile::WriteFlag(const TSettingRow &row, bool value)
{
    const QString text = value ? QStringLiteral("true") : QStringLiteral("false");
    return Change(row, &text);
}

double TSettingsFile::ReadNumber(const TSettingRow &row)
{
    bool exists = false;
    const QString text = ReadRaw(row, &exists);
    const double def = NumberDefault(row);
    if (!exists) {
        // The default is parsed and formatted again before it is stored, so the file gets the same
        // form that WriteNumber() produces.
        const QString stored = NumberText(def);
        Put(row, &stored, true);
        return def;
    }
    double value = 0;
    return ReadChecked(row, text, &value, "a number") ? value : def;
}

bool TSettingsFile::WriteNumber(const TSettingRow &row, double value)
{
    return WriteChecked(row, value, NumberText(value));
}

int TSettingsFile::ReadInteger(const TSettingRow &row)
{
    bool exists = false;
    const QString text = ReadRaw(row, &exists);
    const int def = int(NumberDefault(row));
    if (!exists) {
        const QString stored = QString::number(def);
        Put(row, &stored, true);
        return def;
    }
    double value = 0;
    return ReadChecked(row, text, &value, "a whole number") ? int(value) : def;
}

bool TSettingsFile::WriteInteger(const TSettingRow &row, int value)
{
    return WriteChecked(row, value, QString::number(value));
}

std::optional<int> TSettingsFile::ReadTableSize(const TSettingRow &row)
{
    bool exists = false;
    const QString text = ReadRaw(row, &exists);
    double value = 0;
    // Unlike the other getters, this one stores and substitutes nothing: a missing size is silent,
    // a bad one is logged by ReadChecked(), and both give nullopt.
    if (!exists || !ReadChecked(row, text, &value, "a whole number"))
        return std::nullopt;
    return int(value);
}

QDateTime TSettingsFile::ReadDate(const TSettingRow &row)
{
    // The clock is read once, so the date returned for a missing key is the same moment that is
    // stored for it.
    const QDateTime now = TClock::Current().Now();
    bool exists = false;
    const QString text = ReadRaw(row, &exists);
    if (!exists) {
        const QString stored = NumberText(DateTimeToDays(now));
        Put(row, &stored, true);
        return now;
    }
    double days = 0;
    return ReadChecked(row, text, &days, "a date") ? DaysToDateTime(days) : now;
}

bool TSettingsFile::WriteDate(const TSettingRow &row, const QDateTime &value)
{
    const double days = DateTimeToDays(value);
    // The range is checked in days, so the bounds of a date row are day counts and a refusal logs
    // the number, not a calendar date.
    return WriteChecked(row, days, NumberText(days));
}
