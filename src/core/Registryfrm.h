#pragma once
#include "core/SettingsFile.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

class QSettings;

// The settings of this installation (as opposed to the machine database),
// stored in Config.ini in the machine folder: each value is a row of
// core/SettingRows.h, read and written through the typed access below
// (TSettingsFile: the default written back when missing, a value out of its
// range logged with the default used). The named getters and setters are the
// established ones; a new setting needs only its row.
//
// A hidden window (never shown; closing it only hides it), reached through
// the global RegFrm.
class TRegFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TRegFrm(QWidget *parent = nullptr);
    ~TRegFrm() override;

    // The settings file and the group that holds the values.
    static QString FileName();
    static QString Group();

    // Date-times are stored as days since 30 December 1899, the fraction
    // being the local time of day.
    static double DateTimeToDays(const QDateTime &value) { return TSettingsFile::DateTimeToDays(value); }
    static QDateTime DaysToDateTime(double days) { return TSettingsFile::DaysToDateTime(days); }

    // The typed access to any row of the program's section.
    QString ReadText(const TSettingRow &row) { return File().ReadText(row); }
    bool WriteText(const TSettingRow &row, const QString &value) { return File().WriteText(row, value); }
    bool ReadFlag(const TSettingRow &row) { return File().ReadFlag(row); }
    bool WriteFlag(const TSettingRow &row, bool value) { return File().WriteFlag(row, value); }
    double ReadNumber(const TSettingRow &row) { return File().ReadNumber(row); }
    bool WriteNumber(const TSettingRow &row, double value) { return File().WriteNumber(row, value); }
    int ReadInteger(const TSettingRow &row) { return File().ReadInteger(row); }
    bool WriteInteger(const TSettingRow &row, int value) { return File().WriteInteger(row, value); }
    QDateTime ReadDate(const TSettingRow &row) { return File().ReadDate(row); }
    bool WriteDate(const TSettingRow &row, const QDateTime &value) { return File().WriteDate(row, value); }

    // Writes every missing row of the program's section at its default, so
    // that a fresh Config.ini holds every value; DefaultDataPath is created
    // empty, so that SetDefaultDataPath can later store a folder.
    void WriteMissingDefaults();

    // The stored text, or empty when missing; never writes.
    QString GetDefaultDataPath();
    // Stores the path when the value exists, and moves every user whose
    // LastDataPath is the old path to the new one. False (and logged) when
    // the users could not be updated.
    bool SetDefaultDataPath(const QString &path);

    QString GetServerSocketAddress();
    bool SetServerSocketAddress(const QString &value);
    QString GetServerSocketPort();
    bool SetServerSocketPort(const QString &value);
    QString GetClientSocketAddress();
    bool SetClientSocketAddress(const QString &value);
    QString GetClientSocketPort();
    bool SetClientSocketPort(const QString &value);
    // Seconds a logged-in remote connection may stay silent and keep its
    // place from a new login when every place is taken (5 to 3600; a value
    // outside is logged and the default used).
    double GetServerIdleLimit();
    bool SetServerIdleLimit(double value);

    bool GetIsOldAbsorbance();
    bool SetIsOldAbsorbance(bool value);
    bool GetIsXLAOnly();
    bool SetIsXLAOnly(bool value);
    bool GetUseTTLRtp();
    bool SetUseTTLRtp(bool value);
    bool GetUsePlusEdgeRtp();
    bool SetUsePlusEdgeRtp(bool value);

    double GetSimDataOffset();
    bool SetSimDataOffset(double value);
    bool GetUseFullSimulation();
    bool SetUseFullSimulation(bool value);

    double GetCalStripThreshold();
    bool SetCalStripThreshold(double value);
    double GetFloMagnetAngleVoltage();
    bool SetFloMagnetAngleVoltage(double value);
    double GetCalStripWidthMax();
    bool SetCalStripWidthMax(double value);
    double GetCalStripWidthMin();
    bool SetCalStripWidthMin(double value);

    QDateTime GetLastServiceTime();
    bool SetLastServiceTime(const QDateTime &value);
    double GetServiceInterval();
    bool SetServiceInterval(double value);
    QDateTime GetLastFloServiceTime();
    bool SetLastFloServiceTime(const QDateTime &value);
    double GetFloServiceInterval();
    bool SetFloServiceInterval(double value);
    QDateTime GetLastAbsServiceTime();
    bool SetLastAbsServiceTime(const QDateTime &value);
    double GetAbsServiceInterval();
    bool SetAbsServiceInterval(double value);
    // Who services the instrument and how to reach them (completes the
    // service reminders); empty until configured.
    QString GetServiceContact();
    bool SetServiceContact(const QString &value);

    double GetPreWriteTime();
    bool SetPreWriteTime(double value);
    bool GetPreWriteSleep();
    bool SetPreWriteSleep(bool value);
    double GetPostWriteTime();
    bool SetPostWriteTime(double value);
    bool GetPostWriteSleep();
    bool SetPostWriteSleep(bool value);

    // Access codes of the service menu and of the mirror alignment. Only a
    // salted hash is stored; the menus stay locked while no code is set.
    // The service code ignores letter case, the alignment code does not.
    // An empty code removes the stored hash (locks again).
    bool SetServiceAccessCode(const QString &code);
    bool HasServiceAccessCode();
    bool CheckServiceAccessCode(const QString &typed);
    bool SetAlignAccessCode(const QString &code);
    bool HasAlignAccessCode();
    bool CheckAlignAccessCode(const QString &typed);

private:
    static TSettingsFile File() { return TSettingsFile(FileName()); }
    bool SetAccessCode(const TSettingRow &row, const QString &code);
    bool HasAccessCode(const TSettingRow &row);
    bool CheckAccessCode(const TSettingRow &row, const QString &typed);
};

extern TRegFrm *RegFrm;
