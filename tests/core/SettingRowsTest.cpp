/*
 * Runs the settings code against a real ini file at TRegFrm::FileName() and compares what it
 * writes, reads and logs with the rows. Tests put raw text into the file through QSettings, past
 * the range checks, then read it through the typed readers while a TLogCapture collects the
 * messages. The file is the state that all steps share, so it is removed around each test and
 * again between cases; a value left by one case would otherwise be read by the next.
 */
#include "LogCapture.h"
#include "core/Clock.h"
#include "core/Registryfrm.h"
#include "core/SettingRows.h"
#include "core/SettingsFile.h"
#include "platform/ComediSettings.h"

#include <QFile>
#include <QSet>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

class SettingRows : public ::testing::Test
{
protected:
    // Removed before as well as after, so that a file left by an aborted run can't pass for a
    // first start.
    void SetUp() override { QFile::remove(TRegFrm::FileName()); }
    void TearDown() override { QFile::remove(TRegFrm::FileName()); }
    void SetRaw(const TSettingRow &row, const QString &text)
    {
        // The QSettings object lives for this call only: its destructor writes the change to disk,
        // where the reader opened next finds it.
        QSettings settings(TRegFrm::FileName(), QSettings::IniFormat);
        // A table has no value under its own key; its entry count is stored under "/size", so that
        // is what a raw text replaces.
        settings.setValue(row.Kind == TSettingKind::Table ? row.Key() + "/size" : row.Key(), text);
    }
    QString Raw(const TSettingRow &row)
    {
        // Looks under the plain key, so it doesn't suit a Table row, whose count lies one level
        // deeper.
        QSettings settings(TRegFrm::FileName(), QSettings::IniFormat);
        return settings.value(row.Key()).toString();
    }
    // The value as the row's kind reads it, as text.
    QString Read(const TSettingRow &row)
    {
        TSettingsFile file(TRegFrm::FileName());
        switch (row.Kind) {
        case TSettingKind::Number: return QString::number(file.ReadNumber(row));
        case TSettingKind::Integer: return QString::number(file.ReadInteger(row));
        // Three decimals of a day are steps of 86.4 seconds, fine enough to tell a stored date
        // from the default.
        case TSettingKind::Date: return QString::number(TSettingsFile::DateTimeToDays(file.ReadDate(row)), 'f', 3);
        default: return file.ReadText(row);
        }
    }
    // A date row's default is compared for equality with TClock::Current().Now(), which needs a
    // clock that stands still between the write and the check.
    TVirtualClockScope Clock;
};

} // namespace

// What the program writes at its first start is exactly the rows: each at its
// default, and no key that no row names (a key read under a name of its own,
// or written under a second name).
TEST_F(SettingRows, TheFirstStartWritesEveryRowAtItsDefaultAndNoOtherKey)
{
    // Both calls belong to the start, and the keys are collected only after the two, so a row may
    // be written by either.
    TRegFrm().WriteMissingDefaults();
    TComediSettings::Read(TRegFrm::FileName());

    QSettings file(TRegFrm::FileName(), QSettings::IniFormat);
    const QStringList keys = file.allKeys();
    QSet<QString> rowKeys;
    for (const TSettingRow *row : TSettingRow::All()) {
        SCOPED_TRACE(row->Name);
        // Compared in lower case, so two rows whose keys differ only in case count as one name.
        EXPECT_FALSE(rowKeys.contains(row->Key().toLower())) << "two rows under one name";
        rowKeys.insert(row->Key().toLower());
        if (!row->WrittenAtStart()) {
            EXPECT_FALSE(file.contains(row->Key()));
            continue;
        }
        const QString stored = row->Kind == TSettingKind::Table ? row->Key() + "/size" : row->Key();
        ASSERT_TRUE(file.contains(stored));
        if (row->Kind == TSettingKind::Date) {
            EXPECT_EQ(TSettingsFile::DaysToDateTime(file.value(stored).toDouble()), TClock::Current().Now());
        } else if (row->Kind != TSettingKind::Table) {
            // Compared as text, not as a number: a default spelled "0.50" and stored as "0.5"
            // would fail.
            EXPECT_EQ(file.value(stored).toString(), QString::fromLatin1(row->Default));
        }
        // A default outside its own range could never be read back.
        if (row->Kind == TSettingKind::Number || row->Kind == TSettingKind::Integer) {
            EXPECT_TRUE(row->InRange(TSettingsFile::NumberDefault(*row)));
        }
    }
    // The reverse direction: each key in the file must lead back to a row. Table entries such as
    // "Comedi/BoardTypes/1/Name" match by prefix, and the slash in the prefix keeps a longer name
    // that merely begins alike from passing.
    for (const QString &key : keys) {
        bool named = false;
        for (const TSettingRow *row : TSettingRow::All())
            named = named || key == row->Key()
                    || (row->Kind == TSettingKind::Table && key.startsWith(row->Key() + QLatin1Char('/')));
        EXPECT_TRUE(named) << key.toStdString() << " has no row";
    }
    // Once written, a second start changes nothing.
    const QByteArray before = [] {
        // Read inside a lambda so that the file is closed again before the second start may write
        // to it.
        QFile f(TRegFrm::FileName());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    TRegFrm().WriteMissingDefaults();
    TComediSettings::Read(TRegFrm::FileName());
    QFile again(TRegFrm::FileName());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // Comparing bytes also catches a rewrite that keeps the values but changes their order or
    // spelling.
    EXPECT_EQ(again.readAll(), before);
}

// A hand-edited value at and beyond the ends of its range: inside it is
// read, outside it is logged with the default used and left in the file.
TEST_F(SettingRows, AValueOutsideItsRangeIsLoggedAndTheDefaultUsed)
{
    // The ranges include their ends: SimDataOffset reads -15 and 15 but refuses 15.5, and
    // ServerSocketPort reads 1 and 65535 but refuses 0. Text that is no number, such as "ten
    // thousand", is treated like a value out of range.
    struct Case {
        const TSettingRow &Row;
        const char *Stored;
        const char *Read; // nullptr: the default
    } cases[] = {
        {Setting::SimDataOffset, "-15", "-15"},
        {Setting::SimDataOffset, "15", "15"},
        {Setting::SimDataOffset, "15.5", nullptr},
        {Setting::SimDataOffset, "-1e9", nullptr},
        {Setting::ServiceInterval, "1", "1"},
        {Setting::ServiceInterval, "1000", "1000"},
        {Setting::ServiceInterval, "0", nullptr},
        {Setting::ServiceInterval, "-1e9", nullptr},
        {Setting::FloServiceInterval, "10001", nullptr},
        {Setting::PreWriteTime, "1000", "1000"},
        {Setting::PreWriteTime, "-1e9", nullptr},
        {Setting::PostWriteTime, "-0.5", nullptr},
        {Setting::PostWriteTime, "1e9", nullptr},
        {Setting::FloMagnetAngleVoltage, "1.5", nullptr},
        {Setting::ServerSocketPort, "1", "1"},
        {Setting::ServerSocketPort, "65535", "65535"},
        {Setting::ServerSocketPort, "0", nullptr},
        {Setting::ServerSocketPort, "-1", nullptr},
        {Setting::ServerSocketPort, "70000", nullptr},
        {Setting::ServerSocketPort, "ten thousand", nullptr},
        {Setting::ClientSocketPort, "65536", nullptr},
        {Setting::AuxBoard, "15", "15"},
        {Setting::AuxBoard, "16", nullptr},
        {Setting::AuxFirstLine, "-1", nullptr},
        {Setting::LastServiceTime, "3000001", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Row.Name) + "=" + c.Stored);
        QFile::remove(TRegFrm::FileName());
        SetRaw(c.Row, QString::fromLatin1(c.Stored));
        TLogCapture log;
        const QString read = Read(c.Row);
        if (c.Read) {
            EXPECT_EQ(read, QString::fromLatin1(c.Read));
            EXPECT_TRUE(log.Texts.isEmpty());
            continue;
        }
        // With the key gone, the same reader yields the default, so the table needn't repeat it.
        // The capture is still active here, so the count of one below also proves that a missing
        // key logs nothing.
        QFile::remove(TRegFrm::FileName());
        EXPECT_EQ(read, Read(c.Row)) << "the default";
        ASSERT_EQ(log.Texts.size(), 1);
        EXPECT_TRUE(log.Texts[0].contains(QLatin1String(c.Row.Name)));
        // The file was removed above, so the bad text is stored anew; only then does a further
        // read show whether reading overwrites it.
        SetRaw(c.Row, QString::fromLatin1(c.Stored));
        Read(c.Row);
        EXPECT_EQ(Raw(c.Row), QString::fromLatin1(c.Stored)) << "the hand edit stays";
    }
}

TEST_F(SettingRows, ASetterRefusesAValueOutsideTheRange)
{
    TRegFrm reg;
    TLogCapture log;
    // The end of the range is accepted and a hundredth beyond it refused. Each of the three
    // refusals returns false and logs once.
    EXPECT_TRUE(reg.WriteNumber(Setting::SimDataOffset, -15));
    EXPECT_FALSE(reg.WriteNumber(Setting::SimDataOffset, -15.01));
    EXPECT_FALSE(reg.WriteText(Setting::ServerSocketPort, QStringLiteral("70000")));
    EXPECT_FALSE(reg.WriteText(Setting::ClientSocketPort, QStringLiteral("port")));
    EXPECT_EQ(log.Texts.size(), 3);
    // A refused write leaves the earlier value in place: -15 stays, and the port, never stored,
    // still reads its default.
    EXPECT_EQ(reg.ReadNumber(Setting::SimDataOffset), -15);
    EXPECT_EQ(reg.ReadText(Setting::ServerSocketPort), QString::fromLatin1(Setting::ServerSocketPort.Default));
}

// A board table's size is checked before its entries are read: a huge one
// reads the default table at once.
TEST_F(SettingRows, ABoardTableSizeOutsideItsRangeReadsTheDefaultTable)
{
    struct Case {
        const char *Size;
        qsizetype Entries; // -1: the default table
    } cases[] = {{"2000000000", -1}, {"1000000", -1}, {"257", -1}, {"-1", -1}, {"many", -1}, {"256", 256}, {"0", 0}};
    // Sizes 0 to 256 are accepted. The file holds 256 full entries in each case, so a refused size
    // can't be put down to missing entries, and "0" must give an empty table rather than the
    // default one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Size);
        QFile::remove(TRegFrm::FileName());
        {
            QSettings settings(TRegFrm::FileName(), QSettings::IniFormat);
            for (int i = 1; i <= 256; ++i) {
                settings.setValue(QStringLiteral("Comedi/BoardTypes/%1/Name").arg(i), QStringLiteral("board%1").arg(i));
                settings.setValue(QStringLiteral("Comedi/BoardTypes/%1/TypeId").arg(i), 300 + i);
            }
        }
        // Comes after the block above has closed its QSettings, so the entries are on disk before
        // the size is added.
        SetRaw(Setting::BoardTypes, QString::fromLatin1(c.Size));
        TLogCapture log;
        const TComediSettings read = TComediSettings::Read(TRegFrm::FileName());
        if (c.Entries < 0) {
            EXPECT_EQ(read.BoardTypes.size(), TComediSettings::DefaultBoardTypes().size());
            EXPECT_EQ(read.BoardTypes[0].Name, TComediSettings::DefaultBoardTypes()[0].Name);
            // Counts only messages that name the table; the accepted sizes below must log nothing
            // at all.
            EXPECT_EQ(log.Matching("BoardTypes").size(), 1);
            QSettings settings(TRegFrm::FileName(), QSettings::IniFormat);
            // The refused size stays in the file as it was typed, like other hand edits.
            EXPECT_EQ(settings.value("Comedi/BoardTypes/size").toString(), QString::fromLatin1(c.Size));
        } else {
            EXPECT_EQ(read.BoardTypes.size(), c.Entries);
            EXPECT_TRUE(log.Texts.isEmpty());
        }
    }
}
