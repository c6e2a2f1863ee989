/*
 * Lets the user pick a time on a slider that counts tenths of a second, while callers set and read
 * it in milliseconds. The slider's value is the only state: SetInterval writes it, GetInterval
 * reads it, and each change rewrites the label through TrackBar1Change. OK and Cancel only set the
 * dialog result, so applying the interval is left to the caller.
 */
#include "core/UpdateTime.h"

#include "core/WindowFit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

TUpdateTime::TUpdateTime(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UpdateTime"));
    setWindowTitle(QStringLiteral("Change display update interval"));
    TWindowFit::FitTitle(this);
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(5, 50);
    TrackBar1->setTickInterval(10);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setValue(5);
    IntervalText = new QLabel(this);
    IntervalText->setObjectName(QStringLiteral("IntervalText"));
    IntervalText->setAlignment(Qt::AlignCenter);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    connect(TrackBar1, &QSlider::valueChanged, this, &TUpdateTime::TrackBar1Change);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("0.5"), this), 0, 0);
    grid->addWidget(TrackBar1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("5"), this), 0, 2);
    grid->addWidget(IntervalText, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Seconds"), this), 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The slider got its value before valueChanged was connected, so the label has to be filled
    // once by hand.
    TrackBar1Change();
}

void TUpdateTime::SetInterval(int ms)
{
    // The division drops anything below 100 ms and the slider clamps to its range: 1250 becomes 12
    // and reads back as 1200, while 200 becomes 2, is raised to 5 and reads back as 500.
    TrackBar1->setValue(ms / 100);
}

int TUpdateTime::GetInterval() const
{
    return TrackBar1->value() * 100;
}

void TUpdateTime::TrackBar1Change()
{
    // The shortest general number form: 5 shows "0.5", 50 shows "5".
    IntervalText->setText(QString::number(0.1 * TrackBar1->value(), 'g', 15));
}

void TUpdateTime::showEvent(QShowEvent *event)
{
    TrackBar1Change();
    QDialog::showEvent(event);
}
