/*
 * Checks the user accounts against a real database: which stored passwords a login accepts, how
 * plain text turns into a hash, and how accounts are looked up, added and switched. The fixture
 * opens a fresh database in a temporary folder for each of its tests, and these reach the User
 * table both through TXLUser and through direct SQL, so one side can be checked against the other.
 * They lean on the seeded rows: ids 1 and 3 to 6 exist, 2 does not, and the next row inserted gets
 * 7.
 */
#include "core/Clock.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/PasswordHash.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "core/XLUser.h"

#include "LogCapture.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class XLUserTest : public ::testing::Test
{
protected:
    // A failed ASSERT here skips the test body but not TearDown; Store is then still null, which
    // delete accepts.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        XLMTables = new TXLMTables;
        ASSERT_TRUE(XLMTables->Open(Dir.filePath("MachineDB.sqlite"))) << XLMTables->OpenError().toStdString();
        Store = new TRegFrm;
        Store->WriteMissingDefaults();
    }
    // The store goes before the tables it was created after, and the global is cleared so that no
    // later test meets a dangling pointer.
    void TearDown() override
    {
        delete Store;
        delete XLMTables;
        XLMTables = nullptr;
    }
    // Reads a column straight from the table, past TXLUser. The column name is pasted in because
    // SQL cannot bind a name. A failed query and a missing row both give an invalid QVariant,
    // which converts to "" or 0.
    QVariant Field(int userId, const char *field)
    {
        QSqlQuery q(XLMTables->Mdb());
        q.prepare(QStringLiteral("SELECT \"%1\" FROM User WHERE UserID = ?").arg(field));
        q.addBindValue(userId);
        return q.exec() && q.next() ? q.value(0) : QVariant();
    }
    // Stores the text exactly as given, without hashing, so a test can plant any stored form.
    void SetPassword(int userId, const QString &stored)
    {
        QSqlQuery q(XLMTables->Mdb());
        q.prepare("UPDATE User SET Password = ? WHERE UserID = ?");
        q.addBindValue(stored);
        q.addBindValue(userId);
        ASSERT_TRUE(q.exec());
    }

    TVirtualClockScope Clock;
    TScriptedPromptScope Prompt;
    TLogCapture Log;
    QTemporaryDir Dir;
    TRegFrm *Store = nullptr; // the program's settings store, as the services hand it
};

}

TEST_F(XLUserTest, NoStoredFormOtherThanARealHashOrOldPlainTextEverMatches)
{
    TXLUser user;
    struct Case {
        QString stored;
        QString entered;
    };
    // Some entries equal the stored text on purpose: a bare comparison, as old plain text needs,
    // would let "!", the locked marker and the empty field in.
    const QList<Case> cases = {
        {"!", "!"},                                   // the seeded accounts
        {"!", ""},
        {QString::fromLatin1(PasswordHash::LockedMarker), ""},
        {QString::fromLatin1(PasswordHash::LockedMarker), QString::fromLatin1(PasswordHash::LockedMarker)},
        {"", ""},                                     // an empty field is no password
        {PasswordHash::Make("right", 1000), "wrong"}, // wrong password
        {PasswordHash::Make("right", 1000), "Right"}, // passwords keep their case
    };
    for (const Case &c : cases) {
        SetPassword(1, c.stored);
        EXPECT_FALSE(user.CheckPassword("Administrator", c.entered)) << c.stored.toStdString();
    }
    SetPassword(1, PasswordHash::Make("right", 1000));
    EXPECT_TRUE(user.CheckPassword("administrator", "right")); // the name ignores case
    // A name without a row must not pass for an account with an empty password.
    EXPECT_FALSE(user.CheckPassword("Nobody", ""));
    EXPECT_FALSE(user.CheckPassword("Nobody", "right"));
}

TEST_F(XLUserTest, OldPlainTextIsAcceptedOnceThenOnlyItsHashIsKept)
{
    TXLUser user;
    SetPassword(3, "op3rator");
    EXPECT_FALSE(user.CheckPassword("Operator", "OP3RATOR"));
    EXPECT_EQ(Field(3, "Password").toString(), "op3rator"); // a wrong try changes nothing

    EXPECT_TRUE(user.CheckPassword("Operator", "op3rator"));
    const QString stored = Field(3, "Password").toString();
    EXPECT_TRUE(PasswordHash::IsHash(stored));
    EXPECT_FALSE(stored.contains("op3rator"));
    // From now on through the hash.
    EXPECT_TRUE(user.CheckPassword("Operator", "op3rator"));
    // The second login must not write a new hash: the text is still the one stored by the first.
    EXPECT_EQ(Field(3, "Password").toString(), stored);
    EXPECT_FALSE(user.CheckPassword("Operator", "op3rator "));
}

TEST_F(XLUserTest, AdministratorPasswordCountsOnlyWhenUsable)
{
    EXPECT_FALSE(TXLUser::AdministratorHasPassword()); // the seeds hold "!"
    // A usable password on the Service account, access level 4, does not count.
    SetPassword(4, PasswordHash::Make("service", 1000)); // not an administrator
    EXPECT_FALSE(TXLUser::AdministratorHasPassword());
    // Plain text counts as usable because CheckPassword still accepts it.
    SetPassword(1, "legacy");
    EXPECT_TRUE(TXLUser::AdministratorHasPassword());
    SetPassword(1, PasswordHash::Make("admin", 1000));
    EXPECT_TRUE(TXLUser::AdministratorHasPassword());
}

TEST_F(XLUserTest, StartGivesOnlyOperatorsTheDefaultDataFolder)
{
    ASSERT_TRUE(Store->SetDefaultDataPath("/srv/zev data"));
    QSqlQuery q(XLMTables->Mdb());
    ASSERT_TRUE(q.exec("UPDATE User SET LastDataPath = '/home/own' WHERE UserID = 6"));
    ASSERT_TRUE(q.exec("INSERT INTO User (UserName, AccessID, LastDataPath, ReadOnly) VALUES ('Second op', 1, '/x', 0)"));
    // The path and the rows must be in place first, since constructing with the store does the
    // update. Row 7 has level 1, so its own '/x' is replaced, while row 6 keeps its folder.
    TXLUser user(nullptr, Store);
    EXPECT_EQ(Field(3, "LastDataPath").toString(), "/srv/zev data");
    EXPECT_EQ(Field(7, "LastDataPath").toString(), "/srv/zev data");
    EXPECT_EQ(Field(6, "LastDataPath").toString(), "/home/own");
}

TEST_F(XLUserTest, LookUpsByNameAndId)
{
    TXLUser user;
    EXPECT_EQ(user.FindUserID("sErViCe"), 4);
    EXPECT_EQ(user.FindUserID("Nobody"), -1);
    EXPECT_EQ(user.GetUserName(5), "Remote");
    EXPECT_EQ(user.GetUserName(2), ""); // no seed row 2
    user.UserID = 6;
    EXPECT_EQ(user.GetUserNameByID(), "User");
    EXPECT_EQ(user.UserName, "User");
}

TEST_F(XLUserTest, ReadDBOfAMissingIdAppendsTheObjectAsANewAccount)
{
    TXLUser user;
    EXPECT_EQ(user.UserName, "None");
    EXPECT_EQ(user.AccessID, 1);
    // No row 99 exists, so the object's present values are inserted and it takes the new row's id,
    // 7, not the 99 asked for.
    EXPECT_TRUE(user.ReadDB(99));
    EXPECT_EQ(user.UserID, 7);
    EXPECT_EQ(Field(7, "UserName").toString(), "None");
    EXPECT_EQ(Field(7, "FirstName").toString(), "Not");
    EXPECT_EQ(Field(7, "AccessID").toInt(), 1);
    EXPECT_EQ(Field(7, "ReadOnly").toInt(), 0);
    EXPECT_TRUE(Field(7, "Password").toString().isEmpty());

    EXPECT_TRUE(user.ReadDB(4));
    EXPECT_EQ(user.UserName, "Service");
    EXPECT_EQ(user.AccessID, 4);
    EXPECT_EQ(user.AccessLevelName, "Service Account");
}

TEST_F(XLUserTest, SwitchToAdministratorTakesTheFirstLevelThreeAccount)
{
    QSqlQuery q(XLMTables->Mdb());
    // This second level 3 account becomes row 7; it must be neither chosen nor given a login time.
    ASSERT_TRUE(q.exec("INSERT INTO User (UserName, AccessID, ReadOnly) VALUES ('Admin two', 3, 0)"));
    TXLUser user;
    user.SwitchToAdministrator();
    EXPECT_EQ(user.UserID, 1);
    EXPECT_EQ(user.AccessID, 3);
    EXPECT_EQ(user.UserName, "Administrator");
    EXPECT_EQ(user.AccessLevelName, "Administrator Account");
    EXPECT_EQ(user.LastLogin, "2026-01-02 03:04:05");
    EXPECT_EQ(Field(1, "LastLogin").toString(), "2026-01-02 03:04:05");
    EXPECT_TRUE(Field(7, "LastLogin").toString().isEmpty());

    user.RecordLastLogin(3, "2026-02-03 04:05:06");
    EXPECT_EQ(Field(3, "LastLogin").toString(), "2026-02-03 04:05:06");
    user.RecordLastLogin(99, "x");
    EXPECT_EQ(Log.Matching("Record Last Login: 99").size(), 1);
}

TEST(XLUserText, AccountTypeTexts)
{
    // The position in the list is the AccessID, 0 to 4; the values just outside, 5 and -1, get the
    // fallback text.
    const QStringList texts = {"Remote Account", "Operator Account", "User Account", "Administrator Account",
                               "Service Account"};
    for (int id = 0; id < texts.size(); ++id)
        EXPECT_EQ(TXLUser::AccountTypeText(id), texts[id]);
    EXPECT_EQ(TXLUser::AccountTypeText(5), "Unknown Account Type");
    EXPECT_EQ(TXLUser::AccountTypeText(-1), "Unknown Account Type");
}
