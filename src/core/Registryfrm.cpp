/*
 * Keeps the settings of Config.ini in a hash by stored key: construction fills it from the file,
 * reads are answered from the hash alone, and a write reaches the file before the hash. A file
 * that fails to load goes through SetAside, which either renames it and writes the kept values to
 * a new one, or blocks file writes for the life of the object. The data path and access code
 * methods build on the same reads and writes, and the data path also updates the users in the open
 * machine database.
 */
#include "core/Registryfrm.h"

#include "core/Clock.h"
#include "core/ErrorLog.h"
#include "core/MachineFolder.h"
#include "core/PasswordHash.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cerrno>
#include <cstdio>
#include <cstring>


namespace {

constexpr int LastDataPathSize = 255; // User.LastDataPath is String(255)
constexpr qint64 MaxLookedAt = 1 << 20; // of a damaged file, for its NUL bytes

// Whether a row names the key (a table's entries below its name).
bool Named(const QString &key)
{
    // The slash keeps a table row from claiming longer names: with the key Abc, the entry Abc/1
    // matches by prefix, while Abcd does not.
    for (const TSettingRow *row : TSettingRow::All())
        if (key == TSettingsFile::StoredKey(*row)
            || (row->Kind == TSettingKind::Table && key.startsWith(row->Key() + QLatin1Char('/'))))
            return true;
    return false;
}

}

TRegFrm::TRegFrm(QObject *parent) : QObject(parent), TSettingsFile(FileName())
{
    setObjectName(QStringLiteral("RegFrm"));
    Load();
}

TRegFrm::~TRegFrm() = default;

QString TRegFrm::FileName()
{
    return MachineFolder::File(QStringLiteral("Config.ini"));
}

QString TRegFrm::Group()
{
    return QStringLiteral("SOFTWARE/BELTO/AUC/XL/Config");
}

// --- the values held -------------------------------------------------------------

void TRegFrm::Load()
{
    const QFileInfo info(Path());
    if (!info.exists())
        return; // the first start
    // The values are collected before the status is looked at, because SetAside decides from
    // FValues what is kept and what the log message says.
    QSettings settings(Path(), QSettings::IniFormat);
    for (const QString &key : settings.allKeys())
        FValues.insert(key, StoredText(settings.value(key)));
    // Tested before the status, so that a folder is reported as one whatever status QSettings
    // gives for it.
    if (info.isDir()) {
        SetAside(QStringLiteral("it is a folder"));
        return;
    }
    switch (settings.status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError: {
        // Opened again only for its error text, since QSettings reports no more than a status
        // code.
        QFile file(Path());
        file.open(QIODevice::ReadOnly);
        SetAside(QStringLiteral("it does not open (%1)").arg(file.errorString()));
        return;
    }
    case QSettings::FormatError: {
        // The search only picks the wording of the message. A NUL byte beyond the first
        // MaxLookedAt bytes is reported as lines that are no settings.
        QFile file(Path());
        const bool nul = file.open(QIODevice::ReadOnly) && file.read(MaxLookedAt).contains('\0');
        SetAside(nul ? QStringLiteral("it holds NUL bytes") : QStringLiteral("it holds lines that are no settings"));
        return;
    }
    }
}

void TRegFrm::SetAside(const QString &why)
{
    // What the damage made of its bytes is no setting.
    FValues.removeIf([](const auto &value) { return !Named(value.key()); });
    const QString stamp = TClock::Current().Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString kept = Path() + QStringLiteral(".damaged-") + stamp;
    // A name already taken gets a number: the second file set aside within the same second ends in
    // -2, the next in -3.
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = Path() + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    // A rename within the folder moves a folder as it moves a file.
    const bool moved = std::rename(QFile::encodeName(Path()).constData(), QFile::encodeName(kept).constData()) == 0;
    // errno is read straight after the rename, before another library call can overwrite it.
    const QString failure = moved ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    const QString used = FValues.isEmpty()      ? QStringLiteral("the defaults are used")
                         : FValues.size() == 1 ? QStringLiteral("the 1 value read from it is used, the defaults for the rest")
                                               : QStringLiteral("the %1 values read from it are used, the defaults for the rest")
                                                     .arg(FValues.size());
    if (!moved) {
        // From here on Put refuses ordinary writes and takes defaults into memory only, so the
        // unreadable file keeps its content.
        FWritable = false;
        AddError(QStringLiteral("%1 could not be read: %2. It could not be moved aside (%3) and is left as it is; %4, "
                                "and no setting is stored until the program starts again")
                     .arg(Path(), why, failure, used));
        return;
    }
    AddError(QStringLiteral("%1 could not be read: %2. It is kept as %3; %4, and a new %5 is written")
                 .arg(Path(), why, kept, used, QFileInfo(Path()).fileName()));
    if (FValues.isEmpty())
        return;
    QSettings settings(Path(), QSettings::IniFormat);
    for (auto it = FValues.cbegin(); it != FValues.cend(); ++it)
        settings.setValue(it.key(), it.value());
    // Forces the write now, so that the status below tells how it went.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        AddError(QStringLiteral("RegFrm, writing %1: %2").arg(Path(), WhyNotWritten(Path())));
}

QString TRegFrm::ReadRaw(const TSettingRow &row, bool *exists)
{
    // A missing value comes back as a null string; only the exists flag tells it from one that is
    // stored empty.
    const auto it = FValues.constFind(StoredKey(row));
    const bool there = it != FValues.cend();
    if (exists)
        *exists = there;
    return there ? *it : QString();
}

// A null text removes the value. An ordinary write that fails leaves the held value as it was and
// returns false; a default is held in memory even if the file did not take it, and returns true.
bool TRegFrm::Put(const TSettingRow &row, const QString *text, bool isDefault)
{
    if (FWritable) {
        // A default that could not be written is still what the program reads.
        if (!TSettingsFile::Put(row, text, isDefault) && !isDefault)
            return false;
    } else if (!isDefault) {
        AddError(WriteError(row));
        return false;
    }
    const QString key = StoredKey(row);
    const auto old = FValues.constFind(key);
    const bool had = old != FValues.cend();
    // Worked out before the hash is changed below, as the old value is gone afterwards. Removing a
    // value that was not there counts as no change.
    const bool same = text ? had && *old == *text : !had;
    if (text)
        FValues.insert(key, *text);
    else
        FValues.remove(key);
    // Sent after the hash is updated, so a receiver that reads the row at once gets the new value.
    // Defaults send nothing.
    if (!same && !isDefault)
        Q_EMIT changed(row);
    return true;
}

void TRegFrm::WriteMissingDefaults()
{
    QList<const TSettingRow *> missing;
    // Table rows are left out because their entries are stored below the row's key, so the key
    // itself being absent does not show that the table is missing.
    for (const TSettingRow *row : TSettingRow::All())
        if (row->Section == TSettingSection::Config && row->WrittenAtStart() && row->Kind != TSettingKind::Table
            && !FValues.contains(StoredKey(*row)))
            missing.append(row);
    if (missing.isEmpty())
        return;
    if (FWritable) {
        QSettings settings(Path(), QSettings::IniFormat);
        for (const TSettingRow *row : missing)
            settings.setValue(StoredKey(*row), DefaultText(*row));
        settings.sync();
        if (settings.status() != QSettings::NoError)
            AddError(QStringLiteral("RegFrm::WriteMissingDefaults, writing %1: %2").arg(Path(), WhyNotWritten(Path())));
    }
    // Done even when the file was not written, so that reads in this run find the rows present. No
    // changed signal is sent for them.
    for (const TSettingRow *row : missing)
        FValues.insert(StoredKey(*row), DefaultText(*row));
}

// --- the default data folder ---------------------------------------------------

bool TRegFrm::SetDefaultDataPath(const QString &path)
{
    // Read before the setting is changed, because the WHERE clause needs the path that is about to
    // be replaced.
    const QString old = ReadRaw(Setting::DefaultDataPath);
    if (Exists(Setting::DefaultDataPath))
        Change(Setting::DefaultDataPath, &path);

    // Both paths are bound values: the old one is outside text.
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("MachineDB"), false);
    // The connection is asked for without opening it: with the database closed the users are not
    // updated and the result is false, though the setting may already have changed.
    bool ok = db.isValid() && db.isOpen();
    if (ok) {
        QSqlQuery query(db);
        // COALESCE turns NULL into an empty text, so with an empty old path the users who have no
        // path yet receive the new one too.
        ok = query.prepare(QStringLiteral(
                 "UPDATE \"User\" SET \"LastDataPath\" = ? WHERE COALESCE(\"LastDataPath\", '') = ?"));
        if (ok) {
            // Only the users' copy is cut to the column size; the setting takes the whole path.
            query.addBindValue(path.left(LastDataPathSize));
            // A null QString would be bound as NULL, and a comparison with NULL matches no row.
            query.addBindValue(old.isEmpty() ? QStringLiteral("") : old); // never NULL
            ok = query.exec();
        }
    }
    if (!ok) {
        AddError(QStringLiteral("Changing Default Data Path"));
        return false;
    }
    return true;
}

// --- access codes --------------------------------------------------------------

// The service code ignores letter case: it is stored and checked in lower case.
bool TRegFrm::SetServiceAccessCode(const QString &code)
{
    return SetAccessCode(Setting::ServiceAccessHash, code.toLower());
}

bool TRegFrm::HasServiceAccessCode()
{
    return HasAccessCode(Setting::ServiceAccessHash);
}

bool TRegFrm::CheckServiceAccessCode(const QString &typed)
{
    return CheckAccessCode(Setting::ServiceAccessHash, typed.toLower());
}

bool TRegFrm::SetAlignAccessCode(const QString &code)
{
    return SetAccessCode(Setting::AlignAccessHash, code);
}

bool TRegFrm::HasAlignAccessCode()
{
    return HasAccessCode(Setting::AlignAccessHash);
}

bool TRegFrm::CheckAlignAccessCode(const QString &typed)
{
    return CheckAccessCode(Setting::AlignAccessHash, typed);
}

bool TRegFrm::SetAccessCode(const TSettingRow &row, const QString &code)
{
    if (code.isEmpty())
        return Change(row, nullptr);
    const QString hash = PasswordHash::Make(code);
    return Change(row, &hash);
}

bool TRegFrm::HasAccessCode(const TSettingRow &row)
{
    // A stored text that is not in the hash format counts as no code set, just as a missing value
    // does.
    return PasswordHash::IsHash(ReadRaw(row));
}

bool TRegFrm::CheckAccessCode(const TSettingRow &row, const QString &typed)
{
    const QString stored = ReadRaw(row);
    // An empty entry is refused before the stored text is even considered.
    return !typed.isEmpty() && PasswordHash::Verify(typed, stored);
}
