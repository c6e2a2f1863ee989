#pragma once
#include <QDateTime>
#include <QString>
#include <QWidget>

class QSettings;

// The settings of this installation (as opposed to the machine database):
// one typed getter and one setter per value, stored in Config.ini in the
// machine folder. A getter that finds its value missing writes the default
// back, so after the first start every value exists and can be edited by hand.
// Nothing is cached: every access opens the file, reads or writes one value
// and closes it again.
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
    static double DateTimeToDays(const QDateTime &value);
    static QDateTime DaysToDateTime(double days);

    // Touches every getter, so that a fresh Config.ini holds every value at
    // its default; DefaultDataPath is created empty when missing, so that
    // SetDefaultDataPath can later store a folder.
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
    QString GetText(const char *name, const QString &def);
    bool SetText(const char *name, const QString &value);
    bool GetFlag(const char *name, bool def);
    bool SetFlag(const char *name, bool value);
    double GetNumber(const char *name, double def);
    bool SetNumber(const char *name, double value);
    QDateTime GetDate(const char *name);
    bool SetDate(const char *name, const QDateTime &value);

    bool Exists(const char *name);
    bool Write(const char *name, const QString &text);
    bool Remove(const char *name);
    // Writes text, or removes the entry when text is null.
    bool Change(const char *name, const QString *text);
    QString ReadRaw(const char *name, bool *exists);
    bool SetAccessCode(const char *name, const QString &code);
    bool HasAccessCode(const char *name);
    bool CheckAccessCode(const char *name, const QString &typed);
};

extern TRegFrm *RegFrm;
