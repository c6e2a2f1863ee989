/*
 * Asks which of three kinds of information to keep: experiment, run log and notes. All start
 * ticked, and unticking the experiment unticks the other two. The caller reads the answers from
 * the boxes through the Keep methods once the dialog has ended.
 */
#include "setup/LogOptionsFrm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TLogOptionsFrm::TLogOptionsFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LogOptionsFrm"));
    setWindowTitle(QStringLiteral("Log options"));
    // With CustomizeWindowHint the title bar gets only what is named here, so it has a title but
    // no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("What information should be kept?"), this));
    ExpChkBox = new QCheckBox(QStringLiteral("Keep experiment information"), this);
    ExpChkBox->setObjectName(QStringLiteral("ExpChkBox"));
    LogChkBox = new QCheckBox(QStringLiteral("Keep run log"), this);
    LogChkBox->setObjectName(QStringLiteral("LogChkBox"));
    NotesChkBox = new QCheckBox(QStringLiteral("Keep notes"), this);
    NotesChkBox->setObjectName(QStringLiteral("NotesChkBox"));
    for (QCheckBox *box : {ExpChkBox, LogChkBox, NotesChkBox}) {
        box->setChecked(true);
        layout->addWidget(box);
    }
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Buttons in a dialog are auto-default, so a focused Cancel would otherwise take the Enter key
    // from OK.
    CancelBtn->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    // clicked comes from the user's action and not from setChecked, so code that sets the box
    // leaves the other two alone.
    connect(ExpChkBox, &QCheckBox::clicked, this, &TLogOptionsFrm::ExpChkBoxClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TLogOptionsFrm::ExpChkBoxClick()
{
    // Ticking the box again doesn't bring back the ticks taken from the other two.
    if (ExpChkBox->isChecked())
        return;
    LogChkBox->setChecked(false);
    NotesChkBox->setChecked(false);
}

// Cancel doesn't reset the boxes, so the three answers count only when the dialog was accepted.
bool TLogOptionsFrm::KeepExperiment() const
{
    return ExpChkBox->isChecked();
}

bool TLogOptionsFrm::KeepRunLog() const
{
    return LogChkBox->isChecked();
}

bool TLogOptionsFrm::KeepNotes() const
{
    return NotesChkBox->isChecked();
}
