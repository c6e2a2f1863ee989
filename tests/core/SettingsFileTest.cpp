// The typed reading of a settings file: flags as they are written by hand,
// date-times at the edge of a day, and the rows a missing key is not
// written back for.
#include "LogCapture.h"
#include "core/SettingRows.h"
#include "core/SettingsFile.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SettingsFileTest : public ::testing::Test
{
protected:
    QString File() const { return Dir.filePath("Config.ini"); }
    void SetRaw(const TSettingRow &row, const QString &text)
    {
        QSettings settings(File(), QSettings::IniFormat);
        settings.setValue(row.Key(), text);
    }
    QStringList Keys()
    {
        QSettings settings(File(), QSettings::IniFormat);
        return settings.allKeys();
    }
    QTemporaryDir Dir;
};

} // namespace

// A flag reads "true"/"false" in any case and "1"/"0"; anything else is
// logged and reads the default; a missing one is written back at it.
TEST_F(SettingsFileTest, AFlagReadsTrueFalseOneAndZero)
{
    const struct {
        const char *Stored;
        bool Read, Logged;
    } cases[] = {{"true", true, false},  {"1", true, false},   {" True ", true, false}, {"false", false, false},
                 {"0", false, false},    {"FALSE", false, false}, {"yes", false, true},  {"2", false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Stored);
        SetRaw(Setting::UseTTLRtp, QString::fromLatin1(c.Stored));
        TLogCapture log;
        TSettingsFile file(File());
        EXPECT_EQ(file.ReadFlag(Setting::UseTTLRtp), c.Read);
        EXPECT_EQ(log.Matching("UseTTLRtp").size(), c.Logged ? 1 : 0);
    }
    QSettings(File(), QSettings::IniFormat).clear();
    TSettingsFile file(File());
    EXPECT_FALSE(file.ReadFlag(Setting::UseTTLRtp));
    EXPECT_TRUE(Keys().filter("UseTTLRtp").size() == 1);
    EXPECT_EQ(file.ReadRaw(Setting::UseTTLRtp), "false");
}

// Days since 30 December 1899 whose fraction rounds to a whole day are the
// next day's midnight, not an invalid time of day.
TEST_F(SettingsFileTest, ADateWhoseTimeRoundsToMidnightIsTheNextDay)
{
    const QDate day(2026, 12, 25);
    const double whole = QDate(1899, 12, 30).daysTo(day);
    EXPECT_EQ(TSettingsFile::DaysToDateTime(whole + 1 - 1e-10), QDateTime(day.addDays(1), QTime(0, 0)));
    EXPECT_EQ(TSettingsFile::DaysToDateTime(whole + 0.5), QDateTime(day, QTime(12, 0)));
    const QDateTime stamp(day, QTime(23, 59, 59, 999));
    EXPECT_EQ(TSettingsFile::DaysToDateTime(TSettingsFile::DateTimeToDays(stamp)), stamp);
    for (const double days : {whole + 1 - 1e-10, whole + 0.999999999})
        EXPECT_TRUE(TSettingsFile::DaysToDateTime(days).isValid()) << days;
}

// A missing access code's hash and a missing data folder read empty and are
// not written back: an empty hash would read as a code set, and the folder
// is made when first needed. Other rows are written back at their default.
TEST_F(SettingsFileTest, NoKeyIsWrittenBackForAMissingHashOrFolder)
{
    TSettingsFile file(File());
    EXPECT_EQ(file.ReadText(Setting::ServiceAccessHash), "");
    EXPECT_EQ(file.ReadText(Setting::DefaultDataPath), "");
    EXPECT_TRUE(Keys().filter("ServiceAccessHash").isEmpty());
    EXPECT_TRUE(Keys().filter("DefaultDataPath").isEmpty());
    file.ReadText(Setting::ServerSocketAddress);
    EXPECT_EQ(Keys().filter("ServerSocketAddress").size(), 1);
}
