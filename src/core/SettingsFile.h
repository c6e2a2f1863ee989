#pragma once
#include "core/SettingRows.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

// Typed access to the rows of one settings file. Here nothing is kept: every
// access opens the file, reads or writes one key and closes it again (the
// program's store, TRegFrm, holds the values instead).
// A getter that finds its key missing writes the default back (but for the
// folder and the hash), so that it can be edited by hand. A value that is
// present but is not of its kind, or lies outside its range, is logged with
// the default used, and the hand-edited value is left as it is. A setter
// refuses a value outside the range (logged).
class TSettingsFile
{
public:
    explicit TSettingsFile(QString fileName);
    virtual ~TSettingsFile() = default;

    // The value as the row's kind reads it: a text (a text, port, folder or
    // hash), a flag, a number, a whole number (and a table's size) or a date.
    QVariant Read(const TSettingRow &row);
    // The value written as the row's kind writes it; false when refused.
    bool Write(const TSettingRow &row, const QVariant &value);

    QString ReadText(const TSettingRow &row);
    bool WriteText(const TSettingRow &row, const QString &value);
    bool ReadFlag(const TSettingRow &row);
    bool WriteFlag(const TSettingRow &row, bool value);
    double ReadNumber(const TSettingRow &row);
    bool WriteNumber(const TSettingRow &row, double value);
    int ReadInteger(const TSettingRow &row);
    bool WriteInteger(const TSettingRow &row, int value);
    // A table's size; nothing when it is missing or bad (logged).
    std::optional<int> ReadTableSize(const TSettingRow &row);
    // The current date and time by default.
    QDateTime ReadDate(const TSettingRow &row);
    bool WriteDate(const TSettingRow &row, const QDateTime &value);

    // The stored text, unchecked and never written; empty when missing.
    virtual QString ReadRaw(const TSettingRow &row, bool *exists = nullptr);
    // For a table, whether its size is there.
    bool Exists(const TSettingRow &row);
    // Stores text as it is, or removes the key when text is null.
    bool Change(const TSettingRow &row, const QString *text) { return Put(row, text, false); }

    // The default as the row's kind reads it.
    static double NumberDefault(const TSettingRow &row);
    static bool FlagDefault(const TSettingRow &row);

    // Date-times are stored as days since 30 December 1899, the fraction
    // being the local time of day.
    static double DateTimeToDays(const QDateTime &value);
    static QDateTime DaysToDateTime(double days);

    // The key a row is stored under (a table's size below its name).
    static QString StoredKey(const TSettingRow &row);
    // The text a default of the row's kind is stored as (a date's: now).
    static QString DefaultText(const TSettingRow &row);
    // A value as QSettings read it, as the text it stands for.
    static QString StoredText(const QVariant &value);
    // Why a write of the file failed, as far as the file and its folder tell.
    static QString WhyNotWritten(const QString &fileName);

protected:
    // Stores text (null: removes the key). A default is what a read of a
    // missing key writes back: no change of the value it reads.
    virtual bool Put(const TSettingRow &row, const QString *text, bool isDefault);
    const QString &Path() const { return FFileName; }
    // The error log's line for a failed write of the row, with its reason.
    QString WriteError(const TSettingRow &row) const;

private:
    // A number of the row's kind within its range, or nothing (logged).
    bool ReadChecked(const TSettingRow &row, const QString &text, double *value, const char *what);
    bool WriteChecked(const TSettingRow &row, double value, const QString &text);

    QString FFileName;
};
