#include "LogCapture.h"
#include "core/Clock.h"
#include "core/PasswordHash.h"
#include "core/Registryfrm.h"

#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>

namespace {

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
    void SetUp() override { QFile::remove(TRegFrm::FileName()); }
    TVirtualClockScope Clock;
    TRegFrm Reg;
};

// One entry per named getter and setter: the row it must use and a value
// other than the default. The defaults are the rows' own.
struct Value {
    const TSettingRow &Row;
    std::function<QVariant(TRegFrm &)> Get;
    std::function<bool(TRegFrm &, const QVariant &)> Set;
    QVariant Other;
    QVariant Default() const
    {
        switch (Row.Kind) {
        case TSettingKind::Flag: return QVariant(TSettingsFile::FlagDefault(Row));
        case TSettingKind::Number: return QVariant(TSettingsFile::NumberDefault(Row));
        case TSettingKind::Date: return QVariant(TClock::Current().Now());
        default: return QVariant(QString::fromLatin1(Row.Default));
        }
    }
};

#define TEXT(N, O) \
    Value{Setting::N, [](TRegFrm &r) { return QVariant(r.Get##N()); }, \
          [](TRegFrm &r, const QVariant &v) { return r.Set##N(v.toString()); }, QVariant(QString(O))}
#define FLAG(N) \
    Value{Setting::N, [](TRegFrm &r) { return QVariant(r.Get##N()); }, \
          [](TRegFrm &r, const QVariant &v) { return r.Set##N(v.toBool()); }, \
          QVariant(!TSettingsFile::FlagDefault(Setting::N))}
#define NUMBER(N, O) \
    Value{Setting::N, [](TRegFrm &r) { return QVariant(r.Get##N()); }, \
          [](TRegFrm &r, const QVariant &v) { return r.Set##N(v.toDouble()); }, QVariant(double(O))}
#define DATE(N) \
    Value{Setting::N, [](TRegFrm &r) { return QVariant(r.Get##N()); }, \
          [](TRegFrm &r, const QVariant &v) { return r.Set##N(v.toDateTime()); }, \
          QVariant(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7, 250)))}

const std::vector<Value> &Values()
{
    static const std::vector<Value> values = {
        TEXT(ServerSocketAddress, "192.168.1.20"),
        TEXT(ServerSocketPort, "12000"),
        NUMBER(ServerIdleLimit, 120.0),
        TEXT(ClientSocketAddress, "10.0.0.7"),
        TEXT(ClientSocketPort, "12001"),
        FLAG(IsOldAbsorbance),
        FLAG(IsXLAOnly),
        FLAG(UseTTLRtp),
        FLAG(UsePlusEdgeRtp),
        NUMBER(SimDataOffset, -12.5),
        FLAG(UseFullSimulation),
        NUMBER(CalStripThreshold, 650.25),
        NUMBER(FloMagnetAngleVoltage, 0.45),
        NUMBER(CalStripWidthMax, 9.5),
        NUMBER(CalStripWidthMin, 0.1),
        DATE(LastServiceTime),
        NUMBER(ServiceInterval, 180.0),
        DATE(LastFloServiceTime),
        NUMBER(FloServiceInterval, 1500.0),
        DATE(LastAbsServiceTime),
        NUMBER(AbsServiceInterval, 750.0),
        TEXT(ServiceContact, "Service desk, room 4; \"ask for Kim\" #2"),
        NUMBER(PreWriteTime, 2.0),
        FLAG(PreWriteSleep),
        NUMBER(PostWriteTime, 3.0),
        FLAG(PostWriteSleep),
    };
    return values;
}

}

TEST_F(RegFrmTest, EachGetterReturnsItsDefaultAndCreatesOnlyItsOwnValue)
{
    for (const Value &v : Values()) {
        SCOPED_TRACE(v.Row.Name);
        QFile::remove(TRegFrm::FileName());
        const QVariant expected = v.Default();
        const QVariant got = v.Get(Reg);
        EXPECT_EQ(got.metaType(), expected.metaType());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(StoredNames(), QStringList{QString::fromLatin1(v.Row.Name)});
        // A second read finds the stored default.
        EXPECT_EQ(v.Get(Reg), expected);
    }
}

TEST_F(RegFrmTest, StoredValuesAreReturnedAndSurviveANewObject)
{
    for (const Value &v : Values())
        EXPECT_TRUE(v.Set(Reg, v.Other)) << v.Row.Name;
    TRegFrm fresh;
    for (const Value &v : Values())
        EXPECT_EQ(v.Get(fresh), v.Other) << v.Row.Name;
}

TEST_F(RegFrmTest, FirstStartWritesEveryValueAtItsDefault)
{
    Reg.WriteMissingDefaults();
    QStringList expected{QStringLiteral("DefaultDataPath")};
    for (const Value &v : Values())
        expected << QString::fromLatin1(v.Row.Name);
    QStringList names = StoredNames();
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
    EXPECT_EQ(Raw("DefaultDataPath"), QString());
    EXPECT_EQ(Raw("UseFullSimulation"), "true");
    EXPECT_EQ(Raw("FloMagnetAngleVoltage"), "0.3");
    EXPECT_EQ(TRegFrm::DaysToDateTime(Raw("LastServiceTime").toDouble()), TClock::Current().Now());

    // A value already there is kept.
    Reg.SetServerSocketPort("11111");
    Reg.WriteMissingDefaults();
    EXPECT_EQ(Reg.GetServerSocketPort(), "11111");
}

TEST_F(RegFrmTest, MissingDefaultDataPathIsNeverWrittenByItsGetter)
{
    EXPECT_EQ(Reg.GetDefaultDataPath(), QString());
    EXPECT_FALSE(Stored("DefaultDataPath"));
    SetRaw("DefaultDataPath", "/srv/data");
    EXPECT_EQ(Reg.GetDefaultDataPath(), "/srv/data");
}

TEST_F(RegFrmTest, WrongTypedValueIsLoggedAndLeftAsItIs)
{
    TLogCapture log;
    SetRaw("CalStripThreshold", "abc");
    SetRaw("UseFullSimulation", "maybe");
    SetRaw("LastServiceTime", "soon");
    EXPECT_EQ(Reg.GetCalStripThreshold(), 500.0);
    EXPECT_TRUE(Reg.GetUseFullSimulation());
    EXPECT_EQ(Reg.GetLastServiceTime(), TClock::Current().Now());
    EXPECT_EQ(Raw("CalStripThreshold"), "abc");
    EXPECT_EQ(Raw("UseFullSimulation"), "maybe");
    EXPECT_EQ(log.Matching("RegFrm::GetCalStripThreshold").size(), 1);
    EXPECT_EQ(log.Matching("RegFrm::GetUseFullSimulation").size(), 1);
    EXPECT_EQ(log.Matching("RegFrm::GetLastServiceTime").size(), 1);
}

TEST_F(RegFrmTest, HandEditedTextWithCommaReadsWhole)
{
    QFile file(TRegFrm::FileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The form a hand edit of the file leaves behind.
    file.write("[SOFTWARE]\nBELTO\\AUC\\XL\\Config\\ServiceContact=Lab services, phone 123\n");
    file.close();
    EXPECT_EQ(Reg.GetServiceContact(), "Lab services, phone 123");
}

TEST(RegFrmDates, DayNumbersOfDateTimes)
{
    EXPECT_EQ(TRegFrm::DateTimeToDays(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_EQ(TRegFrm::DateTimeToDays(QDateTime(QDate(2000, 1, 1), QTime(12, 0))), 36526.5);
    EXPECT_EQ(TRegFrm::DaysToDateTime(36526.25), QDateTime(QDate(2000, 1, 1), QTime(6, 0)));
    const QDateTime t(QDate(2026, 12, 19), QTime(23, 59, 59, 999));
    EXPECT_EQ(TRegFrm::DaysToDateTime(TRegFrm::DateTimeToDays(t)), t);
}

// --- access codes ---------------------------------------------------------------

TEST_F(RegFrmTest, AccessCodesAreStoredOnlyAsSaltedHashes)
{
    EXPECT_FALSE(Reg.HasServiceAccessCode());
    EXPECT_FALSE(Reg.CheckServiceAccessCode(""));
    EXPECT_FALSE(Reg.CheckServiceAccessCode("anything"));
    EXPECT_FALSE(Reg.HasAlignAccessCode());

    ASSERT_TRUE(Reg.SetServiceAccessCode("Rotor42"));
    ASSERT_TRUE(Reg.SetAlignAccessCode("Mirror7"));
    QFile file(TRegFrm::FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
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
    Reg.SetAlignAccessCode("Mirror7");
    EXPECT_NE(Raw("AlignAccessHash"), first);

    // An empty code locks again.
    Reg.SetServiceAccessCode("");
    EXPECT_FALSE(Reg.HasServiceAccessCode());
    EXPECT_FALSE(Reg.CheckServiceAccessCode("rotor42"));
}

TEST_F(RegFrmTest, HandWrittenClearCodeUnlocksNothing)
{
    SetRaw("ServiceAccessHash", "rotor42");
    SetRaw("AlignAccessHash", PasswordHash::LockedMarker);
    EXPECT_FALSE(Reg.HasServiceAccessCode());
    EXPECT_FALSE(Reg.CheckServiceAccessCode("rotor42"));
    EXPECT_FALSE(Reg.HasAlignAccessCode());
    EXPECT_FALSE(Reg.CheckAlignAccessCode(""));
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
    EXPECT_TRUE(Reg.SetDefaultDataPath("/srv/zev"));
    EXPECT_FALSE(Stored("DefaultDataPath"));
    EXPECT_EQ(PathOf("a"), "/srv/zev");
    EXPECT_EQ(PathOf("b"), "/srv/zev");
    EXPECT_EQ(PathOf("c"), "/home/c/data");
}

TEST_F(DefaultDataPathTest, EveryUserOnAnOldPathWithAQuoteMoves)
{
    const QString old = "/data/O'Brien's ' OR '1'='1";
    SetRaw("DefaultDataPath", old);
    for (const char *name : {"a", "b", "c"})
        AddUser(name, old);
    AddUser("d", "/data/O");
    EXPECT_TRUE(Reg.SetDefaultDataPath("/data/new"));
    EXPECT_EQ(Reg.GetDefaultDataPath(), "/data/new");
    for (const char *name : {"a", "b", "c"})
        EXPECT_EQ(PathOf(name), "/data/new") << name;
    EXPECT_EQ(PathOf("d"), "/data/O");
}

TEST_F(RegFrmTest, DefaultDataPathWithoutDatabaseIsAFailureAndLogged)
{
    TLogCapture log;
    SetRaw("DefaultDataPath", "/old");
    EXPECT_FALSE(Reg.SetDefaultDataPath("/new"));
    EXPECT_EQ(log.Matching("Changing Default Data Path").size(), 1);
}
