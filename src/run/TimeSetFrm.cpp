/*
 * Takes a run time or Hold, and keeps the window open while the minutes are out of range.
 * GetTimeText turns the fields into one text of fixed form, and TimeSetTxtExit judges that text
 * rather than the raw field. The same check runs on leaving the field, through FFields, and again
 * on OK.
 */
#include "run/TimeSetFrm.h"

#include "core/DialogFields.h"
#include "core/FieldMessage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TTimeSetFrm::TTimeSetFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TimeSetFrm"));
    setWindowTitle(QStringLiteral("Set time"));
    HoldChk = new QCheckBox(QStringLiteral("Hold"), this);
    HoldChk->setObjectName(QStringLiteral("HoldChk"));
    TimeSetTxt = new QLineEdit(this);
    TimeSetTxt->setObjectName(QStringLiteral("TimeSetTxt"));
    // Blank positions show as 0, so an untouched time reads 0000:00.
    TimeSetTxt->setInputMask(QStringLiteral("9999:99;0"));
    TimeSetTxt->setToolTip(QStringLiteral("Hours 0 to 9999 and minutes 0 to 59"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto *grid = new QGridLayout;
    grid->addWidget(HoldChk, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("HHHH:MM"), this), 1, 0);
    grid->addWidget(TimeSetTxt, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    FFields = new TDialogFields(this, OKBtn);
    FFields->AddTime(TimeSetTxt, QStringLiteral("hours and minutes as HHHH:MM"), {}, [this] { return TimeSetTxtExit(); });
    connect(OKBtn, &QPushButton::clicked, this, &TTimeSetFrm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// The time form has seven characters whatever was typed, so a caller may cut it by position.
QString TTimeSetFrm::GetTimeText() const
{
    if (HoldChk->isChecked())
        return QStringLiteral("Hold");
    // By position, as the mask keeps the parts in place.
    const QString shown = TimeSetTxt->displayText();
    QString text;
    // Built from displayText, since text() leaves out blank positions and would shift the digits.
    // With only 1 and 2 typed at the start the result is "1200:00"; a missing or non-digit
    // position becomes 0 and the colon is set at index 4.
    for (int i = 0; i < 7; ++i) {
        if (i == 4)
            text += QLatin1Char(':');
        else
            text += i < shown.size() && shown.at(i).isDigit() ? shown.at(i) : QLatin1Char('0');
    }
    return text;
}

void TTimeSetFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FFields->Open();
}

// Hold passes at once, since the time field does not count then.
bool TTimeSetFrm::TimeSetTxtExit()
{
    const QString text = GetTimeText();
    if (text == QLatin1String("Hold"))
        return true;
    // Index 5 is the first minute digit: "0012:75" gives 75 and is refused, "0012:59" passes.
    const int minutes = text.mid(5).toInt();
    if (minutes <= 59) {
        TFieldMessage::Hide(TimeSetTxt);
        return true;
    }
    TFieldMessage::Show(TimeSetTxt, QStringLiteral("%1 minutes are more than 59. Enter the run time as HHHH:MM, with minutes from 00 to 59.")
                                        .arg(minutes));
    return false;
}

void TTimeSetFrm::OKBtnClick()
{
    if (!FFields->Take())
        return;
    // A time never entered is checked as it stands.
    if (!HoldChk->isChecked() && !TimeSetTxtExit()) {
        // Puts the user back in the field that the message is about.
        TimeSetTxt->setFocus();
        return;
    }
    accept();
}
