#pragma once
#include "core/SettingRows.h"

#include <QDateTime>
#include <QString>
#include <optional>

// Typed access to the rows of one settings file. Nothing is cached: every
// access opens the file, reads or writes one key and closes it again.
// A getter that finds its key missing writes the default back (but for the
// folder and the hash), so that it can be edited by hand. A value that is
// present but is not of its kind, or lies outside its range, is logged with
// the default used, and the hand-edited value is left as it is. A setter
// refuses a value outside the range (logged).
class TSettingsFile
{
public:
    explicit TSettingsFile(QString fileName);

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
    QString ReadRaw(const TSettingRow &row, bool *exists = nullptr);
    // For a table, whether its size is there.
    bool Exists(const TSettingRow &row);
    // Stores text as it is, or removes the key when text is null.
    bool Change(const TSettingRow &row, const QString *text);

    // Writes every missing row of the section at its default: the first start.
    void WriteMissingDefaults(TSettingSection section);

    // The default as the row's kind reads it.
    static double NumberDefault(const TSettingRow &row);
    static bool FlagDefault(const TSettingRow &row);

    // Date-times are stored as days since 30 December 1899, the fraction
    // being the local time of day.
    static double DateTimeToDays(const QDateTime &value);
    static QDateTime DaysToDateTime(double days);

private:
    // A number of the row's kind within its range, or nothing (logged).
    bool ReadChecked(const TSettingRow &row, const QString &text, double *value, const char *what);
    bool WriteChecked(const TSettingRow &row, double value, const QString &text);

    QString FFileName;
};
