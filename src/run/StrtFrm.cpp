#include "run/StrtFrm.h"

#include "instrument/Machine.h"
#include "setup/Experiment.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

TStrtFrm::TStrtFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StrtFrm"));
    setWindowTitle(QStringLiteral("Start"));
    StartScanChk = new QCheckBox(QStringLiteral("Start experiment"), this);
    StartScanChk->setObjectName(QStringLiteral("StartScanChk"));
    StartScanChk->setChecked(true);
    StartRotorChk = new QCheckBox(QStringLiteral("Start machine"), this);
    StartRotorChk->setObjectName(QStringLiteral("StartRotorChk"));
    StartRotorChk->setChecked(true);
    ExpImage = new QLabel(QStringLiteral("\u25B6"), this);
    RotorImage = new QLabel(QStringLiteral("\u27F3"), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *grid = new QGridLayout(this);
    grid->addWidget(ExpImage, 0, 0);
    grid->addWidget(StartScanChk, 0, 1);
    grid->addWidget(RotorImage, 1, 0);
    grid->addWidget(StartRotorChk, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(StartRotorChk, &QCheckBox::clicked, this, &TStrtFrm::StartRotorChkClick);
    connect(StartScanChk, &QCheckBox::clicked, this, &TStrtFrm::StartScanChkClick);
}

void TStrtFrm::FormShow()
{
    const bool started = Experiment && Experiment->ExperimentStarted;
    const bool paused = Experiment && Experiment->ExperimentPaused;
    if (started && !paused) {
        StartScanChk->setEnabled(false);
        StartScanChk->setChecked(false);
        ExpImage->hide();
    } else if (paused) {
        StartScanChk->setEnabled(true);
        StartScanChk->setChecked(true);
        StartScanChk->show();
        ExpImage->show();
        StartScanChk->setText(QStringLiteral("Resume experiment"));
    }
    if (Machine && (Machine->bRotorSpinning || Machine->bMachineStarted)) {
        StartRotorChk->hide();
        StartRotorChk->setChecked(true);
        RotorImage->hide();
    }
    if (Machine && Machine->bStopping) {
        StartRotorChk->show();
        StartRotorChk->setChecked(true);
    }
}

void TStrtFrm::StartRotorChkClick(bool checked)
{
    if (!checked)
        StartScanChk->setChecked(false);
}

void TStrtFrm::StartScanChkClick(bool checked)
{
    if (checked)
        StartRotorChk->setChecked(true);
}
