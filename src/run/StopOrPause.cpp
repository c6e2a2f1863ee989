/*
 * Asks a two-button question and gives the answer as the dialog's result code, so a caller needs
 * nothing but the value that ends the dialog.
 */
#include "run/StopOrPause.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

TStopOrPause::TStopOrPause(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StopOrPause"));
    setWindowTitle(QStringLiteral("Stop or pause the experiment?"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Do you wish to Stop or Pause the current experiment?"), this));
    StopBtn = new QPushButton(QStringLiteral("Stop"), this);
    StopBtn->setObjectName(QStringLiteral("StopBtn"));
    PauseBtn = new QPushButton(QStringLiteral("Pause"), this);
    PauseBtn->setObjectName(QStringLiteral("PauseBtn"));
    auto *row = new QHBoxLayout;
    row->addWidget(StopBtn);
    row->addWidget(PauseBtn);
    layout->addLayout(row);
    // A reflex Return pauses: the run is kept as it is.
    StopBtn->setAutoDefault(false);
    PauseBtn->setDefault(true);
    PauseBtn->setFocus();
    // Both codes differ from Accepted (1) and Rejected (0), so a caller has to compare with them;
    // Escape or the close box still gives 0.
    connect(StopBtn, &QPushButton::clicked, this, [this] { done(QMessageBox::Abort); });
    connect(PauseBtn, &QPushButton::clicked, this, [this] { done(QMessageBox::Retry); });
}
