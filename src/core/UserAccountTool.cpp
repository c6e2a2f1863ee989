/*
 * Shows one row of table User in a form and writes it back after checking it. Load fills the
 * fields and remembers the stored user name and data path; Post validates only what differs from
 * those copies, runs the update and loads again. The rights are worked out once, in the
 * constructor, and become read-only fields and hidden buttons, so another account needs a new
 * dialog. Execute is the entry that first makes sure there is a user and an open database.
 */
#include "core/UserAccountTool.h"

#include "core/Datamod.h"
#include "core/PasswordHash.h"
#include "core/Prompt.h"
#include "core/XLUser.h"

#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// Tabs and other Unicode white space count as blanks too. An empty text gives false, so callers
// test for that separately.
bool HasBlank(const QString &text)
{
    for (const QChar c : text)
        if (c.isSpace())
            return true;
    return false;
}

}

// TRights starts with everything editable and each case only takes rights away, so a new access
// level needs its own case here to be restricted.
TUserAccountTool::TRights TUserAccountTool::RightsFor(int userId, int accessId)
{
    TRights r;
    r.AccountType = TXLUser::AccountTypeText(accessId);
    switch (accessId) {
    case TXLUser::RemoteAccount:
    case TXLUser::OperatorAccount:
        r.DataPathReadOnly = r.FirstNameReadOnly = r.LastNameReadOnly = true;
        r.FolderButton = false;
        break;
    case TXLUser::UserAccount:
        r.FirstNameReadOnly = r.LastNameReadOnly = true;
        break;
    case TXLUser::AdministratorAccount:
        r.UserNameReadOnly = true;
        break;
    case TXLUser::ServiceAccount:
        r.UserNameReadOnly = r.PasswordReadOnly = r.FirstNameReadOnly = r.LastNameReadOnly = true;
        break;
    default:
        break;
    }
    // The seed accounts other than the administrator cannot change their own row.
    if (userId < 7 && accessId != TXLUser::AdministratorAccount) {
        // This comes after the switch because it overrides what the access level left open. The -1
        // that the constructor uses when there is no XLUser also passes the id test. Hiding the
        // navigator makes Post refuse as well.
        r.UserNameReadOnly = r.PasswordReadOnly = r.FirstNameReadOnly = r.LastNameReadOnly = r.DataPathReadOnly = true;
        r.FolderButton = false;
        r.Navigator = false;
    }
    return r;
}

TUserAccountTool::TUserAccountTool(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UserAccountTool"));
    setWindowTitle(QStringLiteral("User Account"));
    setModal(true);

    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    UserNameEdit = edit("UserNameEdit");
    PasswordEdit = edit("PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    FirstNameEdit = edit("FirstNameEdit");
    LastNameEdit = edit("LastNameEdit");
    DataPathEdit = edit("DataPathEdit");
    LastLoginText = new QLabel(this);
    AccountTypeText = new QLabel(this);
    FolderButton = new QPushButton(QStringLiteral("..."), this);
    FolderButton->setObjectName(QStringLiteral("FolderButton"));
    FolderButton->setToolTip(QStringLiteral("Select New Data Path"));
    connect(FolderButton, &QPushButton::clicked, this, [this] { SelectFolder(); });
    // textEdited fires for typing but not for setText or clear, so the clear in Load does not
    // count as a new password.
    connect(PasswordEdit, &QLineEdit::textEdited, this, [this] { FPasswordTyped = true; });

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(DataPathEdit);
    pathRow->addWidget(FolderButton);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("UserName:"), UserNameEdit);
    form->addRow(QStringLiteral("Password:"), PasswordEdit);
    form->addRow(QStringLiteral("First Name:"), FirstNameEdit);
    form->addRow(QStringLiteral("Last Name:"), LastNameEdit);
    form->addRow(QStringLiteral("Data File Path:"), pathRow);
    form->addRow(QStringLiteral("Last Login:"), LastLoginText);
    form->addRow(QStringLiteral("Account Type:"), AccountTypeText);

    Navigator = new QWidget(this);
    Navigator->setObjectName(QStringLiteral("Navigator"));
    auto *nav = new QHBoxLayout(Navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    // The table holds pointers to methods returning void; Post returns bool, so its button is
    // connected on its own below.
    const struct { const char *Text; void (TUserAccountTool::*Slot)(); } navButtons[] = {
        {"Refresh", &TUserAccountTool::Refresh}, {"Cancel", &TUserAccountTool::CancelEdit}};
    for (const auto &b : navButtons) {
        auto *button = new QPushButton(QString::fromLatin1(b.Text), Navigator);
        connect(button, &QPushButton::clicked, this, b.Slot);
        nav->addWidget(button);
    }
    auto *post = new QPushButton(QStringLiteral("Post"), Navigator);
    connect(post, &QPushButton::clicked, this, [this] { Post(); });
    nav->addWidget(post);

    StatusLine = new QLabel(this);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Navigator);
    layout->addWidget(StatusLine);

    // The ids must be set before Load, which selects the row by FUserID.
    FUserID = XLUser ? XLUser->UserID : -1;
    FAccessID = XLUser ? XLUser->AccessID : -1;
    Load();
    const TRights rights = RightsFor(FUserID, FAccessID);
    AccountTypeText->setText(rights.AccountType);
    // Read-only stops typing but not setText, so Load can still fill these fields. Post writes the
    // name and path columns whether or not they are editable, which puts the loaded text back
    // unchanged.
    UserNameEdit->setReadOnly(rights.UserNameReadOnly);
    PasswordEdit->setReadOnly(rights.PasswordReadOnly);
    FirstNameEdit->setReadOnly(rights.FirstNameReadOnly);
    LastNameEdit->setReadOnly(rights.LastNameReadOnly);
    DataPathEdit->setReadOnly(rights.DataPathReadOnly);
    FolderButton->setVisible(rights.FolderButton);
    Navigator->setVisible(rights.Navigator);
}

TUserAccountTool::~TUserAccountTool() = default;

void TUserAccountTool::Execute(QWidget *parent)
{
    if (!XLUser || !XLMTables || !XLMTables->Connected())
        return;
    // The dialog lives on the stack, so it is destroyed as soon as Exec returns.
    TUserAccountTool tool(parent);
    TPrompt::Current().Exec(&tool);
}

void TUserAccountTool::Load()
{
    // The remembered values and local texts start empty, so a failed query or a missing row shows
    // a blank form and not the previous data.
    FUserName.clear();
    FDataPath.clear();
    QString first, last, login;
    if (XLMTables && XLMTables->Connected()) {
        QSqlQuery q(XLMTables->Mdb());
        q.prepare(QStringLiteral("SELECT UserName, FirstName, LastName, LastDataPath, LastLogin FROM User WHERE UserID = ?"));
        q.addBindValue(FUserID);
        if (q.exec() && q.next()) {
            FUserName = q.value(0).toString();
            first = q.value(1).toString();
            last = q.value(2).toString();
            FDataPath = q.value(3).toString();
            login = q.value(4).toString();
        }
    }
    UserNameEdit->setText(FUserName);
    PasswordEdit->clear();
    // An untouched password field means that the stored hash stays as it is; Post looks at this
    // flag and not at the empty text.
    FPasswordTyped = false;
    FirstNameEdit->setText(first);
    LastNameEdit->setText(last);
    DataPathEdit->setText(FDataPath);
    LastLoginText->setText(login);
}

// The first check that fails leaves its message in StatusLine and returns false before anything is
// written.
bool TUserAccountTool::Post()
{
    // isVisibleTo ignores whether the dialog itself is on screen, so the answer depends on the
    // rights alone and Post also works on a dialog not yet shown.
    if (!Navigator->isVisibleTo(this))
        return false;
    const QString name = UserNameEdit->text();
    if (name != FUserName) {
        const int other = XLUser ? XLUser->FindUserID(name) : -1;
        // A name that resolves to the user's own id is no conflict.
        if (other >= 0 && other != FUserID) {
            StatusLine->setText(QStringLiteral("UserName: ") + name + QStringLiteral("  already in use please select a new UserName"));
            return false;
        }
        if (name.isEmpty() || HasBlank(name)) {
            StatusLine->setText(QStringLiteral("Invalid UserName: spaces not allowed in UserName."));
            return false;
        }
    }
    const QString path = DataPathEdit->text();
    // An empty path needs its own test because QDir takes it as the working directory, which would
    // pass. An unchanged path is not checked, so a stored folder that is now unavailable does not
    // block other edits.
    if (path != FDataPath && (path.isEmpty() || !QDir(path).exists())) {
        StatusLine->setText(QStringLiteral("Data Path not found, please select new path."));
        return false;
    }
    const QString password = PasswordEdit->text();
    if (FPasswordTyped && (password.isEmpty() || HasBlank(password))) {
        StatusLine->setText(QStringLiteral("Invalid Password: must not contain blank space."));
        return false;
    }
    StatusLine->clear();
    QString sql = QStringLiteral("UPDATE User SET UserName = ?, FirstName = ?, LastName = ?, LastDataPath = ?");
    // The placeholders are filled by position, so values must be added in the order their columns
    // enter the text: the optional password after the path, and FUserID last for the WHERE clause.
    QVariantList binds{name, FirstNameEdit->text(), LastNameEdit->text(), path};
    if (FPasswordTyped) {
        sql += QStringLiteral(", Password = ?");
        binds << PasswordHash::Make(password);
    }
    sql += QStringLiteral(" WHERE UserID = ?");
    binds << FUserID;
    // After a failed write the fields keep what was typed, since only a successful one goes on to
    // Load.
    if (!XLMTables || !XLMTables->ExecSQL(sql, binds))
        return false;
    // Reading the row back makes the remembered name and path match the database and resets the
    // password flag, so the next Post compares against the new values.
    Load();
    return true;
}

// Discards unsaved input by reading the row again; the dialog stays open.
void TUserAccountTool::CancelEdit()
{
    StatusLine->clear();
    Load();
}

void TUserAccountTool::Refresh()
{
    StatusLine->clear();
    Load();
}

void TUserAccountTool::SelectFolder()
{
    const QString folder = TPrompt::Current().ExistingDirectory(this, QStringLiteral("Select New Data Path"),
                                                                DataPathEdit->text());
    // An empty result keeps the present path. A chosen folder only goes into the field; Post
    // checks and stores it.
    if (!folder.isEmpty())
        DataPathEdit->setText(folder);
}
