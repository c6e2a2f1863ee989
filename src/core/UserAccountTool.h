#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// "User Account": the current user edits his own row of table User within
// the limits of his access level. The stored password is never shown; a
// newly typed one is stored as its hash.
class TUserAccountTool : public QDialog
{
    Q_OBJECT
public:
    // Which fields an account may change, by its UserID and AccessID.
    struct TRights {
        QString AccountType;
        bool UserNameReadOnly = false;
        bool PasswordReadOnly = false;
        bool FirstNameReadOnly = false;
        bool LastNameReadOnly = false;
        bool DataPathReadOnly = false;
        bool FolderButton = true;
        bool Navigator = true;
    };
    static TRights RightsFor(int userId, int accessId);

    explicit TUserAccountTool(QWidget *parent = nullptr);
    ~TUserAccountTool() override;

    // Shows the window modally for XLUser and deletes it.
    static void Execute(QWidget *parent = nullptr);

    QLineEdit *UserNameEdit = nullptr;
    QLineEdit *PasswordEdit = nullptr;
    QLineEdit *FirstNameEdit = nullptr;
    QLineEdit *LastNameEdit = nullptr;
    QLineEdit *DataPathEdit = nullptr;
    QLabel *LastLoginText = nullptr;
    QLabel *AccountTypeText = nullptr;
    QPushButton *FolderButton = nullptr;
    QWidget *Navigator = nullptr;
    QLabel *StatusLine = nullptr;

    // The navigator and the "..." button.
    bool Post();
    void CancelEdit();
    void Refresh();
    void SelectFolder();

private:
    void Load();

    int FUserID = -1;
    int FAccessID = -1;
    QString FUserName;
    QString FDataPath;
    bool FPasswordTyped = false;
};
