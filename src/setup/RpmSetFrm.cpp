#include "setup/RpmSetFrm.h"

#include "core/Numberedit.h"
#include "core/Utility.h"
#include "instrument/Machine.h"
#include "setup/Experiment.h"
#include "setup/Steps.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

TRpmSetFrm::TRpmSetFrm(QWidget *parent) : QDialog(parent), FNumber(new TNumberEdit(this))
{
    setObjectName(QStringLiteral("RpmSetFrm"));
    setWindowTitle(QStringLiteral("Set rotor speed"));
    TopSpeed = TSteps::RotorTopSpeed();
    if (Machine)
        Rpm = Machine->bRotorSpinning ? Machine->GetActualSpeed() : Machine->Desired->GetSpeedValue();
    if (Experiment && Experiment->ExperimentPaused && Steps)
        Rpm = Steps->CurrentRotorSpeed();

    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(0, TopSpeed / 1000);
    TrackBar1->setPageStep(1);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setTickInterval(5);
    TrackBar1->setMinimumWidth(260);
    TopSpeedTxt = new QLabel(QString::number(TopSpeed), this);
    TopSpeedTxt->setObjectName(QStringLiteral("TopSpeedTxt"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaximumWidth(80);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setAutoDefault(false);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(TrackBar1, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("0"), this), 1, 0, Qt::AlignLeft);
    grid->addWidget(TopSpeedTxt, 1, 1, Qt::AlignRight);
    auto *field = new QHBoxLayout;
    field->addWidget(new QLabel(QStringLiteral("Rotor speed:"), this));
    field->addWidget(Edit1);
    field->addWidget(new QLabel(QStringLiteral("x1000 rpm"), this));
    field->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(field);
    layout->addLayout(buttons);

    Edit1->installEventFilter(this);
    connect(TrackBar1, &QSlider::valueChanged, this, &TRpmSetFrm::TrackBar1Change);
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
    TrackBar1->setValue(Utility::Round(Rpm * 0.001));
    Edit1->setText(QString::number(TrackBar1->value()));
    FBusy = false;
}

void TRpmSetFrm::TrackBar1Change()
{
    if (FBusy)
        return;
    FBusy = true;
    Edit1->setText(QString::number(TrackBar1->value()));
    FBusy = false;
    Rpm = TrackBar1->value() * 1000;
}

bool TRpmSetFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1 && !FBusy) {
        if (event->type() == QEvent::FocusIn) {
            FValidating = Edit1;
            FNumber->Attach(Edit1, 0, TopSpeed / 1000, true);
        } else if (event->type() == QEvent::FocusOut && FValidating == Edit1) {
            Edit1Exit();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TRpmSetFrm::Edit1Exit()
{
    FValidating = nullptr;
    if (FNumber->Edit != Edit1)
        FNumber->Attach(Edit1, 0, TopSpeed / 1000, true);
    FNumber->Exit(); // rejected: the text it had when entered
    if (!FNumber->IsValid())
        return;
    Rpm = FNumber->IntValue * 1000;
    FBusy = true;
    TrackBar1->setValue(FNumber->IntValue);
    FBusy = false;
}

void TRpmSetFrm::OKBtnClick()
{
    if (FValidating)
        Edit1Exit();
    accept();
}
