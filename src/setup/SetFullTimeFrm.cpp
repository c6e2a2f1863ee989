/*
 * Asks for one time and accepts it only in a readable form, within the longest wait of a step and
 * without carried parts. The opener presets it with SetTimeText and reads it back with GetSeconds
 * or GetTimeText after acceptance. TimeEdExit is the single check, run when the field is left and
 * again on OK, and FOnEntry holds the text it falls back to.
 */
#include "setup/SetFullTimeFrm.h"

#include "core/DialogButtons.h"
#include "core/DialogFields.h"
#include "core/FieldMessage.h"
#include "core/Utility.h"
#include "setup/StepTexts.h"
#include "setup/Steps.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSetFullTimeFrm::TSetFullTimeFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetFullTimeFrm"));
    setWindowTitle(QStringLiteral("Set time"));
    TimeEd = new QLineEdit(this);
    TimeEd->setObjectName(QStringLiteral("TimeEd"));
    auto *row = new QHBoxLayout;
    row->addWidget(TimeEd);
    row->addWidget(new QLabel(QStringLiteral("HHH:MM:SS"), this));
    TimeEd->setToolTip(QStringLiteral("Hours 0 to 999, minutes and seconds 0 to 59"));
    QHBoxLayout *buttons = OkCancelRow(this, OKBtn, CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // Keys are told, not dropped: a time left without one would be another.
    FFields = new TDialogFields(this, OKBtn);
    FFields->AddTime(TimeEd, QStringLiteral("hours, minutes and seconds as HHH:MM:SS"), [this] { FOnEntry = TimeEd->text(); },
                     [this] { return TimeEdExit(); });
    connect(OKBtn, &QPushButton::clicked, this, &TSetFullTimeFrm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TSetFullTimeFrm::SetTimeText(const QString &text)
{
    TimeEd->setText(text);
    // The preset also becomes the fallback, so a refusal has a time to return to even before the
    // field was entered.
    FOnEntry = text;
}

void TSetFullTimeFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FFields->Open();
}

int TSetFullTimeFrm::GetSeconds() const
{
    // A result of -1 marks a text that can't be read, which keeps it apart from a real time of 0.
    return StepTexts::ClockSeconds(TimeEd->text(), true).value_or(-1);
}

QString TSetFullTimeFrm::GetTimeText() const
{
    // An unreadable text comes out as a time of zero here; callers who need to tell the difference
    // use GetSeconds.
    return Utility::SecondsToHMS(std::max(GetSeconds(), 0));
}

bool TSetFullTimeFrm::TimeEdExit()
{
    const QString typed = TimeEd->text();
    const int seconds = GetSeconds();
    QString why;
    if (seconds < 0)
        why = StepTexts::ClockRefusal(typed, true);
    else if (seconds > TSteps::MaxStepSeconds)
        why = QStringLiteral("%1 is longer than the longest time a step can wait, %2")
                  .arg(GetTimeText(), Utility::SecondsToHMS(TSteps::MaxStepSeconds));
    if (!why.isEmpty()) {
        // The time on entry, when it was one.
        const bool back = StepTexts::ClockSeconds(FOnEntry, true).value_or(TSteps::MaxStepSeconds + 1) <= TSteps::MaxStepSeconds;
        // An unreadable entry text counts as one second over the limit, so it fails the same test
        // as one that is too long. In both cases the typed text stays in the field to be
        // corrected.
        if (back)
            TimeEd->setText(FOnEntry);
        TFieldMessage::Show(TimeEd, QStringLiteral("%1, so %2 (hours 0 to 999, minutes and seconds 0 to 59 each: HHH:MM:SS).")
                                        .arg(why, back ? QStringLiteral("%1 is kept").arg(FOnEntry) : QStringLiteral("it is not taken")));
        return false;
    }
    // Minutes or seconds past 59 are carried, but not unasked: the time is
    // shown as it will be taken, and a second OK takes it.
    if (const QString carried = StepTexts::ClockCarry(typed, true); !carried.isEmpty()) {
        // 0:90:00 is read as 5400 s and put back as 01:30:00. That text no longer carries
        // anything, so the next check lets it through.
        const QString taken = GetTimeText();
        TimeEd->setText(taken);
        TFieldMessage::Show(TimeEd, QStringLiteral("%1, so the time is taken as %2. Press OK to set it, or change it.").arg(carried, taken));
        return false;
    }
    // Takes away the message of an earlier refusal now that the time is good.
    TFieldMessage::Hide(TimeEd);
    FOnEntry = typed;
    return true;
}

void TSetFullTimeFrm::OKBtnClick()
{
    if (!FFields->Take())
        return;
    // A time never entered (set by the opener) is checked as it stands.
    if (!TimeEdExit()) {
        // The focus goes back with the text selected, ready to be typed over.
        TimeEd->setFocus();
        TimeEd->selectAll();
        return;
    }
    accept();
}
