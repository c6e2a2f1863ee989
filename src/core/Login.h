#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// "User login": makes an account the current user (XLUser). Results: OK (1),
// Cancel (2) or Abort (3).
class TLogin : public QDialog
{
    Q_OBJECT
public:
    enum TResult { ResultOK = 1, ResultCancel = 2, ResultAbort = 3 };

    explicit TLogin(QWidget *parent = nullptr);

    // Creates the window, shows it modally through the prompt,
    // deletes it and returns its result; *userId gets the UserID after OK,
    // *cancelled whether the operator left it by Cancel (or Escape, or its
    // close box) rather than by failing to log in.
    static int Execute(bool loginRequired, QWidget *parent = nullptr, int *userId = nullptr,
                       bool *cancelled = nullptr);

    int UserID = -1;
    bool LoginRequired = false;
    int FailedAttempts = 0;
    // Left by Cancel: the caller keeps its user and has nothing to warn of.
    bool Cancelled = false;

    QComboBox *UserCombo = nullptr;
    QLineEdit *PasswordEdit = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

    void OKButtonClick();
    void CancelButtonClick();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void FillUsers();
    void UpdateOK();
};
