#include "setup/SetFullTimeFrm.h"

#include "core/Utility.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int MaxSeconds = 999 * 3600 + 59 * 60 + 59;

// The digits of one part of the field; a blank counts as 0.
int Part(const QString &shown, int from, int length)
{
    int value = 0;
    for (int i = from; i < from + length && i < shown.size(); ++i)
        value = value * 10 + (shown.at(i).isDigit() ? shown.at(i).digitValue() : 0);
    return value;
}
}

TSetFullTimeFrm::TSetFullTimeFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetFullTimeFrm"));
    setWindowTitle(QStringLiteral("Set time"));
    TimeEd = new QLineEdit(this);
    TimeEd->setObjectName(QStringLiteral("TimeEd"));
    TimeEd->setInputMask(QStringLiteral("999:99:99; "));
    TimeEd->setText(QStringLiteral("000:00:00"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto *field = new QHBoxLayout;
    field->addWidget(new QLabel(QStringLiteral("HHH:MM:SS"), this));
    field->addWidget(TimeEd);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(field);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TSetFullTimeFrm::SetTimeText(const QString &text)
{
    const int s = std::clamp(Utility::TimeStringToSeconds(text).value_or(0), 0, MaxSeconds);
    TimeEd->setText(QStringLiteral("%1:%2:%3")
                        .arg(s / 3600, 3, 10, QLatin1Char('0'))
                        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                        .arg(s % 60, 2, 10, QLatin1Char('0')));
}

int TSetFullTimeFrm::Seconds() const
{
    // By position: the mask keeps every part in its place, blanks included.
    const QString shown = TimeEd->displayText();
    return Part(shown, 0, 3) * 3600 + Part(shown, 4, 2) * 60 + Part(shown, 7, 2);
}

QString TSetFullTimeFrm::GetTimeText() const
{
    return Utility::SecondsToHMS(Seconds());
}
