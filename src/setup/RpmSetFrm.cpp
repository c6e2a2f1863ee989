#include "setup/RpmSetFrm.h"

#include "core/DialogButtons.h"
#include "core/Numberedit.h"
#include "core/Utility.h"
#include "instrument/Fxldata.h"
#include "instrument/Machine.h"
#include "setup/Experiment.h"
#include "setup/Steps.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

TRpmSetFrm::TRpmSetFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RpmSetFrm"));
    setWindowTitle(QStringLiteral("Set rotor speed"));
    TopSpeed = TSteps::RotorTopSpeed();
    if (Machine)
        Rpm = Machine->bRotorSpinning ? Machine->GetActualSpeed() : Machine->Desired->GetSpeedValue();
    if (Experiment && Experiment->ExperimentPaused && Steps)
        Rpm = Steps->CurrentRotorSpeed();

    RpmBar = new QSlider(Qt::Horizontal, this);
    RpmBar->setObjectName(QStringLiteral("RpmBar"));
    RpmBar->setRange(0, TopSpeed / 1000);
    RpmBar->setTickInterval(5);
    RpmBar->setTickPosition(QSlider::TicksBelow);
    RpmBar->setMinimumWidth(300);
    // The bar's ends in its own unit, thousands of rpm.
    TopSpeedTxt = new QLabel(QString::number(RpmBar->maximum()), this);
    TopSpeedTxt->setObjectName(QStringLiteral("TopSpeedTxt"));
    auto *barRow = new QHBoxLayout;
    barRow->addWidget(new QLabel(QStringLiteral("0"), this));
    barRow->addWidget(RpmBar, 1);
    barRow->addWidget(TopSpeedTxt);
    auto *barLabel = new QLabel(QStringLiteral("x1000 rpm"), this);
    barLabel->setAlignment(Qt::AlignCenter);

    RpmEd = new QLineEdit(this);
    RpmEd->setObjectName(QStringLiteral("RpmEd"));
    auto *fieldRow = new QHBoxLayout;
    fieldRow->addWidget(new QLabel(QStringLiteral("Rotor speed:"), this));
    fieldRow->addWidget(RpmEd);
    fieldRow->addWidget(new QLabel(QStringLiteral("rpm"), this));
    fieldRow->addStretch();

    QHBoxLayout *buttons = OkCancelRow(this, OKBtn, CancelBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(barRow);
    layout->addWidget(barLabel);
    layout->addLayout(fieldRow);
    layout->addLayout(buttons);

    FValidator = new TNumberEdit(this);
    RpmEd->installEventFilter(this);
    connect(RpmBar, &QSlider::valueChanged, this, &TRpmSetFrm::RpmBarChange);
    connect(OKBtn, &QPushButton::clicked, this, &TRpmSetFrm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TRpmSetFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TRpmSetFrm::FormShow()
{
    FBusy = true;
    RpmBar->setValue(Utility::Round(Rpm * 0.001));
    // The speed as it stands, not rounded to thousands.
    RpmEd->setText(QString::number(Rpm));
    FBusy = false;
    // The speed is typed at once, over the one shown.
    RpmEd->setFocus();
    RpmEd->selectAll();
}

void TRpmSetFrm::RpmBarChange(int position)
{
    if (FBusy)
        return;
    Rpm = position * 1000;
    FBusy = true;
    RpmEd->setText(QString::number(Rpm));
    FBusy = false;
}

void TRpmSetFrm::RpmEdEnter()
{
    FValidator->Attach(RpmEd, 0, TopSpeed, true);
    // This window's filter before the validator's, which turns Return into
    // a move to the next control: here Return is OK's, as in the other
    // value dialogs.
    RpmEd->removeEventFilter(this);
    RpmEd->installEventFilter(this);
}

void TRpmSetFrm::RpmEdExit()
{
    if (FValidator->Edit != RpmEd)
        RpmEdEnter();
    FValidator->Exit();
    bool ok = false;
    const int rpm = RpmEd->text().trimmed().toInt(&ok);
    if (!ok || rpm < 0 || rpm > TopSpeed)
        return;
    Rpm = rpm;
    FValidator->SavedText = RpmEd->text();
    FBusy = true;
    RpmBar->setValue(Utility::Round(Rpm * 0.001));
    FBusy = false;
}

void TRpmSetFrm::OKBtnClick()
{
    if (focusWidget() == RpmEd)
        RpmEdExit();
    accept();
}

bool TRpmSetFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == RpmEd && !FBusy) {
        if (event->type() == QEvent::FocusIn)
            RpmEdEnter();
        else if (event->type() == QEvent::FocusOut)
            RpmEdExit();
        else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                RpmEdExit(); // the typed speed first
                accept();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
