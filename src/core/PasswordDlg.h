#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// "Service login": the service password is typed here, never shown; the
// window that opens it compares the text.
class TPasswordDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget *parent = nullptr);

protected:
    // The same dialog under another name, title and prompt.
    TPasswordDlg(QWidget *parent, const QString &name, const QString &title, const QString &prompt);

public:

    QLineEdit *Password = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};
