#include "core/Registryfrm.h"

#include "core/Clock.h"
#include "core/ErrorLog.h"
#include "core/MachineFolder.h"
#include "core/PasswordHash.h"

#include <QLocale>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cmath>

TRegFrm *RegFrm = nullptr;

namespace {

constexpr int LastDataPathSize = 255; // User.LastDataPath is String(255)

QString NumberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

const QDate &OleEpoch()
{
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

}

TRegFrm::TRegFrm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RegFrm"));
    setWindowTitle(QStringLiteral("ZEV Registry entries"));
}

TRegFrm::~TRegFrm()
{
    if (RegFrm == this)
        RegFrm = nullptr;
}

QString TRegFrm::FileName()
{
    return MachineFolder::File(QStringLiteral("Config.ini"));
}

QString TRegFrm::Group()
{
    return QStringLiteral("SOFTWARE/BELTO/AUC/XL/Config");
}

double TRegFrm::DateTimeToDays(const QDateTime &value)
{
    return double(OleEpoch().daysTo(value.date())) + value.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime TRegFrm::DaysToDateTime(double days)
{
    const double whole = std::floor(days);
    qint64 ms = qint64(std::llround((days - whole) * 86400000.0));
    qint64 dayCount = qint64(whole);
    if (ms >= 86400000) { // the fraction rounded up to midnight
        ms -= 86400000;
        ++dayCount;
    }
    return QDateTime(OleEpoch().addDays(dayCount), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// --- raw access: one settings object per read or write ---------------------

QString TRegFrm::ReadRaw(const char *name, bool *exists)
{
    QSettings settings(FileName(), QSettings::IniFormat);
    settings.beginGroup(Group());
    const QString key = QLatin1String(name);
    *exists = settings.contains(key);
    if (!*exists)
        return QString();
    // A hand-edited text with a comma outside quotes reads back as a list.
    const QVariant value = settings.value(key);
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

bool TRegFrm::Exists(const char *name)
{
    bool exists = false;
    ReadRaw(name, &exists);
    return exists;
}

bool TRegFrm::Write(const char *name, const QString &text)
{
    return Change(name, &text);
}

bool TRegFrm::Remove(const char *name)
{
    return Change(name, nullptr);
}

bool TRegFrm::Change(const char *name, const QString *text)
{
    QSettings settings(FileName(), QSettings::IniFormat);
    settings.beginGroup(Group());
    if (text)
        settings.setValue(QLatin1String(name), *text);
    else
        settings.remove(QLatin1String(name));
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        AddError(QStringLiteral("RegFrm::Set%1, writing %2").arg(QLatin1String(name), FileName()));
        return false;
    }
    return true;
}

// --- typed access ------------------------------------------------------------
// A value that is present but cannot be read as its type is logged and the
// default returned; the hand-edited value is left as it is.

QString TRegFrm::GetText(const char *name, const QString &def)
{
    bool exists = false;
    const QString text = ReadRaw(name, &exists);
    if (exists)
        return text;
    SetText(name, def);
    return def;
}

bool TRegFrm::SetText(const char *name, const QString &value)
{
    return Write(name, value);
}

bool TRegFrm::GetFlag(const char *name, bool def)
{
    bool exists = false;
    const QString text = ReadRaw(name, &exists).trimmed().toLower();
    if (!exists) {
        SetFlag(name, def);
        return def;
    }
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    AddError(QStringLiteral("RegFrm::Get%1, the value is not a flag").arg(QLatin1String(name)));
    return def;
}

bool TRegFrm::SetFlag(const char *name, bool value)
{
    return Write(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

double TRegFrm::GetNumber(const char *name, double def)
{
    bool exists = false;
    const QString text = ReadRaw(name, &exists);
    if (!exists) {
        SetNumber(name, def);
        return def;
    }
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        AddError(QStringLiteral("RegFrm::Get%1, the value is not a number").arg(QLatin1String(name)));
        return def;
    }
    return value;
}

bool TRegFrm::SetNumber(const char *name, double value)
{
    return Write(name, NumberText(value));
}

QDateTime TRegFrm::GetDate(const char *name)
{
    const QDateTime now = TClock::Current().Now();
    bool exists = false;
    const QString text = ReadRaw(name, &exists);
    if (!exists) {
        SetDate(name, now);
        return now;
    }
    bool ok = false;
    const double days = text.trimmed().toDouble(&ok);
    // Beyond a few thousand years the number is no date of ours.
    if (!ok || !std::isfinite(days) || std::fabs(days) > 3.0e6) {
        AddError(QStringLiteral("RegFrm::Get%1, the value is not a date").arg(QLatin1String(name)));
        return now;
    }
    return DaysToDateTime(days);
}

bool TRegFrm::SetDate(const char *name, const QDateTime &value)
{
    return SetNumber(name, DateTimeToDays(value));
}

// --- the default data folder ---------------------------------------------------

QString TRegFrm::GetDefaultDataPath()
{
    bool exists = false;
    return ReadRaw("DefaultDataPath", &exists);
}

bool TRegFrm::SetDefaultDataPath(const QString &path)
{
    const QString old = GetDefaultDataPath();
    if (Exists("DefaultDataPath"))
        Write("DefaultDataPath", path);

    // Both paths are bound values: the old one is outside text.
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("MachineDB"), false);
    bool ok = db.isValid() && db.isOpen();
    if (ok) {
        QSqlQuery query(db);
        ok = query.prepare(QStringLiteral(
                 "UPDATE \"User\" SET \"LastDataPath\" = ? WHERE COALESCE(\"LastDataPath\", '') = ?"));
        if (ok) {
            query.addBindValue(path.left(LastDataPathSize));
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

// --- the values ------------------------------------------------------------------

QString TRegFrm::GetServerSocketAddress() { return GetText("ServerSocketAddress", QStringLiteral("127.0.0.1")); }
bool TRegFrm::SetServerSocketAddress(const QString &value) { return SetText("ServerSocketAddress", value); }
QString TRegFrm::GetServerSocketPort() { return GetText("ServerSocketPort", QStringLiteral("10000")); }
bool TRegFrm::SetServerSocketPort(const QString &value) { return SetText("ServerSocketPort", value); }
double TRegFrm::GetServerIdleLimit()
{
    constexpr double def = 30.0, low = 5.0, high = 3600.0;
    const double value = GetNumber("ServerIdleLimit", def);
    if (value >= low && value <= high)
        return value;
    AddError(QStringLiteral("RegFrm::GetServerIdleLimit, %1 s is outside %2 to %3 s; %4 s used")
                 .arg(value)
                 .arg(low)
                 .arg(high)
                 .arg(def));
    return def;
}
bool TRegFrm::SetServerIdleLimit(double value) { return SetNumber("ServerIdleLimit", value); }
QString TRegFrm::GetClientSocketAddress() { return GetText("ClientSocketAddress", QStringLiteral("127.0.0.1")); }
bool TRegFrm::SetClientSocketAddress(const QString &value) { return SetText("ClientSocketAddress", value); }
QString TRegFrm::GetClientSocketPort() { return GetText("ClientSocketPort", QStringLiteral("10001")); }
bool TRegFrm::SetClientSocketPort(const QString &value) { return SetText("ClientSocketPort", value); }

bool TRegFrm::GetIsOldAbsorbance() { return GetFlag("IsOldAbsorbance", false); }
bool TRegFrm::SetIsOldAbsorbance(bool value) { return SetFlag("IsOldAbsorbance", value); }
bool TRegFrm::GetIsXLAOnly() { return GetFlag("IsXLAOnly", false); }
bool TRegFrm::SetIsXLAOnly(bool value) { return SetFlag("IsXLAOnly", value); }
bool TRegFrm::GetUseTTLRtp() { return GetFlag("UseTTLRtp", false); }
bool TRegFrm::SetUseTTLRtp(bool value) { return SetFlag("UseTTLRtp", value); }
bool TRegFrm::GetUsePlusEdgeRtp() { return GetFlag("UsePlusEdgeRtp", false); }
bool TRegFrm::SetUsePlusEdgeRtp(bool value) { return SetFlag("UsePlusEdgeRtp", value); }

double TRegFrm::GetSimDataOffset() { return GetNumber("SimDataOffset", 7.0); }
bool TRegFrm::SetSimDataOffset(double value) { return SetNumber("SimDataOffset", value); }
bool TRegFrm::GetUseFullSimulation() { return GetFlag("UseFullSimulation", true); }
bool TRegFrm::SetUseFullSimulation(bool value) { return SetFlag("UseFullSimulation", value); }

double TRegFrm::GetCalStripThreshold() { return GetNumber("CalStripThreshold", 500.0); }
bool TRegFrm::SetCalStripThreshold(double value) { return SetNumber("CalStripThreshold", value); }
double TRegFrm::GetFloMagnetAngleVoltage() { return GetNumber("FloMagnetAngleVoltage", 0.3); }
bool TRegFrm::SetFloMagnetAngleVoltage(double value) { return SetNumber("FloMagnetAngleVoltage", value); }
double TRegFrm::GetCalStripWidthMax() { return GetNumber("CalStripWidthMax", 7.0); }
bool TRegFrm::SetCalStripWidthMax(double value) { return SetNumber("CalStripWidthMax", value); }
double TRegFrm::GetCalStripWidthMin() { return GetNumber("CalStripWidthMin", 1.0); }
bool TRegFrm::SetCalStripWidthMin(double value) { return SetNumber("CalStripWidthMin", value); }

QDateTime TRegFrm::GetLastServiceTime() { return GetDate("LastServiceTime"); }
bool TRegFrm::SetLastServiceTime(const QDateTime &value) { return SetDate("LastServiceTime", value); }
double TRegFrm::GetServiceInterval() { return GetNumber("ServiceInterval", 365.0); }
bool TRegFrm::SetServiceInterval(double value) { return SetNumber("ServiceInterval", value); }
QDateTime TRegFrm::GetLastFloServiceTime() { return GetDate("LastFloServiceTime"); }
bool TRegFrm::SetLastFloServiceTime(const QDateTime &value) { return SetDate("LastFloServiceTime", value); }
double TRegFrm::GetFloServiceInterval() { return GetNumber("FloServiceInterval", 1000.0); }
bool TRegFrm::SetFloServiceInterval(double value) { return SetNumber("FloServiceInterval", value); }
QDateTime TRegFrm::GetLastAbsServiceTime() { return GetDate("LastAbsServiceTime"); }
bool TRegFrm::SetLastAbsServiceTime(const QDateTime &value) { return SetDate("LastAbsServiceTime", value); }
double TRegFrm::GetAbsServiceInterval() { return GetNumber("AbsServiceInterval", 1000.0); }
bool TRegFrm::SetAbsServiceInterval(double value) { return SetNumber("AbsServiceInterval", value); }
QString TRegFrm::GetServiceContact() { return GetText("ServiceContact", QString()); }
bool TRegFrm::SetServiceContact(const QString &value) { return SetText("ServiceContact", value); }

double TRegFrm::GetPreWriteTime() { return GetNumber("PreWriteTime", 0.0); }
bool TRegFrm::SetPreWriteTime(double value) { return SetNumber("PreWriteTime", value); }
bool TRegFrm::GetPreWriteSleep() { return GetFlag("PreWriteSleep", false); }
bool TRegFrm::SetPreWriteSleep(bool value) { return SetFlag("PreWriteSleep", value); }
double TRegFrm::GetPostWriteTime() { return GetNumber("PostWriteTime", 0.0); }
bool TRegFrm::SetPostWriteTime(double value) { return SetNumber("PostWriteTime", value); }
bool TRegFrm::GetPostWriteSleep() { return GetFlag("PostWriteSleep", false); }
bool TRegFrm::SetPostWriteSleep(bool value) { return SetFlag("PostWriteSleep", value); }

void TRegFrm::WriteMissingDefaults()
{
    if (!Exists("DefaultDataPath"))
        Write("DefaultDataPath", QString());
    GetServerSocketAddress();
    GetServerSocketPort();
    GetServerIdleLimit();
    GetClientSocketAddress();
    GetClientSocketPort();
    GetIsOldAbsorbance();
    GetIsXLAOnly();
    GetUseTTLRtp();
    GetUsePlusEdgeRtp();
    GetSimDataOffset();
    GetUseFullSimulation();
    GetCalStripThreshold();
    GetFloMagnetAngleVoltage();
    GetCalStripWidthMax();
    GetCalStripWidthMin();
    GetLastServiceTime();
    GetServiceInterval();
    GetLastFloServiceTime();
    GetFloServiceInterval();
    GetLastAbsServiceTime();
    GetAbsServiceInterval();
    GetServiceContact();
    GetPreWriteTime();
    GetPreWriteSleep();
    GetPostWriteTime();
    GetPostWriteSleep();
}

// --- access codes --------------------------------------------------------------

namespace {
constexpr const char *ServiceHashName = "ServiceAccessHash";
constexpr const char *AlignHashName = "AlignAccessHash";
}

// The service code ignores letter case: it is stored and checked in lower case.
bool TRegFrm::SetServiceAccessCode(const QString &code)
{
    return SetAccessCode(ServiceHashName, code.toLower());
}

bool TRegFrm::HasServiceAccessCode()
{
    return HasAccessCode(ServiceHashName);
}

bool TRegFrm::CheckServiceAccessCode(const QString &typed)
{
    return CheckAccessCode(ServiceHashName, typed.toLower());
}

bool TRegFrm::SetAlignAccessCode(const QString &code)
{
    return SetAccessCode(AlignHashName, code);
}

bool TRegFrm::HasAlignAccessCode()
{
    return HasAccessCode(AlignHashName);
}

bool TRegFrm::CheckAlignAccessCode(const QString &typed)
{
    return CheckAccessCode(AlignHashName, typed);
}

bool TRegFrm::SetAccessCode(const char *name, const QString &code)
{
    if (code.isEmpty())
        return Remove(name);
    return Write(name, PasswordHash::Make(code));
}

bool TRegFrm::HasAccessCode(const char *name)
{
    bool exists = false;
    return PasswordHash::IsHash(ReadRaw(name, &exists));
}

bool TRegFrm::CheckAccessCode(const char *name, const QString &typed)
{
    bool exists = false;
    const QString stored = ReadRaw(name, &exists);
    return !typed.isEmpty() && PasswordHash::Verify(typed, stored);
}
