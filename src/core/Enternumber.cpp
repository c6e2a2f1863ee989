/*
 * Runs a modal prompt for one number within limits that the caller sets on the public fields
 * before showing it. Showing the dialog fills the field, writes the range into the hint and binds
 * the validator to both. OK closes it after the field's leave step and a last check have passed;
 * Cancel closes it without a check of its own.
 */
#include "core/Enternumber.h"

#include "core/DialogFields.h"
#include "core/Numberedit.h"
#include "core/WindowFit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TNumberEntry::TNumberEntry(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("NumberEntry"));
    setWindowTitle(QStringLiteral("Enter number"));
    setModal(true);

    Hint = new QLabel(this);
    Hint->setObjectName(QStringLiteral("Hint"));
    Value = new QLineEdit(this);
    Value->setObjectName(QStringLiteral("Value"));
    IntegerRequired = new QLabel(QStringLiteral("Integer value required"), this);
    IntegerRequired->setObjectName(QStringLiteral("IntegerRequired"));
    IntegerRequired->hide();
    SetAllSameCB = new QCheckBox(QStringLiteral("Set all the same"), this);
    SetAllSameCB->setObjectName(QStringLiteral("SetAllSameCB"));
    SetAllSameCB->hide();
    AutoscaleCB = new QCheckBox(QStringLiteral("Autoscale axis"), this);
    AutoscaleCB->setObjectName(QStringLiteral("AutoscaleCB"));
    AutoscaleCB->hide();
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Hint);
    layout->addWidget(Value);
    layout->addWidget(IntegerRequired);
    layout->addWidget(SetAllSameCB);
    layout->addWidget(AutoscaleCB);
    layout->addLayout(buttons);

    FFields = new TDialogFields(this, OKBtn);
    NumberEdit = FFields->Numbers;
    // The limits are read when the step runs, not here, so values set after construction count.
    FFields->Add(Value, [this] { NumberEdit->Attach(Value, Min, Max, IntegerOnly); }, [this] { return NumberEdit->Exit(); });
    connect(OKBtn, &QPushButton::clicked, this, &TNumberEntry::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TNumberEntry::CancelBtnClick);
}

void TNumberEntry::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TNumberEntry::FormShow()
{
    // The caller's caption, whole.
    TWindowFit::FitTitle(this);
    // An empty ValueText leaves the field's present text alone, so a dialog shown again keeps its
    // last entry.
    if (!ValueText.isEmpty()) {
        Value->setText(ValueText);
        Value->setCursorPosition(static_cast<int>(Value->text().size()));
    }
    Hint->setText((IntegerOnly ? QStringLiteral("Integer ") : QStringLiteral("Value ")) + QStringLiteral("between: ")
                  + TNumberEdit::NumberText(Min) + QStringLiteral(" and ") + TNumberEdit::NumberText(Max));
    TNumberEdit::ShowRange(Value, Min, Max, IntegerOnly);
    IntegerRequired->setVisible(IntegerOnly);
    // Bound here as well as in the enter step, since that step is skipped while the field still
    // counts as entered.
    NumberEdit->Attach(Value, Min, Max, IntegerOnly);
    FFields->Open();
}

void TNumberEntry::OKBtnClick()
{
    // The validator serves one edit at a time; it must be on Value, with the current limits,
    // before Take runs the leave step that calls Exit.
    if (NumberEdit->Edit != Value)
        NumberEdit->Attach(Value, Min, Max, IntegerOnly);
    // Closes only on a number that the caller can take as it stands.
    if (!FFields->Take())
        return;
    // Take runs the leave step just for the field with the focus, so this checks the number when
    // the focus is elsewhere.
    if (!NumberEdit->Exit()) {
        Value->selectAll();
        Value->setFocus();
        return;
    }
    accept();
}

void TNumberEntry::CancelBtnClick()
{
    reject();
}
