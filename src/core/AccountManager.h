#pragma once
#include <QDialog>
#include <QHash>

class QLabel;
class QLineEdit;
class QPushButton;
class QSqlTableModel;
class QTableView;
class TRegFrm;

// "Account Management": the administrator adds, edits and deletes accounts
// under fixed rules and sets the installation's default data folder.
// A stored password is never shown; a typed one is stored as its hash.
class TAccountManager : public QDialog
{
    Q_OBJECT
public:
    // The default data path is kept in the settings store handed (the
    // program's), or in the file.
    explicit TAccountManager(QWidget *parent = nullptr, TRegFrm *settings = nullptr);
    ~TAccountManager() override;

    // Shows the window modally for an administrator (or
    // the service account); false without running it for anyone else.
    static bool Execute(QWidget *parent = nullptr, TRegFrm *settings = nullptr);

    bool Inserting = false;

    QSqlTableModel *Model = nullptr;
    QTableView *Grid = nullptr;
    QLineEdit *DefaultPathEdit = nullptr;
    QLabel *StatusLine = nullptr;

    // The navigator and buttons.
    void InsertRecord();
    bool PostData();
    bool DeleteRecord();
    void CancelChanges();
    void RefreshTable();
    void EditRecord();
    void SelectDefaultFolder();
    void SetDefaultDataPath();
    void SelectRowFolder(int row);
    // Asks for the Service account's new password and stores its hash; false,
    // with the reason on the status line, when none was stored.
    bool SetServicePassword();

    // A newly typed password for a row (stored hashed when the row is saved).
    void SetNewPassword(int row, const QString &password);
    // The row of the grid holding that UserID; -1 when none.
    int RowOf(int userId) const;
    int Column(const char *field) const;
    QString StatusText() const;
    // Whether an edit, a new row or a typed password is not posted yet.
    bool HasChanges() const;

public Q_SLOTS:
    // Closing asks about changes not posted yet; Cancel keeps the window open.
    void reject() override;

private:
    QString StoredDefaultPath() const;
    bool RowChanged(int row) const;
    QString CheckSave(int row);
    QString CheckDelete(int row, bool *refused);
    void Status(const QString &text);
    // Room in the grid for every account and one being added.
    void FitGridToRows();

    QHash<int, QString> FNewPasswords;
    int FInsertRow = -1;
    TRegFrm *FSettings = nullptr;
};
