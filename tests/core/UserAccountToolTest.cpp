/*
 * Checks which parts of an account its holder may change, first as a plain rule and then through
 * the window that applies it. The rule test passes a user id and an access level to RightsFor and
 * compares the whole result with a table. The window tests load an account into XLUser before they
 * build the tool, then fill its fields and call Post. Post either stores the values, which are
 * read back from the database, or returns false and leaves the reason in StatusLine.
 */
#include "core/UserAccountTool.h"

#include "AccountWindowsFixture.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

class UserAccountToolTest : public AccountWindowsTest
{
protected:
    void SetUp() override
    {
        // The base must be set up first, because the accounts are added to what it prepares.
        AccountWindowsTest::SetUp();
        AddAccount(12, "Otto", 1, "0tto");
        AddAccount(13, "Ulla", 2);
    }
};

TEST(UserAccountRights, ByLevelAndSeedRule)
{
    struct Case {
        int userId, accessId;
        const char *type;
        bool name, password, first, last, path, button, navigator; // true: may change / shown
    };
    // Id 12 shows the rights by level alone, and a level without a name of its own (7) leaves
    // everything open. Ids 3, 4 and 6 lose every right whatever their level, while id 1 keeps the
    // same rights as any administrator.
    const Case cases[] = {
        {12, 0, "Remote Account", true, true, false, false, false, false, true},
        {12, 1, "Operator Account", true, true, false, false, false, false, true},
        {12, 2, "User Account", true, true, false, false, true, true, true},
        {12, 3, "Administrator Account", false, true, true, true, true, true, true},
        {12, 4, "Service Account", false, false, false, false, true, true, true},
        {12, 7, "Unknown Account Type", true, true, true, true, true, true, true},
        {1, 3, "Administrator Account", false, true, true, true, true, true, true},
        {3, 1, "Operator Account", false, false, false, false, false, false, false},
        {4, 4, "Service Account", false, false, false, false, false, false, false},
        {6, 2, "User Account", false, false, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        const auto r = TUserAccountTool::RightsFor(c.userId, c.accessId);
        const std::string what = std::to_string(c.userId) + "/" + std::to_string(c.accessId);
        EXPECT_EQ(r.AccountType, c.type) << what;
        // The result says what is read-only and the table what may change, so these flags are
        // negated; the button and navigator flags already agree.
        EXPECT_EQ(!r.UserNameReadOnly, c.name) << what;
        EXPECT_EQ(!r.PasswordReadOnly, c.password) << what;
        EXPECT_EQ(!r.FirstNameReadOnly, c.first) << what;
        EXPECT_EQ(!r.LastNameReadOnly, c.last) << what;
        EXPECT_EQ(!r.DataPathReadOnly, c.path) << what;
        EXPECT_EQ(r.FolderButton, c.button) << what;
        EXPECT_EQ(r.Navigator, c.navigator) << what;
    }
}

TEST_F(UserAccountToolTest, OperatorChangesNameAndPasswordWhichIsStoredHashed)
{
    XLUser->ReadDB(12);
    TUserAccountTool tool;
    EXPECT_EQ(tool.AccountTypeText->text(), "Operator Account");
    EXPECT_TRUE(tool.PasswordEdit->text().isEmpty()); // the stored value is never shown
    EXPECT_TRUE(tool.FirstNameEdit->isReadOnly());
    EXPECT_TRUE(tool.DataPathEdit->isReadOnly());
    EXPECT_FALSE(tool.UserNameEdit->isReadOnly());

    struct Step {
        QString name, password;
        QString status;
    };
    // The steps run on one tool in this order, and only the last is stored. "ulla" is refused
    // although the account is called "Ulla", so names are compared without case.
    const Step steps[] = {
        {"ulla", "", "UserName: ulla  already in use please select a new UserName"},
        {"Ot to", "", "Invalid UserName: spaces not allowed in UserName."},
        {"Otto2", "new pass", "Invalid Password: must not contain blank space."},
        {"Otto2", "n3wpass", ""},
    };
    for (const Step &s : steps) {
        tool.UserNameEdit->setText(s.name);
        if (!s.password.isEmpty()) {
            tool.PasswordEdit->setText(s.password);
            // setText does not emit textEdited, so the signal is sent by hand to make the password
            // count as typed.
            Q_EMIT tool.PasswordEdit->textEdited(s.password);
        }
        EXPECT_EQ(tool.Post(), s.status.isEmpty()) << s.name.toStdString();
        EXPECT_EQ(tool.StatusLine->text(), s.status);
    }
    EXPECT_EQ(Field(12, "UserName").toString(), "Otto2");
    EXPECT_TRUE(PasswordHash::IsHash(Field(12, "Password").toString()));
    EXPECT_TRUE(XLUser->CheckPassword("Otto2", "n3wpass"));
    EXPECT_TRUE(tool.PasswordEdit->text().isEmpty());
}

TEST_F(UserAccountToolTest, SeedOperatorCanChangeNothingAndAUserPicksAFolder)
{
    XLUser->ReadDB(3);
    {
        // The block ends the first tool before XLUser changes to another account.
        TUserAccountTool tool;
        EXPECT_TRUE(tool.UserNameEdit->isReadOnly());
        EXPECT_TRUE(tool.PasswordEdit->isReadOnly());
        EXPECT_FALSE(tool.Navigator->isVisibleTo(&tool));
        EXPECT_FALSE(tool.FolderButton->isVisibleTo(&tool));
        EXPECT_FALSE(tool.Post());
    }
    XLUser->ReadDB(13);
    TUserAccountTool tool;
    tool.DataPathEdit->setText(Dir.filePath("missing"));
    EXPECT_FALSE(tool.Post());
    EXPECT_EQ(tool.StatusLine->text(), "Data Path not found, please select new path.");
    const QString folder = Dir.filePath("mine");
    ASSERT_TRUE(QDir().mkpath(folder));
    Prompt.Prompt.FileAnswers = {folder};
    // The button takes the scripted folder into the path field, replacing the missing one, so the
    // next Post succeeds.
    tool.FolderButton->click();
    EXPECT_TRUE(tool.Post());
    EXPECT_EQ(Field(13, "LastDataPath").toString(), folder);
    EXPECT_EQ(Field(13, "Password").toString(), "!"); // untouched password keeps its value
}

}
