/*
 * Checks the login window: when OK is enabled, which name and password pairs are accepted, how
 * many wrong tries end the login, and which result and cancelled flag the caller gets.
 * TLogin::Execute hands the window to the scripted prompt, whose OnExec hook fills the fields,
 * clicks the buttons and returns the dialog's result in place of a user. The hook and the prompt's
 * DefaultAnswer, which answers the error box, must therefore be set before Execute is called.
 * Outcomes are read from the recorded messages, the account's database row and the global XLUser.
 */
#include "core/Login.h"

#include "AccountWindowsFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace {

// Adds an account with a known password, because the seeded accounts refuse every login tried here
// and can't show a successful one.
class LoginTest : public AccountWindowsTest
{
protected:
    void SetUp() override
    {
        AccountWindowsTest::SetUp();
        AddAccount(9, "Alice", 2, "s3cret");
    }
    // Runs the window with a script that types each pair and presses OK
    // until the window closes.
    int Run(bool required, const QList<QPair<QString, QString>> &tries, int *userId = nullptr)
    {
        // The hook holds tries by reference, so it serves just the Execute call below; a test that
        // calls Execute itself installs its own hook first.
        Prompt.Prompt.OnExec = [&](QDialog *dialog) {
            auto *login = static_cast<TLogin *>(dialog);
            for (const auto &t : tries) {
                login->UserCombo->setEditText(t.first);
                login->PasswordEdit->setText(t.second);
                login->OKButton->click();
                // A result of 0 means the window is still open for the next pair. Anything else
                // has ended the login, and typing on would test a closed window.
                if (login->result() != 0)
                    break;
            }
            return login->result();
        };
        return TLogin::Execute(required, nullptr, userId);
    }
};

TEST_F(LoginTest, ListsEveryAccountAndEnablesOKOnlyWithBothTexts)
{
    TLogin login;
    login.show();
    QStringList names;
    for (int i = 0; i < login.UserCombo->count(); ++i)
        names << login.UserCombo->itemText(i);
    EXPECT_EQ(names, QStringList({"Administrator", "Operator", "Service", "Remote", "User", "Alice"}));
    // Five seeded names come first, so Alice is at index 5; the item data carries the user id, not
    // the position.
    EXPECT_EQ(login.UserCombo->itemData(5).toInt(), 9);
    EXPECT_EQ(login.PasswordEdit->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(login.OKButton->isEnabled());
    login.UserCombo->setEditText("Alice");
    EXPECT_FALSE(login.OKButton->isEnabled());
    login.PasswordEdit->setText("x");
    EXPECT_TRUE(login.OKButton->isEnabled());
    login.UserCombo->setEditText("");
    EXPECT_FALSE(login.OKButton->isEnabled());
}

TEST_F(LoginTest, RightPasswordMakesTheAccountCurrentAndStampsIt)
{
    // Starts at a value that is not Alice's id, so the 9 below must come from Execute.
    int id = 0;
    // The name is found in any letter case.
    EXPECT_EQ(Run(true, {{"alice", "s3cret"}}, &id), TLogin::ResultOK);
    EXPECT_EQ(id, 9);
    EXPECT_EQ(XLUser->UserID, 9);
    EXPECT_EQ(XLUser->UserName, "Alice");
    EXPECT_EQ(Field(9, "LastLogin").toString(), "2026-01-02 03:04:05");
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    // Execute has to destroy its window before it returns; even a hidden TLogin would still be
    // listed here.
    for (QWidget *window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TLogin *>(window), nullptr);
}

TEST_F(LoginTest, WrongPasswordsAndUnusableAccountsAreRefused)
{
    // A wrong password in another case, then the right one: open for another try.
    EXPECT_EQ(Run(false, {{"Alice", "S3CRET"}, {"Alice", "s3cret"}}), TLogin::ResultOK);
    ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
    EXPECT_EQ(Prompt.Prompt.Messages[0].text, "Password incorrect. Try again");
    EXPECT_EQ(Prompt.Prompt.Messages[0].title, "**Error**");

    // The seeded accounts open with nothing, not even their marker; the
    // current user stays as it was.
    Prompt.Prompt.Messages.clear();
    // Makes account 3 the current user, so the check after Execute can tell that the refused
    // logins did not replace it.
    XLUser->ReadDB(3);
    Prompt.Prompt.OnExec = [](QDialog *dialog) {
        auto *login = static_cast<TLogin *>(dialog);
        for (const char *name : {"Administrator", "Service", "Operator"})
            for (const char *password : {"!", "x", name}) {
                login->UserCombo->setEditText(name);
                login->PasswordEdit->setText(password);
                login->OKButton->click();
            }
        // Three names with three passwords make 9 tries. The loop doesn't look at the result, so
        // the click after the eighth refusal is counted too.
        EXPECT_EQ(login->FailedAttempts, 9);
        return login->result();
    };
    // Set before Execute because the hook runs inside it; with Cancel the first error box would
    // end the login.
    Prompt.Prompt.DefaultAnswer = QMessageBox::Ok;
    EXPECT_NE(TLogin::Execute(false), TLogin::ResultOK);
    EXPECT_EQ(XLUser->UserID, 3);
    EXPECT_EQ(Field(1, "LastLogin").toString(), "");
}

TEST_F(LoginTest, EightWrongTriesCloseTheWindowAndCancelInTheBoxAborts)
{
    Prompt.Prompt.DefaultAnswer = QMessageBox::Ok;
    // Seven wrong tries are the most that leave the window open; the cases below add the eighth.
    const QList<QPair<QString, QString>> seven(7, {"Alice", "wrong"});
    {
        TLogin login;
        login.UserCombo->setEditText("Alice");
        for (int i = 0; i < 7; ++i) {
            login.PasswordEdit->setText("wrong");
            login.OKButton->click();
        }
        EXPECT_EQ(login.result(), 0); // still open
        EXPECT_EQ(login.FailedAttempts, 7);
    }
    struct Case {
        bool required;
        int result;
    };
    // The same eighth refusal gives Abort when the login is required and Cancel when it is not.
    for (const Case c : {Case{true, TLogin::ResultAbort}, Case{false, TLogin::ResultCancel}}) {
        QList<QPair<QString, QString>> eight = seven;
        eight.append(qMakePair(QString("Alice"), QString("wrong")));
        // Were the window still open after eight tries, this right pair would log in and give
        // ResultOK.
        eight.append(qMakePair(QString("Alice"), QString("s3cret"))); // never reached
        EXPECT_EQ(Run(c.required, eight), c.result);
        EXPECT_NE(XLUser->UserID, 9);
    }
    // Cancel in the message box, or the window's Cancel button: Abort.
    Prompt.Prompt.DefaultAnswer = QMessageBox::Cancel;
    EXPECT_EQ(Run(false, {{"Alice", "wrong"}, {"Alice", "s3cret"}}), TLogin::ResultAbort);
    Prompt.Prompt.OnExec = [](QDialog *dialog) {
        static_cast<TLogin *>(dialog)->CancelButton->click();
        return dialog->result();
    };
    EXPECT_EQ(TLogin::Execute(false), TLogin::ResultAbort);
}

}

// Escape and the Cancel button tell the caller the login was cancelled (a
// re-login then changes nothing); a login refused after wrong passwords, or
// ended in the error box, was not.
TEST_F(LoginTest, EscapeIsACancelAndARefusalIsNot)
{
    const struct {
        const char *Name;
        std::function<void(TLogin *)> End;
        bool Cancelled;
    } cases[] = {
        {"Escape", [](TLogin *login) { QTest::keyClick(login, Qt::Key_Escape); }, true},
        {"Cancel button", [](TLogin *login) { login->CancelButton->click(); }, true},
        {"Cancel in the error box",
         [this](TLogin *login) {
             Prompt.Prompt.DefaultAnswer = QMessageBox::Cancel;
             login->UserCombo->setEditText("Alice");
             login->PasswordEdit->setText("wrong");
             login->OKButton->click();
         },
         false},
    };
    for (const auto &c : cases) {
        Prompt.Prompt.OnExec = [&](QDialog *dialog) {
            c.End(static_cast<TLogin *>(dialog));
            return dialog->result();
        };
        // Starts as the opposite of what is expected, so the check passes just when Execute writes
        // the flag.
        bool cancelled = !c.Cancelled;
        // The result is Abort in all three cases, so the flag alone tells a cancel from a refusal.
        EXPECT_EQ(TLogin::Execute(false, nullptr, nullptr, &cancelled), TLogin::ResultAbort) << c.Name;
        EXPECT_EQ(cancelled, c.Cancelled) << c.Name;
    }
}
