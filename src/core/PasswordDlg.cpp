/*
 * Builds a small dialog with a masked input line above an OK and Cancel row. The public
 * constructor hands its fixed texts to the protected one, which creates every widget, so a derived
 * dialog varies only name, title and prompt. OK accepts whatever was typed, even nothing; the
 * caller reads Password afterwards.
 */
#include "core/PasswordDlg.h"
#include "core/DialogButtons.h"
#include "core/WindowFit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPasswordDlg::TPasswordDlg(QWidget *parent)
    : TPasswordDlg(parent, QStringLiteral("PasswordDlg"), QStringLiteral("Service login"),
                   QStringLiteral("Enter password to enable service menu:"))
{
}

TPasswordDlg::TPasswordDlg(QWidget *parent, const QString &name, const QString &title, const QString &prompt)
    : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(title);
    TWindowFit::FitTitle(this);
    auto *label = new QLabel(prompt, this);
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    Password->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*"
    label->setBuddy(Password);
    // Creates both buttons and fills OKBtn and CancelBtn, so it must run before the connects
    // below.
    QHBoxLayout *buttons = OkCancelRow(this, OKBtn, CancelBtn);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(Password);
    layout->addLayout(buttons);
}
