/*
 * Asks for confirmation before exit, with a red warning line for a turning rotor. The opener gives
 * the speed to ShowRotorTurning and reads the answer from the dialog's result. Showing the dialog
 * starts a repeating timer whose ticks call the shared LampTick, and hiding it stops them.
 */
#include "core/ExitYesNoFrm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TExitYesNoFrm::TExitYesNoFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExitYesNoFrm"));
    setWindowTitle(QStringLiteral("Exiting AU-ZEV"));
    // A dialog border and no border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Label1 = new QLabel(QStringLiteral("Are you sure you want to exit?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    RotorTxt = new QLabel(this);
    RotorTxt->setObjectName(QStringLiteral("RotorTxt"));
    RotorTxt->setAlignment(Qt::AlignCenter);
    RotorTxt->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    RotorTxt->hide();
    YesBtn = new QPushButton(QStringLiteral("&Yes"), this);
    YesBtn->setObjectName(QStringLiteral("YesBtn"));
    NoBtn = new QPushButton(QStringLiteral("&No"), this);
    NoBtn->setObjectName(QStringLiteral("NoBtn"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The first tick comes a full minute after showing, so a dialog answered sooner makes no call.
    Timer1->setInterval(60000);

    // A hurried Return keeps the program open.
    YesBtn->setAutoDefault(false);
    // With auto-default off, moving the focus to Yes does not make it the default button: Return
    // still presses No.
    NoBtn->setDefault(true);
    NoBtn->setFocus();
    connect(YesBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(NoBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Timer1, &QTimer::timeout, this, &TExitYesNoFrm::Timer1Timer);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(YesBtn);
    buttons->addWidget(NoBtn);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RotorTxt);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
}

void TExitYesNoFrm::ShowRotorTurning(int rpm)
{
    RotorTxt->setText(QStringLiteral("The rotor is turning at %1 rpm.\nExiting does not stop the drive.").arg(rpm));
    // A speed of 0 or below hides the line again, so a second call can take back an earlier
    // warning.
    RotorTxt->setVisible(rpm > 0);
}

void TExitYesNoFrm::Timer1Timer()
{
    // Calling an empty std::function throws, so a tick without an installed handler does nothing.
    if (LampTick)
        LampTick();
}

void TExitYesNoFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Timer1->start();
}

void TExitYesNoFrm::hideEvent(QHideEvent *event)
{
    Timer1->stop();
    QDialog::hideEvent(event);
}
