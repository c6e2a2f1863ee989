/*
 * Lets the user adjust one detector's offset with a slider, in steps of 0.01 degrees. FormShow
 * loads the offset of whatever DetectorType holds at that moment, so the type must be set before
 * the dialog is shown. Each slider move goes straight into the shared TDetectorAngles; Save then
 * writes those angles to the database, while Cancel reads them back from it.
 */
#include "acquisition/DetOffsetFrm.h"

#include "core/Definitions.h"
#include "core/Prompt.h"
#include "setup/Detectorangles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

TDetOffsetFrm::TDetOffsetFrm(TDetectorAngles *angles, QWidget *parent) : QDialog(parent), FAngles(angles)
{
    setObjectName(QStringLiteral("DetOffsetFrm"));
    setWindowTitle(QStringLiteral("Set the detector offset angle..."));
    DetTypeTxt = new QLabel(this);
    DetTypeTxt->setObjectName(QStringLiteral("DetTypeTxt"));
    AngleTxt = new QLabel(this);
    AngleTxt->setObjectName(QStringLiteral("AngleTxt"));
    AngleBar = new QSlider(Qt::Horizontal, this);
    AngleBar->setObjectName(QStringLiteral("AngleBar"));
    AngleBar->setMinimumWidth(320);
    BitBtn1 = new QPushButton(QStringLiteral("Save"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto *top = new QHBoxLayout;
    top->addWidget(DetTypeTxt);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("Offset (degrees):"), this));
    top->addWidget(AngleTxt);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(AngleBar);
    layout->addLayout(buttons);
    connect(AngleBar, &QSlider::valueChanged, this, &TDetOffsetFrm::AngleBarChange);
    connect(BitBtn1, &QPushButton::clicked, this, &TDetOffsetFrm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TDetOffsetFrm::BitBtn2Click);
}

void TDetOffsetFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TDetOffsetFrm::FormShow()
{
    // Setting the range and value makes the slider signal a change. Without this flag the handler
    // would store the offset rounded to hundredths and mark it as changed.
    FBusy = true;
    Offset = FAngles ? FAngles->GetOffset(DetectorType) : 0.0;
    DetTypeTxt->setText(Definitions ? Definitions->GetSystemString(DetectorType) : QString());
    AngleTxt->setText(QString::number(Offset));
    // The slider counts hundredths of a degree and reaches 10 degrees either way: an offset of
    // 12.34 is position 1234 in a range of 234 to 2234.
    const int centre = int(std::lround(Offset * 100.0));
    AngleBar->setRange(centre - 1000, centre + 1000);
    AngleBar->setValue(centre);
    bChanged = false;
    FBusy = false;
}

void TDetOffsetFrm::AngleBarChange(int position)
{
    if (FBusy)
        return;
    Offset = position * 0.01;
    // A last digit of zero is dropped: position 1230 shows 12.3 and 1234 shows 12.34, with the
    // locale's decimal sign.
    AngleTxt->setText(QLocale().toString(Offset, 'f', std::fmod(std::abs(position), 10) == 0 ? 1 : 2));
    if (FAngles)
        FAngles->SetOffset(DetectorType, Offset);
    bChanged = true;
}

void TDetOffsetFrm::BitBtn1Click()
{
    // When storing fails the dialog stays open and bChanged stays set, so a later Cancel still
    // asks.
    if (FAngles && !FAngles->WriteDB()) {
        TPrompt::Current().Message(TPrompt::Critical, windowTitle(), QStringLiteral("The offset could not be stored."));
        return;
    }
    bChanged = false;
    accept();
}

void TDetOffsetFrm::BitBtn2Click()
{
    if (bChanged
        && TPrompt::Current().Message(TPrompt::Question, QStringLiteral("Continue?"), QStringLiteral("Values won't be saved in database"),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return;
    // The moves have already altered the angles in memory, so closing alone would not undo them.
    if (FAngles)
        FAngles->ReadDB();
    bChanged = false;
    // Calls the base class by name, because this class's own reject leads back here and would
    // recurse without end.
    QDialog::reject();
}

void TDetOffsetFrm::reject()
{
    // Escape and the window's close button arrive here, and so get the same question and
    // re-reading as Cancel.
    BitBtn2Click();
}
