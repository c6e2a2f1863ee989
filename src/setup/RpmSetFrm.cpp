/*
 * Offers a rotor speed through a slider and a number field that both write one value, Rpm, and
 * lets the dialog close only when the set-up can run that value. The constructor reads the speed
 * limit once and picks a starting speed; showing the dialog copies Rpm into both controls. A
 * slider move is taken at once, while typed text is taken only when the field is left or OK is
 * pressed. A busy flag keeps updates made by the code from coming back as slider moves.
 */
#include "setup/RpmSetFrm.h"

#include "core/DialogButtons.h"
#include "core/DialogFields.h"
#include "core/Numberedit.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "instrument/Fxldata.h"
#include "instrument/Machine.h"
#include "setup/Experiment.h"
#include "setup/SpeedLimit.h"
#include "setup/Steps.h"

#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

TRpmSetFrm::TRpmSetFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RpmSetFrm"));
    setWindowTitle(QStringLiteral("Set rotor speed"));
    const TSpeedLimit limit = TSpeedLimit::Current();
    TopSpeed = limit.Rpm;
    Limit = limit.Reason;
    // The later source wins: a paused experiment's step speed replaces the machine's, and with
    // neither present Rpm keeps its initial 0.
    if (Machine)
        Rpm = Machine->bRotorSpinning ? Machine->GetActualSpeed() : Machine->Desired->GetSpeedValue();
    if (Experiment && CurrentRun().ExperimentPaused && Steps)
        Rpm = Steps->CurrentRotorSpeed();

    RpmBar = new QSlider(Qt::Horizontal, this);
    RpmBar->setObjectName(QStringLiteral("RpmBar"));
    // Integer division drops a part thousand: a limit of 42500 rpm ends the bar at 42, and the
    // last 500 rpm can be reached only through the field.
    RpmBar->setRange(0, TopSpeed / 1000);
    RpmBar->setTickInterval(5);
    RpmBar->setTickPosition(QSlider::TicksBelow);
    RpmBar->setMinimumWidth(300);
    // The bar's ends in its own unit, thousands of rpm.
    TopSpeedTxt = new QLabel(QString::number(RpmBar->maximum()), this);
    TopSpeedTxt->setObjectName(QStringLiteral("TopSpeedTxt"));
    auto *barRow = new QHBoxLayout;
    barRow->addWidget(new QLabel(QStringLiteral("0"), this));
    barRow->addWidget(RpmBar, 1);
    barRow->addWidget(TopSpeedTxt);
    auto *barLabel = new QLabel(QStringLiteral("x1000 rpm"), this);
    barLabel->setAlignment(Qt::AlignCenter);

    RpmEd = new QLineEdit(this);
    RpmEd->setObjectName(QStringLiteral("RpmEd"));
    auto *fieldRow = new QHBoxLayout;
    fieldRow->addWidget(new QLabel(QStringLiteral("Rotor speed:"), this));
    fieldRow->addWidget(RpmEd);
    fieldRow->addWidget(new QLabel(QStringLiteral("rpm"), this));
    fieldRow->addStretch();
    LimitTxt = new QLabel(this);
    LimitTxt->setObjectName(QStringLiteral("LimitTxt"));
    LimitTxt->setWordWrap(true);

    QHBoxLayout *buttons = OkCancelRow(this, OKBtn, CancelBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(barRow);
    layout->addWidget(barLabel);
    layout->addLayout(fieldRow);
    layout->addWidget(LimitTxt);
    layout->addLayout(buttons);

    FFields = new TDialogFields(this, OKBtn);
    // The validator belongs to the field helper and is only borrowed here. Its Edit tells which
    // field it is attached to, so it is compared with RpmEd before use.
    FValidator = FFields->Numbers;
    FFields->Add(RpmEd, [this] { RpmEdEnter(); }, [this] { return RpmEdExit(); });
    connect(RpmBar, &QSlider::valueChanged, this, &TRpmSetFrm::RpmBarChange);
    connect(OKBtn, &QPushButton::clicked, this, &TRpmSetFrm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TRpmSetFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TRpmSetFrm::FormShow()
{
    // setValue emits valueChanged at once. Without the flag a starting speed of 42300 would put
    // the bar at 42 and RpmBarChange would cut Rpm to 42000.
    FBusy = true;
    RpmBar->setValue(Utility::Round(Rpm * 0.001));
    // The speed as it stands, not rounded to thousands.
    RpmEd->setText(QString::number(Rpm));
    FBusy = false;
    LimitTxt->setText(Limit.isEmpty() ? QStringLiteral("No rotor with a known top speed is set up: no speed can be set.")
                                      : QStringLiteral("From %1 to %2 rpm, in steps of 100 rpm: %3.")
                                            .arg(MinRpm)
                                            .arg(TopSpeed)
                                            .arg(Limit));
    TNumberEdit::ShowRange(RpmEd, MinRpm, TopSpeed, true);
    // Tall enough for the limit's lines, set only now.
    layout()->activate();
    // The dialog only grows: a height the operator has enlarged is kept.
    resize(width(), std::max(height(), sizeHint().height()));
    // The speed is typed at once, over the one shown.
    FFields->Open();
}

void TRpmSetFrm::RpmBarChange(int position)
{
    if (FBusy)
        return;
    Rpm = position * 1000;
    FBusy = true;
    RpmEd->setText(QString::number(Rpm));
    FBusy = false;
    // The bar's speed is the one a refusal keeps.
    if (FValidator->Edit == RpmEd)
        FValidator->SavedText = RpmEd->text();
}

void TRpmSetFrm::RpmEdEnter()
{
    FValidator->Attach(RpmEd, MinRpm, TopSpeed, true);
}

bool TRpmSetFrm::RpmEdExit()
{
    // Leaving can be asked for without an enter before it; the range must be attached before Exit
    // can check against it.
    if (FValidator->Edit != RpmEd)
        RpmEdEnter();
    // Read before Exit, which puts the earlier text back on a refusal; the message below needs
    // both the typed number and the kept one.
    bool ok = false;
    const int typed = RpmEd->text().trimmed().toInt(&ok);
    if (!FValidator->Exit()) {
        // The limit named, where the speed is above it.
        if (ok && typed > TopSpeed && !Limit.isEmpty())
            FValidator->Tell(QStringLiteral("%1 rpm is above %2, so %3 rpm is kept.").arg(typed).arg(Limit, RpmEd->text()));
        return false;
    }
    // Stored as the drive will run it.
    const int rpm = XLData::DriveSpeed(typed);
    Rpm = rpm;
    if (rpm != typed) {
        FBusy = true;
        RpmEd->setText(QString::number(rpm));
        FBusy = false;
        FValidator->Tell(QStringLiteral("The drive runs %1 rpm as %2 rpm (it takes steps of 100 rpm), so %2 rpm is set.").arg(typed).arg(rpm));
    }
    // The accepted speed becomes the text that the next refusal restores.
    FValidator->SavedText = RpmEd->text();
    FBusy = true;
    // Guarded as in FormShow: a typed 12300 moves the bar to 12, and Rpm must stay 12300.
    RpmBar->setValue(Utility::Round(Rpm * 0.001));
    FBusy = false;
    return true;
}

// Checks Rpm itself, not the field's text, because a starting speed or one set by the opener may
// never have passed the field's range check. Without a limit, 0 rpm is still taken as long as
// MinRpm is 0.
QString TRpmSetFrm::Refusal() const
{
    if (Limit.isEmpty() && Rpm > 0)
        return QStringLiteral("No rotor with a known top speed is set up, so no speed can be set.");
    if (Rpm > TopSpeed)
        return QStringLiteral("%1 rpm is above %2. Choose a speed up to %3 rpm.").arg(Rpm).arg(Limit).arg(TopSpeed);
    if (Rpm < MinRpm)
        return QStringLiteral("%1 rpm is below the lowest speed the drive runs, %2 rpm. Choose a speed from %2 to %3 rpm.")
            .arg(Rpm)
            .arg(MinRpm)
            .arg(TopSpeed);
    return QString();
}

void TRpmSetFrm::OKBtnClick()
{
    // A typed speed refused is told at the field; the dialog stays.
    if (!FFields->Take())
        return;
    // Comes after Take, so that Rpm already holds the typed speed when it is judged.
    if (const QString refusal = Refusal(); !refusal.isEmpty()) {
        TPrompt::Current().Message(TPrompt::Warning, windowTitle(), refusal);
        return;
    }
    accept();
}
