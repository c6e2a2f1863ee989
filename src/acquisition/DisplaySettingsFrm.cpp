/*
 * Lets the user choose a start angle and a width with two sliders, or the whole rotation with a
 * check box, and keeps the result in StartAngle and Width. Slider moves go through the change
 * handlers into these fields, while FormShow carries the fields back to the sliders each time the
 * window is shown. The upper limit of the angle slider depends on the width, so the width is
 * handled first wherever both are set.
 */
#include "acquisition/DisplaySettingsFrm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace {
QString AngleText(double degrees)
{
    return QString::number(degrees, 'f', 2);
}
} // namespace

TDisplaySettingsFrm::TDisplaySettingsFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DisplaySettingsFrm"));
    setWindowTitle(QStringLiteral("Display settings"));
    auto *group = new QGroupBox(QStringLiteral("Portion of rotation to display"), this);
    AngleBar = new QSlider(Qt::Horizontal, group);
    AngleBar->setObjectName(QStringLiteral("AngleBar"));
    // In tenths of a degree, so 250 below is the 25.0 degrees that StartAngle starts with.
    AngleBar->setRange(0, 3600);
    AngleBar->setValue(250);
    AngleBar->setTickInterval(100);
    AngleBar->setTickPosition(QSlider::TicksBelow);
    WidthBar = new QSlider(Qt::Horizontal, group);
    WidthBar->setObjectName(QStringLiteral("WidthBar"));
    // In hundredths of a degree, so the slider covers 0.1 to 10 degrees; only the check box gives
    // a larger width.
    WidthBar->setRange(10, 1000);
    WidthBar->setValue(100);
    ATxt = new QLabel(AngleText(StartAngle), group);
    ATxt->setObjectName(QStringLiteral("ATxt"));
    WTxt = new QLabel(QString::number(Width), group);
    WTxt->setObjectName(QStringLiteral("WTxt"));
    WholeRotCB = new QCheckBox(QStringLiteral("Display entire rotation"), group);
    WholeRotCB->setObjectName(QStringLiteral("WholeRotCB"));
    auto *grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Start angle:"), group), 0, 0);
    grid->addWidget(AngleBar, 0, 1);
    grid->addWidget(ATxt, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Width:"), group), 1, 0);
    grid->addWidget(WidthBar, 1, 1);
    grid->addWidget(WTxt, 1, 2);
    grid->addWidget(WholeRotCB, 2, 0, 1, 3);
    grid->setColumnMinimumWidth(1, 240);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    // Connected after the sliders have their first values, so that setting those does not run the
    // handlers.
    connect(AngleBar, &QSlider::valueChanged, this, &TDisplaySettingsFrm::AngleBarChange);
    connect(WidthBar, &QSlider::valueChanged, this, &TDisplaySettingsFrm::WidthBarChange);
    connect(WholeRotCB, &QCheckBox::clicked, this, &TDisplaySettingsFrm::WholeRotCBClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TDisplaySettingsFrm::BitBtn1Click);
}

void TDisplaySettingsFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TDisplaySettingsFrm::FormShow()
{
    // Setting the sliders emits valueChanged; without the flag the handlers would write rounded or
    // clamped slider values back. A Width of 360 asks for 36000, the slider stops at 1000, and
    // Width must stay 360.
    bUpdating = true;
    ATxt->setText(AngleText(StartAngle));
    WidthBar->setValue(static_cast<int>(std::trunc(Width * 100)));
    WTxt->setText(QString::number(Width));
    // The limit has to be raised or lowered before the angle is set, or the slider would clamp
    // against the old one. A width position of 100 (1 degree) gives 3600 - 10 = 3590, a last start
    // of 359 degrees.
    AngleBar->setMaximum(3600 - WidthBar->value() / 10);
    AngleBar->setValue(static_cast<int>(std::trunc(StartAngle * 10)));
    bUpdating = false;
}

void TDisplaySettingsFrm::AngleBarChange(int position)
{
    if (bUpdating)
        return;
    StartAngle = position * 0.1;
    ATxt->setText(AngleText(StartAngle));
}

void TDisplaySettingsFrm::WidthBarChange(int position)
{
    if (bUpdating)
        return;
    // When the lower limit below cuts off the present start, the slider moves itself and
    // AngleBarChange updates StartAngle. At width position 1000 the limit is 3500, so a start of
    // 355 degrees becomes 350.
    Width = position * 0.01;
    WTxt->setText(QString::number(Width));
    // The start may not take the window past 360 degrees.
    AngleBar->setMaximum(static_cast<int>(std::trunc(3600 - position * 0.1)));
}

void TDisplaySettingsFrm::WholeRotCBClick()
{
    const bool whole = WholeRotCB->isChecked();
    AngleBar->setEnabled(!whole);
    WidthBar->setEnabled(!whole);
    // The sliders are disabled but keep their positions, from which the branch for the unchecked
    // box takes both values again.
    if (whole) {
        StartAngle = 0.0;
        Width = 360.0;
        return;
    }
    // The width comes first, then the limit, then the start, because the new limit may still move
    // the angle slider.
    Width = WidthBar->value() * 0.01;
    WTxt->setText(QString::number(Width));
    AngleBar->setMaximum(static_cast<int>(std::trunc(3600 - WidthBar->value() * 0.1)));
    StartAngle = AngleBar->value() * 0.1;
    ATxt->setText(AngleText(StartAngle));
}

void TDisplaySettingsFrm::BitBtn1Click()
{
    // Hiding keeps the object and its two values, so they can still be read and are shown again
    // next time.
    hide();
}
