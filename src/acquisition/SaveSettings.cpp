/*
 * Builds a yes/no dialog with two check boxes and gives the answer as the dialog's accept or
 * reject result. Nothing is saved here; the choices stay readable in the public check box members.
 */
#include "acquisition/Opticalsystems.h"
#include "acquisition/SaveSettings.h"

#include "acquisition/Fluorescencesystem.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The window hints ask for a title bar without a close button; Escape still counts as No, since
// QDialog turns it into reject.
TSaveSettings::TSaveSettings(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("SaveSettings"));
    setWindowTitle(QStringLiteral("Save current settings"));
    auto *text = new QLabel(QStringLiteral("Do you want to save the current settings? "), this);
    text->setAlignment(Qt::AlignCenter);
    SaveAllCB = new QCheckBox(QStringLiteral("Save current gain settings for all cells"), this);
    SaveAllCB->setObjectName(QStringLiteral("SaveAllCB"));
    AllCB = new QCheckBox(QStringLiteral("Scan all cells at all gains"), this);
    AllCB->setObjectName(QStringLiteral("AllCB"));
    BitBtn1 = new QPushButton(QStringLiteral("Yes"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("No"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(SaveAllCB);
    layout->addWidget(AllCB);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TSaveSettings::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Done at each show and not in the constructor, so the box takes up the scan mode as it is
    // when the dialog appears.
    FormShow();
}

void TSaveSettings::FormShow()
{
    // The box is ticked here but not cleared: with the mode off, or without a fluorescence system,
    // it keeps the state it had.
    if (const TFluorescenceSystem *scans = ProgramFluorescenceSystem(); scans && scans->bAllCells)
        AllCB->setChecked(true);
}
