/*
 * Lays out the two choices beside their explanations and closes through done(), so the caller
 * reads the choice from the dialog's result code. Escape ends it with QDialog::Rejected, which
 * matches neither button's code.
 */
#include "run/Restart.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

TRestart::TRestart(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Restart"));
    setWindowTitle(QStringLiteral("Restart or continue?"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("An experiment already was in progress- "), this), 0, 0, 1, 2);
    RestartBtn = new QPushButton(QStringLiteral("Restart"), this);
    RestartBtn->setObjectName(QStringLiteral("RestartBtn"));
    ResumeBtn = new QPushButton(QStringLiteral("Resume"), this);
    ResumeBtn->setObjectName(QStringLiteral("ResumeBtn"));
    grid->addWidget(RestartBtn, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Restart the experiment from the beginning of the method"), this), 1, 1);
    grid->addWidget(ResumeBtn, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("Restart from the beginning of the current step"), this), 2, 1);
    // A reflex Return resumes: the run is kept as it is.
    RestartBtn->setAutoDefault(false);
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one takes
    // over Return; Resume holds both the default and the focus, so Space picks it too.
    ResumeBtn->setDefault(true);
    ResumeBtn->setFocus();
    connect(RestartBtn, &QPushButton::clicked, this, [this] { done(QMessageBox::Retry); });
    connect(ResumeBtn, &QPushButton::clicked, this, [this] { done(QMessageBox::Yes); });
}
