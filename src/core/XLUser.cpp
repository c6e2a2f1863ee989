/*
 * Keeps the current account's fields in memory, moves them to and from the machine database and
 * answers questions about other accounts. The account methods share the one dataset
 * XLMTables->Users: they narrow it to the wanted rows, read or edit there, and release it before
 * returning, so one must not run while another still needs its current row. ReadDB fills the
 * object and hands over to WriteDB when the id has no row; SwitchToAdministrator stamps a row and
 * ends in ReadDB. The constructor already writes to the table, so XLMTables must be connected
 * before an object is created.
 */
#include "core/XLUser.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/PasswordHash.h"
#include "core/Registryfrm.h"
#include "core/Utility.h"

TXLUser *XLUser = nullptr;

namespace {

// What the seeded accounts hold: an account no password opens.
const QString SeedMarker = QStringLiteral("!");


bool Usable()
{
    return XLMTables && XLMTables->Connected();
}

// Exact comparison whose time does not depend on where the texts differ.
bool SameText(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // A difference in length is put into diff at the start and the later ORs cannot clear it, so
    // "abc" against "abcd" fails although the three common bytes agree.
    unsigned char diff = x.size() == y.size() ? 0 : 1;
    const qsizetype n = qMin(x.size(), y.size());
    // The loop has no early exit: it ORs the XOR of the common bytes together, and an XOR is 0
    // only for equal bytes ('a' ^ 'c' is 0x61 ^ 0x63 = 2).
    for (qsizetype i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    return diff == 0;
}

}

TXLUser::TXLUser(QObject *owner, TRegFrm *settings) : QObject(owner)
{
    setObjectName(QStringLiteral("XLUser"));
    SetDefaultDataPath(settings);
}

TXLUser::~TXLUser()
{
    // The global is cleared only when it points here, so destroying a second object leaves the
    // current user in place.
    if (XLUser == this)
        XLUser = nullptr;
}

void TXLUser::SetDefaultDataPath(TRegFrm *settings)
{
    if (!Usable()) {
        AddError(QStringLiteral("Setting Default Data Path"));
        return;
    }
    const QString path = TSettingsAccess(settings)->ReadText(Setting::DefaultDataPath);
    TXLTable *users = XLMTables->Users;
    bool ok = XLMTables->SetTableFilter(users, QStringLiteral("AccessID = 1"));
    // The first row that fails ends the walk. Rows are posted one at a time, so those before it
    // keep the new path.
    for (users->First(); ok && !users->Eof(); users->Next()) {
        ok = users->Edit() && users->FieldByName(DBField::User::LastDataPath).SetAsString(path) && users->Post();
        if (!ok)
            users->Cancel();
    }
    XLMTables->ClearTableFilter(users);
    if (!ok)
        AddError(QStringLiteral("Setting Default Data Path"));
}

QString TXLUser::GetUserName(int id)
{
    if (!Usable())
        return QString();
    TXLTable *users = XLMTables->Users;
    QString name;
    // The filter text is built from a number, as in "UserID = 7". A refused filter, a missing row
    // and an unconnected module give the same empty name.
    if (XLMTables->SetTableFilter(users, QStringLiteral("UserID = ") + QString::number(id)) && !users->IsEmpty())
        name = users->FieldByName(DBField::User::UserName).AsString();
    XLMTables->ClearTableFilter(users);
    return name;
}

QString TXLUser::GetUserNameByID()
{
    // UserName is overwritten even when the lookup finds nothing, and is then empty.
    UserName = GetUserName(UserID);
    return UserName;
}

int TXLUser::FindUserID(const QString &name)
{
    if (!Usable()) {
        AddError(QStringLiteral("Finding UserID for UserName:") + name);
        return -1;
    }
    TXLTable *users = XLMTables->Users;
    int id = -1;
    // The id is read before the filter is cleared, because a change of filter puts the dataset
    // back on its first row.
    if (XLMTables->LocateTableEntry(users, QStringLiteral("UserName"), name))
        id = users->FieldByName(DBField::User::UserID).AsInteger();
    XLMTables->ClearTableFilter(users);
    return id;
}

bool TXLUser::CheckPassword(const QString &name, const QString &password)
{
    if (!Usable()) {
        AddError(QStringLiteral("No Account with UserName:") + name);
        return false;
    }
    TXLTable *users = XLMTables->Users;
    bool match = false;
    if (XLMTables->LocateTableEntry(users, QStringLiteral("UserName"), name)) {
        const QString stored = users->FieldByName(DBField::User::Password).AsString();
        // The prefix alone picks the branch: a prefixed value goes to Verify even when it is
        // malformed, and is not compared as plain text, so typing the stored hash itself does not
        // match.
        if (PasswordHash::HasHashPrefix(stored)) {
            match = PasswordHash::Verify(password, stored);
        } else if (IsUsablePassword(stored) && SameText(password, stored)) {
            // Plain text left by an older database: accepted this once, then
            // only its hash is kept.
            match = true;
            const bool replaced = users->Edit()
                                  && users->FieldByName(DBField::User::Password).SetAsString(PasswordHash::Make(password))
                                  && users->Post();
            // A failed replacement does not undo the match: the login stands, the plain text stays
            // in the row and the next login tries the replacement again.
            if (!replaced) {
                users->Cancel();
                AddError(QStringLiteral("No Account with UserName:") + name);
            }
        }
    }
    XLMTables->ClearTableFilter(users);
    return match;
}

void TXLUser::RecordLastLogin(int id, const QString &text)
{
    const QString failure = QStringLiteral("Record Last Login: ") + QString::number(id);
    if (!Usable()) {
        AddError(failure);
        return;
    }
    TXLTable *users = XLMTables->Users;
    // A missing row counts as a failure here, whereas ReadDB appends an account in that case.
    bool ok = XLMTables->SetTableFilter(users, QStringLiteral("UserID = ") + QString::number(id)) && !users->IsEmpty();
    if (ok) {
        ok = users->Edit() && users->FieldByName(DBField::User::LastLogin).SetAsString(text) && users->Post();
        // A failed Post leaves the dataset in its edit state; Cancel takes it out of that state
        // for the next user of the shared dataset.
        if (!ok)
            users->Cancel();
    }
    XLMTables->ClearTableFilter(users);
    if (!ok)
        AddError(failure);
}

bool TXLUser::ReadDB(int id)
{
    const QString failure = QStringLiteral("ReadDB trying to read record for user ID: ") + QString::number(id);
    if (!Usable()) {
        AddError(failure);
        return false;
    }
    TXLTable *users = XLMTables->Users;
    // A refused filter is kept apart from an empty result. Treating both alike would append a new
    // account whenever the filter failed.
    if (!XLMTables->SetTableFilter(users, QStringLiteral("UserID = ") + QString::number(id))) {
        XLMTables->ClearTableFilter(users);
        AddError(failure);
        return false;
    }
    // The id asked for is not written. WriteDB stores the object's present values and UserID
    // becomes the key of the new row, which may differ from id.
    if (users->IsEmpty()) {
        XLMTables->ClearTableFilter(users);
        return WriteDB();
    }
    UserName = users->FieldByName(DBField::User::UserName).AsString();
    FirstName = users->FieldByName(DBField::User::FirstName).AsString();
    LastName = users->FieldByName(DBField::User::LastName).AsString();
    LastDataPath = users->FieldByName(DBField::User::LastDataPath).AsString();
    LastLogin = users->FieldByName(DBField::User::LastLogin).AsString();
    UserID = users->FieldByName(DBField::User::UserID).AsInteger();
    AccessID = users->FieldByName(DBField::User::AccessID).AsInteger();
    XLMTables->ClearTableFilter(users);
    // The level name comes from a second dataset, so it is looked up last, with the AccessID just
    // read.
    AccessLevelName = AccessName(AccessID);
    return true;
}

bool TXLUser::WriteDB()
{
    const QString failure = QStringLiteral("WriteDB appending new user record.");
    if (!Usable()) {
        AddError(failure);
        return false;
    }
    TXLTable *users = XLMTables->Users;
    if (!users->Active())
        users->Open();
    // Password and LastLogin are not assigned below, and Post writes only assigned fields.
    bool ok = users->Append();
    if (ok) {
        users->FieldByName(DBField::User::UserName).SetAsString(UserName);
        users->FieldByName(DBField::User::FirstName).SetAsString(FirstName);
        users->FieldByName(DBField::User::LastName).SetAsString(LastName);
        users->FieldByName(DBField::User::AccessID).SetAsInteger(AccessID);
        users->FieldByName(DBField::User::LastDataPath).SetAsString(LastDataPath);
        users->FieldByName(DBField::User::ReadOnly).SetAsBoolean(false);
        ok = users->Post();
        // Post reads the new row's key back into the row, so UserID can be taken only after it
        // succeeds and before the filter change moves the dataset.
        if (ok)
            UserID = users->FieldByName(DBField::User::UserID).AsInteger();
        else
            users->Cancel();
    }
    XLMTables->ClearTableFilter(users);
    if (!ok)
        AddError(failure);
    return ok;
}

void TXLUser::SwitchToAdministrator()
{
    const QString failure = QStringLiteral("Switching to Administrator Account");
    if (!Usable()) {
        AddError(failure);
        return;
    }
    TXLTable *users = XLMTables->Users;
    if (!XLMTables->SetTableFilter(users, QStringLiteral("AccessID = 3"))) {
        XLMTables->ClearTableFilter(users);
        AddError(failure);
        return;
    }
    // Without an administrator the method leaves quietly: the current user stays and no error is
    // logged.
    if (users->IsEmpty()) {
        XLMTables->ClearTableFilter(users);
        return;
    }
    users->First();
    const int id = users->FieldByName(DBField::User::UserID).AsInteger();
    // A failed stamp is logged but does not stop the switch.
    const bool ok = users->Edit() && users->FieldByName(DBField::User::LastLogin).SetAsString(Utility::StampText()) && users->Post();
    if (!ok)
        users->Cancel();
    XLMTables->ClearTableFilter(users);
    if (!ok)
        AddError(failure);
    // ReadDB sets its own filter on the same dataset, so it runs after this one is cleared; coming
    // after the stamp, it also picks up the new LastLogin.
    ReadDB(id);
}

bool TXLUser::IsUsablePassword(const QString &stored)
{
    // A value with the hash prefix must also be a well-formed hash, since it can only be checked
    // as one. Without the prefix, an empty value and the seed marker are unusable and other text
    // counts as a plain password.
    if (PasswordHash::HasHashPrefix(stored))
        return PasswordHash::IsHash(stored);
    return !stored.isEmpty() && stored != SeedMarker;
}

bool TXLUser::AdministratorHasPassword()
{
    if (!Usable())
        return false;
    TXLTable *users = XLMTables->Users;
    bool found = false;
    // The walk stops at the first usable password. A refused filter gives false, just as if no
    // administrator had one.
    if (XLMTables->SetTableFilter(users, QStringLiteral("AccessID = 3")))
        for (users->First(); !found && !users->Eof(); users->Next())
            found = IsUsablePassword(users->FieldByName(DBField::User::Password).AsString());
    XLMTables->ClearTableFilter(users);
    return found;
}

bool TXLUser::AnyAccountHasPassword()
{
    if (!Usable())
        return false;
    TXLTable *users = XLMTables->Users;
    bool found = false;
    if (XLMTables->OpenUnfiltered(users))
        for (users->First(); !found && !users->Eof(); users->Next())
            found = IsUsablePassword(users->FieldByName(DBField::User::Password).AsString());
    // This leaves the dataset closed instead of clearing a filter, which is why WriteDB tests
    // Active() before it appends.
    users->Close();
    return found;
}

QString TXLUser::DisplayName(const QString &firstName, const QString &lastName, const QString &userName)
{
    // The outer trim removes the joining space when one name is missing: "Ann" and "" give "Ann",
    // and two blank names give "", which selects the user name.
    const QString full = (firstName.trimmed() + QLatin1Char(' ') + lastName.trimmed()).trimmed();
    return full.isEmpty() ? userName : full;
}

QString TXLUser::AccountTypeText(int accessId)
{
    switch (accessId) {
    case RemoteAccount:
        return QStringLiteral("Remote Account");
    case OperatorAccount:
        return QStringLiteral("Operator Account");
    case UserAccount:
        return QStringLiteral("User Account");
    case AdministratorAccount:
        return QStringLiteral("Administrator Account");
    case ServiceAccount:
        return QStringLiteral("Service Account");
    default:
        return QStringLiteral("Unknown Account Type");
    }
}

// The name of the level from the access-level definitions; empty when the
// table has no such level.
QString TXLUser::AccessName(int accessId)
{
    // XLMTables is used without a check here, so the caller must have made sure it is usable, as
    // ReadDB does.
    TXLTable *levels = XLMTables->AccessDefinitions;
    QString name;
    if (XLMTables->SetTableFilter(levels, QStringLiteral("AccessID = ") + QString::number(accessId)) && !levels->IsEmpty())
        name = levels->FieldByName(DBField::AccessLevelDefinitions::String).AsString();
    XLMTables->ClearTableFilter(levels);
    return name;
}
