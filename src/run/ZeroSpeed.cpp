#include "run/ZeroSpeed.h"

#include "core/Utility.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

TZeroSpeed::TZeroSpeed(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ZeroSpeed"));
    setWindowTitle(QStringLiteral("Set rotor speed to 0 rpm?"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Machine is running- do you want to reset it to 0 rpm?"), this), 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Yes = Reset to 0 rpm  (must be done if the temperature is not OK)"), this), 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("No = Method determines rpm (available if the temperature is OK)  "), this), 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Wait before continuing method:"), this), 3, 0);
    TimeSetTxt = new QLineEdit(QStringLiteral("00:01:00"), this);
    TimeSetTxt->setObjectName(QStringLiteral("TimeSetTxt"));
    TimeSetTxt->setInputMask(QStringLiteral("99:99:99"));
    grid->addWidget(TimeSetTxt, 3, 1);
    YesBtn = new QPushButton(QStringLiteral("Yes"), this);
    YesBtn->setObjectName(QStringLiteral("YesBtn"));
    NoBtn = new QPushButton(QStringLiteral("No"), this);
    NoBtn->setObjectName(QStringLiteral("NoBtn"));
    grid->addWidget(YesBtn, 4, 0);
    grid->addWidget(NoBtn, 4, 1);
    connect(YesBtn, &QPushButton::clicked, this, [this] { done(QMessageBox::Yes); });
    connect(NoBtn, &QPushButton::clicked, this, [this] { done(QMessageBox::No); });
    // The entered time goes back as hours, minutes and seconds.
    connect(TimeSetTxt, &QLineEdit::editingFinished, this,
            [this] { TimeSetTxt->setText(Utility::SecondsToHMS(WaitSeconds())); });
}

int TZeroSpeed::WaitSeconds() const
{
    return Utility::TimeStringToSeconds(TimeSetTxt->text()).value_or(0);
}
