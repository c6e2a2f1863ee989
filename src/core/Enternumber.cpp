#include "core/Enternumber.h"

#include "core/Numberedit.h"
#include "core/WindowFit.h"

#include <QCheckBox>
#include <QEvent>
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
    OKBtn->setDefault(true);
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

    NumberEdit = new TNumberEdit(this);
    Value->installEventFilter(this);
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
    FUpdating = true;
    if (!ValueText.isEmpty()) {
        Value->setText(ValueText);
        Value->setCursorPosition(static_cast<int>(Value->text().size()));
    }
    Hint->setText((IntegerOnly ? QStringLiteral("Integer ") : QStringLiteral("Value ")) + QStringLiteral("between: ")
                  + TNumberEdit::NumberText(Min) + QStringLiteral(" and ") + TNumberEdit::NumberText(Max));
    TNumberEdit::ShowRange(Value, Min, Max, IntegerOnly);
    IntegerRequired->setVisible(IntegerOnly);
    FUpdating = false;
    NumberEdit->Attach(Value, Min, Max, IntegerOnly);
    Value->setFocus();
}

bool TNumberEntry::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Value && event->type() == QEvent::FocusIn && !FUpdating)
        NumberEdit->Attach(Value, Min, Max, IntegerOnly);
    return QDialog::eventFilter(watched, event);
}

void TNumberEntry::OKBtnClick()
{
    if (NumberEdit->Edit != Value)
        NumberEdit->Attach(Value, Min, Max, IntegerOnly);
    // Closes only on a number that the caller can take as it stands.
    if (NumberEdit->IsValid()) {
        accept();
        return;
    }
    Value->setText(NumberEdit->SavedText);
    NumberEdit->TellRefused(NumberEdit->SavedText);
    Value->selectAll();
    Value->setFocus();
}

void TNumberEntry::CancelBtnClick()
{
    reject();
}
