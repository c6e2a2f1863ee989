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

    QLineEdit *Password = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};
