#include "core/Registryfrm.h"

#include "core/ErrorLog.h"
#include "core/MachineFolder.h"
#include "core/PasswordHash.h"

#include <QSqlDatabase>
#include <QSqlQuery>

TRegFrm *RegFrm = nullptr;

namespace {

constexpr int LastDataPathSize = 255; // User.LastDataPath is String(255)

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

// --- the default data folder ---------------------------------------------------

QString TRegFrm::GetDefaultDataPath()
{
    return File().ReadRaw(Setting::DefaultDataPath);
}

bool TRegFrm::SetDefaultDataPath(const QString &path)
{
    const QString old = GetDefaultDataPath();
    if (File().Exists(Setting::DefaultDataPath))
        File().Change(Setting::DefaultDataPath, &path);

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

QString TRegFrm::GetServerSocketAddress() { return File().ReadText(Setting::ServerSocketAddress); }
bool TRegFrm::SetServerSocketAddress(const QString &value) { return File().WriteText(Setting::ServerSocketAddress, value); }
QString TRegFrm::GetServerSocketPort() { return File().ReadText(Setting::ServerSocketPort); }
bool TRegFrm::SetServerSocketPort(const QString &value) { return File().WriteText(Setting::ServerSocketPort, value); }
double TRegFrm::GetServerIdleLimit() { return File().ReadNumber(Setting::ServerIdleLimit); }
bool TRegFrm::SetServerIdleLimit(double value) { return File().WriteNumber(Setting::ServerIdleLimit, value); }
QString TRegFrm::GetClientSocketAddress() { return File().ReadText(Setting::ClientSocketAddress); }
bool TRegFrm::SetClientSocketAddress(const QString &value) { return File().WriteText(Setting::ClientSocketAddress, value); }
QString TRegFrm::GetClientSocketPort() { return File().ReadText(Setting::ClientSocketPort); }
bool TRegFrm::SetClientSocketPort(const QString &value) { return File().WriteText(Setting::ClientSocketPort, value); }

bool TRegFrm::GetIsOldAbsorbance() { return File().ReadFlag(Setting::IsOldAbsorbance); }
bool TRegFrm::SetIsOldAbsorbance(bool value) { return File().WriteFlag(Setting::IsOldAbsorbance, value); }
bool TRegFrm::GetIsXLAOnly() { return File().ReadFlag(Setting::IsXLAOnly); }
bool TRegFrm::SetIsXLAOnly(bool value) { return File().WriteFlag(Setting::IsXLAOnly, value); }
bool TRegFrm::GetUseTTLRtp() { return File().ReadFlag(Setting::UseTTLRtp); }
bool TRegFrm::SetUseTTLRtp(bool value) { return File().WriteFlag(Setting::UseTTLRtp, value); }
bool TRegFrm::GetUsePlusEdgeRtp() { return File().ReadFlag(Setting::UsePlusEdgeRtp); }
bool TRegFrm::SetUsePlusEdgeRtp(bool value) { return File().WriteFlag(Setting::UsePlusEdgeRtp, value); }

double TRegFrm::GetSimDataOffset() { return File().ReadNumber(Setting::SimDataOffset); }
bool TRegFrm::SetSimDataOffset(double value) { return File().WriteNumber(Setting::SimDataOffset, value); }
bool TRegFrm::GetUseFullSimulation() { return File().ReadFlag(Setting::UseFullSimulation); }
bool TRegFrm::SetUseFullSimulation(bool value) { return File().WriteFlag(Setting::UseFullSimulation, value); }

double TRegFrm::GetCalStripThreshold() { return File().ReadNumber(Setting::CalStripThreshold); }
bool TRegFrm::SetCalStripThreshold(double value) { return File().WriteNumber(Setting::CalStripThreshold, value); }
double TRegFrm::GetFloMagnetAngleVoltage() { return File().ReadNumber(Setting::FloMagnetAngleVoltage); }
bool TRegFrm::SetFloMagnetAngleVoltage(double value) { return File().WriteNumber(Setting::FloMagnetAngleVoltage, value); }
double TRegFrm::GetCalStripWidthMax() { return File().ReadNumber(Setting::CalStripWidthMax); }
bool TRegFrm::SetCalStripWidthMax(double value) { return File().WriteNumber(Setting::CalStripWidthMax, value); }
double TRegFrm::GetCalStripWidthMin() { return File().ReadNumber(Setting::CalStripWidthMin); }
bool TRegFrm::SetCalStripWidthMin(double value) { return File().WriteNumber(Setting::CalStripWidthMin, value); }

QDateTime TRegFrm::GetLastServiceTime() { return File().ReadDate(Setting::LastServiceTime); }
bool TRegFrm::SetLastServiceTime(const QDateTime &value) { return File().WriteDate(Setting::LastServiceTime, value); }
double TRegFrm::GetServiceInterval() { return File().ReadNumber(Setting::ServiceInterval); }
bool TRegFrm::SetServiceInterval(double value) { return File().WriteNumber(Setting::ServiceInterval, value); }
QDateTime TRegFrm::GetLastFloServiceTime() { return File().ReadDate(Setting::LastFloServiceTime); }
bool TRegFrm::SetLastFloServiceTime(const QDateTime &value) { return File().WriteDate(Setting::LastFloServiceTime, value); }
double TRegFrm::GetFloServiceInterval() { return File().ReadNumber(Setting::FloServiceInterval); }
bool TRegFrm::SetFloServiceInterval(double value) { return File().WriteNumber(Setting::FloServiceInterval, value); }
QDateTime TRegFrm::GetLastAbsServiceTime() { return File().ReadDate(Setting::LastAbsServiceTime); }
bool TRegFrm::SetLastAbsServiceTime(const QDateTime &value) { return File().WriteDate(Setting::LastAbsServiceTime, value); }
double TRegFrm::GetAbsServiceInterval() { return File().ReadNumber(Setting::AbsServiceInterval); }
bool TRegFrm::SetAbsServiceInterval(double value) { return File().WriteNumber(Setting::AbsServiceInterval, value); }
QString TRegFrm::GetServiceContact() { return File().ReadText(Setting::ServiceContact); }
bool TRegFrm::SetServiceContact(const QString &value) { return File().WriteText(Setting::ServiceContact, value); }

double TRegFrm::GetPreWriteTime() { return File().ReadNumber(Setting::PreWriteTime); }
bool TRegFrm::SetPreWriteTime(double value) { return File().WriteNumber(Setting::PreWriteTime, value); }
bool TRegFrm::GetPreWriteSleep() { return File().ReadFlag(Setting::PreWriteSleep); }
bool TRegFrm::SetPreWriteSleep(bool value) { return File().WriteFlag(Setting::PreWriteSleep, value); }
double TRegFrm::GetPostWriteTime() { return File().ReadNumber(Setting::PostWriteTime); }
bool TRegFrm::SetPostWriteTime(double value) { return File().WriteNumber(Setting::PostWriteTime, value); }
bool TRegFrm::GetPostWriteSleep() { return File().ReadFlag(Setting::PostWriteSleep); }
bool TRegFrm::SetPostWriteSleep(bool value) { return File().WriteFlag(Setting::PostWriteSleep, value); }

void TRegFrm::WriteMissingDefaults()
{
    File().WriteMissingDefaults(TSettingSection::Config);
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
        return File().Change(row, nullptr);
    const QString hash = PasswordHash::Make(code);
    return File().Change(row, &hash);
}

bool TRegFrm::HasAccessCode(const TSettingRow &row)
{
    return PasswordHash::IsHash(File().ReadRaw(row));
}

bool TRegFrm::CheckAccessCode(const TSettingRow &row, const QString &typed)
{
    const QString stored = File().ReadRaw(row);
    return !typed.isEmpty() && PasswordHash::Verify(typed, stored);
}
