#include "setup/SetFullTimeFrm.h"

#include "core/DialogButtons.h"
#include "core/FieldMessage.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "setup/StepTexts.h"
#include "setup/Steps.h"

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
    TimeEd->setToolTip(QStringLiteral("Hours 0 to 999, minutes and seconds 0 to 59"));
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
        TPrompt::Current().Message(TPrompt::Warning, windowTitle(),
                                   StepTexts::ClockRefusal(TimeEd->text(), true)
                                       + QStringLiteral(". Enter the time as hours (0 to 999), minutes and seconds (0 to 59 each): HHH:MM:SS."));
        TimeEd->setFocus();
        return;
    }
    if (GetSeconds() > TSteps::MaxStepSeconds) {
        TPrompt::Current().Message(TPrompt::Warning, windowTitle(),
                                   QStringLiteral("%1 is longer than the longest time a step can wait, %2.")
                                       .arg(GetTimeText(), Utility::SecondsToHMS(TSteps::MaxStepSeconds)));
        TimeEd->setFocus();
        return;
    }
    // Minutes or seconds past 59 are carried, but not unasked: the time is
    // shown as it will be taken, and a second OK takes it.
    if (const QString carried = StepTexts::ClockCarry(TimeEd->text(), true); !carried.isEmpty()) {
        const QString taken = GetTimeText();
        TimeEd->setText(taken);
        TFieldMessage::Show(TimeEd, QStringLiteral("%1, so the time is taken as %2. Press OK to set it, or change it.").arg(carried, taken));
        TimeEd->setFocus();
        return;
    }
    accept();
}
