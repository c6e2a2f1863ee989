/*
 * Lets the user drag a slider to set a speed dependence and shows the figure beside it. The slider
 * counts whole steps of 0.0001, so its ends at -10000 and 10000 stand for -1.0 and +1.0. Each show
 * runs FormShow, which moves the bar to Value; a later move of the bar runs SpdDepBarChange, which
 * writes Value back and raises Changed. FUpdating tells the two directions apart.
 */
#include "acquisition/SpeedDepFrm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

TSpeedDepFrm::TSpeedDepFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SpeedDepFrm"));
    setWindowTitle(QStringLiteral("Set the speed depenence"));
    auto *group = new QGroupBox(QStringLiteral("Speed dependence"), this);
    SpdDepBar = new QSlider(Qt::Horizontal, group);
    SpdDepBar->setObjectName(QStringLiteral("SpdDepBar"));
    SpdDepBar->setRange(-10000, 10000);
    // One page step is a single count, 0.0001, while the ticks below stand 1000 counts or 0.1
    // apart.
    SpdDepBar->setPageStep(1);
    SpdDepBar->setTickPosition(QSlider::TicksBelow);
    SpdDepBar->setTickInterval(1000);
    SpdDepBar->setMinimumWidth(300);
    SpdDepTxt = new QLabel(group);
    SpdDepTxt->setObjectName(QStringLiteral("SpdDepTxt"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));

    auto *grid = new QGridLayout(group);
    grid->addWidget(SpdDepBar, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("-1.0"), group), 1, 0, Qt::AlignLeft);
    grid->addWidget(SpdDepTxt, 1, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("+1.0"), group), 1, 2, Qt::AlignRight);
    grid->addWidget(new QLabel(QStringLiteral("degrees/1000 rpm"), group), 2, 1, Qt::AlignCenter);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    connect(SpdDepBar, &QSlider::valueChanged, this, &TSpeedDepFrm::SpdDepBarChange);
    // OK only hides the window; Value and Changed stay as they are for the owner to read.
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::hide);
}

// Anything under half of the last shown digit becomes a plain zero first: -0.00003 would otherwise
// print as "-0.0000".
QString TSpeedDepFrm::ValueText(double value)
{
    if (std::fabs(value) < 0.00005)
        value = 0.0;
    return QString::number(value, 'f', 4);
}

void TSpeedDepFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TSpeedDepFrm::FormShow()
{
    // Placing the bar is no change of the value: Value stays exactly as set.
    FUpdating = true;
    // setValue emits valueChanged before it returns, so without FUpdating a Value of 0.12344 would
    // go to step 1234 and come back as 0.1234, with Changed raised.
    SpdDepBar->setValue(int(std::lround(Value * 10000.0)));
    FUpdating = false;
    SpdDepTxt->setText(ValueText(Value));
}

void TSpeedDepFrm::SpdDepBarChange()
{
    if (FUpdating)
        return;
    Value = SpdDepBar->value() * 0.0001;
    SpdDepTxt->setText(ValueText(Value));
    Changed = true;
}
