/*
 * Builds a modal-style question with two radio groups and an OK/Cancel row, and keeps the answers
 * in the buttons themselves. RadioGroup numbers each radio by its place in the item list, and
 * Options and CopyTo hand that number back, so the order of the captions in the constructor is the
 * meaning of the results.
 */
#include "setup/Copyoptionsfrm.h"

#include "core/DialogButtons.h"
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QGroupBox *RadioGroup(QWidget *parent, const QString &objectName, const QString &caption, const QStringList &items,
                      QButtonGroup *&buttons)
{
    auto *group = new QGroupBox(caption, parent);
    group->setObjectName(objectName);
    buttons = new QButtonGroup(group);
    auto *layout = new QVBoxLayout(group);
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items[i], group);
        radio->setObjectName(objectName + QString::number(i));
        // The explicit id matters: without it QButtonGroup assigns negative ids, and checkedId
        // would no longer give the item's index.
        buttons->addButton(radio, i);
        layout->addWidget(radio);
    }
    // With one radio checked from the start, checkedId can't return -1; items must therefore not
    // be empty.
    buttons->button(0)->setChecked(true);
    return group;
}

} // namespace

TCopyOptFrm::TCopyOptFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CopyOptFrm"));
    setWindowTitle(QStringLiteral("Copy solution components options"));
    // Customized hints leave a title bar without a close button; Escape still rejects.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    OptsGrp = RadioGroup(this, QStringLiteral("OptsGrp"), QStringLiteral("Copy options"),
                         {QStringLiteral("Append to the existing items"), QStringLiteral("First delete the existing items")},
                         OptsButtons);
    CopyToGrp = RadioGroup(this, QStringLiteral("CopyToGrp"), QStringLiteral("Copy current selection "),
                           {QStringLiteral("To the other samples in this cell"),
                            QStringLiteral("To All other samples (except calibration cell)")},
                           CopyToButtons);
    QHBoxLayout *buttons = OkCancelRow(this, OKBtn, CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(OptsGrp);
    layout->addWidget(CopyToGrp);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

int TCopyOptFrm::Options() const
{
    return OptsButtons->checkedId();
}

int TCopyOptFrm::CopyTo() const
{
    return CopyToButtons->checkedId();
}
