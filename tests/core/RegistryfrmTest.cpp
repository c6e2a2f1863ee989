/*
 * Runs the settings store against an INI file that the tests also reach directly, through
 * short-lived QSettings objects or raw bytes. The store holds what it read when it was made, so a
 * test that edits the file by hand must make the store anew before the edit shows. The table of
 * setting rows drives the bulk checks, with expected values derived from each row. A virtual clock
 * gives the time for date defaults and for the names of damaged files set aside. Further fixtures
 * add an in-memory user database and a settings file that cannot be read.
 */
#include "LogCapture.h"
#include "core/Clock.h"
#include "core/PasswordHash.h"
#include "core/Registryfrm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <optional>
#include <gtest/gtest.h>

namespace {

// The caller owns the result and must delete it: QSettings writes pending changes when it is
// destroyed. The helpers below hold it in a unique_ptr, so SetRaw's change is in the file by the
// time it returns.
QSettings *OpenSettings()
{
    auto *settings = new QSettings(TRegFrm::FileName(), QSettings::IniFormat);
    settings->beginGroup(TRegFrm::Group());
    return settings;
}

bool Stored(const QString &name)
{
    std::unique_ptr<QSettings> s(OpenSettings());
    return s->contains(name);
}

QString Raw(const QString &name)
{
    std::unique_ptr<QSettings> s(OpenSettings());
    return s->value(name).toString();
}

void SetRaw(const QString &name, const QString &value)
{
    std::unique_ptr<QSettings> s(OpenSettings());
    s->setValue(name, value);
}

QStringList StoredNames()
{
    std::unique_ptr<QSettings> s(OpenSettings());
    return s->childKeys();
}

class RegFrmTest : public ::testing::Test
{
protected:
    // The store reads the file when it is made: after the file is gone.
    void SetUp() override
    {
        QFile::remove(TRegFrm::FileName());
        Reg.emplace();
    }
    // A store made anew reads what was written by hand.
    void Reread() { Reg.emplace(); }
    // Declared before Reg, so the clock is there before a store is made and outlives it. Tests
    // compare dates with Now() for equality, which needs the time to stand still between the two
    // calls.
    TVirtualClockScope Clock;
    std::optional<TRegFrm> Reg;
};

// Every plain value of the program's section (the folder and the access codes
// have tests of their own), with a value other than its default that its row
// takes, made from the row.
struct Value {
    const TSettingRow &Row;
    QVariant Get(TRegFrm &r) const { return r.Read(Row); }
    bool Set(TRegFrm &r, const QVariant &v) const { return r.Write(Row, v); }
    // What the getter must return when nothing is stored. A port has no case of its own and is
    // compared as text, and a date's default is the present time of the virtual clock.
    QVariant Default() const
    {
        switch (Row.Kind) {
        case TSettingKind::Flag: return QVariant(TSettingsFile::FlagDefault(Row));
        case TSettingKind::Number: return QVariant(TSettingsFile::NumberDefault(Row));
        case TSettingKind::Date: return QVariant(TClock::Current().Now());
        default: return QVariant(QString::fromLatin1(Row.Default));
        }
    }
    QVariant Other() const
    {
        switch (Row.Kind) {
        case TSettingKind::Flag: return QVariant(!TSettingsFile::FlagDefault(Row));
        case TSettingKind::Number: {
            const double def = TSettingsFile::NumberDefault(Row);
            // Three eighths into the range, so 0 to 8 gives 3; if 3 were the default, the next
            // line would take 8 instead. Without a range the result is the default plus 1.25,
            // which also shows whether fractions are kept.
            const double other = Row.HasRange() ? Row.Min + (Row.Max - Row.Min) * 0.375 : def + 1.25;
            return QVariant(other == def ? Row.Max : other);
        }
        // The 250 ms show whether the stored day number keeps milliseconds.
        case TSettingKind::Date: return QVariant(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7, 250)));
        case TSettingKind::Port: return QVariant(QString::number(int(Row.Min + Row.Max) / 2));
        // Comma, semicolon, quotes and # can have a meaning in INI files, so this text comes back
        // whole only if it is quoted or escaped on its way to the file.
        default: return QVariant(QStringLiteral("Service desk, room 4; \"ask for Kim\" #2"));
        }
    }
};

const std::vector<Value> &Values()
{
    static const std::vector<Value> values = [] {
        std::vector<Value> all;
        for (const TSettingRow *row : TSettingRow::All())
            if (row->Section == TSettingSection::Config && row->Kind != TSettingKind::Folder
                && row->Kind != TSettingKind::Hash)
                all.push_back(Value{*row});
        return all;
    }();
    return values;
}

}

TEST_F(RegFrmTest, EachGetterReturnsItsDefaultAndCreatesOnlyItsOwnValue)
{
    for (const Value &v : Values()) {
        SCOPED_TRACE(v.Row.Name);
        // Starting each round without a file lets the name check below see just what this one
        // getter wrote. Reg is not made anew, so it must not put back values it holds from earlier
        // rounds.
        QFile::remove(TRegFrm::FileName());
        const QVariant expected = v.Default();
        const QVariant got = v.Get(*Reg);
        // Checked on its own because QVariant equality converts between number types: an int 500
        // would equal a double 500.0.
        EXPECT_EQ(got.metaType(), expected.metaType());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(StoredNames(), QStringList{QString::fromLatin1(v.Row.Name)});
        // A second read finds the stored default.
        EXPECT_EQ(v.Get(*Reg), expected);
    }
}

TEST_F(RegFrmTest, StoredValuesAreReturnedAndSurviveANewObject)
{
    for (const Value &v : Values())
        EXPECT_TRUE(v.Set(*Reg, v.Other())) << v.Row.Name;
    // Made while Reg still exists, so each write has to reach the file at once and not when the
    // store is destroyed.
    TRegFrm fresh;
    for (const Value &v : Values())
        EXPECT_EQ(v.Get(fresh), v.Other()) << v.Row.Name;
}

TEST_F(RegFrmTest, FirstStartWritesEveryValueAtItsDefault)
{
    Reg->WriteMissingDefaults();
    QStringList expected;
    for (const TSettingRow *row : TSettingRow::All())
        if (row->Section == TSettingSection::Config && row->WrittenAtStart())
            expected << QString::fromLatin1(row->Name);
    QStringList names = StoredNames();
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
    EXPECT_EQ(Raw("DefaultDataPath"), QString());
    EXPECT_EQ(Raw("UseFullSimulation"), "true");
    EXPECT_EQ(Raw("FloMagnetAngleVoltage"), "0.3");
    EXPECT_EQ(TRegFrm::DaysToDateTime(Raw("LastServiceTime").toDouble()), TClock::Current().Now());

    // A value already there is kept.
    Reg->WriteText(Setting::ServerSocketPort, "11111");
    Reg->WriteMissingDefaults();
    EXPECT_EQ(Reg->ReadText(Setting::ServerSocketPort), "11111");
}

TEST_F(RegFrmTest, MissingDefaultDataPathIsNeverWrittenByItsGetter)
{
    EXPECT_EQ(Reg->ReadText(Setting::DefaultDataPath), QString());
    EXPECT_FALSE(Stored("DefaultDataPath"));
    SetRaw("DefaultDataPath", "/srv/data");
    Reread();
    EXPECT_EQ(Reg->ReadText(Setting::DefaultDataPath), "/srv/data");
}

TEST_F(RegFrmTest, WrongTypedValueIsLoggedAndLeftAsItIs)
{
    TLogCapture log;
    SetRaw("CalStripThreshold", "abc");
    SetRaw("UseFullSimulation", "maybe");
    SetRaw("LastServiceTime", "soon");
    Reread();
    // Text that does not convert gives the default: 500, true and the present time. Each getter is
    // called once here, which is why one log line apiece is expected.
    EXPECT_EQ(Reg->ReadNumber(Setting::CalStripThreshold), 500.0);
    EXPECT_TRUE(Reg->ReadFlag(Setting::UseFullSimulation));
    EXPECT_EQ(Reg->ReadDate(Setting::LastServiceTime), TClock::Current().Now());
    EXPECT_EQ(Raw("CalStripThreshold"), "abc");
    EXPECT_EQ(Raw("UseFullSimulation"), "maybe");
    EXPECT_EQ(log.Matching("RegFrm::GetCalStripThreshold").size(), 1);
    EXPECT_EQ(log.Matching("RegFrm::GetUseFullSimulation").size(), 1);
    EXPECT_EQ(log.Matching("RegFrm::GetLastServiceTime").size(), 1);
}

TEST_F(RegFrmTest, HandEditedTextWithCommaReadsWhole)
{
    // Written as bytes and not with SetRaw, because QSettings would quote the comma. Left
    // unquoted, the comma makes QSettings read a list of two strings, for which
    // QVariant::toString() gives an empty text.
    QFile file(TRegFrm::FileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The form a hand edit of the file leaves behind.
    file.write("[SOFTWARE]\nBELTO\\AUC\\XL\\Config\\ServiceContact=Lab services, phone 123\n");
    file.close();
    Reread();
    EXPECT_EQ(Reg->ReadText(Setting::ServiceContact), "Lab services, phone 123");
}

// Values are held: what a store wrote reaches its readers without the file,
// and those who follow a value learn of each change once.
TEST_F(RegFrmTest, AWriteIsHeldAndToldToThoseWhoFollow)
{
    QList<const TSettingRow *> told;
    QObject::connect(&*Reg, &TRegFrm::changed, [&told](const TSettingRow &row) { told.append(&row); });
    Reg->ReadNumber(Setting::ServerIdleLimit); // a default written back is no change
    // The first 120 is a change, the second succeeds but changes nothing, and the refused 1 leaves
    // 120 in place. With the access code that makes two entries in told.
    EXPECT_TRUE(Reg->WriteNumber(Setting::ServerIdleLimit, 120));
    EXPECT_TRUE(Reg->WriteNumber(Setting::ServerIdleLimit, 120));
    EXPECT_FALSE(Reg->WriteNumber(Setting::ServerIdleLimit, 1)); // refused
    EXPECT_TRUE(Reg->SetAlignAccessCode("Mirror7"));
    EXPECT_EQ(told, (QList<const TSettingRow *>{&Setting::ServerIdleLimit, &Setting::AlignAccessHash}));
    EXPECT_EQ(Raw("ServerIdleLimit"), "120");
    // There is no Reread after this, so the 120 that Reg holds wins over the 60 now in the file.
    SetRaw("ServerIdleLimit", "60"); // by hand, while the program runs
    EXPECT_EQ(Reg->ReadNumber(Setting::ServerIdleLimit), 120);
}

TEST(RegFrmDates, DayNumbersOfDateTimes)
{
    // Day 0 begins at midnight on 30 December 1899 and the fraction is the time of day, so noon
    // adds 0.5 and six o'clock 0.25.
    EXPECT_EQ(TRegFrm::DateTimeToDays(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_EQ(TRegFrm::DateTimeToDays(QDateTime(QDate(2000, 1, 1), QTime(12, 0))), 36526.5);
    EXPECT_EQ(TRegFrm::DaysToDateTime(36526.25), QDateTime(QDate(2000, 1, 1), QTime(6, 0)));
    // The last millisecond of a day must not be rounded up to the next midnight. It is about
    // 1.2e-8 of a day, which a double can still tell apart at this size.
    const QDateTime t(QDate(2026, 12, 19), QTime(23, 59, 59, 999));
    EXPECT_EQ(TRegFrm::DaysToDateTime(TRegFrm::DateTimeToDays(t)), t);
}

// --- access codes ---------------------------------------------------------------

TEST_F(RegFrmTest, AccessCodesAreStoredOnlyAsSaltedHashes)
{
    EXPECT_FALSE(Reg->HasServiceAccessCode());
    EXPECT_FALSE(Reg->CheckServiceAccessCode(""));
    EXPECT_FALSE(Reg->CheckServiceAccessCode("anything"));
    EXPECT_FALSE(Reg->HasAlignAccessCode());

    ASSERT_TRUE(Reg->SetServiceAccessCode("Rotor42"));
    ASSERT_TRUE(Reg->SetAlignAccessCode("Mirror7"));
    QFile file(TRegFrm::FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // Lower-case rotor42 is searched for too, since the service code is matched without regard to
    // case and could have been stored folded.
    for (const char *clear : {"Rotor42", "rotor42", "Mirror7"})
        EXPECT_FALSE(content.contains(clear)) << clear;
    EXPECT_TRUE(PasswordHash::IsHash(Raw("ServiceAccessHash")));
    EXPECT_TRUE(PasswordHash::IsHash(Raw("AlignAccessHash")));

    TRegFrm fresh;
    EXPECT_TRUE(fresh.HasServiceAccessCode());
    // The service code ignores letter case, the alignment code does not.
    EXPECT_TRUE(fresh.CheckServiceAccessCode("ROTOR42"));
    EXPECT_TRUE(fresh.CheckServiceAccessCode("rotor42"));
    EXPECT_FALSE(fresh.CheckServiceAccessCode("rotor43"));
    EXPECT_TRUE(fresh.CheckAlignAccessCode("Mirror7"));
    EXPECT_FALSE(fresh.CheckAlignAccessCode("mirror7"));
    EXPECT_FALSE(fresh.CheckAlignAccessCode("Rotor42"));

    // The same code hashed again gets a new salt.
    const QString first = Raw("AlignAccessHash");
    Reg->SetAlignAccessCode("Mirror7");
    EXPECT_NE(Raw("AlignAccessHash"), first);

    // An empty code locks again.
    Reg->SetServiceAccessCode("");
    EXPECT_FALSE(Reg->HasServiceAccessCode());
    EXPECT_FALSE(Reg->CheckServiceAccessCode("rotor42"));
}

TEST_F(RegFrmTest, HandWrittenClearCodeUnlocksNothing)
{
    SetRaw("ServiceAccessHash", "rotor42");
    // The marker starts like a hash but is not one, so it counts as no code, just as the clear
    // text in the service value does.
    SetRaw("AlignAccessHash", PasswordHash::LockedMarker);
    Reread();
    EXPECT_FALSE(Reg->HasServiceAccessCode());
    EXPECT_FALSE(Reg->CheckServiceAccessCode("rotor42"));
    EXPECT_FALSE(Reg->HasAlignAccessCode());
    EXPECT_FALSE(Reg->CheckAlignAccessCode(""));
}

// --- the default data folder and the users --------------------------------------

namespace {

class DefaultDataPathTest : public RegFrmTest
{
protected:
    void SetUp() override
    {
        RegFrmTest::SetUp();
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "MachineDB");
        db.setDatabaseName(":memory:");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE \"User\" (\"UserID\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "\"UserName\" VARCHAR(50), \"LastDataPath\" VARCHAR(255))"));
    }
    void TearDown() override
    {
        // The handle is a temporary that dies with this statement. QSqlDatabase::removeDatabase
        // needs all handles and queries on the connection to be gone, which is why the helpers
        // keep theirs local.
        QSqlDatabase::database("MachineDB").close();
        QSqlDatabase::removeDatabase("MachineDB");
    }
    void AddUser(const QString &name, const QVariant &path)
    {
        QSqlQuery q(QSqlDatabase::database("MachineDB"));
        q.prepare("INSERT INTO \"User\" (\"UserName\", \"LastDataPath\") VALUES (?, ?)");
        q.addBindValue(name);
        q.addBindValue(path);
        ASSERT_TRUE(q.exec());
    }
    QString PathOf(const QString &name)
    {
        QSqlQuery q(QSqlDatabase::database("MachineDB"));
        q.prepare("SELECT \"LastDataPath\" FROM \"User\" WHERE \"UserName\" = ?");
        q.addBindValue(name);
        q.exec();
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
};

}

TEST_F(DefaultDataPathTest, MissingValueStaysMissingButUsersOnTheEmptyPathMove)
{
    AddUser("a", "");
    AddUser("b", QVariant()); // never assigned
    AddUser("c", "/home/c/data");
    // With no stored value the old path counts as empty. Both the empty text and NULL match it, so
    // a and b move while c keeps its own folder.
    EXPECT_TRUE(Reg->SetDefaultDataPath("/srv/zev"));
    EXPECT_FALSE(Stored("DefaultDataPath"));
    EXPECT_EQ(PathOf("a"), "/srv/zev");
    EXPECT_EQ(PathOf("b"), "/srv/zev");
    EXPECT_EQ(PathOf("c"), "/home/c/data");
}

TEST_F(DefaultDataPathTest, EveryUserOnAnOldPathWithAQuoteMoves)
{
    // Pasted into SQL, these quotes would end the literal early and change the condition. User d
    // sits on the part before the first quote and must stay there, which shows that the whole path
    // is compared as data.
    const QString old = "/data/O'Brien's ' OR '1'='1";
    SetRaw("DefaultDataPath", old);
    Reread();
    for (const char *name : {"a", "b", "c"})
        AddUser(name, old);
    AddUser("d", "/data/O");
    EXPECT_TRUE(Reg->SetDefaultDataPath("/data/new"));
    EXPECT_EQ(Reg->ReadText(Setting::DefaultDataPath), "/data/new");
    for (const char *name : {"a", "b", "c"})
        EXPECT_EQ(PathOf(name), "/data/new") << name;
    EXPECT_EQ(PathOf("d"), "/data/O");
}

TEST_F(RegFrmTest, DefaultDataPathWithoutDatabaseIsAFailureAndLogged)
{
    TLogCapture log;
    SetRaw("DefaultDataPath", "/old");
    Reread();
    EXPECT_FALSE(Reg->SetDefaultDataPath("/new"));
    EXPECT_EQ(log.Matching("Changing Default Data Path").size(), 1);
}

// --- a settings file that cannot be read --------------------------------------

namespace {

// Lists what was set aside next to the settings file. Folders and hidden entries are asked for
// too, since the damaged thing can itself be a folder and a name can begin with a dot.
QStringList Damaged()
{
    const QFileInfo file(TRegFrm::FileName());
    return file.dir().entryList({file.fileName() + QStringLiteral(".damaged-*")},
                                QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Not built on RegFrmTest, whose set-up makes a store at once: here the damage must be in place
// before the first store reads the file.
class DamagedConfigTest : public ::testing::Test
{
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean()
    {
        const QFileInfo file(TRegFrm::FileName());
        for (const QString &name : Damaged())
            QFileInfo(file.dir().filePath(name)).isDir() ? QDir(file.dir().filePath(name)).removeRecursively()
                                                         : QFile::remove(file.dir().filePath(name));
        QDir(file.filePath()).removeRecursively();
        QFile::remove(file.filePath());
    }
    static void WriteFile(const QByteArray &content)
    {
        QFile file(TRegFrm::FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    static QByteArray Content(const QString &name)
    {
        QFile file(QFileInfo(TRegFrm::FileName()).dir().filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    TVirtualClockScope Clock;
};

QByteArray Garbage()
{
    QByteArray bytes;
    // The values run from 1 to 255: i = 0 gives 11 + 1 = 12, and i = 7 gives 270 % 255 + 1 = 16. A
    // NUL would blur the line between this case and the one of NUL bytes.
    for (int i = 0; i < 300; ++i)
        bytes.append(char((i * 37 + 11) % 255 + 1)); // no NUL among them
    return bytes;
}

}

// The first start's defaults do not go over a file that could not be read:
// it is kept beside the new one, what was read of it is used, and the log
// says so once, with the reason.
TEST_F(DamagedConfigTest, AFileThatCannotBeReadIsKeptBesideAndWhatItHeldIsUsed)
{
    // The leading newline ends the garbage's last line, so that the section header starts a line
    // of its own.
    const QByteArray valid = "\n[SOFTWARE]\nBELTO\\AUC\\XL\\Config\\ServerIdleLimit=120\n";
    struct Case {
        const char *Name;
        QByteArray Content;
        const char *Why;
        double IdleLimit;
    } cases[] = {
        {"NUL bytes", QByteArray(4096, '\0'), "NUL bytes", 30},
        {"binary bytes before valid lines", Garbage() + valid, "lines that are no settings", 120},
        {"a folder", QByteArray(), "a folder", 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The clock stands still, so each case expects the same name for its kept file, and
        // leftovers of the case before would clash with it.
        Clean();
        if (c.Content.isEmpty())
            ASSERT_TRUE(QDir().mkpath(TRegFrm::FileName()));
        else
            WriteFile(c.Content);
        // Made before the store, because the file is read, and the damage met, in the store's
        // constructor.
        TLogCapture log;
        TRegFrm reg;
        reg.WriteMissingDefaults();
        EXPECT_EQ(reg.ReadNumber(Setting::ServerIdleLimit), c.IdleLimit);

        // The quotes in the format keep the letters of damaged- from being read as date fields: 4
        // March 2021, 05:06:07 gives .damaged-20210304-050607 after the file's name.
        const QString kept = QFileInfo(TRegFrm::FileName()).fileName()
                             + TClock::Current().Now().toString(QStringLiteral(".'damaged-'yyyyMMdd-HHmmss"));
        EXPECT_EQ(Damaged(), QStringList{kept});
        if (!c.Content.isEmpty()) {
            EXPECT_EQ(Content(kept), c.Content);
        }
        ASSERT_EQ(log.Texts.size(), 1) << log.Texts.join('\n').toStdString();
        EXPECT_TRUE(log.Texts[0].contains(QLatin1String(c.Why))) << log.Texts[0].toStdString();
        EXPECT_TRUE(log.Texts[0].contains(kept)) << log.Texts[0].toStdString();
        EXPECT_TRUE(log.Texts[0].contains(c.IdleLimit == 30 ? QStringLiteral("the defaults are used")
                                                            : QStringLiteral("the 1 value read from it is used")))
            << log.Texts[0].toStdString();

        // The new file holds every value, and the next start reads it in silence.
        ASSERT_TRUE(QFileInfo(TRegFrm::FileName()).isFile());
        TLogCapture again;
        TRegFrm next;
        EXPECT_EQ(next.ReadNumber(Setting::ServerIdleLimit), c.IdleLimit);
        EXPECT_TRUE(next.Exists(Setting::UseFullSimulation));
        EXPECT_TRUE(again.Texts.isEmpty()) << again.Texts.join('\n').toStdString();
    }
}
