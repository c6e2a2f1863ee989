#include "setup/SetFullTimeFrm.h"

#include "core/DialogButtons.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "setup/StepTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TSetFullTimeFrm::TSetFullTimeFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetFullTimeFrm"));
    setWindowTitle(QStringLiteral("Set time"));
    TimeEd = new QLineEdit(this);
    TimeEd->setObjectName(QStringLiteral("TimeEd"));
    TimeEd->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]{0,3}:[0-9 ]{0,2}:[0-9 ]{0,2}")), TimeEd));
    auto *row = new QHBoxLayout;
    row->addWidget(TimeEd);
    row->addWidget(new QLabel(QStringLiteral("HHH:MM:SS"), this));
    QHBoxLayout *buttons = OkCancelRow(this, OKBtn, CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &TSetFullTimeFrm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TSetFullTimeFrm::SetTimeText(const QString &text)
{
    TimeEd->setText(text);
}

int TSetFullTimeFrm::GetSeconds() const
{
    return StepTexts::ClockSeconds(TimeEd->text(), true).value_or(-1);
}

QString TSetFullTimeFrm::GetTimeText() const
{
    return Utility::SecondsToHMS(std::max(GetSeconds(), 0));
}

void TSetFullTimeFrm::OKBtnClick()
{
    if (GetSeconds() < 0) {
        TPrompt::Current().Message(TPrompt::Warning, windowTitle(), QStringLiteral("Enter the time as hours, minutes and seconds (HHH:MM:SS)."));
        TimeEd->setFocus();
        return;
    }
    accept();
}
