#pragma once
#include <QObject>
#include <QString>

class TRegFrm;

// The current user: the account that logged in, or the first administrator
// when no login is required. Holds that account's row of table User (never
// its password), looks up user names and ids, checks passwords and stamps
// the last login.
//
// Passwords are stored as salted slow hashes (PasswordHash). The seeded
// accounts hold a marker that no password matches. A password left as plain
// text by an older database is accepted once and then replaced by its hash.
class TXLUser : public QObject
{
    Q_OBJECT
public:
    enum TAccessLevel { RemoteAccount = 0, OperatorAccount = 1, UserAccount = 2, AdministratorAccount = 3,
                        ServiceAccount = 4 };

    // Gives every operator account the installation's default data folder,
    // as the settings store handed keeps it (the program's), or the file.
    explicit TXLUser(QObject *owner = nullptr, TRegFrm *settings = nullptr);
    ~TXLUser() override;

    QString UserName = QStringLiteral("None");
    QString FirstName = QStringLiteral("Not");
    QString LastName = QStringLiteral("Given");
    QString AccessLevelName = QStringLiteral(" ");
    QString LastDataPath = QStringLiteral(" ");
    QString LastLogin = QStringLiteral(" ");
    int AccessID = 1;
    int UserID = 1;

    // The UserName of the row with that UserID; empty when there is none.
    QString GetUserName(int id);
    // The same for this object's UserID, also kept in UserName.
    QString GetUserNameByID();
    // The UserID of the first account of that name (case ignored); -1 when none.
    int FindUserID(const QString &name);
    // Whether an account of that name exists and the password matches it.
    bool CheckPassword(const QString &name, const QString &password);
    // Sets LastLogin of the row with that UserID.
    void RecordLastLogin(int id, const QString &text);
    // Reads the account into this object; when no row has that UserID, the
    // object's current values are appended as a new account instead.
    bool ReadDB(int id);
    // Appends this object's values as a new account and takes its UserID.
    bool WriteDB();
    // Makes the first administrator account (in key order) current and
    // stamps its last login. Without one nothing changes.
    void SwitchToAdministrator();

    // Whether some administrator account has a password that can match (the
    // options refuse "Login required" while none has).
    static bool AdministratorHasPassword();
    // Whether any account at all has a usable password.
    static bool AnyAccountHasPassword();
    // Whether a stored Password value can ever match a password.
    static bool IsUsablePassword(const QString &stored);
    // How reports name an account: first and last name, or the user name
    // when both are empty.
    static QString DisplayName(const QString &firstName, const QString &lastName, const QString &userName);
    // The account type text of an access level ("Unknown Account Type" for
    // any other value).
    static QString AccountTypeText(int accessId);

private:
    static QString AccessName(int accessId);
    // Every account with AccessID 1 gets the settings' DefaultDataPath.
    void SetDefaultDataPath(TRegFrm *settings);
};

extern TXLUser *XLUser;
