/*
 * Runs the account window against a fresh machine database by writing cells straight into its
 * model instead of through the grid. Typed values stay in the model until PostData checks and
 * stores them, so each result is read in two places: StatusText and the model for what the window
 * says, the User table and CheckPassword for what was stored. Questions and the password dialog
 * are answered by the scripted prompt, which must be set up before the call that asks. Seed
 * accounts come with the database; Alice, id 9, is the one ordinary account.
 */
#include "core/AccountManager.h"

#include "AccountWindowsFixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>

namespace {

class AccountManagerTest : public AccountWindowsTest
{
protected:
    void SetUp() override
    {
        // The base goes first: the lines below need the open database, Store and XLUser.
        AccountWindowsTest::SetUp();
        AddAccount(9, "Alice", 2);
        XLUser->ReadDB(1); // the administrator
        Manager = std::make_unique<TAccountManager>(nullptr, Store);
    }
    void TearDown() override
    {
        // The window was given Store, so it goes before the base deletes Store and closes the
        // database.
        Manager.reset();
        AccountWindowsTest::TearDown();
    }
    // A failed ASSERT leaves only this helper; the calling test runs on with the cell unchanged.
    void Set(int row, const char *field, const QVariant &value)
    {
        ASSERT_TRUE(Manager->Model->setData(Manager->Model->index(row, Manager->Column(field)), value));
    }
    // Leaves the row unposted and returns its index, counting on InsertRecord to add at the end. A
    // null password means that none is typed at all, which the case without a password in
    // SaveRules relies on.
    int NewRow(const QString &name, int accessId, const QString &password)
    {
        Manager->InsertRecord();
        const int row = Manager->Model->rowCount() - 1;
        Set(row, "UserName", name);
        Set(row, "AccessID", accessId);
        if (!password.isNull())
            Manager->SetNewPassword(row, password);
        return row;
    }
    // Gives -1 when the query fails, so that a failure can't pass for "no such account", which is
    // 0.
    int Count(const QString &name)
    {
        QSqlQuery q(XLMTables->Mdb());
        q.prepare("SELECT COUNT(*) FROM User WHERE UserName = ?");
        q.addBindValue(name);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }
    std::unique_ptr<TAccountManager> Manager;
};

TEST_F(AccountManagerTest, NewAccountGetsItsDefaultsAndOnlyAHashOfItsPassword)
{
    const QString folder = Dir.filePath("data");
    // The folder must exist: the new row takes it as its LastDataPath, and PostData refuses a path
    // that is missing.
    ASSERT_TRUE(QDir().mkpath(folder));
    Manager->DefaultPathEdit->setText(folder);
    Manager->SetDefaultDataPath();
    EXPECT_EQ(Store->ReadText(Setting::DefaultDataPath), folder);

    const int row = NewRow("Bob", 1, "b0b-pass");
    // Read before the post, so these defaults come from InsertRecord and not from the database.
    const QSqlRecord fresh = Manager->Model->record(row);
    EXPECT_EQ(fresh.value("LastDataPath").toString(), folder);
    EXPECT_FALSE(fresh.value("ReadOnly").toBool());
    ASSERT_TRUE(Manager->PostData()) << Manager->StatusText().toStdString();
    EXPECT_FALSE(Manager->Inserting);

    const int id = XLUser->FindUserID("Bob");
    ASSERT_GE(id, 7);
    const QString stored = Field(id, "Password").toString();
    EXPECT_TRUE(PasswordHash::IsHash(stored));
    EXPECT_FALSE(stored.contains("b0b-pass"));
    EXPECT_TRUE(XLUser->CheckPassword("Bob", "b0b-pass"));

    // No cell of the grid ever shows a stored password.
    Manager->RefreshTable();
    // EditRole is checked as well as the visible text, because a cell editor is filled from it.
    for (int r = 0; r < Manager->Model->rowCount(); ++r)
        for (int c = 0; c < Manager->Model->columnCount(); ++c)
            for (int role : {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole})
                EXPECT_FALSE(Manager->Model->index(r, c).data(role).toString().startsWith(PasswordHash::Prefix));
}

TEST_F(AccountManagerTest, ANewRowAndTheRowsAboveItAreWhollyInSight)
{
    Manager->show();
    // Two rounds, so that the second row is added beneath one that has already been posted.
    for (int added = 0; added < 2; ++added) {
        const int row = NewRow(QStringLiteral("New%1").arg(added), 1, QStringLiteral("new-pass"));
        // Lets pending layout and scrolling take place before the cell rectangles are measured.
        QApplication::processEvents();
        const QRect inSight = Manager->Grid->viewport()->rect();
        // contains() wants the whole rectangle, so a row cut off at the viewport's edge fails too,
        // and so does a first row scrolled out to show the last.
        for (int r = 0; r <= row; ++r)
            EXPECT_TRUE(inSight.contains(Manager->Grid->visualRect(Manager->Model->index(r, Manager->Column("UserName")))))
                << "row " << r << " of " << row;
        ASSERT_TRUE(Manager->PostData()) << Manager->StatusText().toStdString();
    }
}

// The service account is not listed, for anyone; the administrator sets its
// password through its own button, typed masked and stored as a hash.
TEST_F(AccountManagerTest, TheServiceAccountIsNotListedAndGetsItsPasswordByItsButton)
{
    // Account 4 is the Service account; RowOf answers -1 for an account the model doesn't hold.
    EXPECT_EQ(Manager->RowOf(4), -1);
    for (int r = 0; r < Manager->Model->rowCount(); ++r)
        EXPECT_LE(Manager->Model->record(r).value("AccessID").toInt(), TXLUser::AdministratorAccount);

    const struct {
        const char *Typed; // null: cancelled
        bool Stored;
        const char *Status;
    } cases[] = {
        {nullptr, false, ""},
        {"has blank", false, "Password must not contain white space or be NULL."},
        {"serv1ce", true, "The Service account's password is set."},
    };
    // The accepted password has to come last: every round checks "serv1ce", and once it is stored
    // the check would succeed for the refused cases as well.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed ? c.Typed : "cancelled");
        // Runs in place of the dialog's exec; what it returns is the dialog's result.
        Prompt.Prompt.OnExec = [&](QDialog *dialog) {
            auto *edit = dialog->findChild<QLineEdit *>("Password");
            if (!c.Typed || !edit)
                return int(QDialog::Rejected);
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            edit->setText(QLatin1String(c.Typed));
            return int(QDialog::Accepted);
        };
        EXPECT_EQ(Manager->SetServicePassword(), c.Stored);
        // A cancelled dialog leaves the status empty; only a refusal or a success reports
        // something.
        EXPECT_EQ(Manager->StatusText(), QLatin1String(c.Status));
        EXPECT_EQ(XLUser->CheckPassword("Service", "serv1ce"), c.Stored);
    }
    EXPECT_TRUE(PasswordHash::IsHash(Field(4, "Password").toString()));

    XLUser->ReadDB(9); // a level-2 user may not open the window
    EXPECT_FALSE(TAccountManager::Execute());
}

// Which accounts have a password shows as Yes or No, a typed one at once.
TEST_F(AccountManagerTest, ThePasswordColumnSaysWhetherAnAccountHasOne)
{
    // Looks the row up at each call, so it doesn't depend on rows keeping their places after a
    // refresh.
    const auto shown = [this](int userId) {
        return Manager->Model->index(Manager->RowOf(userId), Manager->Column("Password")).data().toString();
    };
    EXPECT_EQ(shown(1), "No"); // no seeded account has a password
    EXPECT_EQ(shown(3), "No");
    Manager->SetNewPassword(Manager->RowOf(3), "0perator");
    EXPECT_EQ(shown(3), "Yes"); // typed, not posted yet
    Manager->CancelChanges();
    EXPECT_EQ(shown(3), "No");
    Manager->SetNewPassword(Manager->RowOf(3), "0perator");
    ASSERT_TRUE(Manager->PostData()) << Manager->StatusText().toStdString();
    // Rereads the table, so the Yes below comes from the stored password and no longer from the
    // typed one.
    Manager->RefreshTable();
    EXPECT_EQ(shown(3), "Yes");
    EXPECT_EQ(shown(1), "No");

    // Another cell of the row edited: the password is still there, and stays stored.
    const auto stored = [this] {
        // Asks the database directly, as the model's cell gives only Yes or No.
        QSqlQuery q(XLMTables->Mdb());
        return q.exec("SELECT Password FROM User WHERE UserID = 3") && q.next() ? q.value(0).toString() : QString();
    };
    const QString hash = stored();
    Set(Manager->RowOf(3), "FirstName", "Olga");
    EXPECT_EQ(shown(3), "Yes");
    EXPECT_EQ(shown(1), "No");
    ASSERT_TRUE(Manager->PostData()) << Manager->StatusText().toStdString();
    // The same hash, character for character: posting the first name must not write the shown Yes,
    // or a new hash, over the stored password.
    EXPECT_EQ(stored(), hash);
    EXPECT_EQ(shown(3), "Yes");
}

TEST_F(AccountManagerTest, SaveRules)
{
    const QString blankName = QStringLiteral("UserName: can not be NULL or contain whitespace.");
    const QString level = QStringLiteral("AccessID must be 0, 1, or 2 for non-Administrator accounts");
    struct Case {
        const char *what;
        std::function<void()> change;
        QString status; // empty: saved
    };
    // The changes are lambdas so that RowOf and NewRow run when their case is due, not while the
    // list is built. "Own account" is Alice, the fixture's account. Names in use are compared
    // without regard to case: "alice" meets Alice and "OPERATOR" meets Operator. A seed's own name
    // is compared exactly, so even a change of case is refused. Alice's rename is saved, so it
    // stands after the cases that need her old name.
    const QList<Case> cases = {
        {"new level 3", [&] { NewRow("Carol", 3, "pw"); }, level},
        {"new level -1", [&] { NewRow("Carol", -1, "pw"); }, level},
        {"new name with a blank", [&] { NewRow("Ca rol", 1, "pw"); }, blankName},
        {"new empty name", [&] { NewRow("", 1, "pw"); }, blankName},
        {"new name in use", [&] { NewRow("alice", 1, "pw"); },
         QStringLiteral("UserName: alice  already in use please select a new UserName")},
        {"new without a password", [&] { NewRow("Carol", 1, QString()); },
         QStringLiteral("Password must not contain white space or be NULL.")},
        {"new with a missing folder", [&] { Set(NewRow("Carol", 2, "pw"), "LastDataPath", Dir.filePath("none")); },
         QStringLiteral("LastDataPath must be a valid path")},
        {"rename remote seed", [&] { Set(Manager->RowOf(5), "UserName", "Distant"); },
         QStringLiteral("Remote seed account UserName and AccessID can not be changed.")},
        {"remote seed first name", [&] { Set(Manager->RowOf(5), "FirstName", "Rémi"); }, QString()},
        {"administrator level", [&] { Set(Manager->RowOf(1), "AccessID", 2); },
         QStringLiteral("Administrator account UserName and AccessID can not be changed.")},
        {"user seed renamed in case", [&] { Set(Manager->RowOf(6), "UserName", "user"); },
         QStringLiteral("User seed account UserName and AccessID can not be changed.")},
        {"own account raised to 3", [&] { Set(Manager->RowOf(9), "AccessID", 3); }, level},
        {"own account renamed onto another", [&] { Set(Manager->RowOf(9), "UserName", "OPERATOR"); },
         QStringLiteral("UserName: OPERATOR  already in use please select a new UserName")},
        {"own account renamed", [&] { Set(Manager->RowOf(9), "UserName", "Alicia"); }, QString()},
    };
    for (const Case &c : cases) {
        // A refused edit or new row stays in the model; without this the next post would carry it
        // along.
        Manager->CancelChanges();
        c.change();
        EXPECT_EQ(Manager->PostData(), c.status.isEmpty()) << c.what;
        EXPECT_EQ(Manager->StatusText(), c.status) << c.what;
    }
    EXPECT_EQ(Field(5, "FirstName").toString(), QStringLiteral("Rémi"));
    EXPECT_EQ(Field(5, "UserName").toString(), "Remote");
    EXPECT_EQ(Field(9, "UserName").toString(), "Alicia");
    // None of the refused Carol rows reached the table.
    EXPECT_EQ(Count("Carol"), 0);

    // A remote account keeps no data folder, whatever was typed.
    Manager->CancelChanges();
    // The same kind of path that is refused for level 2 above is accepted at level 0, because it
    // is dropped: the stored folder is empty.
    Set(NewRow("Far", 0, "pw"), "LastDataPath", "/typed/anything");
    ASSERT_TRUE(Manager->PostData()) << Manager->StatusText().toStdString();
    EXPECT_EQ(Field(XLUser->FindUserID("Far"), "LastDataPath").toString(), "");
}

TEST_F(AccountManagerTest, FirstPasswordOfASeedAccountWithoutADataFolder)
{
    // Seeded with an empty data folder, which stands for the default one.
    const int row = Manager->RowOf(1);
    // Without an empty folder here the test would prove nothing: the post has to accept an empty
    // LastDataPath although it refuses a missing folder.
    ASSERT_EQ(Field(1, "LastDataPath").toString(), "");
    Manager->SetNewPassword(row, "adm1n");
    ASSERT_TRUE(Manager->PostData()) << Manager->StatusText().toStdString();
    EXPECT_TRUE(XLUser->CheckPassword("Administrator", "adm1n"));
}

TEST_F(AccountManagerTest, ClosingWithChangesNotPostedAsks)
{
    Manager->show();
    Manager->reject(); // nothing changed: no question
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    EXPECT_FALSE(Manager->isVisible());

    struct Case {
        QMessageBox::StandardButton answer;
        bool closed;
        bool stored;
    };
    // Yes comes last because it stores the password, after which CheckPassword would succeed in
    // the other rounds too.
    const Case cases[] = {{QMessageBox::Cancel, false, false}, {QMessageBox::No, true, false}, {QMessageBox::Yes, true, true}};
    for (const Case &c : cases) {
        Manager->show();
        Manager->SetNewPassword(Manager->RowOf(1), "adm1n");
        // Cleared in each round, so that the count below is of this one close.
        Prompt.Prompt.Messages.clear();
        Prompt.Prompt.Answers = {c.answer};
        Manager->reject();
        ASSERT_EQ(Prompt.Prompt.Messages.size(), 1) << c.answer;
        EXPECT_EQ(Prompt.Prompt.Messages[0].text, "Do you want to save these changes");
        EXPECT_EQ(Manager->isVisible(), !c.closed) << c.answer;
        EXPECT_EQ(XLUser->CheckPassword("Administrator", "adm1n"), c.stored) << c.answer;
        // After Cancel the typed password is still pending; it is dropped so that the next round
        // starts without changes.
        if (!c.closed)
            Manager->CancelChanges();
    }

    // A save that is refused keeps the window open with its reason.
    Manager->show();
    // The new row is left without a name, so the save that the Yes asks for is refused.
    Manager->InsertRecord();
    Prompt.Prompt.Answers = {QMessageBox::Yes};
    Manager->reject();
    EXPECT_TRUE(Manager->isVisible());
    EXPECT_EQ(Manager->StatusText(), "UserName: can not be NULL or contain whitespace.");
}

TEST_F(AccountManagerTest, SeedAccountsCannotBeDeletedOthersAfterConfirmation)
{
    const struct {
        int userId;
        const char *status;
    } refused[] = {{1, "Administrator account can not be deleted."}, {3, "Operator seed account can not be deleted."},
                   {5, "Remote seed account can not be deleted."},
                   {6, "User seed account can not be deleted."}};
    for (const auto &c : refused) {
        // DeleteRecord works on the grid's current row, so choosing a cell picks the account.
        Manager->Grid->setCurrentIndex(Manager->Model->index(Manager->RowOf(c.userId), 1));
        EXPECT_FALSE(Manager->DeleteRecord());
        EXPECT_EQ(Manager->StatusText(), c.status);
        // Field gives an invalid value when no row is found, so a valid one means that the account
        // still exists.
        EXPECT_TRUE(Field(c.userId, "UserName").isValid());
    }
    // Seeds are refused before any question is put.
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());

    Manager->Grid->setCurrentIndex(Manager->Model->index(Manager->RowOf(9), 1));
    // One answer for two deletes: the first takes the No, and the second, with the list used up,
    // gets Yes.
    Prompt.Prompt.Answers = {QMessageBox::No};
    EXPECT_FALSE(Manager->DeleteRecord());
    EXPECT_TRUE(Field(9, "UserName").isValid());
    Set(Manager->RowOf(5), "UserName", "Unchecked"); // an edit left unsaved is not written by the delete
    EXPECT_TRUE(Manager->DeleteRecord()); // answered Yes
    EXPECT_EQ(Field(5, "UserName").toString(), "Remote");
    // One question for each delete of Alice; the unsaved edit of account 5 brought none of its
    // own.
    EXPECT_EQ(Prompt.Prompt.Messages.size(), 2);
    EXPECT_EQ(Manager->StatusText(), "");
    EXPECT_FALSE(Field(9, "UserName").isValid());
}

}

// A machine database without a Service account stores no password and says so.
TEST_F(AccountManagerTest, TheServicePasswordWithNoServiceAccountIsRefused)
{
    QSqlQuery q(XLMTables->Mdb());
    // Removed behind the open window, so SetServicePassword finds no account to write to.
    ASSERT_TRUE(q.exec("DELETE FROM User WHERE AccessID = 4"));
    Prompt.Prompt.OnExec = [](QDialog *dialog) {
        dialog->findChild<QLineEdit *>("Password")->setText("serv1ce");
        return int(QDialog::Accepted);
    };
    EXPECT_FALSE(Manager->SetServicePassword());
    EXPECT_EQ(Manager->StatusText(), "There is no Service account.");
    // The refused password did not create the account either.
    EXPECT_EQ(Count("Service"), 0);
}
