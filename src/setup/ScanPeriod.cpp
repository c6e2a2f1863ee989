/*
 * Turns a choice between a scan count and a run time into one signed Value: positive for scans,
 * negative for seconds. The opener sets Value before the dialog is shown; FormShow then splits it
 * into Scans or Duration and checks the matching button. UpdateFields enables the field of the
 * checked button and gives Value the matching sign. The exit handlers read the typed text back
 * into Scans or Duration and into Value. OK has the fields taken first and looks at Value last, so
 * the opener can read it once the dialog is accepted.
 */
#include "setup/ScanPeriod.h"

#include "core/DialogButtons.h"
#include "core/DialogFields.h"
#include "core/FieldMessage.h"
#include "core/Numberedit.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "core/WindowFit.h"
#include "setup/StepTexts.h"
#include "setup/Steps.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TScanPeriod::TScanPeriod(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ScanPeriod"));
    setWindowTitle(QStringLiteral("Select how number of scans will be determined"));
    TWindowFit::FitTitle(this);
    auto *grid = new QGridLayout;
    ScansBtn = new QRadioButton(QStringLiteral("Acquire this many scans:"), this);
    ScansBtn->setObjectName(QStringLiteral("ScansBtn"));
    DurationBtn = new QRadioButton(QStringLiteral("Acquire scans for this long:"), this);
    DurationBtn->setObjectName(QStringLiteral("DurationBtn"));
    auto *group = new QButtonGroup(this);
    group->addButton(ScansBtn);
    group->addButton(DurationBtn);
    ScansEd = new QLineEdit(this);
    ScansEd->setObjectName(QStringLiteral("ScansEd"));
    TNumberEdit::ShowRange(ScansEd, 1, TSteps::MaxScans, true);
    ScansEd->setPlaceholderText(QStringLiteral("1 - 10000"));
    DurationEd = new QLineEdit(this);
    DurationEd->setObjectName(QStringLiteral("DurationEd"));
    DurationEd->setToolTip(QStringLiteral("Hours 0 to 999 and minutes 0 to 59, at least 00:01"));
    grid->addWidget(ScansBtn, 0, 0);
    grid->addWidget(ScansEd, 0, 1);
    grid->addWidget(DurationBtn, 1, 0);
    grid->addWidget(DurationEd, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("HHH:MM"), this), 1, 2);

    // OkCancelRow fills in OKBtn and CancelBtn, so it has to run before the field helper and the
    // connections below use them.
    QHBoxLayout *buttons = OkCancelRow(this, OKBtn, CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    FFields = new TDialogFields(this, OKBtn);
    FValidator = FFields->Numbers;
    FFields->Add(ScansEd, [this] { ScansEdEnter(); }, [this] { return ScansEdExit(); });
    // Up to three hour digits and two minute digits; blanks count as 0. Keys
    // are told, not dropped: a time left without one would be another.
    FFields->AddTime(DurationEd, QStringLiteral("hours and minutes as HHH:MM"), [this] { DurationEdEnter(); },
                     [this] { return DurationEdExit(); });
    connect(ScansBtn, &QRadioButton::clicked, this, [this] {
        if (!FBusy)
            UpdateFields();
    });
    connect(DurationBtn, &QRadioButton::clicked, this, [this] {
        if (!FBusy)
            UpdateFields();
    });
    connect(OKBtn, &QPushButton::clicked, this, &TScanPeriod::OKBtnClick);
    // The result of ExitFocused is ignored here: a refused text does not hold the window open when
    // the user cancels.
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        ExitFocused();
        reject();
    });
}

void TScanPeriod::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TScanPeriod::FormShow()
{
    FBusy = true;
    // Zero falls on the duration side. A Value of -5400 gives a Duration of 5400 (an hour and a
    // half), and a Value of 25 gives 25 Scans. The member not written keeps what it had, initially
    // 3600 s or 1 scan, and serves as the proposal if the user switches.
    if (Value < 1) {
        DurationBtn->setChecked(true);
        Duration = -Value;
    } else {
        ScansBtn->setChecked(true);
        Scans = Value;
    }
    FBusy = false;
    UpdateFields();
}

void TScanPeriod::UpdateFields()
{
    // FBusy keeps the radio button handlers from calling back into this method while the fields
    // are being set.
    FBusy = true;
    const bool duration = DurationBtn->isChecked();
    ScansEd->setEnabled(!duration);
    DurationEd->setEnabled(duration);
    if (duration) {
        // Value is replaced only when its sign belongs to the other choice. With Value 10 and
        // Duration 3600, choosing the duration gives -3600; choosing scans again brings back the
        // last Scans, 10.
        if (Value >= 0)
            Value = -Duration;
        DurationEd->setText(Utility::SecondsToShortTime(Duration));
    } else {
        if (Value < 1)
            Value = Scans;
        ScansEd->setText(QString::number(Scans));
    }
    FBusy = false;
    // The field chosen, its text to be typed over.
    FFields->Open();
}

void TScanPeriod::ScansEdEnter()
{
    FValidator->Attach(ScansEd, 1, TSteps::MaxScans, true);
}

bool TScanPeriod::ScansEdExit()
{
    // Exit works on the field the validator is attached to, so it is attached here first if this
    // field was not entered in the usual way.
    if (FValidator->Edit != ScansEd)
        ScansEdEnter();
    const bool taken = FValidator->Exit(); // an invalid text goes back to the text on entry, told
    // The text is read after Exit, which may have put the old one back, so Scans and Value follow
    // what the field now shows.
    if (const auto scans = StepTexts::ReadWhole(ScansEd->text(), 1, TSteps::MaxScans)) {
        Scans = *scans;
        Value = Scans;
    }
    // The accepted text becomes the one to go back to, so a later refusal in the same visit does
    // not return to an older count.
    FValidator->SavedText = ScansEd->text();
    return taken;
}

void TScanPeriod::DurationEdEnter()
{
    FDurationOnEntry = DurationEd->text();
}

bool TScanPeriod::DurationEdExit()
{
    // Limits are tested on the total, not on the parts: 999:60 is readable but comes to 3600000 s,
    // past 999:59, and is refused.
    const auto seconds = StepTexts::ClockSeconds(DurationEd->text(), false);
    // A step of no duration would never end by time: refused like a bad text.
    if (!seconds || *seconds == 0 || *seconds > TSteps::MaxDurationSeconds) {
        const QString typed = DurationEd->text();
        // The text on entry is restored only if it is a duration above zero; otherwise the last
        // Duration is shown, which can itself be 00:00 when the dialog was opened with 0.
        if (StepTexts::ClockSeconds(FDurationOnEntry, false).value_or(0) > 0)
            DurationEd->setText(FDurationOnEntry);
        else
            DurationEd->setText(Utility::SecondsToShortTime(Duration));
        // The reason is built from the typed text and its seconds, since the field has already
        // been overwritten.
        const QString why = !seconds     ? StepTexts::ClockRefusal(typed, false)
                            : *seconds ? QStringLiteral("%1 is longer than 999:59").arg(Utility::SecondsToShortTime(*seconds))
                                       : QStringLiteral("A duration of 00:00 would never end the step");
        // A stored duration of 00:00 is no duration to keep either.
        const bool kept = StepTexts::ClockSeconds(DurationEd->text(), false).value_or(0) > 0;
        TFieldMessage::Show(DurationEd, QStringLiteral("%1, so %2 (hours 0 to 999, minutes 0 to 59, at least 00:01).")
                                            .arg(why, kept ? QStringLiteral("%1 is kept").arg(DurationEd->text()) : QStringLiteral("it is not taken")));
        return false;
    }
    Duration = *seconds;
    Value = -Duration;
    // A carried time is accepted at once and only explained: 1:90 is stored as 9000 s and the
    // field is rewritten as two hours and thirty minutes.
    if (const QString carried = StepTexts::ClockCarry(DurationEd->text(), false); !carried.isEmpty()) {
        DurationEd->setText(Utility::SecondsToShortTime(Duration));
        TFieldMessage::Show(DurationEd, QStringLiteral("%1, so the duration is taken as %2.").arg(carried, DurationEd->text()));
    }
    FDurationOnEntry = DurationEd->text();
    return true;
}

// Runs the exit check of whichever field has the focus; with the focus elsewhere there is nothing
// to check and the result is true.
bool TScanPeriod::ExitFocused()
{
    if (focusWidget() == ScansEd)
        return ScansEdExit();
    if (focusWidget() == DurationEd)
        return DurationEdExit();
    return true;
}

void TScanPeriod::OKBtnClick()
{
    // A value refused as its field is left keeps the window open, told.
    if (!FFields->Take())
        return;
    // A Value of 0 passed in by the opener shows as a duration of 00:00, so Value itself is tested
    // before accepting.
    if (Value == 0) {
        TPrompt::Current().Message(TPrompt::Warning, windowTitle(), QStringLiteral("A duration of 00:00 is not allowed."));
        return;
    }
    accept();
}
