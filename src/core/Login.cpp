/*
 * Asks for a user name and password and, when they match, loads that account into XLUser. Execute
 * owns the window's whole life: it builds it, fills the user list, runs it modally and copies the
 * outcome out before deleting it. Each way out goes through done() with a TResult code, while
 * Cancelled separately records that the operator chose to leave. The OK button follows the two
 * inputs through UpdateOK.
 */
#include "core/Login.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "core/XLTable.h"
#include "core/XLUser.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Counted per window: Execute makes a new one each time, so the count starts again from 0.
constexpr int MaxAttempts = 8;
}

TLogin::TLogin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Login"));
    setWindowTitle(QStringLiteral("User login"));
    setModal(true);

    UserCombo = new QComboBox(this);
    UserCombo->setObjectName(QStringLiteral("UserCombo"));
    UserCombo->setEditable(true);
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    OKButton->setEnabled(false);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("User:"), UserCombo);
    form->addRow(QStringLiteral("Password:"), PasswordEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelButton);
    buttons->addWidget(OKButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(UserCombo, &QComboBox::editTextChanged, this, [this] { UpdateOK(); });
    connect(PasswordEdit, &QLineEdit::textChanged, this, [this] { UpdateOK(); });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
}

int TLogin::Execute(bool loginRequired, QWidget *parent, int *userId, bool *cancelled)
{
    // Held by a guard: a parent that goes while the window is open takes it along.
    QPointer<TLogin> login = new TLogin(parent);
    login->LoginRequired = loginRequired;
    login->FillUsers();
    TPrompt::Current().Exec(login.data());
    // The guard is null when the window was destroyed during Exec; userId and cancelled are then
    // left as the caller set them.
    if (!login)
        return ResultAbort;
    const int result = login->result();
    if (userId && result == ResultOK)
        *userId = login->UserID;
    // Answering Cancel to the wrong-password question also ends in Abort, but leaves Cancelled
    // false, so it is reported here as a failed login.
    if (cancelled)
        *cancelled = result != ResultOK && login->Cancelled;
    delete login;
    // Any other code, such as QDialog's own 0 for a rejected dialog, is turned into Abort.
    return result == ResultOK || result == ResultCancel ? result : ResultAbort;
}

void TLogin::showEvent(QShowEvent *event)
{
    // Serves a window shown without Execute, and tries again when the first filling found no
    // users.
    if (UserCombo->count() == 0)
        FillUsers();
    QDialog::showEvent(event);
}

// Escape and the window's close box end the login like Cancel.
void TLogin::reject()
{
    // Replaces QDialog's own reject, whose result 0 is not one of the TResult codes.
    Cancelled = true;
    done(ResultAbort);
}

void TLogin::FillUsers()
{
    UserCombo->clear();
    // When the table can't be opened the list stays empty, but a name can still be typed because
    // the combo is editable.
    if (XLMTables && XLMTables->Connected() && XLMTables->OpenUnfiltered(XLMTables->Users)) {
        TXLTable *users = XLMTables->Users;
        for (users->First(); !users->Eof(); users->Next())
            UserCombo->addItem(users->FieldByName(DBField::User::UserName).AsString(),
                               users->FieldByName(DBField::User::UserID).AsInteger());
        users->Close();
    }
    // Adding to an empty combo selects its first entry; this undoes it, so that no user is
    // preselected.
    UserCombo->setCurrentIndex(-1);
    UserCombo->setEditText(QString());
    UpdateOK();
}

void TLogin::UpdateOK()
{
    OKButton->setEnabled(!UserCombo->currentText().isEmpty() && !PasswordEdit->text().isEmpty());
}

void TLogin::OKButtonClick()
{
    // The method is public and can be called without a click, so the button's state is checked
    // here as well.
    if (!OKButton->isEnabled() || !XLUser)
        return;
    const QString name = UserCombo->currentText();
    const QString password = PasswordEdit->text();
    if (!XLUser->CheckPassword(name, password)) {
        // Misses 1 to 7 leave the window open if the question is answered OK. The eighth closes it
        // even then, with Abort if a login is required and Cancel otherwise.
        ++FailedAttempts;
        PasswordEdit->clear();
        // Asked as a question so that the answer (OK or Cancel) counts.
        const auto answer = TPrompt::Current().Message(TPrompt::Question, QStringLiteral("**Error**"),
                                                       QStringLiteral("Password incorrect. Try again"),
                                                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
        // Dismissing the question without choosing a button counts as giving up, too.
        if (answer == QMessageBox::Cancel || answer == QMessageBox::Escape || answer == QMessageBox::NoButton)
            done(ResultAbort);
        else if (FailedAttempts >= MaxAttempts)
            done(LoginRequired ? ResultAbort : ResultCancel);
        return;
    }
    PasswordEdit->clear();
    const int id = XLUser->FindUserID(name);
    // A negative id is taken as no account: the login ends before a time is recorded or XLUser is
    // loaded.
    if (id < 0) {
        done(ResultAbort);
        return;
    }
    XLUser->RecordLastLogin(id, Utility::StampText());
    XLUser->ReadDB(id);
    // Set only on success, so UserID stays -1 after every other outcome.
    UserID = id;
    done(ResultOK);
}

void TLogin::CancelButtonClick()
{
    Cancelled = true;
    done(ResultAbort);
}
